// gaugebench.exe end to end, as a gauge author meets it: scenarios run
// against the built modules, their exit codes, messages, result.json,
// reference pictures and difference pictures, and each demo scenario's event
// log against the log it must give.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "bench/scenario/image.h"
#include "bench_process.h"

namespace gaugebench {
namespace {

namespace fs = std::filesystem;

using gauge_test::BenchRun;
using gauge_test::read_file;

// The longest a single gaugebench run of these tests may take.
constexpr uint32_t run_limit_seconds = 300;

// Runs gaugebench.exe with `args` and waits for it, in the folder `cwd` when
// one is given.
BenchRun run_gaugebench(const std::vector<std::string>& args, const fs::path& cwd = {}) {
    BenchRun run = gauge_test::run_gaugebench(args, BENCH_CLI_WORK_DIR, run_limit_seconds, cwd.string());
    EXPECT_TRUE(run.finished) << "gaugebench did not finish within " << run_limit_seconds << " s";
    return run;
}

// An empty folder of its own for one test.
fs::path fresh_folder(const std::string& name) {
    fs::path folder = fs::path(BENCH_CLI_WORK_DIR) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

fs::path write_scenario(const fs::path& folder, const std::string& name, const std::string& text) {
    fs::create_directories(folder / "scenarios");
    fs::path path = folder / "scenarios" / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

#ifdef DRAVON_MODULE_PATH

// Runs `scenario` against Dravon with its outputs in <folder>/out.
BenchRun run_on_dravon(const fs::path& folder, const fs::path& scenario, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"run", DRAVON_MODULE_PATH, scenario.string(), "--out", (folder / "out").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_gaugebench(args);
}

TEST(GaugebenchRun, RejectsBadLinesBeforeAnythingRuns) {
    fs::path folder = fresh_folder("bad_lines");
    fs::path scenario = write_scenario(folder, "bad.scn", "frames 1\nclick 3\nset 123 1\nexpect snapshot up\n");
    BenchRun run = run_on_dravon(folder, scenario);
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_TRUE(contains(run.err, "bad.scn:2: expected `click X Y [left|right]`: Y is missing")) << run.err;
    EXPECT_TRUE(contains(run.err, "bad.scn:4: `expect snapshot up` needs a `snapshot up` on an earlier line")) << run.err;
    EXPECT_TRUE(contains(run.err, "2 bad line(s)")) << run.err;
    EXPECT_FALSE(fs::exists(folder / "out"));
}

// A scenario refused as a whole before the module is run: one sentence on
// the error stream, no output folder.
TEST(GaugebenchRun, RefusesAScenarioThatCannotRun) {
    struct Case {
        const char* name;
        std::string text;
        const char* sentence;
    };
    const Case cases[] = {
        // The arguments swapped: a module where the scenario belongs.
        {"module", read_file(DRAVON_MODULE_PATH), "module.scn is a module, not a scenario; the order is MODULE SCENARIO."},
        // An element number the gauge does not have, refused as a bad line when the scenario is read.
        {"element", "frames 1\nexpect text 7 up\n",
         "element.scn:2: there is no element 7: the gauge has 2 elements, numbered 0 to 1 (see run --list-elements)"},
    };
    for (const Case& c : cases) {
        fs::path folder = fresh_folder(std::string("refused_") + c.name);
        fs::path scenario = write_scenario(folder, std::string(c.name) + ".scn", c.text);
        BenchRun run = run_on_dravon(folder, scenario);
        EXPECT_EQ(run.exit_code, 2u) << c.name;
        EXPECT_TRUE(contains(run.err, c.sentence)) << run.err;
        EXPECT_LT(run.err.size(), 400u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(folder / "out"));
    }
}

// A UTF-8 byte-order mark, as Windows editors write it, before the first line.
TEST(GaugebenchRun, TakesAByteOrderMarkAtTheStart) {
    fs::path folder = fresh_folder("byte_order_mark");
    fs::path scenario = write_scenario(folder, "marked.scn", "\xEF\xBB\xBF" "frames 1\nexpect var 123 0\n");
    BenchRun run = run_on_dravon(folder, scenario);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "marked.scn: 1 of 1 expectations passed")) << run.out;
}

TEST(GaugebenchRun, NamesTheLineOfEveryFailedExpectation) {
    fs::path folder = fresh_folder("failing");
    fs::path scenario = write_scenario(folder, "mixed.scn",
                                       "set 123 1\n"
                                       "frames 1\n"
                                       "expect var 123 1\n"          // 3 passes
                                       "expect var 123 0\n"          // 4 fails
                                       "click 13 12\n"
                                       "frames 1\n"
                                       "expect event 0x10144 0\n"    // 7 passes: the click, before the frame
                                       "expect no-event\n"           // 8 fails: same window
                                       "expect pixel 14 6 #B1B1B1\n" // 9 passes
                                       "expect pixel 14 6 #000000\n" // 10 fails
                                       "expect text 0 up\n"          // 11 fails: not a string
                                       "click 0 0\n"
                                       "expect no-event\n");         // 13 passes: a new window
    BenchRun run = run_on_dravon(folder, scenario);
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_TRUE(contains(run.out, "mixed.scn:4: failed: expect var 123 0: variable 123 is 1")) << run.out;
    EXPECT_TRUE(contains(run.out, "mixed.scn:8: failed: expect no-event: 1 event was sent: 0x10144 value 0 from "
                                  "mouse record 1 (child) (line 5)"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "mixed.scn:10: failed: expect pixel 14 6 #000000: pixel (14, 6) is #B1B1B1"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "mixed.scn:11: failed: expect text 0 up: element 0 is a static image, not a string"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "4 of 8 expectations passed")) << run.out;

    std::string result = read_file(folder / "out" / "result.json");
    struct Entry {
        int line;
        const char* text;
        bool passed;
    };
    for (const Entry& entry : {Entry{3, "expect var 123 1", true}, Entry{4, "expect var 123 0", false},
                               Entry{7, "expect event 0x10144 0", true}, Entry{8, "expect no-event", false},
                               Entry{9, "expect pixel 14 6 #B1B1B1", true}, Entry{10, "expect pixel 14 6 #000000", false},
                               Entry{11, "expect text 0 up", false}, Entry{13, "expect no-event", true}}) {
        std::string json = "{\"line\": " + std::to_string(entry.line) + ", \"text\": \"" + entry.text +
                           "\", \"passed\": " + (entry.passed ? "true" : "false");
        EXPECT_TRUE(contains(result, json)) << json << "\n" << result;
    }
    EXPECT_TRUE(contains(result, "\"passed\": false,\n")) << result;
    EXPECT_TRUE(contains(result, "\"summary\": {\"expectations\": 8, \"passed\": 4, \"failed\": 4")) << result;
}

TEST(GaugebenchRun, ExitsZeroWhenEveryExpectationPasses) {
    fs::path folder = fresh_folder("passing");
    fs::path scenario = write_scenario(folder, "toggle.scn",
                                       "rule 0x10144 toggle 123\nclick 13 12\nexpect event 0x10144\n"
                                       "frames 1\nexpect var 123 1\nexpect pixel 14 6 #B1B1B1\n");
    BenchRun run = run_on_dravon(folder, scenario);
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "toggle.scn: 3 of 3 expectations passed (frames: 1, events: 1, snapshots: 0)")) << run.out;
    EXPECT_TRUE(contains(read_file(folder / "out" / "result.json"), "\"passed\": true,\n"));
    EXPECT_EQ(read_file(folder / "out" / "events.jsonl"),
              "{\"line\": 2, \"frame\": 0, \"event\": \"0x10144\", \"value\": 0, \"sender\": \"mouse record 1 (child)\", \"gauge\": \"Dravon\"}\n");
}

