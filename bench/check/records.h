// The walk over a mapped module's records, from its exports down to every
// element, failure list and mouse-area record, as the host would walk them.
// The walk reads nothing unchecked and is bounded everywhere; it judges
// nothing either: it writes down what it found (values, list ends, pointers
// it could not follow) for the checks to judge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/check/module_image.h"
#include "framework/linkage.h"

namespace bench::check {

// Bounds of every walk: a list without its terminator within these is broken.
inline constexpr uint32_t max_gauges = 64;
inline constexpr uint32_t max_import_entries = 64;
inline constexpr uint32_t max_list_entries = 1024;
inline constexpr uint32_t max_elements = 4096;
inline constexpr int max_element_depth = 64;
inline constexpr uint32_t max_failure_records = 256;
inline constexpr uint32_t max_mouse_records = 4096;
inline constexpr uint32_t max_name_length = 256;
// Findings of one kind the walk keeps; a broken module can repeat a fault
// millions of times, and the rest are only counted.
inline constexpr size_t max_problems = 256;
// How far into an install routine the mouse table's address is looked for.
inline constexpr uint32_t max_routine_bytes = 512;

// Something the walk met, at a record or field: a pointer it could not
// follow, a function pointer that is not code, a bound it stopped at.
struct Problem {
    std::string where;
    std::string what;
};

// A NULL-terminated list of pointers.
struct PointerList {
    std::string where;
    uint32_t address = 0;
    std::vector<uint32_t> entries; // before the terminator
    bool terminated = false;
    std::string problem; // why no terminator was found
};

struct Element {
    int number = 0;        // 1-based, in drawing order (the root first)
    std::string where;     // gauge "Dravon" > element #2 (icon, resource 200)
    uint32_t address = 0;
    std::string listed_at; // the list entry that named it first
    ELEMENT_HEADER header{};
    std::vector<uint32_t> words; // the record's words, as many as its type has
    bool complete = false;       // all of the record's words were read
    std::optional<PointerList> next_list;
};

// A second list entry naming an element the walk had met already.
struct Revisit {
    std::string list;   // the list holding the entry
    int entry = 0;      // 1-based: the first entry of that list naming the element
    size_t element = 0; // index into Gauge::elements
    int further = 0;    // later entries of the same list naming it too
};

struct FailureList {
    std::string where; // the first element field that names it
    uint32_t address = 0;
    std::vector<FAILURE_RECORD> records; // up to and with the end record
    bool terminated = false;
    std::string problem;
    int users = 0;
};

struct MouseTable {
    std::string where;
    uint32_t address = 0;
    std::string named_by; // "mouse_rect" or "install_routine"
    std::vector<MOUSERECT> records; // up to and with the end-of-list record
    bool ended = false;
    std::string problem;
};

struct Gauge {
    int number = 0;
    std::string where;  // gauge "Dravon", or gauge #1 while it has no readable name
    uint32_t address = 0;
    bool readable = false;
    std::vector<uint32_t> words; // 22 words (610 and unknown versions) or 30 (700)
    GAUGEHDR header{};           // the first 22 of them
    uint32_t version() const { return header.gauge_header_version; }

    std::optional<std::string> name; // as read, up to its NUL
    bool name_terminated = false;

    std::optional<PointerList> element_list;
    std::vector<Element> elements;
    std::vector<Revisit> revisits;
    std::vector<Problem> tree_limits; // where the walk stopped at its bounds (once per bound)
    std::vector<FailureList> failure_lists;
    std::optional<MouseTable> mouse;
    std::string mouse_missing; // why no table was found, when none was
};

struct ImportEntry {
    uint32_t id = 0;
    uint32_t table = 0;
};

struct Model {
    std::string path;
    const ModuleImage* image = nullptr;

    std::optional<uint32_t> linkage;      // address of the exported record
    std::optional<uint32_t> import_table; // address of the exported table
    std::vector<uint32_t> linkage_words;  // words 1 to 6, when readable
    std::optional<PointerList> gauge_list;

    std::vector<ImportEntry> imports; // up to and with the end entry
    bool imports_terminated = false;
    std::string imports_problem;

    std::vector<Gauge> gauges;
    std::vector<Problem> bad_pointers;
    // Parts of the records the walk could not reach, and why; the checks of
    // those parts saw less than the whole module.
    std::vector<std::string> unreached;
};

Model walk_module(const ModuleImage& image, const std::string& path);

// Words in a record of `type` in a gauge of header `version`; 15 (the
// element header) for an unknown type.
uint32_t element_words(uint32_t type, uint32_t version);
const char* element_type_name(uint32_t type); // "icon", ... or null
const char* mouse_type_name(uint32_t type);   // "child", ... or null

} // namespace bench::check
