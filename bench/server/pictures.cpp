#include "bench/server/pictures.h"

#include <algorithm>
#include <map>
#include <utility>

#include "bench/scenario/image.h"
#include "bench/server/framing.h"

namespace live {

namespace {

bool tile_changed(const bench::Frame& before, const bench::Frame& after, int tile_x, int tile_y) {
    const int x0 = tile_x * tile_pixels, y0 = tile_y * tile_pixels;
    const int x1 = std::min(x0 + tile_pixels, after.width), y1 = std::min(y0 + tile_pixels, after.height);
    for (int y = y0; y < y1; ++y) {
        const size_t row = static_cast<size_t>(y) * after.width;
        if (!std::equal(after.pixels.begin() + row + x0, after.pixels.begin() + row + x1, before.pixels.begin() + row + x0)) {
            return true;
        }
    }
    return false;
}

// `rect` of tiles as pixels, cut at the picture's edges.
Rect in_pixels(const Rect& tiles, const bench::Frame& picture) {
    const int x = tiles.x * tile_pixels, y = tiles.y * tile_pixels;
    return {x, y, std::min(tiles.width * tile_pixels, picture.width - x), std::min(tiles.height * tile_pixels, picture.height - y)};
}

bench::Frame cut(const bench::Frame& picture, const Rect& rect) {
    bench::Frame part;
    part.width = rect.width;
    part.height = rect.height;
    part.pixels.reserve(static_cast<size_t>(rect.width) * rect.height);
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * picture.width + rect.x);
        part.pixels.insert(part.pixels.end(), row, row + rect.width);
    }
    return part;
}

framing::Region png_region(const bench::Frame& picture, const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height, framing::Encoding::png,
            gaugebench::encode_png(cut(picture, rect), gaugebench::PngEffort::fast)};
}

framing::Region changed_region(const bench::Frame& picture, const Rect& rect) {
    if (rect.width * rect.height <= max_run_pixels) {
        return {rect.x, rect.y, rect.width, rect.height, framing::Encoding::runs, pixel_runs(picture, rect)};
    }
    return png_region(picture, rect);
}

} // namespace

std::vector<unsigned char> pixel_runs(const bench::Frame& picture, const Rect& rect) {
    constexpr uint32_t colour = 0xFFFFFF;
    constexpr int longest_run = 256;
    std::vector<unsigned char> runs;
    uint32_t current = 0;
    int length = 0;
    auto end_run = [&] {
        runs.insert(runs.end(), {static_cast<unsigned char>(length - 1), static_cast<unsigned char>(current >> 16),
                                 static_cast<unsigned char>(current >> 8), static_cast<unsigned char>(current)});
    };
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const uint32_t* row = picture.pixels.data() + static_cast<size_t>(y) * picture.width + rect.x;
        for (int x = 0; x < rect.width; ++x) {
            const uint32_t pixel = row[x] & colour;
            if (length > 0 && (pixel != current || length == longest_run)) {
                end_run();
                length = 0;
            }
            current = pixel;
            ++length;
        }
    }
    if (length > 0) end_run();
    return runs;
}

std::vector<Rect> changed_regions(const bench::Frame& before, const bench::Frame& after) {
    const int columns = (after.width + tile_pixels - 1) / tile_pixels;
    const int rows = (after.height + tile_pixels - 1) / tile_pixels;
    // Each row's runs of changed tiles; a run the row below repeats grows down.
    std::vector<Rect> done;
    std::map<std::pair<int, int>, Rect> open; // by first and last column
    Rect around{columns, rows, 0, 0};         // x0, y0, x1, y1 of every changed tile
    for (int ty = 0; ty < rows; ++ty) {
        std::map<std::pair<int, int>, Rect> next;
        for (int tx = 0; tx < columns;) {
            if (!tile_changed(before, after, tx, ty)) {
                ++tx;
                continue;
            }
            const int first = tx++;
            while (tx < columns && tile_changed(before, after, tx, ty)) ++tx;
            around = {std::min(around.x, first), std::min(around.y, ty), std::max(around.width, tx), ty + 1};
            auto grown = open.find({first, tx});
            Rect run = grown != open.end() ? grown->second : Rect{first, ty, tx - first, 0};
            if (grown != open.end()) open.erase(grown);
            run.height += 1;
            next[{first, tx}] = run;
        }
        for (auto& [span, rect] : open) done.push_back(rect);
        open = std::move(next);
    }
    for (auto& [span, rect] : open) done.push_back(rect);
    if (done.size() > max_regions) done = {Rect{around.x, around.y, around.width - around.x, around.height - around.y}};
    std::sort(done.begin(), done.end(), [](const Rect& a, const Rect& b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); });
    for (Rect& rect : done) rect = in_pixels(rect, after);
    return done;
}

std::string whole_picture(const bench::Frame& after, uint64_t frame, uint32_t number) {
    return framing::picture({frame, number, 0, after.width, after.height}, {png_region(after, {0, 0, after.width, after.height})});
}

std::string partial_picture(const bench::Frame& before, const bench::Frame& after, uint64_t frame, uint32_t number,
                            size_t whole_bytes) {
    if (before.width != after.width || before.height != after.height || number < 2) return {};
    std::vector<framing::Region> regions;
    for (const Rect& rect : changed_regions(before, after)) regions.push_back(changed_region(after, rect));
    std::string partial = framing::picture({frame, number, number - 1, after.width, after.height}, regions);
    if (partial.size() >= whole_bytes) return {}; // the whole picture says it in fewer bytes
    return partial;
}

} // namespace live
