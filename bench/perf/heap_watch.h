// Counting the heap calls a module makes: every allocation function that the
// module imports from the C runtime or the kernel (malloc, calloc, realloc,
// free, operator new and delete, HeapAlloc, HeapReAlloc, HeapFree,
// LocalAlloc, GlobalAlloc, VirtualAlloc and their kin) is reached through a
// counting thunk while the watch lives. The thunk adds one to its counter and
// jumps on to the real function, so arguments, results and calling
// convention are untouched whatever the function's signature.
//
// Only the module's calls through its import address table are counted: an
// allocation made for the module by another DLL (the host, the sound
// library) is not the module's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/perf/import_slots.h"

namespace bench::perf {

class HeapWatch {
public:
    // Installs the thunks into `module`'s import address table. Throws Error
    // when the thunks cannot be made or a slot cannot be written.
    explicit HeapWatch(const Module& module);
    ~HeapWatch(); // puts every slot back
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

    // The heap functions the module imports and the watch counts, e.g.
    // "calloc of msvcrt.dll", in import order.
    std::vector<std::string> watched() const;

    // Every counter, in the order of watched(); subtract two readings to
    // count the calls in between.
    std::vector<uint32_t> reading() const;

    // The functions whose count grew from `before` to `after`, with the
    // growth: {"calloc of msvcrt.dll", 3}. Empty when nothing was called.
    std::vector<std::pair<std::string, uint32_t>> calls_between(const std::vector<uint32_t>& before,
                                                                const std::vector<uint32_t>& after) const;

private:
    struct Thunks;
    std::unique_ptr<Thunks> thunks_;
    std::vector<std::string> watched_;
    Redirections redirections_;
};

// The total of the calls from `before` to `after`.
uint64_t calls_in(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after);

// Whether `function` is one of the heap functions a watch counts.
bool is_heap_function(const pe::ImportedFunction& function);

} // namespace bench::perf
