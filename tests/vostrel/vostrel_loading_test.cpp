// Vostrel.gau binds Audrel.dll when it is loaded: copies of the module in
// folders of their own, with the real library, without it, and with one that
// lacks an ordinal, loaded by a probe process started in each folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/vostrel/vostrel_fixture.h"

using vostrel_test::windows_path;

namespace {

bool running_under_wine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// A fresh folder holding the probe, a copy of the module under test as
// Vostrel.gau and, if given, a copy of `audrel` as Audrel.dll.
std::string make_folder(const char* name, const std::string& module, const std::string& audrel) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "vostrel_load_" + name + "_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    DeleteFileA((folder + "\\Audrel.dll").c_str());
    EXPECT_TRUE(CopyFileA(windows_path(module).c_str(), (folder + "\\Vostrel.gau").c_str(), FALSE));
    EXPECT_TRUE(CopyFileA(windows_path(LOAD_PROBE_PATH).c_str(), (folder + "\\probe.exe").c_str(), FALSE));
    if (!audrel.empty()) {
        EXPECT_TRUE(CopyFileA(windows_path(audrel).c_str(), (folder + "\\Audrel.dll").c_str(), FALSE));
    }
    return folder;
}

// Runs the probe on the folder's Vostrel.gau; its exit code.
DWORD probe(const std::string& folder) {
    std::string command = "\"" + folder + "\\probe.exe\" \"" + folder + "\\Vostrel.gau\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string writable = command;
    if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        ADD_FAILURE() << "The probe could not be started: " << command;
        return 99;
    }
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 99;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

class VostrelLoading : public testing::TestWithParam<gauge_test::ModuleBuild> {
protected:
    std::string make_folder(const char* name, const std::string& audrel) { return ::make_folder(name, GetParam().path, audrel); }
};

} // namespace

TEST_P(VostrelLoading, LoadsBesideTheRealAudrel) {
    EXPECT_EQ(probe(make_folder("real", AUDREL_DLL_PATH)), 0u);
}

TEST_P(VostrelLoading, DoesNotLoadWithoutAudrel) {
    EXPECT_EQ(probe(make_folder("missing", "")), 1u);
}

// Windows refuses a module whose import names an ordinal that the DLL lacks.
// Wine's loader instead binds such an import to a stub of its own and loads
// the module; there the probe shows the ordinal was found missing at load
// (the import is bound outside Audrel.dll), which is as close as Wine comes.
TEST_P(VostrelLoading, DoesNotLoadWithAnAudrelThatLacksAnOrdinal) {
    DWORD code = probe(make_folder("stub", AUDREL_STUB_PATH));
    if (running_under_wine())
        EXPECT_EQ(code, 2u) << "under Wine the missing ordinal must be bound to Wine's stub";
    else
        EXPECT_EQ(code, 1u);
}

INSTANTIATE_TEST_SUITE_P(Builds, VostrelLoading, testing::ValuesIn(gauge_test::builds_of("Vostrel")), gauge_test::build_name);
