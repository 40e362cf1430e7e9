#include "bench/check/checks.h"

namespace bench::check {
namespace {

// A host loads a module wherever its address space has room; without a base
// relocation table the loader cannot move it off its preferred base.
void check_image_relocatable(const Model& model, Sink& sink) {
    const records::ImageView& image = *model.memory;
    if (image.has_relocations()) return;
    sink.error("image > base relocation table",
               "is missing, so the module loads only at its preferred base " + hex(image.pe().image_base) +
                   " and fails in a host that already uses that address",
               "Link it as a DLL with its relocations (the linker's default; do not pass --disable-reloc-section "
               "or strip the .reloc section).");
}

} // namespace

std::vector<CheckDefinition> image_checks() {
    return {
        {"image.relocatable", "The module carries a base relocation table, so the loader can place it at any address.",
         Needs::nothing, check_image_relocatable},
    };
}

} // namespace bench::check
