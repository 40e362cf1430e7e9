#include "bench/server/host_process.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "bench/server/access.h"
#include "bench/server/framing.h"

namespace live {

namespace {

// What the host process printed is kept up to this size: its crash sentence.
constexpr size_t max_printed_bytes = 64 * 1024;
// Commands queued for a process that does not take them are dropped beyond this.
constexpr size_t max_pending_input_bytes = 4 * 1024 * 1024;
// How often the printed output is looked at while the process runs.
constexpr DWORD printed_poll_ms = 20;
// The debugging session's launcher connects first thing, long before this.
constexpr int launcher_connect_seconds = 30;
// A launcher whose link is closed ends its session (the debugged process
// with it) within this; then the link is cut.
constexpr int launcher_ending_ms = 8000;
// Where the launcher finds the link's port and token.
constexpr const char* link_variable = "GAUGEBENCH_DEBUG_LINK";

bool write_all(HANDLE pipe, const std::string& text) {
    for (size_t sent = 0; sent < text.size();) {
        DWORD wrote = 0;
        if (!WriteFile(pipe, text.data() + sent, static_cast<DWORD>(text.size() - sent), &wrote, nullptr)) return false;
        sent += wrote;
    }
    return true;
}

// A pipe read in large pieces, many packets at a time: under Wine each read
// of a pipe is a round trip through the Wine server.
class PipeReader {
public:
    explicit PipeReader(HANDLE pipe) : pipe_(pipe), piece_(64 * 1024) {}
    bool read_exactly(char* data, size_t size) {
        while (size > 0) {
            if (at_ == end_) {
                DWORD read = 0;
                if (!ReadFile(pipe_, piece_.data(), static_cast<DWORD>(piece_.size()), &read, nullptr) || read == 0) {
                    return false;
                }
                at_ = 0;
                end_ = read;
            }
            const size_t taken = std::min(size, end_ - at_);
            std::memcpy(data, piece_.data() + at_, taken);
            at_ += taken;
            data += taken;
            size -= taken;
        }
        return true;
    }

private:
    HANDLE pipe_;
    std::vector<char> piece_;
    size_t at_ = 0, end_ = 0;
};

std::string quoted_argument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A pipe whose `child_end` the child inherits; the other end stays ours.
bool make_pipe(HANDLE& read_end, HANDLE& write_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return false;
    SetHandleInformation(child_reads ? write_end : read_end, HANDLE_FLAG_INHERIT, 0);
    return true;
}

} // namespace

HostProcess::HostProcess(Handlers handlers) : handlers_(std::move(handlers)) {}

HostProcess::~HostProcess() { stop(); }

bool HostProcess::start(const std::string& program, const std::vector<std::string>& args, std::string& error) {
    HANDLE input_read, input_write, channel_read, channel_write, printed_read, printed_write;
    if (!make_pipe(input_read, input_write, true)) return error = "cannot make a pipe for the host process", false;
    if (!make_pipe(channel_read, channel_write, false) || !make_pipe(printed_read, printed_write, false)) {
        CloseHandle(input_read);
        CloseHandle(input_write);
        return error = "cannot make a pipe for the host process", false;
    }
    std::string line = quoted_argument(program);
    for (const std::string& arg : args) {
        line += ' ';
        line += quoted_argument(arg);
    }
    line += " --channel " + std::to_string(reinterpret_cast<uintptr_t>(channel_write));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_read;
    startup.hStdOutput = printed_write;
    startup.hStdError = printed_write;
    PROCESS_INFORMATION info{};
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');
    BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info);
    CloseHandle(input_read);
    CloseHandle(channel_write);
    CloseHandle(printed_write);
    if (!started) {
        CloseHandle(input_write);
        CloseHandle(channel_read);
        CloseHandle(printed_read);
        error = "cannot start the host process " + program + " (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    input_ = input_write;
    channel_ = channel_read;
    printed_ = printed_read;
    printed_text_.clear();
    pending_input_.clear();
    input_closing_ = false;
    running_ = true;
    input_writer_ = std::thread([this] { write_input(); });
    printed_reader_ = std::thread([this] { read_printed(); });
    channel_reader_ = std::thread([this] { read_channel(); });
    return true;
}

bool HostProcess::start_debugging(const std::string& launcher, const std::vector<std::string>& args,
                                  std::string& error) {
    listener_ = std::make_unique<LinkListener>(error);
    if (!error.empty()) return false;
    link_token_ = new_token();
    std::string line = quoted_argument(launcher);
    for (const std::string& arg : args) {
        line += ' ';
        line += quoted_argument(arg);
    }
    // The environment rather than the command line: only this user reads it.
    const std::string link = std::to_string(listener_->port()) + " " + link_token_;
    SetEnvironmentVariableA(link_variable, link.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');
    BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
    const DWORD failure = GetLastError();
    SetEnvironmentVariableA(link_variable, nullptr);
    if (!started) {
        error = "cannot start the debugging session " + launcher + " (Windows error " + std::to_string(failure) + ")";
        return false;
    }
    // Wine starts a Unix program with no process of its own to wait on, and
    // leaves `info` as it happens to be: its "handles" may be any of ours (a
    // page's socket, the port's) and are never closed.
    debugging_ = true;
    pending_input_.clear();
    input_closing_ = false;
    running_ = true;
    input_writer_ = std::thread([this] { write_input(); });
    channel_reader_ = std::thread([this] { read_link(); });
    return true;
}

bool HostProcess::send(const std::string& line) {
    if (!running_) return false;
    std::lock_guard lock(input_mutex_);
    if (input_closing_ || pending_input_.size() + line.size() > max_pending_input_bytes) return false;
    pending_input_ += line;
    pending_input_ += '\n';
    input_ready_.notify_one();
    return true;
}

// Writes what is queued, as much as there is in one go, until the input is
// closed or the process stops reading for good; then closes it, which is
// the process's sign to end.
void HostProcess::write_input() {
    std::unique_lock lock(input_mutex_);
    for (;;) {
        // Under the debugger, what is sent before the launcher connects waits for it.
        input_ready_.wait(lock, [&] { return (!pending_input_.empty() && (!debugging_ || linked_)) || input_closing_; });
        if (input_closing_) break;
        std::string text = std::move(pending_input_);
        pending_input_.clear();
        lock.unlock();
        const bool written = write_to_process(text);
        lock.lock();
        if (!written) break;
    }
    input_closing_ = true;
    pending_input_.clear();
    if (debugging_) {
        if (link_) link_->end_writing();
        return;
    }
    CloseHandle(input_);
    input_ = nullptr;
}

bool HostProcess::write_to_process(const std::string& text) {
    if (!debugging_) return write_all(input_, text);
    return link_ && link_->write_all(text.data(), text.size());
}

void HostProcess::close_input() {
    std::lock_guard lock(input_mutex_);
    input_closing_ = true;
    input_ready_.notify_one();
}

// Polls rather than blocks: the pipe ends only when every copy of its write
// end is closed, and a process the host process started may keep one. What
// the process wrote before it ended is in the pipe when its handle signals.
void HostProcess::read_printed() {
    char buffer[4096];
    bool ended = false;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(printed_, nullptr, 0, nullptr, &available, nullptr)) break; // every writer is gone
        if (available > 0) {
            DWORD read = 0;
            DWORD wanted = available < sizeof buffer ? available : static_cast<DWORD>(sizeof buffer);
            if (!ReadFile(printed_, buffer, wanted, &read, nullptr) || read == 0) break;
            if (printed_text_.size() < max_printed_bytes) printed_text_.append(buffer, read);
            continue;
        }
        if (ended) break;
        ended = WaitForSingleObject(process_, printed_poll_ms) == WAIT_OBJECT_0;
    }
}

