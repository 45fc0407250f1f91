/*
 * Keeps a map of user-mode address ranges keyed by base address: each user thread's stack, plus
 * ranges added through AddRange. It answers whether an access falls inside one of those ranges.
 * Copies to and from user memory go through the host's process_vm_readv and process_vm_writev, so
 * an unmapped page yields a false result instead of a crash. ProbeForRead and ProbeForWrite check
 * a buffer against the map and raise a status exception through RaiseStatus when it fails.
 * ThreadStarted registers a user thread's stack and ThreadEnded removes it, keyed by the same
 * base.
 */
#include "pf/user_memory.h"

#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ntos/mm.h"
#include "ntos/seh.h"
#include "pf/bugcheck.h"
#include "pf/kernel.h"
#include "pf/thread.h"

namespace pf {

// The status travels as a C++ exception of type SehException.
void RaiseStatus(NTSTATUS status) { throw SehException{status}; }

void UserAddressSpace::AddRange(const void* base, SIZE_T size, bool writable) {
    std::lock_guard lk(lock_);
    // A second range at the same base replaces the earlier size and writability.
    ranges_[reinterpret_cast<ULONG_PTR>(base)] = {size, writable};
}

void UserAddressSpace::RemoveRange(const void* base) {
    std::lock_guard lk(lock_);
    ranges_.erase(reinterpret_cast<ULONG_PTR>(base));
}

// The whole span [start, start+length) must lie in the one range with the highest base at or below
// start. Example: a range at 0x1000 of size 0x100, probed at 0x10F0 for 0x20 bytes, ends at
// 0x1110, which is past 0x1100, so the result is false. A span that wraps past the top of the
// address space is rejected before the lock is taken.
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

// Unlike Contains, an address outside every range counts as no overrun. It is true only when the
// access starts inside a range and either runs past its end or writes to a read-only range. Any
// nonzero access below 64 KiB, or one that wraps, is always an overrun; a zero length never is.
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

namespace {

// The highest address of the user half: what lies above it belongs to the kernel.
constexpr ULONG_PTR kHighestUserAddress = 0x00007FFFFFFFFFFF;

bool InUserHalf(const void* address, SIZE_T length) {
    const auto start = reinterpret_cast<ULONG_PTR>(address);
    // The first test rejects a wrapping span; the second requires the last byte to be at or below
    // the user half's top.
    return start + length >= start && start + length - 1 <= kHighestUserAddress;
}

// The host kernel copies within this process and reports an unmapped or protected page as EFAULT,
// which is the simulated machine's exception handler around the copy.
bool GuardedCopy(void* to, const void* from, SIZE_T length, bool toUser) {
    // Both iovecs address this same process; the local one is the kernel-side buffer and the
    // remote one is the user-side buffer.
    iovec local{const_cast<void*>(toUser ? from : to), length};
    iovec remote{const_cast<void*>(toUser ? to : from), length};
    const ssize_t done = toUser ? process_vm_writev(getpid(), &local, 1, &remote, 1, 0)
                                : process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    // A short copy counts as a failure.
    if (done >= 0) return SIZE_T(done) == length;
    if (errno == EFAULT) return false;
    // A host that refuses the call (a sandbox): the copy is made directly, unguarded.
    std::memcpy(to, from, length);
    return true;
}

}  // namespace

bool UserAddressSpace::CopyFromUser(void* to, const void* from, SIZE_T length) {
    // A zero-length copy succeeds without touching either pointer.
    if (length == 0) return true;
    return InUserHalf(from, length) && GuardedCopy(to, from, length, false);
}

bool UserAddressSpace::CopyToUser(void* to, const void* from, SIZE_T length) {
    if (length == 0) return true;
    return InUserHalf(to, length) && GuardedCopy(to, from, length, true);
}

// Touches one byte per page by reading it and writing the same byte back, so the contents stay
// unchanged. It steps to the next page boundary, clamped to the last byte, so the final byte is
// always probed. Example with 4096-byte pages, start 0x1FF0 and length 0x20: it probes 0x1FF0,
// then 0x2000, then the last byte 0x200F, and stops.
bool UserAddressSpace::ProbeWritable(void* address, SIZE_T length) {
    if (length == 0) return true;
    if (!InUserHalf(address, length)) return false;
    const long pageSize = sysconf(_SC_PAGESIZE);
    auto* const start = static_cast<UCHAR*>(address);
    auto* const last = start + length - 1;
    for (UCHAR* page = start; page <= last;) {
        UCHAR byte;
        if (!GuardedCopy(&byte, page, 1, false) || !GuardedCopy(page, &byte, 1, true)) return false;
        if (page == last) break;
        const auto next = (reinterpret_cast<ULONG_PTR>(page) / pageSize + 1) * pageSize;
        page = next > reinterpret_cast<ULONG_PTR>(last) ? last : reinterpret_cast<UCHAR*>(next);
    }
    return true;
}

// Must run on the new thread itself, since the stack is read from pthread_self. Kernel-mode
// threads register nothing. If the attributes cannot be read, the thread is left without a range.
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
    // A zero stackLow means ThreadStarted registered nothing.
    if (thread->stackLow) RemoveRange(reinterpret_cast<void*>(thread->stackLow));
    thread->stackLow = thread->stackHigh = 0;
}

}  // namespace pf

namespace {
// Steps run in a fixed order: the IRQL check, an early return on zero length, the system-thread
// check, alignment, then containment. The alignment mask assumes a power of two: alignment 4 at
// 0x1002 leaves 2 and raises misalignment.
void Probe(const volatile void* address, SIZE_T length, ULONG alignment, bool write) {
    // A probe may take a page fault: at DISPATCH_LEVEL or above none can be serviced.
    pf::RequireIrqlAtMost(APC_LEVEL, write ? "ProbeForWrite" : "ProbeForRead");
    if (length == 0) return;
    // User memory exists only in the context of a user thread: a system thread runs in the System
    // process, whose user half maps nothing, so a program's buffer touched there faults.
    pf::SimThread* thread = pf::Scheduler::Current();
    // Only the first byte is checked to decide that a system thread is touching a program's
    // buffer.
    if (thread && thread->IsKernelMode() &&
        pf::CurrentKernel().UserMemory().Contains(const_cast<const void*>(address), 1, false))
        pf::BugCheck(PAGE_FAULT_IN_NONPAGED_AREA,
                     std::string(write ? "ProbeForWrite" : "ProbeForRead") + " of a program's buffer in system thread \"" +
                         thread->Name() + "\", which runs in no user process: the buffer is not mapped there",
                     reinterpret_cast<ULONG_PTR>(address), write, 0, 0);
    const auto start = reinterpret_cast<ULONG_PTR>(address);
    if (alignment > 1 && (start & (alignment - 1)) != 0) pf::RaiseStatus(STATUS_DATATYPE_MISALIGNMENT);
    if (!pf::CurrentKernel().UserMemory().Contains(const_cast<const void*>(address), length, write))
        pf::RaiseStatus(STATUS_ACCESS_VIOLATION);
}
}  // namespace

void ProbeForRead(const volatile void* address, SIZE_T length, ULONG alignment) { Probe(address, length, alignment, false); }
void ProbeForWrite(volatile void* address, SIZE_T length, ULONG alignment) { Probe(address, length, alignment, true); }
