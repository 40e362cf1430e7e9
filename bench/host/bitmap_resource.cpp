#include "bench/host/bitmap_resource.h"

#include <windows.h>

#include <cstring>

#include "bench/host/gauge_host.h"

namespace bench {

Bitmap decode_dib(const uint8_t* data, size_t size, const std::string& what) {
    BITMAPINFOHEADER info{};
    if (size < sizeof info) throw Error(what + " is shorter than a bitmap header.");
    std::memcpy(&info, data, sizeof info);
    if (info.biSize < sizeof info || info.biSize > size) throw Error(what + " has a damaged bitmap header.");
    if (info.biCompression != BI_RGB) {
        throw Error(what + " is compressed (compression " + std::to_string(info.biCompression) +
                    "); the host reads uncompressed bitmaps only.");
    }
    if (info.biBitCount != 8 && info.biBitCount != 24) {
        throw Error(what + " has " + std::to_string(info.biBitCount) +
                    " bits per pixel; the host reads 8 and 24 bits per pixel.");
    }
    const bool top_down = info.biHeight < 0;
    const int64_t height = top_down ? -static_cast<int64_t>(info.biHeight) : info.biHeight;
    if (info.biWidth <= 0 || height <= 0 || info.biWidth > max_bitmap_side || height > max_bitmap_side) {
        throw Error(what + " is " + std::to_string(info.biWidth) + " x " + std::to_string(height) +
                    " pixels; each side must be 1 to " + std::to_string(max_bitmap_side) + ".");
    }
    // 8 bits: the palette (all 256 colours unless biClrUsed says fewer).
    // 24 bits: biClrUsed colours may precede the rows; they are skipped.
    const size_t palette_entries = info.biBitCount == 8 && info.biClrUsed == 0 ? 256 : info.biClrUsed;
    if (palette_entries > 256) throw Error(what + " claims " + std::to_string(palette_entries) + " palette colours.");
    const size_t palette_offset = info.biSize;
    const size_t bits_offset = palette_offset + 4 * palette_entries;
    const size_t stride = (static_cast<size_t>(info.biWidth) * info.biBitCount + 31) / 32 * 4;
    const size_t bits_size = stride * static_cast<size_t>(height);
    if (bits_offset > size || bits_size > size - bits_offset) throw Error(what + " is cut short: its pixel rows are missing.");

    Bitmap bitmap;
    bitmap.width = info.biWidth;
    bitmap.height = static_cast<int>(height);
    bitmap.pixels.resize(static_cast<size_t>(bitmap.width) * bitmap.height);
    auto palette_colour = [&](uint8_t index) -> uint32_t {
        if (index >= palette_entries) return 0; // outside the palette: black
        const uint8_t* q = data + palette_offset + 4 * index; // blue, green, red, reserved
        return uint32_t{q[2]} << 16 | uint32_t{q[1]} << 8 | q[0];
    };
    for (int y = 0; y < bitmap.height; ++y) {
        const int stored_row = top_down ? y : bitmap.height - 1 - y;
        const uint8_t* row = data + bits_offset + stride * static_cast<size_t>(stored_row);
        uint32_t* out = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width;
        for (int x = 0; x < bitmap.width; ++x) {
            if (info.biBitCount == 8) {
                out[x] = palette_colour(row[x]);
            } else {
                const uint8_t* p = row + 3 * x;
                out[x] = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
            }
        }
    }
    return bitmap;
}

Bitmap load_bitmap_resource(void* handle, int32_t resource_id, const std::string& element) {
    if (resource_id < 1 || resource_id > 0xFFFF) {
        throw Error(element + " names bitmap resource " + std::to_string(resource_id) +
                    "; a resource number is 1 to 65535.");
    }
    auto module = static_cast<HMODULE>(handle);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resource_id), reinterpret_cast<LPCSTR>(RT_BITMAP));
    if (found == nullptr) {
        throw Error("the module has no bitmap resource " + std::to_string(resource_id) + " for " + element + ".");
    }
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(module, found);
    if (data == nullptr || size == 0) {
        throw Error("bitmap resource " + std::to_string(resource_id) + " for " + element + " cannot be read.");
    }
    return decode_dib(static_cast<const uint8_t*>(data), size,
                      "bitmap resource " + std::to_string(resource_id) + " of " + element);
}

} // namespace bench
