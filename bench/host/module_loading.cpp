// Module::load: from a file name to a checked gauge module.
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "bench/host/host_state.h"
#include "bench/host/record_walk.h"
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
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path + " was not found.";
        return std::nullopt;
    }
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
// since Windows' own words ("module not found") seem to mean the file itself.
std::string load_failure(const pe::Image& file, DWORD code) {
    std::string own_imports;
    for (const std::string& dll : file.imported_dlls) {
        if (!pe::is_windows_system_dll(dll)) own_imports += (own_imports.empty() ? "" : ", ") + dll;
    }
    if (code != ERROR_MOD_NOT_FOUND || own_imports.empty()) return windows_message(code);
    return "a DLL it imports is missing; put " + own_imports + " beside it (error " + std::to_string(code) + ")";
}

void check_import_table(const Module& module) {
    const IMPORT_ENTRY* entries = &module.import_table()->panels;
    for (size_t i = 0; i < detail::max_import_entries; ++i) {
        if (!module.holds_writable(entries + i, sizeof *entries)) {
            throw Error("the `ImportTable` of " + module.path() +
                        " runs outside the module's writable data before its end entry.");
        }
        if (entries[i].id == IMPORT_ID_END) return;
    }
    throw Error("the `ImportTable` of " + module.path() + " has no end entry within " +
                std::to_string(detail::max_import_entries) + " entries.");
}

std::vector<GAUGEHDR*> read_gauge_list(const Module& module) {
    GAUGESLINKAGE* linkage = module.linkage();
    GAUGEHDR* const* list = linkage->gauge_headers;
    std::vector<GAUGEHDR*> gauges;
    for (size_t i = 0; i < detail::max_gauges; ++i) {
        if (!module.holds_data(list + i, sizeof *list)) {
            throw Error("the gauge-header list of `Linkage` in " + module.path() +
                        " runs outside the module's data before its NULL terminator.");
        }
        if (list[i] == nullptr) {
            if (gauges.empty()) throw Error("`Linkage` of " + module.path() + " lists no gauge.");
            return gauges;
        }
        gauges.push_back(list[i]);
    }
    throw Error("the gauge-header list of `Linkage` in " + module.path() + " has no NULL terminator within " +
                std::to_string(detail::max_gauges) + " entries.");
}

} // namespace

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
    HMODULE handle = LoadLibraryExA(windows_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetErrorMode(old_mode);
    if (handle == nullptr) {
        error = "Windows could not load " + path + ": " + load_failure(*file, GetLastError()) + ".";
        return nullptr;
    }
    module->handle_ = handle;
    try {
        auto image = pe::parse_mapped(handle, path, error);
        if (!image) throw Error(error);
        module->image_ = std::move(*image);
        module->linkage_ = reinterpret_cast<GAUGESLINKAGE*>(GetProcAddress(handle, "Linkage"));
        module->import_table_ = reinterpret_cast<IMPORT_TABLE*>(GetProcAddress(handle, "ImportTable"));
        if (module->linkage_ == nullptr) throw Error(path + " exports no `Linkage` record, so it is no gauge module.");
        if (module->import_table_ == nullptr) throw Error(path + " exports no `ImportTable` record, so it is no gauge module.");
        if (!module->holds_data(module->linkage_, offsetof(GAUGESLINKAGE, gauge_headers))) {
            throw Error("`Linkage` of " + path + " does not lie in the module's data.");
        }
        if (module->linkage_->module_id != GAUGE_MODULE_ID) {
            throw Error(path + " is no gauge module: its `Linkage` has module identifier " +
                        hex(module->linkage_->module_id) + " instead of 0x13.");
        }
        check_import_table(*module);
        module->gauges_ = read_gauge_list(*module);
        for (size_t i = 0; i < module->gauges_.size(); ++i) detail::check_gauge_header(*module, module->gauges_[i], i);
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
        std::erase(state->modules, this);
        // Trees and mouse areas of this module refer to memory that goes away.
        std::erase_if(state->trees, [this](const auto& entry) { return entry.second->module == this; });
        for (auto it = state->mouse.begin(); it != state->mouse.end();) {
            it = holds_data(it->first, 1) ? state->mouse.erase(it) : std::next(it);
        }
    }
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

GAUGEHDR* Module::gauge(const std::string& name) const {
    if (name.empty()) return gauges_.empty() ? nullptr : gauges_.front();
    for (GAUGEHDR* g : gauges_) {
        if (name == g->gauge_name) return g;
    }
    return nullptr;
}

const pe::Section* Module::section_holding(const void* p, size_t bytes) const {
    const auto base = reinterpret_cast<uintptr_t>(handle_);
    const auto at = reinterpret_cast<uintptr_t>(p);
    if (handle_ == nullptr || at < base || at - base >= image_.size_of_image) return nullptr;
    const auto rva = static_cast<uint32_t>(at - base);
    const pe::Section* section = image_.section_of(rva);
    if (section == nullptr || bytes > section->mapped_size() - (rva - section->rva)) return nullptr;
    return section;
}

bool Module::holds_data(const void* p, size_t bytes) const { return section_holding(p, bytes) != nullptr; }

bool Module::holds_writable(const void* p, size_t bytes) const {
    const pe::Section* section = section_holding(p, bytes);
    return section != nullptr && section->writable();
}

bool Module::holds_code(const void* function) const {
    const pe::Section* section = section_holding(function, 1);
    return section != nullptr && section->executable();
}

} // namespace bench
