// Painting as the screen shows it: the erase flag accumulated, parent before children, children's
// pixels kept under WS_CLIPCHILDREN, a style-only hidden window drawing nothing, the frame on show,
// LockWindowUpdate, and the composed screen with window regions, colour keys and alpha.
#include <cstdio>

#include "libloaderapi.h"
#include "pf/loader_switches.h"
#include "pf/gdi_control.h"
#include "pf/user_screen.h"
#include "pf/user_shell.h"
#include "user_fixture.h"
#include "wingdi.h"

using namespace usertest;

namespace {

// Pure primaries, so each pixel read back can only match one of the colours these tests paint
// with.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// Fills the whole client area through a plain GetDC DC outside any WM_PAINT. The fill is clipped
// the way the window's style clips that DC, for example by WS_CLIPCHILDREN. It leaves the update
// region alone. The brush is deleted only after FillRect has used it.
void Paint(HWND hwnd, COLORREF color) {
    HDC dc = GetDC(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
}

// Windows whose WM_PAINT fills their client area with their colour (GWLP_USERDATA).
std::optional<LRESULT> PaintOwnColor(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    // Every other message returns nullopt and falls through to the spy's default handling.
    if (msg != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // Reads back the colour Colored stored in GWLP_USERDATA; the COLORREF cast undoes the LONG_PTR
    // cast made there.
    HBRUSH brush = CreateSolidBrush(COLORREF(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    RECT r;
    GetClientRect(hwnd, &r);
    // Fills the whole client rect, not ps.rcPaint; BeginPaint's DC is clipped to the update
    // region, so only invalid pixels change.
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
}

class PaintTest : public UserTest {
protected:
    // Creates the window hidden, stores its colour, and only then shows it with SW_SHOWNA, which
    // does not activate it. By the time the window can be shown and painted, GWLP_USERDATA already
    // holds its colour.
    HWND Colored(DWORD style, int x, int y, int w, int h, COLORREF color, HWND parent = nullptr, DWORD ex = 0) {
        HWND hwnd = Make(style & ~WS_VISIBLE, x, y, w, h, parent, ex);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(color));
        if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOWNA);
        return hwnd;
    }
};

TEST_F(PaintTest, TheEraseFlagAccumulatesUntilBeginPaint) {
    // Each case makes two InvalidateRect calls with the given erase flags; erased says whether
    // BeginPaint should send WM_ERASEBKGND.
    struct Case {
        const char* name;
        BOOL first, second;
        bool erased;
    } cases[] = {
        {"no erase asked", FALSE, FALSE, false},
        {"erase asked first", TRUE, FALSE, true},
        {"erase asked last", FALSE, TRUE, true},
    };
    // The Pump drains the paints caused by creation, so the spy sees only what each case causes.
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheSpy().Clear();
        // The two rects bound (0,0)-(70,80) together, which is why rcPaint is expected to have
        // left 0 and bottom 80.
        RECT a{0, 0, 10, 10}, b{50, 60, 70, 80};
        // The erase flag accumulates: TRUE in either call asks for one erase, and a later FALSE
        // does not cancel an earlier TRUE.
        InvalidateRect(w, &a, c.first);
        InvalidateRect(w, &b, c.second);
        RECT update;
        EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
        PAINTSTRUCT ps;
        // BeginPaint sends any pending erase and validates the whole update region, so each loop
        // pass starts clean.
        BeginPaint(w, &ps);
        EXPECT_EQ(ps.rcPaint.left, 0);
        EXPECT_EQ(ps.rcPaint.bottom, 80);
        EXPECT_EQ(TheSpy().Of(WM_ERASEBKGND).size(), c.erased ? 1u : 0u);
        EndPaint(w, &ps);
        PAINTSTRUCT again;
        BeginPaint(w, &again);  // nothing is left to paint
        EXPECT_TRUE(IsRectEmpty(&again.rcPaint));
        EndPaint(w, &again);
        // The check passes FALSE, so it never asks for an erase itself.
        EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
    }
}

TEST_F(PaintTest, ParentsPaintBeforeChildrenSiblingsBottomToTop) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND first = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, 0, 1);
    HWND second = Make(WS_CHILD | WS_VISIBLE, 20, 20, 50, 50, parent, 0, 2);
    HWND grandchild = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, first, 0, 3);
    Pump();
    TheSpy().Clear();
    // RDW_ALLCHILDREN invalidates the whole tree, so all four windows get a WM_PAINT during the
    // following Pump.
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Pump();
    std::vector<HWND> order;
    for (const Seen& s : TheSpy().Of(WM_PAINT)) order.push_back(s.hwnd);
    // The grandchild comes straight after first and before second: a window's whole subtree paints
    // before its next sibling does.
    EXPECT_EQ(order, (std::vector<HWND>{parent, first, grandchild, second}));
}

