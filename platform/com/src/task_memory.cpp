// The task allocator over the C heap, with a count of the blocks handed out.
#include <atomic>
#include <cstdlib>

#include "combaseapi.h"

namespace {
std::atomic<std::size_t> g_blocks{0};
}

LPVOID CoTaskMemAlloc(SIZE_T cb) {
    void* p = std::malloc(cb ? cb : 1);
    if (p) ++g_blocks;
    return p;
}

void CoTaskMemFree(LPVOID pv) {
    if (!pv) return;
    --g_blocks;
    std::free(pv);
}

namespace pf {
std::size_t ComTaskMemoryBlocks() { return g_blocks; }
}  // namespace pf
