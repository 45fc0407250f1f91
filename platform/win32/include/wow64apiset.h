// WOW64 as kernel32 reports it: every program is 32-bit, so it runs under WOW64 on the 64-bit
// systems. The file-system redirection switches are "kernel32.dll" exports bound by name where
// the system has them (pf/os_identity.h).
#pragma once

#include "ntdef.h"

using PBOOL = BOOL*;
BOOL IsWow64Process(HANDLE hProcess, PBOOL Wow64Process);
