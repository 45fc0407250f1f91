#include "pf/user_memory.h"

#include <pthread.h>

#include "ntos/mm.h"
#include "ntos/seh.h"
#include "pf/kernel.h"

namespace pf {

void RaiseStatus(NTSTATUS status) { throw SehException{status}; }

void UserAddressSpace::AddRange(const void* base, SIZE_T size, bool writable) {
    std::lock_guard lk(lock_);
    ranges_[reinterpret_cast<ULONG_PTR>(base)] = {size, writable};
}

void UserAddressSpace::RemoveRange(const void* base) {
    std::lock_guard lk(lock_);
    ranges_.erase(reinterpret_cast<ULONG_PTR>(base));
}

bool UserAddressSpace::Contains(const void* address, SIZE_T length, bool write) {
    const auto start = reinterpret_cast<ULONG_PTR>(address);
    if (start + length < start) return false;
    std::lock_guard lk(lock_);
    auto it = ranges_.upper_bound(start);
    if (it == ranges_.begin()) return false;
    --it;
    const auto [size, writable] = it->second;
    if (start + length > it->first + size) return false;
    return writable || !write;
}

bool UserAddressSpace::Overruns(const void* address, SIZE_T length, bool write) {
    constexpr ULONG_PTR kNullPage = 0x10000;
    const auto start = reinterpret_cast<ULONG_PTR>(address);
    if (length == 0) return false;
    if (start < kNullPage || start + length < start) return true;
    std::lock_guard lk(lock_);
    auto it = ranges_.upper_bound(start);
    if (it == ranges_.begin()) return false;
    --it;
    const auto [size, writable] = it->second;
    if (start >= it->first + size) return false;  // outside every range
    return start + length > it->first + size || (write && !writable);
}

void UserAddressSpace::ThreadStarted(SimThread* thread) {
    if (thread->IsKernelMode()) return;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* base = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    thread->stackLow = reinterpret_cast<ULONG_PTR>(base);
    thread->stackHigh = thread->stackLow + size;
    AddRange(base, size, true);
}

void UserAddressSpace::ThreadEnded(SimThread* thread) {
    if (thread->stackLow) RemoveRange(reinterpret_cast<void*>(thread->stackLow));
    thread->stackLow = thread->stackHigh = 0;
}

}  // namespace pf

namespace {
void Probe(const volatile void* address, SIZE_T length, ULONG alignment, bool write) {
    if (length == 0) return;
    const auto start = reinterpret_cast<ULONG_PTR>(address);
    if (alignment > 1 && (start & (alignment - 1)) != 0) pf::RaiseStatus(STATUS_DATATYPE_MISALIGNMENT);
    if (!pf::CurrentKernel().UserMemory().Contains(const_cast<const void*>(address), length, write))
        pf::RaiseStatus(STATUS_ACCESS_VIOLATION);
}
}  // namespace

void ProbeForRead(const volatile void* address, SIZE_T length, ULONG alignment) { Probe(address, length, alignment, false); }
void ProbeForWrite(volatile void* address, SIZE_T length, ULONG alignment) { Probe(address, length, alignment, true); }
