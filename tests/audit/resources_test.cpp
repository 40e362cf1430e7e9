// The resources of the four built modules: exactly the bitmaps (and, in
// Vostrel, the "SOUND" resources) that the gauges name, with the sizes,
// depths, palettes and colours that the gauges are drawn from.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

#include "bench/host/gauge_host.h"

namespace {

struct Resource {
    std::string type, name;
    WORD language;
    bool operator<(const Resource& o) const {
        return std::tie(type, name, language) < std::tie(o.type, o.name, o.language);
    }
};

std::string resource_name(LPCSTR name) {
    return IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<uintptr_t>(name)) : std::string(name);
}

struct Enumeration {
    std::vector<Resource> found;
    std::string type, name;
};

BOOL CALLBACK on_language(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) {
    auto* e = reinterpret_cast<Enumeration*>(param);
    e->found.push_back({e->type, e->name, language});
    return TRUE;
}
BOOL CALLBACK on_name(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
    auto* e = reinterpret_cast<Enumeration*>(param);
    e->name = resource_name(name);
    EnumResourceLanguagesA(module, type, name, on_language, param);
    return TRUE;
}
BOOL CALLBACK on_type(HMODULE module, LPSTR type, LONG_PTR param) {
    auto* e = reinterpret_cast<Enumeration*>(param);
    e->type = resource_name(type);
    EnumResourceNamesA(module, type, on_name, param);
    return TRUE;
}

std::vector<Resource> resources_of(HMODULE module) {
    Enumeration e;
    EnumResourceTypesA(module, on_type, reinterpret_cast<LONG_PTR>(&e));
    return e.found;
}

// A bitmap resource's header and its pixels as 0xRRGGBB, top row first.
struct Dib {
    BITMAPINFOHEADER info{};
    uint32_t palette_entries = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * info.biWidth + x]; }
};

Dib read_dib(HMODULE module, int id) {
    Dib dib;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2)); // RT_BITMAP
    if (found == nullptr) return dib;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    const DWORD size = SizeofResource(module, found);
    if (size < sizeof(BITMAPINFOHEADER)) return dib;
    std::memcpy(&dib.info, bytes, sizeof dib.info);
    const int width = dib.info.biWidth, height = std::abs(dib.info.biHeight), bits = dib.info.biBitCount;
    dib.palette_entries = bits <= 8 ? (dib.info.biClrUsed != 0 ? dib.info.biClrUsed : 1u << bits) : 0;
    const uint8_t* palette = bytes + dib.info.biSize;
    const uint8_t* rows = palette + 4 * dib.palette_entries;
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    if (width <= 0 || (bits != 8 && bits != 24) || rows + stride * height > bytes + size) return dib;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows + stride * (dib.info.biHeight > 0 ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* bgr = bits == 8 ? palette + 4 * row[x] : row + 3 * x;
            dib.pixels.push_back((uint32_t{bgr[2]} << 16) | (uint32_t{bgr[1]} << 8) | bgr[0]);
        }
    }
    return dib;
}

struct ExpectedBitmap {
    int id;
    int width, height;
    int bits;
};

class ModuleResources : public ::testing::Test {
protected:
    HMODULE load(const char* path) {
        std::string error;
        module = bench::Module::load(path, error);
        EXPECT_TRUE(module) << error;
        return module ? static_cast<HMODULE>(module->handle()) : nullptr;
    }

    // The bitmaps have the size and depth given, no compression, and a full
    // 256-entry palette at 8 bits; the module carries no other resource than
    // these bitmaps and `others`.
    void expect_exactly(HMODULE handle, const std::vector<ExpectedBitmap>& bitmaps, std::set<std::string> others = {}) {
        std::set<std::string> expected = std::move(others);
        for (const ExpectedBitmap& b : bitmaps) {
            SCOPED_TRACE("bitmap " + std::to_string(b.id));
            expected.insert("2/" + std::to_string(b.id));
            Dib dib = read_dib(handle, b.id);
            EXPECT_EQ(dib.info.biWidth, b.width);
            EXPECT_EQ(std::abs(dib.info.biHeight), b.height);
            EXPECT_EQ(dib.info.biBitCount, b.bits);
            EXPECT_EQ(dib.info.biCompression, static_cast<DWORD>(BI_RGB));
            EXPECT_EQ(dib.palette_entries, b.bits == 8 ? 256u : 0u);
            ASSERT_EQ(dib.pixels.size(), static_cast<size_t>(b.width) * b.height);
        }
        std::set<std::string> found;
        for (const Resource& r : resources_of(handle)) found.insert(r.type + "/" + r.name);
        EXPECT_EQ(found, expected);
    }

