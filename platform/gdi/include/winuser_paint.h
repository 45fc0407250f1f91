// The painting calls that user32 exports over GDI: rectangles, edges, focus frames, formatted
// text, icons and the system colours' brushes. They live with GDI, which draws them.
#pragma once

#include "ntdef.h"
#include "windef.h"

// A brush argument of (HBRUSH)(COLOR_* + 1) paints with that system colour.
int FillRect(HDC hdc, const RECT* rect, HBRUSH hbr);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH hbr);
BOOL InvertRect(HDC hdc, const RECT* rect);
