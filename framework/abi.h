// Compiler plumbing shared by every record header: the calling convention of
// everything that crosses between host and module, the export attribute, and
// the checks that pin the 32-bit layout the host expects.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(_WIN32) || defined(_WIN64)
#error "gauge modules and their host are 32-bit Windows code"
#endif

static_assert(sizeof(void*) == 4, "the host interface is a 32-bit address space");
static_assert(sizeof(double) == 8, "FLOAT64 fields are IEEE 754 doubles");

// Every function the host calls in a module, and every service a module calls
// in the host, uses the platform's standard calling convention: the callee
// pops its arguments. One name for it, so no declaration can drift.
#define GAUGE_CALL __stdcall

// Records the host reads by name from the module's export table.
#define GAUGE_EXPORT extern "C" __declspec(dllexport)

// Pins a record field to its word in the host's layout (words counted from 1,
// as the interface tables count them).
#define GAUGE_ASSERT_WORD(record, field, word) \
    static_assert(offsetof(record, field) == ((word) - 1) * 4, #record "::" #field " is not at word " #word)
#define GAUGE_ASSERT_WORDS(record, words) \
    static_assert(sizeof(record) == (words) * 4, #record " is not " #words " words long")

// 64-bit floating-point value as the host passes it.
using FLOAT64 = double;
