// The kernel side's counts of a process (pf/process_counts.h).
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUNE_HOST_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTRUNE_HOST_SANITIZER 1
#endif
#ifndef KESTRUNE_HOST_SANITIZER
#define KESTRUNE_HOST_SANITIZER 0
#endif
#if KESTRUNE_HOST_SANITIZER
// The sanitizer runtime's allocator statistics (its public interface).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#include "pf/process_counts.h"

#include <malloc.h>

#include "process_table.h"
#include "user_handles.h"
#include "winbase.h"
#include "winerror.h"

BOOL GetProcessHandleCount(HANDLE process, PDWORD count) {
    if (!count) {
        pf::SetLastWin32Error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD id = process == GetCurrentProcess() ? pf::CurrentProcess().id : GetProcessId(process);
    if (id == 0) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *count = DWORD(pf::UserHandles::Instance().CountOf(id));
    return TRUE;
}

namespace pf {

std::size_t HandleCountOf(DWORD processId) { return UserHandles::Instance().CountOf(processId); }

std::size_t HostHeapBytes() {
#if KESTRUNE_HOST_SANITIZER
    // The sanitizer's allocator takes the place of the C library's, whose figures then stay 0.
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

}  // namespace pf
