#include "bench/check/module_image.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace bench::check {
namespace {

constexpr uint16_t machine_x64 = 0x8664;
constexpr uint32_t directory_basereloc = 5;
constexpr uint16_t reloc_highlow = 3;
constexpr size_t max_relocation_sites = 1 << 20;

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

bool page_is_readable(const MEMORY_BASIC_INFORMATION& info) {
    if (info.State != MEM_COMMIT) return false;
    const DWORD protect = info.Protect & 0xFF;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return (protect & readable) != 0 && (info.Protect & PAGE_GUARD) == 0;
}

// The end of the readable stretch that starts at `begin`, at most `end`.
uint32_t readable_until(uint32_t begin, uint32_t end) {
    uint32_t at = begin;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(at)), &info, sizeof info) == 0 ||
            !page_is_readable(info)) {
            return at;
        }
        const uint64_t region_end = reinterpret_cast<uintptr_t>(info.BaseAddress) + uint64_t{info.RegionSize};
        at = static_cast<uint32_t>(std::min<uint64_t>(region_end, end));
    }
    return end;
}

std::string refusal_for(const pe::Image& image, const std::string& path) {
    if (!image.is_i386()) {
        if (image.machine == machine_x64) return path + " is a 64-bit Windows DLL; a gauge module is a 32-bit x86 DLL.";
        char machine[8];
        std::snprintf(machine, sizeof machine, "0x%04x", image.machine);
        return path + " is built for machine " + machine + "; a gauge module is a 32-bit x86 DLL.";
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
    module->base_ = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    auto mapped = pe::parse_mapped(handle, path, error);
    if (!mapped) return nullptr;
    module->image_ = std::move(*mapped);
    module->map_ranges();
    module->read_relocations();
    return module;
}

ModuleImage::~ModuleImage() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void ModuleImage::map_ranges() {
    const uint32_t image_end = base_ + image_.size_of_image;
    auto add = [&](uint32_t rva, uint32_t bytes, bool executable, bool writable, std::string name) {
        if (rva >= image_.size_of_image || bytes == 0) return;
        const uint32_t begin = base_ + rva;
        const uint32_t end = readable_until(begin, std::min<uint64_t>(uint64_t{begin} + bytes, image_end));
        if (end > begin) ranges_.push_back({begin, end, executable, writable, std::move(name)});
    };
    add(0, image_.size_of_headers, false, false, "headers");
    for (const pe::Section& section : image_.sections) {
        add(section.rva, section.mapped_size(), section.executable(), section.writable(), section.name);
    }
}

void ModuleImage::read_relocations() {
    const auto pe_offset = read<uint32_t>(base_ + 0x3C);
    if (!pe_offset) return;
    const uint32_t optional_header = base_ + *pe_offset + 24;
    const auto directory_count = read<uint32_t>(optional_header + 92);
    if (!directory_count || *directory_count <= directory_basereloc) return;
    const auto rva = read<uint32_t>(optional_header + 96 + 8 * directory_basereloc);
    const auto bytes = read<uint32_t>(optional_header + 100 + 8 * directory_basereloc);
    if (!rva || !bytes || *rva == 0) return;

    uint32_t at = base_ + *rva;
    const uint64_t end = uint64_t{at} + *bytes;
    while (at + 8 <= end && relocation_sites_.size() < max_relocation_sites) {
        const auto page = read<uint32_t>(at);
        const auto block = read<uint32_t>(at + 4);
        if (!page || !block || *block < 8 || at + uint64_t{*block} > end) break;
        for (uint32_t entry_at = at + 8; entry_at + 2 <= at + *block; entry_at += 2) {
            const auto entry = read<uint16_t>(entry_at);
            if (!entry) break;
            if ((*entry >> 12) == reloc_highlow) relocation_sites_.push_back(base_ + *page + (*entry & 0xFFF));
        }
        at += *block;
    }
    std::sort(relocation_sites_.begin(), relocation_sites_.end());
}

const ModuleImage::Range* ModuleImage::range_of(uint32_t address) const {
    for (const Range& range : ranges_) {
        if (address >= range.begin && address < range.end) return &range;
    }
    return nullptr;
}

bool ModuleImage::readable(uint32_t address, uint32_t bytes) const {
    const Range* range = range_of(address);
    return range != nullptr && bytes <= range->end - address;
}

bool ModuleImage::inside_image(uint32_t address) const {
    return address >= base_ && address - base_ < image_.size_of_image;
}

bool ModuleImage::executable(uint32_t address) const {
    const Range* range = range_of(address);
    return range != nullptr && range->executable;
}

bool ModuleImage::writable(uint32_t address, uint32_t bytes) const {
    const Range* range = range_of(address);
    return range != nullptr && range->writable && bytes <= range->end - address;
}

bool ModuleImage::read_bytes(uint32_t address, void* out, uint32_t bytes) const {
    if (!readable(address, bytes)) return false;
    std::memcpy(out, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), bytes);
    return true;
}

std::vector<uint32_t> ModuleImage::read_words(uint32_t address, uint32_t count) const {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < count; ++i) {
        const auto word = read<uint32_t>(address + 4 * i);
        if (!word) break;
        words.push_back(*word);
    }
    return words;
}

std::string ModuleImage::describe(uint32_t address, uint32_t field) const {
    const uint32_t delta = base_ - image_.image_base;
    if (!inside_image(address)) {
        const bool relocated = field == 0 || std::binary_search(relocation_sites_.begin(), relocation_sites_.end(), field);
        return hex(relocated ? address - delta : address) + ", outside the module";
    }
    const Range* range = range_of(address);
    const std::string where = range != nullptr ? range->name : "between sections";
    return hex(address - base_ + image_.image_base) + " (" + where + ")";
}

std::vector<uint32_t> ModuleImage::relocated_operands(uint32_t begin, uint32_t end) const {
    auto first = std::lower_bound(relocation_sites_.begin(), relocation_sites_.end(), begin);
    auto last = std::lower_bound(first, relocation_sites_.end(), end);
    return {first, last};
}

std::optional<ModuleImage::Resource> ModuleImage::bitmap_resource(uint16_t id) const {
    auto module = static_cast<HMODULE>(handle_);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (found == nullptr) return std::nullopt;
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return std::nullopt;
    return Resource{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes)), SizeofResource(module, found)};
}

} // namespace bench::check
