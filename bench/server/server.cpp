#include "bench/server/server.h"

// Asio brings in WinSock 2 itself and must come before <windows.h>; Boost
// 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include "bench/server/gathering_stream.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "bench/check/check.h"
#include "bench/host/debugger.h"
#include "bench/panels/panel_file.h"
#include "bench/panels/panel_loading.h"
#include "bench/scenario/audrel_link.h"
#include "bench/server/access.h"
#include "bench/server/file_time.h"
#include "bench/server/framing.h"
#include "bench/server/host_process.h"
#include "bench/server/protocol.h"
#include "bench/server/stop_request.h"
#include "bench/tool/error.h"
#include "bench/tool/paths.h"
#include "bench/tool/text.h"

namespace live {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
namespace fs = std::filesystem;

namespace {

constexpr size_t max_header_bytes = 8 * 1024;
// A page's queue holds the replies to a whole burst of its commands and the
// host's broadcasts meanwhile (frames not counted twice); a page that reads
// nothing for longer than that is let go.
constexpr size_t max_queued_messages = 4 * static_cast<size_t>(message_burst);
// ...and at most this many bytes of them: a page paused in its debugger while
// the host sends large variable lists is let go before it costs the server
// its memory.
constexpr size_t max_queued_bytes = 16 * 1024 * 1024;
constexpr size_t max_kept_events = 500;       // the event log a new page is shown
constexpr auto watch_period = std::chrono::milliseconds(250);
constexpr size_t max_sound_file_bytes = 16 * 1024 * 1024;

class Bench;

// What a page is sent: a message that must arrive, or a snapshot of which
// only the newest matters.
enum class Outgoing { message, frame, vars, status };

// ---------------------------------------------------------------------------
// A page's WebSocket

class PageSocket : public std::enable_shared_from_this<PageSocket> {
public:
    PageSocket(tcp::socket socket, Bench& bench, uint64_t id) : ws_(std::move(socket)), bench_(bench), id_(id) {}
    void run(http::request<http::string_body> request);
    // Queues a message. A snapshot (a frame, the variables, the status)
    // replaces a queued one of its kind that has not gone yet: the newest wins.
    void send(std::shared_ptr<const std::string> data, Outgoing kind = Outgoing::message);
    // Of a changed picture the host sends the partial picture (its changed
    // regions), and the whole one only when there is no partial one or the
    // bench asks for it. A page that has been sent the picture the regions
    // are drawn on is sent the partial one; any other waits for the whole
    // one (`wants_whole`). A picture that waits and has not gone yet is
    // stale and the page never gets it: the one that replaces it goes as
    // the regions changed since the picture the page does have (the stale
    // one's and its own), or whole when those cost `whole_bytes` or more;
    // never as regions drawn on a picture the page does not have.
    void send_partial_picture(const framing::PictureHead& head, const std::shared_ptr<const std::string>& picture,
                              size_t whole_bytes);
    // The picture whole, unless the page has been sent it (`always`: even then).
    void send_whole_picture(const framing::PictureHead& head, const std::shared_ptr<const std::string>& picture,
                            bool always = false);
    // The page is to be sent the next whole picture (it asked for one that is not there yet).
    void forget_picture() { picture_ = 0; }
    uint64_t id() const { return id_; }
    // The page will not have picture `number` once its queue has gone: it needs it whole.
    bool wants_whole(uint32_t number) const { return open_ && picture_ != number; }
    // A page's hover questions: one at a time goes to the host, at most one
    // a host frame (what is under the pointer changes only from frame to
    // frame), and of those asked meanwhile only the newest waits, so that a
    // flood of them costs the host no more than one page hovering.
    struct Hovering {
        std::optional<std::chrono::steady_clock::time_point> asked; // a question the host has not answered
        std::chrono::steady_clock::time_point last_asked{};
        std::optional<Json> next;
    };
    Hovering& hovering() { return hovering_; }
    // Ends the connection at once. Safe while the bench iterates over its
    // pages: the page leaves the bench's list later, on its own turn.
    void close();

private:
    struct Queued {
        std::shared_ptr<const std::string> data;
        Outgoing kind;
    };
    void read();
    void write();
    bool take_token();
    // Takes the queued snapshot of `kind` that has not gone yet; null when there is none.
    std::shared_ptr<const std::string> take_waiting(Outgoing kind);

    websocket::stream<GatheringStream> ws_;
    beast::flat_buffer buffer_;
    Bench& bench_;
    uint64_t id_;
    std::deque<Queued> queue_;
    size_t queued_bytes_ = 0;
    Hovering hovering_;
    uint32_t picture_ = 0; // the number of the picture the page will have drawn once its queue has gone (0: unknown)
    bool writing_ = false;
    bool open_ = false;
    double tokens_ = message_burst;
    std::chrono::steady_clock::time_point refilled_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_rate_error_{};
};

// ---------------------------------------------------------------------------
// The open pages

// Adding or removing a page while the list is walked (a broadcast) would be
// undefined behaviour that crashes only now and then; the list refuses it
// every time and ends the server with a sentence, so that the fault is found
// by the first test that walks into it rather than by a user much later.
class PageList {
public:
    // Calls `each` with every page. A page may close meanwhile: it leaves later.
    template <class Each>
    void each(Each each) {
        ++walking_;
        struct Done {
            int& walking;
            ~Done() { --walking; }
        } done{walking_};
        for (auto& [id, page] : pages_) each(*page);
    }
    PageSocket* find(uint64_t id) const {
        auto it = pages_.find(id);
        return it == pages_.end() ? nullptr : it->second.get();
    }
    size_t size() const { return pages_.size(); }
    void add(const std::shared_ptr<PageSocket>& page) {
        unwalked("added");
        pages_[page->id()] = page;
    }
    void remove(uint64_t id) {
        unwalked("removed");
        pages_.erase(id);
    }

private:
    void unwalked(const char* change) const {
        if (walking_ == 0) return;
        std::fprintf(stderr, "gaugebench serve: a page was %s while the pages were walked, a fault of the server's own; "
                             "it stops here rather than run on with a broken list\n", change);
        std::fflush(stderr);
        std::abort();
    }

