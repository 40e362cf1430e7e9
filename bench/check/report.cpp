// Running the checks and reporting: the text and JSON reports, the check
// list, and the command line.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "bench/check/check.h"
#include "bench/check/checks.h"
#include "bench/check/module_image.h"
#include "bench/check/records.h"

namespace bench::check {
namespace {

constexpr int exit_usage = 2;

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

std::string counted(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

const CheckDefinition* definition_named(const std::string& name) {
    for (const CheckDefinition& check : check_definitions()) {
        if (name == check.name) return &check;
    }
    return nullptr;
}

Status status_of(const std::vector<Finding>& findings, size_t first) {
    Status status = Status::pass;
    for (size_t i = first; i < findings.size(); ++i) {
        if (findings[i].severity == Severity::error) return Status::fail;
        status = Status::warn;
    }
    return status;
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string with_full_stop(const std::string& sentence) {
    if (!sentence.empty() && sentence.back() == '.') return sentence;
    return sentence + ".";
}

const char* usage_text() {
    return "usage: gaugebench check [--json] [--only NAME] MODULE.gau\n"
           "       gaugebench check --list\n"
           "Validates a gauge module's records without running any of its code.\n"
           "  --json       print a machine-readable report instead of text\n"
           "  --only NAME  run the one check NAME (see --list)\n"
           "  --list       list every check with what it verifies\n"
           "Exit status: 0 the module passes, 1 it has errors, 2 usage error or unreadable file.\n";
}

struct Options {
    bool help = false;
    bool json = false;
    bool list = false;
    std::string only;
    std::string module;
};

// Parses the arguments after the command word; returns an error sentence.
std::string parse_options(const std::vector<std::string>& args, Options& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--only" || arg.starts_with("--only=")) {
            if (arg == "--only") {
                if (i + 1 >= args.size()) return "--only needs the name of a check.";
                options.only = args[++i];
            } else {
                options.only = arg.substr(std::string("--only=").size());
            }
            if (definition_named(options.only) == nullptr) {
                return "There is no check named '" + options.only + "'; `gaugebench check --list` lists them.";
            }
        } else if (arg.starts_with("-") && arg != "-") {
            return "Unknown option '" + arg + "'.";
        } else if (!options.module.empty()) {
            return "Give one module; '" + arg + "' is a second one.";
        } else {
            options.module = arg;
        }
    }
    if (!options.help && !options.list && options.module.empty()) return "Name the module to check.";
    return {};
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
        error = "There is no check named '" + only + "'; `gaugebench check --list` lists them.";
        return std::nullopt;
    }
    auto image = ModuleImage::map(path, error);
    if (!image) return std::nullopt;
    const Model model = walk_module(*image, path);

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

int run_check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    if (std::string problem = parse_options(args, options); !problem.empty()) {
        err << "gaugebench check: " << problem << "\n" << usage_text();
        return exit_usage;
    }
    if (options.help) {
        out << usage_text();
        return 0;
    }
    if (options.list) {
        out << format_list();
        return 0;
    }
    std::string error;
    const auto report = check_module(options.module, options.only, error);
    if (!report) {
        if (options.json) out << "{\"module\":" << json_string(options.module) << ",\"verdict\":\"unreadable\",\"error\":" << json_string(error) << "}\n";
        err << error << "\n";
        return exit_usage;
    }
    out << (options.json ? format_json(*report) : format_text(*report));
    return report->exit_code();
}

} // namespace bench::check

int run_check(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return bench::check::run_check(args, std::cout, std::cerr);
}
