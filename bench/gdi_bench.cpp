// GDI's pixel paths beside a plain copy of the bytes they write: BitBlt SRCCOPY of a 640x480
// surface (target: within 2x of memcpy), StretchBlt, AlphaBlend and GradientFill over one
// megapixel (1024 x 1024) of destination, and DrawText of a 40-character line from the glyph cache.
#include <cstring>
#include <string>
#include <vector>

#include "libloaderapi.h"
#include "limit_table.h"
#include "wingdi.h"
#include "winuser_paint.h"

namespace {

// A memory DC on a 32-bit top-down DIB section.
struct Target {
    // The negative height makes the DIB top-down, so pixels[0] is the top-left pixel. The DC's
    // original object is kept in `old` so the destructor can put it back.
    Target(int w, int h) {
        BITMAPINFO bmi{};
        bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        pixels = static_cast<DWORD*>(bits);
        // Gives each pixel a varying low byte, so the source is not one uniform colour.
        for (int i = 0; i < w * h; ++i) pixels[i] = 0x00204060u + DWORD(i * 2654435761u) % 0x100;
    }
    // Undoes the constructor in reverse order: deselects the bitmap, then deletes it, then deletes
    // the DC.
    ~Target() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    DWORD* pixels;
};

// The limit case copies pixels * 4 bytes, one 32-bit pixel each. DoNotOptimize and ClobberMemory
// keep the copy from being optimised away.
void Memcpy(benchmark::State& state, size_t pixels) {
    std::vector<DWORD> from(pixels, 0x00123456), to(pixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), pixels * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// Calls paint once per iteration. ClobberMemory forces its writes to count as visible, like the
// memcpy side.
template <class F>
void Run(benchmark::State& state, F&& paint) {
    for (auto _ : state) {
        paint();
        benchmark::ClobberMemory();
    }
}

// The function-local static loads the library on the first call only; both lookups share that
// handle.
HMODULE Msimg() {
    static HMODULE module = LoadLibraryA("msimg32.dll");
    return module;
}

}  // namespace

int main(int argc, char** argv) {
    // kMega * kMega = 1,048,576 pixels, so each megapixel limit copies 4 MiB.
    constexpr int kMega = 1024;
    // Only this pair has a target (2.0). The pairs with target 0 print their ratio without a
    // verdict.
    benchlimit::AddPair(
        "BitBlt/SRCCOPY/640x480",
        [](benchmark::State& s) {
            Target src(640, 480), dst(640, 480);
            Run(s, [&] { BitBlt(dst.dc, 0, 0, 640, 480, src.dc, 0, 0, SRCCOPY); });
        },
        [](benchmark::State& s) { Memcpy(s, 640 * 480); }, 2.0);
    benchlimit::AddPair(
        "StretchBlt/640x480->1MP",
        [](benchmark::State& s) {
            // Stretches 640x480 up to 1024x1024. The limit counts only the destination pixels
            // written.
            Target src(640, 480), dst(kMega, kMega);
            Run(s, [&] { StretchBlt(dst.dc, 0, 0, kMega, kMega, src.dc, 0, 0, 640, 480, SRCCOPY); });
        },
        [](benchmark::State& s) { Memcpy(s, kMega * kMega); }, 0);
    auto alphaBlend = reinterpret_cast<PFN_AlphaBlend>(GetProcAddress(Msimg(), "AlphaBlend"));
    auto gradientFill = reinterpret_cast<PFN_GradientFill>(GetProcAddress(Msimg(), "GradientFill"));
    // With format 0 only the constant alpha of 160 applies; AC_SRC_ALPHA adds each source pixel's
    // own alpha. Each lambda captures format by value.
    for (BYTE format : {BYTE(0), BYTE(AC_SRC_ALPHA)}) {
        benchlimit::AddPair(
            format ? "AlphaBlend/per-pixel/1MP" : "AlphaBlend/constant/1MP",
            [=](benchmark::State& s) {
                Target src(kMega, kMega), dst(kMega, kMega);
                BLENDFUNCTION blend{AC_SRC_OVER, 0, 160, format};
                Run(s, [&] { alphaBlend(dst.dc, 0, 0, kMega, kMega, src.dc, 0, 0, kMega, kMega, blend); });
            },
            [](benchmark::State& s) { Memcpy(s, kMega * kMega); }, 0);
    }
    for (ULONG mode : {ULONG(GRADIENT_FILL_RECT_V), ULONG(GRADIENT_FILL_RECT_H), ULONG(GRADIENT_FILL_TRIANGLE)}) {
        const char* name = mode == GRADIENT_FILL_RECT_V   ? "GradientFill/V/1MP"
                           : mode == GRADIENT_FILL_RECT_H ? "GradientFill/H/1MP"
                                                          : "GradientFill/triangles/1MP";
        benchlimit::AddPair(
            name,
            [=](benchmark::State& s) {
                Target dst(kMega, kMega);
                // v[0] and v[1] are opposite corners, used by the rectangle modes. The two
                // triangles {0,3,1} and {0,1,2} split the square along that diagonal, so both
                // modes cover the whole megapixel.
                TRIVERTEX v[] = {{0, 0, 0, 0, 0, 0}, {kMega, kMega, 0xC800, 0x4000, 0x1000, 0}, {0, kMega, 0, 0xFF00, 0, 0},
                                 {kMega, 0, 0, 0, 0xFF00, 0}};
                GRADIENT_RECT rect{0, 1};
                GRADIENT_TRIANGLE tris[] = {{0, 3, 1}, {0, 1, 2}};
                Run(s, [&] {
                    if (mode == GRADIENT_FILL_TRIANGLE) gradientFill(dst.dc, v, 4, tris, 2, mode);
                    else gradientFill(dst.dc, v, 2, &rect, 1, mode);
                });
            },
            [](benchmark::State& s) { Memcpy(s, kMega * kMega); }, 0);
    }
    benchlimit::AddPair(
        "DrawText/40 chars/Tahoma 8pt",
        [](benchmark::State& s) {
            Target dst(320, 20);
            LOGFONTW lf{};
            // A negative lfHeight asks for a character height of 11 pixels.
            lf.lfHeight = -11;
            std::u16string face = u"Tahoma";
            // lf was zero-initialised, so the face name's terminating null is already in place.
            std::copy(face.begin(), face.end(), lf.lfFaceName);
            HFONT font = CreateFontIndirectW(&lf);
            HGDIOBJ old = SelectObject(dst.dc, font);
            // A transparent background means only the glyph pixels are written.
            SetBkMode(dst.dc, TRANSPARENT);
            const char16_t* line = u"The quick brown fox jumps over a lazy do";  // 40 characters
            RECT r{0, 0, 320, 20};
            DrawTextW(dst.dc, line, 40, &r, DT_SINGLELINE);  // fills the glyph cache
            Run(s, [&] { DrawTextW(dst.dc, line, 40, &r, DT_SINGLELINE | DT_VCENTER); });
            // The font is deselected before it is deleted, after the loop ends.
            SelectObject(dst.dc, old);
            DeleteObject(font);
        },
        [](benchmark::State& s) { Memcpy(s, 240 * 13); }, 0);  // about the line's cell
    return benchlimit::Main(argc, argv,
                            "GDI against memcpy of the pixels written (target for BitBlt SRCCOPY: within 2x)");
}
