// The module's stack and the switches onto it and back (module_stack.h).
#include "bench/host/module_stack.h"

#include <windows.h>

#include <cstddef>

#include <string>

#include "bench/host/thread_block.h"
#include "bench/tool/error.h"

// The state the switches share, by C names for the assembly below. While a
// call runs on the module's stack, `bench_host_stack_pointer` is where the
// host's stack continues and `bench_host_stack_thread` the thread it belongs
// to; inside a service moved back to the host's stack it is 0 again.
extern "C" {
uintptr_t bench_host_stack_pointer = 0;
uint32_t bench_host_stack_thread = 0;
uintptr_t bench_service_module_end = 0;
void* bench_service_targets[sizeof(PANELS) / 4] = {};
void bench_call_on_module_stack(void (*thunk)(void*), void* call, uintptr_t top);
}

// The services a module may call: name, entry of PANELS, argument words.
#define BENCH_HOST_STACK_SERVICES(X)       \
    X(element_list_query, 24, 1)           \
    X(element_list_install, 25, 2)         \
    X(element_list_initialize, 26, 1)      \
    X(element_list_update, 27, 1)          \
    X(element_list_generate, 28, 2)        \
    X(element_list_plot, 29, 1)            \
    X(element_list_kill, 31, 1)            \
    X(mouse_list_install, 32, 3)           \
    X(mouse_list_register, 33, 2)          \
    X(mouse_list_unregister, 34, 2)        \
    X(trigger_key_event, 36, 2)            \
    X(lookup_var, 40, 1)

// bench_call_on_module_stack(thunk, call, top), a C call: the old host stack
// pointer and thread are kept in its frame, and the frame pointer stays the
// host's, so that an unwinder finds the host's frames above the module's.
//
// bench_service_switch_N, entered by a service's stub with the service's
// entry in eax, the module's return address and N argument words on the
// stack: on the host's stack (this thread's, with a call open on the
// module's), it keeps the module's stack pointer there, copies the
// arguments, calls the service and returns to the module with the service's
// result, popping the arguments as the service's own convention does;
// otherwise it jumps to the service. Its unwinding rule reads the module's
// stack pointer and frame pointer back from the host's stack, and it is
// marked as a signal frame, so that an unwinder goes on from it to the
// module's frames, which lie below it.
#define BENCH_SERVICE_STUB(name, entry, words)                                                                     \
    ".p2align 4\n_bench_service_" #name ":\n.cfi_startproc\n\tmovl $" #entry ", %eax\n\tjmp _bench_service_switch_" #words \
    "\n.cfi_endproc\n"

asm(R"(
    .text
    .p2align 4
    .globl _bench_call_on_module_stack
_bench_call_on_module_stack:
    .cfi_startproc
    pushl %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl %esp, %ebp
    .cfi_def_cfa_register %ebp
    pushl _bench_host_stack_pointer
    pushl _bench_host_stack_thread
    movl %fs:0x24, %eax
    movl %eax, _bench_host_stack_thread
    movl %esp, _bench_host_stack_pointer
    movl 8(%ebp), %edx
    movl 12(%ebp), %ecx
    movl 16(%ebp), %esp
    movl %ecx, (%esp)
    call *%edx
    movl -4(%ebp), %ecx
    movl %ecx, _bench_host_stack_pointer
    movl -8(%ebp), %ecx
    movl %ecx, _bench_host_stack_thread
    leave
    .cfi_def_cfa %esp, 4
    .cfi_restore %ebp
    ret
    .cfi_endproc

    .macro BENCH_SERVICE_SWITCH words
    .p2align 4
_bench_service_switch_\words:
    .cfi_startproc
    .cfi_signal_frame
    movl %fs:0x24, %ecx
    cmpl _bench_host_stack_thread, %ecx
    jne 1f
    movl _bench_host_stack_pointer, %ecx
    testl %ecx, %ecx
    jnz 2f
1:
    jmp *_bench_service_targets(,%eax,4)
2:
    movl %esp, %edx
    movl %ecx, %esp
    .cfi_def_cfa %edx, 4
    pushl %edx
    .cfi_escape 0x0f, 5, 0x74, 0, 0x06, 0x23, 4
    pushl %ebp
    .cfi_escape 0x0f, 5, 0x74, 4, 0x06, 0x23, 4
    .cfi_escape 0x10, 5, 2, 0x74, 0
    movl %esp, %ebp
    .cfi_escape 0x0f, 5, 0x75, 4, 0x06, 0x23, 4
    .cfi_escape 0x10, 5, 2, 0x75, 0
    pushl _bench_service_module_end
    movl %edx, _bench_service_module_end
    movl $0, _bench_host_stack_pointer
    .if \words >= 3
    pushl 12(%edx)
    .endif
    .if \words >= 2
    pushl 8(%edx)
    .endif
    pushl 4(%edx)
    call *_bench_service_targets(,%eax,4)
    popl _bench_service_module_end
    popl %ebp
    .cfi_escape 0x0f, 5, 0x74, 0, 0x06, 0x23, 4
    .cfi_restore %ebp
    popl %edx
    .cfi_def_cfa %edx, 4
    movl %esp, _bench_host_stack_pointer
    movl %edx, %esp
    .cfi_def_cfa %esp, 4
    ret $(4 * \words)
    .cfi_endproc
    .endm

    BENCH_SERVICE_SWITCH 1
    BENCH_SERVICE_SWITCH 2
    BENCH_SERVICE_SWITCH 3
)" BENCH_HOST_STACK_SERVICES(BENCH_SERVICE_STUB));

