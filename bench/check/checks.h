// The table of checks, one file per family (exports, linkage, import table,
// header, elements, failures, mouse, pointers, image), each check's name, sentence
// and function together. Each check reads the walked records
// (bench/records/model.h) and writes findings under its own name; none reads
// memory on its own except through the module image's checked reads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/check/check.h"
#include "bench/records/image_view.h"
#include "bench/records/layout.h"
#include "bench/records/model.h"
#include "bench/tool/text.h"

namespace bench::check {

using records::Element;
using records::Gauge;
using records::Model;
using records::MouseTable;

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
    std::string description; // one sentence
    Needs needs;
    void (*run)(const Model& model, Sink& sink);
};

// Every check, in the order it runs: the families' tables one after the other.
const std::vector<CheckDefinition>& check_definitions();
std::vector<CheckDefinition> exports_checks();
std::vector<CheckDefinition> linkage_checks();
std::vector<CheckDefinition> import_table_checks();
std::vector<CheckDefinition> header_checks();
std::vector<CheckDefinition> elements_checks();
std::vector<CheckDefinition> failures_checks();
std::vector<CheckDefinition> mouse_checks();
std::vector<CheckDefinition> pointers_checks();
std::vector<CheckDefinition> imports_checks();
std::vector<CheckDefinition> image_checks();

// Why a check that needs `needs` cannot run on `model`; empty when it can.
std::string missing_for(Needs needs, const Model& model);

// --- shared by the families

using records::address_of;

using tool::hex;
std::string a_or_an(const std::string& noun);

void for_each_gauge(const Model& model, const std::function<void(const Gauge&)>& visit);
// Elements whose whole record was read.
void for_each_element(const Model& model, const std::function<void(const Gauge&, const Element&)>& visit);
void for_each_element_of_type(const Model& model, uint32_t type,
                              const std::function<void(const Gauge&, const Element&)>& visit);
// Every record of every mouse table reached, with its index and where it is
// (gauge "Dravon" > mouse record 2 (child)).
void for_each_mouse_record(const Model& model,
                           const std::function<void(const MouseTable&, size_t, const MOUSERECT&, const std::string&)>& visit);

// One error per nonzero word of the fields that `layout` gives as 0 (except
// `skip`): `where > name[i] (word N)`.
void report_nonzero_words(const std::string& where, records::Layout layout, const std::vector<uint32_t>& words,
                          const char* skip, const std::string& fix, Sink& sink);

} // namespace bench::check
