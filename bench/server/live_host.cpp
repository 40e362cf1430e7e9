#include "bench/server/live_host.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "bench/scenario/image.h"
#include "bench/scenario/rules.h"
#include "bench/records/walk.h"
#include "bench/server/file_time.h"
#include "bench/server/framing.h"
#include "bench/server/link_socket.h"
#include "bench/server/pictures.h"
#include "bench/host/debugger.h"
#include "bench/host/gauge_loading.h"
#include "bench/tool/link_map.h"
#include "bench/tool/paths.h"
#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace live {

namespace fs = std::filesystem;
using bench::tool::format_value;
using bench::tool::hex;
using gaugebench::cursor_name;

namespace {

constexpr auto frame_period = std::chrono::microseconds(1000000 / gaugebench::host_frames_per_second);
// A page's input is answered by a frame at once rather than at the next
// frame of the host's beat, so that a click shows within one frame period;
// frames still come at most this often, however fast a page sends.
constexpr auto min_frame_gap = frame_period / 4;
// Events kept for the recording's expectations; a longer session keeps recording frames and actions.
constexpr size_t max_kept_events = 100000;
// Commands handled between two looks at the clock: a frame that is due is
// never later than this many commands.
constexpr size_t commands_per_turn = 64;

// Copies `source` into `folder` with its link map and the libraries beside it (Audrel.dll for
// the sound gauge), which Windows looks for beside the module; returns the copy.
// `sound_library` tells whether Audrel.dll was among them.
fs::path copy_module(const fs::path& source, const fs::path& folder, bool& sound_library) {
    fs::create_directories(folder);
    fs::path copy = folder / source.filename();
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    // Its link map too, so that a crash report names the function.
    const fs::path map = bench::tool::link_map_beside(source.string());
    std::error_code no_map;
    fs::copy_file(map, bench::tool::link_map_beside(copy.string()), fs::copy_options::overwrite_existing, no_map);
    // And under a debugger its debug information, which the debugger reads beside the loaded copy.
    if (bench::debugger_attached()) {
        std::error_code no_debug_information;
        fs::copy_file(bench::debug_information_beside(source.string()), bench::debug_information_beside(copy.string()),
                      fs::copy_options::overwrite_existing, no_debug_information);
    }
    fs::path beside = source.parent_path().empty() ? fs::path(".") : source.parent_path();
    sound_library = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(beside)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && fs::path(name).extension() == ".dll") {
            fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
            sound_library = sound_library || name == "audrel.dll";
        }
    }
    return copy;
}

} // namespace

// A session being recorded as a scenario: its lines so far, each written by
// the scenario language's writer, and the pictures of its marks, written as
// references when it is saved.
struct LiveHost::Recording {
    // Writes `command`. A command that no line can say (a text with a line
    // break, a cursor number beyond what `expect cursor` reads) is left out
    // with a comment, `what` naming it: what the module shows never ends the
    // recording.
    void add(const gaugebench::Command& command, std::string_view what = "a line") {
        if (ended) return;
        try {
            lines.push_back(gaugebench::written_line(command));
            frames_last = std::holds_alternative<gaugebench::RunFrames>(command);
        } catch (const bench::tool::LineError& unwritable) {
            note(std::string(what) + " is left out: " + unwritable.what());
        }
    }
    void note(std::string_view text) {
        if (!ended) lines.push_back(gaugebench::comment_line(text));
    }

    std::vector<std::string> lines;
    bool frames_last = false;  // the last line drew a frame: a snapshot may follow
    bool ended = false;        // stopped: what happens from here on is not the scenario's, until it is saved
    uint64_t frame = 0;        // frames completed when the last line was written
    size_t window = 0;         // first event the next mark expects
    std::set<std::string> marks;
    std::vector<std::pair<std::string, gaugebench::Image>> pictures;
    std::map<uint32_t, double> vars_at_mark;
};

LiveHost::LiveHost(LiveOptions options, Output& output) : options_(std::move(options)), output_(output) {
    // Made before any module is loaded, so that init entries are watched too.
    guard_ = std::make_unique<bench::CrashGuard>(
        [this] { return where(); },
        [] { return std::string("the server keeps running; rebuild the module and it is loaded again"); },
        options_.calls.call_limit_seconds);
    host_.call_module_entries(options_.calls.module_entries);
    host_.on_event([this](const bench::SentEvent& event) { on_event(event); });
    host_.record_calls(false);
}

LiveHost::~LiveHost() {
    stop_gauge();
    host_.on_event({});
    std::error_code ignored;
    fs::remove_all(options_.work, ignored); // this process's copies
    fs::remove(fs::path(options_.work).parent_path(), ignored); // the server's folder, once empty
}

std::string LiveHost::where() const {
    std::string at = "frame " + std::to_string(host_.frame_count()) + " of the live session";
    if (!doing_.empty()) at += " during " + doing_;
    return at;
}

