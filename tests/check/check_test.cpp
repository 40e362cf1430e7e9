// `gaugebench check` on real files: the four modules as built, the fixture
// gauge and its broken variants, byte-patched and cut copies of Dravon.gau,
// a text file and a DLL that is no gauge module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "bench/check/check.h"
#include "bench/check/module_image.h"
#include "built_files.h"

namespace {

namespace fs = std::filesystem;
using bench::check::check_module;
using bench::check::Finding;
using bench::check::Report;
using bench::check::Severity;
using bench::check::Status;

std::string dist_file(const std::string& name) { return std::string(GAUGE_DIST_DIR) + "/" + name; }
std::string fixture_file(const std::string& variant) { return std::string(CHECK_FIXTURE_DIR) + "/" + variant + ".gau"; }

Report checked(const std::string& path, const std::string& only = {}) {
    std::string error;
    auto report = check_module(path, only, error);
    EXPECT_TRUE(report.has_value()) << error;
    return report ? *report : Report{};
}

std::string findings_text(const Report& report) { return bench::check::format_text(report); }

std::set<std::string> failing_checks(const Report& report) {
    std::set<std::string> names;
    for (const auto& result : report.results) {
        if (result.status == Status::fail) names.insert(result.name);
    }
    return names;
}

const Finding* finding_of(const Report& report, const std::string& check) {
    for (const Finding& f : report.findings) {
        if (f.check == check) return &f;
    }
    return nullptr;
}

// A scratch folder for copies of modules, removed with the test.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) : path_(fs::temp_directory_path() / ("gauge_check_" + name)) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string copy_of(const std::string& source, const std::string& name) const {
        const fs::path target = path_ / name;
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        return target.string();
    }

private:
    fs::path path_;
};

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---------------------------------------------------------------------------
// The four modules

struct RealModule {
    const char* file;
    const char* gauge;
    uint32_t version;
    int elements;
    int failure_lists;
    int mouse_records;
    const char* mouse_named_by;
};

class RealModules : public testing::TestWithParam<RealModule> {};

TEST_P(RealModules, PassCleanWithEveryRecordReached) {
    const RealModule& m = GetParam();
    const std::string path = dist_file(m.file);
    SKIP_UNLESS_BUILT(path);
    const Report report = checked(path);
    EXPECT_TRUE(report.findings.empty()) << findings_text(report);
    EXPECT_EQ(report.verdict(), "passes");
    EXPECT_EQ(report.exit_code(), 0);
    EXPECT_EQ(report.skipped(), 0) << findings_text(report);
    ASSERT_EQ(report.gauges.size(), 1u);
    const auto& gauge = report.gauges[0];
    EXPECT_EQ(gauge.gauge, std::string("gauge \"") + m.gauge + "\"");
    EXPECT_EQ(gauge.version, m.version);
    EXPECT_EQ(gauge.elements, m.elements);
    EXPECT_EQ(gauge.failure_lists, m.failure_lists);
    EXPECT_EQ(gauge.mouse_records, m.mouse_records);
    EXPECT_EQ(gauge.mouse_named_by, m.mouse_named_by);
}

