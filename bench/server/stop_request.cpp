#include "bench/server/stop_request.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace live {

namespace {

std::mutex stop_mutex;
std::function<void()> stop_action; // under stop_mutex
std::atomic<bool> stop_asked{false};

void ask_to_stop() {
    if (stop_asked.exchange(true)) return;
    std::lock_guard lock(stop_mutex);
    if (stop_action) stop_action();
}

BOOL WINAPI console_interrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    // FALSE hands the event to the default handler, which ends the process.
    if (stop_asked) return FALSE;
    ask_to_stop();
    return TRUE;
}

// Reads standard input to its end; what it reads means nothing.
DWORD WINAPI read_to_end(void*) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char piece[256];
    DWORD read = 0;
    while (ReadFile(input, piece, sizeof piece, &read, nullptr) && read > 0) {
    }
    ask_to_stop();
    return 0;
}

HANDLE input_reader = nullptr;

} // namespace

StopRequest::StopRequest(std::function<void()> stop, bool at_end_of_input) {
    {
        std::lock_guard lock(stop_mutex);
        stop_action = std::move(stop);
    }
    stop_asked = false;
    SetConsoleCtrlHandler(console_interrupt, TRUE);
    if (at_end_of_input) input_reader = CreateThread(nullptr, 0, read_to_end, nullptr, 0, nullptr);
}

StopRequest::~StopRequest() {
    {
        std::lock_guard lock(stop_mutex);
        stop_action = nullptr;
    }
    // A read still waiting (the stop came from Ctrl-C) is not left pending
    // in the Wine server at exit.
    if (input_reader) {
        CancelSynchronousIo(input_reader);
        WaitForSingleObject(input_reader, 1000);
        CloseHandle(input_reader);
        input_reader = nullptr;
    }
}

} // namespace live
