#include "bench/server/link_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>

#include "bench/server/access.h"

namespace live {

namespace {

// The server's process has WinSock started by Asio; a host process starts it here.
bool winsock_started() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET as_socket(uintptr_t socket) { return static_cast<SOCKET>(socket); }

sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Neither end of the link may be inherited: a process the host or server
// starts would keep it open.
void keep_to_ourselves(SOCKET socket) {
    SetHandleInformation(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(socket)), HANDLE_FLAG_INHERIT, 0);
}

// Whether `socket` has something to read within `milliseconds`.
bool readable(SOCKET socket, int milliseconds) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &wait) == 1;
}

// The proof a connection sends first: the token and a newline, read within
// `deadline`; longer texts are no proof.
bool proven(SOCKET socket, const std::string& token, std::chrono::steady_clock::time_point deadline) {
    std::string given;
    while (given.size() <= token.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readable(socket, static_cast<int>(left.count()))) return false;
        char c;
        if (recv(socket, &c, 1, 0) != 1) return false;
        if (c == '\n') return same_secret(given, token);
        given += c;
    }
    return false;
}

constexpr int give_up_poll_ms = 100;
constexpr int proof_seconds = 5;

} // namespace

LinkSocket::~LinkSocket() { closesocket(as_socket(socket_)); }

bool LinkSocket::read_exactly(char* data, size_t size) {
    size_t got = 0;
    const size_t buffered = std::min(size, buffered_.size());
    buffered_.copy(data, buffered);
    buffered_.erase(0, buffered);
    got = buffered;
    while (got < size) {
        const int read = recv(as_socket(socket_), data + got, static_cast<int>(size - got), 0);
        if (read <= 0) return false;
        got += static_cast<size_t>(read);
    }
    return true;
}

bool LinkSocket::write_all(const char* data, size_t size) {
    for (size_t sent = 0; sent < size;) {
        const int wrote = send(as_socket(socket_), data + sent, static_cast<int>(size - sent), 0);
        if (wrote <= 0) return false;
        sent += static_cast<size_t>(wrote);
    }
    return true;
}

bool LinkSocket::read_line(std::string& line) {
    for (;;) {
        const size_t newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return true;
        }
        char chunk[4096];
        const int read = recv(as_socket(socket_), chunk, sizeof chunk, 0);
        if (read <= 0) return false;
        buffered_.append(chunk, static_cast<size_t>(read));
    }
}

void LinkSocket::end_writing() { shutdown(as_socket(socket_), SD_SEND); }

void LinkSocket::abort() { shutdown(as_socket(socket_), SD_BOTH); }

std::unique_ptr<LinkSocket> connect_link(uint16_t port, std::string& error) {
    if (!winsock_started()) return error = "WinSock did not start", nullptr;
    SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) return error = "cannot make a socket (WinSock error " + std::to_string(WSAGetLastError()) + ")", nullptr;
    keep_to_ourselves(socket);
    sockaddr_in address = loopback(port);
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot reach 127.0.0.1:" + std::to_string(port) + " (WinSock error " + std::to_string(WSAGetLastError()) + ")";
        closesocket(socket);
        return nullptr;
    }
    return std::make_unique<LinkSocket>(static_cast<uintptr_t>(socket));
}

LinkListener::LinkListener(std::string& error) {
    SOCKET socket = INVALID_SOCKET;
    if (winsock_started()) socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    socket_ = static_cast<uintptr_t>(socket);
    if (socket == INVALID_SOCKET) {
        error = "cannot make a socket for the debugging session's link";
        return;
    }
    keep_to_ourselves(socket);
    sockaddr_in address = loopback(0);
    int size = sizeof address;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(socket, 4) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        error = "cannot listen on 127.0.0.1 for the debugging session's link (WinSock error " +
                std::to_string(WSAGetLastError()) + ")";
        return;
    }
    port_ = ntohs(address.sin_port);
}

LinkListener::~LinkListener() {
    if (as_socket(socket_) != INVALID_SOCKET) closesocket(as_socket(socket_));
}

std::unique_ptr<LinkSocket> LinkListener::accept_proven(const std::string& token, int seconds,
                                                        const std::atomic<bool>& give_up) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::unique_ptr<LinkSocket> accepted;
    while (!accepted && !give_up && std::chrono::steady_clock::now() < deadline) {
        if (!readable(as_socket(socket_), give_up_poll_ms)) continue;
        SOCKET connection = accept(as_socket(socket_), nullptr, nullptr);
        if (connection == INVALID_SOCKET) continue;
        keep_to_ourselves(connection);
        if (proven(connection, token, std::chrono::steady_clock::now() + std::chrono::seconds(proof_seconds))) {
            accepted = std::make_unique<LinkSocket>(static_cast<uintptr_t>(connection));
        } else {
            closesocket(connection);
        }
    }
    closesocket(as_socket(socket_));
    socket_ = static_cast<uintptr_t>(INVALID_SOCKET);
    return accepted;
}

} // namespace live
