// The values a stress run hands a gauge: host-variable values that break
// careless conversions and comparisons, mouse points in and around every area
// and far outside the gauge, and the random choices between them. One seeded
// generator drives them all, so a run replays from its seed.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/stress/twister.h"
#include "framework/mouse.h"

namespace bench::stress {

// Every host variable that framework/host_ids.h names.
std::vector<uint32_t> host_ids_variables();

class Chooser {
public:
    explicit Chooser(uint64_t seed) : engine_(seed) {}

    bool chance(double probability);              // true with that probability
    uint32_t below(uint32_t bound);               // 0 .. bound - 1; bound > 0
    int32_t between(int32_t low, int32_t high);   // low .. high inclusive
    uint32_t bits32();
    uint64_t bits64();

    // A variable value: the hostile table (NaN, both infinities, -0.0,
    // denormals, +-2^31, +-2^32, +-2^63, +-1e300, ...), ordinary values that
    // reach a gauge's normal paths, random doubles of any magnitude, or
    // random bit patterns (NaN payloads included).
    double variable_value();

    // A point for a mouse action: inside a child box, on its edges, anywhere
    // in the gauge, just outside it, or at extreme coordinates.
    PIXPOINT mouse_point(const std::vector<MOUSE_BOX>& child_boxes, PIXPOINT gauge_size);

private:
    Twister64 engine_;
};

} // namespace bench::stress
