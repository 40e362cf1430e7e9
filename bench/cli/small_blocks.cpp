// The bench's own operator new and delete: blocks of up to 4 KB come from
// free lists of 16-byte size classes, larger ones from the C library.
//
// Every allocation of the bench went to the C library's heap, which is
// Wine's: a search that walks every free block of a range of sizes. A long
// stress run allocates and frees episodes of frames, their values and texts
// millions of times, and the heap's free blocks grew into lists long enough
// that a 10^7-frame run spent most of its time in that walk, a quarter of
// its first minutes' speed. A size class's blocks are reused as they are,
// so a block is found at once however long the run.
//
// Each block carries its class in the 8 bytes before it (0: the C
// library's), so that the C library's alignment of 8 is kept. Blocks of a
// class are never given back: a run holds at most what it held at once.
// The lists are shared by every thread of the bench, under one lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <windows.h>

namespace {

constexpr size_t header_bytes = 8;
constexpr size_t class_bytes = 16;
constexpr size_t largest_small_block = 4096;
constexpr size_t classes = largest_small_block / class_bytes + 1; // class 0: the C library's
constexpr size_t chunk_bytes = 256 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

FreeBlock* free_lists[classes] = {};
char* chunk_at = nullptr;
size_t chunk_left = 0;
std::atomic_flag lists_taken = ATOMIC_FLAG_INIT;

class ListsLock {
public:
    ListsLock() {
        for (unsigned spins = 0; lists_taken.test_and_set(std::memory_order_acquire); ++spins) {
            if (spins > 64) SwitchToThread();
        }
    }
    ~ListsLock() { lists_taken.clear(std::memory_order_release); }
    ListsLock(const ListsLock&) = delete;
    ListsLock& operator=(const ListsLock&) = delete;
};

void* with_header(void* block, uint32_t size_class) {
    *static_cast<uint32_t*>(block) = size_class;
    return static_cast<char*>(block) + header_bytes;
}

// A new block of `size_class` carved from the current chunk; null when the
// C library has no memory for a new chunk.
void* carved(uint32_t size_class) {
    const size_t bytes = header_bytes + size_t{size_class} * class_bytes;
    if (chunk_left < bytes) {
        chunk_at = static_cast<char*>(std::malloc(chunk_bytes)); // the rest of the old chunk stays unused
        chunk_left = chunk_at == nullptr ? 0 : chunk_bytes;
        if (chunk_at == nullptr) return nullptr;
    }
    void* block = chunk_at;
    chunk_at += bytes;
    chunk_left -= bytes;
    return block;
}

void* allocate(size_t size) noexcept {
    if (size == 0) size = 1;
    if (size > largest_small_block) {
        void* block = std::malloc(size + header_bytes);
        return block == nullptr ? nullptr : with_header(block, 0);
    }
    const auto size_class = static_cast<uint32_t>((size + class_bytes - 1) / class_bytes);
    void* block;
    {
        const ListsLock lock;
        FreeBlock*& list = free_lists[size_class];
        if (list != nullptr) {
            block = list;
            list = list->next;
        } else {
            block = carved(size_class);
        }
    }
    return block == nullptr ? nullptr : with_header(block, size_class);
}

void release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - header_bytes;
    const uint32_t size_class = *static_cast<const uint32_t*>(block);
    if (size_class == 0) {
        std::free(block);
        return;
    }
    const ListsLock lock;
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = free_lists[size_class];
    free_lists[size_class] = freed;
}

void* allocate_or_throw(size_t size) {
    void* block = allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

} // namespace

void* operator new(size_t size) { return allocate_or_throw(size); }
void* operator new[](size_t size) { return allocate_or_throw(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
