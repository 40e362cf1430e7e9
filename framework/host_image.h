// What a module may read of the host's record of an installed bitmap.
#pragma once

#include "elements.h"

#pragma pack(push, 4)
// The host's image record begins with one word of its own, then the bitmap's
// width and height in pixels; the rest is the host's.
struct HOST_IMAGE_HEAD {
    uint32_t host_word;
    PIXPOINT size;
};
GAUGE_ASSERT_WORDS(HOST_IMAGE_HEAD, 3);
GAUGE_ASSERT_WORD(HOST_IMAGE_HEAD, size, 2);
#pragma pack(pop)

// The width/height pair of a static image that the host has installed.
// Valid between element_list_install and element_list_kill.
template <class StaticImage>
inline PIXPOINT* installed_image_size(StaticImage& image) {
    return &static_cast<HOST_IMAGE_HEAD*>(image.image_reference)->size;
}
