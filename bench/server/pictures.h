// The live bench's pictures as the host process sends them: a changed
// picture whole, and, when it can be drawn on the picture before, as the
// regions that changed since (framing.h has the bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/host/gauge_host.h"

namespace live {

// A rectangle of a picture, in pixels.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pictures are compared in square tiles of this many pixels a side: a tile
// with one changed pixel is sent again whole.
inline constexpr int tile_pixels = 16;
// Changed tiles are sent as at most this many rectangles; more become the
// one rectangle around them all (each costs the page a decode).
inline constexpr size_t max_regions = 16;

// Changed regions of at most this many pixels go as runs of pixels (framing.h),
// which the page draws in the turn they arrive and the host writes in a
// fraction of a PNG's time; larger ones as PNGs, smaller in bytes for the
// pictures gauges draw and decoded off the page's main thread.
inline constexpr int max_run_pixels = 64 * 64;

// Where `after` differs from `before` (of the same size): rectangles of
// whole tiles (cut at the picture's edges) that cover every changed pixel,
// no two overlapping, in rows from the top. Empty when nothing changed.
std::vector<Rect> changed_regions(const bench::Frame& before, const bench::Frame& after);

// `rect` of `picture` as runs of pixels (framing.h).
std::vector<unsigned char> pixel_runs(const bench::Frame& picture, const Rect& rect);

// Picture `number`, drawn at host frame `frame`, whole, as one PNG (the
// form a page opens with, and what a reference picture is compared with).
std::string whole_picture(const bench::Frame& after, uint64_t frame, uint32_t number);
// Picture `number` as the regions that changed since `before`, picture
// `number - 1`; empty when `before` is of another size or the regions cost
// `whole_bytes` (what a whole picture costs) or more.
std::string partial_picture(const bench::Frame& before, const bench::Frame& after, uint64_t frame, uint32_t number,
                            size_t whole_bytes);

} // namespace live
