// The heap watch and the import address table under it, on the fixture that
// allocates in update, draw and its mouse function, driven by the real host.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "bench/perf/heap_watch.h"
#include "loaded_gauge.h"

namespace {

using bench::perf::HeapWatch;
using bench::perf::ImportSlot;

const char* const fixture_path = PERFHEAPFIXTURE_MODULE_PATH;

const ImportSlot* find_slot(const std::vector<ImportSlot>& slots, const std::string& dll, const std::string& name) {
    for (const ImportSlot& slot : slots) {
        if (bench::perf::same_dll(slot.function.dll, dll) && slot.function.name == name) return &slot;
    }
    return nullptr;
}

TEST(ImportSlots, HoldTheAddressesTheLoaderBound) {
    gauge_test::LoadedGauge gauge(fixture_path);
    const std::vector<ImportSlot> slots = bench::perf::import_slots(*gauge.module);
    struct Case {
        const char* dll;
        const char* name;
    } cases[] = {{"msvcrt.dll", "malloc"}, {"msvcrt.dll", "free"}, {"kernel32.dll", "HeapAlloc"},
                 {"kernel32.dll", "HeapFree"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportSlot* slot = find_slot(slots, c.dll, c.name);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(*slot->word, reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(c.dll), c.name)));
    }
}

#ifdef VOSTREL_MODULE_PATH
TEST(ImportSlots, NameTheSoundOperationsByOrdinal) {
    gauge_test::LoadedGauge gauge(VOSTREL_MODULE_PATH);
    const std::vector<ImportSlot> slots = bench::perf::import_slots(*gauge.module);
    HMODULE audrel = GetModuleHandleA("Audrel.dll");
    ASSERT_NE(audrel, nullptr);
    for (uint32_t ordinal : {1u, 7u, 13u, 14u}) {
        SCOPED_TRACE(ordinal);
        auto it = std::find_if(slots.begin(), slots.end(), [&](const ImportSlot& s) {
            return bench::perf::same_dll(s.function.dll, "Audrel.dll") && s.function.ordinal == ordinal;
        });
        ASSERT_NE(it, slots.end());
        EXPECT_TRUE(it->function.name.empty());
        EXPECT_EQ(*it->word, reinterpret_cast<void*>(GetProcAddress(audrel, MAKEINTRESOURCEA(ordinal))));
    }
}
#endif

TEST(HeapWatch, CountsEveryHeapCallOfTheModuleExactly) {
    gauge_test::LoadedGauge gauge(fixture_path);
    HeapWatch watch(*gauge.module);
    const std::vector<uint32_t> start = watch.reading();
    for (int i = 0; i < 3; ++i) gauge.session->frame();
    const std::vector<uint32_t> after_frames = watch.reading();
    EXPECT_EQ(bench::perf::calls_in(start, after_frames), 12u);
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"HeapAlloc of KERNEL32.dll", 3}, {"HeapFree of KERNEL32.dll", 3},
        {"free of msvcrt.dll", 3}, {"malloc of msvcrt.dll", 3}};
    auto calls = watch.calls_between(start, after_frames);
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, expected);
    gauge.session->click(5, 5);
    EXPECT_EQ(bench::perf::calls_in(after_frames, watch.reading()), 2u);
}

TEST(HeapWatch, WatchesOnlyHeapFunctions) {
    gauge_test::LoadedGauge gauge(fixture_path);
    HeapWatch watch(*gauge.module);
    const std::vector<std::string> watched = watch.watched();
    EXPECT_NE(std::find(watched.begin(), watched.end(), "malloc of msvcrt.dll"), watched.end());
    EXPECT_NE(std::find(watched.begin(), watched.end(), "HeapAlloc of KERNEL32.dll"), watched.end());
    for (const std::string& label : watched) {
        EXPECT_EQ(label.find("strlen"), std::string::npos);
        EXPECT_EQ(label.find("GetProcAddress"), std::string::npos);
    }
}

TEST(HeapWatch, PutsEverySlotBack) {
    gauge_test::LoadedGauge gauge(fixture_path);
    std::vector<void*> before;
    for (const ImportSlot& slot : bench::perf::import_slots(*gauge.module)) before.push_back(*slot.word);
    {
        HeapWatch watch(*gauge.module);
        const ImportSlot* malloc_slot = find_slot(bench::perf::import_slots(*gauge.module), "msvcrt.dll", "malloc");
        ASSERT_NE(malloc_slot, nullptr);
        const auto real_malloc = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "malloc"));
        EXPECT_NE(*malloc_slot->word, real_malloc);
    }
    std::vector<void*> after;
    for (const ImportSlot& slot : bench::perf::import_slots(*gauge.module)) after.push_back(*slot.word);
    EXPECT_EQ(after, before);
    gauge.session->frame(); // the module still runs on the real functions
}

} // namespace
