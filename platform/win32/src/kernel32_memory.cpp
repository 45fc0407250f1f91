// The process heap and virtual memory: every block is a user range, so the kernel's probes
// accept it and nothing else.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "pf/kernel.h"
#include "pf/user_memory.h"
#include "process_table.h"
#include "user_handles.h"
#include "winbase.h"

namespace {
// This lock guards g_virtual, g_programBlocks, g_blocks and g_nextMoveable.
std::mutex g_lock;
// Each region's size is kept by its base address because VirtualFree ignores its size argument and
// munmap needs one.
std::map<void*, SIZE_T> g_virtual;
std::map<void*, DWORD> g_programBlocks;  // heap blocks of programs, by their process: freed at its end
void ForgetBlocksOf(const std::vector<void*>& freed);
}  // namespace

// The heap handle is a fixed value; HeapAlloc and HeapFree ignore their heap argument.
HANDLE GetProcessHeap() { return reinterpret_cast<HANDLE>(0x10000); }

LPVOID HeapAlloc(HANDLE, DWORD flags, SIZE_T bytes) {
    // A zero-byte request still gets a distinct non-null block of one byte, while the user range
    // is registered with the requested size.
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) return nullptr;
    if (flags & HEAP_ZERO_MEMORY) std::memset(block, 0, bytes);
    pf::CurrentKernel().UserMemory().AddRange(block, bytes, true);
    // Only blocks allocated while the current process is a program are recorded, so
    // FreeProcessMemory can release what that process leaves behind.
    if (const pf::Process& process = pf::CurrentProcess(); process.program) {
        std::lock_guard lk(g_lock);
        g_programBlocks[block] = process.id;
    }
    return block;
}

BOOL HeapFree(HANDLE, DWORD, LPVOID block) {
    if (!block) return TRUE;
    {
        std::lock_guard lk(g_lock);
        // The entry is erased before the block is freed, so FreeProcessMemory cannot free the same
        // block again.
        g_programBlocks.erase(block);
    }
    pf::CurrentKernel().UserMemory().RemoveRange(block);
    std::free(block);
    return TRUE;
}

namespace pf {
// Blocks are collected under the lock and freed after it is released. ForgetBlocksOf takes g_lock
// itself, and std::mutex is not recursive.
void FreeProcessMemory(DWORD processId) {
    std::vector<void*> freed;
    {
        std::lock_guard lk(g_lock);
        for (auto it = g_programBlocks.begin(); it != g_programBlocks.end();) {
            if (it->second != processId) {
                ++it;
                continue;
            }
            freed.push_back(it->first);
            it = g_programBlocks.erase(it);
        }
    }
    // Global and Local entries whose data is among the freed blocks are dropped, so their handles
    // stop resolving.
    ForgetBlocksOf(freed);
    for (void* block : freed) {
        CurrentKernel().UserMemory().RemoveRange(block);
        std::free(block);
    }
}
}  // namespace pf

LPVOID VirtualAlloc(LPVOID, SIZE_T size, DWORD, DWORD protect) {
    // Address hint and allocation type are ignored. PAGE_READONLY maps read-only; any other
    // protection value maps read-write.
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

// Only base addresses returned by VirtualAlloc are accepted, and the whole mapping is always
// released.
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

// --- GlobalAlloc and LocalAlloc: one implementation, as on Win32 --------------------------------
// A fixed block's handle is its address; a moveable block has a handle of its own that
// GlobalLock turns into the address (the block never moves here).
namespace {

// One Global or Local block: locks counts outstanding locks and is only ever raised for moveable
// blocks.
struct MemoryBlock {
    void* data = nullptr;
    SIZE_T size = 0;
    UINT locks = 0;
    bool moveable = false;
};

std::map<void*, MemoryBlock> g_blocks;  // by handle
// Each moveable allocation adds 8 before use, so the first handle is 0x20008 and the next is
// 0x20010.
ULONG_PTR g_nextMoveable = 0x20000;

MemoryBlock* BlockOf(HANDLE handle) {
    auto it = g_blocks.find(handle);
    return it == g_blocks.end() ? nullptr : &it->second;
}

HANDLE AllocateBlock(UINT flags, SIZE_T bytes) {
    // Blocks come from HeapAlloc, so they are user ranges and, in a program, belong to its
    // process.
    void* data = HeapAlloc(GetProcessHeap(), (flags & GMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0, bytes);
    if (!data) {
        pf::SetLastWin32Error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lk(g_lock);
    MemoryBlock block{data, bytes, 0, (flags & GMEM_MOVEABLE) != 0};
    // A fixed block is keyed by its own address, which is why GlobalFree(ptr) works on it
    // directly.
    void* handle = block.moveable ? reinterpret_cast<void*>(g_nextMoveable += 8) : data;
    g_blocks[handle] = block;
    return handle;
}

HANDLE FreeBlock(HANDLE handle) {
    void* data = nullptr;
    {
        std::lock_guard lk(g_lock);
        MemoryBlock* block = BlockOf(handle);
        if (!block) {
            pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
            // On failure the handle comes back unchanged; on success the result is null.
            return handle;
        }
        data = block->data;
        g_blocks.erase(handle);
    }
    // HeapFree runs outside the lock because it takes g_lock itself.
    HeapFree(GetProcessHeap(), 0, data);
    return nullptr;
}

LPVOID LockBlock(HANDLE handle) {
    std::lock_guard lk(g_lock);
    MemoryBlock* block = BlockOf(handle);
    if (!block) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (block->moveable) ++block->locks;
    return block->data;
}

BOOL UnlockBlock(HANDLE handle) {
    std::lock_guard lk(g_lock);
    MemoryBlock* block = BlockOf(handle);
    if (!block) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->locks == 0) {
        pf::SetLastWin32Error(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // Example: two locks leave locks at 2. The first unlock returns TRUE; the second reaches 0 and
    // returns FALSE with NO_ERROR. A fixed block never counts locks, so unlocking it fails with
    // ERROR_NOT_LOCKED.
    if (--block->locks > 0) return TRUE;
    pf::SetLastWin32Error(NO_ERROR);
    return FALSE;
}

SIZE_T SizeOfBlock(HANDLE handle) {
    std::lock_guard lk(g_lock);
    MemoryBlock* block = BlockOf(handle);
    if (!block) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->size;
}

void ForgetBlocksOf(const std::vector<void*>& freed) {
    std::lock_guard lk(g_lock);
    for (void* data : freed)
        std::erase_if(g_blocks, [data](const auto& entry) { return entry.second.data == data; });
}

}  // namespace

// Global and Local share one table, so a handle from either family works with both.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return AllocateBlock(flags, bytes); }
HGLOBAL GlobalFree(HGLOBAL handle) { return FreeBlock(handle); }
LPVOID GlobalLock(HGLOBAL handle) { return LockBlock(handle); }
BOOL GlobalUnlock(HGLOBAL handle) { return UnlockBlock(handle); }
SIZE_T GlobalSize(HGLOBAL handle) { return SizeOfBlock(handle); }
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return AllocateBlock(flags, bytes); }
HLOCAL LocalFree(HLOCAL handle) { return FreeBlock(handle); }
LPVOID LocalLock(HLOCAL handle) { return LockBlock(handle); }
BOOL LocalUnlock(HLOCAL handle) { return UnlockBlock(handle); }
SIZE_T LocalSize(HLOCAL handle) { return SizeOfBlock(handle); }
