// The substitute host: loads a gauge module, serves its panel services,
// drives a gauge through its life, draws it, feeds it variables and mouse
// actions and records what it sends.
//
// Layers, one concern per file:
//   module_loading  Module::load: LoadLibrary, then the walk of bench/records
//                   over every record the host will use; one sentence for a
//                   file that is no gauge module.
//   record_walk     The host's judgement of a walk: the first problem it
//                   cannot live with, refused at load and again on what a
//                   module hands the services (an element tree, a mouse table).
//   host            Host: the current host, attach (import table), variable
//                   store, failures, events, call recording, notes.
//   services        The PANELS table: twelve __stdcall entries at their fixed
//                   positions, all others null. A service never throws into
//                   a module: it records a fault that the session reports.
//   element_install element_list_install/kill: bitmaps, host image records,
//                   text buffers with guard bytes, host-owned fields.
//   bitmap_resource RT_BITMAP resources (8 and 24 bits per pixel) to pixels.
//   element_update  element_list_update: variables, callbacks, icon values,
//                   slider offsets, failure actions.
//   element_plot    element_list_plot: the frame buffer; text_render draws
//                   strings with GDI.
//   mouse_areas     mouse_list_install/register/unregister, dispatch, hover.
//   resample        bitmaps drawn at another size, and the one rule mapping a
//                   drawn pixel back to the gauge's own pixel.
//   session         GaugeSession: the host's call order for one gauge.
//   panel_host      Panel: several gauges of several modules on one panel,
//                   at their places and sizes, driven frame by frame.
//
// The host's own choices, where the interface leaves them to the host:
//   - Icon: the value truncated toward zero selects the picture; the icon's
//     bitmap is picture 0, so values in (-1, 1) show it and every other value
//     (including -1, NaN and the infinities) shows nothing.
//   - Slider: each axis offset is value x scale, rounded to the nearest pixel
//     (halves away from zero); NaN gives 0 and results beyond +-1,000,000
//     pixels are clamped there.
//   - Failures: action 1 freezes the element (no refresh, no callback), 2 makes
//     its source variables read 0.0, 3 leaves the element out of the drawing;
//     other action numbers do nothing. Several may be active at once.
//   - Drawing: an element hidden by IMAGE_HIDDEN, or not drawn by failure
//     action 3, is left out but its next list is still drawn over where it
//     would be. IMAGE_USE_TRANSPARENCY leaves out pure black (0,0,0), for
//     bitmaps and strings alike. IMAGE_USE_ERASE and bit 14 change nothing:
//     the bench redraws every frame. IMAGE_USE_BRIGHT matters at night only
//     (Lighting): elements without it are darkened, elements with it not.
//   - Size: a gauge is drawn at its root bitmap's size unless the host was
//     told another (a panel's placement). Then positions, slider offsets,
//     bitmap and text-box sizes are scaled and rounded to the nearest pixel,
//     bitmaps are resampled by area averaging (ScaleFilter::area) with
//     transparency decided by the source pixel under each drawn pixel's
//     centre, and strings are drawn by GDI in the scaled box, the font
//     fitted to it. Records and mouse areas keep the gauge's own pixels.
//   - Strings: the font's cell height is the box height; the highlight colour
//     is not used; DT_MODIFYSTRING is removed from the format flags (the host
//     draws from a copy). At most char_count characters are drawn.
//   - Mouse: a press reaches the first child in table order whose box holds
//     the point and whose flags name the action; the point is passed in gauge
//     pixels. A child's own event id is sent with value 0. When a child has
//     both a mouse function and an event id, the function is called. A right
//     click reaches no area: the interface names no right-button flag.
//   - Services table: 128 entries; all but the twelve, including those after
//     entry 40, are null. element_list_kill while a version-610 gauge's mouse
//     areas are still registered is a fault of its kill routine (the tree is
//     released all the same).
//   - Host-owned fields: previous_position = position and previous_element =
//     the element whose next list holds it (null for the root) from install
//     to kill; offset is the slider's offset; MODULE_VAR.var_reference points
//     to the host's stored double and var_type is 1 (a 64-bit float).
//
// Services are plain __stdcall functions without a context argument, as the
// interface fixes them, so one Host exists at a time (Host::current()).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/records/image_view.h"
#include "bench/tool/error.h"
#include "framework/linkage.h"

