// A counter whose start value a constructor sets: with no start-up code to
// call the constructor, the counter would start at 0, not 100.
#include "framework/module.h"

namespace {

struct Counter {
    Counter() : value(100) {}
    int value;
};

Counter counter;

} // namespace

extern "C" int counted_value() { return counter.value; }
