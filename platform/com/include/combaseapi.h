// COM's task allocator: memory that one side of an interface allocates and the other frees (strings
// and arrays a call hands out). Calls need no COM initialisation.
#pragma once

#include "ntdef.h"

LPVOID CoTaskMemAlloc(SIZE_T cb);
void CoTaskMemFree(LPVOID pv);

namespace pf {
// Blocks of the task allocator not yet freed (for tests of who frees what).
std::size_t ComTaskMemoryBlocks();
}  // namespace pf