namespace bench {

// ---------------------------------------------------------------------------
// Loading

// A .gau loaded with LoadLibrary whose exports and records have been checked.
class Module {
public:
    // Loads `path` and checks that it is a gauge module. On failure returns
    // null and sets `error` to one sentence naming the file and the fault
    // ("... is not a Windows DLL", "... exports no `Linkage` record", ...),
    // with `path` as given; the loader is handed its absolute Windows form.
    static std::unique_ptr<Module> load(const std::string& path, std::string& error);
    ~Module(); // FreeLibrary; an attached host calls its deinit entry and forgets it first
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const std::string& path() const { return path_; }
    void* handle() const { return handle_; } // HMODULE, the resource handle for install
    GAUGESLINKAGE* linkage() const { return linkage_; }
    IMPORT_TABLE* import_table() const { return import_table_; }
    const std::vector<GAUGEHDR*>& gauges() const { return gauges_; }
    // The gauge whose name is `name`, or the first when `name` is empty; null if none.
    GAUGEHDR* gauge(const std::string& name = {}) const;

    // The PE headers of the mapped image.
    const pe::Image& image() const { return memory_.pe(); }
    // The read-only view of the mapped image through which its records are walked.
    const records::ImageView& memory() const { return memory_; }
    // Whether [p, p + bytes) lies inside one mapped range of the image.
    bool holds_data(const void* p, size_t bytes) const;
    // The same, in a section the module may write (the host writes there).
    bool holds_writable(const void* p, size_t bytes) const;
    // Whether `function` points into an executable section of the image.
    bool holds_code(const void* function) const;

private:
    Module() = default;
    std::string path_;
    void* handle_ = nullptr;
    GAUGESLINKAGE* linkage_ = nullptr;
    IMPORT_TABLE* import_table_ = nullptr;
    std::vector<GAUGEHDR*> gauges_;
    records::ImageView memory_;
};

// ---------------------------------------------------------------------------
// What the host records

// The words of a recorded call, held in place: a call is recorded at every
// service and every call into the module, so recording allocates nothing.
class CallArgs {
public:
    static constexpr size_t capacity = 6; // the most any call records, lookup_var's id included
    CallArgs() = default;
    CallArgs(std::initializer_list<uint32_t> words) {
        for (uint32_t w : words) push_back(w);
    }
    void push_back(uint32_t word) {
        if (size_ == capacity) throw std::length_error("a recorded call holds at most six words");
        words_[size_++] = word;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint32_t operator[](size_t i) const { return words_[i]; }
    uint32_t at(size_t i) const {
        if (i >= size_) throw std::out_of_range("no such word of the recorded call");
        return words_[i];
    }
    const uint32_t* begin() const { return words_.data(); }
    const uint32_t* end() const { return words_.data() + size_; }

private:
    std::array<uint32_t, capacity> words_{};
    uint8_t size_ = 0;
};

struct ServiceCall {
    // A service the module called ("element_list_install", "trigger_key_event",
    // ...), or, with `into_module` set, a call the host made into the module:
    // "query_routine" ... "kill_routine", "gauge_callback", "mouse_function",
    // "module_init", "module_deinit". The host's own name for it, which lives
    // as long as the program.
    std::string_view service;
    // The arguments as 32-bit words, in order; lookup_var adds the id its
    // MODULE_VAR held at the call, when the pointer was writable.
    CallArgs args;
    bool into_module = false;
};

struct SentEvent {
    uint64_t frame;     // frames completed before it was sent
    uint32_t event_id;
    uint32_t value;
    std::string sender; // "trigger_key_event" or the area's label, "mouse record N (child)"
    std::string gauge;  // the name of the gauge whose call or mouse area sent it
};

// The panel's lighting. By day every element is drawn as its pixels are; by
// night every element without IMAGE_USE_BRIGHT is darkened by `dimming`
// (each channel x (1 - dimming), rounded), and every element with it keeps
// full brightness, so an author sees which parts of a gauge glow.
struct Lighting {
    bool night = false;
    double dimming = 0.0; // 0 (not darkened) to 1 (black); used at night only
    static constexpr double default_night_dimming = 0.7;
};

// How bitmaps drawn at another size are resampled (see resample.h).
enum class ScaleFilter { nearest, bilinear, area };

// Failure actions, the host's own meaning of the action numbers:
enum FailureAction : uint32_t {
    failure_freeze = 1,     // the element's variables and callback are not refreshed
    failure_value_zero = 2, // the element's source variables read 0.0
    failure_not_drawn = 3,  // the element (not its next list) is not drawn
};

// A mouse area as the host built it at install: its record, the record's
// index in the gauge's mouse-area table, and its box in gauge pixels.
struct MouseAreaRecord {
    size_t index = 0;
    MOUSERECT record{};
    MOUSE_BOX box{};
};

// Mouse actions a bench user can perform.
enum class MouseButton { left, right };

struct HoverInfo {
    bool over_child = false;
    int32_t cursor = -1;   // CURSOR_TYPE of the child under the pointer
    uint32_t help_id = 0;  // of the child, else of the nearest enclosing parent with one
};

// 32-bit pixels 0x00RRGGBB, row-major, top row first.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// ---------------------------------------------------------------------------
// The host

class Host {
public:
    Host();  // becomes current; throws Error if another Host exists
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    static Host& current();

