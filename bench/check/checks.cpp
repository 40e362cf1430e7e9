#include "bench/check/checks.h"

#include <algorithm>
#include <cstring>

#include "bench/records/labels.h"

namespace bench::check {

const std::vector<CheckDefinition>& check_definitions() {
    static const std::vector<CheckDefinition> checks = [] {
        std::vector<CheckDefinition> all;
        for (auto family : {exports_checks, linkage_checks, import_table_checks, header_checks, elements_checks,
                            failures_checks, mouse_checks, pointers_checks, imports_checks, image_checks}) {
            std::vector<CheckDefinition> checks = family();
            all.insert(all.end(), checks.begin(), checks.end());
        }
        return all;
    }();
    return checks;
}

std::string missing_for(Needs needs, const Model& model) {
    auto gauges_missing = [&]() -> std::string {
        if (!model.linkage) return "the module exports no `Linkage` record";
        if (model.linkage_words.empty()) return "the `Linkage` record cannot be read";
        if (std::none_of(model.gauges.begin(), model.gauges.end(), [](const Gauge& g) { return g.readable; })) {
            return "no gauge header can be reached from `Linkage`";
        }
        return {};
    };
    switch (needs) {
    case Needs::nothing: return {};
    case Needs::linkage:
        if (!model.linkage) return "the module exports no `Linkage` record";
        if (model.linkage_words.empty()) return "the `Linkage` record cannot be read";
        return {};
    case Needs::import_table: return model.import_table ? "" : "the module exports no `ImportTable`";
    case Needs::gauges: return gauges_missing();
    case Needs::mouse_tables: {
        if (std::string why = gauges_missing(); !why.empty()) return why;
        const bool any = std::any_of(model.gauges.begin(), model.gauges.end(), [](const Gauge& g) { return g.mouse.has_value(); });
        return any ? "" : "no gauge's mouse-area table was found";
    }
    }
    return {};
}


std::string a_or_an(const std::string& noun) {
    return (std::strchr("aeiou", noun.empty() ? 'x' : noun[0]) != nullptr ? "an " : "a ") + noun;
}

void for_each_gauge(const Model& model, const std::function<void(const Gauge&)>& visit) {
    for (const Gauge& gauge : model.gauges) {
        if (gauge.readable) visit(gauge);
    }
}

void for_each_element(const Model& model, const std::function<void(const Gauge&, const Element&)>& visit) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const Element& element : gauge.elements) {
            if (element.complete) visit(gauge, element);
        }
    });
}

void for_each_element_of_type(const Model& model, uint32_t type,
                              const std::function<void(const Gauge&, const Element&)>& visit) {
    for_each_element(model, [&](const Gauge& gauge, const Element& element) {
        if (element.type() == type) visit(gauge, element);
    });
}

void for_each_mouse_record(const Model& model,
                           const std::function<void(const MouseTable&, size_t, const MOUSERECT&, const std::string&)>& visit) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (!gauge.mouse) return;
        for (size_t i = 0; i < gauge.mouse->records.size(); ++i) {
            const MOUSERECT& record = gauge.mouse->records[i];
            visit(*gauge.mouse, i, record, gauge.where + " > " + records::mouse_record_label(i, record.rect_type));
        }
    });
}

void report_nonzero_words(const std::string& where, records::Layout layout, const std::vector<uint32_t>& words,
                          const char* skip, const std::string& fix, Sink& sink) {
    for (const records::Field& field : layout) {
        if (field.owner != records::Owner::zero || (skip != nullptr && std::strcmp(field.name, skip) == 0)) continue;
        for (uint32_t i = 0; i < field.words && field.first_word + i <= words.size(); ++i) {
            const uint32_t value = words[field.first_word - 1 + i];
            if (value == 0) continue;
            sink.error(where + " > " + records::word_name(field, i) + " (word " + std::to_string(field.first_word + i) + ")",
                       "is " + hex(value) + ", not 0", fix);
        }
    }
}

} // namespace bench::check
