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

// Where `after` differs from `before` (of the same size): rectangles of
// whole tiles (cut at the picture's edges) that cover every changed pixel,
// no two overlapping, in rows from the top. Empty when nothing changed.
std::vector<Rect> changed_regions(const bench::Frame& before, const bench::Frame& after);

// Picture `number`, drawn at host frame `frame`, whole.
std::string whole_picture(const bench::Frame& after, uint64_t frame, uint32_t number);
// Picture `number` as the regions that changed since `before`, picture
// `number - 1`; empty when `before` is of another size or the regions cost
// `whole_bytes` (what a whole picture costs) or more.
std::string partial_picture(const bench::Frame& before, const bench::Frame& after, uint64_t frame, uint32_t number,
                            size_t whole_bytes);

} // namespace live
