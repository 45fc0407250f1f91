// The kernel side's counts of a process (pf/process_counts.h).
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
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace pf
