/*
 * Simulates physically contiguous memory for DMA. Each block is page-aligned host memory given a
 * bus address from a counter that only grows. Two ordered maps keep bus-to-region and host-to-bus
 * entries in step, so BusAddressOf and Map translate in either direction, including pointers
 * inside a block. FailAllocations makes the next given number of allocations return null.
 */
#include "pf/physical_memory.h"

#include <cstdlib>
#include <cstring>

#include "pf/bugcheck.h"
#include "pf/kernel.h"
#include "ntos/mm.h"

namespace pf {

namespace {
constexpr SIZE_T kPage = 4096;
}

PVOID PhysicalMemory::AllocateContiguous(SIZE_T size, ULONGLONG highest) {
    std::lock_guard lk(lock_);
    // Injected failures are used up first, before any size check, even for a size of 0.
    if (failCount_ > 0) {
        --failCount_;
        return nullptr;
    }
    const SIZE_T rounded = (size + kPage - 1) / kPage * kPage;
    // A 5000-byte request rounds to 8192; it fails if its last bus byte would pass highest or it
    // would end above 4 GiB.
    if (size == 0 || nextBus_ + rounded - 1 > highest || nextBus_ + rounded > 0xFFFF'FFFFULL) return nullptr;
    auto* host = static_cast<std::uint8_t*>(std::aligned_alloc(kPage, rounded));
    if (!host) return nullptr;
    std::memset(host, 0, rounded);
    const ULONGLONG bus = nextBus_;
    // Bus addresses are never reused after a free, so enough allocations make every later request
    // fail the 4 GiB check.
    nextBus_ += rounded + kPage;  // a guard page between blocks: DMA overruns do not land in a neighbour
    byBus_[bus] = Region{host, rounded};
    byHost_[host] = bus;
    return host;
}

bool PhysicalMemory::FreeContiguous(PVOID base) {
    std::unique_lock lk(lock_);
    auto it = byHost_.find(static_cast<std::uint8_t*>(base));
    // Only an exact base returned by AllocateContiguous is found; a pointer inside a block returns
    // false.
    if (it == byHost_.end()) return false;
    byBus_.erase(it->second);
    byHost_.erase(it);
    lk.unlock();
    std::free(base);
    return true;
}

ULONGLONG PhysicalMemory::BusAddressOf(const void* address) {
    std::lock_guard lk(lock_);
    auto* p = static_cast<const std::uint8_t*>(address);
    // Finds the last block starting at or before p: for a block at host H with bus B, H+100 gives
    // B+100; past the block's end it gives 0.
    auto it = byHost_.upper_bound(p);
    if (it == byHost_.begin()) return 0;
    --it;
    const Region& region = byBus_.at(it->second);
    if (p >= region.host + region.size) return 0;
    return it->second + ULONGLONG(p - region.host);
}

std::uint8_t* PhysicalMemory::Map(ULONGLONG bus, SIZE_T length) {
    std::lock_guard lk(lock_);
    auto it = byBus_.upper_bound(bus);
    if (it == byBus_.begin()) return nullptr;
    --it;
    const ULONGLONG offset = bus - it->first;
    // The whole range must lie inside one block, so a range running into the guard gap returns
    // nullptr.
    if (offset + length > it->second.size) return nullptr;
    return it->second.host + offset;
}

std::size_t PhysicalMemory::OutstandingCount() {
    std::lock_guard lk(lock_);
    return byBus_.size();
}

void PhysicalMemory::FailAllocations(int count) {
    std::lock_guard lk(lock_);
    failCount_ = count;
}

}  // namespace pf

PVOID MmAllocateContiguousMemory(SIZE_T size, PHYSICAL_ADDRESS highest) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "MmAllocateContiguousMemory");
    return pf::CurrentKernel().Physical().AllocateContiguous(size, ULONGLONG(highest.QuadPart));
}

void MmFreeContiguousMemory(PVOID base) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "MmFreeContiguousMemory");
    // Any pointer not handed out as a contiguous block's base stops the machine.
    if (!pf::CurrentKernel().Physical().FreeContiguous(base))
        pf::BugCheck(BAD_POOL_CALLER, "MmFreeContiguousMemory of memory that is not contiguous memory",
                     reinterpret_cast<ULONG_PTR>(base));
}

PHYSICAL_ADDRESS MmGetPhysicalAddress(PVOID base) {
    PHYSICAL_ADDRESS address;
    // Memory that is not inside a contiguous block comes back as address 0.
    address.QuadPart = LONGLONG(pf::CurrentKernel().Physical().BusAddressOf(base));
    return address;
}