extern "C" {
#define BENCH_DECLARE_STUB(name, entry, words) extern char bench_service_##name[];
BENCH_HOST_STACK_SERVICES(BENCH_DECLARE_STUB)
#undef BENCH_DECLARE_STUB
}

namespace bench::detail {
namespace {

template <class R, class... A>
constexpr bool takes_words(R(GAUGE_CALL*)(A...), size_t words) {
    return sizeof...(A) == words && ((sizeof(A) == 4) && ...);
}

#define BENCH_CHECK_SERVICE(name, entry, words)                                                             \
    static_assert(offsetof(PANELS, name) == (entry) * 4, #name " lies at another entry");                   \
    static_assert(takes_words(static_cast<decltype(PANELS::name)>(nullptr), words), #name " takes other words");
BENCH_HOST_STACK_SERVICES(BENCH_CHECK_SERVICE)
#undef BENCH_CHECK_SERVICE

uintptr_t stack_base() { return thread_block::read<thread_block::stack_base>(); }
uintptr_t stack_limit() { return thread_block::read<thread_block::stack_limit>(); }
uint32_t thread_id() { return thread_block::read<thread_block::thread_id>(); }

uintptr_t stack_pointer() {
    uintptr_t sp;
    asm volatile("movl %%esp, %0" : "=r"(sp));
    return sp;
}

// Commits the thread's stack down to `lowest` a page at a time, in order,
// as its guard page lets it grow.
void commit_stack_down_to(uintptr_t lowest) {
    for (uintptr_t page = stack_limit(); page > lowest; page = stack_limit()) {
        (void)*reinterpret_cast<volatile const char*>(page - 4096);
    }
}

ModuleStackRegion region;
uint32_t region_thread = 0;

} // namespace

const ModuleStackRegion& module_stack_region(uintptr_t committed_below_top, bool& fresh) {
    fresh = region_thread != thread_id();
    if (!fresh) return region;
    const uintptr_t top = (stack_base() - module_stack_gap) & ~uintptr_t{63};
    if (stack_pointer() < top + module_stack_gap / 2) {
        throw Error("the host's own frames reach within " + std::to_string(module_stack_gap / 2048) +
                    " KiB of the stack that module calls run on; the host must make its calls nearer its stack's base.");
    }
    commit_stack_down_to(top - committed_below_top);
    region = {.top = top, .floor = stack_limit() + 4096};
    region_thread = thread_id();
    return region;
}

void guard_module_stack(const ModuleStackRegion& stack) {
    constexpr uintptr_t page = 4096;
    const uintptr_t top_page = (stack.top - 4) & ~(page - 1);
    const uintptr_t committed = stack_limit();
    DWORD before = 0;
    if (top_page > committed) {
        VirtualProtect(reinterpret_cast<void*>(committed), top_page - committed, PAGE_READWRITE | PAGE_GUARD, &before);
    }
    thread_block::write<thread_block::stack_limit>(top_page);
}

uintptr_t module_stack_limit() { return stack_limit(); }

void call_on_module_stack(void (*thunk)(void*), void* call, uintptr_t top) { bench_call_on_module_stack(thunk, call, top); }

uintptr_t service_module_stack_end() { return bench_service_module_end; }

PANELS services_on_host_stack(const PANELS& direct) {
    PANELS table = direct;
#define BENCH_ROUTE_SERVICE(name, entry, words)                                            \
    bench_service_targets[entry] = reinterpret_cast<void*>(direct.name);                     \
    table.name = reinterpret_cast<decltype(table.name)>(reinterpret_cast<void*>(bench_service_##name));
    BENCH_HOST_STACK_SERVICES(BENCH_ROUTE_SERVICE)
#undef BENCH_ROUTE_SERVICE
    return table;
}

} // namespace bench::detail
