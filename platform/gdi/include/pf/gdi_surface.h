// Where GDI draws and what the window system hands it: 32-bit pixel surfaces and device contexts
// on them. A top-level window owns one surface; its window and client DCs, and those of its
// children, draw into it at their own origin, clipped to their visible region. The screen is one
// more surface, composed from the top-level windows' surfaces by the window system.
#pragma once

#include <memory>
#include <vector>

#include "windef.h"

namespace pf::gdi {

// Pixels top-down, one DWORD each, 0x00RRGGBB (the layout of a 32-bit BI_RGB DIB section); the
// high byte is the alpha channel where a caller uses one (AlphaBlend with AC_SRC_ALPHA).
class Surface {
public:
    Surface(int width, int height);
    // A bottom-up surface keeps its rows in memory bottom row first (a DIB section with a positive
    // height); Row(0) is still the top row.
    Surface(int width, int height, bool bottomUp);
    int Width() const { return width_; }
    int Height() const { return height_; }
    DWORD* Row(int y) { return pixels_.data() + MemoryRow(y) * static_cast<size_t>(width_); }
    const DWORD* Row(int y) const { return pixels_.data() + MemoryRow(y) * static_cast<size_t>(width_); }
    // The pixel memory in its own row order (what a DIB section's bits pointer shows).
    DWORD* Bits() { return pixels_.data(); }
    bool BottomUp() const { return bottomUp_; }
    // 0 outside the surface.
    DWORD Pixel(int x, int y) const;
    // Keeps the pixels that still fit; new pixels are 0.
    void Resize(int width, int height);

private:
    size_t MemoryRow(int y) const { return static_cast<size_t>(bottomUp_ ? height_ - 1 - y : y); }

    int width_;
    int height_;
    bool bottomUp_ = false;
    std::vector<DWORD> pixels_;
};

// A DC that draws on `surface` with its logical (0,0) at `origin` (surface pixels), clipped to
// `visible` (a region in surface pixels; NULL: the whole surface). The DC keeps the surface alive
// and copies the region. DeleteDC (or the window system's ReleaseDC) ends it.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, HRGN visible);
// Moves a surface DC's origin and replaces its visible region (a window moved or was uncovered
// while its DC is out); the DC's own clip region (SelectClipRgn) stays as it was.
BOOL SetSurfaceDCGeometry(HDC dc, POINT origin, HRGN visible);
// The surface a DC draws on (a surface DC's, or a memory DC's selected DIB), or null.
std::shared_ptr<Surface> SurfaceOfDC(HDC dc);

// Saves a surface, or a rectangle of it, as a PNG file on the host (libpng). FALSE on a write
// failure or an empty rectangle.
BOOL SavePng(const Surface& surface, const char* hostPath, const RECT* area = nullptr);

}  // namespace pf::gdi
