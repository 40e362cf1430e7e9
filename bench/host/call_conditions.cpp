// The floating-point state and the stack measurement around calls into
// module code (call_conditions.h, module_calls.h).
#include "bench/host/call_conditions.h"

#include <emmintrin.h>
#include <windows.h>

#include <cstdio>

#include "bench/host/crash_guard.h"
#include "bench/host/debugger.h"
#include "bench/host/host_state.h"
#include "bench/host/module_stack.h"

namespace bench {
namespace {

constexpr uint16_t x87_precision_bits = 0x0300;
constexpr uint16_t x87_rounding_bits = 0x0C00;
constexpr uint16_t x87_state_bits = 0x1F3F; // infinity control, rounding, precision, exception masks
constexpr uint32_t sse_rounding_bits = 0x6000;
constexpr uint32_t sse_flush_to_zero = 0x8000;
constexpr uint32_t sse_denormals_are_zero = 0x0040;
constexpr uint32_t sse_status_flags = 0x003F;

const char* const rounding_names[4] = {"nearest", "down", "up", "toward zero"};

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// The stack window painted below each measured call, and the word it is painted with.
constexpr uintptr_t stack_window = 16 * 1024;
constexpr uint32_t paint_word = 0x5AC4D1E7;

// Paints [from, to) with the pattern.
[[gnu::always_inline]] inline void paint(uintptr_t from, uintptr_t to) {
    if (to > from) {
        void* destination = reinterpret_cast<void*>(from);
        uint32_t count = static_cast<uint32_t>((to - from) / 4);
        asm volatile("cld\n\trep stosl" : "+D"(destination), "+c"(count) : "a"(paint_word) : "memory", "cc");
    }
}

// The lowest word in [from, to) that no longer holds the pattern; `to` if none.
// Sixty-four bytes at a time where they are aligned (256 with AVX2): the
// window is scanned after every measured call, and nearly all of it is clean.
// Inlined into callers compiled for SSE2, as the modules are.
#define STACK_SCAN [[gnu::always_inline, gnu::target("sse2")]] inline
STACK_SCAN uintptr_t lowest_dirty_word(uintptr_t from, uintptr_t to) {
    for (auto* p = reinterpret_cast<const volatile uint32_t*>(from); reinterpret_cast<uintptr_t>(p) < to; ++p) {
        if (*p != paint_word) return reinterpret_cast<uintptr_t>(p);
    }
    return to;
}

// Whether the processor and the system give AVX2: the scan then reads
// 256 bytes a step.
const bool wide_stack_scan = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// The first 256-byte block in [at, end) that holds a word other than the
// pattern, `end` if none; `at` and `end - at` are multiples of 64 and 256.
// AVX2 in assembly, so that the callers stay SSE2 code for every processor,
// and in registers only: eight 32-byte words are told from the pattern (xor)
// and merged (or) before one test, as reading, not comparing, bounds it.
STACK_SCAN uintptr_t first_dirty_block_wide(uintptr_t at, uintptr_t end) {
    asm volatile("vmovd %[pattern], %%xmm0\n\t"
                 "vpbroadcastd %%xmm0, %%ymm0\n\t"
                 "cmp %[end], %[at]\n\t"
                 "jae 2f\n"
                 "1:\n\t"
                 "vpxor (%[at]), %%ymm0, %%ymm1\n\t"
                 "vpxor 32(%[at]), %%ymm0, %%ymm2\n\t"
                 "vpxor 64(%[at]), %%ymm0, %%ymm3\n\t"
                 "vpxor 96(%[at]), %%ymm0, %%ymm4\n\t"
                 "vpxor 128(%[at]), %%ymm0, %%ymm5\n\t"
                 "vpxor 160(%[at]), %%ymm0, %%ymm6\n\t"
                 "vpxor 192(%[at]), %%ymm0, %%ymm7\n\t"
                 "vpor %%ymm2, %%ymm1, %%ymm1\n\t"
                 "vpxor 224(%[at]), %%ymm0, %%ymm2\n\t"
                 "vpor %%ymm4, %%ymm3, %%ymm3\n\t"
                 "vpor %%ymm6, %%ymm5, %%ymm5\n\t"
                 "vpor %%ymm7, %%ymm2, %%ymm2\n\t"
                 "vpor %%ymm3, %%ymm1, %%ymm1\n\t"
                 "vpor %%ymm5, %%ymm2, %%ymm2\n\t"
                 "vpor %%ymm2, %%ymm1, %%ymm1\n\t"
                 "vptest %%ymm1, %%ymm1\n\t"
                 "jnz 2f\n\t"
                 "add $256, %[at]\n\t"
                 "cmp %[end], %[at]\n\t"
                 "jb 1b\n"
                 "2:\n\t"
                 "vzeroupper"
                 : [at] "+r"(at)
                 : [end] "r"(end), [pattern] "r"(paint_word)
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "cc", "memory");
    return at;
}

STACK_SCAN uintptr_t lowest_dirty(uintptr_t from, uintptr_t to) {
    constexpr uintptr_t block = 64;
    const uintptr_t aligned = (from + block - 1) & ~(block - 1);
    if (aligned >= to) return lowest_dirty_word(from, to);
    if (const uintptr_t d = lowest_dirty_word(from, aligned); d < aligned) return d;
    uintptr_t at = aligned;
    // The wide scan stops at the 256 bytes that hold the first dirty word;
    // the 64-byte blocks below find it within them, and scan the rest.
    if (wide_stack_scan) at = first_dirty_block_wide(aligned, aligned + ((to - aligned) & ~uintptr_t{255}));
    const __m128i pattern = _mm_set1_epi32(static_cast<int>(paint_word));
    for (; at + block <= to; at += block) {
        const auto* p = reinterpret_cast<const __m128i*>(at);
        const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_load_si128(p), pattern),
                                                         _mm_cmpeq_epi32(_mm_load_si128(p + 1), pattern)),
                                           _mm_and_si128(_mm_cmpeq_epi32(_mm_load_si128(p + 2), pattern),
                                                         _mm_cmpeq_epi32(_mm_load_si128(p + 3), pattern)));
        if (_mm_movemask_epi8(same) != 0xFFFF) return lowest_dirty_word(at, at + block);
    }
    return lowest_dirty_word(at, to);
}

