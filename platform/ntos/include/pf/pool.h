// Pool accounting: every block a driver allocates, with its tag and type, so that a double free,
// a wrong tag or a leak at unload stops the machine.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ntos/ke.h"

namespace pf {

struct PoolBlock {
    SIZE_T size;
    ULONG tag;
    POOL_TYPE type;
};

class PoolTracker {
public:
    // `caller`: the code that asked, which decides whether a paged block pages out (PagesOutFor).
    PVOID Allocate(POOL_TYPE type, SIZE_T size, ULONG tag, const void* caller = nullptr);
    void Free(PVOID block, const ULONG* expectedTag);
    std::size_t OutstandingCount();
    SIZE_T OutstandingBytes();
    // One line per outstanding block ("tag size"), for the leak report.
    std::string DescribeOutstanding(std::size_t max = 16);
    // Makes the next `count` allocations fail (after `skip` succeed), as a low-memory machine would;
    // with a tag, only allocations of that tag count.
    void FailAllocations(int skip, int count, ULONG tag = 0);

private:
    std::mutex lock_;
    std::map<PVOID, PoolBlock> blocks_;
    int failSkip_ = 0;
    int failCount_ = 0;
    ULONG failTag_ = 0;
};

std::string TagText(ULONG tag);

// Paged pool's own pages (pf/paged_pool.cpp): inaccessible while any thread runs at DISPATCH_LEVEL
// or above, so that a driver touching them there takes the page fault Windows would stop on.
PVOID AllocatePagedBlock(SIZE_T bytes);
void TrackPagedBlock(PVOID block, SIZE_T bytes);
// Whether a paged block that `caller` allocated pages out at raised IRQL: a driver's do; those of
// the layer's own libraries ("libpf_..."), whose paged objects the layer touches only where it
// may, stay resident and cost no protection changes.
bool PagesOutFor(const void* caller);
void FreePagedBlock(PVOID block, SIZE_T bytes);
// Every change of a thread's IRQL that crosses DISPATCH_LEVEL passes here.
void NoteIrqlCrossing(KIRQL from, KIRQL to);

}  // namespace pf
