// The functions GCC's coverage instrumentation calls, compiled into checked
// builds only (add_gauge_module's checked twin): they record into the
// exported table of framework/coverage.h. None of them is instrumented
// itself, and each does nothing until a bench has given the table its
// buffers. They use the compiler's own calling convention (cdecl), as its
// generated calls expect.
#include "coverage.h"

#define COVERAGE_SUPPORT extern "C" [[gnu::no_sanitize_coverage, gnu::no_sanitize("undefined")]]

extern "C" void __sanitizer_cov_trace_pc();

GAUGE_EXPORT GAUGE_COVERAGE GaugeCoverage;
GAUGE_COVERAGE GaugeCoverage = {
    .magic = gauge_coverage_magic,
    .version = gauge_coverage_version,
    .trace_pc = reinterpret_cast<const void*>(&__sanitizer_cov_trace_pc),
};

namespace {

[[gnu::no_sanitize_coverage, gnu::no_sanitize("undefined"), gnu::always_inline]] inline void
record(uint32_t kind, uint32_t site, uint64_t first, uint64_t second) {
    GAUGE_COVERAGE_COMPARISON* ring = GaugeCoverage.comparisons;
    if (ring == nullptr) return;
    GAUGE_COVERAGE_COMPARISON& entry = ring[GaugeCoverage.comparisons_made & GaugeCoverage.comparison_mask];
    entry.kind = kind;
    entry.site = site;
    entry.first = first;
    entry.second = second;
    ++GaugeCoverage.comparisons_made;
}

} // namespace

// Where the instrumented code called from.
#define SITE static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)))

COVERAGE_SUPPORT void __sanitizer_cov_trace_pc() {
    uint8_t* hits = GaugeCoverage.hits;
    if (hits == nullptr) return;
    const uint32_t at = SITE - GaugeCoverage.hits_base;
    if (at < GaugeCoverage.hits_size && hits[at] == 0) {
        hits[at] = 1;
        ++GaugeCoverage.new_edges;
    }
}

COVERAGE_SUPPORT void __sanitizer_cov_trace_cmp1(uint8_t a, uint8_t b) { record(1, SITE, a, b); }
COVERAGE_SUPPORT void __sanitizer_cov_trace_cmp2(uint16_t a, uint16_t b) { record(2, SITE, a, b); }
COVERAGE_SUPPORT void __sanitizer_cov_trace_cmp4(uint32_t a, uint32_t b) { record(4, SITE, a, b); }
COVERAGE_SUPPORT void __sanitizer_cov_trace_cmp8(uint64_t a, uint64_t b) { record(8, SITE, a, b); }

COVERAGE_SUPPORT void __sanitizer_cov_trace_const_cmp1(uint8_t a, uint8_t b) {
    record(1 | GAUGE_COVERAGE_CONSTANT, SITE, a, b);
}
COVERAGE_SUPPORT void __sanitizer_cov_trace_const_cmp2(uint16_t a, uint16_t b) {
    record(2 | GAUGE_COVERAGE_CONSTANT, SITE, a, b);
}
COVERAGE_SUPPORT void __sanitizer_cov_trace_const_cmp4(uint32_t a, uint32_t b) {
    record(4 | GAUGE_COVERAGE_CONSTANT, SITE, a, b);
}
COVERAGE_SUPPORT void __sanitizer_cov_trace_const_cmp8(uint64_t a, uint64_t b) {
    record(8 | GAUGE_COVERAGE_CONSTANT, SITE, a, b);
}

COVERAGE_SUPPORT void __sanitizer_cov_trace_cmpf(float a, float b) {
    record(4 | GAUGE_COVERAGE_FLOAT, SITE, __builtin_bit_cast(uint32_t, a), __builtin_bit_cast(uint32_t, b));
}
COVERAGE_SUPPORT void __sanitizer_cov_trace_cmpd(double a, double b) {
    record(8 | GAUGE_COVERAGE_FLOAT, SITE, __builtin_bit_cast(uint64_t, a), __builtin_bit_cast(uint64_t, b));
}

// cases[0] is the number of cases, cases[1] the operand's size in bits, then the cases.
COVERAGE_SUPPORT void __sanitizer_cov_trace_switch(uint64_t value, void* case_table) {
    const auto* cases = static_cast<const uint64_t*>(case_table);
    const uint32_t size = static_cast<uint32_t>(cases[1] / 8);
    const uint64_t count = cases[0] < 16 ? cases[0] : 16;
    for (uint64_t i = 0; i < count; ++i) {
        record(size | GAUGE_COVERAGE_CONSTANT | GAUGE_COVERAGE_SWITCH_CASE, SITE, cases[2 + i], value);
    }
}
