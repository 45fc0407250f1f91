// NTSTATUS to Win32 error, as Windows maps them for the statuses the system meets.
#pragma once

#include "ntdef.h"

namespace pf {
ULONG NtStatusToWin32Error(NTSTATUS status);
}