void LiveHost::reply(uint64_t page, const Json& message) {
    Json addressed = message;
    addressed["to"] = page;
    output_.message(addressed);
}

void LiveHost::error(uint64_t page, const std::string& message) { reply(page, error_message(message)); }

void LiveHost::fault(const std::string& sentence) {
    output_.message(fault_message(in_users_words(sentence)));
}

template <class Step>
bool LiveHost::guarded(const char* what, Step step) {
    doing_ = what;
    bool done = true;
    try {
        step();
    } catch (const bench::Error& fault_met) {
        done = false;
        fault(std::string("the host stopped the gauge: ") + fault_met.what() +
              " Mend the module and rebuild it; the bench reloads it.");
        running_ = false;
        if (panel_ && panel_->installed()) {
            try {
                panel_->kill();
            } catch (const bench::Error&) {
            }
        }
    }
    doing_.clear();
    return done;
}

void LiveHost::on_event(const bench::SentEvent& event) {
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
    pending_events_.push_back({{"time", static_cast<int64_t>(ms)},
                               {"frame", event.frame},
                               {"gauge", event.gauge},
                               {"event", hex(event.event_id)},
                               {"value", event.value},
                               {"sender", event.sender}});
    if (events_.size() < max_kept_events) {
        events_.push_back(event);
        replayable_.push_back(1);
    }
    for (const gaugebench::EventRule& rule : rules_) {
        if (rule.event_id == event.event_id) {
            host_.set_var(rule.var, gaugebench::rule_result(rule, host_.var(rule.var), event.value));
        }
    }
}

// ---------------------------------------------------------------------------
// Loading

void LiveHost::stop_gauge() {
    if (panel_ && panel_->installed()) {
        guarded("kill_routine", [&] { panel_->kill(); });
    }
    panel_ = nullptr;
    loaded_.reset(); // the panel first, then its modules (their deinit entries)
    running_ = false;
    held_ = false;
}


// A module alone: a panel of its one gauge.
bench::panels::LoadedPanel LiveHost::load_module_copy(const std::string& folder) {
    bool sound_library = false;
    fs::path copy = copy_module(options_.module, folder, sound_library);
    copied(copy, options_.module, sound_library);
    bench::tool::LoadedGauge gauge = bench::tool::load_gauge(copy.string(), options_.gauge);
    bench::panels::LoadedPanel loaded;
    loaded.path = options_.module;
    host_.attach(*gauge.module);
    loaded.panel = bench::Panel::of_one(host_, *gauge.module, gauge.gauge);
    loaded.modules.push_back(std::move(gauge.module));
    loaded.lines.push_back(0);
    return loaded;
}

// A panel file: every module it names copied, the file's lines pointing at the copies.
bench::panels::LoadedPanel LiveHost::load_panel_copy(const std::string& folder) {
    bench::panels::PanelFile panel_file = bench::panels::read_panel_file(options_.module);
    std::string faults;
    for (const std::string& bad : panel_file.bad_lines()) faults += bad + " ";
    if (!faults.empty()) throw bench::Error(faults);
    std::map<std::string, std::string> copies; // module as written -> its copy
    for (bench::panels::GaugeLine& line : panel_file.parse.panel.gauges) {
        std::string& copy = copies[line.module];
        if (copy.empty()) {
            fs::path source = panel_file.resolved(line.module);
            bool sound_library = false;
            try {
                copy = copy_module(source, fs::path(folder) / std::to_string(copies.size()), sound_library).string();
            } catch (const fs::filesystem_error&) {
                throw bench::Error(bench::tool::located(options_.module, line.line,
                                                          "cannot read the module " + bench::tool::shown_path(source.string(), options_.module) + "."));
            }
            copied(copy, bench::tool::shown_path(source.string(), options_.module), sound_library);
        }
        line.module = fs::absolute(copy).string();
    }
    std::vector<std::string> errors;
    auto read_picture = [](const std::string& path) { return gaugebench::read_png(path); };
    std::optional<bench::panels::LoadedPanel> loaded =
        bench::panels::load_panel(host_, panel_file, read_picture, errors);
    if (!loaded) {
        std::string all;
        for (const std::string& error : errors) all += (all.empty() ? "" : " ") + error;
        throw bench::Error(all);
    }
    return std::move(*loaded);
}

bench::panels::LoadedPanel LiveHost::load_files(const std::string& folder) {
    return bench::panels::is_panel_file(options_.module) ? load_panel_copy(folder) : load_module_copy(folder);
}

// Loads private copies of the modules, so that a rebuild may rewrite a file
// while its copy runs. The old panel runs on until the new files have loaded.
void LiveHost::copied(const fs::path& copy, const std::string& source, bool sound_library) {
    for (const std::string& form : {copy.string(), copy.generic_string(), fs::absolute(copy).string(),
                                    bench::tool::windows_path(copy.string()),
                                    bench::tool::windows_path(fs::absolute(copy).string())}) {
        copies_.push_back({form, source});
    }
    if (sound_library && sound_folder_.empty()) {
        fs::path folder = fs::path(source).parent_path();
        sound_folder_ = folder.empty() ? "." : folder.string();
    }
}

