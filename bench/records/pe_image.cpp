#include "bench/records/pe_image.h"

#include "bench/records/bounds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "bench/tool/paths.h"

namespace bench::pe {
namespace {

constexpr uint32_t scn_cnt_code = 0x00000020;
constexpr uint32_t scn_mem_execute = 0x20000000;
constexpr uint32_t scn_mem_write = 0x80000000;
constexpr uint16_t file_dll = 0x2000;
constexpr uint16_t machine_i386 = 0x14C;
constexpr uint16_t optional_magic_pe32 = 0x10B;

constexpr size_t max_sections = 96;
constexpr size_t max_import_descriptors = 1024;
constexpr size_t max_exports = 65536;
constexpr size_t max_name_length = 512;
constexpr uint32_t max_imports_per_dll = 65536;
constexpr uint32_t import_by_ordinal = 0x80000000;

// Bytes of an image addressed by RVA, in file or memory layout. Every read
// checks its bounds and reports failure instead of reading past the end.
class View {
public:
    View(const uint8_t* data, size_t size, bool mapped) : data_(data), size_(size), mapped_(mapped) {}

    void set_layout(uint32_t size_of_headers, const std::vector<Section>* sections) {
        size_of_headers_ = size_of_headers;
        sections_ = sections;
    }

    // Reads `n` bytes at file/memory offset `offset`.
    bool read_at(size_t offset, void* out, size_t n) const {
        if (offset > size_ || n > size_ - offset) return false;
        std::memcpy(out, data_ + offset, n);
        return true;
    }
    template <class T>
    bool read_at(size_t offset, T& out) const { return read_at(offset, &out, sizeof(T)); }

    std::optional<size_t> offset_of_rva(uint32_t rva) const {
        if (mapped_) return rva;
        if (rva < size_of_headers_) return rva;
        if (sections_ == nullptr) return std::nullopt;
        for (const Section& s : *sections_) {
            if (rva >= s.rva && rva - s.rva < s.raw_size) return size_t{s.raw_offset} + (rva - s.rva);
        }
        return std::nullopt;
    }

    template <class T>
    bool read_rva(uint32_t rva, T& out) const {
        auto offset = offset_of_rva(rva);
        return offset && read_at(*offset, out);
    }