    // The services table: only entries 24-29, 31-34, 36 and 40 are filled;
    // entries 0 to 127 may be read.
    PANELS* services();

    // Step 2 of loading: writes the services table into every import-table
    // entry with identifier 0x0F, up to the end entry. The host keeps the
    // module's image bounds to check what the module hands it. Then, with
    // module entries on, it calls the module init entry (Linkage word 2), as
    // a host may; throws Error with the first fault the call met.
    void attach(Module& module);
    bool attached(const Module& module) const;

    // Whether the host calls a module's init entry when it attaches it and
    // its deinit entry (word 3) before the module is unloaded or the host
    // goes: on by default. Set before attaching. Both run as every call into
    // module code does (call_conditions.h), under a crash guard's watch.
    void call_module_entries(bool on);
    // What a host that unloads a module and loads it again calls: the deinit
    // entry, then the init entry (with module entries on; throws as attach).
    void restart_module(Module& module);
    // Whether a gauge of `module` is installed.
    bool module_in_use(const Module& module) const;

    // Variable store (doubles by identifier; unknown identifiers read 0.0).
    void set_var(uint32_t id, double value);
    double var(uint32_t id) const;
    // Every variable a gauge has read (element source variables, lookup_var),
    // since this host was made.
    const std::set<uint32_t>& variables_read() const;

    // Failures.
    void set_failure(uint32_t key, bool active);
    bool failure_active(uint32_t key) const;

    // Events sent, in order.
    const std::vector<SentEvent>& events() const;
    void clear_events();
    // Called for every event after it is recorded (the bench's event rules).
    void on_event(std::function<void(const SentEvent&)> handler);

    // Service-call recording, off by default.
    void record_calls(bool on);
    const std::vector<ServiceCall>& calls() const;
    void clear_calls();

    // Face used for a string whose font is not installed; said once per face.
    void set_substitute_font(const std::string& face); // default "DSEG7 Classic"
    const std::vector<std::string>& notes() const;     // such one-time remarks

    uint64_t frame_count() const;
    // Counts a frame that the caller drove itself (a panel's frame of many gauges).
    void count_frame();

    // The panel's lighting, from the next draw on.
    void set_lighting(Lighting lighting);
    Lighting lighting() const;
    // The filter for bitmaps drawn at another size; area averaging by default.
    void set_scale_filter(ScaleFilter filter);

    // The size in pixels at which `gauge` is drawn from its next install on;
    // {0, 0} (the default) is its root bitmap's own size.
    void set_drawn_size(const GAUGEHDR* gauge, PIXPOINT size);

    // Faults that services met since the last look (a session step throws
    // the first of them itself); for calls made outside a GaugeSession.
    std::vector<std::string> take_faults();

