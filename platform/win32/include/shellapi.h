// The shell's program start, as the system's programs call it.
#pragma once

#include "windef.h"

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SE_ERR_FNF 2

// Starts `file` with `parameters`. The machine starts a program only when it is installed on it
// (no program is yet); every call is recorded. The result is above 32 on success, otherwise an
// error code (SE_ERR_FNF when the file is not there).
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand);
