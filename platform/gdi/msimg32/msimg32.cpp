// "msimg32.dll": gradients, alpha blending and colour-keyed blits, exported under Windows' names
// for programs that bind them with GetProcAddress.
#include "msimg.h"

extern "C" {

BOOL GradientFill(HDC hdc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode) {
    return pf::gdi::DoGradientFill(hdc, vertices, vertexCount, mesh, meshCount, mode);
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
    return pf::gdi::DoAlphaBlend(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, blend);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent) {
    return pf::gdi::DoTransparentBlt(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, transparent);
}

}  // extern "C"