    std::map<uint64_t, std::shared_ptr<PageSocket>> pages_;
    int walking_ = 0;
};

// ---------------------------------------------------------------------------
// The bench: pages, the host process, the module file

class Bench {
public:
    Bench(net::io_context& io, ServeOptions options, Access access, std::ostream& err)
        : io_(io), options_(std::move(options)), access_(std::move(access)), err_(err), rules_(options_.rules),
          watch_(io) {}

    void start();
    // Ends the bench's work: every page's connection closed, the watch and
    // the hovers stopped, the host process ended.
    void stop();
    const Access& access() const { return access_; }
    const ServeOptions& options() const { return options_; }
    // The folder whose sound files the gauges play: the sound gauge's module's.
    std::string sound_folder() const;
    bool full() const { return pages_.size() >= max_pages; }
    size_t page_count() const { return pages_.size(); }
    bool host_alive() const { return host_alive_; }
    uint64_t next_page_id() { return ++page_ids_; }

    void joined(const std::shared_ptr<PageSocket>& page);
    void left(PageSocket* page);
    void page_message(PageSocket& page, const std::string& text);
    void forward(PageSocket& page, const Json& command);
    bool hover_now(PageSocket& page, const Json& command);
    void ask_waiting_hovers();
    void plan_hovers();

    // Runs `step`; what it throws is told on standard error and ends nothing
    // but that step. The server's handlers each run inside one.
    template <class Step>
    bool survive(const char* what, Step step) {
        try {
            step();
            return true;
        } catch (const std::exception& failed) {
            err_ << "gaugebench serve: " << what << " failed (" << failed.what() << "); the server goes on\n";
            return false;
        }
    }

private:
    void start_host(bool restore);
    bool start_debugging(std::vector<std::string> args, std::string& error);
    void debug(PageSocket& page, bool on);
    void debugger_report(const Json& report);
    void debugging_ended(const std::string& printed);
    void tell_debugger_state(const std::string& state, const std::string& sentence);
    void host_message(const std::string& text);
    void host_picture(const framing::PictureHead& head, std::shared_ptr<const std::string> picture);
    void host_ended(uint32_t exit_code, const std::string& printed);
    void broadcast(const std::string& text, Outgoing kind = Outgoing::message);
    void send_to(uint64_t id, const std::string& text);
    void watch();
    void module_changed(const std::vector<std::string>& changed);
    void remember(const Json& command);

    net::io_context& io_;
    ServeOptions options_;
    Access access_;
    std::ostream& err_;
    PageList pages_;
    uint64_t page_ids_ = 0;
    std::unique_ptr<HostProcess> host_;
    bool host_alive_ = false;
    std::string work_folder_;
    int host_runs_ = 0;
    std::string sound_folder_; // the host's word for where the gauges' sound files are

    // The page's "debug" action: the host process runs under the debugging
    // session's launcher (tools/gaugebench_debug.py) until "end debugging".
    bool debugging_ = false;
    std::chrono::steady_clock::time_point debug_asked_;
    Json debug_attach_;           // how to attach, once the session is ready
    std::string debug_ending_;    // why the session could not start
    std::string debug_crash_;     // what the host printed when it ended under the debugger
    std::optional<uint32_t> debug_exit_code_; // the bench's exit code then, when the debugger saw it
    uint64_t debug_stops_ = 0;    // how often the debugger has stopped the host in this session

    // What a page that opens now is shown first.
    std::map<std::string, std::string> latest_; // by message type
    std::deque<std::string> events_;
    // The latest whole picture, the number of the host's latest picture,
    // and whether the host was asked for that one whole: it encodes a whole
    // picture only when a page needs one.
    framing::PictureHead whole_head_;
    std::shared_ptr<const std::string> whole_;
    uint32_t latest_picture_ = 0;
    bool whole_asked_ = false;
    void ask_whole_picture();
    bool whole_is_latest() const { return whole_ && whole_head_.number == latest_picture_; }

    // What the host process is given again when it is started afresh.
    std::map<uint32_t, std::string> vars_;
    std::map<uint32_t, bool> failures_;
    std::string rules_;