    struct State;
    State& state();
private:
    std::unique_ptr<State> state_;
};

// One gauge driven through its life, in the host's order. For version 700 the
// gauge callback is called with codes 2, 6 and 12 before install, update and
// kill, and the host builds and registers the mouse areas of header word 21
// itself after install, live until kill. Every step throws Error with the
// first fault that a service met during it (a missing bitmap, an unbalanced
// mouse table, ...).
class GaugeSession {
public:
    // The module must be attached to `host`.
    GaugeSession(Host& host, Module& module, GAUGEHDR* gauge);
    ~GaugeSession(); // kills the gauge if it is installed
    GaugeSession(const GaugeSession&) = delete;
    GaugeSession& operator=(const GaugeSession&) = delete;

    GAUGEHDR* gauge() const { return gauge_; }
    ELEMENT_HEADER* root() const;

    void query();
    void install();
    void initialize();
    void update();
    void generate(uint32_t phase);
    void draw();
    void kill();

    // query, install, initialize: a gauge ready for frames.
    void start();
    // update, generate(phase), draw; counts a frame.
    void frame(uint32_t phase = 0);
    bool installed() const;

    // The last drawing, at the size the gauge is drawn (its root bitmap's
    // unless the host was told another).
    const Frame& frame_buffer() const;
    // Which pixels of the last drawing an element drew (1) or left
    // transparent (0), in the frame buffer's layout.
    const std::vector<uint8_t>& drawn_pixels() const;
    // Which drawing frame_buffer() holds: a number the host gives each new
    // drawing, 0 before the first. Equal numbers, equal pixels.
    uint64_t frame_serial() const;
    // The size of the drawing the last draw() left, as frame_buffer() has it.
    PIXPOINT drawn_size() const { return drawn_size_; }
    // With `on`, draw() copies no pixels: frame_buffer(), drawn_pixels() and
    // frame_serial() copy what the tree's drawing changed since the last copy
    // when they are asked, so they hold the drawing as it is then (the last
    // one copied once the tree is gone). For a caller that rarely looks at
    // the pixels, as stress does.
    void copy_drawings_when_asked(bool on) { copy_when_asked_ = on; }
    // The root bitmap's size: the gauge's own pixels, as records and mouse
    // areas see them. Zero while not installed.
    PIXPOINT own_size() const;

    // Mouse, in gauge pixels (y from 0 at the top). A press outside the gauge
    // reaches nothing; a drag keeps going to the area where it started.
    void click(int x, int y, MouseButton button = MouseButton::left);
    void press(int x, int y);              // left button down
    void drag_to(int x, int y);            // pointer moved with the left button held
    void repeat();                         // one repeat tick while held
    void release();
    HoverInfo hover(int x, int y) const;
    // The parent and child areas in table order, as the host built them; empty
    // while the gauge's table is not registered (before install, after kill).
    std::vector<MouseAreaRecord> mouse_areas() const;

    // Element values as the last update computed them.
    double icon_value(const ELEMENT_HEADER* icon) const;
    bool icon_shown(const ELEMENT_HEADER* icon) const;
    PIXPOINT slider_offset(const ELEMENT_HEADER* slider) const;
    std::string text(const ELEMENT_HEADER* string) const;
    // One sentence per string element whose guard bytes after the text buffer
    // were overwritten (a callback wrote past char_count + NUL); empty if none.
    std::vector<std::string> text_overruns() const;

    // All elements of the tree, in drawing order.
    std::vector<ELEMENT_HEADER*> elements() const;

private:
    template <class Call>
    void call_into_module(std::string_view name, const CallArgs& args, Call call);
    std::string entry_name(const std::string& field) const;
    void throw_pending_fault();
    bool is_700() const;

    Host& host_;
    Module& module_;
    GAUGEHDR* gauge_;
    bool installed_ = false;
    // The drawing last copied from the tree; copied by the accessors too
    // when drawings are copied when asked.
    void copy_drawing() const;
    bool copy_when_asked_ = false;
    mutable Frame last_frame_;
    mutable std::vector<uint8_t> last_drawn_;
    mutable uint64_t last_frame_serial_ = 0; // the tree's frame_serial when last copied
    PIXPOINT drawn_size_{};
    uint64_t drawn_serial_ = 0; // the tree's frame_serial that drawn_size_ is of
    // The left button: the pointer while it is held, and the areas chosen at
    // the press for drag and repeat (area indexes, -1 for none).
    bool left_held_ = false;
    PIXPOINT pointer_{};
    int drag_area_ = -1;
    int repeat_area_ = -1;
};

} // namespace bench