    std::optional<std::string> string_at_rva(uint32_t rva) const {
        auto offset = offset_of_rva(rva);
        if (!offset) return std::nullopt;
        std::string text;
        for (size_t i = 0; i < max_name_length; ++i) {
            char c = 0;
            if (!read_at(*offset + i, c)) return std::nullopt;
            if (c == '\0') return text;
            text.push_back(c);
        }
        return std::nullopt;
    }

private:
    const uint8_t* data_;
    size_t size_;
    bool mapped_;
    uint32_t size_of_headers_ = 0;
    const std::vector<Section>* sections_ = nullptr;
};

struct DataDirectory {
    uint32_t rva = 0;
    uint32_t size = 0;
};

#pragma pack(push, 1)
struct FileHeader {
    uint16_t machine;
    uint16_t number_of_sections;
    uint32_t time_date_stamp;
    uint32_t pointer_to_symbol_table;
    uint32_t number_of_symbols;
    uint16_t size_of_optional_header;
    uint16_t characteristics;
};
struct SectionHeader {
    char name[8];
    uint32_t virtual_size;
    uint32_t virtual_address;
    uint32_t size_of_raw_data;
    uint32_t pointer_to_raw_data;
    uint32_t pointer_to_relocations;
    uint32_t pointer_to_line_numbers;
    uint16_t number_of_relocations;
    uint16_t number_of_line_numbers;
    uint32_t characteristics;
};
struct ExportDirectory {
    uint32_t characteristics;
    uint32_t time_date_stamp;
    uint16_t major_version;
    uint16_t minor_version;
    uint32_t name;
    uint32_t base;
    uint32_t number_of_functions;
    uint32_t number_of_names;
    uint32_t address_of_functions;
    uint32_t address_of_names;
    uint32_t address_of_name_ordinals;
};
struct ImportDescriptor {
    uint32_t original_first_thunk;
    uint32_t time_date_stamp;
    uint32_t forwarder_chain;
    uint32_t name;
    uint32_t first_thunk;
};
#pragma pack(pop)
static_assert(sizeof(FileHeader) == 20 && sizeof(SectionHeader) == 40);
static_assert(sizeof(ExportDirectory) == 40 && sizeof(ImportDescriptor) == 20);

// Optional-header field offsets of a PE32 image.
constexpr size_t opt_entry_point = 16;
constexpr size_t opt_image_base = 28;
constexpr size_t opt_size_of_image = 56;
constexpr size_t opt_size_of_headers = 60;
constexpr size_t opt_number_of_rva_and_sizes = 92;
constexpr size_t opt_data_directories = 96;
constexpr uint32_t directory_export = 0;
constexpr uint32_t directory_import = 1;

bool read_exports(const View& view, DataDirectory dir, Image& image, std::string& problem) {
    if (dir.rva == 0 || dir.size == 0) return true;
    ExportDirectory ed{};
    if (!view.read_rva(dir.rva, ed)) {
        problem = "its export directory lies outside the file";
        return false;
    }
    if (ed.number_of_functions > max_exports || ed.number_of_names > ed.number_of_functions) {
        problem = "its export directory has implausible counts";
        return false;
    }
    std::vector<Export> exports(ed.number_of_functions);
    for (uint32_t i = 0; i < ed.number_of_functions; ++i) {
        uint32_t rva = 0;
        if (!view.read_rva(ed.address_of_functions + 4 * i, rva)) {
            problem = "its export address table lies outside the file";
            return false;
        }
        exports[i].ordinal = ed.base + i;
        exports[i].rva = rva;
        exports[i].forwarded = rva >= dir.rva && rva - dir.rva < dir.size;
    }
    for (uint32_t i = 0; i < ed.number_of_names; ++i) {
        uint32_t name_rva = 0;
        uint16_t index = 0;
        if (!view.read_rva(ed.address_of_names + 4 * i, name_rva) ||
            !view.read_rva(ed.address_of_name_ordinals + 2 * i, index) || index >= exports.size()) {
            problem = "its export name table is damaged";
            return false;
        }
        auto name = view.string_at_rva(name_rva);
        if (!name) {
            problem = "an export name lies outside the file";
            return false;
        }
        exports[index].name = *name;
    }
    // Unused slots of the address table (RVA 0) are no exports.
    for (Export& e : exports) {
        if (e.rva != 0) image.exports.push_back(std::move(e));
    }
    return true;
}

// The functions of one import descriptor, from its lookup table: each entry
// is an ordinal (top bit set) or the RVA of a hint word and the name.
bool read_imported_functions(const View& view, const ImportDescriptor& d, const std::string& dll,
                             std::vector<ImportedFunction>& functions, std::string& problem) {
    if (d.original_first_thunk == 0) return true;
    for (uint32_t i = 0; i < max_imports_per_dll; ++i) {
        uint32_t entry = 0;
        if (!view.read_rva(d.original_first_thunk + 4 * i, entry)) {
            problem = "an import lookup table lies outside the file";
            return false;
        }
        if (entry == 0) return true;
        ImportedFunction f;
        f.dll = dll;
        f.slot_rva = d.first_thunk + 4 * i;
        if ((entry & import_by_ordinal) != 0) {
            f.ordinal = entry & 0xFFFF;
        } else {
            auto name = view.string_at_rva(entry + 2);
            if (!name) {
                problem = "an imported function's name lies outside the file";
                return false;
            }
            f.name = *name;
        }
        functions.push_back(std::move(f));
    }
    problem = "an import lookup table has no end entry";
    return false;
}

// The imported DLLs, and with `functions` also every imported function.
bool read_imports(const View& view, DataDirectory dir, Image& image, std::vector<ImportedFunction>* functions,
                  std::string& problem) {
    if (dir.rva == 0) return true;
    for (size_t i = 0; i < max_import_descriptors; ++i) {
        ImportDescriptor d{};
        if (!view.read_rva(dir.rva + static_cast<uint32_t>(i * sizeof d), d)) {
            problem = "its import directory lies outside the file";
            return false;
        }
        if (d.name == 0 && d.first_thunk == 0 && d.original_first_thunk == 0) return true;
        auto name = view.string_at_rva(d.name);
        if (!name) {
            problem = "an imported DLL's name lies outside the file";
            return false;
        }
        image.imported_dlls.push_back(*name);
        if (functions != nullptr && !read_imported_functions(view, d, *name, *functions, problem)) return false;
    }
    problem = "its import directory has no end entry";
    return false;
}

std::optional<Image> parse(View& view, const std::string& what, std::string& error,
                           std::vector<ImportedFunction>* functions = nullptr) {
    auto fail = [&](const std::string& why) -> std::optional<Image> {
        error = what + " is not a Windows DLL: " + why + ".";
        return std::nullopt;
    };
    std::array<char, 2> mz{};
    uint32_t pe_offset = 0;
    if (!view.read_at(0, mz) || mz[0] != 'M' || mz[1] != 'Z' || !view.read_at(0x3C, pe_offset)) {
        return fail("it has no MZ header");
    }
    std::array<char, 4> signature{};
    if (!view.read_at(pe_offset, signature) || std::memcmp(signature.data(), "PE\0\0", 4) != 0) {
        return fail("it has no PE header");
    }
    FileHeader fh{};
    if (!view.read_at(pe_offset + 4, fh)) return fail("its file header is cut short");
    const size_t opt = pe_offset + 4 + sizeof(FileHeader);
    uint16_t magic = 0;
    if (!view.read_at(opt, magic)) return fail("its optional header is cut short");

    Image image;
    image.machine = fh.machine;
    image.characteristics = fh.characteristics;
    if (magic != optional_magic_pe32) {
        // A PE32+ (64-bit) image: report what it is without reading further.
        return image;
    }
    uint32_t rva_count = 0;
    if (!view.read_at(opt + opt_entry_point, image.entry_point_rva) ||
        !view.read_at(opt + opt_image_base, image.image_base) ||
        !view.read_at(opt + opt_size_of_image, image.size_of_image) ||
        !view.read_at(opt + opt_size_of_headers, image.size_of_headers) ||
        !view.read_at(opt + opt_number_of_rva_and_sizes, rva_count)) {
        return fail("its optional header is cut short");
    }
    std::array<DataDirectory, 2> dirs{};
    for (uint32_t d = 0; d < dirs.size() && d < rva_count; ++d) {
        if (!view.read_at(opt + opt_data_directories + 8 * d, dirs[d])) return fail("its data directories are cut short");
    }
    if (fh.number_of_sections > max_sections) return fail("it claims too many sections");
    const size_t section_table = opt + fh.size_of_optional_header;
    for (size_t i = 0; i < fh.number_of_sections; ++i) {
        SectionHeader sh{};
        if (!view.read_at(section_table + i * sizeof sh, sh)) return fail("its section table is cut short");
        Section s;
        s.name.assign(sh.name, strnlen(sh.name, sizeof sh.name));
        s.rva = sh.virtual_address;
        s.virtual_size = sh.virtual_size;
        s.raw_offset = sh.pointer_to_raw_data;
        s.raw_size = sh.size_of_raw_data;
        s.characteristics = sh.characteristics;
        image.sections.push_back(std::move(s));
    }
    view.set_layout(image.size_of_headers, &image.sections);
    std::string problem;
    if (!read_exports(view, dirs[directory_export], image, problem) ||
        !read_imports(view, dirs[directory_import], image, functions, problem)) {
        return fail(problem);
    }
    return image;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

bool Section::executable() const { return (characteristics & (scn_mem_execute | scn_cnt_code)) != 0; }
bool Section::writable() const { return (characteristics & scn_mem_write) != 0; }
uint32_t Section::mapped_size() const { return virtual_size != 0 ? virtual_size : raw_size; }
bool Section::holds_rva(uint32_t at) const { return at >= rva && at - rva < mapped_size(); }

bool Image::is_dll() const { return (characteristics & file_dll) != 0; }
bool Image::is_i386() const { return machine == machine_i386; }

const Section* Image::section_of(uint32_t rva) const {
    for (const Section& s : sections) {
        if (s.holds_rva(rva)) return &s;
    }
    return nullptr;
}

std::optional<Image> parse_file(const std::vector<uint8_t>& bytes, const std::string& what, std::string& error) {
    View view(bytes.data(), bytes.size(), false);
    std::optional<Image> image = parse(view, what, error);
    // Windows refuses a file cut short inside a section's data (Wine maps it
    // regardless), so the bench refuses it as the simulator's host would.
    for (const Section& s : image ? image->sections : std::vector<Section>{}) {
        if (s.raw_size != 0 && (s.raw_offset > bytes.size() || s.raw_size > bytes.size() - s.raw_offset)) {
            error = what + " is not a Windows DLL: it is cut short inside its section " + s.name + ".";
            return std::nullopt;
        }
    }
    return image;
}

std::optional<Image> read_file(const std::string& path, std::string& error) {
    if (auto unreadable = tool::unreadable_file(path, "gauge module")) {
        error = *unreadable;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = path + " cannot be read.";
        return std::nullopt;
    }
    const auto size = static_cast<uint64_t>(std::max<std::streamoff>(0, in.tellg()));
    if (size > records::max_module_file_bytes) {
        error = path + " is " + std::to_string(size / (1024 * 1024)) + " MiB; a gauge module is at most " +
                std::to_string(records::max_module_file_bytes / (1024 * 1024)) +
                " MiB: check that this is the module the build wrote.";
        return std::nullopt;
    }
    in.seekg(0);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_file(bytes, path, error);
}

namespace {

std::optional<Image> parse_mapped_image(const void* base, const std::string& what, std::string& error,
                                        std::vector<ImportedFunction>* functions) {
    // The loader maps at least the headers; read SizeOfImage from them first.
    const auto* bytes = static_cast<const uint8_t*>(base);
    uint32_t pe_offset = 0;
    std::memcpy(&pe_offset, bytes + 0x3C, 4);
    uint32_t size_of_image = 0;
    if (pe_offset > 0x1000 - (4 + sizeof(FileHeader) + opt_size_of_image + 4)) {
        error = what + " has its PE header beyond the first page.";
        return std::nullopt;
    }
    std::memcpy(&size_of_image, bytes + pe_offset + 4 + sizeof(FileHeader) + opt_size_of_image, 4);
    View view(bytes, size_of_image, true);
    return parse(view, what, error, functions);
}

} // namespace

std::optional<Image> parse_mapped(const void* base, const std::string& what, std::string& error) {
    return parse_mapped_image(base, what, error, nullptr);
}

std::optional<std::vector<ImportedFunction>> mapped_imported_functions(const void* base, const std::string& what,
                                                                      std::string& error) {
    std::vector<ImportedFunction> functions;
    if (!parse_mapped_image(base, what, error, &functions)) return std::nullopt;
    return functions;
}

bool is_windows_system_dll(std::string_view name) {
    static constexpr std::string_view system_dlls[] = {
        "kernel32.dll", "kernelbase.dll", "ntdll.dll", "msvcrt.dll", "ucrtbase.dll", "user32.dll",
        "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll", "comctl32.dll",
        "comdlg32.dll", "winmm.dll", "version.dll", "ws2_32.dll", "shlwapi.dll", "imm32.dll",
    };
    const std::string key = lower(name);
    if (key.starts_with("api-ms-win-crt-")) return true; // the universal C runtime's API sets
    return std::find(std::begin(system_dlls), std::end(system_dlls), key) != std::end(system_dlls);
}

bool is_kit_library(std::string_view name) { return lower(name) == "audrel.dll"; }

} // namespace bench::pe