TEST_F(PaintTest, ClipChildrenKeepsTheChildrensPixels) {
    struct Case {
        const char* name;
        DWORD parentStyle;
        COLORREF childAfter;
    } cases[] = {
        {"with WS_CLIPCHILDREN", WS_CLIPCHILDREN, kBlue},
        {"without, the parent paints over its children", 0, kRed},
    };
    // The handler is set before the windows exist, so their first paints already fill with their
    // own colours.
    TheSpy().handler = PaintOwnColor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh parent and destroys it at the end, so one case's style never
        // carries into the next.
        HWND parent = Colored(WS_POPUP | WS_VISIBLE | c.parentStyle, 0, 0, 200, 200, kGreen);
        HWND child = Colored(WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, kBlue, parent);
        Pump();
        EXPECT_EQ(pf::user::WindowPixel(parent, 10, 10), kGreen);
        // The child's rect is (50,50)-(90,90) in the parent's client area, so (10,10) of the
        // parent lies outside it.
        EXPECT_EQ(pf::user::WindowPixel(child, 5, 5), kBlue);  // the child painted after its parent
        // Through GetDC, a WS_CLIPCHILDREN parent's DC excludes the child, so the child stays
        // blue. Without that style, FillRect covers the child's pixels too and they read red.
        Paint(parent, kRed);
        EXPECT_EQ(pf::user::WindowPixel(child, 5, 5), c.childAfter);
        EXPECT_EQ(pf::user::WindowPixel(parent, 10, 10), kRed);
        // Destroying the parent takes the child with it.
        DestroyWindow(parent);
    }
}

TEST_F(PaintTest, AWindowHiddenByItsStyleBitDrawsNothingAndStaysWhereItIs) {
    TheSpy().handler = PaintOwnColor;
    HWND parent = Colored(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200, kGreen);
    HWND child = Colored(WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, kBlue, parent);
    HWND inner = Colored(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, kBlue, child);
    Pump();
    RECT before;
    GetWindowRect(child, &before);
    TheSpy().Clear();
    // Clears only the style bit. Unlike ShowWindow, this sends no WM_SHOWWINDOW and moves nothing,
    // as the checks below confirm.
    SetWindowLongPtrW(child, GWL_STYLE, GetWindowLongPtrW(child, GWL_STYLE) & ~WS_VISIBLE);
    // Nothing reaches the screen for child. Nothing reaches it for inner either, even though inner
    // keeps WS_VISIBLE, because an ancestor is now hidden.
    Paint(child, kRed);
    Paint(inner, kRed);
    // (20,20) is outside inner's 10x10 area, so this reads child's own pixels.
    EXPECT_EQ(pf::user::WindowPixel(child, 20, 20), kBlue);
    EXPECT_EQ(pf::user::WindowPixel(inner, 5, 5), kBlue);
    EXPECT_TRUE(TheSpy().Of(WM_SHOWWINDOW).empty());
    EXPECT_TRUE(TheSpy().Of(WM_WINDOWPOSCHANGED).empty());
    RECT after;
    GetWindowRect(child, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    // The parent-client point (60,60) is inside child's (50,50)-(90,90), and the hit test still
    // returns the style-hidden child.
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{60, 60}), child);
    // Setting the bit again is enough for drawing to reach the screen; no show or paint message is
    // needed.
    SetWindowLongPtrW(child, GWL_STYLE, GetWindowLongPtrW(child, GWL_STYLE) | WS_VISIBLE);
    Paint(child, kRed);
    EXPECT_EQ(pf::user::WindowPixel(child, 20, 20), kRed);
}

