#include "bench/stress/explorer.h"

#include <algorithm>
#include <cmath>

namespace bench::stress {
namespace {

constexpr size_t corpus_capacity = 512;
constexpr uint32_t longest_new_episode = 16;
constexpr size_t longest_episode = 64;
constexpr double corpus_chance = 0.8;
constexpr double lighting_chance = 0.02;

void set_variable(FrameInput& frame, uint32_t id, double value) {
    for (VariableInput& v : frame.variables) {
        if (v.id == id) {
            v.value = value;
            return;
        }
    }
    frame.variables.push_back({id, value});
}

// As far as a scenario line may name a point, so that the shrunk scenario says it.
int32_t within_reach(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -gaugebench::max_coordinate, gaugebench::max_coordinate));
}

PIXPOINT within_reach(PIXPOINT p) { return {within_reach(p.x), within_reach(p.y)}; }

PIXPOINT moved(Chooser& choose, PIXPOINT p) {
    return {within_reach(int64_t{p.x} + choose.between(-3, 3)), within_reach(int64_t{p.y} + choose.between(-3, 3))};
}

} // namespace

FrameInput Explorer::next(const InputSpace& space) {
    if (at_ >= planned_.size()) plan_episode(space);
    episode_.push_back(planned_[at_++]);
    return episode_.back();
}

void Explorer::frame_done(uint32_t new_edges) {
    if (new_edges > 0) found_edges_ = true;
    if (at_ < planned_.size()) return;
    if (found_edges_) {
        if (corpus_.size() >= corpus_capacity) corpus_.erase(corpus_.begin() + choose_.below(corpus_capacity));
        corpus_.push_back(episode_);
    }
}

void Explorer::plan_episode(const InputSpace& space) {
    episode_.clear();
    at_ = 0;
    found_edges_ = false;
    if (!corpus_.empty() && choose_.chance(corpus_chance)) {
        // The newest entries most often: they lead to what is new.
        const auto n = static_cast<uint32_t>(corpus_.size());
        const uint32_t pick = choose_.chance(0.3) ? n - 1 - choose_.below(std::min<uint32_t>(n, 8)) : choose_.below(n);
        planned_ = corpus_[pick];
        for (uint32_t m = 1 + choose_.below(4); m > 0; --m) mutate(planned_, space);
    } else {
        planned_.clear();
        for (uint32_t n = 1 + choose_.below(longest_new_episode); n > 0; --n) planned_.push_back(fresh_frame(space, false));
    }
    if (planned_.size() > longest_episode) planned_.resize(longest_episode);
    // Kill-and-install cycles are drawn afresh, not inherited: a kept
    // episode's cycles would multiply as it is copied.
    for (FrameInput& f : planned_) f.reinstall = choose_.chance(kill_install_chance);
    // An episode begins from a known host: every variable set, so that it
    // replays alone, from a fresh start, as a shrunk scenario does.
    FrameInput& first = planned_.front();
    first.reinstall = false;
    for (uint32_t id : space.variables) {
        if (std::none_of(first.variables.begin(), first.variables.end(), [&](const VariableInput& v) { return v.id == id; })) {
            first.variables.push_back({id, value()});
        }
    }
}

double Explorer::value() {
    if (!values_.empty() && choose_.chance(0.5)) return values_.pick(choose_);
    return choose_.variable_value();
}

double Explorer::nudged(double v) {
    switch (choose_.below(7)) {
    case 0: return v + 1.0;
    case 1: return v - 1.0;
    case 2: return std::nextafter(v, choose_.chance(0.5) ? INFINITY : -INFINITY);
    case 3: return v + choose_.between(-100, 100);
    case 4: return choose_.chance(0.5) ? v * 10.0 : v / 10.0;
    case 5: return -v;
    default: return value();
    }
}

