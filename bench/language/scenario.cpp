#include "bench/language/scenario.h"

#include <cctype>
#include <climits>
#include <map>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <variant>

#include "bench/host/gauge_host.h"
#include "bench/tool/line_words.h"
#include "bench/tool/paths.h"
#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace gaugebench {

using namespace bench::tool;

namespace {

// ---------------------------------------------------------------------------
// Reading a command's arguments

class Args {
public:
    Args(std::vector<Word> words, size_t first, std::string usage)
        : words_(std::move(words)), next_(first), usage_(std::move(usage)) {}

    [[noreturn]] void fail(const std::string& detail) const {
        throw LineError("expected `" + usage_ + "`: " + detail);
    }
    bool more() const { return next_ < words_.size(); }
    const std::string& peek() const { return words_[next_].text; }
    const Word& next() const { return words_[next_]; }

    const Word& take(const char* name) {
        if (!more()) fail(std::string(name) + " is missing");
        return words_[next_++];
    }
    uint32_t id(const char* name) {
        const Word& word = take(name);
        auto id = parse_id(word.text);
        if (!id) fail(std::string(name) + " must be a number from 0 to 0xFFFFFFFF (decimal or 0x hex), not " + quoted(word.text));
        return *id;
    }
    double value(const char* name) {
        const Word& word = take(name);
        auto value = parse_value(word.text);
        if (!value) fail(std::string(name) + " must be a number such as 1, -0.5, 1e300, nan or inf, not " + quoted(word.text));
        return *value;
    }
    int32_t whole(const char* name, int32_t min, int32_t max) {
        const Word& word = take(name);
        auto number = parse_int(word.text, min, max);
        if (!number) {
            fail(std::string(name) + " must be a whole number from " + std::to_string(min) + " to " +
                 std::to_string(max) + ", not " + quoted(word.text));
        }
        return *number;
    }
    int32_t coordinate(const char* name) { return whole(name, -max_coordinate, max_coordinate); }
    std::string choice(const char* name, std::initializer_list<const char*> choices) {
        const Word& word = take(name);
        std::string list;
        for (const char* c : choices) {
            if (word.text == c) return word.text;
            list += list.empty() ? c : std::string(" or ") + c;
        }
        fail(std::string(name) + " must be " + list + ", not " + quoted(word.text));
    }
    std::string snapshot_name(const char* name) {
        const Word& word = take(name);
        if (!bench::tool::follows_file_name_rule(word.text)) {
            fail(std::string(name) + " must be " + bench::tool::file_name_rule + ", not " + quoted(word.text));
        }
        // The name becomes the file name of the snapshot's pictures.
        if (auto device = device_named_by(word.text)) {
            fail(std::string(name) + " " + quoted(word.text) + " names the Windows device " + *device +
                 ", which Windows and Wine open instead of a picture file; pick another name");
        }
        return word.text;
    }
    std::string text(const char* name) { return take(name).text; }
    void done() const {
        if (more()) fail(quoted(peek()) + " is one word too many (put a text with blanks in double quotes)");
    }

private:
    std::vector<Word> words_;
    size_t next_;
    std::string usage_;
};

// ---------------------------------------------------------------------------
// Writing a command's arguments: each kind as Args reads it back.

class Words {
public:
    explicit Words(std::string line) : line_(std::move(line)) {}

