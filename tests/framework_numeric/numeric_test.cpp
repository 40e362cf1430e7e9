// framework/numeric: printf-exact whole-number and integer formatting and the
// defined truncation, for every double. Compiled from the framework source.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "framework/numeric.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

std::string fixed0(double value, int width) {
    char out[400];
    size_t length = numeric::format_fixed0(out, sizeof out, value, width);
    EXPECT_EQ(length, std::strlen(out));
    return out;
}

struct FixedCase {
    double value;
    int width;
    const char* text;
};

TEST(FormatFixed0, RoundsHalvesToEvenLikePrintf) {
    const FixedCase cases[] = {
        {0.5, 3, "000"}, {1.5, 3, "002"}, {2.5, 3, "002"}, {3.5, 3, "004"}, {359.5, 3, "360"},
        {0.5, 5, "00000"}, {2.5, 5, "00002"}, {359.5, 5, "00360"}, {-2.5, 5, "-0002"},
        // Just off the halves.
        {0.49999999999999994, 3, "000"}, {0.5000000000000001, 3, "001"}, {2.5000000000000004, 3, "003"},
        // Ties at the edge of the double's integer precision.
        {4503599627370496.5, 0, "4503599627370496"}, {4503599627370497.5, 0, "4503599627370498"},
    };
    for (const FixedCase& c : cases) EXPECT_EQ(fixed0(c.value, c.width), c.text) << c.value;
}

TEST(FormatFixed0, SignZeroPaddingAndNegativeZero) {
    const FixedCase cases[] = {
        {5.0, 3, "005"}, {3500.0, 5, "03500"}, {-1500.0, 5, "-1500"}, {-15.0, 5, "-0015"}, {123456.0, 3, "123456"},
        {0.0, 3, "000"}, {-0.0, 3, "-00"}, {-0.4, 3, "-00"}, {-0.5, 5, "-0000"}, {7.0, 0, "7"}, {7.0, -4, "7"},
        {5e-324, 3, "000"}, {-5e-324, 1, "-0"},
    };
    for (const FixedCase& c : cases) EXPECT_EQ(fixed0(c.value, c.width), c.text) << c.value;
}

TEST(FormatFixed0, HugeValuesGiveEveryExactDigit) {
    EXPECT_EQ(fixed0(1e300, 3),
              "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043"
              "7044438328838781769425232353604305756447921847867069828483872009265758037378302337947880900593689532349"
              "70799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160");
    EXPECT_EQ(fixed0(-std::numeric_limits<double>::max(), 5),
              "-17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817"
              "1540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508"
              "4551339423045832369032229481658085593321233482747978262041447231687381771809192998812504040261841248583"
              "68");
    EXPECT_EQ(fixed0(9007199254740993.0, 3), "9007199254740992"); // the double nearest 2^53 + 1
}

TEST(FormatFixed0, NanAndInfinitiesAreSpacePadded) {
    const FixedCase cases[] = {
        {nan_value, 3, "nan"}, {nan_value, 5, "  nan"}, {-nan_value, 5, " -nan"}, {inf_value, 3, "inf"},
        {inf_value, 5, "  inf"}, {-inf_value, 3, "-inf"}, {-inf_value, 5, " -inf"}, {inf_value, 0, "inf"},
    };
    for (const FixedCase& c : cases) EXPECT_EQ(fixed0(c.value, c.width), c.text) << c.value;
}

// Cutting keeps the leading characters, NUL-terminates within the capacity,
// returns the uncut length and leaves every byte after the capacity alone.
struct CutCase {
    double value;
    int width;
    size_t capacity;
    const char* kept;
    size_t uncut;
};

