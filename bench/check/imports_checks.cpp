#include "bench/check/checks.h"

namespace bench::check {
namespace {

// A DLL no host gives a gauge cannot be found when the host loads it.
void check_imports_available(const Model& model, Sink& sink) {
    for (const std::string& dll : model.memory->pe().imported_dlls) {
        if (pe::is_windows_system_dll(dll) || pe::is_kit_library(dll)) continue;
        sink.error("imports > \"" + dll + "\"",
                   "is neither a Windows system DLL nor a library of the kit (Audrel.dll), so no host has it to give "
                   "the module",
                   pe::link_statically_fix);
    }
}

} // namespace

std::vector<CheckDefinition> imports_checks() {
    return {
        {"imports.available-to-the-host",
         "The module imports only Windows system DLLs and the kit's libraries (Audrel.dll); a runtime it needs is linked "
         "in statically.",
         Needs::nothing, check_imports_available},
    };
}

} // namespace bench::check
