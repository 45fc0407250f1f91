/*
 * Hands out pool blocks that each end in a guard, and keeps a map from every live block to its
 * size, tag and type, so that a free can be checked against how the block was allocated. Allocate
 * can be made to fail on purpose: a set number of times, after a set number of skips, and
 * optionally for one tag only. Free looks up and removes the map entry under the lock, then checks
 * the guard and releases the memory outside the lock. The Ex entry points check the caller's IRQL
 * and pass the caller's return address along.
 */
#include "pf/pool.h"

#include <cstdlib>
#include <cstring>

#include "pf/bugcheck.h"
#include "pf/kernel.h"
#include "pf/thread.h"
#include "ntos/ex.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PF_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define PF_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define PF_POISON(address, size) ((void)(address), (void)(size))
#define PF_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace pf {

namespace {

// Every block ends in a guard of at least 16 bytes, up to the next 16-byte boundary: filled with a
// pattern that is checked when the block is freed (the special pool's idea), and poisoned for
// AddressSanitizer, so a write even one byte past the end is caught in both builds: at once under
// the sanitizer, at the free without it.
constexpr SIZE_T kGuardMinimum = 16;
constexpr UCHAR kGuardByte = 0xF7;

// Rounds size up to a multiple of 16 and adds 16 more, less size. For 10 bytes the guard is 22 and
// the whole block 32; for 16 bytes the guard is 16 and the block 32; for 0 bytes it is 16. Size
// plus guard is therefore always a multiple of 16, as aligned_alloc requires.
SIZE_T GuardBytes(SIZE_T size) { return (size + 15) / 16 * 16 + kGuardMinimum - size; }

void ArmGuard(UCHAR* block, SIZE_T size) {
    std::memset(block + size, kGuardByte, GuardBytes(size));
    PF_POISON(block + size, GuardBytes(size));
}

// The offset of the first guard byte that was overwritten, or -1.
std::ptrdiff_t DisarmGuard(UCHAR* block, SIZE_T size) {
    // Unpoisoned before the loop reads it; otherwise the sanitizer would report this check itself.
    PF_UNPOISON(block + size, GuardBytes(size));
    for (SIZE_T i = 0; i < GuardBytes(size); ++i)
        if (block[size + i] != kGuardByte) return std::ptrdiff_t(i);
    return -1;
}

}  // namespace

// The lowest byte of the tag comes out first, and any byte outside printable ASCII becomes a dot.
std::string TagText(ULONG tag) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = char((tag >> (8 * i)) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '.';
    }
    return s;
}

PVOID PoolTracker::Allocate(POOL_TYPE type, SIZE_T size, ULONG tag, const void* caller) {
    std::lock_guard lk(lock_);
    // When failTag_ is 0, an armed failCount_ applies to every tag. The first failSkip_ matching
    // calls still allocate, and each later one fails until failCount_ reaches 0. With skip 1 and
    // count 2, the first call succeeds and the next two return null.
    if (failCount_ > 0 && (failTag_ == 0 || failTag_ == tag)) {
        if (failSkip_ > 0) --failSkip_;
        else {
            --failCount_;
            return nullptr;
        }
    }
    // Pool is not zeroed on Windows; fill it so code that forgets to zero shows it.
    const bool paged = (type & 1) != 0;
    // Bit 0 of the pool type selects paged pool, the same test that Free and the Ex wrappers use.
    // The size passed down includes the guard.
    auto* block = static_cast<UCHAR*>(paged ? AllocatePagedBlock(size + GuardBytes(size))
                                            : std::aligned_alloc(16, size + GuardBytes(size)));
    if (!block) return nullptr;
    std::memset(block, 0xCD, size);
    ArmGuard(block, size);
    blocks_[block] = PoolBlock{size, tag, type};
    // Only paged blocks whose caller PagesOutFor accepts are handed to TrackPagedBlock, with the
    // guard counted in the size.
    if (paged && PagesOutFor(caller)) TrackPagedBlock(block, size + GuardBytes(size));
    return block;
}

