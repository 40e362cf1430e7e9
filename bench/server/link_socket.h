// The loopback link between the live bench's server and a host process
// started under the debugger (tools/gaugebench_debug.py joins the two: the
// host runs in a network of its own, where the server's pipes cannot reach).
// It carries what the pipes carry: the server's commands, one JSON line each,
// and the host's packets (framing.h).
//
// The server listens on 127.0.0.1 for one connection, which must first send
// the session's token and a newline; any other is closed unheard.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace live {

class LinkSocket {
public:
    explicit LinkSocket(uintptr_t socket) : socket_(socket) {}
    ~LinkSocket();
    LinkSocket(const LinkSocket&) = delete;
    LinkSocket& operator=(const LinkSocket&) = delete;

    // False when the link has ended.
    bool read_exactly(char* data, size_t size);
    bool write_all(const char* data, size_t size);
    // The next line without its newline; false at the end of the link.
    bool read_line(std::string& line);
    // No more writes: the other side reads the end of the link.
    void end_writing();
    // Ends the link at once; a read or write waiting on it returns false.
    void abort();

private:
    uintptr_t socket_;
    std::string buffered_; // read beyond the last line
};

// The host process's side: the launcher's port on 127.0.0.1; empty with
// `error` set when it cannot be reached.
std::unique_ptr<LinkSocket> connect_link(uint16_t port, std::string& error);

// The server's side.
class LinkListener {
public:
    // Listens on 127.0.0.1, on a port the system chooses; `error` set when it cannot.
    explicit LinkListener(std::string& error);
    ~LinkListener();
    uint16_t port() const { return port_; }
    // The first connection that sends `token`, within `seconds`; empty when
    // none came or `give_up` was set meanwhile. Stops listening either way.
    std::unique_ptr<LinkSocket> accept_proven(const std::string& token, int seconds, const std::atomic<bool>& give_up);

private:
    uintptr_t socket_;
    uint16_t port_ = 0;
};

} // namespace live
