#include "bench/perf/heap_watch.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

namespace bench::perf {
namespace {

// The heap functions of the C runtimes (msvcrt and the universal CRT's heap
// API set), the C++ operators new and delete as msvcrt exports them, and the
// kernel's heap, local, global and virtual memory functions.
constexpr std::string_view c_runtime_dlls[] = {"msvcrt.dll", "ucrtbase.dll", "api-ms-win-crt-heap-l1-1-0.dll"};
constexpr std::string_view c_runtime_heap_functions[] = {
    "malloc", "calloc", "realloc", "free", "_recalloc", "_expand",
    "_aligned_malloc", "_aligned_realloc", "_aligned_free", "_strdup", "strdup", "_wcsdup",
    "??2@YAPAXI@Z", "??_U@YAPAXI@Z", "??3@YAXPAX@Z", "??_V@YAXPAX@Z", // new, new[], delete, delete[]
};
constexpr std::string_view kernel_dlls[] = {"kernel32.dll", "kernelbase.dll"};
constexpr std::string_view kernel_heap_functions[] = {
    "HeapAlloc", "HeapReAlloc", "HeapFree", "LocalAlloc", "LocalReAlloc", "LocalFree",
    "GlobalAlloc", "GlobalReAlloc", "GlobalFree", "VirtualAlloc", "VirtualFree",
};

template <size_t N>
bool names_dll(const std::string_view (&dlls)[N], const std::string& dll) {
    return std::any_of(std::begin(dlls), std::end(dlls),
                       [&](std::string_view d) { return same_dll(std::string(d), dll); });
}

template <size_t N>
bool holds(const std::string_view (&names)[N], const std::string& name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// One thunk: `inc dword [counter]` then `jmp dword [original]`.
constexpr size_t thunk_bytes = 16;
constexpr size_t max_thunks = 4096 / thunk_bytes;

void put_thunk(uint8_t* code, const uint32_t* counter, void* const* original) {
    const auto counter_address = reinterpret_cast<uint32_t>(counter);
    const auto original_address = reinterpret_cast<uint32_t>(original);
    code[0] = 0xFF; // inc r/m32, /0
    code[1] = 0x05; // [disp32]
    std::memcpy(code + 2, &counter_address, 4);
    code[6] = 0xFF; // jmp r/m32, /4
    code[7] = 0x25; // [disp32]
    std::memcpy(code + 8, &original_address, 4);
    std::memset(code + 12, 0xCC, thunk_bytes - 12);
}

} // namespace

bool is_heap_function(const pe::ImportedFunction& function) {
    if (function.name.empty()) return false;
    return (names_dll(c_runtime_dlls, function.dll) && holds(c_runtime_heap_functions, function.name)) ||
           (names_dll(kernel_dlls, function.dll) && holds(kernel_heap_functions, function.name));
}

// The thunks' code lives in a page of its own that may be executed; their
// counters and the real functions' addresses live here.
struct HeapWatch::Thunks {
    uint8_t* code = nullptr;
    std::array<uint32_t, max_thunks> counters{};
    std::array<void*, max_thunks> originals{};
    size_t used = 0;

    Thunks() {
        code = static_cast<uint8_t*>(VirtualAlloc(nullptr, max_thunks * thunk_bytes, MEM_COMMIT | MEM_RESERVE,
                                                  PAGE_EXECUTE_READWRITE));
        if (code == nullptr) throw Error("the bench could not make executable memory for its heap counters.");
    }
    ~Thunks() { VirtualFree(code, 0, MEM_RELEASE); }

    // A thunk counting calls of `original`; its entry point.
    void* add(void* original) {
        if (used == max_thunks) throw Error("the module imports more heap functions than the bench can count.");
        originals[used] = original;
        uint8_t* entry = code + used * thunk_bytes;
        put_thunk(entry, &counters[used], &originals[used]);
        FlushInstructionCache(GetCurrentProcess(), entry, thunk_bytes);
        ++used;
        return entry;
    }
};

HeapWatch::HeapWatch(const Module& module) : thunks_(std::make_unique<Thunks>()) {
    for (const ImportSlot& slot : import_slots(module)) {
        if (!is_heap_function(slot.function)) continue;
        // The thunk must know the real function before the slot leads to it.
        void* entry = thunks_->add(*slot.word);
        redirections_.redirect(slot, entry);
        watched_.push_back(import_label(slot.function));
    }
}

HeapWatch::~HeapWatch() { redirections_.restore(); }

std::vector<std::string> HeapWatch::watched() const { return watched_; }

std::vector<uint32_t> HeapWatch::reading() const {
    return std::vector<uint32_t>(thunks_->counters.begin(), thunks_->counters.begin() + thunks_->used);
}

std::vector<std::pair<std::string, uint32_t>> HeapWatch::calls_between(const std::vector<uint32_t>& before,
                                                                       const std::vector<uint32_t>& after) const {
    std::vector<std::pair<std::string, uint32_t>> calls;
    for (size_t i = 0; i < watched_.size() && i < before.size() && i < after.size(); ++i) {
        if (after[i] != before[i]) calls.emplace_back(watched_[i], after[i] - before[i]);
    }
    return calls;
}

uint64_t calls_in(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
    uint64_t total = 0;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) total += after[i] - before[i];
    return total;
}

} // namespace bench::perf
