// Decoding of bitmap resources: both row orders, both depths, and damaged
// resources that give one sentence instead of a crash.
#include <windows.h>

#include <cstring>

#include "bench/host/bitmap_resource.h"
#include "host_test_support.h"

namespace host_test {
namespace {

// A DIB as a resource holds it: header, palette, rows padded to 4 bytes.
std::vector<uint8_t> dib(int width, int height, int bits, const std::vector<uint32_t>& palette,
                         const std::vector<uint8_t>& rows) {
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(bits);
    info.biCompression = BI_RGB;
    info.biClrUsed = static_cast<DWORD>(palette.size());
    std::vector<uint8_t> out(sizeof info);
    std::memcpy(out.data(), &info, sizeof info);
    for (uint32_t c : palette) {
        for (int shift : {0, 8, 16, 24}) out.push_back(static_cast<uint8_t>(c >> shift)); // 0x00RRGGBB as B, G, R, 0
    }
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

TEST(Bitmap, EightBitsBottomUpAndTopDown) {
    const std::vector<uint32_t> palette = {0x112233, 0x445566};
    // Rows of 3 pixels, padded to 4 bytes; stored first is the bottom row.
    const std::vector<uint8_t> rows = {1, 0, 0, 0, 0, 1, 1, 0};
    const auto up_bytes = dib(3, 2, 8, palette, rows);
    auto up = bench::decode_dib(up_bytes.data(), up_bytes.size(), "up");
    EXPECT_EQ(up.pixels, (std::vector<uint32_t>{0x112233, 0x445566, 0x445566, 0x445566, 0x112233, 0x112233}));
    auto bytes = dib(3, -2, 8, palette, rows);
    auto down = bench::decode_dib(bytes.data(), bytes.size(), "down");
    EXPECT_EQ(down.height, 2);
    EXPECT_EQ(down.pixels, (std::vector<uint32_t>{0x445566, 0x112233, 0x112233, 0x112233, 0x445566, 0x445566}));
}

TEST(Bitmap, TwentyFourBitsSkipAnyPaletteBeforeTheRows) {
    // One row of 2 pixels (B, G, R each), padded to 8 bytes.
    const std::vector<uint8_t> rows = {0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0};
    for (const std::vector<uint32_t>& palette : {std::vector<uint32_t>{}, std::vector<uint32_t>{0xABCDEF}}) {
        auto bytes = dib(2, 1, 24, palette, rows);
        auto bitmap = bench::decode_dib(bytes.data(), bytes.size(), "rgb");
        EXPECT_EQ(bitmap.pixels, (std::vector<uint32_t>{0x112233, 0x445566}));
    }
}

TEST(Bitmap, DamagedResourcesGiveOneSentence) {
    const auto good = dib(3, 2, 8, {0x112233, 0x445566}, {1, 0, 0, 0, 0, 1, 1, 0});
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_THROW(bench::decode_dib(bytes.data(), bytes.size(), "resource 7"), bench::Error) << cut;
    }
    struct Case {
        std::vector<uint8_t> bytes;
        const char* sentence;
    };
    auto with = [&](size_t offset, int32_t value) {
        auto bytes = good;
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return bytes;
    };
    const Case cases[] = {
        {with(offsetof(BITMAPINFOHEADER, biWidth), 0), "resource 7 is 0 x 2 pixels; each side must be 1 to 8192."},
        {with(offsetof(BITMAPINFOHEADER, biWidth), 9000), "resource 7 is 9000 x 2 pixels; each side must be 1 to 8192."},
        {with(offsetof(BITMAPINFOHEADER, biCompression), BI_RLE8),
         "resource 7 is compressed (compression 1); the host reads uncompressed bitmaps only."},
        {with(offsetof(BITMAPINFOHEADER, biClrUsed), 300), "resource 7 claims 300 palette colours."},
    };
    for (const Case& c : cases) {
        try {
            bench::decode_dib(c.bytes.data(), c.bytes.size(), "resource 7");
            ADD_FAILURE() << "accepted: " << c.sentence;
        } catch (const bench::Error& e) {
            EXPECT_STREQ(e.what(), c.sentence);
        }
    }
}

} // namespace
} // namespace host_test
