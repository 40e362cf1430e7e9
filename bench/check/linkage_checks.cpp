#include "bench/check/checks.h"

#include <algorithm>
#include <cstring>

#include "bench/records/bounds.h"

namespace bench::check {
namespace {

// The fixed words of Linkage as read; the gauge-header list is not among them.
GAUGESLINKAGE fixed_words(const Model& model) {
    GAUGESLINKAGE linkage{};
    std::memcpy(&linkage, model.linkage_words.data(), std::min(model.linkage_words.size() * 4, sizeof linkage));
    return linkage;
}

void check_linkage_module_id(const Model& model, Sink& sink) {
    const uint32_t id = fixed_words(model).module_id;
    if (id != GAUGE_MODULE_ID) {
        sink.error("Linkage > module_id", "is " + hex(id) + ", not " + hex(GAUGE_MODULE_ID) + ", so the host does not take the library for a gauge module",
                   "Set module_id to GAUGE_MODULE_ID (0x13).");
    }
}

void check_linkage_entries(const Model& model, Sink& sink) {
    const GAUGESLINKAGE linkage = fixed_words(model);
    const std::pair<const char*, PMODULE_ENTRY> entries[] = {{"module_init", linkage.module_init},
                                                             {"module_deinit", linkage.module_deinit}};
    for (const auto& [field, value] : entries) {
        if (value == nullptr) {
            sink.error(std::string("Linkage > ") + field, "is NULL, but a host may call the module's init and deinit entries",
                       std::string("Point it at the module's empty ") + field + " function (framework/module.h).");
        }
    }
}

void check_linkage_flags_zero(const Model& model, Sink& sink) {
    const GAUGESLINKAGE linkage = fixed_words(model);
    const std::pair<const char*, uint32_t> words[] = {{"module_flags", linkage.module_flags},
                                                      {"module_status", linkage.module_status},
                                                      {"module_version", linkage.module_version}};
    for (const auto& [field, value] : words) {
        if (value != 0) {
            sink.error(std::string("Linkage > ") + field, "is " + hex(value) + ", not 0; its meaning is the host's",
                       std::string("Set ") + field + " to 0.");
        }
    }
}

void check_linkage_gauge_list_terminated(const Model& model, Sink& sink) {
    if (model.gauge_list && !model.gauge_list->terminated()) {
        sink.error(model.gauge_list->where, model.gauge_list->problem,
                   "End the list with a NULL pointer after the last header: .gauge_headers = {&my_gauge_header, nullptr}.");
    }
}

void check_linkage_gauge_list_not_empty(const Model& model, Sink& sink) {
    if (model.gauge_list && model.gauge_list->terminated() && model.gauge_list->entries.empty()) {
        sink.error(model.gauge_list->where, "holds only its NULL terminator, so the module offers no gauge",
                   "Put the gauge's header before the NULL: .gauge_headers = {&my_gauge_header, nullptr}.");
    }
}

} // namespace

std::vector<CheckDefinition> linkage_checks() {
    return {
        {"linkage.module-id", "`Linkage` begins with the module identifier " + hex(GAUGE_MODULE_ID) + ".", Needs::linkage, check_linkage_module_id},
        {"linkage.init-deinit", "`Linkage` names a module init and a module deinit function.", Needs::linkage, check_linkage_entries},
        {"linkage.flags-zero", "`Linkage`'s module flags, status and version words are 0.", Needs::linkage, check_linkage_flags_zero},
        {"linkage.gauge-list-terminated", "`Linkage`'s gauge-header list ends with a NULL pointer within " + std::to_string(records::max_gauges) + " entries.", Needs::linkage,
         check_linkage_gauge_list_terminated},
        {"linkage.gauge-list-not-empty", "`Linkage`'s gauge-header list names at least one gauge.", Needs::linkage,
         check_linkage_gauge_list_not_empty},
    };
}

} // namespace bench::check
