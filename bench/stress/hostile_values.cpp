#include "bench/stress/hostile_values.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "framework/host_ids.h"

namespace bench::stress {
namespace {

using limits = std::numeric_limits<double>;

const double hostile_table[] = {
    limits::quiet_NaN(),
    -limits::quiet_NaN(),
    std::bit_cast<double>(uint64_t{0x7FF0000000000001}), // signalling NaN
    limits::infinity(),
    -limits::infinity(),
    -0.0,
    0.0,
    limits::denorm_min(),
    -limits::denorm_min(),
    std::bit_cast<double>(uint64_t{0x000FFFFFFFFFFFFF}), // largest denormal
    limits::min(),
    2147483648.0,   // 2^31
    -2147483648.0,
    2147483647.0,
    -2147483649.0,
    4294967296.0,   // 2^32
    -4294967296.0,
    4294967295.0,
    9223372036854775808.0, // 2^63
    -9223372036854775808.0,
    18446744073709551616.0, // 2^64
    1e300,
    -1e300,
    limits::max(),
    -limits::max(),
    1e-300,
};

// Values near the gauges' own thresholds, so that their ordinary paths run too.
const double ordinary_table[] = {0.0, 1.0, -1.0, 0.5, -0.5, 0.99999999999, 2.0, 17.0, 17.5,
                                 99.9, 100.0, 0.995, 1.995, 16383.0, 16384.0, 20000.0, 8191.5, -5.0,
                                 359.5, 99999.0, 99999.5, -99999.5, 65535.0, 65536.0};

template <class T, size_t N>
T pick(Twister64& engine, const T (&table)[N]) {
    return table[engine() % N];
}

// Any sign, any exponent, any mantissa, but never NaN or infinity.
double random_finite(Twister64& engine) {
    const uint64_t sign = engine() & (uint64_t{1} << 63);
    const uint64_t exponent = engine() % 0x7FF; // 0 (denormal) .. 0x7FE
    const uint64_t mantissa = engine() & 0x000FFFFFFFFFFFFF;
    return std::bit_cast<double>(sign | exponent << 52 | mantissa);
}

int32_t extreme_coordinate(Chooser& chooser) {
    const int32_t table[] = {INT32_MIN, INT32_MIN + 1, -65536, -1, 65536, INT32_MAX - 1, INT32_MAX};
    return chooser.chance(0.25) ? static_cast<int32_t>(chooser.bits32()) : table[chooser.below(std::size(table))];
}

// Boxes come from a module's table and may lie anywhere: sums are formed in
// 64 bits and brought back into the coordinate range.
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

PIXPOINT inside(Chooser& chooser, const MOUSE_BOX& box) {
    const int32_t w = box.width > 0 ? box.width : 1;
    const int32_t h = box.height > 0 ? box.height : 1;
    return {clamp32(int64_t{box.x} + chooser.below(static_cast<uint32_t>(w))),
            clamp32(int64_t{box.y} + chooser.below(static_cast<uint32_t>(h)))};
}

// One pixel beyond an edge or corner of the box.
PIXPOINT just_outside(Chooser& chooser, const MOUSE_BOX& box) {
    PIXPOINT p = inside(chooser, box);
    const int32_t left = clamp32(int64_t{box.x} - 1);
    const int32_t right = clamp32(int64_t{box.x} + box.width);
    const int32_t above = clamp32(int64_t{box.y} - 1);
    const int32_t below = clamp32(int64_t{box.y} + box.height);
    switch (chooser.below(4)) {
    case 0: p.x = left; break;
    case 1: p.x = right; break;
    case 2: p.y = above; break;
    default: p.y = below; break;
    }
    if (chooser.chance(0.3)) p.y = chooser.chance(0.5) ? above : below; // a corner
    return p;
}

// Up to 20 pixels beyond one side of the gauge.
PIXPOINT outside_gauge(Chooser& chooser, PIXPOINT size) {
    PIXPOINT p = inside(chooser, {0, 0, size.x, size.y});
    const int32_t beyond = chooser.between(1, 20);
    if (chooser.chance(0.5)) {
        p.x = chooser.chance(0.5) ? -beyond : clamp32(int64_t{size.x} - 1 + beyond);
    } else {
        p.y = chooser.chance(0.5) ? -beyond : clamp32(int64_t{size.y} - 1 + beyond);
    }
    return p;
}

} // namespace

std::vector<uint32_t> host_ids_variables() {
    std::vector<uint32_t> ids = {
        host_var::spoiler_handle_position, host_var::ap_course_setting,  host_var::ap_heading_setting,
        host_var::ap_airspeed_setting,     host_var::ap_mach_setting,    host_var::ap_altitude_setting,
        host_var::ap_vertical_speed_setting, host_var::ap_lamp_ap,       host_var::ap_lamp_app,
        host_var::ap_lamp_nav,             host_var::ap_lamp_hdg,        host_var::ap_lamp_mch,
        host_var::ap_lamp_fd,              host_var::ap_lamp_yd,         host_var::ap_lamp_bc,
        host_var::ap_lamp_alt,             host_var::ap_lamp_spd,        host_var::ap_fd_gate,
        host_var::autothrottle_armed,
    };
    ids.insert(ids.end(), std::begin(host_var::sound_request), std::end(host_var::sound_request));
    return ids;
}

bool Chooser::chance(double probability) {
    // (x >> 11) * 2^-53 from its top 31 bits and the 22 below them: each
    // converts as a 32-bit integer, rather than as a 64-bit one built in
    // memory from two halves (which stalls), and their sum is exact.
    const uint64_t x = engine_();
    const auto high = static_cast<int32_t>(x >> 33);
    const auto low = static_cast<int32_t>((x >> 11) & 0x3FFFFF);
    return static_cast<double>(high) * 0x1.0p-31 + static_cast<double>(low) * 0x1.0p-53 < probability;
}

uint32_t Chooser::below(uint32_t bound) { return static_cast<uint32_t>(engine_() % bound); }

int32_t Chooser::between(int32_t low, int32_t high) {
    const auto span = static_cast<uint64_t>(int64_t{high} - low) + 1;
    return static_cast<int32_t>(int64_t{low} + static_cast<int64_t>(engine_() % span));
}

uint32_t Chooser::bits32() { return static_cast<uint32_t>(engine_()); }
uint64_t Chooser::bits64() { return engine_(); }

double Chooser::variable_value() {
    const uint32_t kind = below(10);
    if (kind < 4) return pick(engine_, hostile_table);
    if (kind < 6) return pick(engine_, ordinary_table);
    if (kind < 8) return random_finite(engine_);
    return std::bit_cast<double>(engine_());
}

PIXPOINT Chooser::mouse_point(const std::vector<MOUSE_BOX>& child_boxes, PIXPOINT gauge_size) {
    const uint32_t kind = below(20);
    if (!child_boxes.empty() && kind < 9) return inside(*this, child_boxes[below(static_cast<uint32_t>(child_boxes.size()))]);
    if (!child_boxes.empty() && kind < 11) {
        return just_outside(*this, child_boxes[below(static_cast<uint32_t>(child_boxes.size()))]);
    }
    if (kind < 14) return inside(*this, {0, 0, gauge_size.x, gauge_size.y});
    if (kind < 18) return outside_gauge(*this, gauge_size);
    return {extreme_coordinate(*this), extreme_coordinate(*this)};
}

} // namespace bench::stress
