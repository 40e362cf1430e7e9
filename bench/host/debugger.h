// The bench under a debugger (gaugebench --debug starts it under gdb through
// winedbg). While one is attached:
//   - every module the host loads is announced to it through
//     gaugebench_debug_module_loaded(), a function the debugger breaks on to
//     read the module's debug information (NAME.gau.debug beside it) at the
//     address where the module really lies, relocated or not;
//   - every call into module code runs inside a frame of its own,
//     gaugebench_call_into_module(), whose arguments name the entry point
//     (which record of which gauge) and where the bench stands (the
//     scenario line, the frame), so that a backtrace says what the bench
//     was doing;
//   - no hang watch runs: a call stopped at a breakpoint is not a hang.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// True when a debugger is attached to the bench process. Asked once.
bool debugger_attached();

// Where the bench stands, for the module-call frames ("scenario line 12
// `click 32 40`, frame 3"); empty when nothing is said. Cheap when no
// debugger is attached.
void set_debug_position(const std::string& position);

// Where a module's debug information lies: NAME.gau.debug beside NAME.gau.
std::string debug_information_beside(const std::string& module_path);

// The Unix path of a file Wine can open (for a debugger that runs outside
// Wine), or empty.
std::string unix_file_name(const std::wstring& windows_path);

namespace detail {

// Announces the module at `handle`, whose file prefers `preferred_base`, to
// an attached debugger; writes one line to the standard error either way.
void announce_module_to_debugger(void* handle, uint32_t preferred_base, const std::string& path);

// Runs `thunk(call)` inside the named frame (see above).
void call_into_module_named(const std::string& entry_point, void (*thunk)(void*), void* call);

} // namespace detail
} // namespace bench