    net::steady_timer watch_;
    net::steady_timer hover_timer_{io_};
    bool hover_timer_armed_ = false;
    std::set<uint64_t> hovering_pages_; // pages with a hover waiting
    // The files watched, with their stamps: the module, or the panel file
    // and every module it names.
    std::map<std::string, std::optional<FileStamp>> stamps_;
    std::map<std::string, std::optional<FileStamp>> seen_; // a change seen once; acted on when it holds
    std::vector<std::string> watched_files() const;
    std::string refusal(std::string& findings) const;
};

// The debugging session's launcher, beside gaugebench.exe.
constexpr const char* debug_launcher = "gaugebench_debug.py";

std::string executable_path() {
    char path[MAX_PATH * 2];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

void Bench::start() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    work_folder_ = (fs::path(temp) / ("gaugebench-serve-" + std::to_string(GetCurrentProcessId()))).string();
    for (const std::string& file : watched_files()) stamps_[file] = file_stamp(file);
    start_host(false);
    watch();
}

void Bench::stop() {
    watch_.cancel();
    hover_timer_.cancel();
    pages_.each([](PageSocket& page) { page.close(); });
    host_.reset();
    host_alive_ = false;
}

void Bench::start_host(bool restore) {
    // What a process that was stopped sends on its way out belongs to no page.
    const int run = ++host_runs_;
    host_ = std::make_unique<HostProcess>(HostProcess::Handlers{
        [this, run](std::string json) {
            net::post(io_, [this, run, json = std::move(json)] {
                if (run == host_runs_) survive("a message of the host", [&] { host_message(json); });
            });
        },
        // Every host process sends its first picture whole, so a partial one
        // of a new process is never drawn on a picture of the one before.
        [this, run](framing::PictureHead head, std::shared_ptr<const std::string> picture) {
            net::post(io_, [this, run, head, picture = std::move(picture)] {
                if (run == host_runs_) survive("a picture of the host", [&] { host_picture(head, picture); });
            });
        },
        [this, run](uint32_t code, std::string printed) {
            net::post(io_, [this, run, code, printed = std::move(printed)] {
                if (run == host_runs_) host_ended(code, printed);
            });
        }});
    std::vector<std::string> args = {"serve", "--live-host", "--scenarios", options_.scenarios, "--work",
                                     (fs::path(work_folder_) / std::to_string(run)).string()};
    if (!options_.gauge.empty()) args.insert(args.end(), {"--gauge", options_.gauge});
    for (std::string& word : bench::tool::module_call_words(options_.calls)) args.push_back(std::move(word));
    args.push_back(options_.module);
    std::string error;
    const bool started = debugging_ ? start_debugging(args, error) : host_->start(executable_path(), args, error);
    if (!started) {
        broadcast(dump(fault_message(error)));
        err_ << "gaugebench: " << error << "\n";
        return;
    }
    host_alive_ = true;
    whole_asked_ = false; // a new process sends its first picture whole
    if (!rules_.empty()) host_->send(dump({{"page", 0}, {"command", {{"cmd", "rules"}, {"text", rules_}}}}));
    if (!restore) return;
    for (const auto& [var, value] : vars_) {
        host_->send(dump({{"page", 0}, {"command", {{"cmd", "set"}, {"var", var}, {"value", value}}}}));
    }
    for (const auto& [key, on] : failures_) {
        host_->send(dump({{"page", 0}, {"command", {{"cmd", "failure"}, {"key", key}, {"on", on}}}}));
    }
}

// The launcher lies beside gaugebench.exe; it is given the bench as gdb
// reads it (a Unix path) and the host process's words.
bool Bench::start_debugging(std::vector<std::string> args, std::string& error) {
    const fs::path bench = executable_path();
    const std::string bench_unix = bench::unix_file_name(bench.wstring());
    if (bench_unix.empty()) return error = "the debugger needs the bench under Wine, which names its files", false;
    args.insert(args.begin(), bench_unix);
    args.push_back("--debug-server");
    debug_attach_ = nullptr;
    debug_ending_.clear();
    debug_crash_.clear();
    debug_exit_code_.reset();
    debug_stops_ = 0;
    return host_->start_debugging((bench.parent_path() / debug_launcher).string(), args, error);
}

// A debugger state for every page, kept for a page that opens later.
void Bench::tell_debugger_state(const std::string& state, const std::string& sentence) {
    Json message = debugger_message(state, debugging_, sentence, debug_stops_, debug_attach_);
    broadcast(dump(message));
    // A page that opens later is told of a session, not of one that has ended.
    if (state == "off") latest_.erase("debugger");
    else latest_["debugger"] = dump(message);
}

void Bench::debug(PageSocket& page, bool on) {
    if (on == debugging_) {
        page.send(std::make_shared<const std::string>(error_reply(
            on ? "the gauge is already under the debugger: end debugging first to start again"
               : "the gauge is not under the debugger: press Debug to restart it there")));
        return;
    }
    debugging_ = on;
    debug_asked_ = std::chrono::steady_clock::now();
    debug_attach_ = nullptr;
    tell_debugger_state(on ? "starting" : "off", on ? "restarting the gauge's host process under the debugger"
                                                    : "the gauge runs again without the debugger");
    host_.reset(); // the session of a debugger ends with its process
    start_host(true);
}

// What the debugging session's launcher says (its packets carry "debug"):
// every state is told to the pages in a sentence of the bench's own.
void Bench::debugger_report(const Json& report) {
    if (!debugging_ || !report["debug"].is_string()) return;
    const std::string state = report["debug"].get<std::string>();
    const std::string signal = report.value("signal", std::string("a signal"));
    if (report.contains("stops") && report["stops"].is_number_unsigned()) debug_stops_ = report["stops"].get<uint64_t>();
    if (state == "ready") {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - debug_asked_).count();
        debug_attach_ = {{"socket", report.value("socket", "")},
                         {"script", report.value("script", "")},
                         {"command", report.value("gdb", "") + " -q -x " + report.value("script", "")},
                         {"commands", report.value("commands", Json::array())},
                         {"seconds", std::round(seconds * 100) / 100}};
        err_ << "gaugebench: debug: the host process waits for the debugger (ready " << debug_attach_["seconds"]
             << " s after the debug action): " << debug_attach_["command"].get<std::string>() << "\n";
        tell_debugger_state("waiting", "the host process waits for the debugger before its first instruction: "
                                       "attach as shown, then continue in the debugger; one debugger may attach");
    } else if (state == "attached") {
        tell_debugger_state("attached", "a debugger is attached; no other can attach to this session");
    } else if (state == "stopped" && report.value("at_start", false)) {
        tell_debugger_state("stopped", "stopped in the debugger before the bench's first instruction: set your "
                                       "breakpoints, then continue in the debugger to start the gauge");
    } else if (state == "stopped") {
        tell_debugger_state("stopped", "stopped in the debugger (" + signal +
                                           "): the gauge's frames go on when the debugger lets it continue");
    } else if (state == "running" || state == "linked") {
        tell_debugger_state("running", "running under the debugger: a breakpoint stops it");
    } else if (state == "detached") {
        tell_debugger_state("detached", "the debugger has left the session");
    } else if (state == "failed") {
        debug_ending_ = report.value("message", std::string("the debugging session could not start"));
    } else if (state == "ended") {
        if (report.value("bench_ended", false)) debug_crash_ = report.value("printed", std::string());
        if (report.contains("exit_code") && report["exit_code"].is_number_unsigned())
            debug_exit_code_ = report["exit_code"].get<uint32_t>();
    }
}

void Bench::remember(const Json& command) {
    const std::string name = command["cmd"];
    if (name == "set") vars_[command["var"].get<uint32_t>()] = command["value"].get<std::string>();
    if (name == "failure") failures_[command["key"].get<uint32_t>()] = command["on"].get<bool>();
}

// What a message's type says about how it is queued for a page.
Outgoing outgoing_kind(const std::string& type) {
    if (type == "vars") return Outgoing::vars;
    if (type == "status") return Outgoing::status;
    return Outgoing::message;
}

void Bench::host_message(const std::string& text) {
    Json message = Json::parse(text, nullptr, false);
    if (!message.is_object()) return;
    if (message.contains("debug")) return debugger_report(message);
    if (message.contains("to") && !message["to"].is_number_unsigned()) return;
    std::string type = message.value("type", "");
    if (message.contains("to")) {
        uint64_t to = message["to"].get<uint64_t>();
        message.erase("to");
        send_to(to, dump(message));
        PageSocket* page = pages_.find(to);
        if (type == "hover" && page) page->hovering().asked.reset();
        return;
    }
    if (type == "events") {
        events_.push_back(text);
        while (events_.size() > max_kept_events) events_.pop_front();
    } else if (type == "vars") {
        // Every value the gauges read, as the host holds it: given again after a crash.
        for (const Json& var : message["vars"]) vars_[var["id"].get<uint32_t>()] = var["value"].get<std::string>();
        latest_[type] = text;
    } else if (type == "rules") {
        rules_ = message.value("text", "");
        latest_[type] = text;
    } else if (type == "hello") {
        latest_.erase("fault");
        latest_.erase("crashed");
        latest_.erase("refused");
        if (message.contains("sound_folder") && message["sound_folder"].is_string()) {
            sound_folder_ = message["sound_folder"].get<std::string>();
        }
        // A page that opens later is shown the gauge, not the news of a reload it did not see.
        Json kept = message;
        kept["reloaded"] = Json::array();
        latest_[type] = dump(kept);
    } else if (type != "sounds" && type != "saved") {
        latest_[type] = text;
    }
    broadcast(text, outgoing_kind(type));
}

// As pages receive it: the host process framed it so.
void Bench::host_picture(const framing::PictureHead& head, std::shared_ptr<const std::string> picture) {
    latest_picture_ = head.number;
    if (head.base != 0) {
        const size_t whole_bytes = whole_ ? whole_->size() : 0;
        bool wanted = false;
        pages_.each([&](PageSocket& page) {
            page.send_partial_picture(head, picture, whole_bytes);
            wanted = wanted || page.wants_whole(head.number);
        });
        if (wanted) ask_whole_picture();
        return;
    }
    whole_asked_ = false;
    whole_head_ = head;
    whole_ = std::move(picture);
    pages_.each([&](PageSocket& page) { page.send_whole_picture(whole_head_, whole_); });
}

// The host process ended: a crash or trap reports itself in one sentence,
// the one `gaugebench run` gives; the bench waits for the module to change.
void Bench::host_ended(uint32_t exit_code, const std::string& printed) {
    host_alive_ = false;
    std::string sentence = printed;
    if (debugging_) {
        debugging_ = false;
        debug_attach_ = nullptr;
        if (debug_crash_.empty()) return debugging_ended(printed);
        // A crash the debugger let go on is the bench's verdict, as without it.
        tell_debugger_state("off", "the host process ended under the debugger");
        sentence = debug_crash_;
        if (debug_exit_code_) exit_code = *debug_exit_code_;
    }
    while (!sentence.empty() && (sentence.back() == '\n' || sentence.back() == '\r')) sentence.pop_back();
    if (sentence.empty()) sentence = "the host process ended with exit code " + std::to_string(exit_code);
    Json crashed = crashed_message(exit_code, sentence);
    err_ << "gaugebench: " << sentence << "\n";
    latest_["crashed"] = dump(crashed);
    broadcast(latest_["crashed"]);
}

// The debugging session ended by itself: a session that could not start, a
// debugger that left. The page is told why, and the gauge runs as before.
void Bench::debugging_ended(const std::string& printed) {
    std::string sentence = debug_ending_.empty() ? printed : debug_ending_;
    while (!sentence.empty() && (sentence.back() == '\n' || sentence.back() == '\r')) sentence.pop_back();
    if (!sentence.empty()) err_ << "gaugebench: debug: " << sentence << "\n";
    tell_debugger_state("off", sentence.empty() ? "the debugging session ended; the gauge runs again without the debugger"
                                                : sentence + "; the gauge runs again without the debugger");
    host_.reset();
    start_host(true);
}

// A page may close while this runs (PageSocket::close); it leaves pages_ later.
void Bench::broadcast(const std::string& text, Outgoing kind) {
    auto data = std::make_shared<const std::string>(text);
    pages_.each([&](PageSocket& page) { page.send(data, kind); });
}

void Bench::send_to(uint64_t id, const std::string& text) {
    if (PageSocket* page = pages_.find(id)) page->send(std::make_shared<const std::string>(text));
}

void Bench::joined(const std::shared_ptr<PageSocket>& page) {
    pages_.add(page);
    for (const char* type : replayed_types) {
        auto it = latest_.find(type);
        if (it != latest_.end()) page->send(std::make_shared<const std::string>(it->second), outgoing_kind(type));
    }
    for (const std::string& events : events_) page->send(std::make_shared<const std::string>(events));
    if (whole_is_latest()) page->send_whole_picture(whole_head_, whole_, true);
    else ask_whole_picture(); // and the page is sent it when it comes
}

void Bench::ask_whole_picture() {
    if (whole_asked_ || !host_alive_) return;
    whole_asked_ = true;
    host_->send(dump({{"whole", true}}));
}

// Never while pages_ is iterated: a page that closes during a broadcast
// leaves on the server's next turn.
void Bench::left(PageSocket* page) {
    net::post(io_, [this, id = page->id()] { pages_.remove(id); });
}

void Bench::page_message(PageSocket& page, const std::string& text) {
    std::string error;
    std::optional<Command> command = parse_command(text, error);
    if (!command) {
        page.send(std::make_shared<const std::string>(error_reply(error)));
        return;
    }
    // The server's own: a crashed gauge is worth restarting under the debugger too.
    if (command->name == "debug") return debug(page, command->json["on"].get<bool>());
    // A page that asks for the whole picture is sent the latest, never an
    // older one after a newer one's regions: it may have to wait for it.
    if (command->name == "redraw") {
        if (whole_is_latest()) {
            page.send_whole_picture(whole_head_, whole_, true);
        } else {
            page.forget_picture();
            ask_whole_picture();
        }
        return;
    }
    if (!host_alive_) {
        page.send(std::make_shared<const std::string>(error_reply(
            "the gauge is not running: " + (latest_.count("crashed") ? std::string("it crashed; ") : std::string()) +
            "rebuild the module and the bench loads it again")));
        return;
    }
    forward(page, command->json);
}

// An answer lost with a host that ended is not waited for longer than this.
constexpr auto hover_answer_wait = std::chrono::seconds(1);

// A page's hovers go to the host at most once a host frame.
constexpr auto hover_gap = std::chrono::microseconds(1000000 / gaugebench::host_frames_per_second);

// Whether `command`, a hover, goes to the host now; if not, it waits as the
// page's newest. Waiting hovers of every page go together once a host frame,
// in one write to the host, which answers them in one turn.
bool Bench::hover_now(PageSocket& page, const Json& command) {
    PageSocket::Hovering& hovering = page.hovering();
    const auto now = std::chrono::steady_clock::now();
    const bool answered = !hovering.asked || now - *hovering.asked >= hover_answer_wait;
    if (answered && now - hovering.last_asked >= hover_gap && !hovering.next) {
        hovering.asked = hovering.last_asked = now;
        return true;
    }
    hovering.next = command;
    hovering_pages_.insert(page.id());
    plan_hovers();
    return false;
}

void Bench::plan_hovers() {
    if (hover_timer_armed_ || hovering_pages_.empty()) return;
    hover_timer_armed_ = true;
    hover_timer_.expires_after(hover_gap);
    hover_timer_.async_wait([this](const beast::error_code& failed) {
        hover_timer_armed_ = false;
        if (!failed) survive("the pages' hovers", [&] { ask_waiting_hovers(); });
    });
}

// The hovers that waited, of every page the host has answered.
void Bench::ask_waiting_hovers() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<uint64_t> waiting(hovering_pages_.begin(), hovering_pages_.end());
    hovering_pages_.clear();
    if (!host_alive_) return; // stale by the time a gauge runs again
    for (uint64_t id : waiting) {
        PageSocket* page = pages_.find(id);
        if (!page || !page->hovering().next) continue;
        PageSocket::Hovering& hovering = page->hovering();
        if (hovering.asked && now - *hovering.asked < hover_answer_wait) {
            hovering_pages_.insert(id); // the host has not answered the last yet
            continue;
        }
        Json next = std::move(*hovering.next);
        hovering.next.reset();
        hovering.asked = hovering.last_asked = now;
        host_->send(dump({{"page", id}, {"command", next}}));
    }
    plan_hovers();
}

