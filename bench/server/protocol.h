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
#include <string>

#include <nlohmann/json.hpp>

namespace live {

using Json = nlohmann::json;

// Bounds of what a page may send.
constexpr size_t max_message_bytes = 64 * 1024;     // one WebSocket message
constexpr size_t max_rules_bytes = 16 * 1024;       // the rules text
constexpr double messages_per_second = 200;         // sustained, per page
constexpr double message_burst = 400;               // messages a page may send at once
constexpr size_t max_pages = 64;                    // pages open at the same time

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

// The reply a page gets for a message that was refused.
std::string error_reply(const std::string& message);

// The list of commands with their fields, for the error of an unknown one.
std::string command_summary();

} // namespace live