// Below the module's stack top: the window of an outermost call, and room
// for the windows of calls nested in its services, all committed.
constexpr uintptr_t module_stack_committed = stack_window * 4;

// The module's stack of this thread, painted throughout when it is first used.
const detail::ModuleStackRegion& painted_module_stack() {
    bool fresh = false;
    const detail::ModuleStackRegion& stack = detail::module_stack_region(module_stack_committed, fresh);
    if (fresh) {
        paint(stack.floor, stack.top);
        detail::guard_module_stack(stack);
    }
    return stack;
}

__stdcall void empty_function() {}

} // namespace

// --- floating-point state

std::string FpControl::describe() const {
    const int precision_code = (x87_control & x87_precision_bits) >> 8;
    const char* precision = precision_code == 0 ? "24-bit" : precision_code == 2 ? "53-bit" : precision_code == 3 ? "64-bit" : "reserved";
    std::string text = std::string("x87 ") + precision + ", " + rounding_names[(x87_control & x87_rounding_bits) >> 10] +
                       "; SSE " + rounding_names[(mxcsr & sse_rounding_bits) >> 13];
    if ((mxcsr & sse_flush_to_zero) != 0) text += ", FTZ";
    if ((mxcsr & sse_denormals_are_zero) != 0) text += ", DAZ";
    return text;
}

