// The host's inner state, shared by its source files. Not for bench users.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/host/gauge_host.h"
#include "bench/host/module_calls.h"
#include "bench/host/record_walk.h"
#include "bench/host/resample.h"
#include "bench/host/memory_access.h"
#include "bench/records/bounds.h"
#include "bench/host/text_render.h"
#include "framework/host_image.h"

namespace bench {

namespace detail {

// First word of every host image record: 'GIMG'.
constexpr uint32_t host_image_magic = 0x474D4947;
// Bytes after every string's text buffer that the host fills and checks.
constexpr size_t text_guard_bytes = 16;
constexpr char text_guard_value = static_cast<char>(0xA5);
// var_type the host writes into every MODULE_VAR: a 64-bit float.
constexpr uint32_t var_type_float64 = 1;

// The host's record of a loaded bitmap. The module may read `head` only.
// The host draws with its own copy of the size, whatever a module does to `head`.
struct HostImage {
    HOST_IMAGE_HEAD head{}; // host word, then width and height
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first
    // The runs of pixels that are not pure black, row by row: row y's are
    // shown_runs[row_runs[y]] up to shown_runs[row_runs[y + 1]]. A picture
    // drawn with transparency is copied run by run (find_shown_runs).
    struct Run {
        int32_t begin, end; // x, end excluded
    };
    std::vector<Run> shown_runs;
    std::vector<uint32_t> row_runs;
};

// Fills `image`'s runs from its pixels, which never change while installed.
void find_shown_runs(HostImage& image);

// What the host keeps for one installed element.
struct ElementState {
    ELEMENT_HEADER* element = nullptr;
    ELEMENT_HEADER* parent = nullptr; // the element whose next list holds it
    std::string label;                // "element 2 (icon, resource 102) of gauge "X""
    std::unique_ptr<HostImage> image; // elements with a bitmap
    std::vector<char> text;           // strings: char_count + NUL + guard bytes
    std::vector<FAILURE_RECORD> failures;
    double value = 0.0;               // icons: the last value
    bool shown = true;                // icons: whether the value shows the picture
    PIXPOINT offset{};                // sliders: the host's copy of the offset
    TextSurfacePtr surface;           // strings: GDI objects, made at the first plot
    std::string surface_face;         // the face the surface's font was made with
    PIXPOINT surface_size{};          // the box size the surface was made for
    bool surface_smooth = false;      // whether its font was made antialiased
    // Bitmaps of a tree drawn at another size: the resampled picture, made at
    // the first plot and kept to kill.
    std::unique_ptr<Resampled> resampled;
    ScaleFilter resampled_filter = ScaleFilter::area;
    bool resampled_transparent = false;
};

// The services table as the host lays it out: PANELS, then null entries, so
// that a module calling any entry besides the twelve, also one past entry 40,
// fails at once on a null pointer.
constexpr size_t services_table_entries = 128;
struct ServicesTable {
    PANELS panels{};
    void* after_panels[services_table_entries - sizeof(PANELS) / sizeof(void*)]{};
};
static_assert(offsetof(ServicesTable, after_panels) == sizeof(PANELS));
static_assert(sizeof(ServicesTable) == services_table_entries * sizeof(void*));

// A rectangle of frame pixels, right and bottom excluded.
struct PixelBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }
    // The smallest box holding both.
    void add(const PixelBox& other);
    PixelBox clipped_to(const PixelBox& other) const;
};

// Pixels as a few boxes that do not overlap: a box added that overlaps one
// held is merged with it, and past a bound all become one.
struct PixelBoxes {
    std::vector<PixelBox> boxes;

    void add(PixelBox box);
    void clear() { boxes.clear(); }
    bool empty() const { return boxes.empty(); }
};

// What one plot drew with (element_plot.cpp): its inputs as bytes, the whole
// tree's first, then each drawing step's, and the frame pixels each step may
// touch. Two steps with the same bytes draw the same pixels in the same box.
struct PlotRecord {
    std::string tree_inputs;
    std::string step_inputs;          // every step's bytes, one after another
    std::vector<uint32_t> step_ends;  // where each step's bytes end
    std::vector<PixelBox> step_boxes;
    std::vector<const ElementState*> step_elements; // in drawing order, each at most once

    std::string_view step(size_t i) const {
        const uint32_t begin = i == 0 ? 0 : step_ends[i - 1];
        return std::string_view(step_inputs).substr(begin, step_ends[i] - begin);
    }
};

// One element tree between element_list_install and element_list_kill.
struct InstalledTree {
    Module* module = nullptr;
    GAUGEHDR* gauge = nullptr;
    std::vector<ElementState> elements; // drawing order, root first
    PIXPOINT own_size{};   // the root bitmap's size: the gauge's own pixels
    PIXPOINT drawn_size{}; // the size it is drawn at: the frame's
    Frame frame;
    std::vector<uint8_t> drawn; // per frame pixel: 1 where an element drew
    // What the last plot drew with, and the host-wide number of that plot: 0
    // until the first. A plot with the same inputs keeps the frame and its
    // number; one with other inputs draws again only the pixels of the steps
    // that changed.
    PlotRecord plotted;
    uint64_t frame_serial = 0;
    // The pixels a plot changed since take_frame last copied the frame (as
    // of frame number `taken_serial`), so that it copies only those.
    PixelBoxes untaken;
    uint64_t taken_serial = 0;
    // The frame with only the first drawing step drawn (the background, as
    // a rule), and what that step and the tree drew it with: a box drawn
    // again starts from it rather than from black. Empty until a plot makes it.
    Frame base;
    std::vector<uint8_t> base_drawn;
    std::string base_tree_inputs;
    std::string base_step;
    bool busy = false; // inside update or plot: the tree must not be killed meanwhile

