// element_list_update: source variables, both callback forms, icon values,
// slider offsets and the failure actions.
#include <cmath>
#include <cstring>
#include <limits>

#include "host_test_support.h"

namespace host_test {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class Update610 : public FixtureTest {
protected:
    void SetUp() override {
        load("Fixture610.gau", fixture::gauge_610);
        session->start();
    }
    ELEMENT_ICON* icon(int32_t bitmap) { return reinterpret_cast<ELEMENT_ICON*>(element_with_bitmap(bitmap)); }
    ELEMENT_SLIDER* slider() { return reinterpret_cast<ELEMENT_SLIDER*>(element_with_bitmap(fixture::bitmap_slider)); }
    ELEMENT_STRING* string() { return reinterpret_cast<ELEMENT_STRING*>(string_element()); }
};

TEST_F(Update610, SourceVariablesCarryValueAndPreviousValue) {
    MODULE_VAR& var = icon(fixture::bitmap_icon_var)->source_var;
    host.set_var(fixture::var_icon_value, 3.0);
    session->update();
    host.set_var(fixture::var_icon_value, 4.0);
    session->update();
    EXPECT_EQ(var.value, 4.0);
    EXPECT_EQ(var.previous_value, 3.0);
    EXPECT_EQ(var.var_type, 1u);
    ASSERT_NE(var.var_reference, nullptr);
    EXPECT_EQ(*static_cast<const double*>(var.var_reference), 4.0);
}

// Icon value rule: truncated toward zero it selects the picture; the bitmap is
// picture 0, so (-1, 1) shows and everything else, NaN included, hides.
struct IconCase {
    double value;
    bool shown;
};

class IconValue : public Update610, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IconValue, VariableDrivenIconShowsOnlyForPictureZero) {
    ELEMENT_HEADER* e = element_with_bitmap(fixture::bitmap_icon_var);
    host.set_var(fixture::var_icon_value, GetParam().value);
    session->update();
    const double value = session->icon_value(e);
    if (std::isnan(GetParam().value)) {
        EXPECT_TRUE(std::isnan(value));
    } else {
        EXPECT_EQ(value, GetParam().value);
    }
    EXPECT_EQ(session->icon_shown(e), GetParam().shown) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Values, IconValue,
                         ::testing::Values(IconCase{0.0, true}, IconCase{-0.0, true}, IconCase{0.5, true},
                                           IconCase{-0.5, true}, IconCase{0.999, true}, IconCase{-1.0, false},
                                           IconCase{1.0, false}, IconCase{2.0, false}, IconCase{nan_value, false},
                                           IconCase{inf, false}, IconCase{-inf, false}, IconCase{1e300, false}));

TEST_F(Update610, IconCallbackResultIsTheIconValue) {
    ELEMENT_HEADER* e = element_with_bitmap(fixture::bitmap_icon_callback);
    for (auto [var, value] : {std::pair{5.0, 0.0}, {0.0, -1.0}, {-2.0, -1.0}, {0.25, 0.0}}) {
        host.set_var(fixture::var_icon_callback, var);
        session->update();
        EXPECT_EQ(session->icon_value(e), value) << var;
        EXPECT_EQ(session->icon_shown(e), value == 0.0) << var;
    }
}

TEST_F(Update610, IconWithoutVariableAndCallbackHasValueZero) {
    ELEMENT_HEADER* e = element_with_bitmap(fixture::bitmap_icon_plain);
    host.set_var(0, 9.0); // identifier 0 is no variable: never read
    session->update();
    EXPECT_EQ(session->icon_value(e), 0.0);
    EXPECT_TRUE(session->icon_shown(e));
}

// Slider offsets: value x scale, rounded to the nearest pixel (halves away
// from zero), NaN 0, clamped to +-1,000,000. X has scale 1 and no callback.
struct OffsetCase {
    double value;
    int32_t pixels;
};

