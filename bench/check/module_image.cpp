#include "bench/check/module_image.h"

#include <windows.h>

#include "bench/tool/text.h"

namespace bench::check {
namespace {

constexpr uint16_t machine_x64 = 0x8664;

std::string refusal_for(const pe::Image& image, const std::string& path) {
    if (!image.is_i386()) {
        if (image.machine == machine_x64) return path + " is a 64-bit Windows DLL; a gauge module is a 32-bit x86 DLL.";
        return path + " is built for machine " + tool::hex(image.machine, 4) + "; a gauge module is a 32-bit x86 DLL.";
    }
    if (!image.is_dll()) return path + " is a Windows program, not a DLL; a gauge module is a 32-bit DLL.";
    return {};
}

} // namespace

std::unique_ptr<ModuleImage> ModuleImage::map(const std::string& path, std::string& error) {
    auto on_disk = pe::read_file(path, error);
    if (!on_disk) return nullptr;
    error = refusal_for(*on_disk, path);
    if (!error.empty()) return nullptr;

    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) {
        error = path + " has a path that Windows cannot resolve.";
        return nullptr;
    }
    // A module loaded already would be handed back as it is, host-filled
    // fields and all; the check must see the records as the file holds them.
    if (GetModuleHandleA(full) != nullptr) {
        error = path + " is already loaded in this process; check it in a process of its own, before a host loads it.";
        return nullptr;
    }
    HMODULE handle = LoadLibraryExA(full, nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (handle == nullptr) {
        error = path + " is a 32-bit Windows DLL, but Windows cannot map it (error " + std::to_string(GetLastError()) + ").";
        return nullptr;
    }
    std::unique_ptr<ModuleImage> module(new ModuleImage);
    module->handle_ = handle;
    auto mapped = pe::parse_mapped(handle, path, error);
    if (!mapped) return nullptr;
    module->memory_ = records::ImageView(handle, std::move(*mapped));
    return module;
}

ModuleImage::~ModuleImage() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

} // namespace bench::check