std::string LiveHost::in_users_words(std::string sentence) const {
    for (const auto& [copy, source] : copies_) {
        if (copy.empty()) continue;
        for (size_t at; (at = sentence.find(copy)) != std::string::npos;) sentence.replace(at, copy.size(), source);
    }
    return sentence;
}

bool LiveHost::load_copy(const std::vector<std::string>& changed, bool first_frame) {
    const bool reload = loaded_.has_value();
    fs::path folder = fs::path(options_.work) / std::to_string(++generation_);
    std::string time = file_time_text(options_.module);
    std::optional<bench::panels::LoadedPanel> next;
    std::vector<std::pair<std::string, std::string>> copies_before = std::move(copies_);
    std::string sound_folder_before = std::move(sound_folder_);
    copies_.clear();
    sound_folder_.clear();
    try {
        fs::create_directories(folder);
        next = load_files(folder.string());
    } catch (const std::exception& failed) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        // The copy's path means nothing to the author: name the file itself.
        fault(failed.what() + std::string(reload && running_ ? " What was loaded before keeps running." : ""));
        copies_ = std::move(copies_before);
        sound_folder_ = std::move(sound_folder_before);
        return false;
    }
    stop_gauge();
    // The copies of the files just unloaded are no longer needed.
    std::error_code ignored;
    if (!loaded_folder_.empty()) fs::remove_all(loaded_folder_, ignored);
    loaded_folder_ = folder.string();
    loaded_ = std::move(next);
    panel_ = loaded_->panel.get();
    try {
        audrel_ = gaugebench::AudrelLink::find();
    } catch (const bench::Error&) {
        audrel_.reset(); // a library without its control operations: no sound calls to show
    }
    if (audrel_) {
        // Sounds are found beside the module that brought the sound library, as the simulator finds them.
        audrel_->start_recording();
        audrel_->set_sound_folder(bench::tool::windows_path(sound_folder_.empty() ? "." : sound_folder_));
    }
    file_time_ = time;
    events_.clear();
    replayable_.clear();
    last_picture_.reset();
    running_ = guarded("start", [&] { panel_->start(); });
    var_ranges_ = running_ ? slider_ranges() : decltype(var_ranges_){};
    if (running_ && first_frame) guarded("the first frame", [&] { run_frame(); });
    output_.message(hello(changed));
    restart_beat();
    return running_;
}

bool LiveHost::recording_on() const { return recording_ && !recording_->ended; }

bool LiveHost::can_record() const { return panel_ != nullptr; }

bool LiveHost::start() { return load_copy({}, true); }

bool LiveHost::reload(const std::vector<std::string>& changed) { return load_copy(changed, true); }

// ---------------------------------------------------------------------------
// Frames

void LiveHost::run_frame() {
    last_frame_ = Clock::now();
    panel_->frame();
    if (auto overruns = panel_->text_overruns(); !overruns.empty()) throw bench::Error(overruns.front());
    // The frame a press brought forward is not a repeat: a quick click stays a click.
    if (held_ && last_frame_ - pressed_at_ >= frame_period) {
        panel_->repeat();
        ++repeats_;
    }
}

void LiveHost::restart_beat() { beat_ = next_frame_ = Clock::now() + frame_period; }

// The beat goes on from the frame brought forward.
void LiveHost::frame_soon() {
    if (!running_ || paused_) return;
    next_frame_ = beat_ = std::min(next_frame_, std::max(Clock::now(), last_frame_ + min_frame_gap));
}

void LiveHost::frame_soon_on_the_beat() {
    if (!running_ || paused_) return;
    const Clock::time_point beat_before = beat_ - frame_period;
    next_frame_ = std::min(next_frame_, std::max({Clock::now(), last_frame_ + min_frame_gap, beat_before}));
}

LiveHost::Clock::time_point LiveHost::tick() {
    Clock::time_point now = Clock::now();
    if (!running_ || paused_) {
        restart_beat();
        return next_frame_;
    }
    if (now >= next_frame_) {
        guarded("frame", [&] { run_frame(); });
        beat_ += frame_period;
        if (beat_ < now) beat_ = now + frame_period; // late: the host skips, never races
        next_frame_ = beat_;
    }
    return next_frame_;
}

