// The records, exports, imports and resources of the built module.
#include <cstring>
#include <map>
#include <set>

#include "audrel/wav_format.h"
#include "framework/host_image.h"
#include "tests/vostrel/vostrel_fixture.h"

using namespace vostrel_test;

namespace {

bool all_zero(const uint32_t* words, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (words[i] != 0) return false;
    return true;
}

// The imports of the mapped module: DLL name -> ordinals (by-ordinal entries)
// and names (by-name entries).
struct Imports {
    std::set<uint32_t> ordinals;
    std::set<std::string> names;
};

std::map<std::string, Imports> imports_of(HMODULE module) {
    auto* base = reinterpret_cast<const uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::map<std::string, Imports> result;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name != 0; ++d) {
        std::string dll = reinterpret_cast<const char*>(base + d->Name);
        Imports& imports = result[dll];
        auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk);
        for (; thunk->u1.AddressOfData != 0; ++thunk) {
            if (IMAGE_SNAP_BY_ORDINAL32(thunk->u1.Ordinal))
                imports.ordinals.insert(IMAGE_ORDINAL32(thunk->u1.Ordinal));
            else
                imports.names.insert(
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData)->Name);
        }
    }
    return result;
}

bool delay_imports_any(HMODULE module) {
    auto* base = reinterpret_cast<const uint8_t*>(module);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    return nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].Size != 0;
}

std::vector<uint8_t> resource_bytes(HMODULE module, const char* name, const char* type) {
    HRSRC found = FindResourceA(module, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    auto* data = static_cast<const uint8_t*>(LockResource(loaded));
    return {data, data + SizeofResource(module, found)};
}

} // namespace

TEST_P(VostrelTest, TheModuleRecordHoldsOneGaugeAndOneEmptyEntryForInitAndDeinit) {
    const GAUGESLINKAGE* linkage = module->linkage();
    EXPECT_EQ(linkage->module_id, 0x13u);
    EXPECT_NE(linkage->module_init, nullptr);
    EXPECT_EQ(linkage->module_deinit, linkage->module_init);
    EXPECT_EQ(linkage->module_flags, 0u);
    EXPECT_EQ(linkage->module_status, 0u);
    EXPECT_EQ(linkage->module_version, 0u);
    EXPECT_EQ(linkage->gauge_headers[0], gauge_);
    EXPECT_EQ(linkage->gauge_headers[1], nullptr);
    linkage->module_init();
    linkage->module_deinit();
    const IMPORT_TABLE* imports = module->import_table();
    EXPECT_EQ(imports->panels.id, 0x0Fu);
    EXPECT_EQ(imports->panels.table, host.services());
    EXPECT_EQ(imports->end.id, 0u);
    EXPECT_EQ(imports->end.table, nullptr);
}

TEST_P(VostrelTest, TheHeaderIsVersion700NamedOmbrevWithItsMouseTableAndCallback) {
    const auto* header = reinterpret_cast<const GAUGEHDR_700*>(gauge_);
    EXPECT_EQ(gauge_->gauge_header_version, 700u);
    EXPECT_STREQ(gauge_->gauge_name, "Ombrev");
    ASSERT_NE(gauge_->elements_list, nullptr);
    EXPECT_NE(gauge_->elements_list[0], nullptr);
    EXPECT_EQ(gauge_->elements_list[1], nullptr);
    for (const void* routine :
         {reinterpret_cast<const void*>(gauge_->query_routine), reinterpret_cast<const void*>(gauge_->install_routine),
          reinterpret_cast<const void*>(gauge_->initialize_routine),
          reinterpret_cast<const void*>(gauge_->update_routine), reinterpret_cast<const void*>(gauge_->generate_routine),
          reinterpret_cast<const void*>(gauge_->draw_routine), reinterpret_cast<const void*>(gauge_->kill_routine),
          reinterpret_cast<const void*>(gauge_->gauge_callback)})
        EXPECT_TRUE(module->holds_code(routine));
    EXPECT_EQ(gauge_->reserved, nullptr);
    EXPECT_EQ(gauge_->size_x_mm, 20u);
    EXPECT_TRUE(all_zero(gauge_->zero_words, 8));
    EXPECT_NE(gauge_->mouse_rect, nullptr);
    EXPECT_TRUE(all_zero(header->zero_tail, 8));
}