void Bench::forward(PageSocket& page, const Json& command) {
    if (command["cmd"] == "hover" && !hover_now(page, command)) return;
    remember(command);
    host_->send(dump({{"page", page.id()}, {"command", command}}));
}

std::string Bench::sound_folder() const {
    return sound_folder_.empty() ? fs::path(options_.module).parent_path().string() : sound_folder_;
}

std::vector<std::string> Bench::watched_files() const {
    std::vector<std::string> files = {options_.module};
    if (!bench::panels::is_panel_file(options_.module)) return files;
    try {
        for (bench::panels::PanelModule& module : bench::panels::read_panel_file(options_.module).modules()) {
            files.push_back(std::move(module.path));
        }
    } catch (const bench::Error&) {
        // An unreadable panel file is watched alone until it can be read again.
    }
    return files;
}

// Polls the watched files; a change is acted on once the file has held
// still for one more look (a linker writes in several steps).
void Bench::watch() {
    watch_.expires_after(watch_period);
    watch_.async_wait([this](const beast::error_code& failed) {
        if (failed) return;
        std::vector<std::string> changed;
        for (const std::string& file : watched_files()) {
            std::optional<FileStamp> now = file_stamp(file);
            auto known = stamps_.find(file);
            if (known != stamps_.end() && known->second == now) {
                seen_.erase(file);
                continue;
            }
            auto seen = seen_.find(file);
            if (now && seen != seen_.end() && seen->second == now) {
                stamps_[file] = now;
                seen_.erase(file);
                changed.push_back(file);
            } else {
                seen_[file] = now;
            }
        }
        if (!changed.empty()) survive("a changed module file", [&] { module_changed(changed); });
        watch();
    });
}