void LiveHost::publish() {
    if (panel_) {
        const bench::Frame& frame = panel_->frame_buffer();
        if (frame.width > 0 && (!last_picture_ || last_picture_->width != frame.width ||
                                last_picture_->height != frame.height || last_picture_->pixels != frame.pixels)) {
            ++pictures_;
            // The changed regions go at once, for the pages that have the
            // picture before; a page without it asks for the whole one.
            std::string partial;
            if (last_picture_) partial = partial_picture(*last_picture_, frame, host_.frame_count(), pictures_, whole_bytes_);
            last_picture_ = frame;
            last_picture_frame_ = host_.frame_count();
            last_picture_whole_ = false;
            if (partial.empty()) {
                send_whole_picture();
            } else {
                output_.picture(partial);
                output_.flush();
            }
        }
    }
    if (!pending_events_.empty()) {
        output_.message(events_message(pending_events_));
        pending_events_ = Json::array();
    }
    if (audrel_) {
        std::vector<std::string> calls = audrel_->recorded_calls();
        if (!calls.empty()) {
            audrel_->clear_recorded_calls();
            output_.message(sounds_message(host_.frame_count(), calls));
        }
    }
    Json current = vars();
    std::string text = dump(current);
    if (text != last_vars_) {
        last_vars_ = text;
        output_.message(current);
    }
    Json state = status();
    std::string state_text = dump(state);
    if (state_text != last_status_) {
        last_status_ = state_text;
        output_.message(state);
    }
}

void LiveHost::send_whole_picture() {
    if (!last_picture_ || last_picture_whole_) return;
    std::string whole = whole_picture(*last_picture_, last_picture_frame_, pictures_);
    whole_bytes_ = whole.size();
    output_.picture(whole);
    last_picture_whole_ = true;
}

Json LiveHost::hello(const std::vector<std::string>& changed) const {
    Json reloaded = Json::array();
    for (const std::string& file : changed) reloaded.push_back({{"file", file}, {"time", file_time_text(file)}});
    Json gauges = Json::array();
    for (size_t i = 0; panel_ && i < panel_->gauge_count(); ++i) {
        const bench::PlacedGauge& placed = panel_->placed(i);
        gauges.push_back({{"name", placed.name},
                          {"x", placed.position.x},
                          {"y", placed.position.y},
                          {"width", placed.drawn_size.x},
                          {"height", placed.drawn_size.y}});
    }
    return hello_message({.module = options_.module,
                          .panel = bench::panels::is_panel_file(options_.module),
                          .gauge = gauges.size() == 1 ? gauges[0]["name"].get<std::string>()
                                                      : fs::path(options_.module).stem().string(),
                          .gauges = gauges,
                          .width = panel_ ? panel_->width() : 0,
                          .height = panel_ ? panel_->height() : 0,
                          .file_time = file_time_,
                          .reloaded = reloaded,
                          .sound_folder = sound_folder_,
                          .failure_keys = failure_keys(),
                          .rules = rules_text_,
                          .recordable = can_record(),
                          .sound = audrel_.has_value()});
}

Json LiveHost::status() const {
    return status_message({.frame = host_.frame_count(),
                           .running = running_,
                           .paused = paused_,
                           .recording = recording_on(),
                           .saveable = recording_ != nullptr,
                           .failures = failures_on_,
                           .night = night_});
}

Json LiveHost::vars() const {
    std::set<uint32_t> shown = host_.variables_read();
    shown.insert(vars_set_.begin(), vars_set_.end());
    Json list = Json::array();
    for (uint32_t id : shown) {
        Json var = {{"id", id}, {"value", format_value(host_.var(id))}, {"read", host_.variables_read().count(id) > 0}};
        auto range = var_ranges_.find(id);
        if (range != var_ranges_.end()) var["range"] = {range->second.first, range->second.second};
        list.push_back(std::move(var));
    }
    return vars_message(list);
}

// What the records say about a variable's useful values: a slider's axis
// variable moves its bitmap `scale` pixels per unit, so the values that keep
// it within its gauge run from 0 to the gauge's size over the scale.
std::map<uint32_t, std::pair<double, double>> LiveHost::slider_ranges() const {
    std::map<uint32_t, std::pair<double, double>> ranges;
    for (size_t i = 0; panel_ && i < panel_->gauge_count(); ++i) {
        const bench::GaugeSession& gauge = panel_->session(i);
        if (!gauge.installed()) continue;
        const PIXPOINT size = panel_->placed(i).own_size;
        for (ELEMENT_HEADER* element : gauge.elements()) {
            if (element->element_type != ELEMENT_TYPE_SLIDER) continue;
            const auto* slider = reinterpret_cast<const ELEMENT_SLIDER*>(element);
            auto axis = [&](const MODULE_VAR& var, double scale, int extent) {
                if (var.id == 0 || !(std::abs(scale) > 0) || extent <= 0) return;
                ranges[var.id] = {0.0, std::ceil(extent / std::abs(scale))};
            };
            axis(slider->source_var_x, slider->scale_x, size.x);
            axis(slider->source_var_y, slider->scale_y, size.y);
        }
    }
    return ranges;
}

