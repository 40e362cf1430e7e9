#include "bench/check/checks.h"

#include "bench/records/bounds.h"
#include "bench/records/labels.h"

namespace bench::check {
namespace {

void check_mouse_table_found(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.mouse || gauge.version() != GAUGE_HEADER_VERSION_610) return;
        sink.warning(gauge.where + " > install_routine",
                     "hands no mouse-area table to mouse_list_install that the checker can find, so the gauge's mouse areas were not checked",
                     "If the gauge has mouse areas, install them with the standard routines (standard_routines_610 with the gauge's MOUSERECT table).");
    });
}

bool box_is_zero(const MOUSE_BOX& box) { return box.x == 0 && box.y == 0 && box.width == 0 && box.height == 0; }

std::string box_text(const MOUSE_BOX& box) {
    return "(" + std::to_string(box.x) + ", " + std::to_string(box.y) + ", " + std::to_string(box.width) + ", " +
           std::to_string(box.height) + ")";
}

void check_mouse_starts_with_parent(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t index, const MOUSERECT& record, const std::string& where) {
        if (index != 0) return;
        if (record.rect_type != MOUSE_RECT_PARENT) {
            sink.error(where + " > rect_type", "opens the table, but a table begins with a parent area for the whole gauge",
                       "Start the table with mouse_parent({0, 0, 0, 0}).");
        } else if (!box_is_zero(record.box)) {
            sink.warning(where + " > box", "is " + box_text(record.box) + "; the host gives the outermost parent the whole gauge, so its box is (0, 0, 0, 0)",
                         "Set the outermost parent's box to {0, 0, 0, 0}.");
        }
    });
}

void check_mouse_type_known(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if (records::mouse_type_name(record.rect_type) != nullptr) return;
        sink.error(where + " > rect_type", "is " + std::to_string(record.rect_type) + ", not a mouse-area type",
                   "Use MOUSE_RECT_PARENT (1), MOUSE_RECT_CHILD (2), MOUSE_RECT_END_PARENT (3) or MOUSE_RECT_EOL (0).");
    });
}

std::string fault_text(const records::Bracket& bracket, const std::vector<MOUSERECT>& records) {
    switch (bracket.fault) {
    case records::BracketFault::parent_after_outermost:
        return "opens a parent after the outermost parent was closed; every area lies inside the outermost parent";
    case records::BracketFault::child_outside_parent:
        return "lies outside every parent; a child belongs to the parent that encloses it";
    case records::BracketFault::close_without_open: return "closes a parent, but no parent is open";
    case records::BracketFault::open_at_end: {
        std::string parents;
        for (size_t p : bracket.open) {
            parents += (parents.empty() ? "" : ", ") + records::mouse_record_label(p, records[p].rect_type);
        }
        return "ends the table while " + std::to_string(bracket.open.size()) + " parent" +
               (bracket.open.size() == 1 ? " is" : "s are") + " still open (" + parents + ")";
    }
    }
    return {};
}

std::string fault_fix(records::BracketFault fault) {
    switch (fault) {
    case records::BracketFault::parent_after_outermost:
        return "Move the group inside the outermost parent, before its mouse_end_parent().";
    case records::BracketFault::child_outside_parent:
        return "Move the child inside a parent, before that parent's mouse_end_parent().";
    case records::BracketFault::close_without_open: return "Remove this mouse_end_parent(), or add the mouse_parent() it closes.";
    case records::BracketFault::open_at_end: return "Close every parent with mouse_end_parent() before mouse_end_of_list().";
    }
    return {};
}

void check_mouse_brackets(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (!gauge.mouse) return;
        const std::vector<MOUSERECT>& table = gauge.mouse->records;
        for (const records::Bracket& bracket : gauge.mouse->brackets) {
            const std::string where = gauge.where + " > " + records::mouse_record_label(bracket.record, table[bracket.record].rect_type);
            sink.error(where, fault_text(bracket, table), fault_fix(bracket.fault));
        }
    });
}

void check_mouse_ends_with_eol(const Model& model, Sink& sink) {
    for_each_gauge(model, [&](const Gauge& gauge) {
        if (gauge.mouse && !gauge.mouse->ended()) {
            sink.error(gauge.mouse->where, gauge.mouse->problem, "End the table with mouse_end_of_list().");
        }
    });
}

void check_child_event_xor_function(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if (record.rect_type != MOUSE_RECT_CHILD) return;
        const bool event = record.event_id != 0;
        const bool function = record.mouse_function != nullptr;
        if (event && function) {
            sink.error(where, "carries both event_id " + hex(record.event_id) + " and a mouse_function; the host calls the function and never sends the event",
                       "Keep one: the event id for a fixed event (mouse_child_event), or a mouse function that sends events itself (mouse_child_function).");
        } else if (!event && !function) {
            sink.error(where, "carries neither an event id nor a mouse function, so using it does nothing",
                       "Give it the host event it sends (mouse_child_event) or a mouse function (mouse_child_function).");
        }
    });
}

void check_child_event_id(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if (record.rect_type != MOUSE_RECT_CHILD || record.event_id == 0 || record.event_id >= FIRST_HOST_EVENT) return;
        sink.error(where + " > event_id", "is " + hex(record.event_id) + ", below " + hex(FIRST_HOST_EVENT) + " where the host's events begin",
                   "Use the host event's number (at or above " + hex(FIRST_HOST_EVENT) + ") from framework/host_ids.h.");
    });
}

