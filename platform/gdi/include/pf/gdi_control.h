// The machine's and the tests' hold on GDI: the display's nominal size and depth, the per-process
// handle quota, failure switches per kind of object, and counters of live objects for leak checks.
#pragma once

#include <memory>
#include <vector>

#include "ntdef.h"
#include "pf/gdi_surface.h"
#include "wingdi.h"

namespace pf::gdi {

enum class ObjectKind { DC, Bitmap, Font, Brush, Pen, Region, Count };

struct ObjectCounts {
    ULONG created = 0;
    ULONG deleted = 0;
    ULONG live = 0;
};

// Counters over every process since the last ResetCounters (stock objects are not counted).
ObjectCounts Counts(ObjectKind kind);
void ResetCounters();
// Live objects (of every kind) that `processId` owns.
ULONG LiveObjectsOf(DWORD processId);

// Windows' default is 10,000 objects per process; creation beyond the quota returns NULL.
constexpr ULONG kDefaultHandleQuota = 10000;
void SetHandleQuota(ULONG quota);
ULONG HandleQuota();

// The next `count` creations of `kind` fail as an exhausted quota does (count < 0: every one until
// the switch is cleared with 0).
void FailNextCreations(ObjectKind kind, int count);

// The display: the screen surface's size, and the nominal depth that GetDeviceCaps(BITSPIXEL) and
// compatible bitmaps report (the pixels are 32-bit whatever the depth).
void SetDisplayMode(int width, int height, int bitsPerPixel);
int DisplayBitsPerPixel();
SIZE DisplaySize();
// The screen's surface; the window system composes the top-level windows into it.
std::shared_ptr<Surface> ScreenSurface();

// The GradientFill spy: every call's vertices, mesh indexes (two or three per element) and mode,
// in call order, whether or not it painted.
struct GradientFillCall {
    std::vector<TRIVERTEX> vertices;
    std::vector<ULONG> mesh;
    ULONG mode = 0;
};
std::vector<GradientFillCall> GradientFillCalls();
void ClearGradientFillCalls();

// Frees every object `processId` owns (the process-end hook does this at a process's end).
void FreeObjectsOf(DWORD processId);

}  // namespace pf::gdi

namespace pf::gdi {

// A bitmap made from a DIB (a bitmap resource or a .bmp file's contents): a black-and-white 1-bit
// DIB becomes a monochrome bitmap, any other one a colour bitmap at the display's depth, as
// LoadBitmap makes them. NULL for a malformed or truncated DIB.
HBITMAP CreateBitmapFromDib(const BITMAPINFO* info, const void* bits, size_t bitsSize);

}  // namespace pf::gdi

namespace pf::gdi {

// The system's icons (IDI_APPLICATION 32512, IDI_HAND 32513, IDI_QUESTION 32514,
// IDI_EXCLAMATION 32515, IDI_ASTERISK 32516, IDI_WINLOGO 32517), 32 by 32 images the layer draws;
// what LoadIcon(NULL, IDI_*) hands out. NULL for another number. Never destroyed.
HICON SystemIcon(WORD id);
// Live icons (of every process), for leak checks.
ULONG LiveIcons();

}  // namespace pf::gdi