// Why the files as they are now cannot be loaded, empty when they can:
// `check`'s findings for every module, the bad lines of a panel file.
std::string Bench::refusal(std::string& findings) const {
    std::string refused;
    if (bench::panels::is_panel_file(options_.module)) {
        std::vector<std::string> bad_lines;
        try {
            bad_lines = bench::panels::read_panel_file(options_.module).bad_lines();
        } catch (const bench::Error& unreadable) {
            findings += std::string(unreadable.what()) + "\n";
            return options_.module + " cannot be read";
        }
        for (const std::string& bad : bad_lines) findings += bad + "\n";
        if (!bad_lines.empty()) return options_.module + " has bad lines";
    }
    for (const std::string& module : watched_files()) {
        if (module == options_.module && bench::panels::is_panel_file(module)) continue;
        std::string error;
        std::optional<bench::check::Report> report = bench::check::check_module(module, "", error);
        if (report && report->errors() == 0) continue;
        findings += report ? bench::check::format_text(*report) : error + "\n";
        refused += (refused.empty() ? "" : ", ") + bench::tool::shown_path(module, options_.module) + " (" + file_time_text(module) + ")";
    }
    return refused.empty() ? refused : refused + " is not a good gauge module";
}

void Bench::module_changed(const std::vector<std::string>& changed) {
    std::string findings;
    std::string refused = refusal(findings);
    if (!refused.empty()) {
        Json message = refused_message(file_time_text(options_.module),
                                       refused + (host_alive_ ? "; what was loaded before keeps running" : ""),
                                       findings);
        latest_["refused"] = dump(message);
        broadcast(latest_["refused"]);
        return;
    }
    latest_.erase("refused");
    if (host_alive_) {
        Json files = Json::array();
        for (const std::string& file : changed) files.push_back(bench::tool::shown_path(file, options_.module));
        host_->send(dump({{"reload", files}}));
        return;
    }
    host_.reset(); // the process that crashed has ended; its threads are done
    start_host(true);
}

