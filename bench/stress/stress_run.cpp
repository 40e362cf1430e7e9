#include "bench/stress/stress_run.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "bench/records/labels.h"
#include "bench/records/walk.h"
#include "bench/tool/text.h"
#include "framework/host_image.h"

namespace bench::stress {
namespace {

using tool::hex;

// Of violations of one kind (the same event, the same record field) the
// first few are shown and the rest counted.
constexpr uint64_t shown_per_kind = 3;
constexpr uint32_t first_host_event = 0x10000;

// About fifty kill-and-install cycles in twenty thousand frames.
constexpr double kill_install_chance = 1.0 / 400;
constexpr double failure_switch_chance = 0.1;
constexpr double variable_change_chance = 0.7;
constexpr uint32_t max_mouse_actions_per_frame = 3;

std::string at(PIXPOINT p) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)", static_cast<int>(p.x), static_cast<int>(p.y));
    return text;
}

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

MOUSE_BOX within(const MOUSE_BOX& parent, const MOUSE_BOX& box) {
    return {clamp32(int64_t{parent.x} + box.x), clamp32(int64_t{parent.y} + box.y), box.width, box.height};
}

// The child boxes in gauge pixels, by the host's rule: the outermost parent
// with box (0,0,0,0) spans the gauge, every other box is relative to its parent.
std::vector<MOUSE_BOX> child_boxes(const std::vector<MOUSERECT>& records, PIXPOINT extent) {
    std::vector<MOUSE_BOX> open, children;
    for (const MOUSERECT& r : records) {
        const MOUSE_BOX& b = r.box;
        switch (r.rect_type) {
        case MOUSE_RECT_PARENT:
            if (!open.empty()) {
                open.push_back(within(open.back(), b));
            } else if (b.x == 0 && b.y == 0 && b.width == 0 && b.height == 0) {
                open.push_back({0, 0, extent.x, extent.y});
            } else {
                open.push_back(b);
            }
            break;
        case MOUSE_RECT_CHILD:
            if (!open.empty()) children.push_back(within(open.back(), b));
            break;
        case MOUSE_RECT_END_PARENT:
            if (!open.empty()) open.pop_back();
            break;
        default: return children;
        }
    }
    return children;
}

// Whether `bytes` bytes at `p` are committed, readable memory: a text buffer
// pointer comes from a record the module can write.
bool readable(const void* p, size_t bytes) {
    MEMORY_BASIC_INFORMATION info{};
    if (p == nullptr || VirtualQuery(p, &info, sizeof info) == 0 || info.State != MEM_COMMIT) return false;
    const DWORD readable_pages = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                 PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if ((info.Protect & readable_pages) == 0 || (info.Protect & PAGE_GUARD) != 0) return false;
    const auto end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    return bytes <= end - reinterpret_cast<uintptr_t>(p);
}

std::vector<const MODULE_VAR*> source_vars(const ELEMENT_HEADER& element) {
    switch (element.element_type) {
    case ELEMENT_TYPE_ICON: return {&reinterpret_cast<const ELEMENT_ICON&>(element).source_var};
    case ELEMENT_TYPE_SLIDER: {
        const auto& slider = reinterpret_cast<const ELEMENT_SLIDER&>(element);
        return {&slider.source_var_x, &slider.source_var_y};
    }
    case ELEMENT_TYPE_STRING: {
        const auto& string = reinterpret_cast<const ELEMENT_STRING&>(element);
        return {&string.source_var_1, &string.source_var_2, &string.source_var_3};
    }
    default: return {};
    }
}

} // namespace