    void id(uint32_t id) { add(std::to_string(id)); }    // variables, failure keys, event values
    void event_id(uint32_t id) { add(hex(id)); }          // events and help ids, as the event log shows them
    void value(double value) { add(format_value(value)); }
    void whole(int32_t number) { add(std::to_string(number)); }
    void keyword(const char* word) { add(word); }
    void colour(uint32_t rgb) { add(format_colour(rgb)); }
    void text(std::string_view text, bool quote = false) { add(written_word(text, quote)); }
    const std::string& line() const { return line_; }

private:
    void add(const std::string& word) { line_ += " " + word; }
    std::string line_;
};

// ---------------------------------------------------------------------------
// The commands: how each reads its words, and how it is written again

Button read_button(Args& args) {
    if (!args.more()) return Button::left;
    return args.choice("the button", {"left", "right"}) == "left" ? Button::left : Button::right;
}

SetVar parse_set(Args& args) {
    uint32_t var = args.id("VAR");
    return SetVar{var, args.value("VALUE")};
}
void write_set(const SetVar& set, Words& words) {
    words.id(set.var);
    words.value(set.value);
}

RunFrames parse_frames(Args& args) { return RunFrames{args.whole("N", 1, max_frames_per_line)}; }
void write_frames(const RunFrames& frames, Words& words) { words.whole(frames.count); }

Click parse_click(Args& args) {
    int32_t x = args.coordinate("X");
    int32_t y = args.coordinate("Y");
    return Click{x, y, read_button(args)};
}
void write_click(const Click& click, Words& words) {
    words.whole(click.x);
    words.whole(click.y);
    if (click.button == Button::right) words.keyword("right");
}

Drag parse_drag(Args& args) {
    Drag drag{};
    drag.x1 = args.coordinate("X1");
    drag.y1 = args.coordinate("Y1");
    drag.x2 = args.coordinate("X2");
    drag.y2 = args.coordinate("Y2");
    drag.steps = args.more() ? args.whole("STEPS", 1, max_steps) : default_drag_steps;
    return drag;
}
void write_drag(const Drag& drag, Words& words) {
    for (int32_t number : {drag.x1, drag.y1, drag.x2, drag.y2, drag.steps}) words.whole(number);
}

Hold parse_hold(Args& args) {
    int32_t x = args.coordinate("X");
    int32_t y = args.coordinate("Y");
    return Hold{x, y, args.whole("REPEATS", 0, max_steps)};
}
void write_hold(const Hold& hold, Words& words) {
    for (int32_t number : {hold.x, hold.y, hold.repeats}) words.whole(number);
}

Hover parse_hover(Args& args) {
    int32_t x = args.coordinate("X");
    return Hover{x, args.coordinate("Y")};
}
void write_hover(const Hover& hover, Words& words) {
    words.whole(hover.x);
    words.whole(hover.y);
}

SetFailure parse_failure(Args& args) {
    uint32_t key = args.id("KEY");
    return SetFailure{key, args.choice("the state", {"on", "off"}) == "on"};
}
void write_failure(const SetFailure& failure, Words& words) {
    words.id(failure.key);
    words.keyword(failure.active ? "on" : "off");
}

SetLighting parse_lighting(Args& args) {
    if (args.choice("the lighting", {"day", "night"}) == "day") return SetLighting{false, 0.0};
    if (!args.more()) return SetLighting{true, bench::Lighting::default_night_dimming};
    const Word& word = args.take("DIMMING");
    auto dimming = parse_value(word.text);
    if (!dimming || !(*dimming >= 0.0 && *dimming <= 1.0)) {
        args.fail("DIMMING must be a number from 0 (not darkened) to 1 (black), not " + quoted(word.text));
    }
    return SetLighting{true, *dimming};
}
void write_lighting(const SetLighting& lighting, Words& words) {
    words.keyword(lighting.night ? "night" : "day");
    if (lighting.night) words.value(lighting.dimming);
}

Kill parse_kill(Args&) { return Kill{}; }
void write_kill(const Kill&, Words&) {}

Install parse_install(Args&) { return Install{}; }
void write_install(const Install&, Words&) {}

TakeSnapshot parse_snapshot(Args& args) { return TakeSnapshot{args.snapshot_name("NAME")}; }
void write_snapshot(const TakeSnapshot& snapshot, Words& words) { words.text(snapshot.name); }

CheckCalls parse_checks(Args& args) { return CheckCalls{args.more() ? args.take("RULES").text : std::string()}; }
void write_checks(const CheckCalls& checks, Words& words) {
    if (!checks.rules_file.empty()) words.text(checks.rules_file);
}

AddRule parse_rule(Args& args) {
    EventRule rule{};
    rule.event_id = args.id("EVENT");
    std::string kind = args.choice("the effect", {"set", "toggle", "step", "value"});
    rule.var = args.id("VAR");
    if (kind == "set") {
        rule.effect = RuleSet{args.value("VALUE")};
    } else if (kind == "toggle") {
        rule.effect = RuleToggle{};
    } else if (kind == "value") {
        rule.effect = RuleValue{};
    } else {
        RuleStep step{args.value("DELTA"), std::nullopt, std::nullopt};
        if (args.more()) {
            step.min = args.value("MIN");
            if (!args.more()) args.fail("MAX is missing (give both MIN and MAX, or neither)");
            step.max = args.value("MAX");
            if (!(*step.min <= *step.max)) args.fail("MIN and MAX must be numbers with MIN not above MAX");
        }
        rule.effect = step;
    }
    return AddRule{rule};
}
void write_rule(const AddRule& add, Words& words) {
    const EventRule& rule = add.rule;
    words.event_id(rule.event_id);
    struct Effect {
        Words& words;
        uint32_t var;
        void operator()(const RuleSet& set) const {
            head("set");
            words.value(set.value);
        }
        void operator()(const RuleToggle&) const { head("toggle"); }
        void operator()(const RuleValue&) const { head("value"); }
        void operator()(const RuleStep& step) const {
            head("step");
            words.value(step.delta);
            if (step.min.has_value() != step.max.has_value()) throw LineError("a step has both MIN and MAX, or neither");
            if (step.min) {
                words.value(*step.min);
                words.value(*step.max);
            }
        }
        void head(const char* kind) const {
            words.keyword(kind);
            words.id(var);
        }
    };
    std::visit(Effect{words, rule.var}, rule.effect);
}

ExpectEvent parse_expect_event(Args& args) {
    ExpectEvent expect{args.id("ID"), std::nullopt};
    if (args.more()) expect.value = args.id("VALUE");
    return expect;
}
void write_expect_event(const ExpectEvent& expect, Words& words) {
    words.event_id(expect.event_id);
    if (expect.value) words.id(*expect.value);
}

ExpectNoEvent parse_expect_no_event(Args& args) {
    ExpectNoEvent expect{};
    if (args.more()) expect.event_id = args.id("ID");
    return expect;
}
void write_expect_no_event(const ExpectNoEvent& expect, Words& words) {
    if (expect.event_id) words.event_id(*expect.event_id);
}

ExpectVar parse_expect_var(Args& args) {
    uint32_t var = args.id("VAR");
    return ExpectVar{var, args.value("VALUE")};
}
void write_expect_var(const ExpectVar& expect, Words& words) {
    words.id(expect.var);
    words.value(expect.value);
}

// A first word that is quoted, or no number, names the gauge on a panel: a
// gauge whose name is a number is named in quotes.
bool names_a_gauge(const Word& word) { return word.quoted || !parse_int(word.text, INT32_MIN, INT32_MAX); }

ExpectText parse_expect_text(Args& args) {
    std::string gauge;
    if (args.more() && names_a_gauge(args.next())) gauge = args.text("GAUGE");
    int32_t element = args.whole("ELEMENT", 0, 100000);
    return ExpectText{gauge, element, args.text("TEXT")};
}
void write_expect_text(const ExpectText& expect, Words& words) {
    if (!expect.gauge.empty()) words.text(expect.gauge, !names_a_gauge(Word{expect.gauge, false}));
    words.whole(expect.element);
    words.text(expect.text);
}

ExpectPixel parse_expect_pixel(Args& args) {
    int32_t x = args.coordinate("X");
    int32_t y = args.coordinate("Y");
    const Word& word = args.take("COLOUR");
    auto rgb = parse_colour(word.text);
    if (!rgb) args.fail("COLOUR must be written #RRGGBB, not " + quoted(word.text));
    return ExpectPixel{x, y, *rgb};
}
void write_expect_pixel(const ExpectPixel& expect, Words& words) {
    words.whole(expect.x);
    words.whole(expect.y);
    words.colour(expect.rgb);
}

ExpectSnapshot parse_expect_snapshot(Args& args) {
    std::string name = args.snapshot_name("NAME");
    return ExpectSnapshot{name, args.more() ? args.whole("TOLERANCE", 0, 255) : 0};
}
void write_expect_snapshot(const ExpectSnapshot& expect, Words& words) {
    words.text(expect.name);
    if (expect.tolerance != 0) words.whole(expect.tolerance);
}

// The cursor shapes `expect cursor` names; any other takes its number.
struct CursorName {
    const char* name;
    int32_t cursor;
};
constexpr CursorName cursor_names[] = {
    {"none", CURSOR_NONE}, {"uparrow", CURSOR_UPARROW}, {"downarrow", CURSOR_DOWNARROW}, {"hand", CURSOR_HAND}};

ExpectCursor parse_expect_cursor(Args& args) {
    const Word& word = args.take("CURSOR");
    for (const CursorName& named : cursor_names) {
        if (word.text == named.name) return ExpectCursor{named.cursor};
    }
    auto number = parse_int(word.text, -1, 1000);
    if (!number) args.fail("CURSOR must be none, uparrow, downarrow, hand or a cursor number, not " + quoted(word.text));
    return ExpectCursor{*number};
}
void write_expect_cursor(const ExpectCursor& expect, Words& words);  // by cursor_name(), below

ExpectHelp parse_expect_help(Args& args) { return ExpectHelp{args.id("ID")}; }
void write_expect_help(const ExpectHelp& expect, Words& words) { words.event_id(expect.help_id); }

ExpectSoundLoaded parse_expect_sound_loaded(Args& args) { return ExpectSoundLoaded{args.whole("N", 0, 100000)}; }
void write_expect_sound_loaded(const ExpectSoundLoaded& expect, Words& words) { words.whole(expect.count); }

// The place of command type C among the alternatives of Command.
template <class C, class... Alternatives>
constexpr size_t index_among(const std::variant<Alternatives...>*) {
    constexpr bool same[] = {std::is_same_v<C, Alternatives>...};
    for (size_t i = 0; i < sizeof...(Alternatives); ++i) {
        if (same[i]) return i;
    }
    return sizeof...(Alternatives);
}
template <class C>
constexpr size_t alternative = index_among<C>(static_cast<const Command*>(nullptr));

// One command: its name, its usage, and how its words become the command and
// the command its words again. The one home of each command's spelling.
struct CommandForm {
    const char* name;
    const char* usage;
    size_t command; // the alternative of Command it reads and writes
    Command (*parse)(Args&);
    void (*write)(const Command&, Words&);
};

template <class C, C (*parse)(Args&)>
Command parse_as(Args& args) {
    return parse(args);
}
template <class C, void (*write)(const C&, Words&)>
void write_as(const Command& command, Words& words) {
    write(std::get<C>(command), words);
}
template <class C, C (*parse)(Args&), void (*write)(const C&, Words&)>
constexpr CommandForm form(const char* name, const char* usage) {
    return {name, usage, alternative<C>, parse_as<C, parse>, write_as<C, write>};
}

constexpr CommandForm steps[] = {
    form<SetVar, parse_set, write_set>("set", "set VAR VALUE"),
    form<RunFrames, parse_frames, write_frames>("frames", "frames N"),
    form<Click, parse_click, write_click>("click", "click X Y [left|right]"),
    form<Drag, parse_drag, write_drag>("drag", "drag X1 Y1 X2 Y2 [STEPS]"),
    form<Hold, parse_hold, write_hold>("hold", "hold X Y REPEATS"),
    form<Hover, parse_hover, write_hover>("hover", "hover X Y"),
    form<SetFailure, parse_failure, write_failure>("failure", "failure KEY on|off"),
    form<SetLighting, parse_lighting, write_lighting>("lighting", "lighting day | lighting night [DIMMING]"),
    form<Kill, parse_kill, write_kill>("kill", "kill"),
    form<Install, parse_install, write_install>("install", "install"),
    form<TakeSnapshot, parse_snapshot, write_snapshot>("snapshot", "snapshot NAME"),
    form<AddRule, parse_rule, write_rule>("rule",
                                          "rule EVENT set VAR VALUE | toggle VAR | step VAR DELTA [MIN MAX] | value VAR"),
    form<CheckCalls, parse_checks, write_checks>("checks", "checks [RULES]"),
};

constexpr const char* expect_word = "expect";

constexpr CommandForm expectations[] = {
    form<ExpectEvent, parse_expect_event, write_expect_event>("event", "expect event ID [VALUE]"),
    form<ExpectNoEvent, parse_expect_no_event, write_expect_no_event>("no-event", "expect no-event [ID]"),
    form<ExpectVar, parse_expect_var, write_expect_var>("var", "expect var VAR VALUE"),
    form<ExpectText, parse_expect_text, write_expect_text>("text", "expect text [GAUGE] ELEMENT TEXT"),
    form<ExpectPixel, parse_expect_pixel, write_expect_pixel>("pixel", "expect pixel X Y #RRGGBB"),
    form<ExpectSnapshot, parse_expect_snapshot, write_expect_snapshot>("snapshot", "expect snapshot NAME [TOLERANCE]"),
    form<ExpectCursor, parse_expect_cursor, write_expect_cursor>("cursor", "expect cursor CURSOR"),
    form<ExpectHelp, parse_expect_help, write_expect_help>("help", "expect help ID"),
    form<ExpectSoundLoaded, parse_expect_sound_loaded, write_expect_sound_loaded>("sound-loaded",
                                                                                  "expect sound-loaded N"),
};

// Every command has exactly one form, so that every command can be written.
constexpr bool every_command_has_one_form() {
    for (size_t command = 0; command < std::variant_size_v<Command>; ++command) {
        int forms = 0;
        for (const CommandForm& form : steps) forms += form.command == command;
        for (const CommandForm& form : expectations) forms += form.command == command;
        if (forms != 1) return false;
    }
    return true;
}
static_assert(every_command_has_one_form(), "give each alternative of Command one form in steps or expectations");

template <size_t N>
std::string names_of(const CommandForm (&forms)[N]) {
    std::string names;
    for (const CommandForm& form : forms) names += (names.empty() ? "" : ", ") + std::string(form.name);
    return names;
}

template <size_t N>
const CommandForm* find_form(const CommandForm (&forms)[N], const std::string& name) {
    for (const CommandForm& form : forms) {
        if (name == form.name) return &form;
    }
    return nullptr;
}

Command parse_command(std::vector<Word> words) {
    const std::string& name = words[0].text;
    if (name == expect_word) {
        if (words.size() < 2) throw LineError("expected what to expect after `expect`: one of " + names_of(expectations));
        const CommandForm* form = find_form(expectations, words[1].text);
        if (!form) throw LineError("unknown expectation " + quoted(words[1].text) + ": expected one of " + names_of(expectations));
        Args args(std::move(words), 2, form->usage);
        Command command = form->parse(args);
        args.done();
        return command;
    }
    const CommandForm* form = find_form(steps, name);
    if (!form) throw LineError("unknown command " + quoted(name) + ": expected one of " + names_of(steps) + ", " + expect_word);
    Args args(std::move(words), 1, form->usage);
    Command command = form->parse(args);
    args.done();
    return command;
}

// `line` when it reads back: a command out of its range throws the reader's sentence.
std::string checked_line(const std::string& line) {
    parse_command(split_words(line));
    return line;
}

// ---------------------------------------------------------------------------
// Order: what each line needs of the lines before it

class OrderCheck {
public:
    std::optional<std::string> check(const ScenarioLine& line) {
        return std::visit([&](const auto& command) { return visit(command, line.line); }, line.command);
    }

private:
    template <class C>
    std::optional<std::string> visit(const C&, int) {
        return std::nullopt;
    }
    std::optional<std::string> visit(const RunFrames&, int) { return need_installed("frames", true); }
    std::optional<std::string> visit(const Click&, int) { return need_installed("click", false); }
    std::optional<std::string> visit(const Drag&, int) { return need_installed("drag", false); }
    std::optional<std::string> visit(const Hold&, int) { return need_installed("hold", false); }
    std::optional<std::string> visit(const Hover&, int line) {
        hover_line_ = line;
        return need_installed("hover", false);
    }
    std::optional<std::string> visit(const Kill&, int line) {
        if (!installed_) {
            return "`kill` needs an installed gauge, but it was killed on line " + std::to_string(kill_line_) +
                   ": add `install` before it or remove it";
        }
        installed_ = false;
        drawn_ = false;
        kill_line_ = line;
        return std::nullopt;
    }
    std::optional<std::string> visit(const Install&, int) {
        if (installed_) return std::string("`install` needs a `kill` before it: the gauge is installed");
        installed_ = true;
        return std::nullopt;
    }
    std::optional<std::string> visit(const TakeSnapshot& snapshot, int line) {
        if (auto missing = need_frame("snapshot")) return missing;
        if (auto taken = snapshots_.find(snapshot.name); taken != snapshots_.end()) {
            return "snapshot name '" + snapshot.name + "' is already used on line " + std::to_string(taken->second);
        }
        snapshots_[snapshot.name] = line;
        return std::nullopt;
    }
    std::optional<std::string> visit(const ExpectPixel&, int) { return need_frame("expect pixel"); }
    std::optional<std::string> visit(const ExpectText&, int) { return need_frame("expect text"); }
    std::optional<std::string> visit(const ExpectSnapshot& expect, int) {
        if (!snapshots_.count(expect.name)) {
            return "`expect snapshot " + expect.name + "` needs a `snapshot " + expect.name + "` on an earlier line";
        }
        return std::nullopt;
    }
    std::optional<std::string> visit(const ExpectCursor&, int) { return need_hover("expect cursor"); }
    std::optional<std::string> visit(const ExpectHelp&, int) { return need_hover("expect help"); }

