// What a walk over a module's records found: every record it could reach,
// as read, and where and why it stopped. The model judges nothing: the host
// refuses its first problem, `gaugebench check` reports all of them.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/linkage.h"

namespace bench::records {

// A pointer the walk could not follow, or one that should name code and does not.
enum class PointerFault : uint8_t {
    outside_image, // points outside the module's image
    unmapped,      // inside the image, where the module maps nothing
    past_section,  // the record there runs past the end of its section
    not_code,      // a function pointer that does not point into code
    further,       // the count of pointers beyond the problems kept
};

struct Problem {
    PointerFault kind = PointerFault::outside_image;
    std::string where; // the record and field, e.g. gauge "Dravon" > elements_list
    std::string what;  // what is wrong, for a gauge author, no final full stop
};

// How the walk over a list or table ended.
enum class ListEnd : uint8_t {
    terminated,   // at its terminator or end record
    past_section, // the section ended before the terminator
    bound,        // no terminator within the walk's bound
};

// A NULL-terminated list of pointers.
struct PointerList {
    std::string where;
    uint32_t address = 0;
    std::vector<uint32_t> entries; // before the terminator
    ListEnd end = ListEnd::terminated;
    std::string problem; // how it ended, when not at its terminator
    bool terminated() const { return end == ListEnd::terminated; }
};

struct Element {
    size_t index = 0;      // in drawing order, the root 0
    int parent = -1;       // index of the element whose next list holds it; -1 for a list of the header
    std::string label;     // element 1 (icon, resource 200)
    std::string where;     // gauge "Dravon" > element 1 (icon, resource 200)
    uint32_t address = 0;
    std::string listed_at; // the list entry that named it first
    ELEMENT_HEADER header{};
    std::vector<uint32_t> words; // the record's words, as many as its type has
    bool complete = false;       // all of the record's words were read
    std::optional<PointerList> next_list;

    uint32_t type() const { return header.element_type; }
    // The record as its type; only for a complete record of that type.
    template <class Record>
    Record as() const {
        Record record{};
        std::memcpy(&record, words.data(), std::min(sizeof record, words.size() * sizeof(uint32_t)));
        return record;
    }
};

// A list entry naming an element the walk had met already.
struct Revisit {
    std::string list;   // the list holding the entry
    size_t entry = 0;   // the first entry of that list naming the element
    size_t element = 0; // index into Gauge::elements
    int further = 0;    // later entries of the same list naming it too
};

// Where the walk of a tree stopped at one of its bounds.
enum class TreeBound : uint8_t { elements, depth };
struct TreeLimit {
    TreeBound bound = TreeBound::elements;
    std::string where; // the list entry beyond the bound
    std::string what;
};

// A list entry whose element could not be read.
struct UnreadEntry {
    int list_owner = -1; // the element whose next list holds it; -1: the header's element list
    size_t entry = 0;    // its index in the list
};

struct FailureList {
    std::string where; // the first element field that names it
    uint32_t address = 0;
    std::vector<FAILURE_RECORD> records; // up to and with the end record
    ListEnd end = ListEnd::terminated;
    std::string problem;
    int users = 0;
    bool terminated() const { return end == ListEnd::terminated; }
    // The records before the end record: the element's failure reactions.
    std::vector<FAILURE_RECORD> reactions() const {
        const size_t live = terminated() ? records.size() - 1 : records.size();
        return {records.begin(), records.begin() + static_cast<std::ptrdiff_t>(live)};
    }
};

// A fault in the bracketing of a mouse-area table.
enum class BracketFault : uint8_t {
    child_outside_parent,    // a child while no parent is open
    close_without_open,      // an end of parent while no parent is open
    parent_after_outermost,  // a parent after the outermost parent was closed
    open_at_end,             // the end of list while parents are open
};
struct Bracket {
    BracketFault fault = BracketFault::child_outside_parent;
    size_t record = 0;              // the record where it shows
    std::vector<size_t> open;       // open_at_end: the parents still open
};

struct MouseTable {
    std::string where;    // gauge "Dravon" > mouse table
    uint32_t address = 0;
    std::string named_by; // "mouse_rect" or "install_routine"
    std::vector<MOUSERECT> records; // up to and with the end-of-list record
    // For each record, the index of the nearest parent open at it (for a
    // parent: the one it is nested in), -1 when none is.
    std::vector<int> parents;
    std::vector<Bracket> brackets;
    ListEnd end = ListEnd::terminated;
    std::string problem;
    bool ended() const { return end == ListEnd::terminated; }
    // Each record's box in gauge pixels, by the host's rule: an area that no
    // parent encloses spans the gauge (`extent`) when its box is (0,0,0,0)
    // and is taken as it is otherwise; every other box is relative to the
    // top-left corner of the parent open at it. Records that are no area
    // (end, end of list) get (0,0,0,0).
    std::vector<MOUSE_BOX> gauge_boxes(PIXPOINT extent) const;
};

struct Gauge {
    size_t index = 0;   // in the gauge-header list
    std::string where;  // gauge "Dravon", or gauge 0 while it has no readable name
    uint32_t address = 0;
    bool readable = false;       // its first 22 words
    bool complete = false;       // all words of its version
    std::vector<uint32_t> words; // 22 words (610 and unknown versions) or 30 (700)
    GAUGEHDR header{};           // the first 22 of them
    uint32_t version() const { return header.gauge_header_version; }

    std::optional<std::string> name; // as read, up to its NUL
    bool name_terminated = false;

    std::optional<PointerList> element_list;
    std::vector<Element> elements; // drawing order
    std::vector<Revisit> revisits;
    std::vector<TreeLimit> tree_limits; // once per bound
    std::vector<UnreadEntry> unread_entries;
    std::vector<FailureList> failure_lists;
    std::optional<MouseTable> mouse;
    std::string mouse_missing; // why no table was found, when none was

    // The failure list an element names, or null.
    const FailureList* failure_list_at(uint32_t address) const;
    // The elements of the root's tree: those in drawing order before the
    // element list's second entry (which no host draws).
    size_t root_tree_size() const;
};

struct ImportEntry {
    uint32_t id = 0;
    uint32_t table = 0;
};

class ImageView;

struct Model {
    std::string path;
    const ImageView* memory = nullptr; // the image walked

    std::optional<uint32_t> linkage;      // address of the exported record
    std::optional<uint32_t> import_table; // address of the exported table
    std::vector<uint32_t> linkage_words;  // its fixed words, when readable
    std::optional<PointerList> gauge_list;

    std::vector<ImportEntry> imports; // up to and with the end entry
    ListEnd imports_end = ListEnd::terminated;
    std::string imports_problem;
    bool imports_terminated() const { return !imports.empty() && imports_end == ListEnd::terminated; }

    std::vector<Gauge> gauges;
    std::vector<Problem> bad_pointers;
    // Parts of the records the walk could not reach, and why; the checks of
    // those parts saw less than the whole module.
    std::vector<std::string> unreached;
};

} // namespace bench::records
