// Surfaces as PNG files, for tests and for the user to look at.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "pf/gdi_surface.h"

namespace pf::gdi {

BOOL SavePng(const Surface& surface, const char* hostPath, const RECT* area) {
    // The area is clamped to the surface; an empty result, or a null path, returns FALSE before
    // any file is opened.
    RECT r{0, 0, surface.Width(), surface.Height()};
    if (area) {
        r.left = std::max<LONG>(area->left, 0);
        r.top = std::max<LONG>(area->top, 0);
        r.right = std::min<LONG>(area->right, surface.Width());
        r.bottom = std::min<LONG>(area->bottom, surface.Height());
    }
    if (!hostPath || r.left >= r.right || r.top >= r.bottom) return FALSE;
    FILE* file = std::fopen(hostPath, "wb");
    if (!file) return FALSE;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    std::vector<png_byte> row(static_cast<size_t>(r.right - r.left) * 3);
    // libpng reports errors by longjmp back here, where setjmp returns nonzero, so ok stays false
    // and cleanup below still runs.
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, r.right - r.left, r.bottom - r.top, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (LONG y = r.top; y < r.bottom; ++y) {
            const DWORD* src = surface.Row(y) + r.left;
            for (LONG x = 0; x < r.right - r.left; ++x) {
                // Pixels go out as 8-bit red, green and blue; the top byte is dropped.
                row[3 * x] = png_byte(src[x] >> 16);
                row[3 * x + 1] = png_byte(src[x] >> 8);
                row[3 * x + 2] = png_byte(src[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    // Also runs when png creation failed; info is passed only if it was created.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // A failed fclose also makes the save fail.
    ok = std::fclose(file) == 0 && ok;
    return ok ? TRUE : FALSE;
}

}  // namespace pf::gdi
