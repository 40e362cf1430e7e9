// Inside the host: the bracket around every call into module code and around
// every service a module calls, which carries out call_conditions.h.
#pragma once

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

    // Around a service the module called: the service runs in the host's
    // floating-point state.
    void service_entered();
    void service_left();

    std::optional<FpControl> module_fp;
    bool measure_stack = false;
    std::vector<StackUse> stack_use; // in first-call order

private:
    // A measured call, on the module's stack (module_stack.h).
    struct Measure {
        uintptr_t top = 0;    // the stack pointer just before the call
        uintptr_t bottom = 0; // the lowest word of its window
        uintptr_t low = 0;    // the lowest address the module's frames reached so far
    };
    void measured_call(Thunk thunk, void* call, Measure& measure);
    void record_stack(const void* function, Namer name, const void* naming, const Measure& measure);

    int depth_ = 0;
    FpControl host_own_{};           // the host's state at the outermost call
    std::vector<FpControl> service_module_fp_; // the module's state at each open service
    std::vector<Measure*> measures_; // open measured calls, innermost last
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
class ServiceBracket {
public:
    ServiceBracket() : calls_(running_module_calls) {
        if (calls_ != nullptr) calls_->service_entered();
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
