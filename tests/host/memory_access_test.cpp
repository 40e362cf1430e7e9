// The host's test of memory a module points it at, on pages of each kind:
// what it says, and that it leaves every page as it found it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "bench/host/memory_access.h"

namespace {

constexpr size_t page = 4096;

// Two pages, the first read-write, the second as the case asks; freed at the end.
class TwoPages {
public:
    explicit TwoPages(DWORD second) {
        base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD before = 0;
        if (second == 0) {
            VirtualFree(base_ + page, page, MEM_DECOMMIT);
        } else {
            VirtualProtect(base_ + page, page, second, &before);
        }
    }
    ~TwoPages() { VirtualFree(base_, 0, MEM_RELEASE); }
    char* first() const { return base_; }
    char* second() const { return base_ + page; }

private:
    char* base_ = nullptr;
};

DWORD protection_of(const void* p) {
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(p, &info, sizeof info);
    return info.State == MEM_COMMIT ? info.Protect : 0;
}

TEST(MemoryAccess, EachKindOfPageIsJudgedAndLeftAsItWas) {
    struct Case {
        const char* name;
        DWORD second; // 0: reserved, not committed
        bool readable;
        bool writable;
    };
    const Case cases[] = {
        {"read-write", PAGE_READWRITE, true, true},
        {"read-only", PAGE_READONLY, true, false},
        {"execute-read", PAGE_EXECUTE_READ, true, false},
        {"execute-read-write", PAGE_EXECUTE_READWRITE, true, true},
        {"no access", PAGE_NOACCESS, false, false},
        {"guard", PAGE_READWRITE | PAGE_GUARD, false, false},
        {"reserved", 0, false, false},
    };
    for (const Case& c : cases) {
        TwoPages pages(c.second);
        pages.first()[page - 1] = 7;
        const DWORD before = protection_of(pages.second());
        EXPECT_EQ(bench::readable_memory(pages.second(), 8), c.readable) << c.name;
        EXPECT_EQ(bench::writable_memory(pages.second(), 8), c.writable) << c.name;
        EXPECT_EQ(bench::writable_memory(pages.second(), 0), c.writable) << c.name << ", no bytes";
        EXPECT_EQ(bench::writable_memory(pages.first() + page - 4, 8), c.writable) << c.name << ", from the page before";
        EXPECT_TRUE(bench::writable_memory(pages.first() + page - 8, 8)) << c.name << ", the page before alone";
        EXPECT_EQ(protection_of(pages.second()), before) << c.name;
        EXPECT_EQ(pages.first()[page - 1], 7) << c.name;
    }
}

TEST(MemoryAccess, NullAndWrappingRangesAreRefused) {
    char byte = 0;
    EXPECT_FALSE(bench::writable_memory(nullptr, 4));
    EXPECT_FALSE(bench::readable_memory(nullptr, 4));
    EXPECT_FALSE(bench::writable_memory(&byte, SIZE_MAX));
    EXPECT_TRUE(bench::writable_memory(&byte, 1));
}

// Below the committed end of the thread's stack lies its guard page, which
// the system would turn into stack on a write: refused, and not committed.
TEST(MemoryAccess, TheStackBelowItsCommittedEndIsRefusedAndNotGrown) {
    const auto stack_limit = [] {
        char* limit;
        asm volatile("movl %%fs:8, %0" : "=r"(limit)); // NT_TIB::StackLimit
        return limit;
    };
    char* const limit = stack_limit();
    EXPECT_FALSE(bench::writable_memory(limit - 16, 8));
    EXPECT_EQ(stack_limit(), limit);
    EXPECT_TRUE(bench::writable_memory(limit, 8));
}

} // namespace