void check_child_flags(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if (record.rect_type != MOUSE_RECT_CHILD || record.mouse_flags != 0) return;
        sink.warning(where + " > mouse_flags", "is 0, so the area reacts to no mouse action",
                     "Name the actions it reacts to, e.g. MOUSE_LEFTSINGLE.");
    });
}

void check_parent_no_flags_or_events(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if (record.rect_type != MOUSE_RECT_PARENT) return;
        const std::string fix = "Write the parent with mouse_parent(box, help_id) and give the action to a child inside it.";
        if (record.mouse_flags != 0) {
            sink.error(where + " > mouse_flags", "is " + hex(record.mouse_flags) + "; a parent reacts to no mouse action itself", fix);
        }
        if (record.event_id != 0) {
            sink.error(where + " > event_id", "is " + hex(record.event_id) + "; a parent sends no event", fix);
        }
        if (record.mouse_function != nullptr) {
            sink.error(where + " > mouse_function", "is set; a parent has no mouse function", fix);
        }
        if (record.cursor != CURSOR_NONE) {
            sink.warning(where + " > cursor", "is " + std::to_string(record.cursor) + "; a parent has no cursor of its own (CURSOR_NONE, -1)",
                         "Set the parent's cursor to CURSOR_NONE.");
        }
    });
}

void check_end_records_clean(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        const bool end_parent = record.rect_type == MOUSE_RECT_END_PARENT;
        if (!end_parent && record.rect_type != MOUSE_RECT_EOL) return;
        const std::string fix = end_parent ? "Write the record with mouse_end_parent()." : "Write the record with mouse_end_of_list().";
        const std::string rule = "; an end record carries only its type and cursor -1";
        if (!box_is_zero(record.box)) sink.error(where + " > box", "is " + box_text(record.box) + rule, fix);
        if (record.cursor != CURSOR_NONE) sink.error(where + " > cursor", "is " + std::to_string(record.cursor) + rule, fix);
        const std::pair<const char*, uint32_t> words[] = {
            {"help_id", record.help_id},
            {"mouse_flags", record.mouse_flags},
            {"event_id", record.event_id},
            {"mouse_function", address_of(reinterpret_cast<const void*>(record.mouse_function))},
            {"data", address_of(record.data)},
        };
        for (const auto& [field, value] : words) {
            if (value != 0) sink.error(where + " > " + field, "is " + hex(value) + rule, fix);
        }
    });
}

void check_mouse_data_null(const Model& model, Sink& sink) {
    for_each_mouse_record(model, [&](const MouseTable&, size_t, const MOUSERECT& record, const std::string& where) {
        if ((record.rect_type != MOUSE_RECT_PARENT && record.rect_type != MOUSE_RECT_CHILD) || record.data == nullptr) return;
        sink.error(where + " > data", "is " + hex(address_of(record.data)) + "; the data pointer of every mouse area is NULL",
                   "Set data to nullptr (the mouse_parent and mouse_child_* makers do).");
    });
}

} // namespace

std::vector<CheckDefinition> mouse_checks() {
    return {
        {"mouse.table-found",
         "Every gauge's mouse-area table is found: in header word 21 (version 700) or as the table the install routine hands to "
         "mouse_list_install (version 610).",
         Needs::gauges, check_mouse_table_found},
        {"mouse.starts-with-parent", "A mouse-area table begins with a parent area whose box is (0, 0, 0, 0).", Needs::mouse_tables,
         check_mouse_starts_with_parent},
        {"mouse.type-known", "Every mouse-area record is an end of list (0), parent (1), child (2) or end of parent (3).",
         Needs::mouse_tables, check_mouse_type_known},
        {"mouse.brackets-balanced",
         "Every end-of-parent record closes an open parent, every area lies inside the outermost parent, and no parent is open at the end.",
         Needs::mouse_tables, check_mouse_brackets},
        {"mouse.ends-with-eol", "A mouse-area table ends with an end-of-list record within " + std::to_string(records::max_mouse_records) + " records.", Needs::mouse_tables,
         check_mouse_ends_with_eol},
        {"mouse.child-event-xor-function", "Every child area carries either a host event id or a mouse function, never both.",
         Needs::mouse_tables, check_child_event_xor_function},
        {"mouse.child-event-id", "A child's event id, when set, is a host event number (at or above " + hex(FIRST_HOST_EVENT) + ").", Needs::mouse_tables,
         check_child_event_id},
        {"mouse.child-flags", "Every child area names at least one mouse action in its flags.", Needs::mouse_tables, check_child_flags},
        {"mouse.parent-no-flags-or-events", "Parent areas carry no mouse flags, event id or mouse function, and cursor -1.",
         Needs::mouse_tables, check_parent_no_flags_or_events},
        {"mouse.end-records-clean", "End-of-parent and end-of-list records have box (0, 0, 0, 0), cursor -1 and every other field 0.",
         Needs::mouse_tables, check_end_records_clean},
        {"mouse.data-null", "The data pointer of every parent and child area is NULL.", Needs::mouse_tables, check_mouse_data_null},
    };
}

} // namespace bench::check