std::vector<uint32_t> LiveHost::failure_keys() const {
    std::set<uint32_t> keys;
    for (size_t i = 0; panel_ && i < panel_->gauge_count(); ++i) {
        if (!panel_->session(i).installed()) continue;
        const bench::PlacedGauge& placed = panel_->placed(i);
        const bench::records::Gauge walked =
            bench::records::walk_gauge(placed.module->memory(), bench::records::address_of(placed.gauge));
        for (const bench::records::FailureList& list : walked.failure_lists) {
            for (const FAILURE_RECORD& record : list.reactions()) keys.insert(record.failure_key);
        }
    }
    return {keys.begin(), keys.end()};
}

// ---------------------------------------------------------------------------
// Commands

void LiveHost::set_var(uint32_t var, double value) {
    host_.set_var(var, value);
    vars_set_.insert(var);
}

void LiveHost::set_rules(const std::string& text, uint64_t page) {
    if (recording_on()) {
        error(page, "the rules cannot change while a session is recorded (a scenario's rules hold to its end); stop "
                    "the recording first");
        return;
    }
    gaugebench::EventRules parsed = gaugebench::parse_event_rules(text);
    Json bad = Json::array();
    for (const gaugebench::ParseError& line : parsed.errors) bad.push_back({{"line", line.line}, {"message", line.message}});
    if (!bad.empty()) {
        reply(page, rules_message(text, bad, 0));
        return;
    }
    rules_ = std::move(parsed.rules);
    rules_text_ = text;
    output_.message(rules_message(text, Json::array(), rules_.size()));
}

void LiveHost::mouse(const std::string& name, const Json& command, uint64_t page) {
    int x = command.value("x", 0), y = command.value("y", 0);
    if (name == "hover") {
        hover_ = PIXPOINT{x, y};
        bench::PanelHit hit;
        bench::HoverInfo info = panel_->hover(x, y, &hit);
        reply(page, hover_message({.x = x,
                                   .y = y,
                                   .gauge = hit.gauge >= 0 ? panel_->placed(static_cast<size_t>(hit.gauge)).name : "",
                                   .over = info.over_child,
                                   .cursor = cursor_name(info.cursor),
                                   .help = hex(info.help_id)}));
        return;
    }
    if (name == "click") {
        bool right = command.value("button", "left") == "right";
        guarded("a click", [&] { panel_->click(x, y, right ? bench::MouseButton::right : bench::MouseButton::left); });
        if (recording_) recording_->add(gaugebench::Click{x, y, right ? gaugebench::Button::right : gaugebench::Button::left});
    } else if (name == "press") {
        if (held_) guarded("a release", [&] { panel_->release(); });
        held_ = true;
        press_ = pointer_ = PIXPOINT{x, y};
        pressed_at_ = Clock::now();
        moves_ = repeats_ = 0;
        press_event_ = events_.size();
        guarded("a press", [&] { panel_->press(x, y); });
    } else if (name == "move") {
        if (!held_) return;
        pointer_ = PIXPOINT{x, y};
        ++moves_;
        guarded("a drag", [&] { panel_->drag_to(x, y); });
    } else if (name == "release") {
        if (!held_) return;
        held_ = false;
        guarded("a release", [&] { panel_->release(); });
        if (!recording_) return;
        if (moves_ > 0) {
            // A replay drags in even steps along a line: only the drag's last
            // event comes out the same.
            for (size_t i = press_event_; i + 1 < events_.size(); ++i) replayable_[i] = 0;
            int steps = std::min(std::max(moves_, 1), gaugebench::max_steps);
            recording_->add(gaugebench::Drag{press_.x, press_.y, pointer_.x, pointer_.y, steps});
        } else if (repeats_ > 0) {
            recording_->add(gaugebench::Hold{press_.x, press_.y, std::min(repeats_, gaugebench::max_steps)});
        } else {
            recording_->add(gaugebench::Click{press_.x, press_.y, gaugebench::Button::left});
        }
    }
}