    // `what`, in back quotes.
    static std::string command_name(const char* what) {
        std::string name = "`";
        name += what;
        name += "`";
        return name;
    }
    std::optional<std::string> need_installed(const char* what, bool draws) {
        if (!installed_) {
            return command_name(what) + " needs an installed gauge: add `install` after the `kill` on line " +
                   std::to_string(kill_line_);
        }
        if (draws) drawn_ = true;
        return std::nullopt;
    }
    std::optional<std::string> need_frame(const char* what) {
        if (drawn_) return std::nullopt;
        if (!installed_) return need_installed(what, false);
        return command_name(what) + " needs a drawn frame: add `frames 1` before it";
    }
    std::optional<std::string> need_hover(const char* what) {
        if (hover_line_) return std::nullopt;
        return command_name(what) + " needs a `hover X Y` on an earlier line";
    }

    bool installed_ = true; // a run starts with the gauge installed
    bool drawn_ = false;
    int kill_line_ = 0;
    int hover_line_ = 0;
    std::map<std::string, int> snapshots_;
};

} // namespace

bool is_expectation(const Command& command) {
    return std::holds_alternative<ExpectEvent>(command) || std::holds_alternative<ExpectNoEvent>(command) ||
           std::holds_alternative<ExpectVar>(command) || std::holds_alternative<ExpectText>(command) ||
           std::holds_alternative<ExpectPixel>(command) || std::holds_alternative<ExpectSnapshot>(command) ||
           std::holds_alternative<ExpectCursor>(command) || std::holds_alternative<ExpectHelp>(command) ||
           std::holds_alternative<ExpectSoundLoaded>(command);
}

