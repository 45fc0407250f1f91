// Memory manager: contiguous memory with bus addresses, and probing of user addresses.
#pragma once

#include "ntos/ke.h"

PVOID MmAllocateContiguousMemory(SIZE_T NumberOfBytes, PHYSICAL_ADDRESS HighestAcceptableAddress);
void MmFreeContiguousMemory(PVOID BaseAddress);
PHYSICAL_ADDRESS MmGetPhysicalAddress(PVOID BaseAddress);

// A system address for a bus range; null unless the range lies wholly in one contiguous block.
enum MEMORY_CACHING_TYPE { MmNonCached = 0, MmCached = 1, MmWriteCombined = 2 };
PVOID MmMapIoSpace(PHYSICAL_ADDRESS PhysicalAddress, SIZE_T NumberOfBytes, MEMORY_CACHING_TYPE CacheType);
void MmUnmapIoSpace(PVOID BaseAddress, SIZE_T NumberOfBytes);

// Raise STATUS_ACCESS_VIOLATION (through the exception macros) unless the whole range lies in a
// readable (writable) user range; STATUS_DATATYPE_MISALIGNMENT when the address is not aligned.
void ProbeForRead(const volatile void* Address, SIZE_T Length, ULONG Alignment);
void ProbeForWrite(volatile void* Address, SIZE_T Length, ULONG Alignment);

#define MM_USER_PROBE_ADDRESS_VALUE 0x7FFFFFFF0000ULL
