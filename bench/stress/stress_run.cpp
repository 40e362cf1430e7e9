#include "bench/stress/stress_run.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "bench/records/labels.h"
#include "bench/records/layout.h"
#include "bench/records/walk.h"
#include "bench/tool/text.h"
#include "framework/host_image.h"

namespace bench::stress {
namespace {

using tool::hex;

// Of violations of one kind (the same event, the same record field) the
// first few are shown and the rest counted.
constexpr uint64_t shown_per_kind = 3;
// A point of the coverage curve every so many frames.
constexpr uint64_t curve_step = 100;
constexpr uint64_t comparison_sample_frames = 32;

std::string at(PIXPOINT p) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)", static_cast<int>(p.x), static_cast<int>(p.y));
    return text;
}

} // namespace

std::string StepName::told() const {
    switch (form) {
    case Form::plain: return text;
    case Form::at: return std::string(text) + " " + bench::stress::at(at);
    case Form::from_to: return std::string(text) + " " + bench::stress::at(at) + " to " + bench::stress::at(to);
    case Form::phase: return std::string(text) + " (phase " + hex(phase) + ")";
    }
    return text;
}

StressRun::StressRun(Host& host, Module& module, GAUGEHDR& gauge, GaugeSession& session, GaugeRules rules,
                     uint32_t seed, std::ostream& out, bool name_gauge, Coverage* coverage)
    : host_(host), module_(module), gauge_(gauge), gauge_name_(gauge.gauge_name), session_(session), choose_(seed),
      out_(out),
      violation_prefix_(name_gauge ? "violation: " + records::gauge_label(gauge.gauge_name) + ", " : "violation: "),
      checks_(host, module, gauge, session, std::move(rules),
              [this](const std::string& what, const std::string& kind) { violation(what, kind); }),
      coverage_(coverage), explorer_(choose_, pool_) {
    checks_.on_lookup([this](uint32_t id) { learn_variable(id); });
    // Alone, no check looks at the pixels; in a panel, the panel's drawing does.
    if (!name_gauge) session.copy_drawings_when_asked(true);
    const records::Gauge walked = records::walk_gauge(module.memory(), records::address_of(&gauge));
    for (size_t i = 0; i < walked.root_tree_size(); ++i) {
        const records::Element& entry = walked.elements[i];
        const auto& element = *reinterpret_cast<const ELEMENT_HEADER*>(static_cast<uintptr_t>(entry.address));
        for (const MODULE_VAR* var : records::source_vars(element)) learn_variable(var->id);
        if (const records::FailureList* list = walked.failure_list_at(records::address_of(element.failure_records))) {
            for (const FAILURE_RECORD& f : list->reactions()) {
                if (std::find(failure_keys_.begin(), failure_keys_.end(), f.failure_key) == failure_keys_.end()) {
                    failure_keys_.push_back(f.failure_key);
                }
            }
        }
    }
    for (uint32_t id : host_ids_variables()) learn_variable(id);
    if (coverage_ != nullptr) {
        pool_.add_from_records(module, gauge);
        pool_.add_from_rules(checks_.rules());
        pool_.add_from_scenarios(std::filesystem::path(module.path()).parent_path().string());
    }
}

void StressRun::learn_variable(uint32_t id) {
    if (id != 0 && variables_.insert(id).second) variable_order_.push_back(id);
}

// --- the run

void StressRun::run(uint64_t frames) {
    start();
    last_progress_ = started_;
    while (figures_.frames < frames && begin_frame()) {
        generate_frame();
        draw_frame();
        end_frame();
        if (progress_ && (figures_.frames & 255) == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last_progress_ >= std::chrono::seconds(1)) {
                last_progress_ = now;
                progress_(figures());
            }
        }
    }
    finish();
}

void StressRun::replay(const FrameSequence& frames) {
    replaying_ = &frames;
    replay_at_ = 0;
    run(frames.size());
}

void StressRun::start() {
    started_ = std::chrono::steady_clock::now();
    if (!start_gauge()) {
        throw Error(records::gauge_label(gauge_.gauge_name) + " could not be started, so nothing was stressed: " + last_fault_);
    }
}

void StressRun::finish() {
    if (session_.installed()) step(StepName::plain("kill"), [&] { session_.kill(); });
    figures_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    report_repeats();
}

