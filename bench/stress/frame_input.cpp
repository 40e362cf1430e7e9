#include "bench/stress/frame_input.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace bench::stress {
namespace {

std::string point(PIXPOINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

std::string mouse_line(const MouseInput& m) {
    switch (m.kind) {
    case MouseInput::click: return "click " + point(m.at);
    case MouseInput::right_click: return "click " + point(m.at) + " right";
    case MouseInput::drag: return "drag " + point(m.at) + " " + point(m.to) + " " + std::to_string(m.count);
    case MouseInput::hold: return "hold " + point(m.at) + " " + std::to_string(m.count);
    case MouseInput::hover: return "hover " + point(m.at);
    }
    return {};
}

bool has_steps_before(const FrameInput& f) {
    return f.reinstall || f.night || !f.failures.empty() || !f.variables.empty();
}

} // namespace

size_t action_count(const FrameInput& frame) {
    return 1 + (frame.reinstall ? 1 : 0) + (frame.night ? 1 : 0) + frame.failures.size() + frame.variables.size() +
           frame.mouse.size();
}

size_t action_count(const FrameSequence& frames) {
    size_t count = 0;
    for (const FrameInput& f : frames) count += action_count(f);
    return count;
}

double as_written(double value) {
    // The shortest text of a normal number or a zero reads back as that very
    // number, and stress asks this for every value of every frame.
    if (std::isnormal(value) || value == 0.0) return value;
    return tool::parse_value(tool::format_value(value)).value_or(std::numeric_limits<double>::quiet_NaN());
}

std::string scenario_lines(const FrameSequence& frames) {
    std::ostringstream out;
    int pending_frames = 0;
    auto flush = [&] {
        if (pending_frames > 0) out << "frames " << pending_frames << "\n";
        pending_frames = 0;
    };
    for (const FrameInput& f : frames) {
        if (has_steps_before(f)) flush();
        if (f.reinstall) out << "kill\ninstall\n";
        if (f.night) out << (*f.night ? "lighting night\n" : "lighting day\n");
        for (const FailureInput& failure : f.failures) {
            out << "failure " << tool::hex(failure.key) << (failure.active ? " on" : " off") << "\n";
        }
        for (const VariableInput& v : f.variables) out << "set " << v.id << " " << tool::format_value(v.value) << "\n";
        ++pending_frames;
        if (!f.mouse.empty()) flush();
        for (const MouseInput& m : f.mouse) out << mouse_line(m) << "\n";
    }
    flush();
    return out.str();
}

} // namespace bench::stress
