// The live bench's messages. A page sends commands as JSON objects, one per
// WebSocket text message ({"cmd": "click", "x": 13, "y": 12}); the server
// checks each against the command table below before anything acts on it, so
// a malformed or hostile message gets an error reply and goes no further.
// The checked command, in the same JSON form with every field normalised,
// is what the host process receives, one per line.
//
// Numbers as the scenario language writes them: identifiers are whole
// numbers 0 to 0xFFFFFFFF or "0x..." strings; variable values are numbers or
// strings that spell every IEEE value ("nan", "-inf", "-0").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace live {

using Json = nlohmann::json;

// Bounds of what a page may send.
constexpr size_t max_message_bytes = 64 * 1024;     // one WebSocket message
constexpr size_t max_rules_bytes = 16 * 1024;       // the rules text
constexpr double messages_per_second = 200;         // sustained, per page
constexpr double message_burst = 400;               // messages a page may send at once
constexpr size_t max_pages = 64;                    // pages open at the same time

// Every message a page is sent, by its "type" (pictures go as binary
// messages, framing.h). The page handles exactly these, and a test holds it
// to that (tests/server/message_types_test.py).
inline constexpr const char* message_types[] = {
    "hello",    // the panel or module, its gauges, size, failure keys, the files a reload changed
    "status",   // the host's frame, running, paused, recording, a recording to save, failures on, night
    "vars",     // every variable a gauge has read or a page set, its value and its slider range if known
    "events",   // events sent since the last report
    "sounds",   // sound-library calls since the last report
    "hover",    // the cursor and help id under the pointer (to the asking page)
    "rules",    // the rules in force, or the bad lines of a refused rules text
    "fault",    // a fault of the gauge the host met; the gauge stops until reload
    "crashed",  // the host process ended: the crash sentence
    "refused",  // a changed module file that is not a good gauge module, with check's findings
    "marked",   // a mark added to the recording (to the asking page)
    "recorded", // the recording stopped (to the asking page)
    "saved",    // a recorded session written as a scenario
    "error",    // a command that could not be done (to the asking page)
    "debugger", // the debug action's state: starting, waiting (how to attach), attached, stopped, running, off
};

// What a page that opens is shown first: the latest message of each of these types.
inline constexpr const char* replayed_types[] = {"hello", "rules",   "status",  "vars",
                                                 "fault", "crashed", "refused", "debugger"};

// A command as checked: `json` holds "cmd" and the command's fields, each of
// its kind (identifiers and values as numbers and value strings).
struct Command {
    std::string name;
    Json json;
};

// The command in `text`, or empty with `error` set to one sentence that names
// the command and field ("`click` needs a whole number `x` from -100000 to
// 100000").
std::optional<Command> parse_command(const std::string& text, std::string& error);

// `json` as text; text that is not UTF-8 is replaced, never thrown about.
std::string dump(const Json& json);

// Every type of message a page is sent is built by its builder here, and
// only there (a test holds the sources to it), so each type's fields are
// written down once.
//   hello: what is loaded, shown first by every page;
struct Hello {
    std::string module;      // the module or panel file as the user named it
    bool panel = false;      // whether `module` is a panel file
    std::string gauge;       // the one gauge's name, or the module's stem for several
    Json gauges;             // [{name, x, y, width, height}] in panel pixels
    int width = 0, height = 0;
    std::string file_time;   // when `module` last changed
    Json reloaded;           // [{file, time}] the files whose change brought this load
    std::string sound_folder;
    std::vector<uint32_t> failure_keys;
    std::string rules;       // the rules text in force
    bool recordable = false; // whether a session can be recorded now
    bool sound = false;      // whether the sound library is loaded
};
Json hello_message(const Hello& hello);
//   status: the host's frame and its switches;
struct Status {
    uint64_t frame = 0;
    bool running = false, paused = false;
    bool recording = false; // a session is being recorded
    bool saveable = false;  // a recording, going on or stopped, waits to be saved
    std::set<uint32_t> failures; // the failure keys switched on
    bool night = false;
};
Json status_message(const Status& status);
//   vars: [{id, value, read, range?}], every variable a gauge read or a page set;
Json vars_message(const Json& vars);
//   events: the events sent since the last report;
Json events_message(const Json& events);
//   sounds: the sound-library calls since the last report, at `frame`;
Json sounds_message(uint64_t frame, const std::vector<std::string>& calls);
//   hover: what is under the pointer at (`x`, `y`), for the page that asked;
struct Hover {
    int x = 0, y = 0;
    std::string gauge;  // the gauge under the pointer, or empty
    bool over = false;  // whether the pointer is over a mouse area
    std::string cursor; // the cursor's name
    std::string help;   // the help id, in hexadecimal
};
Json hover_message(const Hover& hover);
//   rules: the rules text in force (`count` rules), or one refused for its `bad_lines`;
Json rules_message(const std::string& text, const Json& bad_lines, size_t count);
//   fault: a fault of the gauge the host met;
Json fault_message(const std::string& sentence);
//   crashed: the host process ended with `exit_code`, in one sentence;
Json crashed_message(uint32_t exit_code, const std::string& sentence);
//   refused: a changed module file check refused, with its findings;
Json refused_message(const std::string& file_time, const std::string& sentence, const std::string& findings);
//   marked: a mark `name` added to the recording, now `lines` long;
Json marked_message(const std::string& name, size_t lines);
//   recorded: the recording stopped at `lines` lines;
Json recorded_message(size_t lines);
//   saved: the recording written as `scenario` with its `references`, and the command that replays it;
Json saved_message(const std::string& scenario, const Json& references, size_t lines, const std::string& run);
//   error: a command that could not be done, in one sentence;
Json error_message(const std::string& sentence);
//   debugger: the debug action's `state`, with how to attach (`attach`, or null) once ready.
Json debugger_message(const std::string& state, bool debugging, const std::string& sentence, uint64_t stops,
                      const Json& attach);

// The reply a page gets for a message that was refused.
std::string error_reply(const std::string& message);

// The list of commands with their fields, for the error of an unknown one.
std::string command_summary();

} // namespace live
