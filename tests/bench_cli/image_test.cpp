// Pictures: nearest-neighbour scaling, PNG round trips, comparison within a
// tolerance with its difference picture, and the labelled filmstrip.
#include <filesystem>

#include <gtest/gtest.h>

#include "bench/scenario/image.h"

namespace gaugebench {
namespace {

Image two_by_two() {
    Image image = blank_image(2, 2, 0);
    image.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
    return image;
}

TEST(Image, ScalesByRepeatingEveryPixel) {
    Image big = scaled(two_by_two(), 3);
    ASSERT_EQ(big.width, 6);
    ASSERT_EQ(big.height, 6);
    EXPECT_EQ(big.at(0, 0), 0xFF0000u);
    EXPECT_EQ(big.at(2, 2), 0xFF0000u);
    EXPECT_EQ(big.at(3, 0), 0x00FF00u);
    EXPECT_EQ(big.at(0, 5), 0x0000FFu);
    EXPECT_EQ(big.at(5, 5), 0x808080u);
}

TEST(Image, ComesBackFromPngUnchanged) {
    std::filesystem::path path = std::filesystem::path(BENCH_CLI_WORK_DIR) / "round_trip.png";
    write_png(path, two_by_two());
    Image read = read_png(path);
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(read.pixels, two_by_two().pixels);
}

TEST(Image, ReportsAFileThatIsNotAPng) {
    std::filesystem::path path = std::filesystem::path(BENCH_CLI_WORK_DIR) / "not_a.png";
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    std::fputs("hello", file);
    std::fclose(file);
    try {
        read_png(path);
        ADD_FAILURE() << "read_png took a file that is not a PNG";
    } catch (const bench::Error& error) {
        EXPECT_NE(std::string(error.what()).find("is not a PNG picture"), std::string::npos) << error.what();
    }
}

struct ComparisonCase {
    const char* name;
    uint32_t changed_pixel; // the new value of pixel (1, 0)
    int tolerance;
    int64_t differing;
    int max_difference;
};

void PrintTo(const ComparisonCase& c, std::ostream* out) { *out << c.name; }

const ComparisonCase comparison_cases[] = {
    {"identical", 0x00FF00, 0, 0, 0},
    {"within_tolerance", 0x03FC02, 3, 0, 3},
    {"just_beyond_tolerance", 0x04FF00, 3, 1, 4},
    {"far_off", 0xFF00FF, 254, 1, 255},
};

class Comparison : public testing::TestWithParam<ComparisonCase> {};

TEST_P(Comparison, CountsPixelsBeyondTheToleranceAndMarksThemRed) {
    const ComparisonCase& c = GetParam();
    Image actual = two_by_two();
    actual.pixels[1] = c.changed_pixel;
    ImageComparison comparison = compare_images(actual, two_by_two(), c.tolerance);
    ASSERT_TRUE(comparison.same_size);
    EXPECT_EQ(comparison.differing_pixels, c.differing);
    EXPECT_EQ(comparison.max_difference, c.max_difference);
    EXPECT_EQ(comparison.matches(), c.differing == 0);
    EXPECT_EQ(comparison.difference.at(1, 0) == 0xFF0000u, c.differing == 1);
    EXPECT_EQ(comparison.difference.at(0, 0), 0x550000u); // the others dimmed to a third
}

INSTANTIATE_TEST_SUITE_P(Image, Comparison, testing::ValuesIn(comparison_cases),
                         [](const testing::TestParamInfo<ComparisonCase>& info) { return info.param.name; });

TEST(Image, NeverMatchesAPictureOfAnotherSize) {
    ImageComparison comparison = compare_images(two_by_two(), blank_image(2, 3, 0), 255);
    EXPECT_FALSE(comparison.same_size);
    EXPECT_FALSE(comparison.matches());
    EXPECT_EQ(comparison.difference.width, 0);
}

TEST(Image, LaysTheFilmstripOutSideBySideWithLabels) {
    Image strip = filmstrip({{"up", "line 3", blank_image(29, 26, 0x00FF00)},
                             {"down", "line 9", blank_image(29, 26, 0x0000FF)}},
                            3);
    // Two 87-pixel pictures with 12-pixel gaps around them, labels below.
    EXPECT_EQ(strip.width, 12 + 87 + 12 + 87 + 12);
    EXPECT_GT(strip.height, 12 + 78 + 12);
    EXPECT_EQ(strip.at(12, 12), 0x00FF00u);
    EXPECT_EQ(strip.at(12 + 87 + 12, 12), 0x0000FFu);
    int label_pixels = 0;
    for (int y = 12 + 78; y < strip.height; ++y) {
        for (int x = 0; x < strip.width; ++x) label_pixels += strip.at(x, y) == 0xFFFFFFu;
    }
    EXPECT_GT(label_pixels, 20);
}

TEST(Image, DrawsTextWithTheBuiltInFont) {
    Image image = blank_image(60, 20, 0);
    int width = draw_text(image, 2, 2, "AP 1", 0xFFFFFF, 1);
    EXPECT_EQ(width, text_width("AP 1", 1));
    EXPECT_GT(width, 10);
    int lit = 0;
    for (uint32_t pixel : image.pixels) lit += pixel == 0xFFFFFFu;
    EXPECT_GT(lit, 10);
}

} // namespace
} // namespace gaugebench
