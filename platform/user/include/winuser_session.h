// The end of the session (user32): ExitWindowsEx, with the shutdown privilege enabled for all but
// a logoff (else FALSE with ERROR_PRIVILEGE_NOT_HELD). The machine carries the request out
// (pf/shutdown.h).
#pragma once

#include "ntdef.h"

#define EWX_LOGOFF 0x00000000
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008
#define EWX_FORCEIFHUNG 0x00000010
#define ENDSESSION_CLOSEAPP 0x00000001
#define ENDSESSION_LOGOFF 0x80000000
BOOL ExitWindowsEx(UINT uFlags, DWORD dwReason);
