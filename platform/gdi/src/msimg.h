// The drawing behind "msimg32.dll": the module exports these under Windows' names.
#pragma once

#include "wingdi.h"

namespace pf::gdi {

BOOL DoGradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                    ULONG mode);
BOOL DoAlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, BLENDFUNCTION blend);
BOOL DoTransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                      int srcHeight, UINT transparent);

}  // namespace pf::gdi
