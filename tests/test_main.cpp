// The entry of every test program. It runs the tests, then waits until every
// other thread of the process has finished starting before the process ends.
//
// Under Wine 8, ending a process signals each of its other threads; a thread
// that is still starting (its thread data not yet set) faults in that signal's
// handler, and the whole process dies with SIGSEGV after its tests passed.
// googletest starts such a thread in every test program (on Windows it
// watches each thread that touches a googletest thread-local, the main thread
// first), and on a loaded machine a short test program reaches its end before
// that thread is up. A thread has finished starting once the loader has
// called the program's TLS callbacks in it, which is where it is counted here.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The threads that have finished starting, by identifier; a thread beyond the
// table's size is never found, so the wait below gives up on it after its bound.
std::atomic<DWORD> started_threads[1024];
std::atomic<unsigned> started_count;

void NTAPI count_started_thread(void*, DWORD reason, void*) {
    if (reason != DLL_THREAD_ATTACH) return;
    unsigned slot = started_count.fetch_add(1);
    if (slot < std::size(started_threads)) started_threads[slot] = GetCurrentThreadId();
}

// Called by the loader in every thread once its start-up is done.
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK test_main_thread_started =
    count_started_thread;

bool has_started(DWORD thread_id) {
    unsigned count = std::min<unsigned>(started_count, std::size(started_threads));
    for (unsigned i = 0; i < count; ++i)
        if (started_threads[i] == thread_id) return true;
    return false;
}

bool every_other_thread_started() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return true;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool all = true;
    for (BOOL more = Thread32First(snapshot, &entry); more && all; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
            all = has_started(entry.th32ThreadID);
    CloseHandle(snapshot);
    return all;
}

// At most 30 s: a thread that takes longer to start is not waited for.
void wait_until_every_thread_started() {
    for (int round = 0; round < 3000 && !every_other_thread_started(); ++round) Sleep(10);
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    wait_until_every_thread_started();
    return result;
}
