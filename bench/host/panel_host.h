// A panel: several gauges, from one module or several, each at its place and
// size on one instrument panel, sharing the host's variables, failures,
// events and clock, as a pilot meets them.
//
// The host's choices for a panel:
//   - Order: in every phase the gauges are called in the order they were
//     placed. start() queries every gauge, then installs every gauge, then
//     initializes every gauge; a frame updates every gauge, then generates
//     every gauge, then draws every gauge, so that all updates, generates and
//     draws of one frame happen before the next frame. An event one gauge
//     sends (and the variable a rule changes for it) is therefore seen by
//     every gauge that updates after it, at the latest in the next frame.
//   - Drawing: the panel's background, then each gauge's drawing at its
//     place, in placement order (a later gauge lies over an earlier one).
//     Only the pixels a gauge's elements drew cover the panel: what its
//     transparency leaves out shows the background exactly.
//   - Mouse: a panel pixel belongs to the last placed gauge whose box holds
//     it. Inside that gauge it becomes the gauge's own pixel under the panel
//     pixel's centre: x = floor((X - left + 0.5) x own width / drawn width),
//     and the same for y (resample.h, own_pixel). A drag keeps going to the
//     gauge where it started, mapped the same way even outside its box.
//   - Each gauge is placed once per panel: the host-owned fields in its
//     records (text buffers, image references, variable values) belong to
//     one installed instance.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/host/gauge_host.h"

namespace bench {

// The size of the gauge's root bitmap, its own pixels, read from the
// module's resources without installing it. Throws Error.
PIXPOINT gauge_own_size(const Module& module, const GAUGEHDR* gauge);

// The size a gauge is drawn at when `asked` gives its width, its height,
// both or neither (0 for not given): one given, the other keeps the own
// size's proportions, rounded to the nearest pixel (at least 1); neither,
// the own size.
PIXPOINT placed_size(PIXPOINT own, PIXPOINT asked);

struct PanelBackground {
    uint32_t colour = 0;            // 0x00RRGGBB, where no picture lies
    std::optional<Frame> picture;   // drawn at the panel's top-left corner, at its own size
};

// One gauge on the panel.
struct PlacedGauge {
    Module* module = nullptr;
    GAUGEHDR* gauge = nullptr;
    std::string name;       // the gauge's name
    PIXPOINT position{};    // top-left corner, panel pixels
    PIXPOINT own_size{};    // its root bitmap's size
    PIXPOINT drawn_size{};  // its size on the panel
};

// Which gauge a mouse action reached, and where in its own pixels.
struct PanelHit {
    int gauge = -1; // index in placement order, -1 for none
    PIXPOINT own{}; // the point in the gauge's own pixels
};

class Panel {
public:
    // An empty panel of `width` x `height` pixels (1 to max_panel_side).
    Panel(Host& host, int width, int height, PanelBackground background = {});
    // A module's gauge alone: a panel of its own size with the gauge at (0, 0).
    static std::unique_ptr<Panel> of_one(Host& host, Module& module, GAUGEHDR* gauge);
    ~Panel(); // kills the gauges that are installed
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Places `gauge` of `module` (attached to the host) with its top-left
    // corner at `position`, drawn at placed_size(own size, `size`). Throws
    // Error, placing nothing, for a gauge already on the panel, a size beyond
    // the host's bounds or a box entirely outside the panel. Returns its index.
    size_t place(Module& module, GAUGEHDR* gauge, PIXPOINT position, PIXPOINT size = {0, 0});

    int width() const { return frame_.width; }
    int height() const { return frame_.height; }
    size_t gauge_count() const { return gauges_.size(); }
    const PlacedGauge& placed(size_t index) const { return gauges_.at(index); }
    GaugeSession& session(size_t index) { return *sessions_.at(index); }
    const GaugeSession& session(size_t index) const { return *sessions_.at(index); }
    // The index of the gauge called `name`; none if no gauge has that name.
    std::optional<size_t> find(const std::string& name) const;

    // query, install and initialize every gauge, phase by phase.
    void start();
    // One panel frame: every update, then every generate(phase), then every
    // draw; counts one frame and composes the panel's picture.
    void frame(uint32_t phase = 0);
    // Kills every installed gauge; throws the first fault after killing all.
    void kill();
    bool installed() const; // any gauge installed

    // The panel's last picture (the background before the first frame).
    const Frame& frame_buffer() const { return frame_; }

    // Mouse, in panel pixels. Each returns where the action went.
    PanelHit click(int x, int y, MouseButton button = MouseButton::left);
    PanelHit press(int x, int y);
    PanelHit drag_to(int x, int y);
    PanelHit repeat();
    void release();
    // The hover of the gauge under the point, nothing over no gauge.
    HoverInfo hover(int x, int y, PanelHit* hit = nullptr) const;

    // The gauge under a panel pixel and the point in its own pixels.
    PanelHit hit(int x, int y) const;
    // A panel pixel in gauge `index`'s own pixels (outside its box too).
    PIXPOINT to_own(size_t index, int x, int y) const;

    // text_overruns of every gauge.
    std::vector<std::string> text_overruns() const;

private:
    void compose();

    Host& host_;
    PanelBackground background_;
    Frame frame_;
    std::vector<PlacedGauge> gauges_;
    std::vector<std::unique_ptr<GaugeSession>> sessions_;
    int pressed_ = -1; // the gauge the left button went down on
    // What the last composed picture was made of: each gauge's drawing and
    // the lighting. The same again leaves the picture as it is.
    std::vector<uint64_t> composed_serials_;
    Lighting composed_lighting_;
};

constexpr int32_t max_panel_side = 4096;

} // namespace bench