TEST_P(VostrelTest, ThreeBlackElementsAtTheCornerTheLastOneHidden) {
    struct Expected {
        GAUGE_ELEMENT_TYPE type;
        int32_t bitmap;
        uint32_t flags;
    };
    const Expected expected[] = {{ELEMENT_TYPE_STATIC_IMAGE, 4352, 0x3},
                                 {ELEMENT_TYPE_ICON, 4353, 0x3},
                                 {ELEMENT_TYPE_ICON, 4354, 0x40000003}};
    ELEMENT_HEADER* element = gauge_->elements_list[0];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->element_type, expected[i].type);
        EXPECT_EQ(element->resource_id, expected[i].bitmap);
        EXPECT_EQ(element->position.x, 0);
        EXPECT_EQ(element->position.y, 0);
        EXPECT_EQ(element->gauge_header, gauge_);
        EXPECT_EQ(element->failure_records, nullptr);
        EXPECT_EQ(element->image_flags, expected[i].flags);
        EXPECT_EQ(element->asi_flags, 0u);
        EXPECT_EQ(element->reserved, 0u);
        if (element->element_type == ELEMENT_TYPE_ICON) {
            const auto* icon = reinterpret_cast<const ELEMENT_ICON*>(element);
            EXPECT_EQ(icon->source_var.id, 0u);
            EXPECT_EQ(icon->callback, nullptr);
            EXPECT_EQ(icon->icon_count, 1u);
            EXPECT_TRUE(all_zero(icon->zero_words_a, 5));
            EXPECT_TRUE(all_zero(icon->zero_words_b, 4));
        } else {
            const auto* image = reinterpret_cast<const ELEMENT_STATIC_IMAGE_700*>(element);
            EXPECT_EQ(image->image_reference, nullptr);
            EXPECT_TRUE(all_zero(image->zero_tail, 8));
        }
        if (i < 2) {
            ASSERT_NE(element->next_list, nullptr);
            EXPECT_EQ(element->next_list[1], nullptr);
            element = element->next_list[0];
        } else {
            EXPECT_EQ(element->next_list, nullptr);
        }
    }
}

TEST_P(VostrelTest, TheGaugeDrawsBlackAndTheHiddenIconStaysHidden) {
    start();
    frame();
    std::vector<ELEMENT_HEADER*> elements = session->elements();
    ASSERT_EQ(elements.size(), 3u);
    const bench::Frame& picture = session->frame_buffer();
    EXPECT_EQ(picture.width, 29);
    EXPECT_EQ(picture.height, 29);
    for (uint32_t pixel : picture.pixels) ASSERT_EQ(pixel & 0xFFFFFF, 0u);
    EXPECT_EQ(elements[2]->image_flags, 0x40000003u);
    const auto* backdrop = reinterpret_cast<const ELEMENT_STATIC_IMAGE_700*>(elements[0]);
    const PIXPOINT* size = installed_image_size(*const_cast<ELEMENT_STATIC_IMAGE_700*>(backdrop));
    EXPECT_EQ(size->x, 29);
    EXPECT_EQ(size->y, 29);
}

TEST_P(VostrelTest, TheMouseTableIsOneParentWithOneChildThatCallsTheMouseFunction) {
    const MOUSERECT* table = gauge_->mouse_rect;
    struct Expected {
        MOUSE_RECT_TYPE type;
        MOUSE_BOX box;
        int32_t cursor;
        uint32_t flags;
        bool function;
    };
    const Expected expected[] = {
        {MOUSE_RECT_PARENT, {0, 0, 0, 0}, -1, 0, false},
        {MOUSE_RECT_CHILD, {0, 0, 43, 73}, 1, 0x20000000, true},
        {MOUSE_RECT_END_PARENT, {0, 0, 0, 0}, -1, 0, false},
        {MOUSE_RECT_EOL, {0, 0, 0, 0}, -1, 0, false},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(table[i].rect_type, expected[i].type);
        EXPECT_EQ(table[i].box.x, expected[i].box.x);
        EXPECT_EQ(table[i].box.y, expected[i].box.y);
        EXPECT_EQ(table[i].box.width, expected[i].box.width);
        EXPECT_EQ(table[i].box.height, expected[i].box.height);
        EXPECT_EQ(table[i].cursor, expected[i].cursor);
        EXPECT_EQ(table[i].help_id, 0u);
        EXPECT_EQ(table[i].mouse_flags, expected[i].flags);
        EXPECT_EQ(table[i].event_id, 0u);
        EXPECT_EQ(table[i].mouse_function != nullptr, expected[i].function);
        EXPECT_EQ(table[i].data, nullptr);
    }
}

