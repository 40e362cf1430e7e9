#include "bench/server/host_process.h"

#include <windows.h>

#include <optional>

#include "bench/server/framing.h"

namespace live {

namespace {

// What the host process printed is kept up to this size: its crash sentence.
constexpr size_t max_printed_bytes = 64 * 1024;
// Commands queued for a process that does not take them are dropped beyond this.
constexpr size_t max_pending_input_bytes = 4 * 1024 * 1024;
// How often the printed output is looked at while the process runs.
constexpr DWORD printed_poll_ms = 20;

bool write_all(HANDLE pipe, const std::string& text) {
    for (size_t sent = 0; sent < text.size();) {
        DWORD wrote = 0;
        if (!WriteFile(pipe, text.data() + sent, static_cast<DWORD>(text.size() - sent), &wrote, nullptr)) return false;
        sent += wrote;
    }
    return true;
}

bool read_exactly(HANDLE pipe, char* data, size_t size) {
    for (size_t got = 0; got < size;) {
        DWORD read = 0;
        if (!ReadFile(pipe, data + got, static_cast<DWORD>(size - got), &read, nullptr) || read == 0) return false;
        got += read;
    }
    return true;
}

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
        input_ready_.wait(lock, [&] { return !pending_input_.empty() || input_closing_; });
        if (input_closing_) break;
        std::string text = std::move(pending_input_);
        pending_input_.clear();
        lock.unlock();
        const bool written = write_all(input_, text);
        lock.lock();
        if (!written) break;
    }
    input_closing_ = true;
    pending_input_.clear();
    CloseHandle(input_);
    input_ = nullptr;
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

void HostProcess::read_channel() {
    for (;;) {
        char head[framing::head_bytes];
        if (!read_exactly(channel_, head, sizeof head)) break;
        std::optional<framing::Head> packet = framing::read_head(head);
        if (!packet) break;
        std::string payload(packet->payload_bytes, '\0');
        if (!read_exactly(channel_, payload.data(), payload.size())) break;
        if (packet->kind == framing::Kind::json) {
            handlers_.message(std::move(payload));
        } else if (std::optional<uint64_t> frame = framing::picture_frame(payload)) {
            handlers_.frame(*frame, std::make_shared<const std::string>(std::move(payload)));
        }
    }
    WaitForSingleObject(process_, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process_, &exit_code);
    printed_reader_.join();
    running_ = false;
    handlers_.ended(exit_code, printed_text_);
}

void HostProcess::stop() {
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

} // namespace live