void LiveHost::handle(const Json& command, uint64_t page) {
    const std::string name = command.value("cmd", "");
    auto flush_frames = [&] {
        if (!recording_) return;
        uint64_t now = host_.frame_count();
        for (uint64_t left = now - recording_->frame; left > 0;) {
            uint64_t count = std::min<uint64_t>(left, gaugebench::max_frames_per_line);
            recording_->add(gaugebench::RunFrames{static_cast<int32_t>(count)});
            left -= count;
        }
        recording_->frame = now;
    };
    if (name == "pause" || name == "resume") {
        paused_ = name == "pause";
        restart_beat();
        return;
    }
    if (name == "rules") return set_rules(command.value("text", ""), page);
    if (name == "lighting") {
        if (recording_on()) return error(page, "the lighting cannot change while a session is recorded: scenarios run by day");
        night_ = command.value("night", false);
        host_.set_lighting({night_, bench::Lighting::default_night_dimming});
        frame_soon();
        return;
    }
    if (name == "record") return record(command.value("on", false), page);
    if (name == "save") return save(command.value("name", ""), page);
    if (!running_) {
        error(page, "the gauge is not running; rebuild the module and the bench loads it again");
        return;
    }
    if (name != "hover" && name != "move") flush_frames();
    if (name == "step") {
        if (!paused_) return error(page, "`step` runs one frame while the host is paused; pause it first");
        guarded("frame", [&] { run_frame(); });
    } else if (name == "set") {
        uint32_t var = command["var"].get<uint32_t>();
        double value = *bench::tool::parse_value(command["value"].get<std::string>());
        set_var(var, value);
        if (recording_) recording_->add(gaugebench::SetVar{var, value});
    } else if (name == "failure") {
        uint32_t key = command["key"].get<uint32_t>();
        bool on = command["on"].get<bool>();
        host_.set_failure(key, on);
        if (on) failures_on_.insert(key); else failures_on_.erase(key);
        if (recording_) recording_->add(gaugebench::SetFailure{key, on});
    } else if (name == "mark") {
        mark(command["name"].get<std::string>(), page);
    } else {
        mouse(name, command, page);
    }
    // A click, a press, a release or a failure: what the user just did shows at once. Variables
    // come in streams (a slider): they show at once too, but within the host's beat, so that its
    // frame rate stays its own.
    if (name == "failure" || name == "click" || name == "press" || name == "release") frame_soon();
    if (name == "set") frame_soon_on_the_beat();
}

// ---------------------------------------------------------------------------
// Recording

// A recording starts from a freshly loaded panel or module (its own
// variables are zero, as in a run), with the variables, rules and failures in
// force. Its lines address the panel as `gaugebench run` plays it: panel
// pixels, and the gauge named in `expect text` when there are several.
void LiveHost::record(bool on, uint64_t page) {
    if (!on) {
        if (!recording_) return;
        recording_->note("end of the recording");
        recording_->ended = true;
        reply(page, recorded_message(recording_->lines.size()));
        return;
    }
    if (!can_record()) return error(page, "nothing is loaded to record: mend the module and the bench loads it again");
    if (night_) return error(page, "scenarios run by day: switch the lighting to day before recording");
    if (!load_copy({}, false)) return error(page, "the module could not be loaded afresh for the recording");
    recording_ = std::make_unique<Recording>();
    Recording& rec = *recording_;
    std::string gauges;
    for (size_t i = 0; i < panel_->gauge_count(); ++i) gauges += (i ? ", \"" : "\"") + panel_->placed(i).name + "\"";
    rec.note("Recorded with gaugebench serve from " + fs::path(options_.module).filename().string() +
             (panel_->gauge_count() == 1 ? " (gauge " : " (gauges ") + gauges + ").");
    for (const gaugebench::EventRule& rule : rules_) rec.add(gaugebench::AddRule{rule});
    std::set<uint32_t> vars = host_.variables_read();
    vars.insert(vars_set_.begin(), vars_set_.end());
    for (uint32_t var : vars) rec.add(gaugebench::SetVar{var, host_.var(var)});
    for (uint32_t key : failures_on_) rec.add(gaugebench::SetFailure{key, true});
    for (uint32_t var : vars) rec.vars_at_mark[var] = host_.var(var);
    // The fresh load drew its first frame with the old values; the scenario
    // starts with the values set, so the first frame counts from here.
    rec.frame = host_.frame_count();
    rec.window = 0;
}

// `expect text` for every string element of every gauge, the gauge named
// when the panel holds several. A gauge that shares its name with one placed
// before it cannot be named apart.
void LiveHost::expect_texts(Recording& rec) {
    const bool several = panel_->gauge_count() > 1;
    for (size_t g = 0; g < panel_->gauge_count(); ++g) {
        const std::string& name = panel_->placed(g).name;
        if (several && panel_->find(name) != g) continue;
        const bench::GaugeSession& gauge = panel_->session(g);
        if (!gauge.installed()) continue;
        std::vector<ELEMENT_HEADER*> elements = gauge.elements();
        for (size_t i = 0; i < elements.size(); ++i) {
            if (elements[i]->element_type != ELEMENT_TYPE_STRING) continue;
            rec.add(gaugebench::ExpectText{several ? name : std::string(), static_cast<int32_t>(i), gauge.text(elements[i])},
                    "the text of element " + std::to_string(i) + (several ? " of \"" + name + "\"" : std::string()));
        }
    }
}

