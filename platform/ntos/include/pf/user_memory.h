// The user address space: the ranges user programs own (process heap blocks, VirtualAlloc regions,
// the stacks of user threads). Kernel code may touch user memory only inside them, after probing.
#pragma once

#include <map>
#include <mutex>

#include "ntdef.h"

namespace pf {

class SimThread;

class UserAddressSpace {
public:
    void AddRange(const void* base, SIZE_T size, bool writable);
    void RemoveRange(const void* base);
    // True when [address, address + length) lies wholly inside one range (writable when asked).
    bool Contains(const void* address, SIZE_T length, bool write);
    // True when a program's buffer of `length` bytes at `address` is known to be wrong: it starts in
    // the null page, or inside a user range that does not hold all of it (or is read-only when it is
    // written). Memory outside every range (a program's static data and C++ heap, which the layer
    // does not track) is not judged.
    bool Overruns(const void* address, SIZE_T length, bool write);
    // The copies the kernel makes between its buffers and a program's memory, done as Windows does
    // them under an exception handler: false, instead of a fault, where the program's side is not
    // mapped readable (or writable) — a wild pointer, a released region, an address above the user
    // half of the address space.
    bool CopyFromUser(void* to, const void* from, SIZE_T length);
    bool CopyToUser(void* to, const void* from, SIZE_T length);
    // ProbeForWrite's touch of an output buffer: one byte of every page is read and written back.
    bool ProbeWritable(void* address, SIZE_T length);

    void ThreadStarted(SimThread* thread);
    void ThreadEnded(SimThread* thread);

private:
    std::mutex lock_;
    std::map<ULONG_PTR, std::pair<SIZE_T, bool>> ranges_;
};

}  // namespace pf
