// Whether the process may read or write memory a module points the host at:
// the host's one test, which every layer above it uses for a pointer taken
// from a record or a call.
#pragma once

#include <cstddef>

namespace bench {

// Whether [p, p + bytes) is committed memory, without guard pages, that the
// process may read / write; the range may span several regions.
bool readable_memory(const void* p, size_t bytes);
bool writable_memory(const void* p, size_t bytes);

} // namespace bench
