// The table of checks. Each check reads the walked records (records.h) and
// writes findings under its own name; none reads memory on its own except
// through the module image's checked reads.
#pragma once

#include <string>
#include <vector>

#include "bench/check/check.h"
#include "bench/check/records.h"

namespace bench::check {

// Collects one check's findings.
class Sink {
public:
    Sink(const std::string& check, std::vector<Finding>& out) : check_(check), out_(out) {}
    void error(const std::string& where, const std::string& what, const std::string& fix) {
        out_.push_back({Severity::error, check_, where, what, fix});
    }
    void warning(const std::string& where, const std::string& what, const std::string& fix) {
        out_.push_back({Severity::warning, check_, where, what, fix});
    }

private:
    const std::string& check_;
    std::vector<Finding>& out_;
};

// What a check reads; when the walk did not get that far the check is skipped.
enum class Needs { nothing, linkage, import_table, gauges, mouse_tables };

struct CheckDefinition {
    const char* name;
    const char* description;
    Needs needs;
    void (*run)(const Model& model, Sink& sink);
};

const std::vector<CheckDefinition>& check_definitions();

// Why a check that needs `needs` cannot run on `model`; empty when it can.
std::string missing_for(Needs needs, const Model& model);

} // namespace bench::check
