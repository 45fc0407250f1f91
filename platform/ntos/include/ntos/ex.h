// Executive: pool, and the previous mode of the current thread.
#pragma once

#include "ntos/ke.h"

PVOID ExAllocatePoolWithTag(POOL_TYPE PoolType, SIZE_T NumberOfBytes, ULONG Tag);
PVOID ExAllocatePool(POOL_TYPE PoolType, SIZE_T NumberOfBytes);
void ExFreePoolWithTag(PVOID P, ULONG Tag);
void ExFreePool(PVOID P);

// Pool tags are written as four characters, first character lowest in memory, as Windows shows them.
constexpr ULONG PoolTag(const char (&tag)[5]) {
    return ULONG(UCHAR(tag[0])) | ULONG(UCHAR(tag[1])) << 8 | ULONG(UCHAR(tag[2])) << 16 |
           ULONG(UCHAR(tag[3])) << 24;
}