void LiveHost::mark(const std::string& name, uint64_t page) {
    if (!recording_) return error(page, "`mark` adds expectations to a recording; start recording first");
    Recording& rec = *recording_;
    if (rec.ended) return error(page, "the recording has stopped: save it, and record again for more");
    if (rec.marks.count(name)) return error(page, "this recording already has a mark called " + name);
    std::string snapshot;
    try {
        snapshot = gaugebench::written_line(gaugebench::TakeSnapshot{name});
    } catch (const bench::tool::LineError& unwritable) {
        return error(page, std::string("a mark names its snapshot: ") + unwritable.what());
    }
    rec.marks.insert(name);
    if (host_.frame_count() == rec.frame && !rec.frames_last) {
        // A snapshot needs a drawn frame after the last change.
        guarded("frame", [&] { run_frame(); });
        rec.add(gaugebench::RunFrames{1});
        rec.frame = host_.frame_count();
    }
    rec.add(gaugebench::TakeSnapshot{name});
    rec.add(gaugebench::ExpectSnapshot{name, 0});
    rec.pictures.push_back({name, panel_->frame_buffer()});
    expect_texts(rec);
    std::set<std::pair<uint32_t, uint32_t>> expected;
    for (size_t i = rec.window; i < events_.size(); ++i) {
        if (replayable_[i] && expected.insert({events_[i].event_id, events_[i].value}).second) {
            rec.add(gaugebench::ExpectEvent{events_[i].event_id, events_[i].value});
        }
    }
    rec.window = events_.size();
    for (auto& [var, before] : rec.vars_at_mark) {
        double now = host_.var(var);
        if (!bench::tool::same_value(now, before)) {
            rec.add(gaugebench::ExpectVar{var, now});
            before = now;
        }
    }
    if (hover_) {
        bench::HoverInfo info = panel_->hover(hover_->x, hover_->y);
        // Hovering is a step: it opens the next event window, so it follows the event expectations.
        rec.add(gaugebench::Hover{hover_->x, hover_->y});
        rec.add(gaugebench::ExpectCursor{info.cursor},
                "the cursor at (" + std::to_string(hover_->x) + ", " + std::to_string(hover_->y) + ")");
        rec.add(gaugebench::ExpectHelp{info.help_id});
    }
    reply(page, marked_message(name, rec.lines.size()));
}

void LiveHost::save(const std::string& name, uint64_t page) {
    if (!recording_) return error(page, "there is no recording to save; start recording, act, mark, then save");
    std::string text;
    for (const std::string& line : recording_->lines) text += line + "\n";
    gaugebench::ParseResult parsed = gaugebench::parse_scenario(text);
    if (!parsed.errors.empty()) {
        const gaugebench::ParseError& first = parsed.errors.front();
        return error(page, "the recording does not make a valid scenario: line " + std::to_string(first.line) + ": " +
                               first.message);
    }
    fs::path folder = options_.scenarios;
    fs::path scenario = folder / (name + ".scn");
    fs::path references = (folder / "..").lexically_normal() / "references" / name;
    std::error_code failed;
    fs::create_directories(folder, failed);
    fs::create_directories(references, failed);
    Json written = Json::array();
    std::ofstream file(scenario, std::ios::binary);
    file << text;
    file.close();
    if (!file) return error(page, "cannot write " + scenario.generic_string());
    for (const auto& [mark_name, picture] : recording_->pictures) {
        fs::path png = references / (mark_name + ".png");
        try {
            gaugebench::write_png(png, picture);
        } catch (const bench::Error& unwritable) {
            return error(page, unwritable.what());
        }
        written.push_back(png.generic_string());
    }
    using bench::tool::shell_word;
    output_.message(saved_message(scenario.generic_string(), written, recording_->lines.size(),
                                  "gaugebench run " + shell_word(options_.module) +
                                      (options_.gauge.empty() ? "" : " --gauge " + shell_word(options_.gauge)) + " " +
                                      shell_word(scenario.generic_string())));
    recording_.reset();
}

// ---------------------------------------------------------------------------
// The process

namespace {

// Messages to the server, as packets (framing.h), gathered over a turn and
// written together: under Wine every write to a pipe or socket is a round trip
// through the Wine server that costs as much as answering a hundred hovers.
class Channel : public Output {
public:
    // `write` sends all of it, or says false when the server is gone.
    explicit Channel(std::function<bool(const char*, size_t)> write) : write_(std::move(write)) {}
    bool gone() const { return gone_; }
    void message(const Json& message) override { gathered_ += framing::packet(framing::Kind::json, dump(message)); }
    void picture(const std::string& picture) override { gathered_ += framing::packet(framing::Kind::picture, picture); }
    // Writes what the turn gathered.
    void flush() override {
        // The server is gone: the loop ends and the gauge is killed in order.
        if (!gone_ && !gathered_.empty() && !write_(gathered_.data(), gathered_.size())) gone_ = true;
        gathered_.clear();
    }

private:
    std::function<bool(const char*, size_t)> write_;
    std::string gathered_;
    bool gone_ = false;
};

// Commands from standard input, read on a thread of their own and queued
// per page, so that one page's flood does not hold another's commands back:
// they are taken in turns, one of each page's at a time. Of a page's hovers
// only the newest waits (the answer to an older one is stale before it goes).
class Commands {
public:
    struct Line {
        uint64_t page = 0;
        Json message;
    };

    // `read_line` gives the next line, false at the end of the input.
    explicit Commands(std::function<bool(std::string&)> read_line)
        : read_line_(std::move(read_line)), reader_([this] { read(); }) {
        reader_.detach();
    }