MouseInput Explorer::mouse_input(const InputSpace& space) {
    MouseInput m;
    const uint32_t roll = choose_.below(100);
    m.kind = roll < 35   ? MouseInput::click
             : roll < 40 ? MouseInput::right_click
             : roll < 65 ? MouseInput::drag
             : roll < 80 ? MouseInput::hold
                         : MouseInput::hover;
    m.at = within_reach(choose_.mouse_point(space.child_boxes, space.gauge_size));
    if (m.kind == MouseInput::drag) {
        m.to = within_reach(choose_.mouse_point(space.child_boxes, space.gauge_size));
        m.count = 1 + choose_.below(10);
    } else if (m.kind == MouseInput::hold) {
        m.count = 1 + choose_.below(20);
    }
    return m;
}

FrameInput Explorer::fresh_frame(const InputSpace& space, bool every_variable) {
    FrameInput f;
    f.reinstall = choose_.chance(kill_install_chance);
    if (choose_.chance(lighting_chance)) f.night = choose_.chance(0.5);
    if (choose_.chance(failure_switch_chance)) {
        uint32_t key;
        if (!space.failure_keys.empty() && choose_.chance(0.6)) {
            key = space.failure_keys[choose_.below(static_cast<uint32_t>(space.failure_keys.size()))];
        } else {
            key = choose_.chance(0.5) ? static_cast<uint32_t>(choose_.between(1, 64)) : choose_.bits32();
        }
        f.failures.push_back({key, choose_.chance(0.5)});
    }
    for (uint32_t id : space.variables) {
        if (every_variable || choose_.chance(variable_change_chance)) f.variables.push_back({id, value()});
    }
    for (uint32_t n = choose_.below(max_mouse_actions_per_frame + 1); n > 0; --n) f.mouse.push_back(mouse_input(space));
    return f;
}

void Explorer::mutate_frame(FrameInput& f, const InputSpace& space) {
    switch (choose_.below(10)) {
    case 0:
    case 1:
    case 2:
        if (!f.variables.empty()) {
            VariableInput& v = f.variables[choose_.below(static_cast<uint32_t>(f.variables.size()))];
            v.value = choose_.chance(0.5) ? nudged(v.value) : value();
            return;
        }
        [[fallthrough]];
    case 3:
        if (!space.variables.empty()) {
            set_variable(f, space.variables[choose_.below(static_cast<uint32_t>(space.variables.size()))], value());
        }
        return;
    case 4:
        if (!f.variables.empty()) f.variables.erase(f.variables.begin() + choose_.below(static_cast<uint32_t>(f.variables.size())));
        return;
    case 5:
        if (!f.mouse.empty()) {
            MouseInput& m = f.mouse[choose_.below(static_cast<uint32_t>(f.mouse.size()))];
            m.at = moved(choose_, m.at);
            m.to = moved(choose_, m.to);
            return;
        }
        [[fallthrough]];
    case 6: f.mouse.push_back(mouse_input(space)); return;
    case 7:
        if (!f.mouse.empty()) f.mouse.erase(f.mouse.begin() + choose_.below(static_cast<uint32_t>(f.mouse.size())));
        return;
    case 8: {
        FrameInput other = fresh_frame(space, false);
        f.failures = other.failures;
        f.night = other.night;
        return;
    }
    default: {
        FrameInput other = fresh_frame(space, false);
        f.mouse = other.mouse;
        return;
    }
    }
}

void Explorer::mutate(FrameSequence& frames, const InputSpace& space) {
    const auto n = static_cast<uint32_t>(frames.size());
    switch (choose_.below(8)) {
    case 0: frames.insert(frames.begin() + choose_.below(n + 1), frames[choose_.below(n)]); return;
    case 1:
        if (n > 1) frames.erase(frames.begin() + choose_.below(n));
        return;
    case 2: frames.insert(frames.begin() + choose_.below(n + 1), fresh_frame(space, false)); return;
    case 3: {
        // Splice: this entry's start, another's end.
        const FrameSequence& other = corpus_[choose_.below(static_cast<uint32_t>(corpus_.size()))];
        frames.resize(1 + choose_.below(n));
        const auto from = choose_.below(static_cast<uint32_t>(other.size()));
        frames.insert(frames.end(), other.begin() + from, other.end());
        return;
    }
    default: mutate_frame(frames[choose_.below(n)], space); return;
    }
}

} // namespace bench::stress
