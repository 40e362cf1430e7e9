#include "bench/records/image_view.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "bench/tool/text.h"

namespace bench::records {
namespace {

constexpr uint32_t directory_basereloc = 5;
constexpr uint16_t reloc_highlow = 3;
constexpr size_t max_relocation_sites = 1 << 20;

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

} // namespace

ImageView::ImageView(const void* handle, pe::Image headers)
    : base_(address_of(handle)), image_(std::move(headers)) {
    map_ranges();
    read_relocations();
}

void ImageView::map_ranges() {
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

void ImageView::read_relocations() {
    const auto pe_offset = read<LONG>(base_ + offsetof(IMAGE_DOS_HEADER, e_lfanew));
    if (!pe_offset) return;
    const uint32_t nt = base_ + static_cast<uint32_t>(*pe_offset);
    const uint32_t optional_header = nt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader);
    const auto directory_count = read<DWORD>(optional_header + offsetof(IMAGE_OPTIONAL_HEADER32, NumberOfRvaAndSizes));
    if (!directory_count || *directory_count <= directory_basereloc) return;
    const auto directory = read<IMAGE_DATA_DIRECTORY>(optional_header + offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory) +
                                                      directory_basereloc * sizeof(IMAGE_DATA_DIRECTORY));
    if (!directory || directory->VirtualAddress == 0) return;

    uint32_t at = base_ + directory->VirtualAddress;
    const uint64_t end = uint64_t{at} + directory->Size;
    while (at + sizeof(IMAGE_BASE_RELOCATION) <= end && relocation_sites_.size() < max_relocation_sites) {
        const auto block = read<IMAGE_BASE_RELOCATION>(at);
        if (!block || block->SizeOfBlock < sizeof(IMAGE_BASE_RELOCATION) || at + uint64_t{block->SizeOfBlock} > end) break;
        for (uint32_t entry_at = at + sizeof(IMAGE_BASE_RELOCATION); entry_at + 2 <= at + block->SizeOfBlock; entry_at += 2) {
            const auto entry = read<uint16_t>(entry_at);
            if (!entry) break;
            if ((*entry >> 12) == reloc_highlow) relocation_sites_.push_back(base_ + block->VirtualAddress + (*entry & 0xFFF));
        }
        at += block->SizeOfBlock;
    }
    std::sort(relocation_sites_.begin(), relocation_sites_.end());
}

const ImageView::Range* ImageView::range_of(uint32_t address) const {
    for (const Range& range : ranges_) {
        if (address >= range.begin && address < range.end) return &range;
    }
    return nullptr;
}

bool ImageView::readable(uint32_t address, uint32_t bytes) const {
    const Range* range = range_of(address);
    return range != nullptr && bytes <= range->end - address;
}

bool ImageView::inside_image(uint32_t address) const {
    return address >= base_ && address - base_ < image_.size_of_image;
}

bool ImageView::executable(uint32_t address) const {
    const Range* range = range_of(address);
    return range != nullptr && range->executable;
}

bool ImageView::writable(uint32_t address, uint32_t bytes) const {
    const Range* range = range_of(address);
    return range != nullptr && range->writable && bytes <= range->end - address;
}

bool ImageView::read_bytes(uint32_t address, void* out, uint32_t bytes) const {
    if (!readable(address, bytes)) return false;
    std::memcpy(out, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), bytes);
    return true;
}

std::vector<uint32_t> ImageView::read_words(uint32_t address, uint32_t count) const {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < count; ++i) {
        const auto word = read<uint32_t>(address + 4 * i);
        if (!word) break;
        words.push_back(*word);
    }
    return words;
}

std::string ImageView::describe(uint32_t address, uint32_t field) const {
    const uint32_t delta = base_ - image_.image_base;
    if (!inside_image(address)) {
        const bool relocated = field == 0 || std::binary_search(relocation_sites_.begin(), relocation_sites_.end(), field);
        return tool::hex(relocated ? address - delta : address, 8) + ", outside the module";
    }
    const Range* range = range_of(address);
    const std::string where = range != nullptr ? range->name : "between sections";
    return tool::hex(address - base_ + image_.image_base, 8) + " (" + where + ")";
}

std::vector<uint32_t> ImageView::relocated_operands(uint32_t begin, uint32_t end) const {
    auto first = std::lower_bound(relocation_sites_.begin(), relocation_sites_.end(), begin);
    auto last = std::lower_bound(first, relocation_sites_.end(), end);
    return {first, last};
}

std::optional<ImageView::Resource> ImageView::bitmap_resource(uint16_t id) const {
    auto module = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(base_));
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (found == nullptr) return std::nullopt;
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return std::nullopt;
    return Resource{address_of(bytes), SizeofResource(module, found)};
}

} // namespace bench::records
