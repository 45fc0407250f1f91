// The user-mode kernel-streaming library: creating a pin instance on an open filter.
#pragma once

#include "ks.h"
#include "winbase.h"

// Sends IRP_MJ_CREATE relative to the filter's handle, named KSSTRING_Pin, a backslash and the
// KSPIN_CONNECT followed by its KSDATAFORMAT (FormatSize bytes). The pin's handle is overlapped,
// as its stream requests are meant to pend. Returns a Win32 error code (ERROR_SUCCESS).
DWORD KsCreatePin(HANDLE FilterHandle, PKSPIN_CONNECT Connect, ACCESS_MASK DesiredAccess, PHANDLE ConnectionHandle);
