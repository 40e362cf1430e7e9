// The guided part of a stress run: which frames to try next. Inputs are
// episodes, sequences of frames (frame_input.h). An episode that reached
// edges of the module no earlier frame had reached joins the corpus; most
// new episodes are corpus entries mutated (a value changed, drawn from the
// value pool, or nudged to a neighbour; variables, failures and mouse actions
// added or dropped; frames repeated, dropped or spliced from another entry),
// the rest are new. Every choice comes from the run's one Chooser, so the
// same seed replays the same run.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/stress/frame_input.h"
#include "bench/stress/hostile_values.h"
#include "bench/stress/value_pool.h"

namespace bench::stress {

// What frames are made of: the gauge's variables, failure keys and mouse
// boxes as the run knows them now.
struct InputSpace {
    const std::vector<uint32_t>& variables;
    const std::vector<uint32_t>& failure_keys;
    const std::vector<MOUSE_BOX>& child_boxes;
    PIXPOINT gauge_size;
};

class Explorer {
public:
    Explorer(Chooser& choose, const ValuePool& values) : choose_(choose), values_(values) {}

    // The next frame to run; the first of an episode sets every variable.
    FrameInput next(const InputSpace& space);
    // After the frame: how many edges it reached first.
    void frame_done(uint32_t new_edges);
    // The frames of the current episode so far, the one in progress included.
    const FrameSequence& episode() const { return episode_; }
    bool episode_starts() const { return planned_.empty() || at_ == 0; }
    size_t corpus_size() const { return corpus_.size(); }

private:
    void plan_episode(const InputSpace& space);
    FrameInput fresh_frame(const InputSpace& space, bool every_variable);
    void mutate(FrameSequence& frames, const InputSpace& space);
    void mutate_frame(FrameInput& frame, const InputSpace& space);
    double value();
    double nudged(double value);
    MouseInput mouse_input(const InputSpace& space);

    Chooser& choose_;
    const ValuePool& values_;
    std::vector<FrameSequence> corpus_;
    FrameSequence planned_;
    size_t at_ = 0;
    FrameSequence episode_;
    bool found_edges_ = false;
};

} // namespace bench::stress
