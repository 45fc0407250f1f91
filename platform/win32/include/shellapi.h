// The shell's program start, as the system's programs call it.
#pragma once

#include "windef.h"
#include "ntdef.h"

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SE_ERR_FNF 2

// Starts `file` with `parameters`. The machine starts a program only when it is installed on it
// (no program is yet); every call is recorded. The result is above 32 on success, otherwise an
// error code (SE_ERR_FNF when the file is not there).
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand);

// The notification area of the taskbar (the window system's shell keeps the icons). The record's
// size is `sizeof` of this record; another size fails.
#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    UINT uTimeout;
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
    GUID guidItem;
};
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
#ifdef UNICODE
#define NOTIFYICONDATA NOTIFYICONDATAW
#define Shell_NotifyIcon Shell_NotifyIconW
#endif