    std::unique_ptr<bench::Module> module;
};

void expect_black_corners(HMODULE handle, int id) {
    Dib dib = read_dib(handle, id);
    ASSERT_FALSE(dib.pixels.empty());
    const int w = dib.info.biWidth, h = std::abs(dib.info.biHeight);
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        EXPECT_EQ(dib.at(x, y), 0u) << "bitmap " << id << " pixel " << x << "," << y << " is not black";
}

TEST_F(ModuleResources, DravonCarriesTheTwoSwitchBitmaps) {
    HMODULE handle = load(DRAVON_MODULE_PATH);
    ASSERT_NE(handle, nullptr);
    expect_exactly(handle, {{100, 29, 26, 8}, {200, 29, 26, 8}});
    for (int id : {100, 200}) expect_black_corners(handle, id);
}

TEST_F(ModuleResources, BrenlowCarriesTheSlotAndTheHandle) {
    HMODULE handle = load(BRENLOW_MODULE_PATH);
    ASSERT_NE(handle, nullptr);
    expect_exactly(handle, {{4096, 82, 227, 8}, {8192, 67, 49, 8}});
    for (int id : {4096, 8192}) expect_black_corners(handle, id);
}

// 21 bitmaps in language 1033 (English, United States); each legend is white
// or green letters anti-aliased into a black ground.
TEST_F(ModuleResources, QuellanCarriesTheFaceAndTwentyLegendsInLanguage1033) {
    HMODULE handle = load(QUELLAN_MODULE_PATH);
    ASSERT_NE(handle, nullptr);
    std::vector<ExpectedBitmap> bitmaps = {{256, 285, 240, 8}};
    for (int k = 0; k < 10; ++k) {
        bitmaps.push_back({4096 + 16 * k, 33, 15, 8});
        bitmaps.push_back({8192 + 16 * k, 33, 15, 8});
    }
    expect_exactly(handle, bitmaps);
    for (const Resource& r : resources_of(handle)) EXPECT_EQ(r.language, 1033) << "resource " << r.name;
    for (int k = 0; k < 10; ++k) {
        for (bool green : {false, true}) {
            const int id = (green ? 8192 : 4096) + 16 * k;
            SCOPED_TRACE("legend bitmap " + std::to_string(id));
            Dib dib = read_dib(handle, id);
            uint32_t brightest = 0;
            for (uint32_t rgb : dib.pixels) {
                const uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
                if (green)
                    ASSERT_TRUE(r == 0 && b == 0) << "pixel " << std::hex << rgb << " is not a green";
                else
                    ASSERT_TRUE(r == g && g == b) << "pixel " << std::hex << rgb << " is not a grey";
                brightest = std::max(brightest, g);
            }
            EXPECT_EQ(brightest, 255u) << "the letters do not reach full white or green";
            EXPECT_EQ(dib.at(0, 0), 0u) << "the ground is not black";
        }
    }
}

TEST_F(ModuleResources, VostrelCarriesSevenBitmapsAndSixteenSounds) {
    HMODULE handle = load(VOSTREL_MODULE_PATH);
    ASSERT_NE(handle, nullptr);
    std::set<std::string> sounds;
    for (int n = 1; n <= 16; ++n) sounds.insert("SOUND/SOUND_OUTER" + std::to_string(n));
    std::vector<ExpectedBitmap> bitmaps;
    for (int id : {4352, 4353, 4354, 4357, 4358, 4359, 4360}) bitmaps.push_back({id, 29, 29, 24});
    expect_exactly(handle, bitmaps, sounds);
}

} // namespace
