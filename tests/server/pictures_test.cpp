// A changed picture's regions as the host process writes them: small ones
// as runs of pixels that hold exactly the region's pixels (the page draws
// them as they are), larger ones as PNGs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/server/framing.h"
#include "bench/server/pictures.h"

namespace {

using live::Rect;

bench::Frame plain(int width, int height, uint32_t colour) {
    return {width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, colour)};
}

// The colours runs hold, in order, as a page reads them.
std::vector<uint32_t> read_runs(const std::vector<unsigned char>& runs) {
    std::vector<uint32_t> colours;
    for (size_t at = 0; at + 4 <= runs.size(); at += 4) {
        colours.insert(colours.end(), runs[at] + 1u, uint32_t{runs[at + 1]} << 16 | uint32_t{runs[at + 2]} << 8 | runs[at + 3]);
    }
    return colours;
}

std::vector<uint32_t> colours_in(const bench::Frame& picture, const Rect& rect) {
    std::vector<uint32_t> colours;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        for (int x = rect.x; x < rect.x + rect.width; ++x) colours.push_back(picture.at(x, y) & 0xFFFFFF);
    }
    return colours;
}

bench::Frame numbered(int width, int height) {
    bench::Frame picture = plain(width, height, 0);
    for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint32_t>(i * 0x010203);
    return picture;
}

bench::Frame with_a_stray_top_byte() {
    bench::Frame picture = plain(4, 1, 0xFF00FF00);
    picture.pixels[1] = 0x0000FF00;
    return picture;
}

struct RunCase {
    const char* what;
    bench::Frame picture;
    Rect rect;
    size_t runs;
};

TEST(PixelRuns, HoldExactlyTheRegionsPixels) {
    const RunCase cases[] = {
        {"one colour over 64 x 64 pixels: runs of 256 at most", plain(64, 64, 0x123456), {0, 0, 64, 64}, 16},
        {"a run goes on into the next row", plain(20, 3, 0xABCDEF), {2, 0, 5, 3}, 1},
        {"a region inside the picture, every pixel its own colour", numbered(9, 7), {3, 2, 4, 5}, 20},
        {"the byte above the colour is no part of it", with_a_stray_top_byte(), {0, 0, 4, 1}, 1},
        {"one pixel", plain(3, 3, 0x010101), {2, 2, 1, 1}, 1},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> runs = live::pixel_runs(c.picture, c.rect);
        EXPECT_EQ(runs.size(), 4 * c.runs);
        EXPECT_EQ(read_runs(runs), colours_in(c.picture, c.rect));
    }
}

// The encodings of a partial picture's regions, in order.
std::string encodings_of(const std::string& picture) {
    std::string encodings;
    size_t at = live::framing::picture_head_bytes;
    while (at + live::framing::region_head_bytes <= picture.size()) {
        const unsigned char* head = reinterpret_cast<const unsigned char*>(picture.data() + at);
        encodings += static_cast<char>(head[8]);
        const size_t bytes = head[9] | head[10] << 8 | head[11] << 16 | size_t{head[12]} << 24;
        at += live::framing::region_head_bytes + bytes;
    }
    EXPECT_EQ(at, picture.size());
    return encodings;
}

TEST(PartialPicture, SmallRegionsGoAsRunsOfPixelsAndLargeOnesAsPngs) {
    const bench::Frame before = plain(480, 250, 0x202020);
    bench::Frame after = before;
    after.pixels[20 * 480 + 20] = 0xFFFFFF; // one tile, far from the block below
    for (int y = 128; y < 228; ++y) {
        for (int x = 160; x < 400; ++x) after.pixels[static_cast<size_t>(y) * 480 + x] = static_cast<uint32_t>(x * y);
    }
    const std::string partial = live::partial_picture(before, after, 7, 2, 1u << 30);
    ASSERT_FALSE(partial.empty());
    EXPECT_EQ(encodings_of(partial), "RP");
}

} // namespace