StressRun::StressRun(Host& host, Module& module, GAUGEHDR& gauge, GaugeSession& session, GaugeRules rules,
                     uint32_t seed, std::ostream& out, bool name_gauge)
    : host_(host), module_(module), gauge_(gauge), gauge_name_(gauge.gauge_name), session_(session),
      rules_(std::move(rules)), records_(module, gauge, rules_), choose_(seed), out_(out),
      violation_prefix_(name_gauge ? "violation: " + records::gauge_label(gauge.gauge_name) + ", " : "violation: ") {
    auto learn_variable = [this](uint32_t id) {
        if (id != 0 && variables_.insert(id).second) variable_order_.push_back(id);
    };
    const records::Gauge walked = records::walk_gauge(module.memory(), records::address_of(&gauge));
    for (size_t i = 0; i < walked.root_tree_size(); ++i) {
        const records::Element& entry = walked.elements[i];
        const auto& element = *reinterpret_cast<const ELEMENT_HEADER*>(static_cast<uintptr_t>(entry.address));
        for (const MODULE_VAR* var : source_vars(element)) learn_variable(var->id);
        if (const records::FailureList* list = walked.failure_list_at(records::address_of(element.failure_records))) {
            for (const FAILURE_RECORD& f : list->reactions()) {
                if (std::find(failure_keys_.begin(), failure_keys_.end(), f.failure_key) == failure_keys_.end()) {
                    failure_keys_.push_back(f.failure_key);
                }
            }
        }
        if (element.element_type == ELEMENT_TYPE_STRING) {
            const auto* string = reinterpret_cast<const ELEMENT_STRING*>(&element);
            strings_.push_back({string, records::of_gauge(entry.label, gauge.gauge_name), string->char_count, nullptr});
        }
    }
    for (uint32_t id : host_ids_variables()) learn_variable(id);
    learn_table_events();
    host_.record_calls(true);
    host_.clear_calls();
    host_.clear_events();
}

// --- the run

void StressRun::run(uint64_t frames) {
    start();
    while (figures_.frames < frames && begin_frame()) {
        generate_frame();
        draw_frame();
        end_frame();
    }
    finish();
}

void StressRun::start() {
    started_ = std::chrono::steady_clock::now();
    if (!start_gauge()) {
        throw Error(records::gauge_label(gauge_.gauge_name) + " could not be started, so nothing was stressed: " + last_fault_);
    }
}

void StressRun::finish() {
    if (session_.installed()) step("kill", [&] { session_.kill(); });
    figures_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    report_repeats();
}

// Query, install, initialize; false when the host met a fault in any of them.
bool StressRun::start_gauge() {
    return step("query", [&] { session_.query(); }) && step("install", [&] { session_.install(); }) &&
           step("initialize", [&] { session_.initialize(); });
}

bool StressRun::kill_install_cycle() {
    step("kill", [&] { session_.kill(); });
    // While killed, mouse actions must reach nothing.
    for (uint32_t n = choose_.below(3); n > 0; --n) mouse_action();
    // As a host that unloads the panel and loads it again: the module's
    // deinit and init entries, once none of its gauges is installed.
    if (!host_.module_in_use(module_)) step("module deinit and init", [&] { host_.restart_module(module_); });
    ++figures_.kill_install_cycles;
    return start_gauge();
}

bool StressRun::begin_frame() {
    if (over_) return false;
    ++frame_;
    if (frame_ > 1 && choose_.chance(kill_install_chance) && !kill_install_cycle()) {
        violation("the gauge could not be started again, so the run stopped");
        over_ = true;
        return false;
    }
    if (choose_.chance(failure_switch_chance)) switch_failure();
    set_variables();
    step("update", [&] { session_.update(); });
    return true;
}

void StressRun::generate_frame() {
    const uint32_t phases[] = {0, 1, 2, 3, 0xFFFFFFFF, choose_.bits32()};
    const uint32_t phase = phases[choose_.below(std::size(phases))];
    step("generate (phase " + hex(phase) + ")", [&] { session_.generate(phase); });
}

void StressRun::draw_frame() { step("draw", [&] { session_.draw(); }); }

void StressRun::end_frame() {
    for (uint32_t n = choose_.below(max_mouse_actions_per_frame + 1); n > 0; --n) mouse_action();
    ++figures_.frames;
}

