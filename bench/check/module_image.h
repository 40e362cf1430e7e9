// A gauge module mapped for inspection only: LoadLibraryExA with
// DONT_RESOLVE_DLL_REFERENCES, so no DllMain runs and no import is resolved,
// while the loader still applies the base relocations. Its records are read
// through the image view of bench/records only.
#pragma once

#include <memory>
#include <string>

#include "bench/records/image_view.h"

namespace bench::check {

class ModuleImage {
public:
    // Maps the file at `path`. On failure returns null and sets `error` to one
    // sentence naming the file and why it cannot be read at all (not a DLL,
    // a 64-bit DLL, a program, already loaded in this process, ...).
    static std::unique_ptr<ModuleImage> map(const std::string& path, std::string& error);
    ~ModuleImage(); // FreeLibrary
    ModuleImage(const ModuleImage&) = delete;
    ModuleImage& operator=(const ModuleImage&) = delete;

    void* handle() const { return handle_; } // HMODULE
    const records::ImageView& memory() const { return memory_; }

private:
    ModuleImage() = default;
    void* handle_ = nullptr;
    records::ImageView memory_;
};

} // namespace bench::check
