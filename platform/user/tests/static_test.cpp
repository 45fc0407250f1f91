// The stock static: an SS_BITMAP static sizing itself to the caller's bitmap, SS_NOTIFY clicks
// and HTTRANSPARENT, its colours, its look by type and its synchronous paint on text changes.
#include "controls_fixture.h"

using namespace usertest;
using pf::user::InjectClick;

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// STM_SETIMAGE returns the bitmap it replaces, so the first call expects 0 and the second expects
// `first`. Each accepted bitmap resizes the client area to the bitmap's size, overriding the 5x5
// the control was created with. The static never deletes a bitmap it was given, so the test
// deletes both itself.
TEST_F(ControlsTest, ABitmapStaticTakesItsImagesSizeAndOwnsNothing) {
    HWND logo = Control(u"Static", u"", SS_BITMAP | SS_SUNKEN, 10, 10, 5, 5);
    HBITMAP first = SolidBitmap(40, 30, RGB(0, 0, 255)), second = SolidBitmap(64, 20, RGB(0, 255, 0));
    EXPECT_EQ(SendMessageW(logo, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)), 0);
    RECT client;
    GetClientRect(logo, &client);
    EXPECT_EQ(client.right, 40);
    EXPECT_EQ(client.bottom, 30);
    // The pump lets the pending paint run before reading (39,29), the bottom-right pixel of the
    // 40x30 image.
    Pump();
    EXPECT_EQ(Pixel(logo, 39, 29), RGB(0, 0, 255));
    EXPECT_EQ(SendMessageW(logo, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second)),
              reinterpret_cast<LRESULT>(first));
    EXPECT_EQ(SendMessageW(logo, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(second));
    GetClientRect(logo, &client);
    EXPECT_EQ(client.right, 64);
    // A bitmap that is gone is refused and changes nothing.
    DeleteObject(first);
    // `first` is no longer a bitmap object once deleted, so the call answers 0 and the image stays
    // `second`.
    EXPECT_EQ(SendMessageW(logo, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)), 0);
    EXPECT_EQ(SendMessageW(logo, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(second));
    DestroyWindow(logo);
    // Destroying the static left `second` alive, which shows that the caller still owns the bitmap
    // and must free it.
    EXPECT_EQ(GetObjectType(second), DWORD(OBJ_BITMAP));
    DeleteObject(second);
}

// Each click is aimed inside one static's rectangle: (20,20) at `quiet` and (20,50) at `notify`.
// Only the SS_NOTIFY static reports STN_CLICKED.
TEST_F(ControlsTest, OnlyANotifyStaticTakesTheMouse) {
    HWND quiet = Control(u"Static", u"quiet", SS_LEFT, 10, 10, 80, 20, 1);
    HWND notify = Control(u"Static", u"notify", SS_LEFT | SS_NOTIFY, 10, 40, 80, 20, 2);
    Pump();
    InjectClick(20, 20, VK_LBUTTON);
    InjectClick(20, 50, VK_LBUTTON);
    Pump();
    EXPECT_TRUE(Notifications(quiet).empty());
    EXPECT_EQ(Notifications(notify), std::vector<WORD>{STN_CLICKED});
    // The click on the quiet static reached the parent beneath it.
    auto downs = TheSpy().Of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, parent);
}

TEST_F(ControlsTest, TheStaticsLookByType) {
    struct Case {
        const char* name;
        DWORD style;
        POINT at;
        COLORREF color;
    } cases[] = {
        {"black frame edge", SS_BLACKFRAME, {0, 5}, GetSysColor(COLOR_WINDOWFRAME)},
        {"black frame inside untouched", SS_BLACKFRAME, {10, 10}, kMagenta},
        {"white rectangle", SS_WHITERECT, {10, 10}, GetSysColor(COLOR_WINDOW)},
        {"etched line", SS_ETCHEDHORZ, {10, 0}, GetSysColor(COLOR_BTNSHADOW)},
        {"etched line's light half", SS_ETCHEDHORZ, {10, 1}, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {"text background", SS_LEFT, {60, 15}, GetSysColor(COLOR_BTNFACE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND s = Control(u"Static", u"", c.style, 10, 10, 80, 20);
        // Pre-filling with magenta makes any pixel the control leaves unpainted read back as
        // kMagenta. The "inside untouched" case depends on this.
        Cover(s, kMagenta);
        HDC dc = GetDC(s);
        // A DC passed in wParam makes the static paint into that DC directly, without a queued
        // paint or BeginPaint.
        SendMessageW(s, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);  // into the caller's DC
        ReleaseDC(s, dc);
        EXPECT_EQ(Pixel(s, c.at.x, c.at.y), c.color);
        DestroyWindow(s);
    }
}

TEST_F(ControlsTest, StaticTextInTheParentsColoursPaintsAtOnce) {
    // The parent answers WM_CTLCOLORSTATIC with these colours. The first is read back as the
    // background at (119,19), and the second is the text colour that Shows looks for.
    AnswerColor(WM_CTLCOLORSTATIC, RGB(10, 200, 30), RGB(200, 0, 0));
    HWND label = Control(u"Static", u"", SS_LEFT, 10, 10, 120, 20);
    Pump();
    Cover(label, kMagenta);
    // No Pump runs between this call and the pixel checks, so the text change itself must have
    // repainted the label synchronously.
    SetWindowTextW(label, u"Tab\there");  // no message loop runs
    EXPECT_EQ(Pixel(label, 119, 19), RGB(10, 200, 30));
    EXPECT_TRUE(Shows(label, RGB(200, 0, 0)));
    // Disabled, the text is gray at once.
    EnableWindow(label, FALSE);
    EXPECT_FALSE(Shows(label, RGB(200, 0, 0)));
    EXPECT_TRUE(Shows(label, GetSysColor(COLOR_GRAYTEXT)));
    // Hidden by the style bit, it paints nothing.
    Cover(label, kMagenta);
    // Clearing WS_VISIBLE through the style word hides the label without any show messages. The
    // later text change and re-enable must then leave the magenta cover intact.
    SetWindowLongPtrW(label, GWL_STYLE, GetWindowLongPtrW(label, GWL_STYLE) & ~WS_VISIBLE);
    SetWindowTextW(label, u"other");
    EnableWindow(label, TRUE);
    EXPECT_EQ(Pixel(label, 119, 19), kMagenta);
}

TEST_F(ControlsTest, StaticAnswersAndBadSizes) {
    // The lowercase class name still finds the static, and a zero-sized control is still created.
    HWND s = Control(u"static", u"x", SS_LEFT, 0, 0, 0, 0);
    EXPECT_EQ(SendMessageW(s, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    // Each message in this range, sent with nonzero arguments, is expected to answer 0.
    for (UINT msg = 0x500; msg <= 0x514; ++msg) EXPECT_EQ(SendMessageW(s, msg, 1, 1), 0);
    EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    // A 30000x30000 label with wrapping text and a tab must still paint. The pixel at (399,299) is
    // expected to be the button-face background.
    HWND huge = Control(u"Static", u"a long text that wraps\tand tabs", SS_CENTER, 0, 0, 30000, 30000);
    Pump();
    EXPECT_EQ(Pixel(huge, 399, 299), GetSysColor(COLOR_BTNFACE));
}

}  // namespace
