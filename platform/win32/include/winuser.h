// Message boxes, as the system's libraries show them. The machine has no desktop yet: each message
// box is recorded and answered with the default button.
#pragma once

#include "ntdef.h"
#include "shellapi.h"

#define MB_OK 0x00000000
#define IDOK 1

INT MessageBoxA(HWND hwnd, LPCSTR text, LPCSTR caption, UINT type);
