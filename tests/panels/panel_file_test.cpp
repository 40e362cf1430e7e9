// The panel file: what it describes, every bad line refused with its line
// and what was expected, and the loading refusals in one sentence each.
#include <filesystem>
#include <fstream>

#include "bench/host/host_state.h"
#include "panel_support.h"

namespace panel_test {
namespace {

using bench::panels::parse_panel;

TEST(PanelFile, DescribesSizeBackgroundAndGaugesInTheFilesOrder) {
    const auto parsed = parse_panel("# a cockpit\n"
                                    "panel 400 260\n"
                                    "background #1E2226   # dark grey\n"
                                    "\n"
                                    "gauge Dravon.gau Dravon at 10 -4\n"
                                    "gauge \"my gauges/Quellan.gau\" Quellan at 50 20 width 200\n"
                                    "gauge Brenlow.gau Brenlow at 300 0 height 180 width 60\n");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
    const auto& panel = parsed.panel;
    EXPECT_EQ(panel.width, 400);
    EXPECT_EQ(panel.height, 260);
    EXPECT_EQ(panel.background_colour, 0x1E2226u);
    ASSERT_EQ(panel.gauges.size(), 3u);
    EXPECT_EQ(panel.gauges[0].line, 5);
    EXPECT_EQ(panel.gauges[0].module, "Dravon.gau");
    EXPECT_EQ(panel.gauges[0].y, -4);
    EXPECT_EQ(panel.gauges[0].width, 0);
    EXPECT_EQ(panel.gauges[1].module, "my gauges/Quellan.gau");
    EXPECT_EQ(panel.gauges[1].width, 200);
    EXPECT_EQ(panel.gauges[1].height, 0);
    EXPECT_EQ(panel.gauges[2].width, 60);
    EXPECT_EQ(panel.gauges[2].height, 180);
}

TEST(PanelFile, BackgroundMayBeAPicture) {
    const auto parsed = parse_panel("panel 10 10\nbackground wood.png\ngauge a.gau A at 0 0\n");
    ASSERT_TRUE(parsed.errors.empty());
    EXPECT_EQ(parsed.panel.background_picture, "wood.png");
}

struct BadPanel {
    const char* text;
    int line;
    const char* message;
};

class BadPanelFile : public ::testing::TestWithParam<BadPanel> {};

TEST_P(BadPanelFile, IsRefusedWithItsLineAndWhatWasExpected) {
    const auto parsed = parse_panel(GetParam().text);
    ASSERT_EQ(parsed.errors.size(), 1u) << GetParam().text;
    EXPECT_EQ(parsed.errors[0].line, GetParam().line);
    EXPECT_EQ(parsed.errors[0].message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadPanelFile,
    ::testing::Values(
        BadPanel{"gauge a.gau A at 0 0\n", 1, "the panel's size is missing: add `panel WIDTH HEIGHT`"},
        BadPanel{"panel 10\ngauge a.gau A at 0 0\n", 1, "expected `panel WIDTH HEIGHT`, the panel's size in pixels"},
        BadPanel{"panel 0 10\ngauge a.gau A at 0 0\n", 1, "WIDTH is a whole number from 1 to 4096, not `0`"},
        BadPanel{"panel 10 10\npanel 20 20\ngauge a.gau A at 0 0\n", 2,
                 "the panel's size is already given on line 1"},
        BadPanel{"panel 10 10\nbackground #12345\ngauge a.gau A at 0 0\n", 2,
                 "a background colour is written #RRGGBB in hexadecimal, such as #1E2226, not `#12345`"},
        BadPanel{"panel 10 10\ngauge a.gau A at 0\n", 2,
                 "expected `gauge MODULE NAME at X Y [width W] [height H]`: Y is missing"},
        BadPanel{"panel 10 10\ngauge a.gau\n", 2, "expected `gauge MODULE NAME at X Y [width W] [height H]`: NAME is missing"},
        BadPanel{"panel 10 10\ngauge a.gau A 0 0 1\n", 2,
                 "expected `gauge MODULE NAME at X Y [width W] [height H]`: `at` comes after the gauge's name, not `0`"},
        BadPanel{"panel 10 10\ngauge a.gau A at 0 0 size 3\n", 2,
                 "expected `gauge MODULE NAME at X Y [width W] [height H]`: after the position come `width W` or "
                 "`height H`, not `size`"},
        BadPanel{"panel 10 10\ngauge a.gau A at 0 0 width\n", 2,
                 "expected `gauge MODULE NAME at X Y [width W] [height H]`: `width` needs its size in pixels"},
        BadPanel{"panel 10 10\ngauge a.gau A at 0 0 width 3 width 4\n", 2, "`width` is given twice"},
        BadPanel{"panel 10 10\ngauge a.gau A at 0 0 height 0\n", 2, "H is a whole number from 1 to 4096, not `0`"},
        BadPanel{"panel 10 10\ngauge a.gau A at x 0\n", 2, "X is a whole number from -100000 to 100000, not `x`"},
        BadPanel{"panel 10 10\ngauge \"a.gau A at 0 0\n", 2, "a quoted word is not closed: add the closing \""},
        BadPanel{"panel 10 10\ngauges a.gau A at 0 0\n", 2,
                 "expected `panel WIDTH HEIGHT`, `background #RRGGBB` or `background PICTURE.png` or `gauge MODULE NAME "
                 "at X Y [width W] [height H]`, not `gauges`"},
        BadPanel{"panel 10 10\n# nothing yet\n", 2, "the panel holds no gauge: add a line `gauge MODULE NAME at X Y "
                                                    "[width W] [height H]`"}));

TEST(PanelFile, EveryBadLineIsReportedAndNothingIsLoaded) {
    bench::Host host;
    std::vector<std::string> errors;
    const std::string path = write_panel("two_bad.panel", "panel 10 10\ngauge " + quoted(DRAVON_MODULE_PATH) +
                                                              " Dravon at 0 0\ngauge x\nfoo\n");
    EXPECT_FALSE(bench::panels::load_panel(host, path, no_pictures, errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind(path + ":3: ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind(path + ":4: ", 0), 0u) << errors[1];
    EXPECT_TRUE(host.state().modules.empty()) << "a module was loaded although the file has bad lines";
}

// The one place that resolves a panel file's paths: beside the file unless
// absolute, each module once however it is spelled, with the line that
// first names it.
TEST(PanelFile, ResolvesEveryModuleOnceBesideTheFile) {
    namespace fs = std::filesystem;
    const std::string path = write_panel("resolved.panel", "panel 100 80\n"
                                                           "gauge a.gau A at 0 0\n"
                                                           "gauge ./a.gau B at 10 0\n"
                                                           "gauge sub/b.gau C at 0 0\n"
                                                           "gauge " + quoted(DRAVON_MODULE_PATH) + " Dravon at 0 0\n");
    const bench::panels::PanelFile file = bench::panels::read_panel_file(path);
    ASSERT_TRUE(file.bad_lines().empty()) << file.bad_lines().front();
    const std::vector<bench::panels::PanelModule> modules = file.modules();
    ASSERT_EQ(modules.size(), 3u);
    const fs::path folder = fs::path(path).parent_path();
    EXPECT_EQ(fs::path(modules[0].path), folder / "a.gau");
    EXPECT_EQ(modules[0].line, 2);
    EXPECT_EQ(fs::path(modules[1].path), folder / "sub/b.gau");
    EXPECT_EQ(modules[1].line, 4);
    EXPECT_EQ(fs::path(modules[2].path), fs::path(DRAVON_MODULE_PATH));
    EXPECT_EQ(modules[2].line, 5);
}

// A module's path is shown and opened in the separator the user wrote the
// panel's path with, never "build/dist\\Dravon.gau"; an absolute one as written.
TEST(PanelFile, ResolvedPathKeepsTheUsersSeparator) {
    struct Case {
        const char* panel;
        const char* written;
        const char* resolved;
    };
    for (const Case& c : {Case{"build/dist/demo.panel", "Dravon.gau", "build/dist/Dravon.gau"},
                          Case{"build/dist/demo.panel", "sub\\b.gau", "build/dist/sub/b.gau"},
                          Case{"C:\\p\\demo.panel", "sub/b.gau", "C:\\p\\sub\\b.gau"},
                          Case{"demo.panel", "Dravon.gau", "Dravon.gau"},
                          Case{"build/demo.panel", "C:\\kit\\Dravon.gau", "C:\\kit\\Dravon.gau"}}) {
        const bench::panels::PanelFile file{c.panel, {}};
        EXPECT_EQ(file.resolved(c.written), c.resolved) << c.panel << " + " << c.written;
    }
}

TEST(PanelFile, AFileThatCannotBeReadIsOneSentence) {
    const std::string path = work_path("no_such.panel");
    try {
        bench::panels::read_panel_file(path);
        FAIL() << "a missing panel file was read";
    } catch (const bench::Error& error) {
        EXPECT_EQ(std::string(error.what()), path + " was not found.");
    }
}

// A UTF-8 byte-order mark, as Windows editors write it, before the first line.
TEST(PanelFile, TakesAByteOrderMarkAtTheStart) {
    const std::string path = work_path("marked.panel");
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBFpanel 40 30\ngauge Dravon.gau Dravon at 0 0\n";
    const bench::panels::PanelFile panel_file = bench::panels::read_panel_file(path);
    EXPECT_TRUE(panel_file.parse.errors.empty()) << panel_file.bad_lines().front();
    EXPECT_EQ(panel_file.parse.panel.width, 40);
}

// Loading refusals: the line, and one sentence saying what is wrong.
struct Refusal {
    const char* name;
    std::string gauge_lines;
    int line;
    std::string sentence;
};

class PanelRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PanelRefusal, NamesTheLineInOneSentence) {
    bench::Host host;
    std::vector<std::string> errors;
    const std::string path = write_panel(std::string(GetParam().name) + ".panel", "panel 100 80\n" + GetParam().gauge_lines);
    EXPECT_FALSE(bench::panels::load_panel(host, path, no_pictures, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], path + ":" + std::to_string(GetParam().line) + ": " + GetParam().sentence);
    EXPECT_TRUE(host.state().modules.empty()) << "a refused panel left a module loaded";
}

const std::string dravon = quoted(DRAVON_MODULE_PATH);
const std::string dravon_spelt_otherwise =
    std::filesystem::path(DRAVON_MODULE_PATH).parent_path().generic_string() + "/./Dravon.gau";
const std::string not_a_gauge = std::string(GAUGE_TEST_MODULE_DIR) + "/NoLinkage.gau";

INSTANTIATE_TEST_SUITE_P(
    Sentences, PanelRefusal,
    ::testing::Values(
        Refusal{"unknown_gauge", "gauge " + dravon + " Dravon at 0 0\ngauge " + dravon + " Drav at 40 0\n", 3,
                std::string(DRAVON_MODULE_PATH) + " has no gauge named \"Drav\"; its gauges: \"Dravon\"."},
        Refusal{"outside", "gauge " + dravon + " Dravon at 100 0\n", 2,
                "gauge \"Dravon\" at (100, 0), 29 x 26, lies entirely outside the 100 x 80 panel; move it so that "
                "some of it is on the panel."},
        Refusal{"outside_above", "gauge " + dravon + " Dravon at 0 -52 height 52\n", 2,
                "gauge \"Dravon\" at (0, -52), 58 x 52, lies entirely outside the 100 x 80 panel; move it so that "
                "some of it is on the panel."},
        Refusal{"twice", "gauge " + dravon + " Dravon at 0 0\ngauge " + dravon + " Dravon at 40 0 width 58\n", 3,
                "gauge \"Dravon\" of " + std::string(DRAVON_MODULE_PATH) +
                    " is already placed on line 2; its records hold the host-owned fields of one instance, so a "
                    "panel can hold each gauge once."},
        // Two spellings of one file are one module, loaded once: its gauge is the same gauge.
        Refusal{"twice_spelt_otherwise",
                "gauge " + dravon + " Dravon at 0 0\ngauge " + quoted(dravon_spelt_otherwise) + " Dravon at 40 0\n", 3,
                "gauge \"Dravon\" of " + dravon_spelt_otherwise +
                    " is already placed on line 2; its records hold the host-owned fields of one instance, so a "
                    "panel can hold each gauge once."}));

TEST(PanelRefusalOfAModule, ThatIsNoGaugeModuleQuotesTheLoadersSentence) {
    bench::Host host;
    std::vector<std::string> errors;
    const std::string path = write_panel("not_a_gauge.panel", "panel 100 80\ngauge " + quoted(not_a_gauge) + " X at 0 0\n");
    EXPECT_FALSE(bench::panels::load_panel(host, path, no_pictures, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(path + ":2: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("NoLinkage.gau"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Linkage"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].back(), '.');
    EXPECT_EQ(std::count(errors[0].begin(), errors[0].end(), '\n'), 0);
}

TEST(PanelLoading, ModulePathsAreRelativeToThePanelFile) {
    bench::Host host;
    std::vector<std::string> errors;
    const std::filesystem::path module = std::filesystem::path(QUELLAN_MODULE_PATH);
    const std::string relative =
        std::filesystem::relative(module, std::filesystem::path(PANEL_WORK_DIR)).generic_string();
    const std::string path = write_panel("relative.panel", "panel 300 300\ngauge " + quoted(relative) +
                                                               " Quellan at 0 0\ngauge " + dravon + " Dravon at 0 250\n");
    auto loaded = bench::panels::load_panel(host, path, no_pictures, errors);
    ASSERT_TRUE(loaded) << errors.front();
    EXPECT_EQ(loaded->modules.size(), 2u);
    EXPECT_EQ(loaded->panel->gauge_count(), 2u);
    EXPECT_EQ(loaded->panel->placed(0).name, "Quellan");
    EXPECT_EQ(loaded->lines, (std::vector<int>{2, 3}));
}

} // namespace
} // namespace panel_test
