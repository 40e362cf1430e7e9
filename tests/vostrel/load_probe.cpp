// Loads one gauge module the way a host does and says how it went, for tests
// that must load it in a process of its own, from a folder of their making.
//
//     vostrel_load_probe <module path>
//
// Exit code 0: loaded, and every import from Audrel.dll is bound to code
// inside the Audrel.dll that was loaded with it; 1: LoadLibrary failed
// (the Windows error is printed); 2: loaded, but some Audrel.dll import was
// bound elsewhere (a loader that fills missing imports with stubs).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool audrel_imports_bound_inside(HMODULE module) {
    HMODULE audrel = GetModuleHandleA("Audrel.dll");
    if (audrel == nullptr) return false;
    auto* audrel_base = reinterpret_cast<const uint8_t*>(audrel);
    auto* audrel_nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
        audrel_base + reinterpret_cast<const IMAGE_DOS_HEADER*>(audrel_base)->e_lfanew);
    uintptr_t low = reinterpret_cast<uintptr_t>(audrel_base);
    uintptr_t high = low + audrel_nt->OptionalHeader.SizeOfImage;

    auto* base = reinterpret_cast<const uint8_t*>(module);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name != 0; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "Audrel.dll") != 0) continue;
        for (auto* slot = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + d->FirstThunk); slot->u1.Function != 0;
             ++slot) {
            uintptr_t target = slot->u1.Function;
            if (target < low || target >= high) return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vostrel_load_probe <module path>\n");
        return 64;
    }
    HMODULE module = LoadLibraryA(argv[1]);
    if (module == nullptr) {
        std::printf("LoadLibrary failed with error %lu\n", GetLastError());
        return 1;
    }
    bool inside = audrel_imports_bound_inside(module);
    std::printf(inside ? "loaded\n" : "loaded with Audrel.dll imports bound outside Audrel.dll\n");
    return inside ? 0 : 2;
}