TEST(FormatFixed0, CutsToTheCapacityAndNeverWritesPastIt) {
    const CutCase cases[] = {
        {1000.0, 3, 4, "100", 4}, {-10000.0, 5, 6, "-1000", 6}, {1e300, 3, 4, "100", 301},
        {-inf_value, 3, 4, "-in", 4}, {5.0, 3, 1, "", 3},
        // A width far beyond any buffer: cut like any other text.
        {1.0, 1000, 8, "0000000", 1000}, {nan_value, 1000, 8, "       ", 1000},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " width " + std::to_string(c.width));
        char out[16];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(numeric::format_fixed0(out, c.capacity, c.value, c.width), c.uncut);
        EXPECT_STREQ(out, c.kept);
        for (size_t i = c.capacity; i < sizeof out; ++i) EXPECT_EQ(out[i], '#') << "byte " << i;
    }
    // Capacity 0 writes nothing at all.
    char untouched = '#';
    EXPECT_EQ(numeric::format_fixed0(&untouched, 0, 123.0, 5), 5u);
    EXPECT_EQ(untouched, '#');
}

std::string integer(const char* prefix, int32_t value, int width) {
    char out[64];
    size_t length = numeric::format_int(out, sizeof out, prefix, value, width);
    EXPECT_EQ(length, std::strlen(out));
    return out;
}

TEST(FormatInt, PadsTheNumberAfterThePrefixLikePrintf) {
    const struct {
        const char* prefix;
        int32_t value;
        int width;
        const char* text;
    } cases[] = {
        {"", 5, 3, "005"}, {"", 360, 3, "360"}, {"", 1000, 3, "1000"}, {"", -5, 3, "-05"}, {"", -500, 3, "-500"},
        {"", 0, 0, "0"}, {".", 78, 2, ".78"}, {".", 0, 2, ".00"}, {".", 5, 2, ".05"}, {".", -29, 2, ".-29"},
        {"", INT32_MIN, 3, "-2147483648"}, {"", INT32_MAX, 3, "2147483647"}, {"ab", 7, 4, "ab0007"},
    };
    for (const auto& c : cases) EXPECT_EQ(integer(c.prefix, c.value, c.width), c.text) << c.prefix << c.value;
}

TEST(FormatInt, CutsToTheCapacityWhateverThePrefixAndWidth) {
    const std::string long_prefix(300, 'p');
    const struct {
        const char* prefix;
        int32_t value;
        int width;
        size_t capacity;
        const char* kept;
        size_t uncut;
    } cases[] = {
        {"", 1000, 3, 4, "100", 4}, {"", INT32_MIN, 3, 4, "-21", 11}, {".", -29, 2, 4, ".-2", 4},
        {"", 7, 1000, 8, "0000000", 1000}, {long_prefix.c_str(), 7, 2, 8, "ppppppp", 302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " width " + std::to_string(c.width));
        char out[16];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(numeric::format_int(out, c.capacity, c.prefix, c.value, c.width), c.uncut);
        EXPECT_STREQ(out, c.kept);
        for (size_t i = c.capacity; i < sizeof out; ++i) EXPECT_EQ(out[i], '#') << "byte " << i;
    }
}

TEST(TruncateLow32, KeepsTheLow32BitsOfTheTruncatedValue) {
    const struct {
        double value;
        uint32_t low32;
    } cases[] = {
        {0.0, 0}, {-0.0, 0}, {0.99, 0}, {-0.99, 0}, {1.5, 1}, {359.9, 359}, {-1.0, 0xFFFFFFFF}, {-1.5, 0xFFFFFFFF},
        {2147483648.0, 0x80000000}, {-2147483648.0, 0x80000000}, {4294967295.9, 0xFFFFFFFF}, {4294967296.0, 0},
        {4294967296.0 + 5.7, 5}, {-4294967297.0, 0xFFFFFFFF}, {4503599627370497.0, 1}, {1e19, 2313682944u},
        {-1e20, 2632974336u}, {1e300, 0}, {std::numeric_limits<double>::max(), 0}, {5e-324, 0},
        {nan_value, 0}, {inf_value, 0}, {-inf_value, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(numeric::truncate_low32(c.value), c.low32) << c.value;
}

} // namespace
