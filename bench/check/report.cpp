// Running the checks and reporting: the text and JSON reports, the check
// list, and the command line.
#include <algorithm>
#include <ostream>
#include <sstream>

#include "bench/check/check.h"
#include "bench/check/checks.h"
#include "bench/check/module_image.h"
#include "bench/records/walk.h"
#include "bench/tool/command.h"
#include "bench/tool/error.h"
#include "bench/tool/exit_codes.h"
#include "bench/tool/text.h"

namespace bench::check {
namespace {

using tool::counted;
using tool::json_string;
using tool::with_full_stop;

const char* severity_name(Severity severity) { return severity == Severity::error ? "error" : "warning"; }

const char* status_name(Status status) {
    switch (status) {
    case Status::pass: return "pass";
    case Status::warn: return "warn";
    case Status::fail: return "fail";
    case Status::skip: return "skip";
    case Status::incomplete: return "incomplete";
    }
    return "?";
}

const CheckDefinition* definition_named(const std::string& name) {
    for (const CheckDefinition& check : check_definitions()) {
        if (name == check.name) return &check;
    }
    return nullptr;
}

std::string no_check_named(const std::string& name) {
    return "There is no check named '" + name + "'; `gaugebench check --list` lists them.";
}

Status status_of(const std::vector<Finding>& findings, size_t first) {
    Status status = Status::pass;
    for (size_t i = first; i < findings.size(); ++i) {
        if (findings[i].severity == Severity::error) return Status::fail;
        status = Status::warn;
    }
    return status;
}

std::vector<GaugeSummary> summaries(const Model& model) {
    std::vector<GaugeSummary> out;
    for (const Gauge& gauge : model.gauges) {
        if (!gauge.readable) continue;
        out.push_back({.gauge = gauge.where,
                       .version = gauge.version(),
                       .elements = static_cast<int>(gauge.elements.size()),
                       .failure_lists = static_cast<int>(gauge.failure_lists.size()),
                       .mouse_records = gauge.mouse ? static_cast<int>(gauge.mouse->records.size()) : 0,
                       .mouse_named_by = gauge.mouse ? gauge.mouse->named_by : ""});
    }
    return out;
}

std::string summary_line(const GaugeSummary& g) {
    std::string line = "checked " + g.gauge + " (version " + std::to_string(g.version) + "): " +
                       counted(g.elements, "element", "elements") + ", " + counted(g.failure_lists, "failure list", "failure lists");
    if (g.mouse_named_by.empty()) return line + ", no mouse-area table found";
    return line + ", " + counted(g.mouse_records, "mouse-area record", "mouse-area records") + " (table named by " + g.mouse_named_by + ")";
}

// Each reason for skipping, with how many checks it skipped, in check order.
std::vector<std::pair<std::string, int>> skip_reasons(const Report& report) {
    std::vector<std::pair<std::string, int>> reasons;
    for (const CheckResult& r : report.results) {
        if (r.status != Status::skip) continue;
        auto it = std::find_if(reasons.begin(), reasons.end(), [&](const auto& p) { return p.first == r.reason; });
        if (it == reasons.end()) {
            reasons.emplace_back(r.reason, 1);
        } else {
            ++it->second;
        }
    }
    return reasons;
}

} // namespace

const std::vector<CheckInfo>& all_checks() {
    static const std::vector<CheckInfo> infos = [] {
        std::vector<CheckInfo> out;
        for (const CheckDefinition& check : check_definitions()) out.push_back({check.name, check.description});
        return out;
    }();
    return infos;
}

int Report::errors() const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::error; }));
}

int Report::warnings() const { return static_cast<int>(findings.size()) - errors(); }

int Report::skipped() const {
    return static_cast<int>(std::count_if(results.begin(), results.end(), [](const CheckResult& r) { return r.status == Status::skip; }));
}

int Report::checks_run() const { return static_cast<int>(results.size()) - skipped(); }

std::string Report::verdict() const {
    if (errors() > 0) return "fails";
    const bool partial = std::any_of(results.begin(), results.end(),
                                     [](const CheckResult& r) { return r.status == Status::incomplete || r.status == Status::skip; });
    if (only && partial && !unreached.empty()) return "cannot be fully checked";
    return "passes";
}

int Report::exit_code() const { return verdict() == "passes" ? 0 : 1; }

std::optional<Report> check_module(const std::string& path, const std::string& only, std::string& error) {
    if (!only.empty() && definition_named(only) == nullptr) {
        error = no_check_named(only);
        return std::nullopt;
    }
    auto image = ModuleImage::map(path, error);
    if (!image) return std::nullopt;
    const Model model = records::walk_module(image->memory(), path);
    // Without the module record every check would report its absence.
    if (auto refusal = records::not_a_gauge_module(model, path)) {
        error = *refusal;
        return std::nullopt;
    }

    Report report{.module = path, .gauges = summaries(model), .unreached = model.unreached, .only = !only.empty()};
    for (const CheckDefinition& check : check_definitions()) {
        if (!only.empty() && only != check.name) continue;
        CheckResult result{.name = check.name};
        result.reason = missing_for(check.needs, model);
        if (!result.reason.empty()) {
            result.status = Status::skip;
        } else {
            const size_t first = report.findings.size();
            Sink sink(result.name, report.findings);
            check.run(model, sink);
            result.status = status_of(report.findings, first);
            if (report.only && result.status != Status::fail && !model.unreached.empty()) {
                result.status = Status::incomplete;
                result.reason = "part of the records cannot be reached: " + model.unreached.front();
            }
        }
        report.results.push_back(result);
    }
    return report;
}

