// The static records of Quellan.gau as the host finds them after loading the
// module and before it installs the gauge.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quellan_fixture.h"

namespace quellan_test {
namespace {

class QuellanRecords : public QuellanLoaded {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(QuellanLoaded::SetUp());
        gauge = session->gauge();
    }
    ELEMENT_HEADER* root() const { return gauge->elements_list[0]; }

    GAUGEHDR* gauge = nullptr;
};

template <class Words>
bool all_zero(const Words& words) {
    for (auto w : words)
        if (w != 0) return false;
    return true;
}

std::vector<ELEMENT_HEADER*> list_entries(ELEMENT_HEADER** list) {
    std::vector<ELEMENT_HEADER*> entries;
    while (*list != nullptr) entries.push_back(*list++);
    return entries;
}

TEST_P(QuellanRecords, ModuleRecordListsTheOneQuellanHeader) {
    GAUGESLINKAGE* linkage = module->linkage();
    EXPECT_EQ(linkage->module_id, 0x13u);
    EXPECT_EQ(linkage->module_flags, 0u);
    EXPECT_EQ(linkage->module_status, 0u);
    EXPECT_EQ(linkage->module_version, 0u);
    EXPECT_EQ(linkage->gauge_headers[0], gauge);
    EXPECT_EQ(linkage->gauge_headers[1], nullptr);
}

TEST_P(QuellanRecords, HeaderIsVersion610WithOwnUpdateRoutine) {
    EXPECT_EQ(gauge->gauge_header_version, 610u);
    EXPECT_STREQ(gauge->gauge_name, "Quellan");
    EXPECT_EQ(gauge->size_x_mm, 100u);
    EXPECT_EQ(gauge->reserved, nullptr);
    EXPECT_TRUE(all_zero(gauge->zero_words));
    EXPECT_EQ(gauge->mouse_rect, nullptr);
    EXPECT_EQ(gauge->gauge_callback, nullptr);
    for (void* routine : {(void*)gauge->query_routine, (void*)gauge->install_routine,
                          (void*)gauge->initialize_routine, (void*)gauge->update_routine,
                          (void*)gauge->generate_routine, (void*)gauge->draw_routine, (void*)gauge->kill_routine})
        EXPECT_NE(routine, nullptr);
    ASSERT_NE(gauge->elements_list, nullptr);
    EXPECT_NE(gauge->elements_list[0], nullptr);
    EXPECT_EQ(gauge->elements_list[1], nullptr);
}

// The header fields common to every element.
void expect_header(const ELEMENT_HEADER& e, GAUGE_ELEMENT_TYPE type, int32_t resource_id, PIXPOINT position,
                   uint32_t image_flags, uint32_t asi_flags, const GAUGEHDR* gauge, const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(e.element_type, type);
    EXPECT_EQ(e.resource_id, resource_id);
    EXPECT_EQ(e.position.x, position.x);
    EXPECT_EQ(e.position.y, position.y);
    EXPECT_EQ(e.previous_position.x, 0);
    EXPECT_EQ(e.previous_position.y, 0);
    EXPECT_EQ(e.offset.x, 0);
    EXPECT_EQ(e.offset.y, 0);
    EXPECT_EQ(e.gauge_header, gauge);
    EXPECT_EQ(e.previous_element, nullptr);
    EXPECT_EQ(e.image_flags, image_flags);
    EXPECT_EQ(e.asi_flags, asi_flags);
    EXPECT_EQ(e.reserved, 0u);
}

void expect_unset_var(const MODULE_VAR& var, uint32_t id) {
    EXPECT_EQ(var.id, id);
    EXPECT_EQ(var.var_reference, nullptr);
    EXPECT_EQ(var.var_type, 0u);
    EXPECT_EQ(var.value, 0.0);
    EXPECT_EQ(var.previous_value, 0.0);
}

// The failure list of the displays and lamps: key 20, action 3, then the end.
void expect_panel_failures(const FAILURE_RECORD* failures) {
    ASSERT_NE(failures, nullptr);
    EXPECT_EQ(failures[0].failure_key, 20u);
    EXPECT_EQ(failures[0].action, 3u);
    EXPECT_EQ(failures[0].zero_word, 0u);
    EXPECT_EQ(failures[1].failure_key, 0u);
    EXPECT_EQ(failures[1].action, 0u);
    EXPECT_EQ(failures[1].zero_word, 0u);
}

TEST_P(QuellanRecords, BackgroundIsTheFaceBitmapUnderTheFiveDisplays) {
    auto* background = reinterpret_cast<ELEMENT_STATIC_IMAGE*>(root());
    expect_header(background->header, ELEMENT_TYPE_STATIC_IMAGE, 256, {0, 0}, 0x1, 0, gauge, "ap_background");
    EXPECT_EQ(background->header.failure_records, nullptr);
    EXPECT_EQ(background->image_reference, nullptr);
    EXPECT_TRUE(all_zero(background->zero_tail));
    ASSERT_NE(background->header.next_list, nullptr);
    EXPECT_EQ(list_entries(background->header.next_list).size(), 5u);
}

struct DisplayRow {
    const char* name;
    PIXPOINT position;
    uint32_t source_var;
    PIXPOINT box;
    uint32_t char_count;
    uint32_t asi_flags;
};

const DisplayRow display_rows[] = {
    {"ap_course_display", {51, 22}, 854, {40, 30}, 3, 0},
    {"ap_heading_display", {120, 22}, 107, {40, 30}, 3, 2},
    {"ap_ias_mach_display", {193, 22}, 118, {40, 30}, 3, 0},
    {"ap_altitude_display", {51, 77}, 109, {70, 30}, 5, 1},
    {"ap_vspeed_display", {160, 77}, 120, {70, 30}, 5, 0},
};

TEST_P(QuellanRecords, DisplaysAreRedQuartzStringsAsTheLayoutGivesThem) {
    std::vector<ELEMENT_HEADER*> displays = list_entries(root()->next_list);
    ASSERT_EQ(displays.size(), std::size(display_rows));
    const FAILURE_RECORD* shared_failures = displays[0]->failure_records;
    for (size_t i = 0; i < displays.size(); ++i) {
        const DisplayRow& row = display_rows[i];
        SCOPED_TRACE(row.name);
        auto* d = reinterpret_cast<ELEMENT_STRING*>(displays[i]);
        expect_header(d->header, ELEMENT_TYPE_STRING, -1, row.position, 0x6, row.asi_flags, gauge, row.name);
        EXPECT_EQ(d->header.failure_records, shared_failures);
        expect_panel_failures(d->header.failure_records);
        expect_unset_var(d->source_var_1, row.source_var);
        expect_unset_var(d->source_var_2, 0);
        expect_unset_var(d->source_var_3, 0);
        EXPECT_TRUE(all_zero(d->zero_words_a));
        EXPECT_NE(d->callback, nullptr);
        EXPECT_EQ(d->text_buffer, nullptr);
        EXPECT_EQ(d->zero_word_b, 0u);
        EXPECT_EQ(d->box_size.x, row.box.x);
        EXPECT_EQ(d->box_size.y, row.box.y);
        EXPECT_TRUE(all_zero(d->zero_words_c));
        EXPECT_EQ(d->text_colour, 0x000000FFu);
        EXPECT_EQ(d->background_colour, 0x00000000u);
        EXPECT_EQ(d->highlight_colour, 0x005C5C5Cu);
        EXPECT_TRUE(all_zero(d->zero_words_d));
        char face[GAUGE_FONT_FACE_BYTES] = "Quartz";
        EXPECT_EQ(std::memcmp(d->font_face, face, sizeof face), 0) << "face not \"Quartz\" NUL-padded to 32 bytes";
        EXPECT_EQ(d->font_weight, 400);
        EXPECT_EQ(d->char_set, 1u);
        EXPECT_EQ(d->text_format, 0x25u);
        EXPECT_EQ(d->char_count, row.char_count);
        EXPECT_TRUE(all_zero(d->zero_words_e));
        // Only the course display carries the buttons.
        if (i == 0)
            EXPECT_NE(d->header.next_list, nullptr);
        else
            EXPECT_EQ(d->header.next_list, nullptr);
    }
    // Five distinct callbacks, one per display.
    for (size_t i = 0; i < displays.size(); ++i)
        for (size_t j = i + 1; j < displays.size(); ++j)
            EXPECT_NE(reinterpret_cast<ELEMENT_STRING*>(displays[i])->callback,
                      reinterpret_cast<ELEMENT_STRING*>(displays[j])->callback);
}

const char* const button_names[button_count] = {"AP", "APP", "NAV", "HDG", "MCH", "FD", "Y/D", "BC", "ALT", "SPD"};
const PIXPOINT button_positions[button_count] = {
    {34, 146}, {79, 146}, {125, 146}, {171, 146}, {216, 146},
    {34, 186}, {79, 186}, {125, 186}, {171, 186}, {216, 186},
};

void expect_plain_icon(const ELEMENT_ICON& icon) {
    expect_unset_var(icon.source_var, 0);
    EXPECT_EQ(icon.callback, nullptr);
    EXPECT_TRUE(all_zero(icon.zero_words_a));
    EXPECT_EQ(icon.icon_count, 1u);
    EXPECT_TRUE(all_zero(icon.zero_words_b));
    EXPECT_EQ(icon.header.next_list, nullptr);
}

TEST_P(QuellanRecords, ButtonListIsEachLegendThenItsLamp) {
    ELEMENT_HEADER** button_list = root()->next_list[0]->next_list;
    ASSERT_NE(button_list, nullptr);
    std::vector<ELEMENT_HEADER*> buttons = list_entries(button_list);
    ASSERT_EQ(buttons.size(), 20u);
    const FAILURE_RECORD* display_failures = root()->next_list[0]->failure_records;
    for (int k = 0; k < button_count; ++k) {
        SCOPED_TRACE(button_names[k]);
        auto* legend = reinterpret_cast<ELEMENT_ICON*>(buttons[2 * k]);
        auto* lamp = reinterpret_cast<ELEMENT_ICON*>(buttons[2 * k + 1]);
        expect_header(legend->header, ELEMENT_TYPE_ICON, legend_bitmap(k), button_positions[k], 0x4003, 0, gauge,
                      "legend");
        EXPECT_EQ(legend->header.failure_records, nullptr);
        expect_plain_icon(*legend);
        expect_header(lamp->header, ELEMENT_TYPE_ICON, lamp_bitmap(k), button_positions[k], 0x7, 0, gauge, "lamp");
        EXPECT_EQ(lamp->header.failure_records, display_failures);
        expect_plain_icon(*lamp);
    }
}

// ---------------------------------------------------------------------------
// The mouse-area table, rebuilt here from the area table it implements.

struct AreaRow {
    const char* name;
    MOUSE_BOX parent;
    uint32_t help_id;
    bool split;          // two halves (a display) or one cap (a button)
    uint32_t events[2];  // 0 where a mouse function decides
};

const AreaRow area_rows[] = {
    {"COURSE", {50, 20, 40, 46}, 0xAD86, true, {0x1007E, 0x1007F}},
    {"HEADING", {120, 20, 40, 46}, 0xAD88, true, {0x10158, 0x10157}},
    {"IAS / MACH", {192, 20, 40, 46}, 0xAD8F, true, {0, 0}},
    {"ALTITUDE", {51, 78, 74, 46}, 0xAD8D, true, {0x10165, 0x10164}},
    {"V / SPEED", {160, 78, 74, 46}, 0xAD8B, true, {0x10167, 0x10166}},
    {"AP", {33, 136, 35, 35}, 0xA121, false, {0x1002C}},
    {"APP", {78, 136, 35, 35}, 0xAD83, false, {0x100BC}},
    {"NAV", {124, 136, 35, 35}, 0xAD85, false, {0x100C1}},
    {"HDG", {170, 136, 35, 35}, 0xAD87, false, {0x10106}},
    {"MCH", {215, 136, 35, 35}, 0xAD92, false, {0x1017E}},
    {"FD", {33, 177, 35, 35}, 0xAD90, false, {0}},
    {"Y/D", {78, 177, 35, 35}, 0xA42D, false, {0x10101}},
    {"BC", {125, 177, 35, 35}, 0xAD82, false, {0x100C0}},
    {"ALT", {170, 177, 35, 35}, 0xAD8C, false, {0x10107}},
    {"SPD", {215, 177, 35, 35}, 0xAD8E, false, {0x10143}},
};

struct ExpectedRect {
    MOUSE_RECT_TYPE type;
    MOUSE_BOX box;
    int32_t cursor;
    uint32_t help_id;
    uint32_t flags;
    uint32_t event_id;
    bool has_function;
};

std::vector<ExpectedRect> expected_mouse_rects() {
    std::vector<ExpectedRect> rects;
    rects.push_back({MOUSE_RECT_PARENT, {0, 0, 0, 0}, -1, 0, 0, 0, false});
    for (const AreaRow& area : area_rows) {
        rects.push_back({MOUSE_RECT_PARENT, area.parent, -1, area.help_id, 0, 0, false});
        if (area.split) {
            int32_t half = area.parent.width / 2;
            rects.push_back({MOUSE_RECT_CHILD, {0, 0, half, area.parent.height}, 2, 0, 0x20200000, area.events[0],
                             area.events[0] == 0});
            rects.push_back({MOUSE_RECT_CHILD, {half, 0, half, area.parent.height}, 1, 0, 0x20200000,
                             area.events[1], area.events[1] == 0});
        } else {
            rects.push_back({MOUSE_RECT_CHILD, {0, 0, 35, 35}, 5, 0, 0x20000000, area.events[0], area.events[0] == 0});
        }
        rects.push_back({MOUSE_RECT_END_PARENT, {0, 0, 0, 0}, -1, 0, 0, 0, false});
    }
    rects.push_back({MOUSE_RECT_END_PARENT, {0, 0, 0, 0}, -1, 0, 0, 0, false});
    rects.push_back({MOUSE_RECT_EOL, {0, 0, 0, 0}, -1, 0, 0, 0, false});
    return rects;
}

// The 610 install routine hands the table to mouse_list_install: record the
// call to find it.
TEST_P(QuellanRecords, MouseTableHasTheFiftyThreeRecordsInOrder) {
    host.record_calls(true);
    session->start();
    const MOUSERECT* table = nullptr;
    for (const bench::ServiceCall& call : host.calls())
        if (call.service == "mouse_list_install") {
            table = reinterpret_cast<const MOUSERECT*>(static_cast<uintptr_t>(call.args[0]));
            auto* size = reinterpret_cast<const PIXPOINT*>(static_cast<uintptr_t>(call.args[2]));
            EXPECT_EQ(size->x, 285);
            EXPECT_EQ(size->y, 240);
        }
    ASSERT_NE(table, nullptr) << "install did not call mouse_list_install";

    std::vector<ExpectedRect> expected = expected_mouse_rects();
    ASSERT_EQ(expected.size(), 53u);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        const MOUSERECT& r = table[i];
        const ExpectedRect& e = expected[i];
        EXPECT_EQ(r.rect_type, e.type);
        EXPECT_EQ(r.box.x, e.box.x);
        EXPECT_EQ(r.box.y, e.box.y);
        EXPECT_EQ(r.box.width, e.box.width);
        EXPECT_EQ(r.box.height, e.box.height);
        EXPECT_EQ(r.cursor, e.cursor);
        EXPECT_EQ(r.help_id, e.help_id);
        EXPECT_EQ(r.mouse_flags, e.flags);
        EXPECT_EQ(r.event_id, e.event_id);
        EXPECT_EQ(r.mouse_function != nullptr, e.has_function);
        EXPECT_EQ(r.data, nullptr);
    }
    // The two IAS / MACH halves and the FD button call three different functions.
    std::vector<PMOUSE_FUNCTION> functions;
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i].has_function) functions.push_back(table[i].mouse_function);
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_NE(functions[0], functions[1]);
    EXPECT_NE(functions[0], functions[2]);
    EXPECT_NE(functions[1], functions[2]);
}

INSTANTIATE_TEST_SUITE_P(Builds, QuellanRecords, ::testing::ValuesIn(gauge_test::builds_of("Quellan")),
                         gauge_test::build_name);

} // namespace
} // namespace quellan_test
