#include "bench/server/serve_command.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "bench/scenario/rules.h"
#include "bench/server/live_host.h"
#include "bench/server/server.h"
#include "bench/tool/error.h"
#include "bench/tool/exit_codes.h"
#include "bench/tool/paths.h"
#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace live {

namespace fs = std::filesystem;
using namespace bench::tool;

namespace {

constexpr int32_t default_port = 8618;

// The host process that the server starts: not for users, and not in the usage.
const CommandForm live_host_form = {
    .name = "serve",
    .synopses = {"--live-host --channel HANDLE|--link PORT --work DIR [--gauge NAME] [--scenarios DIR] PANEL|MODULE"},
    .summary = "The host process of the live bench, started by `gaugebench serve` itself.",
    .options = {{"--live-host", nullptr, "be the host process"},
                {"--channel", "HANDLE", "the pipe to send messages on"},
                {"--link", "PORT", "under the debugger: the debugging session's port on 127.0.0.1, for messages and commands"},
                debug_option,
                {"--work", "DIR", "a folder for the loaded copies"},
                {"--gauge", "NAME", "the gauge of the module"},
                {"--scenarios", "DIR", "where recorded sessions are saved"},
                timeout_option,
                no_module_entries_option},
    .min_arguments = 1,
    .max_arguments = 1,
    .arguments_rule = "the host process takes one panel or module file",
    .exit_status = "0 the server went away, 3 the module crashed, trapped or hung.",
};

std::string page_folder() {
    char path[MAX_PATH * 2];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return (fs::path(std::string(path, length)).parent_path() / "page").string();
}

int run_host_process(const CommandLine& line) {
    LiveOptions options{line.positional[0], line.value("--gauge"), line.value("--scenarios", "scenarios"),
                        line.value("--work"), module_call_options(line)};
    ServerWays ways;
    if (line.has("--link")) {
        ways.link_port = static_cast<uint16_t>(whole_number_option(line, "--link", 0, 1, 65535));
    } else if (auto channel = parse_id(line.value("--channel"))) {
        ways.channel = reinterpret_cast<void*>(static_cast<uintptr_t>(*channel));
    }
    if ((ways.channel == nullptr && ways.link_port == 0) || options.work.empty()) {
        throw UsageError("the host process needs --channel or --link, and --work.");
    }
    return run_live_host(options, ways);
}

// The event rules file, its bad lines refused as parse_event_rules says.
std::string read_rules(const std::string& path) {
    const std::string text = bench::tool::read_text_file(path, "rules file");
    gaugebench::EventRules parsed = gaugebench::parse_event_rules(text);
    for (const gaugebench::ParseError& bad : parsed.errors) throw bench::Error(bench::tool::located(path, bad.line, bad.message));
    return text;
}

int serve_files(const CommandLine& line, std::ostream& out, std::ostream& err) {
    ServeOptions options;
    options.module = line.positional[0];
    bench::tool::check_input_file(options.module, "gauge module");
    options.gauge = line.value("--gauge");
    options.scenarios = line.value("--scenarios", "scenarios");
    bench::tool::check_folder(options.scenarios, "folder of recorded sessions");
    options.listen = line.value("--listen", "127.0.0.1");
    options.port = static_cast<uint16_t>(whole_number_option(line, "--port", default_port, 0, 65535));
    options.page_folder = page_folder();
    if (line.has("--rules")) {
        err << "note: serve's --rules is now --event-rules (the simulator's event rules, `rule` lines; a gauge's "
               "own rules are stress's --rules); it is read as --event-rules.\n";
    }
    const std::string event_rules = line.value("--event-rules", line.value("--rules"));
    if (!event_rules.empty()) options.rules = read_rules(event_rules);
    options.calls = module_call_options(line);
    options.until_input_ends = line.has("--until-input-ends");
    return serve(options, out, err);
}

} // namespace

const CommandForm serve_form = {
    .name = "serve",
    .synopses = {"PANEL.panel|MODULE.gau [--gauge NAME] [--event-rules FILE] [--port N] [--listen ADDRESS] [--scenarios DIR] "
                 "[--until-input-ends]"},
    .summary = "The live bench: the panel or gauge running in a web page, drawn live, clicked and dragged, its "
               "variables, rules, failures and events open, reloaded when a module file changes, and a session "
               "recorded as a scenario (docs/live-bench.md).",
    .options = {{"--gauge", "NAME", "the gauge of the module to serve (default: its first)"},
                {"--port", "N", "the port, 0 for any free one (default 8618); the URL is printed"},
                {"--listen", "ADDRESS", "the address to listen on (default 127.0.0.1; any other is reachable from "
                                        "elsewhere: the printed address then carries a token that every request "
                                        "needs)"},
                {"--event-rules", "FILE", "event rules in force from the start: `rule` lines of the scenario language"},
                {"--rules", "FILE", "the former name of --event-rules, still read"},
                {"--until-input-ends", nullptr, "stop when standard input ends, as on Ctrl-C (for a program that "
                                                "starts the bench: closing its end of the pipe stops it cleanly)"},
                {"--scenarios", "DIR", "where recorded sessions are saved (default scenarios/; references go to "
                                       "references/ beside it)"},
                timeout_option,
                no_module_entries_option},
    .min_arguments = 1,
    .max_arguments = 1,
    .arguments_rule = "serve takes one panel file or module file",
    .exit_status = "serves until Ctrl-C (or the end of standard input, with --until-input-ends), then 0; 2 a usage "
                   "error, a file that cannot be read or a port that cannot be used.",
};

int serve_command(const Arguments& args, std::ostream& out, std::ostream& err) {
    if (!args.empty() && args[0] == "--live-host") {
        return run_subcommand(live_host_form, args, out, err, [](const CommandLine& line) { return run_host_process(line); });
    }
    return run_subcommand(serve_form, args, out, err,
                          [&](const CommandLine& line) { return serve_files(line, out, err); });
}

} // namespace live
