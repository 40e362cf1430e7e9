// Module::load: from a file name to a checked gauge module.
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "bench/host/call_conditions.h"
#include "bench/host/crash_guard.h"
#include "bench/host/debugger.h"
#include "bench/host/host_state.h"
#include "bench/host/record_walk.h"
#include "bench/records/walk.h"
#include "bench/tool/text.h"

namespace bench {
namespace {

std::string windows_message(DWORD code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n != 0 && text != nullptr ? std::string(text, n) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.' ||
                                message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message + " (error " + std::to_string(code) + ")";
}

using tool::hex;

// The file must be a 32-bit Windows DLL before Windows is asked to load it.
std::optional<pe::Image> check_file(const std::string& path, std::string& error) {
    auto image = pe::read_file(path, error);
    if (!image) return std::nullopt;
    if (!image->is_i386()) {
        error = path + " is not a 32-bit Windows DLL (machine " + hex(image->machine) + "); gauge modules are 32-bit.";
        return std::nullopt;
    }
    if (!image->is_dll()) {
        error = path + " is not a Windows DLL: it is a program.";
        return std::nullopt;
    }
    return image;
}

// Why Windows refused the file. A DLL it imports that is missing is named,
// since Windows' own words ("module not found") seem to mean the file itself:
// a library of the kit belongs beside the module, anything else (a compiler
// runtime) inside it.
std::string load_failure(const pe::Image& file, DWORD code) {
    std::string kit_libraries, foreign;
    for (const std::string& dll : file.imported_dlls) {
        if (pe::is_windows_system_dll(dll)) continue;
        std::string& list = pe::is_kit_library(dll) ? kit_libraries : foreign;
        list += (list.empty() ? "" : ", ") + dll;
    }
    if (code == ERROR_NOACCESS || code == ERROR_DLL_INIT_FAILED) {
        return "its load-time code (its DllMain, or a constructor of a global object that the C runtime runs "
               "before it) crashed or refused while Windows loaded it (" + windows_message(code) +
               "); a module's DllMain must only return TRUE, and its objects be set up in its module init entry";
    }
    if (code != ERROR_MOD_NOT_FOUND || (kit_libraries.empty() && foreign.empty())) return windows_message(code);
    const std::string error = " (error " + std::to_string(code) + ")";
    if (!foreign.empty()) {
        return "it imports " + foreign + ", neither a Windows system DLL nor a library of the kit, which no host has" +
               error + ". " + pe::link_statically_fix;
    }
    return "a DLL it imports is missing; put " + kit_libraries + " beside it" + error;
}

} // namespace

namespace {
std::vector<const Module*> loaded;
} // namespace

const std::vector<const Module*>& detail::loaded_modules() { return loaded; }

std::unique_ptr<Module> Module::load(const std::string& path, std::string& error) {
    const std::optional<pe::Image> file = check_file(path, error);
    if (!file) return nullptr;
    std::unique_ptr<Module> module(new Module());
    module->path_ = path;
    const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Imported DLLs (Audrel.dll for the sound gauge) are found beside the module.
    // That search needs a full path with backslashes.
    std::string windows_path = std::filesystem::absolute(path).string();
    std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
    HMODULE handle = nullptr;
    {
        detail::PreferredBaseTaken taken(file->image_base, file->size_of_image);
        // Windows runs the module's own code while it loads it: a DllMain or
        // a global object's constructor that never returns is a hang like
        // any other call into the module.
        const std::string load_time_code = "the load-time code of " +
                                           std::filesystem::path(path).filename().string() +
                                           " (its DllMain, or a constructor of a global object)";
        const NamedModuleCall mark(load_time_code);
        handle = LoadLibraryExA(windows_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    SetErrorMode(old_mode);
    if (handle == nullptr) {
        error = "Windows could not load " + path + ": " + load_failure(*file, GetLastError()) + ".";
        if (modules_load_relocated()) {
            error += " With its preferred base " + hex(file->image_base) +
                     " taken it must be relocated: link it with its base relocation table (the default for a DLL).";
        }
        return nullptr;
    }
    module->handle_ = handle;
    loaded.push_back(module.get());
    if (modules_load_relocated() && reinterpret_cast<uintptr_t>(handle) == file->image_base) {
        error = path + " was loaded at its preferred base " + hex(file->image_base) +
                " although that was taken (is it loaded already?), so it was not relocated.";
        return nullptr; // the destructor frees the library
    }
    try {
        auto image = pe::parse_mapped(handle, path, error);
        if (!image) throw Error(error);
        module->memory_ = records::ImageView(handle, std::move(*image));
        // A loader that places such a module elsewhere anyway (Wine does) leaves every pointer in it wrong.
        if (reinterpret_cast<uintptr_t>(handle) != file->image_base && !module->memory_.has_relocations()) {
            throw Error(path + " was loaded away from its preferred base " + hex(file->image_base) +
                        ", which was taken, but it has no base relocation table, so its pointers still point there; "
                        "it must be relocated: link it with its base relocation table (the default for a DLL).");
        }
        // The host learns a version-610 gauge's mouse table when its install
        // routine hands it over, and judges it then.
        const records::Model model = records::walk_module(module->memory_, path, {.find_610_mouse_tables = false});
        detail::refuse_module(*module, model);
        module->linkage_ = reinterpret_cast<GAUGESLINKAGE*>(static_cast<uintptr_t>(*model.linkage));
        module->import_table_ = reinterpret_cast<IMPORT_TABLE*>(static_cast<uintptr_t>(*model.import_table));
        for (uint32_t gauge : model.gauge_list->entries) {
            module->gauges_.push_back(reinterpret_cast<GAUGEHDR*>(static_cast<uintptr_t>(gauge)));
        }
        detail::announce_module_to_debugger(handle, file->image_base, path);
    } catch (const Error& e) {
        error = e.what();
        // Sentences about a record name the gauge; say which file it is in.
        if (error.find(path) == std::string::npos) error = path + ": " + error;
        return nullptr; // the destructor frees the library
    }
    return module;
}

Module::~Module() {
    if (Host::State* state = detail::current_state()) {
        if (std::find(state->modules.begin(), state->modules.end(), this) != state->modules.end()) {
            detail::call_deinit(*state, *this);
        }
        std::erase(state->modules, this);
        // Trees and mouse areas of this module refer to memory that goes away.
        std::erase_if(state->trees, [this](const auto& entry) { return entry.second->module == this; });
        for (auto it = state->mouse.begin(); it != state->mouse.end();) {
            it = holds_data(it->first, 1) ? state->mouse.erase(it) : std::next(it);
        }
    }
    std::erase(loaded, this);
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

GAUGEHDR* Module::gauge(const std::string& name) const {
    if (name.empty()) return gauges_.empty() ? nullptr : gauges_.front();
    for (GAUGEHDR* g : gauges_) {
        if (name == g->gauge_name) return g;
    }
    return nullptr;
}

bool Module::holds_data(const void* p, size_t bytes) const {
    return bytes <= UINT32_MAX && memory_.readable(records::address_of(p), static_cast<uint32_t>(bytes));
}

bool Module::holds_writable(const void* p, size_t bytes) const {
    return bytes <= UINT32_MAX && memory_.writable(records::address_of(p), static_cast<uint32_t>(bytes));
}

bool Module::holds_code(const void* function) const { return memory_.executable(records::address_of(function)); }

} // namespace bench