// ---------------------------------------------------------------------------

void PageSocket::run(http::request<http::string_body> request) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(max_message_bytes);
    ws_.auto_fragment(false); // a message goes as one frame: the page reads it in one piece
    ws_.next_layer().owned_by(shared_from_this());
    ws_.async_accept(request, [self = shared_from_this()](const beast::error_code& failed) {
        if (failed) return;
        self->open_ = true;
        self->bench_.joined(self);
        self->read();
    });
}

bool PageSocket::take_token() {
    auto now = std::chrono::steady_clock::now();
    tokens_ = std::min(message_burst, tokens_ + messages_per_second * std::chrono::duration<double>(now - refilled_).count());
    refilled_ = now;
    if (tokens_ < 1) return false;
    tokens_ -= 1;
    return true;
}

void PageSocket::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](const beast::error_code& failed, size_t) {
        if (failed) {
            // A message beyond the bound ends the connection with close code 1009.
            self->close();
            return;
        }
        std::string text = beast::buffers_to_string(self->buffer_.data());
        self->buffer_.consume(self->buffer_.size());
        if (!self->ws_.got_text()) {
            self->send(std::make_shared<const std::string>(error_reply("messages are JSON text, not binary")));
        } else if (!self->take_token()) {
            auto now = std::chrono::steady_clock::now();
            if (now - self->last_rate_error_ > std::chrono::seconds(1)) {
                self->last_rate_error_ = now;
                self->send(std::make_shared<const std::string>(error_reply(
                    "too many messages: a page may send " + std::to_string(int(messages_per_second)) +
                    " a second; the ones beyond were dropped")));
            }
        } else {
            self->bench_.survive("a page's message", [&] { self->bench_.page_message(*self, text); });
        }
        if (self->open_) self->read();
    });
}

std::shared_ptr<const std::string> PageSocket::take_waiting(Outgoing kind) {
    for (size_t i = writing_ ? 1 : 0; i < queue_.size(); ++i) {
        if (queue_[i].kind == kind) {
            std::shared_ptr<const std::string> taken = std::move(queue_[i].data);
            queued_bytes_ -= taken->size();
            queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
            return taken;
        }
    }
    return nullptr;
}

void PageSocket::send(std::shared_ptr<const std::string> data, Outgoing kind) {
    if (!open_) return;
    // A snapshot not yet on its way is stale once a newer one exists.
    if (kind != Outgoing::message) take_waiting(kind);
    if (queue_.size() >= max_queued_messages || queued_bytes_ + data->size() > max_queued_bytes) {
        close(); // a page that reads nothing is let go
        return;
    }
    queued_bytes_ += data->size();
    queue_.push_back({std::move(data), kind});
    if (!writing_) write();
}

void PageSocket::send_partial_picture(const framing::PictureHead& head, const std::shared_ptr<const std::string>& picture,
                                      size_t whole_bytes) {
    if (!open_ || head.base != picture_) return; // the whole picture follows
    std::shared_ptr<const std::string> missed = take_waiting(Outgoing::frame);
    if (!missed) {
        picture_ = head.number;
        send(picture, Outgoing::frame);
        return;
    }
    std::optional<std::string> merged = framing::merged_partial(*missed, *picture);
    if (!merged || merged->size() >= whole_bytes) {
        // The page will have what the missed one is drawn on (nothing known
        // of a whole one), and is sent the whole picture that follows.
        std::optional<framing::PictureHead> missed_head = framing::picture_head(*missed);
        picture_ = missed_head ? missed_head->base : 0;
        return;
    }
    picture_ = head.number;
    send(std::make_shared<const std::string>(std::move(*merged)), Outgoing::frame);
}

void PageSocket::send_whole_picture(const framing::PictureHead& head, const std::shared_ptr<const std::string>& picture,
                                    bool always) {
    if (!open_ || (picture_ == head.number && !always)) return;
    picture_ = head.number;
    send(picture, Outgoing::frame);
}

void PageSocket::write() {
    writing_ = true;
    ws_.binary(queue_.front().kind == Outgoing::frame);
    ws_.async_write(net::buffer(*queue_.front().data), [self = shared_from_this()](const beast::error_code& failed, size_t) {
        self->writing_ = false;
        if (failed || !self->open_) {
            self->close();
            return;
        }
        self->queued_bytes_ -= self->queue_.front().data->size();
        self->queue_.pop_front();
        if (!self->queue_.empty()) self->write();
    });
}