void PoolTracker::Free(PVOID block, const ULONG* expectedTag) {
    if (!block) BugCheck(BAD_POOL_CALLER, "ExFreePool of a null pointer", 0x46);
    std::unique_lock lk(lock_);
    auto it = blocks_.find(block);
    if (it == blocks_.end())
        BugCheck(BAD_POOL_CALLER, "pool freed twice, or never allocated", 7, 0, reinterpret_cast<ULONG_PTR>(block));
    // The tag is compared only when the caller supplies one. ExFreePool, and ExFreePoolWithTag
    // with tag 0, pass null.
    if (expectedTag && *expectedTag != it->second.tag)
        BugCheck(BAD_POOL_CALLER,
                 "pool freed with tag '" + TagText(*expectedTag) + "' but allocated with '" + TagText(it->second.tag) + "'",
                 0x0A, reinterpret_cast<ULONG_PTR>(block), it->second.tag, *expectedTag);
    // Copied out because the erase below invalidates the iterator.
    const PoolBlock freed = it->second;
    const bool paged = (freed.type & 1) != 0;
    if (paged) {
        SimThread* thread = Scheduler::Current();
        if (thread && thread->irql > APC_LEVEL)
            BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION,
                     "paged pool '" + TagText(freed.tag) + "' freed at IRQL " + std::to_string(thread->irql) +
                         ", above APC_LEVEL",
                     0x11, thread->irql, PagedPool, reinterpret_cast<ULONG_PTR>(block));
    }
    blocks_.erase(it);
    // The map entry is already gone when the lock drops, so a second free of the same pointer from
    // another thread is reported as freed twice.
    lk.unlock();
    // The reported byte counts from the start of the block. For a 10-byte block whose first guard
    // byte was overwritten, at is 0 and byte 10 is reported.
    if (std::ptrdiff_t at = DisarmGuard(static_cast<UCHAR*>(block), freed.size); at >= 0)
        BugCheck(SPECIAL_POOL_DETECTED_MEMORY_CORRUPTION,
                 "pool block '" + TagText(freed.tag) + "' of " + std::to_string(freed.size) +
                     " bytes was written past its end (at byte " + std::to_string(freed.size + at) + ")",
                 reinterpret_cast<ULONG_PTR>(block), freed.size, freed.size + at, 0x31);
    if (paged) {
        PF_UNPOISON(block, freed.size + GuardBytes(freed.size));
        FreePagedBlock(block, freed.size + GuardBytes(freed.size));
    } else {
        std::free(block);
    }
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
        // Prints at most max lines, and a line with an ellipsis stands for any further block. With
        // max 2 and three blocks you get two lines and the ellipsis; with exactly two blocks there
        // is no ellipsis.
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
    // Paged pool may be allocated at APC_LEVEL at most, while other pool may be allocated up to
    // DISPATCH_LEVEL.
    pf::RequireIrqlAtMost((type & 1) ? APC_LEVEL : DISPATCH_LEVEL, "ExAllocatePoolWithTag");
    // The return address is that of the code calling this routine, and Allocate receives it as the
    // caller.
    return pf::CurrentKernel().Pool().Allocate(type, size, tag, __builtin_return_address(0));
}

PVOID ExAllocatePool(POOL_TYPE type, SIZE_T size) {
    pf::RequireIrqlAtMost((type & 1) ? APC_LEVEL : DISPATCH_LEVEL, "ExAllocatePool");
    return pf::CurrentKernel().Pool().Allocate(type, size, PoolTag("None"), __builtin_return_address(0));
}

void ExFreePoolWithTag(PVOID p, ULONG tag) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "ExFreePoolWithTag");
    pf::CurrentKernel().Pool().Free(p, tag ? &tag : nullptr);
}

void ExFreePool(PVOID p) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "ExFreePool");
    pf::CurrentKernel().Pool().Free(p, nullptr);
}
