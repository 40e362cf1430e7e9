// FpReporter.gau: a version-700 gauge whose every entry point reports the
// floating-point control state it runs in, as an event: the kind of call is
// the event, the state its value. Shared by the module and the test that
// runs it in every state.
#pragma once

#include <cstdint>

namespace fp_reporter {

constexpr const char* gauge_name = "FpReporter";

// One event per kind of call the host makes into a module.
enum class Call : uint32_t {
    query, install, initialize, update, generate, draw, kill, // the gauge's routines
    element_callback,                                          // the icon's callback, during update
    mouse_function,                                            // the mouse area's function, on a click
    gauge_callback,                                            // every service code
};
constexpr uint32_t first_event = 0x11400;
constexpr uint32_t call_count = 10;
constexpr uint32_t event_of(Call call) { return first_event + static_cast<uint32_t>(call); }

// The state as one word: the x87 control word's state bits (infinity,
// rounding, precision, exception masks) high, MXCSR's control bits low;
// status flags are results, not state, and are left out.
constexpr uint32_t x87_state_bits = 0x1F3F;
constexpr uint32_t mxcsr_control_bits = 0xFFC0;
constexpr uint32_t report(uint16_t x87_control, uint32_t mxcsr) {
    return (static_cast<uint32_t>(x87_control & x87_state_bits) << 16) | (mxcsr & mxcsr_control_bits);
}
constexpr uint16_t reported_x87(uint32_t value) { return static_cast<uint16_t>(value >> 16); }
constexpr uint32_t reported_mxcsr(uint32_t value) { return value & 0xFFFF; }

// Where the mouse function's area lies, in gauge pixels.
constexpr int mouse_x = 6, mouse_y = 6;

} // namespace fp_reporter
