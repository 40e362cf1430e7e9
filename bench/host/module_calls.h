// Inside the host: the bracket around every call into module code and around
// every service a module calls, which carries out call_conditions.h.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/host/call_conditions.h"

namespace bench {

namespace detail {

class ModuleCalls {
public:
    using Thunk = void (*)(void*);
    using Namer = std::string (*)(const void*);

    // Runs `thunk(call)`, which calls module function `function`, in the
    // conditions of call_conditions.h. `name(naming)` names the entry point
    // ("the update routine of gauge "X""); it is asked only when needed.
    // A call that leaves the floating-point state changed adds a sentence to `faults`.
    void run(std::vector<std::string>& faults, const void* function, Namer name, const void* naming, Thunk thunk,
             void* call);

    // Around a service the module called: `caller_frame` is the service's
    // __builtin_frame_address(0), so the module's stack ends 4 bytes above it.
    void service_entered(const void* caller_frame);
    void service_left();

    std::optional<FpControl> module_fp;
    bool measure_stack = false;
    std::vector<StackUse> stack_use; // in first-call order
    uint32_t service_band = 0;       // the most host bytes a figure may include

private:
    struct Measure {
        uintptr_t top = 0;    // the stack pointer just before the call
        uintptr_t bottom = 0; // the lowest painted word
        uintptr_t low = 0;    // the lowest address the module's frames reached so far
        // What the host's frames of the services left above the module's
        // stack pointer at their calls: not the module's.
        uintptr_t residue_low = UINTPTR_MAX;
        uintptr_t residue_high = 0;
    };
    void measured_call(Thunk thunk, void* call, Measure& measure);
    void record_stack(const void* function, Namer name, const void* naming, const Measure& measure);

    int depth_ = 0;
    FpControl host_own_{};           // the host's state at the outermost call
    std::vector<FpControl> service_module_fp_; // the module's state at each open service
    std::vector<Measure*> measures_; // open measured calls, innermost last
    // The module's stack end at each open service (no allocation: the
    // bracket runs before the host may touch the stack below the module).
    std::array<uintptr_t, 16> service_edges_{};
    size_t open_services_ = 0;
    std::map<const void*, size_t> stack_index_;
};

// Calls module code the host's way: `call()` runs the module function
// `function`; `name()` gives its entry-point name for a report.
template <class Call, class Name>
void call_module(ModuleCalls& calls, std::vector<std::string>& faults, const void* function, const Name& name,
                 Call&& call) {
    calls.run(
        faults, function, [](const void* n) { return (*static_cast<const Name*>(n))(); }, &name,
        [](void* c) { (*static_cast<std::remove_reference_t<Call>*>(c))(); }, &call);
}

// The ModuleCalls whose call into module code is running; null outside.
extern ModuleCalls* running_module_calls;

// Brackets a service call from module code (see ModuleCalls::service_entered).
// It must come first in the service, before any host code touches the stack.
class ServiceBracket {
public:
    explicit ServiceBracket(const void* caller_frame) : calls_(running_module_calls) {
        if (calls_ != nullptr) calls_->service_entered(caller_frame);
    }
    ~ServiceBracket() {
        if (calls_ != nullptr) calls_->service_left();
    }
    ServiceBracket(const ServiceBracket&) = delete;
    ServiceBracket& operator=(const ServiceBracket&) = delete;

private:
    ModuleCalls* calls_;
};

// While it lives, with relocated loading on, the address range that the
// file prefers (image base, size of image) is reserved, so that a library
// loaded meanwhile cannot go there.
class PreferredBaseTaken {
public:
    PreferredBaseTaken(uint32_t image_base, uint32_t size_of_image);
    ~PreferredBaseTaken();
    PreferredBaseTaken(const PreferredBaseTaken&) = delete;
    PreferredBaseTaken& operator=(const PreferredBaseTaken&) = delete;

private:
    void* reservation_ = nullptr;
};

} // namespace detail
} // namespace bench