// Closes the socket itself: a page that reads nothing would never take a
// closing handshake either, and its pending write ends with the socket.
void PageSocket::close() {
    if (!open_) return;
    open_ = false;
    while (queue_.size() > (writing_ ? 1u : 0u)) queue_.pop_back(); // a write on its way still reads the first
    bench_.left(this);
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

// ---------------------------------------------------------------------------
// HTTP

struct PageFile {
    const char* target;
    const char* file;
    const char* type;
};

// Where a page file takes the session's token.
constexpr const char* token_placeholder = "{{token}}";

constexpr PageFile page_files[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/index.html", "index.html", "text/html; charset=utf-8"},
    {"/bench.js", "bench.js", "text/javascript; charset=utf-8"},
    {"/bench.css", "bench.css", "text/css; charset=utf-8"},
};

// The server's own figures, for the leak tests and the curious.
std::string server_figures(const Bench& bench) {
    return dump({{"pages", bench.page_count()}, {"host_running", bench.host_alive()}});
}

bool read_file(const fs::path& path, std::string& content, size_t limit) {
    std::error_code failed;
    if (!fs::is_regular_file(path, failed) || fs::file_size(path, failed) > limit) return false;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    content = text.str();
    return static_cast<bool>(file);
}

// `text` with its %-escapes and '+' decoded; empty when an escape is not two
// hexadecimal digits.
std::optional<std::string> percent_decoded(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i] == '+' ? ' ' : text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = digit(text[i + 1]);
        int low = digit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

// The query's value for `key` ("" when it has none); empty when the query
// is not well formed.
std::optional<std::string> query_value(const std::string& target, const std::string& key) {
    size_t question = target.find('?');
    if (question == std::string::npos) return std::string();
    std::string query = target.substr(question + 1);
    std::string wanted = key + "=";
    for (size_t start = 0; start < query.size();) {
        size_t end = query.find('&', start);
        std::string pair = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (pair.rfind(wanted, 0) == 0) return percent_decoded(pair.substr(wanted.size()));
        start = end == std::string::npos ? query.size() : end + 1;
    }
    return std::string();
}

// A sound file a play call names ("Sound\kvt1.wav"), inside the module's
// folder: relative, no "..", a .wav.
std::optional<fs::path> sound_file(const std::string& folder, const std::string& relative) {
    if (relative.empty() || relative.size() > 260 || relative.find("..") != std::string::npos ||
        relative.find(':') != std::string::npos || relative[0] == '\\' || relative[0] == '/') {
        return std::nullopt;
    }
    for (char c : relative) {
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    }
    fs::path path(relative);
    if (path.extension() != ".wav" && path.extension() != ".WAV") return std::nullopt;
    return (folder.empty() ? fs::path(".") : fs::path(folder)) / path;
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, Bench& bench) : stream_(std::move(socket)), bench_(bench) {}
    void run() { read(); }

private:
    void read() {
        parser_.emplace();
        parser_->header_limit(max_header_bytes);
        parser_->body_limit(max_header_bytes);
        stream_.expires_after(std::chrono::seconds(30));
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](const beast::error_code& failed, size_t) {
            if (failed) return self->refuse_unread(failed);
            self->answer(self->parser_->release());
        });
    }

    void refuse_unread(const beast::error_code& failed) {
        if (failed == http::error::end_of_stream || failed == beast::error::timeout || failed == net::error::eof) return;
        http::request<http::string_body> none;
        reply(none, http::status::bad_request, "the request could not be read (" + failed.message() +
                                                   "); requests have headers of at most 8 KiB", "text/plain", false);
    }

    void answer(http::request<http::string_body> request) {
        bool answered = bench_.survive("a request", [&] { answer_checked(request); });
        if (!answered) {
            reply(request, http::status::internal_server_error, "the bench could not answer this request", "text/plain", false);
        }
    }

    // A page beyond the bound is told why in the WebSocket's own close
    // message, which a browser shows its script (an HTTP refusal it does not).
    void turn_away(http::request<http::string_body> request) {
        auto ws = std::make_shared<websocket::stream<beast::tcp_stream>>(stream_.release_socket());
        ws->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws->async_accept(request, [ws](const beast::error_code& failed) {
            if (failed) return;
            websocket::close_reason reason(websocket::close_code::try_again_later,
                                           "at most " + std::to_string(max_pages) + " pages may be open at once: close one");
            ws->async_close(reason, [ws](const beast::error_code&) {});
        });
    }

    static std::vector<std::string> headers(const http::request<http::string_body>& request, http::field field) {
        std::vector<std::string> values;
        for (auto [at, end] = request.equal_range(field); at != end; ++at) values.emplace_back(at->value());
        return values;
    }

    // The address and port this connection reached, as a Host header names it.
    std::string reached() const {
        beast::error_code failed;
        tcp::endpoint local = stream_.socket().local_endpoint(failed);
        if (failed) return {};
        std::string address = local.address().to_string();
        if (local.address().is_v6()) address = "[" + address + "]";
        return address + ":" + std::to_string(local.port());
    }

    void answer_checked(http::request<http::string_body>& request) {
        std::string target(request.target());
        std::string path = target.substr(0, target.find('?'));
        std::optional<std::string> token = query_value(target, "token");
        const PageFile* page_file = nullptr;
        for (const PageFile& file : page_files) {
            if (path == file.target) page_file = &file;
        }
        Verdict verdict = judge(bench_.access(), {headers(request, http::field::host), headers(request, http::field::origin),
                                                  reached(), page_file != nullptr, token.value_or("")});
        if (verdict.status != 0) {
            return reply(request, static_cast<http::status>(verdict.status), verdict.reason, "text/plain", false);
        }
        if (websocket::is_upgrade(request)) {
            if (path != "/live") return reply(request, http::status::not_found, "the WebSocket is at /live", "text/plain", false);
            if (bench_.full()) return turn_away(std::move(request));
            auto page = std::make_shared<PageSocket>(stream_.release_socket(), bench_, bench_.next_page_id());
            page->run(std::move(request));
            return;
        }
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            return reply(request, http::status::method_not_allowed, "the bench serves GET requests only", "text/plain", true);
        }
        if (page_file) {
            std::string content;
            if (!read_file(fs::path(bench_.options().page_folder) / page_file->file, content, max_sound_file_bytes)) {
                return reply(request, http::status::internal_server_error,
                             "the page file " + std::string(page_file->file) + " is missing beside gaugebench.exe",
                             "text/plain", true);
            }
            // The page carries the session's token to its own requests.
            for (size_t at; (at = content.find(token_placeholder)) != std::string::npos;) {
                content.replace(at, std::strlen(token_placeholder), bench_.access().token);
            }
            return reply(request, http::status::ok, std::move(content), page_file->type, true);
        }
        if (path == "/figures") return reply(request, http::status::ok, server_figures(bench_), "application/json", true);
        if (path == "/sound") {
            std::optional<std::string> relative = query_value(target, "path");
            if (!relative) {
                return reply(request, http::status::bad_request,
                             "the sound's path is not well encoded: every % is followed by two hexadecimal digits",
                             "text/plain", true);
            }
            std::optional<fs::path> sound = sound_file(bench_.sound_folder(), *relative);
            std::string content;
            if (sound && read_file(*sound, content, max_sound_file_bytes)) {
                return reply(request, http::status::ok, std::move(content), "audio/wav", true);
            }
            return reply(request, http::status::not_found, "no such sound file beside the module", "text/plain", true);
        }
        reply(request, http::status::not_found, "the bench has no " + path.substr(0, 100), "text/plain", true);
    }

    void reply(const http::request<http::string_body>& request, http::status status, std::string body,
               const std::string& type, bool keep_alive) {
        auto response = std::make_shared<http::response<http::string_body>>(status, request.version() ? request.version() : 11);
        response->set(http::field::server, "gaugebench");
        response->set(http::field::content_type, type);
        response->set(http::field::cache_control, "no-store");
        response->set("X-Content-Type-Options", "nosniff");
        response->set("Content-Security-Policy", "default-src 'self'; img-src 'self' blob: data:; media-src 'self' blob:; "
                                                 "connect-src 'self'; frame-ancestors 'none'");
        response->set("Referrer-Policy", "no-referrer"); // the token stays out of other sites' logs
        response->keep_alive(keep_alive && request.keep_alive());
        if (request.method() != http::verb::head) response->body() = std::move(body);
        response->prepare_payload();
        http::async_write(stream_, *response, [self = shared_from_this(), response](const beast::error_code& failed, size_t) {
            if (failed) return;
            if (!response->keep_alive()) {
                beast::error_code ignored;
                self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            self->read();
        });
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Bench& bench_;
};

// Sockets are the server's own: the host process it starts (and anything
// that starts) must not inherit them, or a page's connection and the port
// itself would stay open in a process that never serves them.
template <class Socket>
void keep_to_ourselves(Socket& socket) {
    const SOCKET handle = socket.native_handle();
    SetHandleInformation(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle)), HANDLE_FLAG_INHERIT, 0);
}

