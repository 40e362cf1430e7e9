// The server's side of the host process (live_host.h): starts it, sends it
// checked commands, and hands what it sends to the server's thread. When the
// process ends (a crash, a trap, a hang), `ended` gets its exit code and
// what it printed: the crash guard's sentence.
//
// The server's thread never waits on the process: commands go to it through
// a writer thread, so a host that is busy (starting, or stuck in a module
// call until the crash guard ends it) stalls no page. And the process's end
// is its own handle's, not the end of its output pipes: a process it starts
// may hold a copy of those (Wine gives the desktop process it starts for the
// first window the standard error handle), and they would never end.
//
// Under the debugger (start_debugging), the process is the debugging
// session's launcher, a Unix program that Wine starts without a handle to
// wait on and without the pipes: the same commands and packets go over a
// loopback link (link_socket.h) instead, and the process's end is the link's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/framing.h"
#include "bench/server/link_socket.h"

namespace live {

class HostProcess {
public:
    struct Handlers {
        std::function<void(std::string json)> message;
        // A picture as pages receive it, whole or partial (framing.h), and its head.
        std::function<void(framing::PictureHead head, std::shared_ptr<const std::string> picture)> picture;
        std::function<void(uint32_t exit_code, std::string printed)> ended;
    };

    // Called on the reader threads; each handler must pass its work to the
    // server's thread itself.
    explicit HostProcess(Handlers handlers);
    ~HostProcess(); // stops the process

    // Starts `program` with `args` (the channel handle is added); false with
    // `error` set when it cannot.
    bool start(const std::string& program, const std::vector<std::string>& args, std::string& error);
    // Starts the debugging session's `launcher` (a Unix path) with `args`,
    // handing it the link's port and token in its environment.
    bool start_debugging(const std::string& launcher, const std::vector<std::string>& args, std::string& error);
    // Queues one line for the process's standard input; false when the
    // process is gone or has not taken the lines queued before.
    bool send(const std::string& line);
    bool running() const { return running_; }
    // Ends the process: closes its input, waits a little, then terminates it.
    void stop();

private:
    void read_channel();
    void read_link();
    void read_packets(const std::function<bool(char*, size_t)>& read);
    void stop_debugging();
    bool write_to_process(const std::string& text);
    void read_printed();
    void write_input();
    void close_input();

    Handlers handlers_;
    void* process_ = nullptr;
    void* input_ = nullptr;   // our end of its standard input
    void* channel_ = nullptr; // our end of its message channel
    void* printed_ = nullptr; // our end of its standard output and error
    std::string printed_text_;
    std::atomic<bool> running_{false};
    std::thread channel_reader_;
    std::thread printed_reader_;
    std::thread input_writer_;
    std::mutex input_mutex_;
    std::condition_variable input_ready_;
    std::string pending_input_; // lines not yet written, under input_mutex_
    bool input_closing_ = false;
    // Under the debugger: the listener until the launcher has connected, then the link.
    std::unique_ptr<LinkListener> listener_;
    std::unique_ptr<LinkSocket> link_;
    std::string link_token_;
    std::atomic<bool> giving_up_{false};
    bool debugging_ = false;
    bool linked_ = false;      // under input_mutex_: link_ is there, or never will be
    std::atomic<bool> link_done_{false};
};

} // namespace live