INSTANTIATE_TEST_SUITE_P(
    Dist, RealModules,
    testing::Values(RealModule{"Dravon.gau", "Dravon", 610, 2, 1, 4, "install_routine"},
                    RealModule{"Brenlow.gau", "Brenlow", 610, 2, 1, 4, "install_routine"},
                    RealModule{"Quellan.gau", "Quellan", 610, 26, 1, 53, "install_routine"},
                    RealModule{"Vostrel.gau", "Ombrev", 700, 3, 0, 4, "mouse_rect"},
                    RealModule{"checked/Dravon.gau", "Dravon", 610, 2, 1, 4, "install_routine"},
                    RealModule{"checked/Brenlow.gau", "Brenlow", 610, 2, 1, 4, "install_routine"},
                    RealModule{"checked/Quellan.gau", "Quellan", 610, 26, 1, 53, "install_routine"},
                    RealModule{"checked/Vostrel.gau", "Ombrev", 700, 3, 0, 4, "mouse_rect"}),
    [](const testing::TestParamInfo<RealModule>& info) {
        std::string name = info.param.file;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

// The loader relocates a module that cannot have its preferred base; the
// records' pointers must then still lead into the module's own image.
TEST(CheckRelocation, ACopyMappedAwayFromItsBasePassesClean) {
    const std::string original = dist_file("Dravon.gau");
    SKIP_UNLESS_BUILT(original);
    ScratchFolder folder("relocation");
    std::string error;
    auto first = bench::check::ModuleImage::map(folder.copy_of(original, "first.gau"), error);
    ASSERT_TRUE(first) << error;
    const std::string second_path = folder.copy_of(original, "second.gau");
    {
        auto second = bench::check::ModuleImage::map(second_path, error);
        ASSERT_TRUE(second) << error;
        EXPECT_NE(second->memory().base(), second->memory().pe().image_base) << "the second copy was not relocated";
    }
    const Report report = checked(second_path);
    EXPECT_TRUE(report.findings.empty()) << findings_text(report);
}

// ---------------------------------------------------------------------------
// The fixture gauge and its broken variants

struct GoodFixture {
    const char* variant;
    int elements;
    int mouse_records;
};

class GoodFixtures : public testing::TestWithParam<GoodFixture> {};

TEST_P(GoodFixtures, PassEveryCheck) {
    const Report report = checked(fixture_file(GetParam().variant));
    EXPECT_TRUE(report.findings.empty()) << findings_text(report);
    for (const auto& result : report.results) EXPECT_EQ(result.status, Status::pass) << result.name << ": " << result.reason;
    ASSERT_EQ(report.gauges.size(), 1u);
    EXPECT_EQ(report.gauges[0].elements, GetParam().elements);
    EXPECT_EQ(report.gauges[0].mouse_records, GetParam().mouse_records);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoodFixtures, testing::Values(GoodFixture{"good", 4, 7}, GoodFixture{"good_700", 2, 4}),
                         [](const testing::TestParamInfo<GoodFixture>& info) { return std::string(info.param.variant); });

struct BrokenFixture {
    const char* variant;
    std::set<std::string> failing; // exactly these checks fail
    std::string check;             // the finding looked at
    std::string where;             // its record and field
    std::string what;              // a phrase of what it says
};

void PrintTo(const BrokenFixture& fixture, std::ostream* out) { *out << fixture.variant; }

class BrokenFixtures : public testing::TestWithParam<BrokenFixture> {};

TEST_P(BrokenFixtures, NameTheRecordFieldAndFault) {
    const BrokenFixture& b = GetParam();
    const Report report = checked(fixture_file(b.variant));
    EXPECT_EQ(failing_checks(report), b.failing) << findings_text(report);
    const Finding* finding = finding_of(report, b.check);
    ASSERT_NE(finding, nullptr) << findings_text(report);
    EXPECT_EQ(finding->severity, Severity::error);
    EXPECT_EQ(finding->where, b.where) << findings_text(report);
    EXPECT_NE(finding->what.find(b.what), std::string::npos) << finding->what;
    EXPECT_FALSE(finding->fix.empty());
    EXPECT_EQ(report.verdict(), "fails");
    EXPECT_EQ(report.exit_code(), 1);
}

const std::string fixture_gauge = "gauge \"Fixture\"";
const std::string root = fixture_gauge + " > element 0 (static image, resource 100)";
const std::string icon = fixture_gauge + " > element 1 (icon, resource 200)";
const std::string slider = fixture_gauge + " > element 2 (slider, resource 300)";
const std::string string_display = fixture_gauge + " > element 3 (string, resource -1)";
const std::string mouse_table = fixture_gauge + " > mouse table";

INSTANTIATE_TEST_SUITE_P(
    Variants, BrokenFixtures,
    testing::Values(
        BrokenFixture{"wrong_module_id", {"linkage.module-id"}, "linkage.module-id", "Linkage > module_id", "is 0x14, not 0x13"},
        BrokenFixture{"unterminated_gauge_list", {"linkage.gauge-list-terminated"}, "linkage.gauge-list-terminated",
                      "Linkage > gauge_headers", "runs past the end of its section after 1 entry without a NULL terminator"},
        BrokenFixture{"null_kill_routine", {"header.routines-present"}, "header.routines-present", fixture_gauge + " > kill_routine",
                      "is NULL"},
        BrokenFixture{"header_word_set", {"header.reserved-zero"}, "header.reserved-zero", fixture_gauge + " > zero_words[0] (word 13)",
                      "is 0x1, not 0"},
        BrokenFixture{"callback_and_table_missing", {"header.mouse-table", "header.callback"}, "header.callback",
                      "gauge \"Fixture700\" > gauge_callback", "is NULL, but the host calls the gauge callback"},
        BrokenFixture{"two_roots", {"elements.root-single", "elements.tree-each-once"}, "elements.root-single",
                      fixture_gauge + " > elements_list", "holds 2 elements"},
        BrokenFixture{"element_in_two_lists", {"elements.tree-each-once"}, "elements.tree-each-once", root + " > next_list > entry 1",
                      "names element 2 (slider, resource 300) again, which " + icon + " > next_list > entry 0 names already"},
        BrokenFixture{"loop_to_root", {"elements.tree-each-once"}, "elements.tree-each-once", icon + " > next_list > entry 0",
                      "names element 0 (static image, resource 100) again, which " + fixture_gauge + " > elements_list > entry 0 names already"},
        BrokenFixture{"unterminated_next_list", {"elements.lists-terminated"}, "elements.lists-terminated", root + " > next_list",
                      "runs past the end of its section after 2 entries without a NULL terminator"},
        BrokenFixture{"wrong_gauge_header", {"elements.gauge-header"}, "elements.gauge-header", slider + " > gauge_header",
                      "not this gauge's header"},
        BrokenFixture{"read_only_element", {"elements.writable"}, "elements.writable", icon, "lies in a read-only section"},
        BrokenFixture{"host_owned_text_buffer", {"elements.host-owned-zero"}, "elements.host-owned-zero",
                      string_display + " > text_buffer", "in the module, but the host fills it"},
        BrokenFixture{"missing_bitmap", {"elements.bitmap-resource"}, "elements.bitmap-resource",
                      fixture_gauge + " > element 1 (icon, resource 999) > resource_id", "bitmap resource 999, which the module does not carry"},
        BrokenFixture{"four_bit_bitmap", {"elements.bitmap-resource"}, "elements.bitmap-resource",
                      fixture_gauge + " > element 1 (icon, resource 400) > resource_id", "has 4 bits per pixel; the host loads 8 and 24"},
        BrokenFixture{"string_without_char_count", {"elements.string-char-count"}, "elements.string-char-count",
                      string_display + " > char_count", "is 0"},
        BrokenFixture{"font_face_unterminated", {"elements.string-font-face-terminated"}, "elements.string-font-face-terminated",
                      string_display + " > font_face", "has no NUL within its 32 bytes"},
        BrokenFixture{"unterminated_failures", {"failures.terminated"}, "failures.terminated",
                      slider + " > failure_records (shared by 2 elements)", "runs past the end of its section after 1 record"},
        BrokenFixture{"failure_third_word", {"failures.third-word-zero"}, "failures.third-word-zero",
                      slider + " > failure_records (shared by 2 elements) > record 0 > zero_word", "is 0x7, not 0"},
        BrokenFixture{"unbalanced_mouse", {"mouse.brackets-balanced"}, "mouse.brackets-balanced",
                      fixture_gauge + " > mouse record 5 (end of list)", "1 parent is still open (mouse record 0 (parent))"},
        BrokenFixture{"stray_end_parent", {"mouse.brackets-balanced"}, "mouse.brackets-balanced",
                      fixture_gauge + " > mouse record 6 (end of parent)", "no parent is open"},
        BrokenFixture{"mouse_without_eol", {"mouse.ends-with-eol"}, "mouse.ends-with-eol", mouse_table,
                      "runs past the end of its section after 6 records without an end-of-list record"},
        BrokenFixture{"child_event_and_function", {"mouse.child-event-xor-function"}, "mouse.child-event-xor-function",
                      fixture_gauge + " > mouse record 1 (child)", "carries both event_id 0x10144 and a mouse_function"},
        BrokenFixture{"child_event_below_host", {"mouse.child-event-id"}, "mouse.child-event-id",
                      fixture_gauge + " > mouse record 1 (child) > event_id", "below 0x10000"},
        BrokenFixture{"parent_with_flags", {"mouse.parent-no-flags-or-events"}, "mouse.parent-no-flags-or-events",
                      fixture_gauge + " > mouse record 0 (parent) > mouse_flags", "a parent reacts to no mouse action itself"},
        BrokenFixture{"dirty_end_record", {"mouse.end-records-clean"}, "mouse.end-records-clean",
                      fixture_gauge + " > mouse record 4 (end of parent) > help_id", "an end record carries only its type and cursor -1"},
        BrokenFixture{"pointer_outside", {"pointers.inside-module"}, "pointers.inside-module", slider + " > failure_records",
                      "points to 0x00000010, outside the module"},
        BrokenFixture{"callback_not_code", {"pointers.inside-module"}, "pointers.inside-module", icon + " > callback",
                      "which is not code of the module"},
        BrokenFixture{"exported_function", {"exports.only-linkage-and-import-table", "exports.no-functions"}, "exports.no-functions",
                      "exports > \"fixture_exported_function@0\"", "points to code"}),
    [](const testing::TestParamInfo<BrokenFixture>& info) { return std::string(info.param.variant); });

// The mend of a bitmap finding fits its fault: a resource the module lacks is
// added, one it carries in a form the host cannot read is saved again.
TEST(CheckBitmaps, TheFixSaysToAddAMissingBitmapAndToResaveAnUnreadableOne) {
    struct Case {
        const char* variant;
        const char* fix_part;
    };
    for (const Case& c : {Case{"missing_bitmap", "Add the bitmap to the module's resource script (`999 BITMAP"},
                          Case{"four_bit_bitmap", "Save bitmap 400 again uncompressed, at 8 or 24 bits per pixel"}}) {
        const Report report = checked(fixture_file(c.variant));
        const Finding* finding = finding_of(report, "elements.bitmap-resource");
        ASSERT_NE(finding, nullptr) << c.variant << "\n" << findings_text(report);
        EXPECT_NE(finding->fix.find(c.fix_part), std::string::npos) << c.variant << ": " << finding->fix;
    }
}

// The host's own fixture modules, read by a second pair of eyes: its good
// gauges pass, and each broken one fails on the rule it breaks.
struct HostFixture {
    const char* file;
    const char* failing_check; // empty: passes clean
};

class HostFixtures : public testing::TestWithParam<HostFixture> {};

TEST_P(HostFixtures, AgreeWithTheHost) {
    const std::string path = std::string(GAUGE_TEST_MODULE_DIR) + "/" + GetParam().file;
    SKIP_UNLESS_BUILT(path);
    const Report report = checked(path);
    const std::string expected = GetParam().failing_check;
    if (expected.empty()) {
        EXPECT_TRUE(report.findings.empty()) << findings_text(report);
    } else {
        EXPECT_NE(finding_of(report, expected), nullptr) << findings_text(report);
        EXPECT_EQ(report.exit_code(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, HostFixtures,
                         testing::Values(HostFixture{"Fixture610.gau", ""}, HostFixture{"Fixture700.gau", ""},
                                         HostFixture{"BrokenWrongId.gau", "linkage.module-id"},
                                         HostFixture{"BrokenHeaderVersion.gau", "header.version"},
                                         HostFixture{"BrokenUnterminatedList.gau", "elements.lists-terminated"},
                                         HostFixture{"BrokenUnbalancedMouse.gau", "mouse.brackets-balanced"},
                                         HostFixture{"BrokenMissingBitmap.gau", "elements.bitmap-resource"},
                                         HostFixture{"BrokenFourBitBitmap.gau", "elements.bitmap-resource"}),
                         [](const testing::TestParamInfo<HostFixture>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// ---------------------------------------------------------------------------
// Byte-patched and cut copies of Dravon.gau

// The file offset of the module-relative address `rva`.
size_t file_offset(const bench::pe::Image& image, uint32_t rva) {
    const bench::pe::Section* section = image.section_of(rva);
    return section != nullptr ? section->raw_offset + (rva - section->rva) : 0;
}

uint32_t word_at(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

struct Patch {
    const char* name;
    int linkage_word;       // 1-based word of Linkage to patch, or 0
    int header_word;        // 1-based word of the gauge header to patch, or 0
    uint32_t value;
    const char* check;
    const char* where;
    const char* what;
};

class PatchedDravon : public testing::TestWithParam<Patch> {};

TEST_P(PatchedDravon, ThePatchedWordIsNamed) {
    const Patch& p = GetParam();
    const std::string original = dist_file("Dravon.gau");
    SKIP_UNLESS_BUILT(original);
    std::string error;
    const auto image = bench::pe::read_file(original, error);
    ASSERT_TRUE(image) << error;
    const auto linkage = std::find_if(image->exports.begin(), image->exports.end(), [](const auto& e) { return e.name == "Linkage"; });
    ASSERT_NE(linkage, image->exports.end());

    std::vector<uint8_t> bytes = file_bytes(original);
    const size_t linkage_at = file_offset(*image, linkage->rva);
    size_t patch_at = linkage_at + 4 * (p.linkage_word - 1);
    if (p.header_word != 0) {
        const uint32_t header_va = word_at(bytes, linkage_at + 4 * 6);
        patch_at = file_offset(*image, header_va - image->image_base) + 4 * (p.header_word - 1);
    }
    ASSERT_GT(patch_at, 0u);
    ASSERT_LE(patch_at + 4, bytes.size());
    std::memcpy(bytes.data() + patch_at, &p.value, 4);
    ScratchFolder folder(std::string("patched_") + p.name);
    const std::string patched = folder.copy_of(original, "Dravon.gau");
    write_bytes(patched, bytes);

    const Report report = checked(patched);
    const Finding* finding = finding_of(report, p.check);
    ASSERT_NE(finding, nullptr) << findings_text(report);
    EXPECT_EQ(finding->where, p.where);
    EXPECT_NE(finding->what.find(p.what), std::string::npos) << finding->what;
    EXPECT_EQ(report.exit_code(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Words, PatchedDravon,
    testing::Values(Patch{"module_id", 1, 0, 0x12, "linkage.module-id", "Linkage > module_id", "is 0x12, not 0x13"},
                    Patch{"module_flags", 4, 0, 0x80, "linkage.flags-zero", "Linkage > module_flags", "is 0x80, not 0"},
                    Patch{"header_version", 0, 1, 650, "header.version", "gauge \"Dravon\" > gauge_header_version",
                          "is 650; the host knows versions 610 and 700"},
                    Patch{"element_list", 0, 3, 0x7FFF0000, "pointers.inside-module", "gauge \"Dravon\" > elements_list",
                          "points to 0x7FFF0000, outside the module"}),
    [](const testing::TestParamInfo<Patch>& info) { return std::string(info.param.name); });

// A module cut short, at every quarter of its length: the checker says in a
// sentence that it cannot read the file, or reports findings; it never crashes.
TEST(CheckDamagedFiles, ACutCopyOfDravonIsRefusedInOneSentence) {
    const std::string original = dist_file("Dravon.gau");
    SKIP_UNLESS_BUILT(original);
    const std::vector<uint8_t> bytes = file_bytes(original);
    ScratchFolder folder("cut");
    for (size_t quarter = 1; quarter <= 3; ++quarter) {
        const std::string cut = folder.copy_of(original, "cut" + std::to_string(quarter) + ".gau");
        write_bytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * quarter / 4)));
        std::string error;
        const auto report = check_module(cut, "", error);
        if (report) {
            EXPECT_EQ(report->exit_code(), 1) << format_text(*report);
        } else {
            EXPECT_EQ(error.rfind(cut, 0), 0u) << error;
            EXPECT_EQ(error.back(), '.') << error;
        }
    }
}

TEST(CheckDamagedFiles, ATextFileIsNotADll) {
    const std::string path = std::string(CHECK_SOURCE_FIXTURE_DIR) + "/not_a_module.gau";
    std::string error;
    EXPECT_FALSE(check_module(path, "", error).has_value());
    EXPECT_EQ(error, path + " is not a Windows DLL: it has no MZ header.");

    std::ostringstream out, err;
    EXPECT_EQ(bench::check::run_check({path}, out, err), 2);
    EXPECT_EQ(err.str(), "gaugebench check: " + path + " is not a Windows DLL: it has no MZ header.\n");

    std::ostringstream json, json_err;
    EXPECT_EQ(bench::check::run_check({"--json", path}, json, json_err), 2);
    EXPECT_NE(json.str().find("\"verdict\":\"unreadable\""), std::string::npos) << json.str();
}

TEST(CheckDamagedFiles, AMissingFileIsNamed) {
    const std::string path = std::string(CHECK_FIXTURE_DIR) + "/no_such_module.gau";
    std::string error;
    EXPECT_FALSE(check_module(path, "", error).has_value());
    EXPECT_EQ(error, path + " was not found.");
}

// A DLL that exports no module record is no gauge module: one sentence and
// exit 2, as every command says it, not a finding from every check.
TEST(CheckForeignDll, ADllWithoutLinkageIsRefusedInOneSentence) {
    for (const std::string& path : {dist_file("Audrel.dll"), std::string(GAUGE_TEST_MODULE_DIR) + "/NoLinkage.gau"}) {
        SKIP_UNLESS_BUILT(path);
        const std::string sentence = path + " exports no `Linkage` record, so it is no gauge module.";
        std::string error;
        EXPECT_FALSE(check_module(path, "", error).has_value());
        EXPECT_EQ(error, sentence);

        std::ostringstream out, err;
        EXPECT_EQ(bench::check::run_check({path}, out, err), 2);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), "gaugebench check: " + sentence + "\n");
    }
}

// ---------------------------------------------------------------------------
// The command: output, --only, --json, --list, usage

int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int code = bench::check::run_check(args, o, e);
    out = o.str();
    err = e.str();
    return code;
}

TEST(CheckCommand, PrintsOneLinePerFindingThenTheSummary) {
    const std::string path = fixture_file("wrong_module_id");
    std::string out, err;
    EXPECT_EQ(run({path}, out, err), 1);
    const std::regex finding(
        R"(error \[linkage\.module-id\] Linkage > module_id: is 0x14, not 0x13, [^\n]*\. Fix: Set module_id to GAUGE_MODULE_ID \(0x13\)\.\n)");
    EXPECT_TRUE(std::regex_search(out, finding)) << out;
    const std::string summary = std::to_string(bench::check::all_checks().size()) + " checks, 1 error, 0 warnings: " + path + " fails\n";
    EXPECT_TRUE(out.ends_with(summary)) << out;
}

TEST(CheckCommand, OnlyRunsTheNamedCheck) {
    std::string out, err;
    EXPECT_EQ(run({"--only", "linkage.module-id", fixture_file("wrong_module_id")}, out, err), 1);
    EXPECT_TRUE(out.ends_with("1 check, 1 error, 0 warnings: " + fixture_file("wrong_module_id") + " fails\n")) << out;
    EXPECT_EQ(run({"--only=mouse.brackets-balanced", fixture_file("wrong_module_id")}, out, err), 0) << out;
    EXPECT_TRUE(out.ends_with("1 check, 0 errors, 0 warnings: " + fixture_file("wrong_module_id") + " passes\n")) << out;
}

// A check run alone on a module whose records cannot all be reached has seen
// only part of them, and says so instead of passing.
TEST(CheckCommand, OnlySaysWhenItCouldNotSeeEveryRecord) {
    std::string out, err;
    const std::string path = fixture_file("unterminated_next_list");
    EXPECT_EQ(run({"--only", "elements.string-char-count", path}, out, err), 1);
    EXPECT_NE(out.find("note [elements.string-char-count] saw only part of the module"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with(": " + path + " cannot be fully checked\n")) << out;
}

// A check that cannot run because the module lacks what it reads says why,
// and the module is not said to pass.
TEST(CheckCommand, OnlyOnAModuleWithoutTheRecordSaysItCannotRun) {
    const std::string path = fixture_file("callback_and_table_missing");
    std::string out, err;
    EXPECT_EQ(run({"--only", "mouse.brackets-balanced", path}, out, err), 0);
    EXPECT_NE(out.find("skip [mouse.brackets-balanced] cannot run: no gauge's mouse-area table was found."),
              std::string::npos)
        << out;
    EXPECT_TRUE(out.ends_with("0 checks, 0 errors, 0 warnings, 1 skipped: " + path + " passes\n")) << out;
}

TEST(CheckCommand, JsonCarriesTheVerdictAndEveryFinding) {
    std::string out, err;
    EXPECT_EQ(run({"--json", fixture_file("missing_bitmap")}, out, err), 1);
    EXPECT_TRUE(out.starts_with("{\"module\":")) << out;
    EXPECT_TRUE(out.ends_with("]}\n")) << out;
    EXPECT_NE(out.find("\"verdict\":\"fails\""), std::string::npos) << out;
    EXPECT_NE(out.find("{\"name\":\"elements.bitmap-resource\",\"status\":\"fail\"}"), std::string::npos) << out;
    EXPECT_NE(out.find("\"where\":\"gauge \\\"Fixture\\\" > element 1 (icon, resource 999) > resource_id\""), std::string::npos) << out;
}

TEST(CheckCommand, ListGivesEveryCheckWithItsSentence) {
    std::string out, err;
    EXPECT_EQ(run({"--list"}, out, err), 0);
    std::istringstream lines(out);
    std::string line;
    size_t count = 0;
    for (; std::getline(lines, line); ++count) {
        ASSERT_LT(count, bench::check::all_checks().size());
        const auto& check = bench::check::all_checks()[count];
        EXPECT_TRUE(line.starts_with(check.name + " ")) << line;
        EXPECT_TRUE(line.ends_with(check.description)) << line;
        EXPECT_TRUE(check.description.ends_with(".")) << check.description;
    }
    EXPECT_EQ(count, bench::check::all_checks().size());
}

struct UsageCase {
    std::vector<std::string> args;
    const char* sentence;
};

class CheckUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CheckUsage, IsRefusedWithExitTwo) {
    std::string out, err;
    EXPECT_EQ(run(GetParam().args, out, err), 2);
    EXPECT_TRUE(err.starts_with(std::string("gaugebench check: ") + GetParam().sentence + "\n")) << err;
    EXPECT_TRUE(out.empty()) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckUsage,
    testing::Values(UsageCase{{}, "check takes one module file."},
                    UsageCase{{"--verbose", "x.gau"}, "Unknown option '--verbose'."},
                    UsageCase{{"--only", "no.such-check", "x.gau"}, "There is no check named 'no.such-check'; `gaugebench check --list` lists them."},
                    UsageCase{{"--only"}, "--only needs a value (NAME)."},
                    UsageCase{{"a.gau", "b.gau"}, "check takes one module file; 'b.gau' is one too many."},
                    UsageCase{{"--list", "x.gau"}, "--list lists the checks and takes no module; to see a module's "
                                                   "gauges, elements and mouse areas, give `gaugebench run x.gau --list`."}));

} // namespace