const char* snapshot_scenario = "set 123 1\nframes 1\nsnapshot up\nexpect snapshot up\n";

TEST(GaugebenchRun, FailsOnAMissingReferenceUnlessItRecordsIt) {
    fs::path folder = fresh_folder("record");
    fs::path scenario = write_scenario(folder, "refs.scn", snapshot_scenario);
    fs::path reference = folder / "references" / "refs" / "up.png";

    BenchRun missing = run_on_dravon(folder, scenario);
    EXPECT_EQ(missing.exit_code, 1u);
    EXPECT_TRUE(contains(missing.out, "refs.scn:4: failed: expect snapshot up: there is no reference")) << missing.out;
    EXPECT_TRUE(contains(missing.out, "run with --record-references to record it")) << missing.out;

    BenchRun recording = run_on_dravon(folder, scenario, {"--record-references"});
    EXPECT_EQ(recording.exit_code, 0u) << recording.out;
    EXPECT_TRUE(contains(recording.out, "recorded reference")) << recording.out;
    ASSERT_TRUE(fs::exists(reference));

    BenchRun matching = run_on_dravon(folder, scenario);
    EXPECT_EQ(matching.exit_code, 0u) << matching.out;
    EXPECT_TRUE(contains(read_file(folder / "out" / "result.json"), "matches")) << matching.out;
    EXPECT_FALSE(contains(matching.out, "recorded reference"));
}