FpControl current_fp_control() {
    FpControl control;
    asm volatile("fnstcw %0" : "=m"(control.x87_control));
    asm volatile("stmxcsr %0" : "=m"(control.mxcsr));
    control.x87_control &= x87_state_bits;
    control.mxcsr &= ~sse_status_flags;
    return control;
}

void set_fp_control(const FpControl& control) {
    uint16_t x87 = control.x87_control;
    uint32_t mxcsr = control.mxcsr;
    asm volatile("fldcw %0" : : "m"(x87));
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

std::vector<FpControl> fp_control_table(const FpControl& base) {
    std::vector<FpControl> table;
    const uint16_t precisions[] = {0x0000, 0x0200, 0x0300};
    for (uint16_t precision : precisions) {
        for (uint16_t x87_rounding = 0; x87_rounding < 4; ++x87_rounding) {
            for (uint32_t sse_rounding = 0; sse_rounding < 4; ++sse_rounding) {
                for (uint32_t flags : {0u, sse_flush_to_zero, sse_denormals_are_zero,
                                       sse_flush_to_zero | sse_denormals_are_zero}) {
                    FpControl c = base;
                    c.x87_control = static_cast<uint16_t>((base.x87_control & ~(x87_precision_bits | x87_rounding_bits)) |
                                                          precision | (x87_rounding << 10));
                    c.mxcsr = (base.mxcsr & ~(sse_rounding_bits | sse_flush_to_zero | sse_denormals_are_zero)) |
                              (sse_rounding << 13) | flags;
                    table.push_back(c);
                }
            }
        }
    }
    return table;
}

FpControlScope::FpControlScope(const FpControl& control) : saved_(current_fp_control()) { set_fp_control(control); }
FpControlScope::~FpControlScope() { set_fp_control(saved_); }

void set_module_fp_control(Host& host, std::optional<FpControl> control) { host.state().module_calls.module_fp = control; }

// --- stack figures

void measure_module_stack(Host& host, bool on) {
    if (on) painted_module_stack();
    host.state().module_calls.measure_stack = on;
}

std::vector<StackUse> module_stack_use(const Host& host) {
    return const_cast<Host&>(host).state().module_calls.stack_use;
}

uint32_t empty_call_stack_bytes() {
    detail::ModuleCalls calls;
    calls.measure_stack = true;
    std::vector<std::string> faults;
    auto call = [] { empty_function(); };
    detail::call_module(calls, faults, reinterpret_cast<const void*>(&empty_function),
                        [] { return std::string("an empty function"); }, call);
    return calls.stack_use.empty() ? 0 : calls.stack_use.front().most_bytes;
}

// --- address

namespace {
bool relocated_loading = false;
} // namespace

void load_modules_relocated(bool on) { relocated_loading = on; }
bool modules_load_relocated() { return relocated_loading; }

namespace detail {

PreferredBaseTaken::PreferredBaseTaken(uint32_t image_base, uint32_t size_of_image) {
    if (!relocated_loading) return;
    // Fails harmlessly where something already holds the range: taken either way.
    reservation_ = VirtualAlloc(reinterpret_cast<void*>(static_cast<uintptr_t>(image_base)), size_of_image, MEM_RESERVE,
                                PAGE_NOACCESS);
}

PreferredBaseTaken::~PreferredBaseTaken() {
    if (reservation_ != nullptr) VirtualFree(reservation_, 0, MEM_RELEASE);
}

ModuleCalls* running_module_calls = nullptr;

void ModuleCalls::run(std::vector<std::string>& faults, const void* function, Namer name, const void* naming,
                      Thunk thunk, void* call) {
    const FpControl outer = current_fp_control();
    ModuleCalls* const running_before = running_module_calls;
    running_module_calls = this;
    if (depth_ == 0) host_own_ = outer;
    const FpControl inside = module_fp ? *module_fp : outer;
    if (inside != outer) set_fp_control(inside);
    ++depth_;
    const ModuleCallMark mark(name, naming);
    if (measure_stack) {
        Measure measure;
        measured_call(thunk, call, measure);
        record_stack(function, name, naming, measure);
    } else if (debugger_attached()) {
        detail::call_into_module_named(name(naming), thunk, call);
    } else {
        thunk(call);
    }
    --depth_;
    running_module_calls = running_before;
    const FpControl after = current_fp_control();
    if (after != inside) {
        std::string change;
        if (after.x87_control != inside.x87_control) {
            change = "x87 control word " + hex(inside.x87_control, 4) + " to " + hex(after.x87_control, 4);
        }
        if (after.mxcsr != inside.mxcsr) {
            change += (change.empty() ? "" : ", ") + std::string("MXCSR ") + hex(inside.mxcsr, 4) + " to " +
                      hex(after.mxcsr, 4);
        }
        faults.push_back(name(naming) + " changed the floating-point state (" + change +
                               ") and did not put it back; a module must leave the x87 control word and MXCSR as "
                               "it found them, restoring any mode it sets before it returns.");
    }
    if (after != outer) set_fp_control(outer);
}

// The part of a window from `bottom` up that module code can have reached:
// the pages below the stack's limit were never touched since they were painted.
namespace {
uintptr_t reached(uintptr_t bottom) {
    const uintptr_t limit = module_stack_limit();
    return limit > bottom ? limit : bottom;
}
} // namespace

// An outermost call runs at the top of the module's stack; a call nested in
// a service runs below the module's frames at that service. Before a nested
// call, what the outer call's frames left below that point (deeper frames of
// its own, before it called the service) is counted to the outer call and
// painted over, so that the nested call starts on a clean window.
[[gnu::target("sse2")]] void ModuleCalls::measured_call(Thunk thunk, void* call, Measure& measure) {
    const detail::ModuleStackRegion& stack = painted_module_stack();
    const uintptr_t service_end = service_module_stack_end();
    const bool nested = !measures_.empty() && service_end != 0;
    // The first word above the call's own: the thunk's argument lies below it.
    const uintptr_t above = nested ? service_end : stack.top;
    measure.top = above - 4;
    measure.bottom = measure.top - stack_window > stack.floor ? measure.top - stack_window : stack.floor;
    if (nested) {
        Measure& outer = *measures_.back();
        const uintptr_t dirty = lowest_dirty(reached(measure.bottom), above);
        const uintptr_t outer_dirty = dirty >= outer.bottom ? dirty : lowest_dirty(reached(outer.bottom), above);
        if (outer_dirty < above && outer_dirty < outer.low) outer.low = outer_dirty;
        paint(dirty, above);
    }
    measure.low = measure.top;
    measures_.push_back(&measure);
    call_on_module_stack(thunk, call, measure.top);
    measures_.pop_back();
    const uintptr_t dirty = lowest_dirty(reached(measure.bottom), measure.top);
    if (dirty < measure.low) measure.low = dirty;
    paint(dirty, above);
}

void ModuleCalls::record_stack(const void* function, Namer name, const void* naming, const Measure& measure) {
    auto [it, first] = stack_index_.try_emplace(function, stack_use.size());
    if (first) stack_use.push_back({name(naming), 0, 0});
    StackUse& use = stack_use[it->second];
    ++use.calls;
    // A module that reached the bottom of the window used at least the window.
    const auto bytes = static_cast<uint32_t>(measure.top - measure.low);
    if (bytes > use.most_bytes) use.most_bytes = bytes;
}

void ModuleCalls::service_entered() {
    if (depth_ == 0 || !module_fp) return;
    service_module_fp_.push_back(current_fp_control());
    if (service_module_fp_.back() != host_own_) set_fp_control(host_own_);
}

void ModuleCalls::service_left() {
    if (depth_ == 0 || !module_fp || service_module_fp_.empty()) return;
    set_fp_control(service_module_fp_.back());
    service_module_fp_.pop_back();
}

} // namespace detail
} // namespace bench
