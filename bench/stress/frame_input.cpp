#include "bench/stress/frame_input.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "bench/host/gauge_host.h"
#include "bench/tool/text.h"
#include "bench/tool/values.h"

namespace bench::stress {
namespace {

gaugebench::Command mouse_command(const MouseInput& m) {
    using namespace gaugebench;
    switch (m.kind) {
    case MouseInput::click: return Click{m.at.x, m.at.y, Button::left};
    case MouseInput::right_click: return Click{m.at.x, m.at.y, Button::right};
    case MouseInput::drag: return Drag{m.at.x, m.at.y, m.to.x, m.to.y, static_cast<int32_t>(m.count)};
    case MouseInput::hold: return Hold{m.at.x, m.at.y, static_cast<int32_t>(m.count)};
    case MouseInput::hover: return Hover{m.at.x, m.at.y};
    }
    return Hover{m.at.x, m.at.y};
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
    // The rest (NaNs, infinities, denormals) are mostly the hostile table's
    // few, again and again: the text's reading is kept for the last of each
    // bit pattern, in a slot chosen by the pattern.
    struct Read {
        uint64_t bits = 0;
        double value = 0.0; // 0.0 bits never come here: an empty slot
    };
    static Read kept[64];
    const auto bits = std::bit_cast<uint64_t>(value);
    Read& slot = kept[(bits ^ bits >> 29 ^ bits >> 52) % std::size(kept)];
    if (slot.bits != bits) {
        slot = {bits, tool::parse_value(tool::format_value(value)).value_or(std::numeric_limits<double>::quiet_NaN())};
    }
    return slot.value;
}

std::string scenario_lines(const FrameSequence& frames) {
    using namespace gaugebench;
    std::string out;
    int32_t pending_frames = 0;
    auto line = [&](const Command& command) { out += written_line(command) + "\n"; };
    auto flush = [&] {
        if (pending_frames > 0) line(RunFrames{pending_frames});
        pending_frames = 0;
    };
    for (const FrameInput& f : frames) {
        if (has_steps_before(f)) flush();
        if (f.reinstall) {
            line(Kill{});
            line(Install{});
        }
        if (f.night) line(SetLighting{*f.night, bench::Lighting::default_night_dimming});
        for (const FailureInput& failure : f.failures) line(SetFailure{failure.key, failure.active});
        for (const VariableInput& v : f.variables) line(SetVar{v.id, v.value});
        ++pending_frames;
        if (!f.mouse.empty()) flush();
        for (const MouseInput& m : f.mouse) line(mouse_command(m));
    }
    flush();
    return out;
}

} // namespace bench::stress
