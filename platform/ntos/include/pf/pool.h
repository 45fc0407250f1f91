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
    PVOID Allocate(POOL_TYPE type, SIZE_T size, ULONG tag);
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

}  // namespace pf
