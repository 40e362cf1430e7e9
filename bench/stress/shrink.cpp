#include "bench/stress/shrink.h"

#include <vector>

namespace bench::stress {
namespace {

class Shrinker {
public:
    Shrinker(const ShowsViolation& shows, size_t replays) : shows_(shows), replays_(replays) {}

    bool keeps(const FrameSequence& candidate) {
        if (replays_ == 0) return false;
        --replays_;
        return shows_(candidate);
    }

    void drop_frames(FrameSequence& frames) {
        for (size_t chunk = frames.size() / 2; chunk >= 1; chunk /= 2) {
            for (size_t at = 0; at + chunk <= frames.size() && frames.size() > 1;) {
                FrameSequence candidate(frames.begin(), frames.begin() + static_cast<ptrdiff_t>(at));
                candidate.insert(candidate.end(), frames.begin() + static_cast<ptrdiff_t>(at + chunk), frames.end());
                if (!candidate.empty() && keeps(candidate)) {
                    frames = std::move(candidate);
                } else {
                    at += chunk;
                }
            }
        }
    }

    // Drops each element of the list `member` of every frame that it can.
    template <class List>
    void drop_each(FrameSequence& frames, List FrameInput::*member) {
        for (size_t f = 0; f < frames.size(); ++f) {
            for (size_t i = 0; i < (frames[f].*member).size();) {
                FrameSequence candidate = frames;
                auto& list = candidate[f].*member;
                list.erase(list.begin() + static_cast<ptrdiff_t>(i));
                if (keeps(candidate)) {
                    frames = std::move(candidate);
                } else {
                    ++i;
                }
            }
        }
    }

    void drop_flags(FrameSequence& frames) {
        for (size_t f = 0; f < frames.size(); ++f) {
            if (frames[f].reinstall) {
                FrameSequence candidate = frames;
                candidate[f].reinstall = false;
                if (keeps(candidate)) frames = std::move(candidate);
            }
            if (frames[f].night) {
                FrameSequence candidate = frames;
                candidate[f].night.reset();
                if (keeps(candidate)) frames = std::move(candidate);
            }
        }
    }

private:
    const ShowsViolation& shows_;
    size_t replays_;
};

} // namespace

FrameSequence shrink(FrameSequence frames, const ShowsViolation& shows, size_t replays) {
    Shrinker shrinker(shows, replays);
    shrinker.drop_frames(frames);
    shrinker.drop_each(frames, &FrameInput::mouse);
    shrinker.drop_each(frames, &FrameInput::failures);
    shrinker.drop_each(frames, &FrameInput::variables);
    shrinker.drop_flags(frames);
    return frames;
}

} // namespace bench::stress
