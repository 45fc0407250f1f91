// The window system's and GDI's basic types, shared by every user-mode component: handles as
// distinct pointer types (so an HBRUSH is not an HFONT), the geometry records and the colour word.
#pragma once

#include "ntdef.h"

// Each handle is a pointer to its own incomplete struct, so passing an HBRUSH where an HFONT is
// expected fails to compile.
#define PF_DECLARE_HANDLE(name) \
    struct name##__;            \
    using name = name##__*

PF_DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
PF_DECLARE_HANDLE(HWND);
PF_DECLARE_HANDLE(HDC);
PF_DECLARE_HANDLE(HBITMAP);
PF_DECLARE_HANDLE(HBRUSH);
PF_DECLARE_HANDLE(HPEN);
PF_DECLARE_HANDLE(HFONT);
PF_DECLARE_HANDLE(HRGN);
PF_DECLARE_HANDLE(HPALETTE);
PF_DECLARE_HANDLE(HICON);
using HCURSOR = HICON;
PF_DECLARE_HANDLE(HMENU);
PF_DECLARE_HANDLE(HACCEL);
PF_DECLARE_HANDLE(HRSRC);
PF_DECLARE_HANDLE(HMONITOR);
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;

#define MAX_PATH 260

using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using COLORREF = DWORD;
using LPCOLORREF = DWORD*;
using FARPROC = void (*)();
using LPINT = INT*;
using PINT = INT*;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using PRECT = RECT*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct POINT {
    LONG x;
    LONG y;
};
using PPOINT = POINT*;
using POINTL = POINT;  // LONG coordinates, as POINT's
using LPPOINT = POINT*;

struct SIZE {
    LONG cx;
    LONG cy;
};
using PSIZE = SIZE*;
using LPSIZE = SIZE*;

struct POINTS {
    SHORT x;
    SHORT y;
};

// Red goes in the low byte, green in the next byte and blue in bits 16–23. RGB(1, 2, 3) is
// 0x030201, and GetRValue, GetGValue and GetBValue read the bytes back.
#define RGB(r, g, b) \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(rgb) (static_cast<BYTE>(rgb))
#define GetGValue(rgb) (static_cast<BYTE>(static_cast<WORD>(rgb) >> 8))
#define GetBValue(rgb) (static_cast<BYTE>((rgb) >> 16))

#define MAKEWORD(a, b) (static_cast<WORD>(static_cast<BYTE>(a) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// a becomes the low word and b the high word. MAKELONG(1, 2) is 0x00020001.
#define MAKELONG(a, b) (static_cast<LONG>(static_cast<WORD>(a) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xFF))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xFF))
// Going through DWORD leaves the upper 32 bits of the 64-bit WPARAM at zero.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
// Sign-extends through short so negative coordinates survive: a low word of 0xFFFF gives -1 here,
// while LOWORD gives 65535.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
