// The substitute host: loads a gauge module, serves its panel services,
// drives a gauge through its life, draws it, feeds it variables and mouse
// actions and records what it sends.
//
// Services are plain __stdcall functions without a context argument, as the
// interface fixes them, so one Host is current at a time (Host::current()).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/linkage.h"

namespace bench {

// ---------------------------------------------------------------------------
// Loading

// A .gau loaded with LoadLibrary whose exports have been checked.
class Module {
public:
    // Loads `path` and checks that it is a gauge module. On failure returns
    // null and sets `error` to one sentence naming the file and the fault
    // ("... is not a Windows DLL", "... exports no `Linkage` record", ...).
    static std::unique_ptr<Module> load(const std::string& path, std::string& error);
    ~Module(); // FreeLibrary

    const std::string& path() const { return path_; }
    void* handle() const { return handle_; } // HMODULE, the resource handle for install
    GAUGESLINKAGE* linkage() const { return linkage_; }
    IMPORT_TABLE* import_table() const { return import_table_; }
    const std::vector<GAUGEHDR*>& gauges() const { return gauges_; }
    // The gauge whose name is `name`, or the first when `name` is empty.
    GAUGEHDR* gauge(const std::string& name = {}) const;

private:
    Module() = default;
    std::string path_;
    void* handle_ = nullptr;
    GAUGESLINKAGE* linkage_ = nullptr;
    IMPORT_TABLE* import_table_ = nullptr;
    std::vector<GAUGEHDR*> gauges_;
};

// ---------------------------------------------------------------------------
// What the host records

struct ServiceCall {
    std::string service;          // "element_list_install", "trigger_key_event", ...
    std::vector<uint32_t> args;   // the arguments as 32-bit words, in order
};

struct SentEvent {
    uint64_t frame;     // frames completed before it was sent
    uint32_t event_id;
    uint32_t value;
    std::string sender; // "trigger_key_event" or "mouse area N" (N = table index)
};

// Failure actions, the host's own meaning of the action numbers:
enum FailureAction : uint32_t {
    failure_freeze = 1,    // the element's variables and callback are not refreshed
    failure_value_zero = 2, // the element's source variables read 0.0
    failure_not_drawn = 3, // the element (not its next list) is not drawn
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
    Host();  // becomes current
    ~Host();
    static Host& current();

    // The services table: only entries 24-29, 31-34, 36 and 40 are filled.
    PANELS* services();

    // Step 2 of loading: writes the services table into the module's import table.
    void attach(Module& module);

    // Variable store (doubles by identifier; unknown identifiers read 0.0).
    void set_var(uint32_t id, double value);
    double var(uint32_t id) const;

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

    struct State;
    State& state();
private:
    std::unique_ptr<State> state_;
};

// One gauge driven through its life, in the host's order. For version 700 the
// gauge callback is called with codes 2, 6 and 12 before install, update and
// kill.
class GaugeSession {
public:
    GaugeSession(Host& host, Module& module, GAUGEHDR* gauge);
    ~GaugeSession(); // kills the gauge if it is installed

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

    // The last drawing (the root bitmap's size).
    const Frame& frame_buffer() const;

    // Mouse, in gauge pixels (y from 0 at the top). A press outside the gauge
    // reaches nothing; a drag keeps going to the area where it started.
    void click(int x, int y, MouseButton button = MouseButton::left);
    void press(int x, int y);              // left button down
    void drag_to(int x, int y);            // pointer moved with the left button held
    void repeat();                         // one repeat tick while held
    void release();
    HoverInfo hover(int x, int y) const;

    // Element values as the last update computed them.
    double icon_value(const ELEMENT_HEADER* icon) const;
    PIXPOINT slider_offset(const ELEMENT_HEADER* slider) const;
    std::string text(const ELEMENT_HEADER* string) const;

    // All elements of the tree, in drawing order.
    std::vector<ELEMENT_HEADER*> elements() const;

private:
    Host& host_;
    Module& module_;
    GAUGEHDR* gauge_;
    bool installed_ = false;
};

} // namespace bench
