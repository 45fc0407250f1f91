// The compositor: the screen is the desktop's background with the top-level windows' surfaces laid
// on it bottom to top, each clipped to its window region, with a layered window's colour key and
// constant alpha applied; the taskbar is drawn last, on top.
#include <algorithm>
#include <memory>
#include <mutex>

#include "paint_internal.h"
#include "pf/gdi_control.h"
#include "pf/user_screen.h"
#include "shell_layout.h"
#include "wingdi.h"

namespace pf::user {

namespace {

// COLORREF keeps red in the low byte, the surface in bits 16 to 23: RGB(255,0,0) is 0x0000FF and
// becomes 0xFF0000.
DWORD ToSurface(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
// The same byte swap in the other direction.
COLORREF ToColorRef(DWORD p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

// Which pixels of a window its region keeps (null: all).
std::unique_ptr<gdi::Surface> RegionMaskLocked(const Window* w, int width, int height) {
    if (!w->region) return nullptr;
    auto mask = std::make_unique<gdi::Surface>(width, height);
    std::shared_ptr<gdi::Surface> shared(mask.release());
    // The DC clips to the window region, so the white fill below touches only the pixels the
    // region keeps; LayWindowLocked treats a zero mask pixel as outside.
    HDC dc = gdi::CreateSurfaceDC(shared, POINT{0, 0}, w->region);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DeleteDC(dc);
    auto out = std::make_unique<gdi::Surface>(width, height);
    // Copies the filled pixels into a surface the caller owns alone.
    for (int y = 0; y < height; ++y) std::copy_n(shared->Row(y), width, out->Row(y));
    return out;
}

// Paints the taskbar into its own surface on every compose, so that it shows the current
// foreground window, titles and tray icons.
void DrawTaskbarLocked(Window* bar) {
    WindowSystem& sys = Sys();
    if (!bar->surface) return;
    SIZE screen = ScreenSizeLocked();
    HDC dc = gdi::CreateSurfaceDC(bar->surface, POINT{0, 0}, nullptr);
    RECT r{0, 0, bar->rect.right - bar->rect.left, bar->rect.bottom - bar->rect.top};
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    // One row of highlight at y 1 along the bar's top edge.
    RECT top{0, 1, r.right, 2};
    FillRect(dc, &top, GetSysColorBrush(COLOR_3DHIGHLIGHT));
    POINT origin{bar->rect.left, bar->rect.top};
    for (const auto& [hwnd, button] : TaskbarButtonsLocked()) {
        RECT b = button;
        // Button rectangles are in screen coordinates; shifting by the bar's origin makes them
        // bar-relative.
        OffsetRect(&b, -origin.x, -origin.y);
        DrawEdge(dc, &b, sys.foreground == hwnd ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        // The clip stays 2 pixels inside the edge, so a long title is cut off instead of painting
        // over the button's border.
        HRGN clip = CreateRectRgn(b.left + 2, b.top + 2, b.right - 2, b.bottom - 2);
        SelectClipRgn(dc, clip);
        DrawTextLine(dc, b.left + 6, b.top + 4, WindowLocked(hwnd)->text);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    RECT tray = TrayAreaRect(screen, sys.tray.size());
    OffsetRect(&tray, -origin.x, -origin.y);
    DrawEdge(dc, &tray, BDR_SUNKENOUTER, BF_RECT);
    for (size_t i = 0; i < sys.tray.size(); ++i) {
        // The program's icon at its small size; a place holder where it gave none.
        RECT icon = TrayIconRect(screen, sys.tray.size(), i);
        OffsetRect(&icon, -origin.x, -origin.y);
        // A missing icon or a failed draw both leave a filled square in the icon's place.
        if (!sys.tray[i].icon ||
            !DrawIconEx(dc, icon.left, icon.top, sys.tray[i].icon, 16, 16, 0, nullptr, DI_NORMAL))
            FillRect(dc, &icon, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    DeleteDC(dc);
}

void LayWindowLocked(gdi::Surface& screen, Window* w) {
    if (!w->surface) return;
    RECT r = WindowRectOnScreenLocked(w);
    // Only the part that both the surface and the window's rectangle cover is laid.
    const int width = std::min(w->surface->Width(), int(r.right - r.left));
    const int height = std::min(w->surface->Height(), int(r.bottom - r.top));
    auto mask = RegionMaskLocked(w, width, height);
    const bool layered = (w->exStyle & WS_EX_LAYERED) && w->layeredSet;
    const bool keyed = layered && (w->layeredFlags & LWA_COLORKEY);
    const DWORD key = ToSurface(w->colorKey);
    const DWORD alpha = layered && (w->layeredFlags & LWA_ALPHA) ? w->alpha : 255;
    // Clips to the screen: a window at left -10 starts at its column 10, and one 200 wide at left
    // 700 on an 800-wide screen stops at column 100.
    const int x0 = std::max<int>(0, -r.left), y0 = std::max<int>(0, -r.top);
    const int x1 = std::min(width, screen.Width() - int(r.left)), y1 = std::min(height, screen.Height() - int(r.top));
    for (int y = y0; y < y1; ++y) {
        const DWORD* src = w->surface->Row(y);
        const DWORD* keep = mask ? mask->Row(y) : nullptr;
        // The row pointer is offset by the window's left edge, which may be negative; it is only
        // indexed from x0, which lands on screen.
        DWORD* dst = screen.Row(int(r.top) + y) + r.left;
        // Without mask, colour key or partial alpha the visible span is copied whole.
        if (!keep && !keyed && alpha == 255) {
            std::copy(src + x0, src + x1, dst + x0);
            continue;
        }
        for (int x = x0; x < x1; ++x) {
            // The top byte is dropped, so it plays no part in the colour key test or the output.
            DWORD p = src[x] & 0xFFFFFF;
            if (keep && !keep[x]) continue;
            if (keyed && p == key) continue;
            if (alpha == 255) {
                dst[x] = p;
                continue;
            }
            DWORD d = dst[x];
            auto mix = [&](int shift) {
                DWORD s = (p >> shift) & 0xFF, t = (d >> shift) & 0xFF;
                // Rounded blend: s 255 over t 0 at alpha 128 gives (32640 + 127) / 255 = 128.
                return ((s * alpha + t * (255 - alpha) + 127) / 255) << shift;
            };
            dst[x] = mix(16) | mix(8) | mix(0);
        }
    }
}

}  // namespace

std::shared_ptr<gdi::Surface> ComposeScreen() {
    // Composed aside and then copied, so that a reader of the screen (the user's display, a
    // screenshot) on another thread sees whole screens, never one half laid.
    static std::mutex composing;
    std::lock_guard one(composing);
    WindowSystem& sys = Sys();
    std::shared_ptr<gdi::Surface> screen = gdi::ScreenSurface();
    // Kept between calls and made anew only when the screen's size changes.
    static std::unique_ptr<gdi::Surface> aside;
    if (!aside || aside->Width() != screen->Width() || aside->Height() != screen->Height())
        aside = std::make_unique<gdi::Surface>(screen->Width(), screen->Height());
    {
        std::lock_guard lk(sys.lock);
        const DWORD background = ToSurface(GetSysColor(COLOR_BACKGROUND));
        for (int y = 0; y < aside->Height(); ++y) std::fill_n(aside->Row(y), aside->Width(), background);
        const auto& tops = WindowLocked(sys.desktop)->children;
        // Walked from the end, so the window at the front of the desktop's child list is laid last
        // and ends up on top.
        for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
            Window* w = WindowLocked(*it);
            if (!(w->style & WS_VISIBLE)) continue;
            // The taskbar's surface is painted just before it is laid, so it shows this compose's
            // state.
            if (w->hwnd == sys.taskbar) DrawTaskbarLocked(w);
            LayWindowLocked(*aside, w);
        }
    }
    for (int y = 0; y < screen->Height(); ++y) std::copy_n(aside->Row(y), screen->Width(), screen->Row(y));
    return screen;
}

// Reads the screen as last composed; it does not compose one itself.
COLORREF ScreenPixel(int x, int y) {
    std::shared_ptr<gdi::Surface> screen = gdi::ScreenSurface();
    if (x < 0 || y < 0 || x >= screen->Width() || y >= screen->Height()) return CLR_INVALID;
    return ToColorRef(screen->Row(y)[x] & 0xFFFFFF);
}

COLORREF WindowPixel(HWND hwnd, int x, int y, bool window) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    Window* top = w ? WindowLocked(TopLevelOfLocked(hwnd)) : nullptr;
    if (!top || !top->surface) return CLR_INVALID;
    RECT topRect = WindowRectOnScreenLocked(top);
    RECT own = window ? WindowRectOnScreenLocked(w) : ClientRectOnScreenLocked(w);
    // The window's own origin relative to its top-level window, plus the point: a client area 4 in
    // and 30 down puts point (0, 0) at surface pixel (4, 30).
    int sx = own.left - topRect.left + x, sy = own.top - topRect.top + y;
    if (sx < 0 || sy < 0 || sx >= top->surface->Width() || sy >= top->surface->Height()) return CLR_INVALID;
    return ToColorRef(top->surface->Row(sy)[sx] & 0xFFFFFF);
}

unsigned long long ScreenChangeStamp() { return Sys().screenStamp.load(std::memory_order_relaxed); }

BOOL SaveScreenPng(const char* hostPath) { return gdi::SavePng(*ComposeScreen(), hostPath); }

BOOL SaveWindowPng(HWND hwnd, const char* hostPath) {
    std::shared_ptr<gdi::Surface> surface;
    RECT area;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        Window* top = w ? WindowLocked(TopLevelOfLocked(hwnd)) : nullptr;
        if (!top || !top->surface) return FALSE;
        // Holding the shared surface lets the PNG be written after the lock is released.
        surface = top->surface;
        RECT topRect = WindowRectOnScreenLocked(top);
        area = WindowRectOnScreenLocked(w);
        OffsetRect(&area, -topRect.left, -topRect.top);
    }
    return gdi::SavePng(*surface, hostPath, &area);
}

// Keeps the display's size and changes only its depth.
void ChangeDisplayDepth(int bitsPerPixel) {
    SIZE size = gdi::DisplaySize();
    gdi::SetDisplayMode(size.cx, size.cy, bitsPerPixel);
    std::vector<HWND> tops;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        for (HWND top : WindowLocked(sys.desktop)->children)
            if (WindowLocked(top)->threadId != 0) tops.push_back(top);
    }
    // Sent after the lock is released and as notifications, so the caller never waits on a
    // window's thread.
    for (HWND top : tops) SendNotifyMessageW(top, WM_DISPLAYCHANGE, WPARAM(bitsPerPixel), MAKELPARAM(size.cx, size.cy));
}

std::vector<HWND> LockWindowUpdateLog() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // Returns a copy, so the caller can read it while the log keeps changing.
    return sys.lockLog;
}

}  // namespace pf::user
