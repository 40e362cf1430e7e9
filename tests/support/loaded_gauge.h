// The one fixture of the tests that drive a module: a gauge module loaded
// into a fresh substitute host and attached, with a session for one of its
// gauges. Members are destroyed in reverse order: the session (kill), the
// module, the host.
//
// Use it as a member (`LoadedGauge gauge{path}`: loaded and started), or as
// a base of a googletest fixture whose SetUp calls load() and starts the
// session when the test wants it started.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bench/host/bitmap_resource.h"
#include "bench/host/gauge_host.h"

namespace gauge_test {

class LoadedGauge {
public:
    LoadedGauge() = default;
    // Loads and starts (query, install, initialize) the gauge named
    // `gauge_name`, or the module's first gauge when it is empty; throws
    // when the module cannot be loaded, after failing the test with why.
    explicit LoadedGauge(const std::string& module_path, const std::string& gauge_name = {});

    // Loads the module and attaches it to the host; the session is made but
    // not started. Fails the test (fatally, so a SetUp stops the test) and
    // leaves `session` null when the file is no gauge module or lacks the
    // gauge.
    void load(const std::string& module_path, const std::string& gauge_name = {});

    // The element that draws bitmap `resource_id`; fails the test if none.
    ELEMENT_HEADER* element_with_bitmap(int32_t resource_id) const;
    template <class Element>
    Element& record_with_bitmap(int32_t resource_id) const {
        return *reinterpret_cast<Element*>(element_with_bitmap(resource_id));
    }
    // The first element of `element_type`, in drawing order; fails the test if none.
    ELEMENT_HEADER* element_of_type(uint32_t element_type) const;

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