// Hands each packet to its handler until `read` fails or a packet is not one.
void HostProcess::read_packets(const std::function<bool(char*, size_t)>& read) {
    for (;;) {
        char head[framing::head_bytes];
        if (!read(head, sizeof head)) break;
        std::optional<framing::Head> packet = framing::read_head(head);
        if (!packet) break;
        std::string payload(packet->payload_bytes, '\0');
        if (!read(payload.data(), payload.size())) break;
        if (packet->kind == framing::Kind::json) {
            handlers_.message(std::move(payload));
        } else if (std::optional<framing::PictureHead> head = framing::picture_head(payload)) {
            handlers_.picture(*head, std::make_shared<const std::string>(std::move(payload)));
        }
    }
}

void HostProcess::read_link() {
    std::unique_ptr<LinkSocket> link = listener_->accept_proven(link_token_, launcher_connect_seconds, giving_up_);
    {
        std::lock_guard lock(input_mutex_);
        link_ = std::move(link);
        linked_ = true;
        input_ready_.notify_one();
    }
    if (link_) read_packets([this](char* data, size_t size) { return link_->read_exactly(data, size); });
    const bool connected = link_ != nullptr;
    running_ = false;
    link_done_ = true;
    handlers_.ended(connected ? 0 : 1, connected ? std::string()
                                                 : "the debugging session did not connect to the bench within " +
                                                       std::to_string(launcher_connect_seconds) + " s");
}

void HostProcess::read_channel() {
    PipeReader channel(channel_);
    read_packets([&channel](char* data, size_t size) { return channel.read_exactly(data, size); });
    WaitForSingleObject(process_, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process_, &exit_code);
    printed_reader_.join();
    running_ = false;
    handlers_.ended(exit_code, printed_text_);
}

void HostProcess::stop() {
    if (debugging_) return stop_debugging();
    if (!process_) return;
    close_input(); // the host process ends at the end of its input
    if (WaitForSingleObject(process_, 3000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    if (input_writer_.joinable()) input_writer_.join(); // a write the process never took fails now
    if (channel_reader_.joinable()) channel_reader_.join();
    if (printed_reader_.joinable()) printed_reader_.join();
    CloseHandle(channel_);
    CloseHandle(printed_);
    CloseHandle(process_);
    process_ = channel_ = printed_ = nullptr;
}

// Closing the link is the launcher's sign to end its session; a launcher
// that does not is cut off.
void HostProcess::stop_debugging() {
    close_input();
    giving_up_ = true;
    if (input_writer_.joinable()) input_writer_.join();
    for (int waited = 0; !link_done_ && waited < launcher_ending_ms; waited += printed_poll_ms) Sleep(printed_poll_ms);
    {
        std::lock_guard lock(input_mutex_);
        if (!link_done_ && link_) link_->abort();
    }
    if (channel_reader_.joinable()) channel_reader_.join();
    link_.reset();
    listener_.reset();
    debugging_ = false;
}

} // namespace live
