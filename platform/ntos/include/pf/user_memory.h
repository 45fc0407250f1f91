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

    void ThreadStarted(SimThread* thread);
    void ThreadEnded(SimThread* thread);

private:
    std::mutex lock_;
    std::map<ULONG_PTR, std::pair<SIZE_T, bool>> ranges_;
};

}  // namespace pf
