/*
 * Shared reference counting and pool allocation for the PortCls objects: counts change atomically,
 * the last NonDelegatingRelease deletes the object, and operator new zeroes each block before the
 * constructor runs.
 */
#include "unknown.h"

#include <atomic>

NTSTATUS CUnknown::NonDelegatingQueryInterface(REFIID, PVOID* Interface) {
    *Interface = nullptr;
    return STATUS_INVALID_PARAMETER;
}

ULONG CUnknown::NonDelegatingAddRef() { return ULONG(std::atomic_ref<LONG>(m_lRefCount).fetch_add(1) + 1); }

ULONG CUnknown::NonDelegatingRelease() {
    const LONG count = std::atomic_ref<LONG>(m_lRefCount).fetch_sub(1) - 1;
    // More releases than references stop the system, reporting the object and the count.
    if (count < 0)
        KeBugCheckEx(DRIVER_VERIFIER_DETECTED_VIOLATION, 0x1001, reinterpret_cast<ULONG_PTR>(this), ULONG_PTR(count), 0);
    if (count == 0) delete this;
    return ULONG(count);
}

void* CUnknown::operator new(size_t Size, POOL_TYPE PoolType, ULONG Tag) noexcept {
    void* block = ExAllocatePoolWithTag(PoolType, Size, Tag);
    if (block) RtlZeroMemory(block, Size);
    return block;
}

void CUnknown::operator delete(void* Block, POOL_TYPE, ULONG) {
    if (Block) ExFreePool(Block);
}

void CUnknown::operator delete(void* Block) {
    if (Block) ExFreePool(Block);
}
