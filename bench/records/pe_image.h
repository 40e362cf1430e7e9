// Reading the headers of a 32-bit Windows PE image: sections, exports,
// imported DLLs and the entry point. Works on a file's bytes (file layout) and
// on an image the loader has mapped (memory layout). Every read is bounded by
// the bytes at hand, so a damaged file gives an error sentence, never a crash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench::pe {

struct Section {
    std::string name;
    uint32_t rva = 0;
    uint32_t virtual_size = 0;
    uint32_t raw_offset = 0;
    uint32_t raw_size = 0;
    uint32_t characteristics = 0;

    bool executable() const;     // IMAGE_SCN_MEM_EXECUTE or IMAGE_SCN_CNT_CODE
    bool writable() const;       // IMAGE_SCN_MEM_WRITE
    uint32_t mapped_size() const; // the virtual size (the raw size if that is 0)
    bool holds_rva(uint32_t rva) const;
};

struct Export {
    std::string name;   // empty for an export by ordinal only
    uint32_t ordinal = 0;
    uint32_t rva = 0;
    bool forwarded = false; // the address names another DLL's export
};

struct Image {
    uint16_t machine = 0;          // 0x14C for i386
    uint16_t characteristics = 0;  // file-header characteristics
    uint32_t image_base = 0;
    uint32_t size_of_image = 0;
    uint32_t size_of_headers = 0;
    uint32_t entry_point_rva = 0;  // 0: none
    std::vector<Section> sections;
    std::vector<Export> exports;
    std::vector<std::string> imported_dlls; // as named in the import directory

    bool is_dll() const;
    bool is_i386() const;
    const Section* section_of(uint32_t rva) const; // null if no section holds it
};

// One function an image imports, and where the loader stores its address.
struct ImportedFunction {
    std::string dll;       // as named in the import directory
    std::string name;      // empty for an import by ordinal
    uint32_t ordinal = 0;  // for an import by ordinal; 0 otherwise
    uint32_t slot_rva = 0; // its word in the import address table
};

// Parses a PE file's bytes. On failure returns nothing and sets `error` to
// one sentence about `what` (e.g. the file name).
std::optional<Image> parse_file(const std::vector<uint8_t>& bytes, const std::string& what, std::string& error);

// Reads and parses the file at `path`; a path that names a device or a
// folder is refused as bench/tool/paths.h says.
std::optional<Image> read_file(const std::string& path, std::string& error);

// Parses the headers of an image that the Windows loader has mapped at `base`
// (an HMODULE). RVAs address the mapping directly.
std::optional<Image> parse_mapped(const void* base, const std::string& what, std::string& error);

// The functions that an image mapped at `base` imports, read from its import
// lookup tables, which keep the names after the loader has filled the
// address table. An import directory without lookup tables gives no names
// for that DLL's functions. On failure returns nothing and sets `error`.
std::optional<std::vector<ImportedFunction>> mapped_imported_functions(const void* base, const std::string& what,
                                                                      std::string& error);

// The DLLs that ship with Windows which a module may import: the kernel, the
// C runtime, user interface, graphics and the other core system libraries.
// Compared without regard to case.
bool is_windows_system_dll(std::string_view name);

// The libraries the kit gives a gauge beside the host's services, which a
// module may import: Audrel.dll, the sound library. Compared without regard
// to case.
bool is_kit_library(std::string_view name);

// What to do about any other import (a compiler runtime such as
// libgcc_s_dw2-1.dll or libstdc++-6.dll): no host has it to give.
constexpr const char* link_statically_fix =
    "Link the module statically (-static -static-libgcc -static-libstdc++, which add_gauge_module() sets), so that "
    "the runtime it needs is part of the module.";

} // namespace bench::pe