    // Waits until `until` or a command; then takes up to `most` commands in
    // turns. Empty at the deadline; `ended` at the end of the input.
    std::vector<Line> next(std::chrono::steady_clock::time_point until, size_t most, bool& ended) {
        std::unique_lock lock(mutex_);
        ready_.wait_until(lock, until, [&] { return waiting_ > 0 || ended_; });
        ended = ended_ && waiting_ == 0;
        std::vector<Line> taken;
        while (waiting_ > 0 && taken.size() < most) {
            for (auto it = queues_.begin(); it != queues_.end() && taken.size() < most;) {
                taken.push_back(std::move(it->second.front()));
                it->second.pop_front();
                --waiting_;
                it = it->second.empty() ? queues_.erase(it) : std::next(it);
            }
        }
        return taken;
    }

    static bool is_hover(const Json& message) {
        return message.contains("command") && message["command"].is_object() &&
               message["command"].value("cmd", "") == "hover";
    }

private:
    void read() {
        std::string text;
        while (read_line_(text)) {
            Line line;
            line.message = Json::parse(text, nullptr, false);
            if (!line.message.is_object()) continue;
            if (line.message.contains("page") && line.message["page"].is_number_unsigned()) {
                line.page = line.message["page"].get<uint64_t>();
            }
            std::lock_guard lock(mutex_);
            std::deque<Line>& queue = queues_[line.page];
            if (!queue.empty() && is_hover(line.message) && is_hover(queue.back().message)) {
                queue.back() = std::move(line);
            } else {
                queue.push_back(std::move(line));
                ++waiting_;
            }
            ready_.notify_one();
        }
        std::lock_guard lock(mutex_);
        ended_ = true;
        ready_.notify_one();
    }

    std::function<bool(std::string&)> read_line_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::map<uint64_t, std::deque<Line>> queues_; // by page; 0 is the server's own
    size_t waiting_ = 0;
    bool ended_ = false;
    std::thread reader_;
};

// The pipes to the server are this process's own: a process it starts (the
// desktop process of its first window, or one a module starts) must not
// inherit them and keep them open after this one has ended.
void keep_pipes_to_ourselves(HANDLE channel) {
    for (HANDLE pipe : {channel, GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                        GetStdHandle(STD_ERROR_HANDLE)}) {
        if (pipe != nullptr && pipe != INVALID_HANDLE_VALUE) SetHandleInformation(pipe, HANDLE_FLAG_INHERIT, 0);
    }
}

bool write_pipe(HANDLE pipe, const char* data, size_t size) {
    for (size_t sent = 0; sent < size;) {
        DWORD wrote = 0;
        if (!WriteFile(pipe, data + sent, static_cast<DWORD>(size - sent), &wrote, nullptr)) return false;
        sent += wrote;
    }
    return true;
}

} // namespace

int run_live_host(const LiveOptions& options, const ServerWays& ways) {
    std::unique_ptr<LinkSocket> link;
    if (ways.link_port != 0) {
        std::string error;
        link = connect_link(ways.link_port, error);
        if (!link) throw bench::Error("the host process cannot reach its debugging session: " + error + ".");
    }
    const HANDLE pipe = static_cast<HANDLE>(ways.channel);
    if (!link) keep_pipes_to_ourselves(pipe);
    Channel channel(link ? std::function<bool(const char*, size_t)>(
                               [&link](const char* data, size_t size) { return link->write_all(data, size); })
                         : [pipe](const char* data, size_t size) { return write_pipe(pipe, data, size); });
    LiveHost live(options, channel);
    live.start();
    live.publish();
    channel.flush();
    Commands commands(link ? std::function<bool(std::string&)>([&link](std::string& line) { return link->read_line(line); })
                           : [](std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); });
    auto next = live.tick();
    for (;;) {
        bool ended = false;
        // What changed is published once for the commands taken together.
        std::vector<Commands::Line> lines = commands.next(next, commands_per_turn, ended);
        if (ended || channel.gone()) return 0;
        bool only_hovers = true; // a hover changes nothing there is to publish
        for (const Commands::Line& line : lines) {
            only_hovers = only_hovers && Commands::is_hover(line.message);
            // The server sent it checked: {"page": N, "command": {...}}; or
            // its own {"reload": [FILE, ...]} and {"whole": true}.
            const Json& message = line.message;
            if (message.contains("whole")) {
                live.send_whole_picture();
            } else if (message.contains("reload")) {
                std::vector<std::string> changed;
                for (const Json& file : message["reload"]) {
                    if (file.is_string()) changed.push_back(file.get<std::string>());
                }
                live.reload(changed);
            } else if (message.contains("command") && message["command"].is_object()) {
                live.handle(message["command"], line.page);
            }
        }
        const auto due = next;
        next = live.tick();
        if (!only_hovers || next != due) live.publish();
        channel.flush();
    }
}

} // namespace live
