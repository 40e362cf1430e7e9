#include "bench/server/host_process.h"

#include <windows.h>

namespace live {

namespace {

// What the host process printed is kept up to this size: its crash sentence.
constexpr size_t max_printed_bytes = 64 * 1024;
// Frames and messages from the host process are at most this large.
constexpr uint32_t max_packet_bytes = 64 * 1024 * 1024;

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
    running_ = true;
    printed_reader_ = std::thread([this] { read_printed(); });
    channel_reader_ = std::thread([this] { read_channel(); });
    return true;
}

bool HostProcess::send(const std::string& line) {
    if (!running_) return false;
    std::string text = line + "\n";
    for (size_t sent = 0; sent < text.size();) {
        DWORD wrote = 0;
        if (!WriteFile(input_, text.data() + sent, static_cast<DWORD>(text.size() - sent), &wrote, nullptr)) return false;
        sent += wrote;
    }
    return true;
}

void HostProcess::read_printed() {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(printed_, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        if (printed_text_.size() < max_printed_bytes) printed_text_.append(buffer, read);
    }
}

void HostProcess::read_channel() {
    for (;;) {
        char head[5];
        if (!read_exactly(channel_, head, sizeof head)) break;
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= uint32_t{static_cast<unsigned char>(head[i])} << (8 * i);
        if (length == 0 || length > max_packet_bytes) break;
        std::string payload(length - 1, '\0');
        if (!read_exactly(channel_, payload.data(), payload.size())) break;
        if (head[4] == 'J') {
            handlers_.message(std::move(payload));
        } else if (head[4] == 'F' && payload.size() > 8) {
            uint64_t frame = 0;
            for (int i = 0; i < 8; ++i) frame |= uint64_t{static_cast<unsigned char>(payload[i])} << (8 * i);
            handlers_.frame(frame, std::make_shared<const std::string>(payload.substr(8)));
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
    if (input_) CloseHandle(input_); // the host process ends at the end of its input
    input_ = nullptr;
    if (WaitForSingleObject(process_, 3000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    if (channel_reader_.joinable()) channel_reader_.join();
    if (printed_reader_.joinable()) printed_reader_.join();
    CloseHandle(channel_);
    CloseHandle(printed_);
    CloseHandle(process_);
    process_ = channel_ = printed_ = nullptr;
}

} // namespace live
