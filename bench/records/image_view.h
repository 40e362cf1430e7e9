// A read-only view of a module image that the Windows loader has mapped into
// this process: the module the host loaded and runs, or a file mapped for
// inspection only. Every read goes through it and is checked against the
// ranges the image really maps (headers and sections, confirmed committed and
// readable), so a broken module gives a refused read, never a fault.
// Addresses are 32-bit numbers, as the records hold them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/records/pe_image.h"

namespace bench::records {

// A pointer as the records hold it.
inline uint32_t address_of(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }
template <class Function>
uint32_t address_of_function(Function* function) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function));
}

class ImageView {
public:
    ImageView() = default;
    // `handle` is the HMODULE of the mapping, `headers` its parsed PE headers.
    ImageView(const void* handle, pe::Image headers);

    uint32_t base() const { return base_; }
    uint32_t size() const { return image_.size_of_image; }
    const pe::Image& pe() const { return image_; }

    // True when all `bytes` bytes at `address` lie in one mapped range.
    bool readable(uint32_t address, uint32_t bytes) const;
    bool inside_image(uint32_t address) const;
    // True when `address` lies in a section marked executable or code.
    bool executable(uint32_t address) const;
    // True when all `bytes` bytes at `address` lie in one writable section.
    bool writable(uint32_t address, uint32_t bytes) const;

    bool read_bytes(uint32_t address, void* out, uint32_t bytes) const;
    template <class T>
    std::optional<T> read(uint32_t address) const {
        T value{};
        if (!read_bytes(address, &value, sizeof(T))) return std::nullopt;
        return value;
    }
    // Reads 32-bit words; fewer than `count` when the range ends first.
    std::vector<uint32_t> read_words(uint32_t address, uint32_t count) const;

    // How a pointer reads to a gauge author: as the file holds it (at the
    // file's preferred base) with its section, e.g. "0x6ed03160 (.data)", or
    // with "outside the module". `field` is the address of the word that held
    // the pointer (0: none); a relocated word is shown with the loader's
    // change undone.
    std::string describe(uint32_t address, uint32_t field = 0) const;

    // Addresses (in the mapped image) of the 32-bit operands that the base
    // relocations patch within [begin, end), in address order. Empty when the
    // image has no relocation table (see has_relocations()).
    std::vector<uint32_t> relocated_operands(uint32_t begin, uint32_t end) const;
    bool has_relocations() const { return !relocation_sites_.empty(); }

    // An RT_BITMAP resource of the image: where its bytes are mapped and how many.
    struct Resource {
        uint32_t address = 0;
        uint32_t size = 0;
    };
    std::optional<Resource> bitmap_resource(uint16_t id) const;

private:
    struct Range {
        uint32_t begin;
        uint32_t end; // one past the last byte
        bool executable;
        bool writable;
        std::string name;
    };
    const Range* range_of(uint32_t address) const;
    void map_ranges();
    void read_relocations();

    uint32_t base_ = 0;
    pe::Image image_;
    std::vector<Range> ranges_;
    std::vector<uint32_t> relocation_sites_; // sorted image addresses
};

} // namespace bench::records
