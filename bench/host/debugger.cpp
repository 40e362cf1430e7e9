// The bench's side of a debugging session (debugger.h). The names with C
// linkage are what the launcher's gdb commands (tools/gaugebench_debug.py)
// break on and read; they must keep their names.
#include "bench/host/debugger.h"

#include <windows.h>

#include <filesystem>
#include <iostream>

#include "bench/tool/text.h"

extern "C" {
// The module just loaded: its debug information's Unix path (for gdb, which
// runs outside Wine) and how far it lies from its preferred base.
__attribute__((used)) const char* volatile gaugebench_debug_symbols = "";
__attribute__((used)) volatile int32_t gaugebench_debug_offset = 0;

// The debugger breaks here, reads the two variables above and continues.
__attribute__((noinline, used)) void gaugebench_debug_module_loaded() { asm volatile(""); }

// One frame under every call into module code. The arguments stay readable
// in any frame below it: they are copied into volatile locals.
__attribute__((noinline, used)) void gaugebench_call_into_module(const char* entry_point, const char* bench_position,
                                                                 void (*thunk)(void*), void* call) {
    const char* volatile what = entry_point;
    const char* volatile where = bench_position;
    thunk(call);
    asm volatile("" : : "r"(what), "r"(where));
}
}

namespace bench {
namespace {

std::string& position() {
    static std::string text;
    return text;
}

} // namespace

std::string unix_file_name(const std::wstring& windows_path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    static const FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    static const auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(found));
    if (to_unix == nullptr) return {};
    char* unix = to_unix(windows_path.c_str());
    if (unix == nullptr) return {};
    std::string result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

bool debugger_attached() {
    static const bool attached = IsDebuggerPresent() != 0;
    return attached;
}

std::string debug_information_beside(const std::string& module_path) { return module_path + ".debug"; }

void set_debug_position(const std::string& text) {
    if (debugger_attached()) position() = text;
}

namespace detail {

void announce_module_to_debugger(void* handle, uint32_t preferred_base, const std::string& path) {
    if (!debugger_attached()) return;
    wchar_t file[MAX_PATH];
    const DWORD n = GetModuleFileNameW(static_cast<HMODULE>(handle), file, MAX_PATH);
    const std::string module_unix = n != 0 ? unix_file_name(std::wstring(file, n)) : std::string();
    const std::string symbols = module_unix.empty() ? std::string() : debug_information_beside(module_unix);
    const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    std::error_code ec;
    if (symbols.empty() || !std::filesystem::is_regular_file(std::filesystem::u8path(debug_information_beside(path)), ec)) {
        std::cerr << "gaugebench: debug: " << path << " is loaded at " << tool::hex(base) << ", but " << path
                  << ".debug, its debug information, is not beside it, so the debugger knows none of its "
                     "functions; build the module with the kit's add_gauge_module(), which writes it.\n";
        return;
    }
    std::cerr << "gaugebench: debug: " << path << " is loaded at " << tool::hex(base)
              << (base == preferred_base ? std::string(" (its preferred base)")
                                         : " (relocated from " + tool::hex(preferred_base) + ")")
              << "; the debugger reads its functions from " << path << ".debug\n";
    static std::string announced;
    announced = symbols;
    gaugebench_debug_symbols = announced.c_str();
    gaugebench_debug_offset = static_cast<int32_t>(base - preferred_base); // gdb adds it as a signed number
    gaugebench_debug_module_loaded();
}

void call_into_module_named(const std::string& entry_point, void (*thunk)(void*), void* call) {
    gaugebench_call_into_module(entry_point.c_str(), position().c_str(), thunk, call);
}

} // namespace detail
} // namespace bench