// Records the reference of snapshot_scenario in `folder`, then changes its
// pixel (5, 5) by `change`.
template <class Change>
fs::path changed_reference(const fs::path& folder, Change change) {
    fs::path scenario = write_scenario(folder, "refs.scn", snapshot_scenario);
    run_on_dravon(folder, scenario, {"--record-references"});
    fs::path reference = folder / "references" / "refs" / "up.png";
    Image picture = read_png(reference);
    uint32_t& pixel = picture.pixels[5 * picture.width + 5];
    pixel = change(pixel);
    write_png(reference, picture);
    return scenario;
}

TEST(GaugebenchRun, WritesADifferencePictureWhenTheSnapshotDiffers) {
    fs::path folder = fresh_folder("mismatch");
    fs::path scenario = changed_reference(folder, [](uint32_t) { return 0x123456u; });
    BenchRun run = run_on_dravon(folder, scenario);
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_TRUE(contains(run.out, "refs.scn:4: failed: expect snapshot up: 1 of 754 pixels differ from")) << run.out;
    EXPECT_TRUE(contains(run.out, "differing pixels are red in up.diff.png")) << run.out;

    std::optional<Image> difference = read_png(folder / "out" / "up.diff.png");
    ASSERT_EQ(difference->width, 29);
    ASSERT_EQ(difference->height, 26);
    for (int y = 0; y < difference->height; ++y) {
        for (int x = 0; x < difference->width; ++x) {
            EXPECT_EQ(difference->at(x, y) == 0xFF0000u, x == 5 && y == 5) << x << "," << y;
        }
    }
}

TEST(GaugebenchRun, AcceptsDifferencesWithinTheTolerance) {
    struct Case {
        const char* expectation;
        DWORD exit_code;
    };
    // The reference's pixel (5, 5) is off by 3 in red.
    auto off_by_three = [](uint32_t pixel) {
        uint32_t red = (pixel >> 16) & 0xFF;
        return ((red >= 3 ? red - 3 : red + 3) << 16) | (pixel & 0xFFFF);
    };
    for (const Case& c : {Case{"expect snapshot up 2", 1}, Case{"expect snapshot up 3", 0}}) {
        fs::path folder = fresh_folder("tolerance");
        changed_reference(folder, off_by_three);
        fs::path scenario = write_scenario(folder, "refs.scn", std::string("set 123 1\nframes 1\nsnapshot up\n") + c.expectation);
        BenchRun run = run_on_dravon(folder, scenario);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.expectation << "\n" << run.out;
        EXPECT_EQ(fs::exists(folder / "out" / "up.diff.png"), c.exit_code == 1) << c.expectation;
    }
}

TEST(GaugebenchRun, WritesOneDifferencePicturePerSnapshot) {
    fs::path folder = fresh_folder("mismatch_twice");
    changed_reference(folder, [](uint32_t) { return 0x123456u; });
    fs::path scenario = write_scenario(folder, "refs.scn",
                                       "set 123 1\nframes 1\nsnapshot up\nexpect snapshot up\nexpect snapshot up 1\n");
    BenchRun run = run_on_dravon(folder, scenario);
    EXPECT_EQ(run.exit_code, 1u) << run.out;
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    const std::string outputs = run.out.substr(run.out.find("outputs in "));
    EXPECT_EQ(count(outputs, "up.diff.png"), 1u) << outputs;
    const std::string result = read_file(folder / "out" / "result.json");
    EXPECT_EQ(count(result.substr(result.find("\"outputs\"")), "up.diff.png"), 1u) << result;
}

