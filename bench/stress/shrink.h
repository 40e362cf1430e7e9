// Shrinking a violation's episode to the fewest frames and actions that
// still show it: whole runs of frames dropped (halves, then quarters, down to
// single frames), then each action of each remaining frame (a variable set, a
// failure, a mouse action, a cycle, the lighting), keeping every cut after
// which a replay from a fresh start still shows a violation of the same kind.
#pragma once

#include <cstddef>
#include <functional>

#include "bench/stress/frame_input.h"

namespace bench::stress {

// Whether `frames`, replayed on a freshly loaded module, show the violation.
using ShowsViolation = std::function<bool(const FrameSequence& frames)>;

// `frames`, which show the violation, cut down with at most `replays` replays.
FrameSequence shrink(FrameSequence frames, const ShowsViolation& shows, size_t replays);

} // namespace bench::stress