// Query, install, initialize; false when the host met a fault in any of them.
bool StressRun::start_gauge() {
    return step(StepName::plain("query"), [&] { session_.query(); }) && step(StepName::plain("install"), [&] { session_.install(); }) &&
           step(StepName::plain("initialize"), [&] { session_.initialize(); });
}

bool StressRun::kill_install_cycle() {
    step(StepName::plain("kill"), [&] { session_.kill(); });
    // While killed, mouse actions must reach nothing.
    for (uint32_t n = choose_.below(3); n > 0; --n) mouse_action();
    // As a host that unloads the panel and loads it again: the module's
    // deinit and init entries, once none of its gauges is installed.
    if (!host_.module_in_use(module_)) step(StepName::plain("module deinit and init"), [&] { host_.restart_module(module_); });
    ++figures_.kill_install_cycles;
    return start_gauge();
}

bool StressRun::begin_frame() {
    if (over_) return false;
    ++frame_;
    if (coverage_ != nullptr || replaying_ != nullptr) return begin_input_frame();
    if (frame_ > 1 && choose_.chance(kill_install_chance) && !kill_install_cycle()) {
        violation("the gauge could not be started again, so the run stopped");
        over_ = true;
        return false;
    }
    if (choose_.chance(failure_switch_chance)) switch_failure();
    set_variables();
    step(StepName::plain("update"), [&] { session_.update(); });
    return true;
}

void StressRun::generate_frame() {
    if (coverage_ != nullptr || replaying_ != nullptr) {
        step(StepName::with_phase("generate", 0), [&] { session_.generate(0); });
        return;
    }
    const uint32_t phases[] = {0, 1, 2, 3, 0xFFFFFFFF, choose_.bits32()};
    const uint32_t phase = phases[choose_.below(std::size(phases))];
    step(StepName::with_phase("generate", phase), [&] { session_.generate(phase); });
}

void StressRun::draw_frame() { step(StepName::plain("draw"), [&] { session_.draw(); }); }

void StressRun::end_frame() {
    if (coverage_ != nullptr || replaying_ != nullptr) return end_input_frame();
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

PIXPOINT StressRun::gauge_size() const { return session_.drawn_size(); }

void StressRun::refresh_child_boxes() {
    if (!child_boxes_.empty() || !checks_.records().has_mouse_table()) return;
    const PIXPOINT size = gauge_size();
    if (size.x <= 0 || size.y <= 0) return;
    const records::MouseTable& table = checks_.records().mouse_table();
    const std::vector<MOUSE_BOX> boxes = table.gauge_boxes(size);
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (table.records[i].rect_type == MOUSE_RECT_CHILD) child_boxes_.push_back(boxes[i]);
    }
}

void StressRun::mouse_action() {
    refresh_child_boxes();
    const PIXPOINT p = choose_.mouse_point(child_boxes_, gauge_size());
    const uint32_t roll = choose_.below(100);
    if (roll < 20) {
        step(StepName::point("left click at", p), [&] { session_.click(p.x, p.y); });
    } else if (roll < 25) {
        step(StepName::point("right click at", p), [&] { session_.click(p.x, p.y, MouseButton::right); });
    } else if (roll < 40) {
        step(StepName::point("press at", p), [&] { session_.press(p.x, p.y); });
    } else if (roll < 65) {
        step(StepName::point("drag to", p), [&] { session_.drag_to(p.x, p.y); });
    } else if (roll < 80) {
        step(StepName::plain("repeat"), [&] { session_.repeat(); });
    } else if (roll < 90) {
        step(StepName::plain("release"), [&] { session_.release(); });
    } else {
        step(StepName::point("hover at", p), [&] { (void)session_.hover(p.x, p.y); });
    }
}

// --- one call and its checks

template <class Body>
bool StressRun::step(const StepName& call, const Body& body) {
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
    checks_.after_call(call_.form == StepName::Form::plain ? std::string_view(call_.text) : std::string_view());
}

// --- guided frames, and replays

bool StressRun::begin_input_frame() {
    if (replaying_ != nullptr) {
        input_ = (*replaying_)[replay_at_++];
    } else {
        refresh_child_boxes();
        input_ = explorer_.next({variable_order_, failure_keys_, child_boxes_, gauge_size()});
        if (explorer_.episode_starts()) {
            // The host as a fresh start has it: no failure, daylight.
            for (uint32_t key : switched_failures_) host_.set_failure(key, false);
            switched_failures_.clear();
            host_.set_lighting({});
        }
    }
    if (input_.reinstall) {
        step(StepName::plain("kill"), [&] { session_.kill(); });
        if (!host_.module_in_use(module_)) step(StepName::plain("module deinit and init"), [&] { host_.restart_module(module_); });
        ++figures_.kill_install_cycles;
        if (!start_gauge()) {
            violation("the gauge could not be started again, so the run stopped");
            over_ = true;
            return false;
        }
    }
    apply_before(input_);
    step(StepName::plain("update"), [&] { session_.update(); });
    return true;
}

