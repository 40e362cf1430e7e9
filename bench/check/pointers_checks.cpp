#include "bench/check/checks.h"

namespace bench::check {
namespace {

void check_pointers_inside(const Model& model, Sink& sink) {
    for (const records::Problem& bad : model.bad_pointers) {
        const bool code = bad.kind == records::PointerFault::not_code;
        sink.error(bad.where, bad.what,
                   code ? "Point it at a function of the module."
                        : "Point it at a record the module defines (the loader relocates such pointers), or NULL where the field allows it.");
    }
}

} // namespace

std::vector<CheckDefinition> pointers_checks() {
    return {
        {"pointers.inside-module",
         "Every pointer in the records lies inside the module's image with its whole record, and every function pointer in an "
         "executable section.",
         Needs::nothing, check_pointers_inside},
    };
}

} // namespace bench::check