TEST(GaugebenchRun, FindsTheReferencesBesideTheScenariosFolderFromInsideIt) {
    fs::path folder = fresh_folder("bare_name");
    write_scenario(folder, "refs.scn", snapshot_scenario);
    // Run from inside the scenarios folder, naming the scenario by its bare file name.
    BenchRun run = run_gaugebench({"run", DRAVON_MODULE_PATH, "refs.scn", "--record-references"}, folder / "scenarios");
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_TRUE(fs::exists(folder / "references" / "refs" / "up.png")) << run.out;
    EXPECT_FALSE(fs::exists(folder / "scenarios" / "references")) << run.out;
    // The same scenario named from outside finds that reference.
    BenchRun again = run_on_dravon(folder, folder / "scenarios" / "refs.scn");
    EXPECT_EQ(again.exit_code, 0u) << again.out;
}

TEST(GaugebenchShow, DrawsOneFrameEnlarged) {
    fs::path folder = fresh_folder("show");
    fs::path picture_path = folder / "armed.png";
    BenchRun run = run_gaugebench({"show", DRAVON_MODULE_PATH, "--set", "123=1", "--scale", "4", "-o",
                                   picture_path.string()});
    EXPECT_EQ(run.exit_code, 0u) << run.err;
    std::optional<Image> picture = read_png(picture_path);
    EXPECT_EQ(picture->width, 29 * 4);
    EXPECT_EQ(picture->height, 26 * 4);
    EXPECT_EQ(picture->at(14 * 4, 6 * 4), 0xB1B1B1u);     // the lever up
    EXPECT_EQ(picture->at(14 * 4 + 3, 6 * 4 + 3), 0xB1B1B1u);
}

TEST(GaugebenchShow, RejectsABadSetting) {
    BenchRun run = run_gaugebench({"show", DRAVON_MODULE_PATH, "--set", "123", "-o", "x.png"});
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_TRUE(contains(run.err, "--set takes ID=VALUE, such as 123=1 or 325=8191.5, not '123'")) << run.err;
}

TEST(GaugebenchRun, ReportsAFileThatIsNotAGaugeModule) {
    fs::path folder = fresh_folder("not_a_module");
    fs::path scenario = write_scenario(folder, "any.scn", "frames 1\n");
    fs::path fake = folder / "fake.gau";
    std::ofstream(fake, std::ios::binary) << "not a DLL";
    BenchRun run = run_gaugebench({"run", fake.string(), scenario.string()});
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_TRUE(contains(run.err, "fake.gau")) << run.err;
}

#endif // DRAVON_MODULE_PATH

#ifdef DRAVON_MODULE_PATH
// The gauge, its elements and its mouse areas, each named as every other
// command names it: the child that sends the switch's event is mouse
// record 1, as in events.jsonl.
TEST(GaugebenchRun, ListsTheGaugeItsElementsAndItsMouseAreas) {
    BenchRun run = run_gaugebench({"run", DRAVON_MODULE_PATH, "--list"});
    EXPECT_EQ(run.exit_code, 0u) << run.err;
    for (const char* line : { // each a whole line of the listing
             "gauge \"Dravon\": version 610, 29 x 26 pixels, 2 elements, 2 mouse areas",
             "Dravon: elements in drawing order, after one frame",
             "    1  icon         200  0,0        0x00000007  variable 123, value -1",
             "Dravon: mouse areas in table order, boxes in gauge pixels",
             "mouse record 0 (parent)    0,0 29 x 26       -                      -1  0xA439  -",
             "mouse record 1 (child)     1,1 26 x 23       press                   5  0x0000  sends event 0x10144",
         }) {
        EXPECT_TRUE(contains(run.out, line)) << line << " is missing from:\n" << run.out;
    }
}

TEST(GaugebenchRun, TakesOneOfTheTwoListsNotBoth) {
    BenchRun run = run_gaugebench({"run", DRAVON_MODULE_PATH, "--list", "--list-elements"});
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_TRUE(contains(run.err, "run takes --list or --list-elements, not both.")) << run.err;
}
#endif

