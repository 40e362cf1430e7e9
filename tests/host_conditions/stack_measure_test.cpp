// The stack measure around a call into module code: the call runs on the
// module's own stack, painted and read back after it, so a function that
// writes N bytes of its own frame measures N and a little more (its return
// address and saved registers); one that goes below the window measures the
// window. A service it calls runs on the host's stack: the host's frames are
// not counted, and the function's own frames below the point of the call are.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/host/call_conditions.h"
#include "bench/host/gauge_host.h"
#include "bench/host/module_calls.h"

namespace {

template <size_t Bytes>
[[gnu::noinline]] __stdcall void writes_its_frame() {
    [[maybe_unused]] volatile uint8_t frame[Bytes]; // written, never read: the writes are the point
    for (size_t i = 0; i < Bytes; ++i) frame[i] = 1;
}

using Function = void(__stdcall*)();

// The host's services table, for the functions below that call a service as
// a module does.
PANELS* host_services = nullptr;

// A frame of `Bytes` written by a function it called, then a service, whose
// frames are the host's; the query of no element is a fault the host records.
template <size_t Bytes>
[[gnu::noinline]] __stdcall void writes_then_calls_a_service() {
    writes_its_frame<Bytes>();
    host_services->element_list_query(nullptr);
}

[[gnu::noinline]] __stdcall void calls_a_service() { host_services->element_list_query(nullptr); }

uint32_t measured_bytes(Function function) {
    bench::empty_call_stack_bytes(); // commits the stack pages the window needs
    bench::detail::ModuleCalls calls;
    calls.measure_stack = true;
    std::vector<std::string> faults;
    auto call = [&] { function(); };
    bench::detail::call_module(calls, faults, reinterpret_cast<const void*>(function),
                               [] { return std::string("a function of the test"); }, call);
    EXPECT_TRUE(faults.empty());
    return calls.stack_use.empty() ? 0 : calls.stack_use.front().most_bytes;
}

TEST(StackMeasure, AFunctionMeasuresTheBytesItsFrameWrote) {
    struct Case {
        Function function;
        uint32_t bytes;
    };
    const Case cases[] = {
        {writes_its_frame<60>, 60},
        {writes_its_frame<1000>, 1000},
        {writes_its_frame<4096>, 4096},
        {writes_its_frame<12000>, 12000},
    };
    for (const Case& c : cases) {
        const uint32_t measured = measured_bytes(c.function);
        EXPECT_GE(measured, c.bytes);
        EXPECT_LE(measured, c.bytes + 64) << "a frame of " << c.bytes << " bytes";
    }
}

TEST(StackMeasure, AServiceCallHidesNoneOfTheFunctionsFramesAndCountsNoneOfTheHosts) {
    bench::Host host;
    host_services = host.services();
    struct Case {
        Function function;
        uint32_t at_least, at_most;
    };
    // Deepest first: what a call left on the module's stack is painted over
    // before the next, which measures its own frames only.
    const Case cases[] = {
        {writes_then_calls_a_service<3000>, 3000, 3000 + 64},
        {writes_then_calls_a_service<200>, 200, 200 + 64},
        {writes_then_calls_a_service<40>, 40, 40 + 64},
        {calls_a_service, 4, 64},
    };
    for (const Case& c : cases) {
        const uint32_t measured = measured_bytes(c.function);
        EXPECT_GE(measured, c.at_least);
        EXPECT_LE(measured, c.at_most);
    }
    host_services = nullptr;
}

TEST(StackMeasure, AFunctionBelowTheWindowMeasuresTheWindow) {
    EXPECT_EQ(measured_bytes(writes_its_frame<20000>), 16u * 1024);
}

TEST(StackMeasure, AnEmptyCallMeasuresItsReturnAddress) { EXPECT_EQ(bench::empty_call_stack_bytes(), 4u); }

} // namespace
