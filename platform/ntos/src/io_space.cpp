// Mapping bus addresses for a driver: a range is mapped only when it lies wholly in one block of
// contiguous memory, so a driver that maps an address a client handed it never reaches memory
// outside what the client allocated.
#include "ntos/mm.h"
#include "pf/bugcheck.h"
#include "pf/driver_leftovers.h"
#include "pf/kernel.h"
#include "pf/physical_memory.h"

PVOID MmMapIoSpace(PHYSICAL_ADDRESS address, SIZE_T bytes, MEMORY_CACHING_TYPE) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "MmMapIoSpace");
    if (bytes == 0 || address.QuadPart <= 0) return nullptr;
    PVOID mapped = pf::CurrentKernel().Physical().Map(ULONGLONG(address.QuadPart), bytes);
    if (mapped)
        pf::NoteHeld(pf::Holding::Mapping, pf::KeyOf(mapped), __builtin_return_address(0),
                     "an I/O space mapping of " + std::to_string(bytes) + " bytes not unmapped");
    return mapped;
}

void MmUnmapIoSpace(PVOID mapped, SIZE_T) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "MmUnmapIoSpace");
    if (!pf::NoteGiven(pf::Holding::Mapping, pf::KeyOf(mapped)))
        pf::BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION,
                     "MmUnmapIoSpace of " + pf::KeyOf(mapped) + ", which MmMapIoSpace did not map",
                     0x80, reinterpret_cast<ULONG_PTR>(mapped));
}