void StressRun::set_variables() {
    for (uint32_t id : variable_order_) {
        if (choose_.chance(variable_change_chance)) host_.set_var(id, choose_.variable_value());
    }
}

void StressRun::switch_failure() {
    uint32_t key;
    if (!failure_keys_.empty() && choose_.chance(0.6)) {
        key = failure_keys_[choose_.below(static_cast<uint32_t>(failure_keys_.size()))];
    } else {
        key = choose_.chance(0.5) ? static_cast<uint32_t>(choose_.between(1, 64)) : choose_.bits32();
    }
    host_.set_failure(key, !host_.failure_active(key));
}

PIXPOINT StressRun::gauge_size() const {
    const Frame& frame = session_.frame_buffer();
    return {frame.width, frame.height};
}

void StressRun::refresh_child_boxes() {
    if (!child_boxes_.empty() || !records_.has_mouse_table()) return;
    const PIXPOINT size = gauge_size();
    if (size.x > 0 && size.y > 0) child_boxes_ = child_boxes(records_.mouse_records(), size);
}

void StressRun::mouse_action() {
    refresh_child_boxes();
    const PIXPOINT p = choose_.mouse_point(child_boxes_, gauge_size());
    const uint32_t roll = choose_.below(100);
    if (roll < 20) {
        step("left click at " + at(p), [&] { session_.click(p.x, p.y); });
    } else if (roll < 25) {
        step("right click at " + at(p), [&] { session_.click(p.x, p.y, MouseButton::right); });
    } else if (roll < 40) {
        step("press at " + at(p), [&] { session_.press(p.x, p.y); });
    } else if (roll < 65) {
        step("drag to " + at(p), [&] { session_.drag_to(p.x, p.y); });
    } else if (roll < 80) {
        step("repeat", [&] { session_.repeat(); });
    } else if (roll < 90) {
        step("release", [&] { session_.release(); });
    } else {
        step("hover at " + at(p), [&] { (void)session_.hover(p.x, p.y); });
    }
}

// --- one call and its checks

bool StressRun::step(const std::string& call, const std::function<void()>& body) {
    call_ = call;
    ++figures_.calls;
    bool done = true;
    try {
        body();
    } catch (const Error& fault) {
        last_fault_ = fault.what();
        done = false;
    }
    if (!done) violation("the host met a fault: " + last_fault_);
    after_step();
    return done;
}

void StressRun::after_step() {
    learn_from_calls();
    if (call_ == "install" || call_ == "kill") {
        records_.take_host_fields();
        for (StringElement& s : strings_) {
            const bool host_buffer = session_.installed() && readable(s.element->text_buffer, size_t{s.char_count} + 1);
            s.buffer = host_buffer ? s.element->text_buffer : nullptr;
        }
        open_text_faults_.clear(); // the host made new buffers, or freed them
    }
    check_events();
    check_texts();
    std::vector<std::string> changes;
    records_.compare(changes);
    figures_.checks += records_.record_count();
    for (const std::string& change : changes) violation(change, change.substr(0, change.find(" changed from ")));
}

// What the module handed the host: its 610 mouse table at mouse_list_install,
// the variables it asks for with lookup_var.
void StressRun::learn_from_calls() {
    for (const ServiceCall& call : host_.calls()) {
        if (call.into_module || call.args.empty()) continue;
        const auto* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(call.args[0]));
        if (call.service == "mouse_list_install" && records_.add_mouse_table(static_cast<const MOUSERECT*>(pointer))) {
            learn_table_events();
        }
        // The id recorded at the call, wherever the MODULE_VAR lived (module
        // data, the module's stack, memory it was handed).
        if (call.service == "lookup_var" && call.args.size() >= 2) {
            const uint32_t id = call.args[1];
            if (rules_.variables && rules_.variables->count(id) == 0) {
                const std::string what = "lookup_var of variable " + std::to_string(id);
                violation(what + ": " + rules_.file + " does not list it among the variables of " +
                              records::gauge_label(gauge_.gauge_name),
                          what);
            }
            if (id != 0 && variables_.insert(id).second) variable_order_.push_back(id);
        }
    }
    host_.clear_calls();
}

