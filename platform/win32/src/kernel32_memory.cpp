// The process heap and virtual memory: every block is a user range, so the kernel's probes
// accept it and nothing else.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "pf/kernel.h"
#include "pf/user_memory.h"
#include "user_handles.h"
#include "winbase.h"

namespace {
std::mutex g_lock;
std::map<void*, SIZE_T> g_virtual;
}  // namespace

HANDLE GetProcessHeap() { return reinterpret_cast<HANDLE>(0x10000); }

LPVOID HeapAlloc(HANDLE, DWORD flags, SIZE_T bytes) {
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) return nullptr;
    if (flags & HEAP_ZERO_MEMORY) std::memset(block, 0, bytes);
    pf::CurrentKernel().UserMemory().AddRange(block, bytes, true);
    return block;
}

BOOL HeapFree(HANDLE, DWORD, LPVOID block) {
    if (!block) return TRUE;
    pf::CurrentKernel().UserMemory().RemoveRange(block);
    std::free(block);
    return TRUE;
}

LPVOID VirtualAlloc(LPVOID, SIZE_T size, DWORD, DWORD protect) {
    void* region = mmap(nullptr, size, PROT_READ | (protect == PAGE_READONLY ? 0 : PROT_WRITE),
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        pf::SetLastWin32Error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pf::CurrentKernel().UserMemory().AddRange(region, size, protect != PAGE_READONLY);
    std::lock_guard lk(g_lock);
    g_virtual[region] = size;
    return region;
}

BOOL VirtualFree(LPVOID region, SIZE_T, DWORD) {
    SIZE_T size;
    {
        std::lock_guard lk(g_lock);
        auto it = g_virtual.find(region);
        if (it == g_virtual.end()) {
            pf::SetLastWin32Error(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        size = it->second;
        g_virtual.erase(it);
    }
    pf::CurrentKernel().UserMemory().RemoveRange(region);
    munmap(region, size);
    return TRUE;
}
