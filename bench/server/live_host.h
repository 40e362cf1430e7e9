// The host side of the live bench: a panel (a panel file's gauges, or one
// module's gauge alone) running in the substitute host at the host's frame rate, driven by the pages' checked
// commands, telling the pages what changed. It runs in a process of its own
// (`gaugebench serve` starts it), so that a module that crashes takes only
// this process with it and the server stays up for the next reload.
//
// What it tells: the messages of protocol.h's message_types, and pictures.
#pragma once

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench/scenario/audrel_link.h"
#include "bench/language/scenario.h"
#include "bench/host/crash_guard.h"
#include "bench/host/gauge_host.h"
#include "bench/panels/panel_loading.h"
#include "bench/server/protocol.h"
#include "bench/host/module_call_options.h"

namespace live {

struct LiveOptions {
    std::string module;    // the panel or module file as given; watched and reloaded by the server
    std::string gauge;     // a module's gauge, empty for its first (not for panels)
    std::string scenarios; // where recorded sessions are saved
    std::string work;      // a folder of this process's own: the loaded copies
    bench::tool::ModuleCallOptions calls; // --timeout, --no-module-entries
};

// What the host process sends: a JSON message, or a picture as a page
// receives it (framing.h).
struct Output {
    virtual ~Output() = default;
    virtual void message(const Json& message) = 0;
    virtual void picture(const std::string& picture) = 0;
    // What was sent so far goes now, not with the rest of the turn.
    virtual void flush() = 0;
};

class LiveHost {
public:
    LiveHost(LiveOptions options, Output& output);
    ~LiveHost();

    // Loads the module and starts its gauge; false with the sentence sent as
    // a fault when it cannot.
    bool start();
    // Loads the module file again (`changed`, the files that changed on
    // disk, as the user named them); the old gauge runs on when the new file
    // cannot be loaded.
    bool reload(const std::vector<std::string>& changed);
    // One checked command (protocol.h), with the id of the page that sent it.
    void handle(const Json& command, uint64_t page);
    // Runs a frame when one is due; returns when the next one is.
    std::chrono::steady_clock::time_point tick();
    // Sends what changed since the last report. A changed picture goes as
    // the regions that changed, when it can; whole only when it cannot.
    void publish();
    // Sends the latest picture whole, unless it went whole already: the
    // server asks for it when a page needs it (one that opens, that asks,
    // that missed pictures), so that no frame pays for a whole picture no
    // page takes.
    void send_whole_picture();

    // Where the host stands, for the crash report: "frame 12 of the live session".
    std::string where() const;

private:
    struct Recording;
    using Clock = std::chrono::steady_clock;

    bool load_copy(const std::vector<std::string>& changed, bool first_frame);
    // A module copied for loading, and the user's file it came from.
    void copied(const std::filesystem::path& copy, const std::string& source, bool sound_library);
    // `sentence` with the private copies named as the user's files.
    std::string in_users_words(std::string sentence) const;
    bench::panels::LoadedPanel load_files(const std::string& folder);
    bench::panels::LoadedPanel load_module_copy(const std::string& folder);
    bench::panels::LoadedPanel load_panel_copy(const std::string& folder);
    bool can_record() const; // a panel or module is loaded
    // A session is being recorded: what would change its meaning (the rules,
    // the lighting) waits. A stopped one waiting to be saved holds nothing back.
    bool recording_on() const;
    void stop_gauge();
    void run_frame();
    void frame_soon(); // brings the next frame forward: a page's input shows at once
    // Brings the next frame forward within the host's beat: no earlier than
    // the beat's frame before it was due, so that the host still draws one
    // frame a period however many variables a page sets (a slider sends
    // them in streams), and what a page set shows at once when this
    // period's frame has not been drawn yet.
    void frame_soon_on_the_beat();
    void restart_beat(); // the next frame a period from now
    void fault(const std::string& sentence);
    template <class Step>
    bool guarded(const char* what, Step step);
    void on_event(const bench::SentEvent& event);
    void reply(uint64_t page, const Json& message);
    void error(uint64_t page, const std::string& message);

    void set_rules(const std::string& text, uint64_t page);
    void set_var(uint32_t var, double value);
    void mouse(const std::string& name, const Json& command, uint64_t page);
    void record(bool on, uint64_t page);
    void mark(const std::string& name, uint64_t page);
    void expect_texts(Recording& recording);
    void save(const std::string& name, uint64_t page);

    Json hello(const std::vector<std::string>& changed) const;
    Json status() const;
    Json vars() const;
    std::map<uint32_t, std::pair<double, double>> slider_ranges() const;
    std::vector<uint32_t> failure_keys() const;

    LiveOptions options_;
    Output& output_;
    bench::Host host_;
    std::optional<bench::panels::LoadedPanel> loaded_;
    bench::Panel* panel_ = nullptr;
    std::unique_ptr<bench::CrashGuard> guard_;
    std::optional<gaugebench::AudrelLink> audrel_;
    int generation_ = 0;
    std::string loaded_folder_; // the copies now loaded
    std::vector<std::pair<std::string, std::string>> copies_; // every spelling of a copy's path -> the user's file
    std::string sound_folder_;  // beside the module that brought the sound library
    std::string file_time_;

    std::vector<gaugebench::EventRule> rules_;
    std::string rules_text_;
    std::set<uint32_t> vars_set_;     // variables a page has set
    std::map<uint32_t, std::pair<double, double>> var_ranges_; // what the records say of a variable's values
    std::set<uint32_t> failures_on_;
    bool night_ = false;
    bool running_ = false;            // the gauge is installed and not stopped at a fault
    bool paused_ = false;
    Clock::time_point next_frame_;    // when the next frame runs
    Clock::time_point beat_;          // when it is due on the host's beat (next_frame_ or later)
    Clock::time_point last_frame_{};  // when the last frame ran
    Clock::time_point pressed_at_{};
    Clock::time_point started_ = Clock::now();
    std::string doing_;               // the call being made, for the crash report

    bool held_ = false;               // the left button, pressed in the gauge
    PIXPOINT press_{};
    PIXPOINT pointer_{};
    int moves_ = 0;
    int repeats_ = 0;
    size_t press_event_ = 0;          // events.size() at the press
    std::optional<PIXPOINT> hover_;

    Json pending_events_ = Json::array();
    std::vector<uint8_t> replayable_; // per event of this load: whether a replay sends it the same
    std::vector<bench::SentEvent> events_;
    // The picture last sent, its number and the frame that drew it; none
    // after a load, so that a panel or module loaded afresh is sent whole.
    std::optional<bench::Frame> last_picture_;
    uint32_t pictures_ = 0;
    uint64_t last_picture_frame_ = 0;
    bool last_picture_whole_ = false; // it went whole already
    size_t whole_bytes_ = 0;          // what the last whole picture cost
    std::string last_vars_;
    std::string last_status_;
    std::unique_ptr<Recording> recording_;
};

// The host process's ways to the server: commands from standard input and
// messages on `channel` (a pipe handle the server gave); or, under the
// debugger, both on a link to the debugging session's port (link_socket.h).
struct ServerWays {
    void* channel = nullptr;
    uint16_t link_port = 0; // 0: the pipes
};

// The host process: reads commands, one JSON line each; writes messages.
// Returns the exit code.
int run_live_host(const LiveOptions& options, const ServerWays& ways);

} // namespace live