std::string format_text(const Report& report) {
    std::ostringstream out;
    for (const Finding& f : report.findings) {
        out << severity_name(f.severity) << " [" << f.check << "] " << f.where << ": " << f.what << ". Fix: " << with_full_stop(f.fix) << "\n";
    }
    if (report.only) {
        for (const CheckResult& r : report.results) {
            if (r.status == Status::skip) out << "skip [" << r.name << "] cannot run: " << with_full_stop(r.reason) << "\n";
            if (r.status == Status::incomplete) {
                out << "note [" << r.name << "] saw only part of the module: " << with_full_stop(r.reason)
                    << " Run without --only to see every finding.\n";
            }
        }
    } else {
        for (const auto& [reason, count] : skip_reasons(report)) {
            out << "note: " << counted(count, "check was", "checks were") << " skipped because " << reason << ".\n";
        }
    }
    for (const GaugeSummary& gauge : report.gauges) out << summary_line(gauge) << "\n";
    out << counted(report.checks_run(), "check", "checks") << ", " << counted(report.errors(), "error", "errors") << ", "
        << counted(report.warnings(), "warning", "warnings");
    if (report.skipped() > 0) out << ", " << report.skipped() << " skipped";
    out << ": " << report.module << " " << report.verdict() << "\n";
    return out.str();
}

std::string format_json(const Report& report) {
    std::ostringstream out;
    out << "{\"module\":" << json_string(report.module) << ",\"verdict\":" << json_string(report.verdict())
        << ",\"checks_run\":" << report.checks_run() << ",\"errors\":" << report.errors() << ",\"warnings\":" << report.warnings()
        << ",\"skipped\":" << report.skipped() << ",\n \"gauges\":[";
    for (size_t i = 0; i < report.gauges.size(); ++i) {
        const GaugeSummary& g = report.gauges[i];
        out << (i == 0 ? "\n  " : ",\n  ") << "{\"gauge\":" << json_string(g.gauge) << ",\"version\":" << g.version
            << ",\"elements\":" << g.elements << ",\"failure_lists\":" << g.failure_lists << ",\"mouse_records\":" << g.mouse_records
            << ",\"mouse_named_by\":" << json_string(g.mouse_named_by) << "}";
    }
    out << "],\n \"checks\":[";
    for (size_t i = 0; i < report.results.size(); ++i) {
        const CheckResult& r = report.results[i];
        out << (i == 0 ? "\n  " : ",\n  ") << "{\"name\":" << json_string(r.name) << ",\"status\":" << json_string(status_name(r.status));
        if (!r.reason.empty()) out << ",\"reason\":" << json_string(r.reason);
        out << "}";
    }
    out << "],\n \"findings\":[";
    for (size_t i = 0; i < report.findings.size(); ++i) {
        const Finding& f = report.findings[i];
        out << (i == 0 ? "\n  " : ",\n  ") << "{\"severity\":" << json_string(severity_name(f.severity))
            << ",\"check\":" << json_string(f.check) << ",\"where\":" << json_string(f.where) << ",\"what\":" << json_string(f.what)
            << ",\"fix\":" << json_string(with_full_stop(f.fix)) << "}";
    }
    out << "]}\n";
    return out.str();
}

std::string format_list() {
    size_t width = 0;
    for (const CheckInfo& check : all_checks()) width = std::max(width, check.name.size());
    std::ostringstream out;
    for (const CheckInfo& check : all_checks()) {
        out << check.name << std::string(width + 2 - check.name.size(), ' ') << check.description << "\n";
    }
    return out.str();
}

const tool::CommandForm check_form = {
    .name = "check",
    .synopses = {"[--json] [--only NAME] MODULE.gau", "[--only NAME] PANEL.panel", "--list"},
    .summary = "Validates a gauge module's records without running any of its code.",
    .options = {{"--json", nullptr, "print a machine-readable report instead of text"},
                {"--only", "NAME", "run the one check NAME (see --list)"},
                {"--list", nullptr, "list every check with what it verifies"}},
    .min_arguments = 0,
    .max_arguments = 1,
    .arguments_rule = "check takes one module file",
    .exit_status = "0 the module passes, 1 it has errors, 2 a usage error or a file that cannot be read.",
};

int run_check(const tool::Arguments& args, std::ostream& out, std::ostream& err) {
    return tool::run_subcommand(check_form, args, out, err, [&](const tool::CommandLine& line) {
        if (line.has("--list")) {
            if (!line.positional.empty()) {
                throw tool::UsageError("--list lists the checks and takes no module; to see a module's gauges, elements "
                                       "and mouse areas, give `gaugebench run " + line.positional[0] + " --list`.");
            }
            out << format_list();
            return tool::exit_passed;
        }
        if (line.positional.empty()) throw tool::UsageError(std::string(check_form.arguments_rule) + ".");
        const std::string only = line.value("--only");
        if (line.has("--only") && definition_named(only) == nullptr) throw tool::UsageError(no_check_named(only));
        const std::string& module = line.positional[0];
        std::string error;
        const auto report = check_module(module, only, error);
        if (!report) {
            if (line.has("--json")) {
                out << "{\"module\":" << tool::json_string(module) << ",\"verdict\":\"unreadable\",\"error\":"
                    << tool::json_string(error) << "}\n";
            }
            throw Error(error);
        }
        out << (line.has("--json") ? format_json(*report) : format_text(*report));
        return report->exit_code();
    });
}

} // namespace bench::check
