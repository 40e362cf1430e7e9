// A built gauge module loaded into a fresh substitute host, attached and
// started (query, install, initialize), ready for frames. Members are
// destroyed in reverse order: the session (kill), the module, the host.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bench/host/bitmap_resource.h"
#include "bench/host/gauge_host.h"

namespace gauge_test {

struct LoadedGauge {
    explicit LoadedGauge(const std::string& module_path);

    // The element that draws bitmap `resource_id`; fails the test if none.
    ELEMENT_HEADER* element_with_bitmap(int32_t resource_id) const;
    template <class Element>
    Element& record_with_bitmap(int32_t resource_id) const {
        return *reinterpret_cast<Element*>(element_with_bitmap(resource_id));
    }

    // One frame with host variable `id` at `value`.
    void frame_with(uint32_t id, double value);

    // The number of events sent so far.
    size_t event_count() const { return host.events().size(); }

    bench::Host host;
    std::unique_ptr<bench::Module> module;
    std::unique_ptr<bench::GaugeSession> session;
};

// A picture of the module's bitmaps composed as the host draws them: each
// layer at its position, pure black left out where `transparent`.
class Composite {
public:
    Composite(int width, int height);
    Composite& layer(void* module_handle, int32_t resource_id, int x, int y, bool transparent);
    const bench::Frame& frame() const { return frame_; }

private:
    bench::Frame frame_;
};

// The first pixel where two frames differ, described; empty when they match.
std::string first_difference(const bench::Frame& actual, const bench::Frame& expected);

} // namespace gauge_test
