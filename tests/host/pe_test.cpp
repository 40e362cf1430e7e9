// The fixture modules' PE tables, read with the bench's own parser: the mapped
// image's exports are the file's; imports from Windows system DLLs only; the
// library entry returning 1; and damaged files that never crash the parser.
// The export rule itself is checked on every module in tests/modules.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host_test_support.h"

namespace host_test {
namespace {

const char* const fixture_modules[] = {"Fixture610.gau", "Fixture700.gau"};

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> export_names(const bench::pe::Image& image) {
    std::vector<std::string> names;
    for (const auto& e : image.exports) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PeImage, MappedImageHasTheFilesExports) {
    bench::Host host;
    for (const char* file : fixture_modules) {
        SCOPED_TRACE(file);
        std::string error;
        auto from_file = bench::pe::read_file(test_module(file), error);
        ASSERT_TRUE(from_file) << error;
        auto module = load_test_module(file);
        ASSERT_TRUE(module);
        const bench::pe::Image& mapped = module->image();
        EXPECT_EQ(export_names(mapped), export_names(*from_file));
        EXPECT_EQ(mapped.entry_point_rva, from_file->entry_point_rva);
        const auto base = reinterpret_cast<uintptr_t>(module->handle());
        for (const auto& e : mapped.exports) {
            const void* address = reinterpret_cast<const void*>(base + e.rva);
            EXPECT_EQ(address, e.name == "Linkage" ? static_cast<const void*>(module->linkage())
                                                   : static_cast<const void*>(module->import_table()));
        }
    }
}

// A module needs no import at all (the framework calls no C library
// function); what it does import must be a Windows system DLL.
TEST(PeImage, ModulesImportOnlyWindowsSystemDlls) {
    for (const char* file : fixture_modules) {
        SCOPED_TRACE(file);
        std::string error;
        auto image = bench::pe::read_file(test_module(file), error);
        ASSERT_TRUE(image) << error;
        for (const std::string& dll : image->imported_dlls) EXPECT_TRUE(bench::pe::is_windows_system_dll(dll)) << dll;
    }
}

// This test program imports from KERNEL32.dll, as every MinGW program does.
TEST(PeImage, ImportedDllsAreReadByName) {
    char own_path[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameA(nullptr, own_path, sizeof own_path), 0u);
    std::string error;
    auto image = bench::pe::read_file(own_path, error);
    ASSERT_TRUE(image) << error;
    const auto& dlls = image->imported_dlls;
    EXPECT_NE(std::find(dlls.begin(), dlls.end(), "KERNEL32.dll"), dlls.end());
}

TEST(PeImage, SystemDllListKnowsTheSystemAndNothingElse) {
    for (const char* dll : {"KERNEL32.dll", "kernel32.dll", "msvcrt.dll", "USER32.dll", "GDI32.dll", "ADVAPI32.dll",
                            "api-ms-win-crt-runtime-l1-1-0.dll"}) {
        EXPECT_TRUE(bench::pe::is_windows_system_dll(dll)) << dll;
    }
    for (const char* dll : {"Audrel.dll", "libgcc_s_dw2-1.dll", "libstdc++-6.dll", "libwinpthread-1.dll",
                            "kernel32.dll.evil", ""}) {
        EXPECT_FALSE(bench::pe::is_windows_system_dll(dll)) << dll;
    }
}

TEST(PeImage, DamagedFilesGiveASentenceNeverACrash) {
    const std::vector<uint8_t> good = file_bytes(test_module("Fixture610.gau"));
    ASSERT_GT(good.size(), 4096u);
    std::string error;
    for (size_t cut = 0; cut < good.size(); cut += cut < 1024 ? 3 : 97) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
        if (!bench::pe::parse_file(bytes, "cut.gau", error)) {
            EXPECT_EQ(error.rfind("cut.gau is not a Windows DLL: ", 0), 0u) << error;
        }
    }
    for (size_t at = 0; at < 1024; ++at) {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= 0xFF;
        bench::pe::parse_file(bytes, "flipped.gau", error); // must return, whatever it finds
    }
    EXPECT_FALSE(bench::pe::parse_file({}, "empty.gau", error));
    EXPECT_EQ(error, "empty.gau is not a Windows DLL: it has no MZ header.");
}

// The library entry (the C runtime's start-up around the module's DllMain)
// returns 1 for every reason. Process attach is LoadLibrary succeeding; the
// other three are called by hand on a private copy, so no other test shares
// the module whose run time detach shuts down.
TEST(LibraryEntry, ReturnsOneForEveryReason) {
    using Entry = BOOL(WINAPI*)(HINSTANCE, DWORD, void*);
    for (const char* file : fixture_modules) {
        SCOPED_TRACE(file);
        const std::string copy = test_module(std::string("entry_copy_") + file);
        std::filesystem::copy_file(test_module(file), copy, std::filesystem::copy_options::overwrite_existing);
        HMODULE handle = LoadLibraryA(copy.c_str());
        ASSERT_NE(handle, nullptr) << "process attach did not return 1";
        std::string error;
        auto image = bench::pe::parse_mapped(handle, copy, error);
        ASSERT_TRUE(image) << error;
        ASSERT_NE(image->entry_point_rva, 0u);
        auto entry = reinterpret_cast<Entry>(reinterpret_cast<uintptr_t>(handle) + image->entry_point_rva);
        EXPECT_EQ(entry(handle, DLL_THREAD_ATTACH, nullptr), 1);
        EXPECT_EQ(entry(handle, DLL_THREAD_DETACH, nullptr), 1);
        EXPECT_EQ(entry(handle, DLL_PROCESS_DETACH, nullptr), 1);
        FreeLibrary(handle);
        std::filesystem::remove(copy);
    }
}

DWORD WINAPI idle_thread(void*) { return 0; }

TEST(LibraryEntry, ThreadsComingAndGoingLeaveALoadedModuleWorking) {
    bench::Host host;
    auto module = load_test_module("Fixture610.gau");
    ASSERT_TRUE(module);
    host.attach(*module);
    HANDLE thread = CreateThread(nullptr, 0, idle_thread, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    bench::GaugeSession session(host, *module, module->gauge());
    session.start();
    session.frame();
    EXPECT_EQ(session.frame_buffer().width, fixture::root_610_width);
}

} // namespace
} // namespace host_test
