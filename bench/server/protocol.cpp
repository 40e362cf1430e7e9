#include "bench/server/protocol.h"

#include <vector>

#include "bench/language/scenario.h"
#include "bench/tool/paths.h"
#include "bench/tool/values.h"

namespace live {

namespace {

enum class Kind { coordinate, id, value, flag, button, text, name };

struct Field {
    const char* name;
    Kind kind;
    bool required = true;
};

struct CommandForm {
    const char* name;
    std::vector<Field> fields;
};

// Every command a page may send.
const std::vector<CommandForm>& command_forms() {
    static const std::vector<CommandForm> forms = {
        {"set", {{"var", Kind::id}, {"value", Kind::value}}},
        {"click", {{"x", Kind::coordinate}, {"y", Kind::coordinate}, {"button", Kind::button, false}}},
        {"press", {{"x", Kind::coordinate}, {"y", Kind::coordinate}}},
        {"move", {{"x", Kind::coordinate}, {"y", Kind::coordinate}}},
        {"release", {}},
        {"hover", {{"x", Kind::coordinate}, {"y", Kind::coordinate}}},
        {"failure", {{"key", Kind::id}, {"on", Kind::flag}}},
        {"lighting", {{"night", Kind::flag}}},
        {"rules", {{"text", Kind::text}}},
        {"pause", {}},
        {"resume", {}},
        {"step", {}},
        {"record", {{"on", Kind::flag}}},
        {"mark", {{"name", Kind::name}}},
        {"save", {{"name", Kind::name}}},
        // The server's own: the host process restarted under the debugger, or without it again.
        {"debug", {{"on", Kind::flag}}},
        // The server's own: the picture whole, for a page that lost track of what it has drawn.
        {"redraw", {}},
    };
    return forms;
}

std::string kind_text(Kind kind) {
    switch (kind) {
    case Kind::coordinate:
        return "a whole number from " + std::to_string(-gaugebench::max_coordinate) + " to " +
               std::to_string(gaugebench::max_coordinate);
    case Kind::id: return "an identifier 0 to 0xFFFFFFFF (a whole number or a \"0x...\" string)";
    case Kind::value: return "a variable value (a number, or a string such as \"nan\" or \"-0\")";
    case Kind::flag: return "true or false";
    case Kind::button: return "\"left\" or \"right\"";
    case Kind::text: return "a text of at most " + std::to_string(max_rules_bytes) + " bytes";
    case Kind::name:
        return std::string("a name of ") + bench::tool::file_name_rule +
               ", and not a Windows device's (nul, con, aux, prn, com1 to com9, lpt1 to lpt9, conin$, conout$)";
    }
    return "";
}

// The name becomes a file name: of the scenario, of a reference picture.
bool valid_name(const std::string& name) {
    return bench::tool::follows_file_name_rule(name) && !bench::tool::device_named_by(name);
}

// The field's value in its normal form, or null when it is not of its kind.
Json normalised(Kind kind, const Json& value) {
    switch (kind) {
    case Kind::coordinate:
        if (value.is_number_integer() && value.get<int64_t>() >= -gaugebench::max_coordinate &&
            value.get<int64_t>() <= gaugebench::max_coordinate) {
            return value.get<int64_t>();
        }
        return nullptr;
    case Kind::id:
        if (value.is_number_unsigned() && value.get<uint64_t>() <= 0xFFFFFFFFu) return value.get<uint64_t>();
        if (value.is_string()) {
            if (auto id = bench::tool::parse_id(value.get<std::string>())) return *id;
        }
        return nullptr;
    case Kind::value:
        if (value.is_number()) return bench::tool::format_value(value.get<double>());
        if (value.is_string()) {
            if (auto parsed = bench::tool::parse_value(value.get<std::string>())) return bench::tool::format_value(*parsed);
        }
        return nullptr;
    case Kind::flag:
        if (value.is_boolean()) return value;
        return nullptr;
    case Kind::button:
        if (value.is_string() && (value == "left" || value == "right")) return value;
        return nullptr;
    case Kind::text:
        if (value.is_string() && value.get<std::string>().size() <= max_rules_bytes) return value;
        return nullptr;
    case Kind::name:
        if (value.is_string() && valid_name(value.get<std::string>())) return value;
        return nullptr;
    }
    return nullptr;
}

const CommandForm* form_named(const std::string& name) {
    for (const CommandForm& form : command_forms()) {
        if (name == form.name) return &form;
    }
    return nullptr;
}

} // namespace

std::string command_summary() {
    std::string summary;
    for (const CommandForm& form : command_forms()) summary += (summary.empty() ? "" : ", ") + std::string(form.name);
    return summary;
}

std::optional<Command> parse_command(const std::string& text, std::string& error) {
    if (text.size() > max_message_bytes) {
        error = "a message may have at most " + std::to_string(max_message_bytes) + " bytes";
        return std::nullopt;
    }
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded()) {
        error = "the message is not JSON: send one object such as {\"cmd\": \"click\", \"x\": 13, \"y\": 12}";
        return std::nullopt;
    }
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
        error = "a message is a JSON object with a \"cmd\" string, such as {\"cmd\": \"pause\"}";
        return std::nullopt;
    }
    std::string name = message["cmd"].get<std::string>();
    const CommandForm* form = form_named(name);
    if (!form) {
        error = "unknown command \"" + name.substr(0, 64) + "\"; the commands are " + command_summary();
        return std::nullopt;
    }
    Command command{name, Json{{"cmd", name}}};
    for (auto& [key, value] : message.items()) {
        if (key == "cmd") continue;
        bool known = false;
        for (const Field& field : form->fields) known = known || key == field.name;
        if (!known) {
            error = "`" + name + "` has no field \"" + key.substr(0, 64) + "\"";
            return std::nullopt;
        }
    }
    for (const Field& field : form->fields) {
        if (!message.contains(field.name)) {
            if (!field.required) continue;
            error = "`" + name + "` needs `" + field.name + "`, " + kind_text(field.kind);
            return std::nullopt;
        }
        Json value = normalised(field.kind, message[field.name]);
        if (value.is_null()) {
            error = "`" + name + "` needs `" + field.name + "` to be " + kind_text(field.kind);
            return std::nullopt;
        }
        command.json[field.name] = value;
    }
    return command;
}