class SliderX : public Update610, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(SliderX, OffsetIsValueTimesScaleRounded) {
    host.set_var(fixture::var_slider_x, GetParam().value);
    session->update();
    EXPECT_EQ(session->slider_offset(&slider()->header).x, GetParam().pixels) << GetParam().value;
    EXPECT_EQ(slider()->header.offset.x, GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(Values, SliderX,
                         ::testing::Values(OffsetCase{0.0, 0}, OffsetCase{7.0, 7}, OffsetCase{2.4, 2},
                                           OffsetCase{2.5, 3}, OffsetCase{-2.5, -3}, OffsetCase{-0.4, 0},
                                           OffsetCase{nan_value, 0}, OffsetCase{inf, 1'000'000},
                                           OffsetCase{-inf, -1'000'000}, OffsetCase{1e20, 1'000'000},
                                           OffsetCase{-3e9, -1'000'000}));

TEST_F(Update610, SliderAxisCallbackResultIsScaled) {
    // Y: the callback doubles the variable, the scale is 0.25.
    for (auto [var, pixels] : {std::pair{0.0, 0}, {10.0, 5}, {-4.0, -2}, {3.0, 2}}) {
        host.set_var(fixture::var_slider_y, var);
        session->update();
        EXPECT_EQ(session->slider_offset(&slider()->header).y, pixels) << var;
    }
    // 0 times an infinite scale is NaN: 0 pixels.
    slider()->scale_y = inf;
    host.set_var(fixture::var_slider_y, 0.0);
    session->update();
    EXPECT_EQ(session->slider_offset(&slider()->header).y, 0);
}

TEST_F(Update610, StringCallbackGetsTheVariableAndWritesTheText) {
    for (auto [value, text] : {std::pair{42.0, "042"}, {7.6, "008"}, {12345.0, "123"}, {-5.0, "-05"}}) {
        host.set_var(fixture::var_string, value);
        session->update();
        EXPECT_EQ(session->text(&string()->header), text) << value;
        EXPECT_EQ(string()->source_var_1.value, value);
    }
    EXPECT_TRUE(session->text_overruns().empty());
}

TEST_F(Update610, TextWrittenPastTheBufferIsReported) {
    char* buffer = string()->text_buffer;
    std::memcpy(buffer, "12345", 6); // as a faulty callback would: two characters and the NUL too many
    const std::vector<std::string> overruns = session->text_overruns();
    ASSERT_EQ(overruns.size(), 1u);
    EXPECT_NE(overruns[0].find("wrote past its text buffer of 3 characters and the NUL"), std::string::npos)
        << overruns[0];
    EXPECT_EQ(session->text(&string()->header), "123"); // never read past char_count
    buffer[3] = '\0';
    std::memset(buffer + 4, 0xA5, 2); // guard restored
    EXPECT_TRUE(session->text_overruns().empty());
}

TEST_F(Update610, ValuesBeforeInstallAndOfOtherTypesAreErrors) {
    EXPECT_THROW(session->icon_value(&slider()->header), bench::Error);
    EXPECT_THROW(session->slider_offset(element_with_bitmap(fixture::bitmap_icon_var)), bench::Error);
    session->kill();
    EXPECT_THROW(session->icon_value(element_with_bitmap(fixture::bitmap_icon_var)), bench::Error);
}

// --- failures: 1 freeze, 2 value zero, 3 not drawn (drawing in plot_test)

TEST_F(Update610, FreezeKeepsValuesAndSkipsCallbacks) {
    ELEMENT_HEADER* e = element_with_bitmap(fixture::bitmap_icon_var);
    host.set_var(fixture::var_icon_value, 0.0);
    host.set_var(fixture::var_string, 1.0);
    session->update();
    host.set_failure(fixture::failure_freeze_key, true);
    EXPECT_TRUE(host.failure_active(fixture::failure_freeze_key));
    host.set_var(fixture::var_icon_value, -1.0);
    host.set_var(fixture::var_string, 2.0);
    session->update();
    EXPECT_EQ(session->icon_value(e), 0.0);
    EXPECT_EQ(reinterpret_cast<ELEMENT_ICON*>(e)->source_var.value, 0.0);
    EXPECT_EQ(session->text(&string()->header), "001");
    host.set_failure(fixture::failure_freeze_key, false);
    EXPECT_FALSE(host.failure_active(fixture::failure_freeze_key));
    session->update();
    EXPECT_EQ(session->icon_value(e), -1.0);
    EXPECT_EQ(session->text(&string()->header), "002");
}

TEST_F(Update610, ValueZeroMakesSourceVariablesReadZero) {
    host.set_var(fixture::var_slider_x, 10.0);
    host.set_var(fixture::var_icon_callback, 5.0);
    host.set_failure(fixture::failure_zero_key, true);
    session->update();
    EXPECT_EQ(session->slider_offset(&slider()->header).x, 0);
    EXPECT_EQ(slider()->source_var_x.value, 0.0);
    // The callback still runs, on the zero: its icon hides.
    EXPECT_EQ(session->icon_value(element_with_bitmap(fixture::bitmap_icon_callback)), -1.0);
    host.set_failure(fixture::failure_zero_key, false);
    session->update();
    EXPECT_EQ(session->slider_offset(&slider()->header).x, 10);
    EXPECT_EQ(host.var(fixture::var_slider_x), 10.0); // the store is untouched
}

TEST_F(Update610, AnInactiveKeyOrAnotherKeyChangesNothing) {
    host.set_var(fixture::var_slider_x, 6.0);
    host.set_failure(12345, true);
    session->update();
    EXPECT_EQ(session->slider_offset(&slider()->header).x, 6);
}

} // namespace
} // namespace host_test
