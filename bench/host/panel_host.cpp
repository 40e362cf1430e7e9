// Panel: several gauges driven phase by phase, composed onto one picture,
// with the mouse mapped from panel pixels to each gauge's own.
#include "bench/host/panel_host.h"

#include <algorithm>

#include "bench/host/bitmap_resource.h"
#include "bench/host/host_state.h"

namespace bench {
namespace {

std::string size_text(PIXPOINT size) { return std::to_string(size.x) + " x " + std::to_string(size.y); }

bool box_meets_panel(PIXPOINT position, PIXPOINT size, int width, int height) {
    return int64_t{position.x} + size.x > 0 && int64_t{position.y} + size.y > 0 && position.x < width &&
           position.y < height;
}

// Runs `step` for every gauge; after all of them, throws the first fault.
template <class Step>
void for_every(std::vector<std::unique_ptr<GaugeSession>>& sessions, Step step) {
    std::optional<Error> first;
    for (auto& session : sessions) {
        try {
            step(*session);
        } catch (const Error& error) {
            if (!first) first = error;
        }
    }
    if (first) throw *first;
}

} // namespace

PIXPOINT gauge_own_size(const Module& module, const GAUGEHDR* gauge) {
    const ELEMENT_HEADER* root = gauge_root(*gauge);
    const Bitmap bitmap =
        load_bitmap_resource(module.handle(), root->resource_id, "the root element of " + detail::gauge_label(*gauge));
    return {bitmap.width, bitmap.height};
}

PIXPOINT placed_size(PIXPOINT own, PIXPOINT asked) {
    auto proportional = [](int32_t given, int32_t own_given, int32_t own_other) {
        if (own_given <= 0) return own_other;
        const int64_t scaled = (2 * int64_t{given} * own_other + own_given) / (2 * int64_t{own_given});
        return static_cast<int32_t>(std::clamp<int64_t>(scaled, 1, INT32_MAX));
    };
    if (asked.x > 0 && asked.y > 0) return asked;
    if (asked.x > 0) return {asked.x, proportional(asked.x, own.x, own.y)};
    if (asked.y > 0) return {proportional(asked.y, own.y, own.x), asked.y};
    return own;
}

Panel::Panel(Host& host, int width, int height, PanelBackground background)
    : host_(host), background_(std::move(background)) {
    if (width < 1 || height < 1 || width > max_panel_side || height > max_panel_side) {
        throw Error("a panel is 1 to " + std::to_string(max_panel_side) + " pixels across and down, not " +
                    std::to_string(width) + " x " + std::to_string(height) + ".");
    }
    frame_.width = width;
    frame_.height = height;
    frame_.pixels.assign(static_cast<size_t>(width) * height, 0);
    compose();
}

std::unique_ptr<Panel> Panel::of_one(Host& host, Module& module, GAUGEHDR* gauge) {
    const PIXPOINT own = gauge_own_size(module, gauge);
    auto panel = std::make_unique<Panel>(host, own.x, own.y);
    panel->place(module, gauge, {0, 0});
    return panel;
}

Panel::~Panel() {
    try {
        kill();
    } catch (const Error&) {
        // A destructor reports nothing; every gauge has been released.
    }
    for (const PlacedGauge& placed : gauges_) host_.set_drawn_size(placed.gauge, {0, 0});
}

size_t Panel::place(Module& module, GAUGEHDR* gauge, PIXPOINT position, PIXPOINT size) {
    for (const PlacedGauge& placed : gauges_) {
        if (placed.gauge == gauge) {
            throw Error(detail::gauge_label(*gauge) + " of " + module.path() +
                        " is already on the panel; its records hold the host-owned fields of one instance, "
                        "so a panel can hold each gauge once.");
        }
    }
    PlacedGauge placed;
    placed.module = &module;
    placed.gauge = gauge;
    placed.name = gauge->gauge_name;
    placed.position = position;
    placed.own_size = gauge_own_size(module, gauge);
    placed.drawn_size = placed_size(placed.own_size, size);
    if (!box_meets_panel(position, placed.drawn_size, frame_.width, frame_.height)) {
        throw Error(detail::gauge_label(*gauge) + " at (" + std::to_string(position.x) + ", " +
                    std::to_string(position.y) + "), " + size_text(placed.drawn_size) +
                    ", lies entirely outside the " + size_text({frame_.width, frame_.height}) +
                    " panel; move it so that some of it is on the panel.");
    }
    auto session = std::make_unique<GaugeSession>(host_, module, gauge);
    host_.set_drawn_size(gauge, (placed.drawn_size.x == placed.own_size.x && placed.drawn_size.y == placed.own_size.y) ? PIXPOINT{0, 0} : placed.drawn_size);
    gauges_.push_back(placed);
    sessions_.push_back(std::move(session));
    return gauges_.size() - 1;
}

std::optional<size_t> Panel::find(const std::string& name) const {
    for (size_t i = 0; i < gauges_.size(); ++i) {
        if (gauges_[i].name == name) return i;
    }
    return std::nullopt;
}

void Panel::start() {
    for (auto& session : sessions_) session->query();
    for (auto& session : sessions_) session->install();
    for (auto& session : sessions_) session->initialize();
}

void Panel::frame(uint32_t phase) {
    for (auto& session : sessions_) session->update();
    for (auto& session : sessions_) session->generate(phase);
    for (auto& session : sessions_) session->draw();
    host_.count_frame();
    compose();
}

void Panel::kill() {
    release();
    for_every(sessions_, [](GaugeSession& session) {
        if (session.installed()) session.kill();
    });
}

bool Panel::installed() const {
    return std::any_of(sessions_.begin(), sessions_.end(), [](const auto& s) { return s->installed(); });
}

void Panel::compose() {
    std::vector<uint64_t> serials;
    serials.reserve(sessions_.size());
    for (const auto& session : sessions_) serials.push_back(session->frame_serial());
    const Lighting lighting = host_.lighting();
    const bool same_lighting =
        lighting.night == composed_lighting_.night && lighting.dimming == composed_lighting_.dimming;
    if (!composed_serials_.empty() && serials == composed_serials_ && same_lighting) return;
    composed_serials_ = std::move(serials);
    composed_lighting_ = lighting;
    const uint32_t colour = background_.colour & 0xFFFFFF;
    std::fill(frame_.pixels.begin(), frame_.pixels.end(), colour);
    if (background_.picture) {
        const Frame& picture = *background_.picture;
        const int rows = std::min(picture.height, frame_.height);
        const int columns = std::min(picture.width, frame_.width);
        for (int y = 0; y < rows; ++y) {
            std::copy_n(picture.pixels.begin() + static_cast<ptrdiff_t>(y) * picture.width, columns,
                        frame_.pixels.begin() + static_cast<ptrdiff_t>(y) * frame_.width);
        }
    }
    // The panel itself has no bright parts: at night it is darkened too.
    if (lighting.night) {
        for (uint32_t& p : frame_.pixels) p = detail::lit(p, detail::kept_brightness(lighting, 0));
    }
    for (size_t i = 0; i < gauges_.size(); ++i) {
        const Frame& drawing = sessions_[i]->frame_buffer();
        const std::vector<uint8_t>& drawn = sessions_[i]->drawn_pixels();
        if (drawn.size() != drawing.pixels.size()) continue; // not drawn yet
        const PIXPOINT at = gauges_[i].position;
        const int x0 = std::max(0, -at.x);
        const int x1 = static_cast<int>(std::min<int64_t>(drawing.width, int64_t{frame_.width} - at.x));
        for (int y = std::max(0, -at.y); y < drawing.height && int64_t{at.y} + y < frame_.height; ++y) {
            const size_t from = static_cast<size_t>(y) * drawing.width;
            const size_t to = static_cast<size_t>(at.y + y) * frame_.width + at.x;
            for (int x = x0; x < x1; ++x) {
                if (drawn[from + x] != 0) frame_.pixels[to + x] = drawing.pixels[from + x];
            }
        }
    }
}

PIXPOINT Panel::to_own(size_t index, int x, int y) const {
    const PlacedGauge& g = gauges_.at(index);
    return {detail::own_pixel(int64_t{x} - g.position.x, g.own_size.x, g.drawn_size.x),
            detail::own_pixel(int64_t{y} - g.position.y, g.own_size.y, g.drawn_size.y)};
}

PanelHit Panel::hit(int x, int y) const {
    for (size_t i = gauges_.size(); i-- > 0;) {
        const PlacedGauge& g = gauges_[i];
        if (x >= g.position.x && int64_t{x} < int64_t{g.position.x} + g.drawn_size.x && y >= g.position.y &&
            int64_t{y} < int64_t{g.position.y} + g.drawn_size.y) {
            return {static_cast<int>(i), to_own(i, x, y)};
        }
    }
    return {};
}

PanelHit Panel::click(int x, int y, MouseButton button) {
    if (button == MouseButton::right) return hit(x, y); // no area names a right-button action
    PanelHit where = press(x, y);
    release();
    return where;
}

PanelHit Panel::press(int x, int y) {
    release();
    PanelHit where = hit(x, y);
    if (where.gauge < 0) return where;
    pressed_ = where.gauge;
    sessions_[where.gauge]->press(where.own.x, where.own.y);
    return where;
}

PanelHit Panel::drag_to(int x, int y) {
    if (pressed_ < 0) return {};
    PanelHit where{pressed_, to_own(static_cast<size_t>(pressed_), x, y)};
    sessions_[pressed_]->drag_to(where.own.x, where.own.y);
    return where;
}

PanelHit Panel::repeat() {
    if (pressed_ < 0) return {};
    sessions_[pressed_]->repeat();
    return {pressed_, {}};
}

void Panel::release() {
    if (pressed_ >= 0) sessions_[pressed_]->release();
    pressed_ = -1;
}

HoverInfo Panel::hover(int x, int y, PanelHit* hit_out) const {
    const PanelHit where = hit(x, y);
    if (hit_out != nullptr) *hit_out = where;
    return where.gauge >= 0 ? sessions_[where.gauge]->hover(where.own.x, where.own.y) : HoverInfo{};
}

std::vector<std::string> Panel::text_overruns() const {
    std::vector<std::string> all;
    for (const auto& session : sessions_) {
        std::vector<std::string> some = session->text_overruns();
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

} // namespace bench
