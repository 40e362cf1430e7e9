// The coverage table of a checked build. The checked build compiles a module
// with GCC's -fsanitize-coverage=trace-pc,trace-cmp, which makes its code call
// __sanitizer_cov_trace_pc at the start of every edge and
// __sanitizer_cov_trace_*cmp* before every comparison; framework/coverage.cpp
// provides those functions for checked builds only, and they write into this
// table, exported as `GaugeCoverage`. A release build has neither the calls
// nor the table: its exports stay `Linkage` and `ImportTable`.
//
// The module fills words 1 to 3 when it is built and never reads the bench's
// words 4 to 10 except to write through them; until a bench sets `hits` and
// `comparisons`, the functions record nothing.
#pragma once

#include "abi.h"

// The export's name, for the bench that looks it up.
#define GAUGE_COVERAGE_EXPORT_NAME "GaugeCoverage"

constexpr uint32_t gauge_coverage_magic = 0x564F4347; // 'GCOV'
constexpr uint32_t gauge_coverage_version = 1;

// What kind of comparison a GAUGE_COVERAGE_COMPARISON records: the low bits
// are the operands' size in bytes (1, 2, 4, 8).
enum GAUGE_COVERAGE_KIND : uint32_t {
    GAUGE_COVERAGE_SIZE_MASK = 0x0F,
    GAUGE_COVERAGE_CONSTANT = 0x10,    // `first` is a constant of the code
    GAUGE_COVERAGE_FLOAT = 0x20,       // operands are a float's bits (size 4) or a double's (size 8)
    GAUGE_COVERAGE_SWITCH_CASE = 0x40, // `first` is a case of a switch on `second`
};

// One comparison the code made: its operands as unsigned bits, widened to 64.
#pragma pack(push, 4)
struct GAUGE_COVERAGE_COMPARISON {
    uint32_t kind;   // word 1: GAUGE_COVERAGE_KIND bits
    uint32_t site;   // word 2: the return address of the call: where in the code
    uint64_t first;  // words 3-4
    uint64_t second; // words 5-6
};
#pragma pack(pop)
GAUGE_ASSERT_WORD(GAUGE_COVERAGE_COMPARISON, kind, 1);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE_COMPARISON, site, 2);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE_COMPARISON, first, 3);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE_COMPARISON, second, 5);
GAUGE_ASSERT_WORDS(GAUGE_COVERAGE_COMPARISON, 6);

struct GAUGE_COVERAGE {
    uint32_t magic;          // word 1: gauge_coverage_magic
    uint32_t version;        // word 2: gauge_coverage_version
    // Word 3: the module's __sanitizer_cov_trace_pc. Every call of it in the
    // module's code is one edge: the bench counts the module's edges by
    // finding those calls.
    const void* trace_pc;
    // Words 4 to 10 belong to the bench, which sets them before it runs code.
    // One byte per byte of the image from `hits_base`: the code sets the byte
    // at an edge's return address to 1 when it first passes the edge, and
    // counts it in `new_edges`; the bench reads and clears the count.
    uint8_t* hits;          // word 4
    uint32_t hits_base;     // word 5
    uint32_t hits_size;     // word 6
    uint32_t new_edges;     // word 7
    // A ring of the last comparisons: the code writes entry
    // comparisons_made & comparison_mask, then counts it.
    GAUGE_COVERAGE_COMPARISON* comparisons; // word 8
    uint32_t comparison_mask;               // word 9: the ring's size - 1, a power of two minus one
    uint32_t comparisons_made;              // word 10
};
GAUGE_ASSERT_WORD(GAUGE_COVERAGE, magic, 1);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE, version, 2);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE, trace_pc, 3);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE, hits, 4);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE, hits_base, 5);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE, hits_size, 6);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE, new_edges, 7);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE, comparisons, 8);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE, comparison_mask, 9);
GAUGE_ASSERT_WORD(GAUGE_COVERAGE, comparisons_made, 10);
GAUGE_ASSERT_WORDS(GAUGE_COVERAGE, 10);
