// The entry of every test program. It ends the process as soon as the tests
// have run and their output is flushed: under Wine, a 32-bit process that
// goes through the ordinary shutdown (library detach, atexit, thread exit)
// while many others start and stop now and then dies with SIGSEGV after its
// tests passed. Nothing a test checks happens during that shutdown.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