std::vector<std::string> Scenario::snapshot_names() const {
    std::vector<std::string> names;
    for (const ScenarioLine& line : lines) {
        if (auto* snapshot = std::get_if<TakeSnapshot>(&line.command)) names.push_back(snapshot->name);
    }
    return names;
}

std::string cursor_name(int32_t cursor) {
    for (const CursorName& named : cursor_names) {
        if (named.cursor == cursor) return named.name;
    }
    return std::to_string(cursor);
}

namespace {
void write_expect_cursor(const ExpectCursor& expect, Words& words) { words.keyword(cursor_name(expect.cursor).c_str()); }
} // namespace

std::string written_line(const Command& command) {
    for (const CommandForm& form : steps) {
        if (form.command != command.index()) continue;
        Words words(form.name);
        form.write(command, words);
        return checked_line(words.line());
    }
    for (const CommandForm& form : expectations) {
        if (form.command != command.index()) continue;
        Words words(std::string(expect_word) + " " + form.name);
        form.write(command, words);
        return checked_line(words.line());
    }
    throw LineError("a command without a form"); // every_command_has_one_form() rules this out
}

std::string comment_line(std::string_view text) {
    std::string line = "# ";
    for (char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
    return line;
}

ParseResult parse_scenario(const std::string& text) {
    ParseResult result;
    OrderCheck order;
    int number = 0;
    for (std::string_view raw : split_lines(text)) {
        ++number;
        try {
            std::string line = without_comment(raw);
            if (line.empty()) continue;
            std::vector<Word> words = split_words(line);
            if (words.empty()) continue;
            ScenarioLine parsed{number, line, parse_command(std::move(words))};
            if (auto out_of_order = order.check(parsed)) throw LineError(*out_of_order);
            result.scenario.lines.push_back(std::move(parsed));
        } catch (const LineError& error) {
            result.errors.push_back({number, error.what()});
        }
    }
    return result;
}

} // namespace gaugebench
