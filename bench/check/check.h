// `gaugebench check MODULE.gau`: validates a gauge module's records against
// the host's gauge interface before anything of the module runs. The module is
// mapped without running its library entry and without resolving its imports;
// every pointer is checked before it is followed and every walk is bounded, so
// a broken module gives findings, never a crash or a hang.
//
// Each check has a stable name (`--list` prints them with a sentence each);
// each finding names the record and field, says what is wrong and how to mend
// it, with a severity.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "bench/tool/command.h"

namespace bench::check {

// The command, with the words after "check":
//     check [--json] [--only NAME] MODULE.gau
//     check --list
// Prints the report to `out` (usage errors and unreadable files to `err`).
// Returns 0 when the module passes, 1 when it has errors (or, with --only,
// when the check could not see all of the records), 2 for a usage error or a
// file that cannot be read at all.
extern const tool::CommandForm check_form;
int run_check(const tool::Arguments& args, std::ostream& out, std::ostream& err);

enum class Severity { error, warning };

struct Finding {
    Severity severity = Severity::error;
    std::string check; // e.g. "mouse.brackets-balanced"
    std::string where; // e.g. gauge "Dravon" > element 2 (icon, resource 200) > next_list
    std::string what;  // what is wrong, no final full stop
    std::string fix;   // how to mend it, a sentence
};

struct CheckInfo {
    std::string name;
    std::string description; // one sentence
};
// Every check, in the order it runs.
const std::vector<CheckInfo>& all_checks();

enum class Status { pass, warn, fail, skip, incomplete };

struct CheckResult {
    std::string name;
    Status status = Status::pass;
    std::string reason; // for skip and incomplete: why
};

// What the walk reached of one gauge, so a report says what it checked.
struct GaugeSummary {
    std::string gauge;      // gauge "Dravon", or gauge 0
    uint32_t version = 0;
    int elements = 0;
    int failure_lists = 0;
    int mouse_records = 0;  // 0 when no table was found
    std::string mouse_named_by; // "mouse_rect", "install_routine" or empty
};

struct Report {
    std::string module;           // the path as given
    std::vector<GaugeSummary> gauges;
    std::vector<CheckResult> results;
    std::vector<Finding> findings; // in check order
    // Parts of the records the checks could not reach (each also reported as
    // an error by the check it breaks); with `only`, they make the result
    // incomplete.
    std::vector<std::string> unreached;
    bool only = false;             // one check was selected

    int errors() const;
    int warnings() const;
    int checks_run() const; // not skipped
    int skipped() const;
    // "passes", "fails", or (one selected check that could not see all the
    // records) "cannot be fully checked".
    std::string verdict() const;
    int exit_code() const; // 0 passes, 1 otherwise
};

// Checks the module at `path`; `only` selects one check by name. Returns
// nothing and sets `error` to one sentence when the file cannot be read at
// all (missing, not a DLL, 64-bit, a program, already loaded here) or
// `only` names no check.
std::optional<Report> check_module(const std::string& path, const std::string& only, std::string& error);

// The text report: one line per finding,
//     error [check-name] where: what. Fix: how.
// then a line per gauge saying what was checked, then
// `N checks, E errors, W warnings: <module> <verdict>`.
std::string format_text(const Report& report);
// The machine-readable report, one JSON object.
std::string format_json(const Report& report);
// `--list`: every check and its sentence, one per line.
std::string format_list();

} // namespace bench::check
