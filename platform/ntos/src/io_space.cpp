// Mapping bus addresses for a driver: a range is mapped only when it lies wholly in one block of
// contiguous memory, so a driver that maps an address a client handed it never reaches memory
// outside what the client allocated.
#include "ntos/mm.h"
#include "pf/bugcheck.h"
#include "pf/kernel.h"
#include "pf/physical_memory.h"

PVOID MmMapIoSpace(PHYSICAL_ADDRESS address, SIZE_T bytes, MEMORY_CACHING_TYPE) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "MmMapIoSpace");
    if (bytes == 0 || address.QuadPart <= 0) return nullptr;
    return pf::CurrentKernel().Physical().Map(ULONGLONG(address.QuadPart), bytes);
}

void MmUnmapIoSpace(PVOID, SIZE_T) { pf::RequireIrqlAtMost(DISPATCH_LEVEL, "MmUnmapIoSpace"); }
