#include "pf/pool.h"

#include <cstdlib>
#include <cstring>

#include "pf/bugcheck.h"
#include "pf/kernel.h"
#include "ntos/ex.h"

namespace pf {

std::string TagText(ULONG tag) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = char((tag >> (8 * i)) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '.';
    }
    return s;
}

PVOID PoolTracker::Allocate(POOL_TYPE type, SIZE_T size, ULONG tag) {
    std::lock_guard lk(lock_);
    if (failCount_ > 0 && (failTag_ == 0 || failTag_ == tag)) {
        if (failSkip_ > 0) --failSkip_;
        else {
            --failCount_;
            return nullptr;
        }
    }
    // Pool is not zeroed on Windows; fill it so code that forgets to zero shows it.
    void* block = std::aligned_alloc(16, (size + 15) / 16 * 16 + 16);
    if (!block) return nullptr;
    std::memset(block, 0xCD, size);
    blocks_[block] = PoolBlock{size, tag, type};
    return block;
}

void PoolTracker::Free(PVOID block, const ULONG* expectedTag) {
    if (!block) BugCheck(BAD_POOL_CALLER, "ExFreePool of a null pointer", 0x46);
    std::unique_lock lk(lock_);
    auto it = blocks_.find(block);
    if (it == blocks_.end())
        BugCheck(BAD_POOL_CALLER, "pool freed twice, or never allocated", 7, 0, reinterpret_cast<ULONG_PTR>(block));
    if (expectedTag && *expectedTag != it->second.tag)
        BugCheck(BAD_POOL_CALLER,
                 "pool freed with tag '" + TagText(*expectedTag) + "' but allocated with '" + TagText(it->second.tag) + "'",
                 0x0A, reinterpret_cast<ULONG_PTR>(block), it->second.tag, *expectedTag);
    blocks_.erase(it);
    lk.unlock();
    std::free(block);
}

std::size_t PoolTracker::OutstandingCount() {
    std::lock_guard lk(lock_);
    return blocks_.size();
}

SIZE_T PoolTracker::OutstandingBytes() {
    std::lock_guard lk(lock_);
    SIZE_T total = 0;
    for (auto& [p, b] : blocks_) total += b.size;
    return total;
}

std::string PoolTracker::DescribeOutstanding(std::size_t max) {
    std::lock_guard lk(lock_);
    std::string out;
    std::size_t n = 0;
    for (auto& [p, b] : blocks_) {
        if (n++ == max) {
            out += "  ...\n";
            break;
        }
        out += "  '" + TagText(b.tag) + "' " + std::to_string(b.size) + " bytes\n";
    }
    return out;
}

void PoolTracker::FailAllocations(int skip, int count, ULONG tag) {
    std::lock_guard lk(lock_);
    failSkip_ = skip;
    failCount_ = count;
    failTag_ = tag;
}

}  // namespace pf

PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T size, ULONG tag) {
    pf::RequireIrqlAtMost((type & 1) ? APC_LEVEL : DISPATCH_LEVEL, "ExAllocatePoolWithTag");
    return pf::CurrentKernel().Pool().Allocate(type, size, tag);
}

PVOID ExAllocatePool(POOL_TYPE type, SIZE_T size) { return ExAllocatePoolWithTag(type, size, PoolTag("None")); }

void ExFreePoolWithTag(PVOID p, ULONG tag) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "ExFreePoolWithTag");
    pf::CurrentKernel().Pool().Free(p, tag ? &tag : nullptr);
}

void ExFreePool(PVOID p) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "ExFreePool");
    pf::CurrentKernel().Pool().Free(p, nullptr);
}
