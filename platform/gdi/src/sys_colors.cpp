// The system colours and their brushes, as user32 keeps them for the machine.
#include <array>

#include "gdi_types.h"
#include "winbase.h"
#include "winuser_paint.h"

namespace pf::gdi {
namespace {

// The size of both tables, used by every index check and by BrushArgument's handle range.
constexpr int kColors = 31;

struct SysColors {
    std::array<COLORREF, kColors> colors = {
        RGB(212, 208, 200), RGB(0, 78, 152),    RGB(0, 84, 227),    RGB(122, 150, 223), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(49, 106, 197),  RGB(255, 255, 255),
        RGB(236, 233, 216), RGB(172, 168, 153), RGB(172, 168, 153), RGB(0, 0, 0),       RGB(216, 228, 248),
        RGB(255, 255, 255), RGB(113, 111, 100), RGB(241, 239, 226), RGB(0, 0, 0),       RGB(255, 255, 225),
        RGB(181, 181, 181), RGB(0, 0, 128),     RGB(61, 149, 255),  RGB(157, 185, 235), RGB(49, 106, 197),
        RGB(236, 233, 216),
    };
    std::array<HBRUSH, kColors> brushes{};
    // Each colour gets its own stock brush at construction, so brushes[i] starts painting
    // colors[i]; SetSysColors later keeps each pair in step.
    SysColors() {
        for (int i = 0; i < kColors; ++i) {
            auto b = std::make_unique<Brush>();
            b->color = colors[size_t(i)];
            brushes[size_t(i)] = static_cast<HBRUSH>(RegisterStock(std::move(b)));
        }
    }
};

// A function-local static, so the table and its brushes are built once, on the first call, with
// the GDI lock held.
SysColors& Colors() {
    GdiGuard lock(GdiLock());
    static SysColors colors;
    return colors;
}

}  // namespace

// A system colour index + 1 in place of a brush handle (FillRect's (HBRUSH)(COLOR_* + 1)).
HBRUSH BrushArgument(HBRUSH hbr) {
    // Handle values 1 through kColors are read as index plus one, so (HBRUSH)6 yields the brush
    // for index 5. Any other value is returned unchanged as a real handle.
    auto value = reinterpret_cast<ULONG_PTR>(hbr);
    if (value >= 1 && value <= ULONG_PTR(kColors)) return GetSysColorBrush(int(value - 1));
    return hbr;
}

}  // namespace pf::gdi

using namespace pf::gdi;

DWORD GetSysColor(int index) {
    // An index outside 0..kColors-1 reads as 0 instead of failing.
    if (index < 0 || index >= kColors) return 0;
    return Colors().colors[size_t(index)];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kColors) return nullptr;
    return Colors().brushes[size_t(index)];
}

BOOL SetSysColors(int count, const INT* indexes, const COLORREF* colors) {
    // A zero count with null arrays is accepted and changes nothing.
    if (count < 0 || (count > 0 && (!indexes || !colors))) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    GdiGuard lock(GdiLock());
    SysColors& table = Colors();
    for (int i = 0; i < count; ++i) {
        // Out-of-range indexes are skipped rather than failing the call, which still returns TRUE.
        if (indexes[i] < 0 || indexes[i] >= kColors) continue;
        // Only the low three bytes are kept. The brush for the same index is changed in place, so
        // handles already given out paint the new colour.
        table.colors[size_t(indexes[i])] = colors[i] & 0x00FFFFFF;
        BrushOf(table.brushes[size_t(indexes[i])])->color = colors[i] & 0x00FFFFFF;
    }
    return TRUE;
}