#ifdef QUELLAN_MODULE_PATH
TEST(GaugebenchRun, ListsElementsByTheirDrawingOrderIndex) {
    BenchRun run = run_gaugebench({"run", QUELLAN_MODULE_PATH, "--list-elements"});
    EXPECT_EQ(run.exit_code, 0u) << run.err;
    EXPECT_TRUE(contains(run.out, "    1  string        -1  51,22")) << run.out;
    EXPECT_TRUE(contains(run.out, "   23  string        -1  193,22     0x00000006  variable 118, text")) << run.out;
}
#endif

// ---------------------------------------------------------------------------
// The demo scenarios, each against its module: every expectation passes and
// the event log is the one the scenario must give.

struct DemoGauge {
    const char* scenario;
    const char* module;
};

void PrintTo(const DemoGauge& gauge, std::ostream* out) { *out << gauge.scenario; }

const DemoGauge demo_gauges[] = {
#ifdef DRAVON_MODULE_PATH
    {"dravon", DRAVON_MODULE_PATH},
#endif
#ifdef BRENLOW_MODULE_PATH
    {"brenlow", BRENLOW_MODULE_PATH},
#endif
#ifdef QUELLAN_MODULE_PATH
    {"quellan", QUELLAN_MODULE_PATH},
#endif
#ifdef VOSTREL_MODULE_PATH
    {"vostrel", VOSTREL_MODULE_PATH},
#endif
};

class DemoScenario : public testing::TestWithParam<DemoGauge> {};

TEST_P(DemoScenario, PassesAndSendsTheExpectedEvents) {
    const DemoGauge& gauge = GetParam();
    fs::path folder = fresh_folder(std::string("demo_") + gauge.scenario);
    fs::path scenarios = fs::path(BENCH_SOURCE_DIR) / "scenarios";
    BenchRun run = run_gaugebench({"run", gauge.module, (scenarios / (std::string(gauge.scenario) + ".scn")).string(),
                                   "--out", folder.string()});
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    EXPECT_EQ(read_file(folder / "events.jsonl"),
              read_file(scenarios / (std::string(gauge.scenario) + ".events.jsonl")));
    EXPECT_TRUE(fs::exists(folder / "filmstrip.png"));
}

INSTANTIATE_TEST_SUITE_P(Gaugebench, DemoScenario, testing::ValuesIn(demo_gauges),
                         [](const testing::TestParamInfo<DemoGauge>& info) { return std::string(info.param.scenario); });

#ifdef VOSTREL_MODULE_PATH
TEST(GaugebenchShow, NamesTheImportedDllThatIsMissing) {
    fs::path folder = fresh_folder("no_audrel");
    fs::copy_file(fs::path(VOSTREL_MODULE_PATH), folder / "Vostrel.gau");
    BenchRun run = run_gaugebench({"show", (folder / "Vostrel.gau").string(), "-o", (folder / "x.png").string()});
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_TRUE(contains(run.err, "Vostrel.gau: a DLL it imports is missing; put Audrel.dll beside it (error 126).")) << run.err;
}

// A module that imports a DLL no host gives a gauge (a compiler runtime left
// out of a static link): check and the commands that load it say the same fix.
TEST(GaugebenchCheck, AnImportNoHostHasIsAnErrorWithTheFix) {
    fs::path folder = fresh_folder("foreign_import");
    std::string bytes = read_file(VOSTREL_MODULE_PATH);
    for (size_t at = bytes.find("Audrel.dll"); at != std::string::npos; at = bytes.find("Audrel.dll", at)) {
        bytes.replace(at, 10, "libgcc.dll");
    }
    const fs::path module = folder / "Foreign.gau";
    std::ofstream(module, std::ios::binary) << bytes;
    const std::string fix = "Link the module statically (-static -static-libgcc -static-libstdc++, which "
                            "add_gauge_module() sets), so that the runtime it needs is part of the module.";

    BenchRun check = run_gaugebench({"check", module.string()});
    EXPECT_EQ(check.exit_code, 1u) << check.out;
    EXPECT_TRUE(contains(check.out, "error [imports.available-to-the-host] imports > \"libgcc.dll\": is neither a "
                                    "Windows system DLL nor a library of the kit (Audrel.dll), so no host has it to "
                                    "give the module. Fix: " + fix))
        << check.out;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", module.string(), "-o", (folder / "x.png").string()},
          std::vector<std::string>{"stress", module.string(), "--frames", "1"}}) {
        BenchRun refused = run_gaugebench(args);
        EXPECT_EQ(refused.exit_code, 2u) << args[0];
        EXPECT_TRUE(contains(refused.err, "Foreign.gau: it imports libgcc.dll, neither a Windows system DLL nor a "
                                          "library of the kit, which no host has (error 126). " + fix))
            << refused.err;
        EXPECT_FALSE(contains(refused.err, "beside it")) << refused.err;
    }

    BenchRun good = run_gaugebench({"check", "--only", "imports.available-to-the-host", VOSTREL_MODULE_PATH});
    EXPECT_EQ(good.exit_code, 0u) << good.out;
}

