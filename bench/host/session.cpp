// GaugeSession: one gauge driven in the host's order, with the pointer state
// of the bench's mouse.
#include <algorithm>
#include <cstring>

#include "bench/host/host_state.h"

namespace bench {
namespace {

const detail::ElementState& element_state(Host& host, const GAUGEHDR* gauge, const ELEMENT_HEADER* element,
                                          GAUGE_ELEMENT_TYPE type, const char* what) {
    const detail::InstalledTree* tree = host.state().tree(gauge_root(*gauge));
    if (tree == nullptr) throw Error(detail::gauge_label(*gauge) + " is not installed.");
    const detail::ElementState* state = tree->find(element);
    if (state == nullptr || element->element_type != type) {
        throw Error(std::string("the element asked for is no ") + what + " of " + detail::gauge_label(*gauge) + ".");
    }
    return *state;
}

// Names the gauge whose code runs, for the events it sends, while it lives.
class ActiveGauge {
public:
    ActiveGauge(Host::State& state, const GAUGEHDR* gauge) : state_(state), previous_(state.active_gauge) {
        state.active_gauge = gauge;
    }
    ~ActiveGauge() { state_.active_gauge = previous_; }
    ActiveGauge(const ActiveGauge&) = delete;
    ActiveGauge& operator=(const ActiveGauge&) = delete;

private:
    Host::State& state_;
    const GAUGEHDR* previous_;
};

// The module function that the header field `field` names.
const void* routine_address(const GAUGEHDR& gauge, std::string_view field) {
    const std::pair<const char*, const void*> fields[] = {
        {"query_routine", reinterpret_cast<const void*>(gauge.query_routine)},
        {"install_routine", reinterpret_cast<const void*>(gauge.install_routine)},
        {"initialize_routine", reinterpret_cast<const void*>(gauge.initialize_routine)},
        {"update_routine", reinterpret_cast<const void*>(gauge.update_routine)},
        {"generate_routine", reinterpret_cast<const void*>(gauge.generate_routine)},
        {"draw_routine", reinterpret_cast<const void*>(gauge.draw_routine)},
        {"kill_routine", reinterpret_cast<const void*>(gauge.kill_routine)},
        {"gauge_callback", reinterpret_cast<const void*>(gauge.gauge_callback)},
    };
    for (const auto& [name, address] : fields) {
        if (field == name) return address;
    }
    return nullptr;
}

} // namespace

GaugeSession::GaugeSession(Host& host, Module& module, GAUGEHDR* gauge) : host_(host), module_(module), gauge_(gauge) {
    if (!host.attached(module)) throw Error("attach " + module.path() + " to the host before driving its gauges.");
    if (std::find(module.gauges().begin(), module.gauges().end(), gauge) == module.gauges().end()) {
        throw Error("the gauge to drive is not one of the gauges of " + module.path() + ".");
    }
}

GaugeSession::~GaugeSession() {
    if (!installed_) return;
    try {
        kill();
    } catch (const Error&) {
        // A destructor reports nothing; kill() has released the tree regardless.
    }
}

ELEMENT_HEADER* GaugeSession::root() const { return gauge_root(*gauge_); }
bool GaugeSession::is_700() const { return gauge_->gauge_header_version == GAUGE_HEADER_VERSION_700; }
bool GaugeSession::installed() const { return installed_; }

void GaugeSession::throw_pending_fault() {
    auto& faults = host_.state().faults;
    if (faults.empty()) return;
    const std::string first = faults.front();
    faults.clear();
    throw Error(first);
}

template <class Call>
void GaugeSession::call_into_module(std::string_view name, const CallArgs& args, Call call) {
    Host::State& state = host_.state();
    state.record(name, args, true);
    ActiveGauge active(state, gauge_);
    detail::call_module(state.module_calls, state.faults, routine_address(*gauge_, name),
                        [&] { return entry_name(std::string(name)); }, call);
    throw_pending_fault();
}

// "the update routine of gauge "X"" for the header field "update_routine".
std::string GaugeSession::entry_name(const std::string& field) const {
    std::string words = field;
    std::replace(words.begin(), words.end(), '_', ' ');
    return "the " + words + " of " + detail::gauge_label(*gauge_);
}

void GaugeSession::query() {
    call_into_module("query_routine", {}, [&] { gauge_->query_routine(); });
}

void GaugeSession::install() {
    if (installed_) throw Error(detail::gauge_label(*gauge_) + " is already installed.");
    Host::State& state = host_.state();
    auto callback = [&](int32_t code) {
        if (gauge_->gauge_callback == nullptr) return;
        call_into_module("gauge_callback", {detail::word(gauge_), static_cast<uint32_t>(code), 0},
                         [&] { gauge_->gauge_callback(gauge_, code, 0); });
    };
    try {
        if (is_700()) callback(PANEL_SERVICE_PRE_INSTALL);
        call_into_module("install_routine", {detail::word(module_.handle())},
                         [&] { gauge_->install_routine(module_.handle()); });
    } catch (const Error&) {
        installed_ = state.tree(root()) != nullptr; // so that kill releases what was built
        throw;
    }
    detail::InstalledTree* tree = state.tree(root());
    if (tree == nullptr) {
        throw Error("the install routine of " + detail::gauge_label(*gauge_) + " did not install its element tree.");
    }
    installed_ = true;
    if (is_700()) {
        // A 700 gauge's mouse areas are the host's to build, from header word 21.
        const PIXPOINT size = tree->own_size;
        detail::install_mouse(state, gauge_->mouse_rect, gauge_, &size);
        detail::register_mouse(state, gauge_->mouse_rect, gauge_, true);
    }
}

void GaugeSession::initialize() {
    call_into_module("initialize_routine", {}, [&] { gauge_->initialize_routine(); });
}

void GaugeSession::update() {
    if (is_700() && gauge_->gauge_callback != nullptr) {
        call_into_module("gauge_callback", {detail::word(gauge_), static_cast<uint32_t>(PANEL_SERVICE_PRE_UPDATE), 0},
                         [&] { gauge_->gauge_callback(gauge_, PANEL_SERVICE_PRE_UPDATE, 0); });
    }
    call_into_module("update_routine", {}, [&] { gauge_->update_routine(); });
}

void GaugeSession::generate(uint32_t phase) {
    call_into_module("generate_routine", {phase}, [&] { gauge_->generate_routine(phase); });
}

void GaugeSession::draw() {
    call_into_module("draw_routine", {}, [&] { gauge_->draw_routine(); });
    detail::InstalledTree* tree = host_.state().tree(root());
    if (tree == nullptr) return;
    // The size changes where a copy would copy: with another drawing.
    if (tree->frame_serial != drawn_serial_) {
        drawn_size_ = {tree->frame.width, tree->frame.height};
        drawn_serial_ = tree->frame_serial;
    }
    if (!copy_when_asked_) copy_drawing();
}

// Only what the plots drew since the last copy is copied.
void GaugeSession::copy_drawing() const {
    detail::InstalledTree* tree = host_.state().tree(root());
    if (tree != nullptr) detail::take_frame(*tree, last_frame_, last_drawn_, last_frame_serial_);
}

void GaugeSession::kill() {
    Host::State& state = host_.state();
    release();
    installed_ = false;
    try {
        if (is_700() && gauge_->gauge_callback != nullptr) {
            call_into_module("gauge_callback", {detail::word(gauge_), static_cast<uint32_t>(PANEL_SERVICE_PRE_KILL), 0},
                             [&] { gauge_->gauge_callback(gauge_, PANEL_SERVICE_PRE_KILL, 0); });
        }
        if (is_700()) {
            auto it = state.mouse.find(gauge_);
            if (it != state.mouse.end()) it->second.registered = false;
        }
        call_into_module("kill_routine", {}, [&] { gauge_->kill_routine(); });
    } catch (const Error&) {
        if (state.tree(root()) != nullptr) detail::kill_tree(state, root());
        throw;
    }
    if (state.tree(root()) != nullptr) {
        detail::kill_tree(state, root());
        throw Error("the kill routine of " + detail::gauge_label(*gauge_) +
                    " left its element tree installed; the host released it.");
    }
}

void GaugeSession::start() {
    query();
    install();
    initialize();
}

void GaugeSession::frame(uint32_t phase) {
    update();
    generate(phase);
    draw();
    host_.count_frame();
}

const Frame& GaugeSession::frame_buffer() const {
    if (copy_when_asked_) copy_drawing();
    return last_frame_;
}

const std::vector<uint8_t>& GaugeSession::drawn_pixels() const {
    if (copy_when_asked_) copy_drawing();
    return last_drawn_;
}

uint64_t GaugeSession::frame_serial() const {
    if (copy_when_asked_) copy_drawing();
    return last_frame_serial_;
}

PIXPOINT GaugeSession::own_size() const {
    const detail::InstalledTree* tree = host_.state().tree(root());
    return tree != nullptr ? tree->own_size : PIXPOINT{0, 0};
}

// --- mouse

void GaugeSession::click(int x, int y, MouseButton button) {
    if (button == MouseButton::right) return; // no area names a right-button action
    press(x, y);
    release();
}

void GaugeSession::press(int x, int y) {
    release();
    Host::State& state = host_.state();
    const detail::InstalledTree* tree = state.tree(root());
    const detail::MouseAreas* areas = detail::live_mouse(state, gauge_);
    if (tree == nullptr || areas == nullptr) return;
    if (x < 0 || y < 0 || x >= tree->own_size.x || y >= tree->own_size.y) return;
    ActiveGauge active(state, gauge_);
    left_held_ = true;
    pointer_ = {x, y};
    drag_area_ = detail::area_for(*areas, pointer_, MOUSE_LEFTDRAG);
    repeat_area_ = detail::area_for(*areas, pointer_, MOUSE_DOWN_REPEAT);
    const int single = detail::area_for(*areas, pointer_, MOUSE_LEFTSINGLE);
    if (single >= 0) detail::dispatch(state, *areas, single, pointer_, MOUSE_LEFTSINGLE);
    throw_pending_fault();
}

void GaugeSession::drag_to(int x, int y) {
    if (!left_held_) return;
    pointer_ = {x, y};
    Host::State& state = host_.state();
    const detail::MouseAreas* areas = detail::live_mouse(state, gauge_);
    if (areas == nullptr || drag_area_ < 0 || static_cast<size_t>(drag_area_) >= areas->areas.size()) return;
    ActiveGauge active(state, gauge_);
    detail::dispatch(state, *areas, drag_area_, pointer_, MOUSE_LEFTDRAG);
    throw_pending_fault();
}

void GaugeSession::repeat() {
    if (!left_held_) return;
    Host::State& state = host_.state();
    const detail::MouseAreas* areas = detail::live_mouse(state, gauge_);
    if (areas == nullptr || repeat_area_ < 0 || static_cast<size_t>(repeat_area_) >= areas->areas.size()) return;
    ActiveGauge active(state, gauge_);
    detail::dispatch(state, *areas, repeat_area_, pointer_, MOUSE_DOWN_REPEAT);
    throw_pending_fault();
}

void GaugeSession::release() {
    left_held_ = false;
    drag_area_ = -1;
    repeat_area_ = -1;
}

HoverInfo GaugeSession::hover(int x, int y) const {
    const detail::MouseAreas* areas = detail::live_mouse(host_.state(), gauge_);
    return areas != nullptr ? detail::hover_at(*areas, {x, y}) : HoverInfo{};
}

std::vector<MouseAreaRecord> GaugeSession::mouse_areas() const {
    std::vector<MouseAreaRecord> listed;
    const detail::MouseAreas* areas = detail::live_mouse(host_.state(), gauge_);
    if (areas == nullptr) return listed;
    for (const detail::MouseArea& area : areas->areas) listed.push_back({area.table_index, area.record, area.box});
    return listed;
}

// --- element values

double GaugeSession::icon_value(const ELEMENT_HEADER* icon) const {
    return element_state(host_, gauge_, icon, ELEMENT_TYPE_ICON, "icon").value;
}

bool GaugeSession::icon_shown(const ELEMENT_HEADER* icon) const {
    return element_state(host_, gauge_, icon, ELEMENT_TYPE_ICON, "icon").shown;
}

PIXPOINT GaugeSession::slider_offset(const ELEMENT_HEADER* slider) const {
    return element_state(host_, gauge_, slider, ELEMENT_TYPE_SLIDER, "slider").offset;
}

std::string GaugeSession::text(const ELEMENT_HEADER* string) const {
    const detail::ElementState& state = element_state(host_, gauge_, string, ELEMENT_TYPE_STRING, "string");
    const size_t char_count = state.text.size() - 1 - detail::text_guard_bytes;
    return std::string(state.text.data(), strnlen(state.text.data(), char_count));
}

std::vector<std::string> GaugeSession::text_overruns() const {
    std::vector<std::string> overruns;
    const detail::InstalledTree* tree = host_.state().tree(root());
    if (tree == nullptr) return overruns;
    for (const detail::ElementState& e : tree->elements) {
        if (e.element->element_type != ELEMENT_TYPE_STRING) continue;
        const size_t char_count = e.text.size() - 1 - detail::text_guard_bytes;
        const bool guard_intact = std::all_of(e.text.begin() + static_cast<ptrdiff_t>(char_count + 1), e.text.end(),
                                              [](char c) { return c == detail::text_guard_value; });
        if (!guard_intact || e.text[char_count] != '\0') {
            overruns.push_back("the callback of " + e.label + " wrote past its text buffer of " +
                               std::to_string(char_count) + " characters and the NUL.");
        }
    }
    return overruns;
}

std::vector<ELEMENT_HEADER*> GaugeSession::elements() const {
    std::vector<ELEMENT_HEADER*> out;
    if (const detail::InstalledTree* tree = host_.state().tree(root())) {
        for (const detail::ElementState& e : tree->elements) out.push_back(e.element);
        return out;
    }
    for (const records::Element& element : detail::walk_tree(module_, *gauge_).elements) {
        out.push_back(reinterpret_cast<ELEMENT_HEADER*>(static_cast<uintptr_t>(element.address)));
    }
    return out;
}

} // namespace bench
