// Contiguous memory with bus addresses below 4 GB: what drivers allocate for DMA, and the map the
// card's DMA engines read and write through.
#pragma once

#include <map>
#include <mutex>

#include "ntdef.h"

namespace pf {

class PhysicalMemory {
public:
    PVOID AllocateContiguous(SIZE_T size, ULONGLONG highest);
    bool FreeContiguous(PVOID base);
    // Bus address of a host address inside a contiguous block; 0 when it is in none.
    ULONGLONG BusAddressOf(const void* address);
    // Host address for `length` bytes at a bus address, or null when the range is not wholly mapped.
    std::uint8_t* Map(ULONGLONG busAddress, SIZE_T length);
    std::size_t OutstandingCount();
    void FailAllocations(int count);

private:
    struct Region {
        std::uint8_t* host;
        SIZE_T size;
    };
    std::mutex lock_;
    std::map<ULONGLONG, Region> byBus_;
    std::map<const std::uint8_t*, ULONGLONG> byHost_;
    ULONGLONG nextBus_ = 0x1000'0000;
    int failCount_ = 0;
};

}  // namespace pf
