// The running thread's information block, which fs addresses on 32-bit
// Windows: the words of it the host reads and writes, by their offsets.
#pragma once

#include <cstdint>

namespace bench::detail::thread_block {

constexpr uint32_t stack_base = 0x04;          // NT_TIB::StackBase, above the stack's first frame
constexpr uint32_t stack_limit = 0x08;         // NT_TIB::StackLimit, the stack's committed end
constexpr uint32_t thread_id = 0x24;           // TEB::ClientId.UniqueThread
constexpr uint32_t deallocation_stack = 0xE0C; // TEB::DeallocationStack, the stack's reserved end

template <uint32_t offset>
[[gnu::always_inline]] inline uintptr_t read() {
    uintptr_t word;
    asm volatile("movl %%fs:%c1, %0" : "=r"(word) : "i"(offset));
    return word;
}

template <uint32_t offset>
[[gnu::always_inline]] inline void write(uintptr_t word) {
    asm volatile("movl %0, %%fs:%c1" : : "r"(word), "i"(offset) : "memory");
}

} // namespace bench::detail::thread_block
