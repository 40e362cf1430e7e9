#include "bench/check/checks.h"

#include "framework/coverage.h"

namespace bench::check {
namespace {

const pe::Export* named_export(const Model& model, const char* name) {
    for (const pe::Export& e : model.memory->pe().exports) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

std::string export_where(const pe::Export& e) {
    return e.name.empty() ? "exports > ordinal " + std::to_string(e.ordinal) : "exports > \"" + e.name + "\"";
}

void check_exports_required(const Model& model, Sink& sink) {
    struct Required {
        const char* name;
        const char* consequence;
        const char* fix;
    };
    static const Required required[] = {
        {"Linkage", "so no host finds the module record",
         "Define `GAUGESLINKAGE Linkage` in the gauge's source with framework/module.h included, which exports it by name."},
        {"ImportTable", "so the host cannot hand the module its services",
         "Link framework/module.cpp, which defines `ImportTable` and exports it by name."},
    };
    for (const Required& r : required) {
        const pe::Export* e = named_export(model, r.name);
        if (e == nullptr) {
            sink.error("exports", std::string("has no `") + r.name + "` export, " + r.consequence, r.fix);
        } else if (e->forwarded) {
            sink.error(export_where(*e), "is forwarded to another DLL; the record must be the module's own", r.fix);
        }
    }
}

// A checked build also exports its coverage table (framework/coverage.h),
// which a host never looks up; a release build has none.
void check_exports_only_two(const Model& model, Sink& sink) {
    for (const pe::Export& e : model.memory->pe().exports) {
        if (e.name == "Linkage" || e.name == "ImportTable") continue;
        if (e.name == GAUGE_COVERAGE_EXPORT_NAME && !e.forwarded) continue;
        if (e.name.empty()) {
            sink.error(export_where(e), "is an export by ordinal only; a module exports `Linkage` and `ImportTable` and nothing else",
                       "Remove the entry from the module's .def file.");
        } else if (e.forwarded) {
            sink.error(export_where(e), "forwards to another DLL; a module exports `Linkage` and `ImportTable` and nothing else",
                       "Remove the forwarder from the module's .def file.");
        } else {
            sink.error(export_where(e), "is exported besides `Linkage` and `ImportTable`",
                       "Drop its __declspec(dllexport) or give it internal linkage (static, or an anonymous namespace); "
                       "if a linked library exports it, link with -Wl,--exclude-libs,ALL.");
        }
    }
}

void check_exports_no_functions(const Model& model, Sink& sink) {
    const records::ImageView& image = *model.memory;
    for (const pe::Export& e : image.pe().exports) {
        if (e.forwarded || !image.executable(image.base() + e.rva)) continue;
        const std::string what = "points to code (" + image.describe(image.base() + e.rva) +
                                 "); a module exports data records only, no function";
        if (e.name == "Linkage" || e.name == "ImportTable") {
            sink.error(export_where(e), what,
                       "Define `" + e.name + "` as a data record (" + (e.name == "Linkage" ? "GAUGESLINKAGE" : "IMPORT_TABLE") +
                           "), not a function.");
        } else {
            sink.error(export_where(e), what, "Stop exporting the function: the host reaches every function through the records' pointers.");
        }
    }
}

} // namespace

std::vector<CheckDefinition> exports_checks() {
    return {
        {"exports.required-records", "The module exports the data records `Linkage` and `ImportTable` by name.", Needs::nothing,
         check_exports_required},
        {"exports.only-linkage-and-import-table",
         "The module exports nothing besides `Linkage` and `ImportTable` (and, in a checked build, its coverage table "
         "`" GAUGE_COVERAGE_EXPORT_NAME "`): no other name, no export by ordinal only, no forwarder.",
         Needs::nothing, check_exports_only_two},
        {"exports.no-functions", "No export points to code: the module exports data records only.", Needs::nothing,
         check_exports_no_functions},
    };
}

} // namespace bench::check
