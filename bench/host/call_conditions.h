// The conditions the host sets around every call into module code (each
// routine, gauge callback, element callback and mouse function, nested ones
// included), as a real host's panel thread would meet a module:
//   - Floating point. The call runs in the floating-point state the bench
//     asked for (`set_module_fp_control`), or else in the host's own; the
//     host's services that the module calls meanwhile run in the host's own
//     state. Whatever state a call found, it must leave: a call that returns
//     with a different x87 control word or MXCSR control field is a fault of
//     the module ("... changed the floating-point state ..."), and the host
//     puts its state back.
//   - Stack. With `measure_module_stack` on, each call runs on a stack of
//     the module's own (module_stack.h), painted with a pattern and read back
//     after the call: the most bytes each entry point's own frames used. The
//     host's services that the module calls run on the host's stack and are
//     not counted; every frame of the module's is seen, whatever services it
//     called in between.
//   - Address. With `load_modules_relocated` on, Module::load first reserves
//     the address range a module prefers, so the loader must place it
//     elsewhere and apply its base relocations, as in a host whose address
//     space is crowded; a module that cannot be placed elsewhere fails to load.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/host/gauge_host.h"

namespace bench {

// The floating-point control state of the calling thread. Status flags (the
// x87 status word, MXCSR bits 0 to 5) are results, not state, and are left out.
struct FpControl {
    uint16_t x87_control = 0x037F; // bits 8-9 precision, 10-11 rounding, 0-5 exception masks
    uint32_t mxcsr = 0x1F80;       // bits 13-14 rounding, 15 flush-to-zero, 6 denormals-are-zero, 7-12 masks
    bool operator==(const FpControl&) const = default;
    // "x87 53-bit, nearest; SSE toward zero, FTZ, DAZ".
    std::string describe() const;
};

FpControl current_fp_control();
void set_fp_control(const FpControl& control);

// Every state a host may run in, from `base` (exception masks kept): x87
// precision 24, 53 and 64 bits x its four rounding modes, crossed with the
// four SSE rounding modes x flush-to-zero x denormals-are-zero; 192 states,
// `base` among them.
std::vector<FpControl> fp_control_table(const FpControl& base);

// Runs the rest of a scope in `control` and restores the state it found; for
// a test that calls a module function itself.
class FpControlScope {
public:
    explicit FpControlScope(const FpControl& control);
    ~FpControlScope();
    FpControlScope(const FpControlScope&) = delete;
    FpControlScope& operator=(const FpControlScope&) = delete;

private:
    FpControl saved_;
};

// The state module code runs in from now on; nullopt: the host's own.
void set_module_fp_control(Host& host, std::optional<FpControl> control);

// The most stack one entry point of the module used.
struct StackUse {
    std::string entry;      // "update routine of gauge "X"", "Y callback of element 2 (...)"
    uint32_t most_bytes = 0;
    uint64_t calls = 0;
};

void measure_module_stack(Host& host, bool on);
// Entry points in the order they were first called.
std::vector<StackUse> module_stack_use(const Host& host);
// What a call of an empty __stdcall function measures (return address and
// the host's calling frame): the floor under every figure.
uint32_t empty_call_stack_bytes();

// Process-wide, for every Module::load from now on.
void load_modules_relocated(bool on);
bool modules_load_relocated();

} // namespace bench
