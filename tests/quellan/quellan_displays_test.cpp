// The five displays of Quellan.gau: texts the host draws after an update, and
// the values their callbacks hand back, for the edge cases of each format.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "quellan_fixture.h"

namespace quellan_test {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

struct DisplayCase {
    double value;
    const char* text;
    double returned;
};

std::string describe(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

class QuellanDisplays : public QuellanTest {
protected:
    // Sets the display's variable, lets the host update the gauge and reads
    // the text it would draw; then calls the display's callback through its
    // record with the same value, which must give the same text and return
    // `returned` (NaN matches NaN).
    void expect_case(uint32_t host_var_id, const DisplayCase& c) {
        SCOPED_TRACE("value " + describe(c.value));
        host.set_var(host_var_id, c.value);
        session->update();
        EXPECT_EQ(text_of(host_var_id), c.text);
        ELEMENT_STRING* display = display_showing(*session, host_var_id);
        double returned = display->callback(c.value);
        if (std::isnan(c.returned))
            EXPECT_TRUE(std::isnan(returned)) << returned;
        else
            EXPECT_EQ(returned, c.returned);
        EXPECT_EQ(text_of(host_var_id), c.text);
        EXPECT_EQ(std::string(display->text_buffer), c.text);
    }
};

TEST_P(QuellanDisplays, HeadingShowsWholeDegreesWithZeroAs360) {
    const DisplayCase cases[] = {
        {0.0, "360", 360}, {0.4, "360", 360}, {0.99, "360", 360}, {1.0, "001", 1},
        {45.7, "045", 45}, {359.9, "359", 359}, {360.0, "360", 360}, {-0.99, "360", 360},
        // Beyond one turn the unsigned 32-bit number is shown as printf's "%03d"
        // shows those bits: as a signed integer.
        {-5.0, "-05", 4294967291.0}, {4294967296.0 + 7.9, "007", 7}, {4294967296.0, "360", 360},
        // No integer: truncated to 0, shown as 360.
        {nan_value, "360", 360}, {inf_value, "360", 360}, {1e300, "360", 360},
    };
    for (const DisplayCase& c : cases) expect_case(host_var::ap_heading_setting, c);
}

TEST_P(QuellanDisplays, MachModeShowsRoundedHundredthsWithoutTheWholePart) {
    select_mach_mode();
    const DisplayCase cases[] = {
        {0.78, ".78", 78.5}, {0.785, ".79", 79.0}, {0.8, ".80", 80.5}, {0.004, ".00", 0.9}, {0.005, ".01", 1.0},
        {0.0, ".00", 0.5},
        // 0.994 gives exactly 99.9 in double precision: not above 99.9.
        {0.994, ".99", 99.9}, {0.9941, ".00", 0.0},
        // The next double above 0.994 also gives exactly 99.9 in double
        // precision; x87 extended precision would put it above 99.9.
        {0.9940000000000001, ".99", 99.9}, {0.995, ".00", 0.0}, {0.999, ".00", 0.0}, {1.0, ".00", 0.0},
        {1.05, ".05", 5.500000000000004}, {1.25, ".25", 25.5},
        {1.5, ".50", 50.5},
        // 2.0 is not above 2: only 1.0 comes off.
        {2.0, ".00", 0.0}, {2.5, ".50", 50.5}, {3.5, ".50", 50.5}, {4.7, ".00", 0.0},
        // NaN passes every comparison by: truncated to 0.
        {nan_value, ".00", nan_value},
    };
    for (const DisplayCase& c : cases) expect_case(host_var::ap_mach_setting, c);
}

TEST_P(QuellanDisplays, AirspeedModeShowsTheAirspeedSettingAndIgnoresMach) {
    host.set_var(host_var::ap_mach_setting, 0.78);
    const DisplayCase airspeeds[] = {{250.0, "250", 250.0}, {85.0, "085", 85.0}, {0.5, "000", 0.5}};
    for (const DisplayCase& c : airspeeds) {
        SCOPED_TRACE("airspeed " + describe(c.value));
        host.set_var(host_var::ap_airspeed_setting, c.value);
        session->update();
        EXPECT_EQ(text_of(host_var::ap_mach_setting), c.text);
        // The argument (the Mach setting) plays no part.
        ELEMENT_STRING* display = display_showing(*session, host_var::ap_mach_setting);
        EXPECT_EQ(display->callback(0.78), c.returned);
        EXPECT_EQ(display->callback(12345.0), c.returned);
        EXPECT_EQ(std::string(display->text_buffer), c.text);
    }
}

TEST_P(QuellanDisplays, CourseAltitudeAndVerticalSpeedShowTheirValueAndReturnIt) {
    const struct {
        uint32_t var;
        DisplayCase c;
    } cases[] = {
        {host_var::ap_course_setting, {5.0, "005", 5.0}},
        {host_var::ap_course_setting, {359.4, "359", 359.4}},
        {host_var::ap_course_setting, {-0.0, "-00", -0.0}},
        {host_var::ap_altitude_setting, {3500.0, "03500", 3500.0}},
        {host_var::ap_altitude_setting, {35000.6, "35001", 35000.6}},
        {host_var::ap_vertical_speed_setting, {700.0, "00700", 700.0}},
        {host_var::ap_vertical_speed_setting, {-1500.0, "-1500", -1500.0}},
        {host_var::ap_vertical_speed_setting, {-15.0, "-0015", -15.0}},
    };
    for (const auto& row : cases) expect_case(row.var, row.c);
}

// "%03.0f" and "%05.0f" round exact halves to the even neighbour, on every
// machine, as C's printf does.
TEST_P(QuellanDisplays, HalfwayValuesRoundToEven) {
    const struct {
        uint32_t var;
        DisplayCase c;
    } cases[] = {
        {host_var::ap_course_setting, {0.5, "000", 0.5}},
        {host_var::ap_course_setting, {1.5, "002", 1.5}},
        {host_var::ap_course_setting, {2.5, "002", 2.5}},
        {host_var::ap_course_setting, {359.5, "360", 359.5}},
        {host_var::ap_altitude_setting, {0.5, "00000", 0.5}},
        {host_var::ap_altitude_setting, {2.5, "00002", 2.5}},
        {host_var::ap_altitude_setting, {359.5, "00360", 359.5}},
        {host_var::ap_vertical_speed_setting, {-2.5, "-0002", -2.5}},
        {host_var::ap_vertical_speed_setting, {-0.5, "-0000", -0.5}},
    };
    for (const auto& row : cases) expect_case(row.var, row.c);
}

// A text longer than the display keeps its leading characters; the buffer's
// NUL stays where the host put the end of the display.
TEST_P(QuellanDisplays, OverlongTextsKeepTheirLeadingCharacters) {
    const struct {
        uint32_t var;
        DisplayCase c;
    } cases[] = {
        {host_var::ap_course_setting, {1000.0, "100", 1000.0}},
        {host_var::ap_course_setting, {-999.0, "-99", -999.0}},
        {host_var::ap_course_setting, {1e300, "100", 1e300}},
        {host_var::ap_course_setting, {nan_value, "nan", nan_value}},
        {host_var::ap_course_setting, {-inf_value, "-in", -inf_value}},
        {host_var::ap_heading_setting, {1000.0, "100", 1000.0}},
        {host_var::ap_heading_setting, {-2147483648.0, "-21", 2147483648.0}},
        {host_var::ap_altitude_setting, {100000.0, "10000", 100000.0}},
        {host_var::ap_altitude_setting, {99999.5, "10000", 99999.5}},
        {host_var::ap_vertical_speed_setting, {-10000.0, "-1000", -10000.0}},
    };
    for (const auto& row : cases) {
        expect_case(row.var, row.c);
        ELEMENT_STRING* display = display_showing(*session, row.var);
        EXPECT_EQ(std::string(display->text_buffer).size(), display->char_count);
    }
    select_mach_mode();
    expect_case(host_var::ap_mach_setting, {-0.3, ".-2", -29.5});
    select_airspeed_mode();
    host.set_var(host_var::ap_airspeed_setting, 1000.0);
    session->update();
    EXPECT_EQ(text_of(host_var::ap_mach_setting), "100");
    // The host's guard bytes after every text buffer are untouched.
    EXPECT_EQ(session->text_overruns(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Builds, QuellanDisplays, ::testing::ValuesIn(gauge_test::builds_of("Quellan")),
                         gauge_test::build_name);

} // namespace
} // namespace quellan_test
