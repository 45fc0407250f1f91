// The waits of user programs. A program's thread that waits through the layer also waits for its
// process to be terminated: then the wait does not return, it ends the thread (as Windows ends the
// threads of a terminated process). Message loops and other user-mode waits of the layer use it.
#pragma once

#include <string>

#include "ntos/ke.h"

namespace pf {

// WaitForMultipleObjects on dispatcher objects: WAIT_OBJECT_0 + i, WAIT_TIMEOUT (ms is INFINITE
// for none) or, for a wait-all, WAIT_OBJECT_0.
DWORD UserWait(ULONG count, DISPATCHER_HEADER* const* objects, bool waitAll, DWORD ms, const std::string& what);

// The dispatcher object behind a waitable handle of the calling process; null (ERROR_INVALID_HANDLE
// set) when the handle is none.
DISPATCHER_HEADER* WaitableOf(HANDLE handle);

}  // namespace pf
