#include "bench/check/checks.h"

#include <algorithm>

#include "bench/records/bounds.h"

namespace bench::check {
namespace {

bool is_610_or_700(const Gauge& gauge) {
    return gauge.version() == GAUGE_HEADER_VERSION_610 || gauge.version() == GAUGE_HEADER_VERSION_700;
}

std::string header_words(uint32_t version) { return std::to_string(records::layout_words(records::gauge_header_layout(version))); }

// "13 to 20": the words of a header field.
std::string word_range(uint32_t version, const char* field) {
    const records::Field* f = records::find_field(records::gauge_header_layout(version), field);
    return std::to_string(f->first_word) + " to " + std::to_string(f->first_word + f->words - 1);
}

void check_header_version(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (!is_610_or_700(gauge)) {
            sink.error(gauge.where + " > gauge_header_version", "is " + std::to_string(gauge.version()) + "; the host knows versions 610 and 700",
                       "Set it to GAUGE_HEADER_VERSION_610 (a " + header_words(GAUGE_HEADER_VERSION_610) +
                           "-word header) or GAUGE_HEADER_VERSION_700 (a " + header_words(GAUGE_HEADER_VERSION_700) + "-word header).");
        }
    });
}

void check_header_name(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        const std::string where = gauge.where + " > gauge_name";
        const std::string fix = "Point gauge_name at the gauge's name, a string literal such as \"Dravon\".";
        if (gauge.header.gauge_name == nullptr) {
            sink.error(where, "is NULL, so no panel configuration can select the gauge", fix);
            return;
        }
        if (!gauge.name) return; // a pointer the walk could not follow: pointers.inside-module
        if (!gauge.name_terminated) {
            sink.error(where, "has no NUL within its first " + std::to_string(records::max_name_length) + " bytes or before its section ends", fix);
        } else if (gauge.name->empty()) {
            sink.error(where, "is empty, so no panel configuration can select the gauge", fix);
        } else if (!std::all_of(gauge.name->begin(), gauge.name->end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
            sink.error(where, "holds characters that are not printable ASCII", fix);
        }
    });
}

void check_header_routines(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        for (const records::Field& field : records::gauge_header_layout(GAUGE_HEADER_VERSION_610)) {
            const std::string name = field.name;
            if (field.shape != records::Shape::function || !name.ends_with("_routine")) continue;
            if (gauge.words[field.first_word - 1] != 0) continue;
            const std::string routine = name.substr(0, name.size() - std::string("_routine").size());
            sink.error(gauge.where + " > " + name, "is NULL, but the host calls the " + routine + " routine of every gauge",
                       "Point it at the standard " + routine + " routine (routines::" + routine +
                           " of standard_routines_610, or the version-700 routines).");
        }
    });
}

void check_header_reserved_zero(const Model& model, Sink& sink) {
    const std::string fix = "Leave the header's reserved and unused words 0 (omit them from the initializer).";
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.header.reserved != nullptr) {
            sink.error(gauge.where + " > reserved", "is " + hex(address_of(gauge.header.reserved)) + ", not NULL", fix);
        }
        report_nonzero_words(gauge.where, records::gauge_header_layout(gauge.version()), gauge.words, "reserved", fix, sink);
    });
}

void check_header_default_width(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.header.size_x_mm == 0) {
            sink.warning(gauge.where + " > size_x_mm", "is 0, so the gauge has no default width on the panel",
                         "Set size_x_mm to the gauge's width on the panel in millimetres.");
        }
    });
}

void check_header_mouse_table(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        const std::string where = gauge.where + " > mouse_rect";
        const uint32_t table = address_of(gauge.header.mouse_rect);
        if (gauge.version() == GAUGE_HEADER_VERSION_610 && table != 0) {
            sink.error(where, "is " + model.memory->describe(table) +
                                  "; a version-610 gauge hands its mouse table to the host in its install routine, and this word is NULL",
                       "Set mouse_rect to NULL in a version-610 header.");
        } else if (gauge.version() == GAUGE_HEADER_VERSION_700 && table == 0) {
            sink.error(where, "is NULL, but the host of a version-700 gauge finds its mouse areas only here",
                       "Point mouse_rect at the gauge's MOUSERECT table.");
        }
    });
}

void check_header_callback(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        const std::string where = gauge.where + " > gauge_callback";
        const bool set = gauge.header.gauge_callback != nullptr;
        if (gauge.version() == GAUGE_HEADER_VERSION_610 && set) {
            sink.error(where, "is set, but a version-610 gauge has no gauge callback and this word is NULL",
                       "Set gauge_callback to NULL, or make the gauge a version-700 gauge.");
        } else if (gauge.version() == GAUGE_HEADER_VERSION_700 && !set) {
            sink.error(where, "is NULL, but the host calls the gauge callback of a version-700 gauge before install, update and kill",
                       "Point gauge_callback at the gauge's callback; it may return at once for every code.");
        }
    });
}

} // namespace

std::vector<CheckDefinition> header_checks() {
    return {
        {"header.version", "Every gauge header's version is 610 or 700.", Needs::gauges, check_header_version},
        {"header.name", "Every gauge header names the gauge with a non-empty, NUL-terminated, printable ASCII string.", Needs::gauges,
         check_header_name},
        {"header.routines-present", "Every gauge header sets its seven routines: query, install, initialize, update, generate, draw, kill.",
         Needs::gauges, check_header_routines},
        {"header.reserved-zero",
         "The header's reserved pointer and unused words (" + word_range(GAUGE_HEADER_VERSION_610, "zero_words") + ", and " +
             word_range(GAUGE_HEADER_VERSION_700, "zero_tail") + " in version 700) are 0.",
         Needs::gauges, check_header_reserved_zero},
        {"header.default-width", "The header sets the gauge's default width in millimetres.", Needs::gauges, check_header_default_width},
        {"header.mouse-table", "A version-610 header's mouse-table word is NULL; a version-700 header names its mouse-area table there.",
         Needs::gauges, check_header_mouse_table},
        {"header.callback", "A version-610 header has no gauge callback (NULL); a version-700 header names one.", Needs::gauges,
         check_header_callback},
    };
}

} // namespace bench::check