void StressRun::learn_table_events() {
    for (const MOUSERECT& r : records_.mouse_records()) {
        if (r.rect_type == MOUSE_RECT_CHILD && r.event_id != 0) table_events_.insert(r.event_id);
    }
}

void StressRun::check_events() {
    for (const SentEvent& event : host_.events()) {
        ++figures_.checks;
        ++figures_.events;
        const EventFault fault = event_fault(event);
        if (!fault.what.empty()) violation(fault.what, fault.kind);
    }
    host_.clear_events();
}

// None when the event is one the gauge's records or code send, or, without
// rules, a host event its code may send.
StressRun::EventFault StressRun::event_fault(const SentEvent& event) const {
    const std::string sent = "event " + hex(event.event_id) + " with value " + std::to_string(event.value) +
                             " sent by " + event.sender;
    const std::string kind = "event " + hex(event.event_id) + " sent by " + event.sender;
    const bool by_code = event.sender == "trigger_key_event";
    if (by_code) {
        for (const AllowedEvent& allowed : rules_.code_events) {
            if (allowed.event_id != event.event_id) continue;
            if (event.value >= allowed.min_value && event.value <= allowed.max_value) return {};
            const std::string values = allowed.min_value == allowed.max_value
                                           ? "value " + std::to_string(allowed.min_value)
                                           : "values " + std::to_string(allowed.min_value) + " to " +
                                                 std::to_string(allowed.max_value);
            return {sent + ": the code of " + records::gauge_label(gauge_.gauge_name) + " sends it only with " + values,
                    kind + " outside its values"};
        }
    }
    if (table_events_.count(event.event_id) != 0) return {};
    if (by_code && !rules_.given()) {
        if (event.event_id >= first_host_event) return {};
        return {sent + ": host events begin at " + hex(first_host_event), kind};
    }
    return {sent + ": neither the mouse-area table nor the code of " + records::gauge_label(gauge_.gauge_name) + " sends it", kind};
}

void StressRun::check_texts() {
    if (!session_.installed()) return;
    std::set<std::string> faults;
    for (const StringElement& s : strings_) {
        ++figures_.checks;
        if (s.buffer != nullptr && std::memchr(s.buffer, '\0', size_t{s.char_count} + 1) == nullptr) {
            faults.insert("the text of " + s.label + " is not NUL-terminated within its " +
                          std::to_string(s.char_count) + " characters");
        }
    }
    figures_.checks += strings_.size();
    for (const std::string& overrun : session_.text_overruns()) faults.insert(overrun);
    for (const std::string& fault : faults) {
        if (open_text_faults_.count(fault) == 0) violation(fault);
    }
    open_text_faults_ = std::move(faults);
}

void StressRun::violation(const std::string& what, const std::string& kind) {
    ++figures_.violations;
    const std::string& key = kind.empty() ? what : kind;
    auto [repeat, first] = repeats_.try_emplace(key, 0);
    if (first) repeat_order_.push_back(key);
    if (++repeat->second > shown_per_kind) return;
    out_ << violation_prefix_ << "frame " << frame_ << ", " << call_ << ": " << tool::with_full_stop(what) << "\n";
}

void StressRun::report_repeats() {
    for (const std::string& key : repeat_order_) {
        const uint64_t times = repeats_[key];
        if (times <= shown_per_kind) continue;
        out_ << "repeated: " << tool::counted(times - shown_per_kind, "more violation", "more violations")
             << " of the kind shown (" << key << "), " << times << " in all\n";
    }
}

StressFigures StressRun::figures() const {
    StressFigures figures = figures_;
    if (figures.seconds == 0.0) {
        figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }
    figures.variables = variable_order_.size();
    return figures;
}

std::string StressRun::where() const { return "frame " + std::to_string(frame_) + " during " + call_; }

} // namespace bench::stress