TEST_P(VostrelTest, ItImportsTheFourSoundOperationsByOrdinalAndOtherwiseOnlySystemLibraries) {
    auto imports = imports_of(static_cast<HMODULE>(module->handle()));
    ASSERT_EQ(imports.count("Audrel.dll"), 1u);
    EXPECT_EQ(imports["Audrel.dll"].ordinals, (std::set<uint32_t>{1, 7, 13, 14}));
    EXPECT_TRUE(imports["Audrel.dll"].names.empty());
    for (const auto& [dll, unused] : imports) {
        if (dll != "Audrel.dll") {
            EXPECT_TRUE(bench::pe::is_windows_system_dll(dll)) << dll;
        }
    }
    EXPECT_FALSE(delay_imports_any(static_cast<HMODULE>(module->handle())));
}

TEST_P(VostrelTest, TheSevenBitmapsAre29By29At24BitsInOneColourEach) {
    struct Expected {
        int id;
        uint32_t rgb;
    };
    auto handle = static_cast<HMODULE>(module->handle());
    for (Expected e : {Expected{4352, 0x000000}, Expected{4353, 0x000000}, Expected{4354, 0x000000},
                       Expected{4357, 0x000000}, Expected{4358, 0xC0C0C0}, Expected{4359, 0x00FF00},
                       Expected{4360, 0xFF0000}}) {
        SCOPED_TRACE("bitmap " + std::to_string(e.id));
        std::vector<uint8_t> dib = resource_bytes(handle, MAKEINTRESOURCEA(e.id), MAKEINTRESOURCEA(2)); // RT_BITMAP
        ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER info;
        std::memcpy(&info, dib.data(), sizeof info);
        EXPECT_EQ(info.biWidth, 29);
        EXPECT_EQ(std::abs(info.biHeight), 29);
        EXPECT_EQ(info.biBitCount, 24);
        EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
        size_t stride = (29 * 3 + 3) / 4 * 4;
        ASSERT_GE(dib.size(), info.biSize + stride * 29);
        for (size_t y = 0; y < 29; ++y) {
            for (size_t x = 0; x < 29; ++x) {
                const uint8_t* p = dib.data() + info.biSize + y * stride + x * 3; // blue, green, red
                uint32_t rgb = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
                ASSERT_EQ(rgb, e.rgb) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST_P(VostrelTest, TheSixteenSoundResourcesHoldTheFourRecordingsInTheirFormats) {
    struct Recording {
        uint16_t bits;
        uint16_t channels;
        uint32_t rate;
        size_t data_bytes;
    };
    const Recording a{8, 1, 22050, 1914}, b{16, 1, 11025, 32996}, c{16, 2, 22050, 80764}, d{16, 1, 22050, 27312};
    const Recording* by_resource[17] = {nullptr, &a, &b, &c, &d, &d, &b, &c, &a, &d, &b, &c, &a, &a, &c, &b, &a};
    auto handle = static_cast<HMODULE>(module->handle());
    for (int n = 1; n <= 16; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "SOUND_OUTER%d", n);
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = resource_bytes(handle, name, "SOUND");
        audrel::PcmSound sound;
        ASSERT_EQ(audrel::parse_wav(bytes.data(), bytes.size(), sound), audrel::WavError::none);
        const Recording& r = *by_resource[n];
        EXPECT_EQ(sound.bits_per_sample, r.bits);
        EXPECT_EQ(sound.channels, r.channels);
        EXPECT_EQ(sound.sample_rate, r.rate);
        EXPECT_EQ(sound.frames() * r.channels * (r.bits / 8), r.data_bytes);
    }
    EXPECT_EQ(FindResourceA(handle, "SOUND_OUTER17", "SOUND"), nullptr);
    EXPECT_EQ(FindResourceA(handle, "SOUND_OUTER0", "SOUND"), nullptr);
}

TEST_P(VostrelTest, TheVersion700RoutinesNeverCallAMouseListService) {
    host.record_calls(true);
    session->start();
    frame({{13, 1}});
    session->kill();
    std::vector<std::string> services;
    for (const bench::ServiceCall& call : host.calls()) {
        if (call.into_module) continue;
        EXPECT_EQ(call.service.rfind("mouse_list", 0), std::string::npos) << call.service;
        if (call.service.rfind("element_list", 0) == 0) services.emplace_back(call.service);
    }
    EXPECT_EQ(services, (std::vector<std::string>{"element_list_query", "element_list_install",
                                                  "element_list_initialize", "element_list_update",
                                                  "element_list_generate", "element_list_plot",
                                                  "element_list_kill"}));
}

// Every VostrelTest (here and in the lifecycle and trigger tests) on each build.
INSTANTIATE_TEST_SUITE_P(Builds, VostrelTest, testing::ValuesIn(gauge_test::builds_of("Vostrel")), gauge_test::build_name);
