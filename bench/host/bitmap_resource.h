// Bitmaps from a module's RT_BITMAP resources: a BITMAPINFOHEADER, a palette
// for 8 bits per pixel, then the rows (bottom-up for a positive height,
// top-down for a negative one), uncompressed, 8 or 24 bits per pixel. The
// host installs elements with these; tests and tools that want a module's
// pictures as the host sees them use them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first
};

constexpr int max_bitmap_side = 8192;

// Decodes a resource's bytes; throws Error naming `what` (e.g. "bitmap
// resource 102 of element 1 (icon, resource 102) of gauge "X"") on a bitmap
// the host cannot read.
Bitmap decode_dib(const uint8_t* data, size_t size, const std::string& what);

// Finds and decodes bitmap resource `resource_id` of the module `handle`;
// throws Error naming `element` if the module has no such resource.
Bitmap load_bitmap_resource(void* handle, int32_t resource_id, const std::string& element);

} // namespace bench
