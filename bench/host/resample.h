// Bitmaps drawn at a size other than their own: the three filters the host
// can resample with, and the one rule that maps a drawn pixel back to the
// gauge's own pixel (used for transparency and for the mouse alike).
#pragma once

#include <cstdint>
#include <vector>

#include "bench/host/gauge_host.h"

namespace bench::detail {

// The largest width or height a gauge or a panel is drawn at.
constexpr int32_t max_drawn_side = 4096;

// The gauge's own pixel under the centre of drawn pixel `drawn` along one
// axis, when `own_size` pixels are drawn as `drawn_size`:
// floor((drawn + 0.5) x own_size / drawn_size), exact in integers, also for
// pixels outside the drawing (a drag that leaves the gauge).
int32_t own_pixel(int64_t drawn, int32_t own_size, int32_t drawn_size);

// A coordinate of the gauge's own pixels in drawn pixels: v x drawn_size /
// own_size rounded to the nearest pixel, halves upward. Positions of
// elements, of slider offsets and the sizes of bitmaps and text boxes.
int32_t drawn_coordinate(int64_t own, int32_t own_size, int32_t drawn_size);

// A resampled bitmap: `opaque` says which pixels are drawn.
struct Resampled {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first
    std::vector<uint8_t> opaque;  // 1 where the pixel is drawn
};

// Resamples `width` x `height` pixels to `to_width` x `to_height`. With
// `transparent`, pure black source pixels are transparent. Whatever the
// filter, a drawn pixel is opaque exactly when the source pixel under its
// centre (own_pixel) is opaque, and its colour mixes opaque source pixels
// only, so no transparent black bleeds into an edge:
//   nearest   the source pixel under the centre;
//   bilinear  the (up to) four source pixels around the centre, weighted by
//             distance, transparent ones left out and the weights renormalised;
//   area      every source pixel the drawn pixel's footprint covers, weighted
//             by the area covered, transparent ones left out.
Resampled resample(const uint32_t* pixels, int width, int height, int to_width, int to_height, bool transparent,
                   ScaleFilter filter);

} // namespace bench::detail
