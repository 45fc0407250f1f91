// A colour drawing target for GDI tests: a memory DC holding a 32-bit top-down DIB section.
#pragma once

#include <gtest/gtest.h>

#include "pf/gdi_control.h"
#include "wingdi.h"
#include "winuser_paint.h"

namespace pf::gdi::test {

// Owns a memory DC with a 32-bit DIB section selected. bits addresses the pixels, one DWORD each,
// so bits[y * width + x] is pixel (x, y).
struct Canvas {
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, so bits[0] is the top-left pixel.
        bmi.bmiHeader.biHeight = -height;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        // The DC's original bitmap is kept so the destructor can select it back, since a bitmap
        // still selected in a DC cannot be deleted.
        old = SelectObject(dc, bitmap);
        Fill(RECT{0, 0, width, height}, fill);
    }
    ~Canvas() {
        // Deselecting comes first so that the following DeleteObject on the bitmap succeeds.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Fill(RECT r, COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // Gives CLR_INVALID for coordinates outside the bitmap or the clip.
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    DWORD* bits = nullptr;
};

// A monochrome bitmap in its own memory DC.
struct MonoCanvas {
    MonoCanvas(int width, int height) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(width, height, 1, 1, nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~MonoCanvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

}  // namespace pf::gdi::test
