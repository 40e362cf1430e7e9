// The stack that measured calls into module code run on, apart from the
// host's own frames, so that the window the stack measure paints and reads
// (call_conditions.h) holds nothing but the module's frames and the host need
// not read it around every service a module calls:
//   - It is a region of the calling thread's own stack, `module_stack_gap`
//     bytes below the stack's base, far below any frame of the host: the
//     thread's stack limits, exception dispatch and overflow guard hold for
//     it as for the host's frames, and module frames lie below the host's,
//     as a debugger's unwinding expects of a stack.
//   - call_on_module_stack() runs a call there. A service the module calls
//     meanwhile, through the table services_on_host_stack() makes, runs back
//     on the host's stack, below the frame that made the call: of a service
//     call only its return address lies on the module's stack.
#pragma once

#include <cstdint>

#include "framework/linkage.h"

namespace bench::detail {

// How far below the thread's stack base the module's stack begins: more than
// the host's frames ever use, so that nothing of the host's lies there.
constexpr uintptr_t module_stack_gap = 256 * 1024;

struct ModuleStackRegion {
    uintptr_t top = 0;   // the first word above the module's stack
    uintptr_t floor = 0; // the lowest word that may be painted
};

// The calling thread's region, its pages committed down to `floor`, made on
// its first use by that thread; `fresh` says that this call made it.
const ModuleStackRegion& module_stack_region(uintptr_t committed_below_top, bool& fresh);

// Makes the region below its top page guard pages, as a thread's stack is
// below its committed end: the system makes the page an ordinary one when
// code reaches it, a page at a time as the code's stack probes go, and moves
// the stack's limit down to it. Their contents stay: what the caller painted
// there is still painted once reached.
void guard_module_stack(const ModuleStackRegion& region);

// The lowest address module code may have touched on its stack since
// guard_module_stack(): the thread's stack limit.
uintptr_t module_stack_limit();

// Runs `thunk(call)` with the stack pointer at `top`, the word that holds
// the thunk's argument; the call's return address lies just below it.
// `top` must lie on the module's stack, below every frame still live there.
void call_on_module_stack(void (*thunk)(void*), void* call, uintptr_t top);

// Where the module's stack ends at the innermost open service that runs on
// the host's stack (the address of the service call's return address); 0
// when none is open.
uintptr_t service_module_stack_end();

// `direct` with each of its services entered through a stub that moves it
// onto the host's stack while a call runs on the module's stack (on this
// thread), and calls it directly otherwise.
PANELS services_on_host_stack(const PANELS& direct);

} // namespace bench::detail
