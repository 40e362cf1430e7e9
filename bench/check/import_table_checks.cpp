#include "bench/check/checks.h"

#include <algorithm>

#include "bench/records/bounds.h"
#include "bench/records/labels.h"

namespace bench::check {
namespace {

std::string import_where(size_t index, const char* field) {
    return "ImportTable > " + records::entry_label(index) + " > " + field;
}

void check_import_panels_entry(const Model& model, Sink& sink) {
    if (model.imports.empty()) return; // unreadable: pointers.inside-module
    int panels_entries = 0;
    for (size_t i = 0; i < model.imports.size(); ++i) {
        const records::ImportEntry& entry = model.imports[i];
        if (entry.id == IMPORT_ID_END) break;
        if (entry.id != IMPORT_ID_PANELS) {
            sink.error(import_where(i, "id"), "is " + hex(entry.id) + ", an identifier for which the host fills in nothing",
                       "Remove the entry; a module imports only the panel services (0x0F).");
            continue;
        }
        if (++panels_entries > 1) {
            sink.error(import_where(i, "id"), "is 0x0F again; the panel services have one entry",
                       "Keep the first 0x0F entry and remove this one.");
        }
        if (entry.table != 0) {
            sink.error(import_where(i, "table"), "is " + hex(entry.table) + " in the file, not NULL; the host writes the services' address there",
                       "Leave the pointer NULL in the module: {IMPORT_ID_PANELS, nullptr}.");
        }
    }
    if (panels_entries == 0) {
        sink.error("ImportTable", "has no entry 0x0F, so the module never receives the host's panel services",
                   "Link framework/module.cpp, whose ImportTable is {0x0F, NULL} then {0, NULL}.");
    }
}

void check_import_terminated(const Model& model, Sink& sink) {
    if (model.imports.empty()) return; // unreadable: pointers.inside-module
    if (!model.imports_terminated()) {
        sink.error("ImportTable", model.imports_problem, "End the table with the entry {IMPORT_ID_END, nullptr}.");
        return;
    }
    const size_t end = model.imports.size() - 1;
    if (model.imports[end].table != 0) {
        sink.error(import_where(end, "table"), "is " + hex(model.imports[end].table) + " in the end entry, not NULL",
                   "Make the end entry {IMPORT_ID_END, nullptr}.");
    }
}

void check_import_writable(const Model& model, Sink& sink) {
    const uint32_t bytes = static_cast<uint32_t>(std::max<size_t>(model.imports.size(), 1) * sizeof(IMPORT_ENTRY));
    const uint32_t at = *model.import_table;
    if (model.memory->readable(at, bytes) && !model.memory->writable(at, bytes)) {
        sink.error("ImportTable", "lies in a read-only section (" + model.memory->describe(at) + "), but the host writes the services' address into it",
                   "Define ImportTable without const, so that it lands in a writable data section.");
    }
}

} // namespace

std::vector<CheckDefinition> import_table_checks() {
    return {
        {"import-table.panels-entry",
         "`ImportTable` has exactly one live entry, identifier 0x0F (the panel services) with a NULL pointer.", Needs::import_table,
         check_import_panels_entry},
        {"import-table.terminated", "`ImportTable` ends with the end entry {0, NULL} within " + std::to_string(records::max_import_entries) + " entries.", Needs::import_table,
         check_import_terminated},
        {"import-table.writable", "`ImportTable` lies in a writable section, since the host writes its services' address there.",
         Needs::import_table, check_import_writable},
    };
}

} // namespace bench::check