    bool scaled() const { return own_size.x != drawn_size.x || own_size.y != drawn_size.y; }

    ElementState* find(const ELEMENT_HEADER* element);
    const ElementState* find(const ELEMENT_HEADER* element) const;
};

struct MouseArea {
    size_t table_index = 0;
    MOUSERECT record{};
    MOUSE_BOX box{};  // in gauge pixels
    int parent = -1;  // index in MouseAreas::areas of the enclosing parent
    bool child = false;
};

// The mouse areas that mouse_list_install built for one gauge.
struct MouseAreas {
    MOUSERECT* table = nullptr;
    GAUGEHDR* gauge = nullptr;
    std::vector<MouseArea> areas;
    bool registered = false;
};

} // namespace detail

struct Host::State {
    detail::ServicesTable services;
    std::vector<Module*> modules;
    bool module_entries = true;
    std::set<const Module*> initialized; // modules whose init entry was called, until their deinit

    // A module keeps pointers into it (var_reference): a node container,
    // hashed, as the stress loop sets dozens a frame.
    std::unordered_map<uint32_t, double> vars;
    std::set<uint32_t> vars_read;
    std::set<uint32_t> failures;

    std::vector<SentEvent> events;
    std::function<void(const SentEvent&)> event_handler;

    bool recording = false;
    std::vector<ServiceCall> calls;

    std::string substitute_font = "DSEG7 Classic";
    std::vector<std::string> notes;
    std::set<std::string> noted_keys;
    std::map<std::string, bool> installed_faces; // cache of font look-ups

    uint64_t frames = 0;
    uint64_t plot_serial = 0; // plots that drew a new frame, over every tree

    Lighting lighting;
    ScaleFilter scale_filter = ScaleFilter::area;
    std::map<const GAUGEHDR*, PIXPOINT> drawn_sizes; // gauges drawn at another size
    // The gauge whose routine, callback or mouse area runs now; events name it.
    const GAUGEHDR* active_gauge = nullptr;

    std::map<const ELEMENT_HEADER*, std::unique_ptr<detail::InstalledTree>> trees;
    std::map<const GAUGEHDR*, detail::MouseAreas> mouse;

    // Faults the services met since the session last looked; the session
    // turns the first into an Error once control is back in the host.
    std::vector<std::string> faults;

    // What the host does around each call into module code (call_conditions.h).
    detail::ModuleCalls module_calls;

    // --- used across the host's files
    Module* module_holding(const void* p, size_t bytes) const;
    void record(std::string_view service, const CallArgs& args, bool into_module = false);
    void send_event(uint32_t event_id, uint32_t value, std::string sender);
    // Refreshes `var` from the store (value and previous value); `zero` makes it read 0.0.
    void refresh_var(MODULE_VAR& var, bool zero = false);
    detail::InstalledTree* tree(const ELEMENT_HEADER* root);
    void note_once(const std::string& key, const std::string& sentence);
};

namespace detail {

// Every module loaded now, in loading order: what the crash guard watches.
const std::vector<const Module*>& loaded_modules();

// The module init entry of an attached module, once until its deinit (with
// module entries on); throws Error with the first fault the call met. The
// deinit entry of a module whose init entry was called; faults are dropped.
void call_init(Host::State& state, Module& module);
void call_deinit(Host::State& state, Module& module) noexcept;

// The current host's state, or null when no Host exists.
Host::State* current_state();

// element_install.cpp
void install_tree(Host::State& state, ELEMENT_HEADER* root, void* resource_handle);
void kill_tree(Host::State& state, ELEMENT_HEADER* root);
// Releases every tree still installed and clears its records' host-owned fields.
void release_all_trees(Host::State& state);
// element_update.cpp
void update_tree(Host::State& state, InstalledTree& tree);
int32_t slider_pixels(double value, double scale);
bool icon_value_shows(double value);
// element_plot.cpp
void plot_tree(Host::State& state, InstalledTree& tree);
// Brings `frame` and `drawn`, copies of the tree's as of frame number
// `serial`, to the tree's frame now, copying only what changed when it can;
// `serial` becomes the tree's frame number.
void take_frame(InstalledTree& tree, Frame& frame, std::vector<uint8_t>& drawn, uint64_t& serial);
// The brightness kept, in 256ths, for an element with these image flags.
uint32_t kept_brightness(const Lighting& lighting, uint32_t image_flags);
// A pixel 0x00RRGGBB with each channel x kept / 256, rounded.
uint32_t lit(uint32_t pixel, uint32_t kept);
// mouse_areas.cpp
void install_mouse(Host::State& state, MOUSERECT* table, GAUGEHDR* gauge, const PIXPOINT* size);
void register_mouse(Host::State& state, MOUSERECT* table, GAUGEHDR* gauge, bool on);
// Areas of `gauge` while registered, else null.
const MouseAreas* live_mouse(const Host::State& state, const GAUGEHDR* gauge);
// The first child holding `point` whose flags include `flag`; -1 if none.
int area_for(const MouseAreas& areas, PIXPOINT point, uint32_t flag);
void dispatch(Host::State& state, const MouseAreas& areas, int area, PIXPOINT point, uint32_t flag);
HoverInfo hover_at(const MouseAreas& areas, PIXPOINT point);

uint32_t word(const void* p);
} // namespace detail

} // namespace bench