// Without its sound files the sound gauge loads nothing: the run says so once
// per file, naming the folder it looked in, and `expect sound-loaded` fails;
// --sounds points at the folder that holds them.
TEST(GaugebenchRun, SaysWhichSoundFilesAreMissingAndWhere) {
    fs::path folder = fresh_folder("no_sounds");
    fs::copy_file(fs::path(VOSTREL_MODULE_PATH), folder / "Vostrel.gau");
    fs::copy_file(fs::path(VOSTREL_MODULE_PATH).parent_path() / "Audrel.dll", folder / "Audrel.dll");
    fs::path scenario = write_scenario(folder, "loaded.scn", "frames 1\nexpect sound-loaded 16\nkill\nexpect sound-loaded 0\n");
    BenchRun bare = run_gaugebench({"run", (folder / "Vostrel.gau").string(), scenario.string(), "--out",
                                    (folder / "out").string()});
    EXPECT_EQ(bare.exit_code, 1u) << bare.out << bare.err;
    EXPECT_TRUE(contains(bare.out, "loaded.scn:2: failed: expect sound-loaded 16: 0 sounds are loaded")) << bare.out;
    const std::string where = " was not found in " + folder.generic_string() + ";";
    for (int n = 1; n <= 16; ++n) {
        const std::string note = "note: sound file Sound\\kvt" + std::to_string(n) + ".wav" + where;
        const size_t first = bare.err.find(note);
        EXPECT_NE(first, std::string::npos) << note << "\n" << bare.err;
        EXPECT_EQ(bare.err.find(note, first + 1), std::string::npos) << "said twice: " << note;
    }

    const std::string sounds = fs::path(VOSTREL_MODULE_PATH).parent_path().string();
    BenchRun given = run_gaugebench({"run", (folder / "Vostrel.gau").string(), scenario.string(), "--out",
                                     (folder / "out").string(), "--sounds", sounds});
    EXPECT_EQ(given.exit_code, 0u) << given.out << given.err;
    EXPECT_FALSE(contains(given.err, "note: sound file")) << given.err;
}

TEST(GaugebenchRun, RecordsTheSoundCallsAndWritesTheMix) {
    fs::path folder = fresh_folder("sound");
    fs::path scenario = write_scenario(folder, "sound.scn", "set 584 1\nframes 18\n");
    BenchRun run = run_gaugebench({"run", VOSTREL_MODULE_PATH, scenario.string(), "--out", (folder / "out").string()});
    EXPECT_EQ(run.exit_code, 0u) << run.out << run.err;
    std::string calls = read_file(folder / "out" / "sound_calls.txt");
    EXPECT_EQ(calls.rfind("load \"Sound\\kvt1.wav\"", 0), 0u) << calls;
    EXPECT_TRUE(contains(calls, "play 13 \"Sound\\kvt13.wav\" repeat 0")) << calls;
    EXPECT_TRUE(contains(calls, "free ")) << calls;
    // 18 frames at 18 per second: one second at 44100 Hz, 16-bit stereo.
    std::string mix = read_file(folder / "out" / "mix.wav");
    ASSERT_GE(mix.size(), 44u);
    EXPECT_EQ(mix.substr(0, 4), "RIFF");
    EXPECT_EQ(mix.size() - 44, 44100u * 4);
}
#endif

} // namespace
} // namespace gaugebench