TEST_F(PaintTest, TheFrameIsDrawnOnShowAndFollowsActivation) {
    // Created without WS_VISIBLE, so no frame has been drawn yet.
    HWND w = Make(WS_OVERLAPPEDWINDOW, 50, 50, 300, 200);
    EXPECT_TRUE(TheSpy().Of(WM_NCPAINT).empty());
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_FALSE(TheSpy().Of(WM_NCPAINT).empty());
    // The sampled point sits one sizing-border width plus 40 across and plus 5 down, which the
    // test expects to fall inside the caption.
    const int frame = GetSystemMetrics(SM_CXFRAME);
    EXPECT_EQ(pf::user::WindowPixel(w, frame + 40, frame + 5, true), GetSysColor(COLOR_ACTIVECAPTION));
    // Creating another visible overlapped window activates it. w's caption is redrawn in the
    // inactive colour with no Pump in between.
    HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 50, 300, 200);
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_EQ(pf::user::WindowPixel(w, frame + 40, frame + 5, true), GetSysColor(COLOR_INACTIVECAPTION));
}

TEST_F(PaintTest, LockWindowUpdateDiscardsDrawingAndRepaintsOnUnlock) {
    TheSpy().handler = PaintOwnColor;
    HWND w = Colored(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, kGreen);
    // A second window that exists only to try a second lock.
    HWND other = Make(WS_POPUP | WS_VISIBLE, 200, 0, 10, 10);
    Pump();
    EXPECT_TRUE(LockWindowUpdate(w));
    EXPECT_FALSE(LockWindowUpdate(other));  // one window at a time
    // Drawing into the locked window is discarded, so the pixel keeps the green painted before the
    // lock.
    Paint(w, kRed);
    EXPECT_EQ(pf::user::WindowPixel(w, 5, 5), kGreen);
    EXPECT_TRUE(LockWindowUpdate(nullptr));
    Pump();
    // Still green: the repaint Pump delivered after unlocking ran PaintOwnColor with the stored
    // green, and the red was never kept.
    EXPECT_EQ(pf::user::WindowPixel(w, 5, 5), kGreen);
    // Every LockWindowUpdate call is logged in order, including the one that failed for other.
    EXPECT_EQ(pf::user::LockWindowUpdateLog(), (std::vector<HWND>{w, other, nullptr}));
}

using SetLayered = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