std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json hello_message(const Hello& hello) {
    return {{"type", "hello"},
            {"module", hello.module},
            {"panel", hello.panel},
            {"gauge", hello.gauge},
            {"gauges", hello.gauges},
            {"width", hello.width},
            {"height", hello.height},
            {"file_time", hello.file_time},
            {"reloaded", hello.reloaded},
            {"sound_folder", hello.sound_folder},
            {"failure_keys", hello.failure_keys},
            {"rules", hello.rules},
            {"recordable", hello.recordable},
            {"sound", hello.sound}};
}

Json status_message(const Status& status) {
    return {{"type", "status"},
            {"frame", status.frame},
            {"running", status.running},
            {"paused", status.paused},
            {"recording", status.recording},
            {"saveable", status.saveable},
            {"failures", status.failures},
            {"night", status.night}};
}

Json vars_message(const Json& vars) { return {{"type", "vars"}, {"vars", vars}}; }

Json events_message(const Json& events) { return {{"type", "events"}, {"events", events}}; }

Json sounds_message(uint64_t frame, const std::vector<std::string>& calls) {
    return {{"type", "sounds"}, {"frame", frame}, {"calls", calls}};
}

Json hover_message(const Hover& hover) {
    return {{"type", "hover"},
            {"x", hover.x},
            {"y", hover.y},
            {"gauge", hover.gauge},
            {"over", hover.over},
            {"cursor", hover.cursor},
            {"help", hover.help}};
}

Json rules_message(const std::string& text, const Json& bad_lines, size_t count) {
    Json message = {{"type", "rules"}, {"ok", bad_lines.empty()}, {"text", text}};
    if (bad_lines.empty()) {
        message["count"] = count;
    } else {
        message["errors"] = bad_lines;
    }
    return message;
}

Json fault_message(const std::string& sentence) { return {{"type", "fault"}, {"message", sentence}}; }

Json crashed_message(uint32_t exit_code, const std::string& sentence) {
    return {{"type", "crashed"}, {"exit_code", exit_code}, {"message", sentence}};
}

Json refused_message(const std::string& file_time, const std::string& sentence, const std::string& findings) {
    return {{"type", "refused"}, {"file_time", file_time}, {"message", sentence}, {"findings", findings}};
}

Json marked_message(const std::string& name, size_t lines) {
    return {{"type", "marked"}, {"name", name}, {"lines", lines}};
}

Json recorded_message(size_t lines) { return {{"type", "recorded"}, {"lines", lines}}; }

Json saved_message(const std::string& scenario, const Json& references, size_t lines, const std::string& run) {
    return {{"type", "saved"}, {"scenario", scenario}, {"references", references}, {"lines", lines}, {"run", run}};
}

Json error_message(const std::string& sentence) { return {{"type", "error"}, {"message", sentence}}; }

Json debugger_message(const std::string& state, bool debugging, const std::string& sentence, uint64_t stops,
                      const Json& attach) {
    Json message = {
        {"type", "debugger"}, {"state", state}, {"debugging", debugging}, {"message", sentence}, {"stops", stops}};
    if (!attach.is_null()) message["attach"] = attach;
    return message;
}

std::string error_reply(const std::string& message) { return dump(error_message(message)); }

} // namespace live