void accept(tcp::acceptor& acceptor, Bench& bench) {
    acceptor.async_accept([&acceptor, &bench](const beast::error_code& failed, tcp::socket socket) {
        if (!failed) {
            keep_to_ourselves(socket);
            // Frames and answers are small: sent at once, not held back to fill a packet.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<HttpSession>(std::move(socket), bench)->run();
        }
        accept(acceptor, bench);
    });
}

} // namespace

int serve(const ServeOptions& options, std::ostream& out, std::ostream& err) {
    if (!fs::exists(fs::path(options.page_folder) / "index.html")) {
        throw bench::Error("the page files are missing: " + options.page_folder +
                           " should hold index.html, bench.js and bench.css (the build puts them in dist/page/).");
    }
    beast::error_code failed;
    net::ip::address address = net::ip::make_address(options.listen, failed);
    if (failed) throw bench::tool::UsageError("--listen takes an IP address such as 127.0.0.1, not '" + options.listen + "'.");
    net::io_context io;
    tcp::acceptor acceptor(io);
    tcp::endpoint endpoint(address, options.port);
    acceptor.open(endpoint.protocol(), failed);
    if (!failed) keep_to_ourselves(acceptor);
    if (!failed) acceptor.bind(endpoint, failed);
    if (!failed) acceptor.listen(net::socket_base::max_listen_connections, failed);
    if (failed) {
        throw bench::Error("cannot listen on " + options.listen + ":" + std::to_string(options.port) + " (" +
                           failed.message() + "); choose another port with --port N, or --port 0 for any free one.");
    }
    uint16_t port = acceptor.local_endpoint().port();
    std::string shown = address.is_v6() ? "[" + options.listen + "]" : options.listen;
    Access access{address.is_loopback(), new_token()};
    Bench bench(io, options, access, err);
    std::string url = "http://" + shown + ":" + std::to_string(port) + "/";
    if (!access.loopback) {
        url += "?token=" + access.token;
        err << "warning: listening on " << options.listen << ", beyond this machine. Anyone who can reach it and "
            << "knows the address below, token included, can see the panel, drive its gauges (variables, clicks, "
            << "rules, failures), hear the sound files beside its modules and save scenarios into the folder "
            << (options.scenarios.empty() ? std::string("scenarios") : options.scenarios)
            << "; nothing is encrypted, so give the address only to people on a network you trust.\n";
        if (address.is_unspecified()) {
            err << "note: " << options.listen << " is every address of this machine: open the address below with "
                << "one of them in its place.\n";
        }
    }
    bench.start();
    accept(acceptor, bench);
    // Runs on the server's thread once: what is still open when io.run()
    // returns (a request half read, a send on its way) is closed as the
    // context is destroyed, with no select of the server's pending.
    bool stopped = false;
    StopRequest stop_request(
        [&] {
            net::post(io, [&] {
                if (stopped) return;
                stopped = true;
                beast::error_code ignored;
                acceptor.close(ignored);
                bench.stop();
                io.stop();
            });
        },
        options.until_input_ends);
    out << "serving " << options.module << " at " << url << std::endl;
    // Every handler catches what it throws; this is the last guard, so that
    // nothing a page, request or module file does can end the server.
    for (;;) {
        try {
            io.run();
            return 0;
        } catch (const std::exception& failed) {
            err << "gaugebench serve: " << failed.what() << " (caught; the server goes on)\n";
        }
    }
}

} // namespace live