TEST_F(PaintTest, TheComposedScreenAppliesColourKeysAlphaAndRegions) {
    TheSpy().handler = PaintOwnColor;
    HWND below = Colored(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, kBlue);
    // keyed covers exactly the same rect as below, (100,100)-(300,200), and WS_EX_TOPMOST keeps it
    // above.
    HWND keyed = Colored(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, kRed, nullptr, WS_EX_LAYERED | WS_EX_TOPMOST);
    HWND shaped = Colored(WS_POPUP | WS_VISIBLE, 400, 100, 100, 100, kGreen);
    (void)below;
    Pump();
    // Bound by name from "user32.dll", as the skin binds it.
    HMODULE user32 = LoadLibraryA("user32.dll");
    ASSERT_TRUE(user32);
    // Looked up by name and cast to the SetLayered signature, so the call below depends on the
    // export being found.
    auto setLayered = reinterpret_cast<SetLayered>(GetProcAddress(user32, "SetLayeredWindowAttributes"));
    ASSERT_TRUE(setLayered);
    // The call fails on a window without WS_EX_LAYERED.
    EXPECT_FALSE(setLayered(shaped, 0, 255, LWA_ALPHA));  // not WS_EX_LAYERED
    // The right half of the keyed window is green: the red left half is the key and shows through.
    HDC dc = GetDC(keyed);
    // This is in keyed's client coordinates: x 100..200 is screen x 200..300, so screen (250,150)
    // is green.
    RECT right{100, 0, 200, 100};
    HBRUSH green = CreateSolidBrush(kGreen);
    FillRect(dc, &right, green);
    DeleteObject(green);
    ReleaseDC(keyed, dc);
    // With red as the colour key, keyed's left half shows below's blue at screen (150,150).
    ASSERT_TRUE(setLayered(keyed, kRed, 255, LWA_COLORKEY));
    // The region is in window coordinates, an ellipse inscribed in the 100x100 window. The system
    // owns it after this call, so it is not deleted here. Corner (2,2) is about 68 pixels from the
    // centre (50,50), beyond the radius of 50, so it is cut away.
    SetWindowRgn(shaped, CreateEllipticRgn(0, 0, 100, 100), TRUE);
    // The screen is composed again after each change before ScreenPixel reads it.
    pf::user::ComposeScreen();
    const COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
    EXPECT_EQ(pf::user::ScreenPixel(150, 150), kBlue);
    EXPECT_EQ(pf::user::ScreenPixel(250, 150), kGreen);
    EXPECT_EQ(pf::user::ScreenPixel(450, 150), kGreen);  // inside the ellipse
    EXPECT_EQ(pf::user::ScreenPixel(402, 102), desktop);  // its corner is cut away
    // Hit testing follows the region as well: the cut corner has no window under it.
    EXPECT_EQ(WindowFromPoint(POINT{402, 102}), nullptr);
    EXPECT_EQ(WindowFromPoint(POINT{450, 150}), shaped);
    // LWA_ALPHA alone replaces the colour key, so the whole keyed window now blends over below.
    ASSERT_TRUE(setLayered(keyed, 0, 128, LWA_ALPHA));
    pf::user::ComposeScreen();
    // Worked: red 255*128/255 = 128, blue 255*(255-128)/255 = 127, green 0.
    EXPECT_EQ(pf::user::ScreenPixel(150, 150), RGB(128, 0, 127));  // half red over blue
    // GetWindowRgn copies into an existing region, so an empty one is made first and deleted
    // afterwards.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(shaped, copy), ERROR);
    EXPECT_TRUE(PtInRegion(copy, 50, 50));
    DeleteObject(copy);
    // A machine without the layered call: the name is not found.
    pf::SetExportLeftOut("user32.dll", "SetLayeredWindowAttributes", true);
    EXPECT_EQ(GetProcAddress(user32, "SetLayeredWindowAttributes"), nullptr);
    pf::SetExportLeftOut("user32.dll", "SetLayeredWindowAttributes", false);
    FreeLibrary(user32);
    // The screen and a window as PNG files.
    const std::string folder = ::testing::TempDir();
    EXPECT_TRUE(pf::user::SaveScreenPng((folder + "kestrune-screen.png").c_str()));
    EXPECT_TRUE(pf::user::SaveWindowPng(shaped, (folder + "kestrune-window.png").c_str()));
    // The PNG signature begins with byte 0x89 followed by "PNG", so index 1 must be 'P'.
    FILE* png = std::fopen((folder + "kestrune-screen.png").c_str(), "rb");
    ASSERT_TRUE(png);
    unsigned char signature[4] = {};
    EXPECT_EQ(std::fread(signature, 1, 4, png), 4u);
    EXPECT_EQ(signature[1], 'P');
    std::fclose(png);
}

TEST_F(PaintTest, AWindowThatDestroysItselfWhilePaintingLeaksNothing) {
    HWND keep = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    Pump();
    // These counts are taken after keep has been made and painted, so they are the level every
    // round must return to.
    const ULONG dcs = pf::gdi::Counts(pf::gdi::ObjectKind::DC).live;
    const ULONG regions = pf::gdi::Counts(pf::gdi::ObjectKind::Region).live;
    const size_t windows = pf::user::LiveWindowCount();
    // The handler destroys any window but keep in the middle of its own paint, then calls EndPaint
    // on the dead handle.
    TheSpy().handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_PAINT || hwnd == keep) return std::nullopt;
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        DestroyWindow(hwnd);
        EndPaint(hwnd, &ps);
        return 0;
    };
    for (int i = 0; i < 5; ++i) {
        // Each round makes a visible popup with a child, whose GetDC DC is never released.
        HWND w = Make(WS_POPUP | WS_VISIBLE, 10, 10, 50, 50);
        HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w);
        HDC left = GetDC(child);  // a DC still out when the window goes
        (void)left;
        Pump();
        // The Pump dispatched the paint, and the window destroyed itself along with its child.
        EXPECT_FALSE(IsWindow(w));
    }
    // After five rounds, the DCs, regions and windows are all back at the starting counts: the
    // unreleased DC and the paint state went with the windows.
    EXPECT_EQ(pf::gdi::Counts(pf::gdi::ObjectKind::DC).live, dcs);
    EXPECT_EQ(pf::gdi::Counts(pf::gdi::ObjectKind::Region).live, regions);
    EXPECT_EQ(pf::user::LiveWindowCount(), windows);
}

}  // namespace