void StressRun::apply_before(const FrameInput& frame) {
    if (frame.night) host_.set_lighting({*frame.night, *frame.night ? Lighting::default_night_dimming : 0.0});
    for (const FailureInput& f : frame.failures) {
        host_.set_failure(f.key, f.active);
        switched_failures_.insert(f.key);
    }
    for (const VariableInput& v : frame.variables) host_.set_var(v.id, as_written(v.value));
}

// The mouse actions of the scenario language, as `gaugebench run` performs them.
void StressRun::apply_mouse(const MouseInput& m) {
    switch (m.kind) {
    case MouseInput::click: step(StepName::point("left click at", m.at), [&] { session_.click(m.at.x, m.at.y); }); return;
    case MouseInput::right_click:
        step(StepName::point("right click at", m.at), [&] { session_.click(m.at.x, m.at.y, MouseButton::right); });
        return;
    case MouseInput::drag:
        step(StepName::from_to("drag from", m.at, m.to), [&] {
            session_.press(m.at.x, m.at.y);
            const auto steps = static_cast<int64_t>(m.count);
            for (int64_t i = 1; i <= steps; ++i) {
                const int64_t x = m.at.x + (int64_t{m.to.x} - m.at.x) * i / steps;
                const int64_t y = m.at.y + (int64_t{m.to.y} - m.at.y) * i / steps;
                session_.drag_to(static_cast<int>(x), static_cast<int>(y));
            }
            session_.release();
        });
        return;
    case MouseInput::hold:
        step(StepName::point("hold at", m.at), [&] {
            session_.press(m.at.x, m.at.y);
            for (uint32_t i = 0; i < m.count; ++i) session_.repeat();
            session_.release();
        });
        return;
    case MouseInput::hover: step(StepName::point("hover at", m.at), [&] { (void)session_.hover(m.at.x, m.at.y); }); return;
    }
}

void StressRun::end_input_frame() {
    for (const MouseInput& m : input_.mouse) apply_mouse(m);
    ++figures_.frames;
    if (replaying_ == nullptr) take_coverage();
}

// The comparisons' operands are read after frames that reached new edges and
// after every few others: a frame of number formatting makes thousands of
// comparisons, nearly all of them seen before.
void StressRun::take_coverage() {
    const uint32_t fresh = coverage_->take_new_edges();
    if (fresh > 0 || figures_.frames % comparison_sample_frames == 1) {
        pool_.add_from_comparisons(coverage_->take_comparisons(),
                                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module_.handle())),
                                   module_.image().size_of_image);
    } else {
        coverage_->skip_comparisons();
    }
    explorer_.frame_done(fresh);
    if (figures_.frames % curve_step == 0 || fresh > 0) {
        if (!curve_.empty() && curve_.back().frames == figures_.frames) curve_.pop_back();
        curve_.push_back({figures_.frames, coverage_->edges_reached()});
    }
}

void StressRun::violation(const std::string& what, const std::string& kind) {
    ++figures_.violations;
    const std::string& key = kind.empty() ? what : kind;
    auto [repeat, first] = repeats_.try_emplace(key, 0);
    if (first) {
        repeat_order_.push_back(key);
        if (coverage_ != nullptr && replaying_ == nullptr && !explorer_.episode().empty()) {
            findings_.push_back({key, what, explorer_.episode()});
        }
    }
    if (++repeat->second > shown_per_kind) return;
    out_ << violation_prefix_ << "frame " << frame_ << ", " << call_.told() << ": " << tool::with_full_stop(what) << "\n";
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
    figures.checks = figures_.checks + checks_.checks();
    figures.events = checks_.events();
    if (coverage_ != nullptr) {
        figures.guided = true;
        figures.edges = coverage_->edges();
        figures.edges_reached = coverage_->edges_reached();
        figures.corpus = explorer_.corpus_size();
        figures.pool_values = pool_.size();
    }
    return figures;
}

std::string StressRun::where() const { return "frame " + std::to_string(frame_) + " during " + call_.told(); }

} // namespace bench::stress
