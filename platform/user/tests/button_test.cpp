// The stock button operated by the mouse and keys: clicks, check boxes, auto radio groups, a press
// released outside, the messages it sends itself, its colours, its classic look, its synchronous
// paint and the answers it gives.
#include "controls_fixture.h"

using namespace usertest;
using pf::user::InjectClick;
using pf::user::InjectKeyPress;
using pf::user::InjectMouseButton;
using pf::user::InjectMouseMove;

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

COLORREF Sys(int index) { return GetSysColor(index); }

// Each control below the ones before it, as a dialog orders its controls: a group runs from a
// WS_GROUP control along GW_HWNDNEXT.
HWND InDialogOrder(HWND control) {
    // Moving each new control to the bottom of the z-order makes GW_HWNDNEXT run in creation
    // order, so a group that starts at a WS_GROUP control takes in the controls made after it
    // until the next WS_GROUP.
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return control;
}

// Each case takes one click, then one space press, with the focus the click gave. The auto check
// box goes from unchecked to checked to unchecked. The auto 3-state box goes from unchecked to
// checked to indeterminate. The plain box never changes but still reports both actions.
TEST_F(ControlsTest, CheckBoxesChangeByClickAndSpace) {
    struct Case {
        const char* name;
        DWORD style;
        UINT afterOne, afterTwo;
    } cases[] = {
        {"auto check box", BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED},
        {"auto 3-state", BS_AUTO3STATE, BST_CHECKED, BST_INDETERMINATE},
        {"plain check box leaves the check to its parent", BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND box = Control(u"Button", u"Check", c.style, 10, 10, 120, 20);
        Pump();
        // Clearing the spy after creation and the first pump means only the click's and the
        // space's notifications are counted.
        TheSpy().Clear();
        InjectClick(20, 20, VK_LBUTTON);
        Pump();
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), LRESULT(c.afterOne));
        // The click must also take the focus, or the space press that follows would not reach the
        // box.
        EXPECT_EQ(GetFocus(), box);
        InjectKeyPress(VK_SPACE);
        Pump();
        EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), LRESULT(c.afterTwo));
        // A BN_CLICKED comes for each user action, whether or not the check changed.
        EXPECT_EQ(Notifications(box), (std::vector<WORD>{BN_CLICKED, BN_CLICKED}));
        // Destroying the box each round leaves the next case's control as the only one under the
        // click point.
        DestroyWindow(box);
    }
}

TEST_F(ControlsTest, AnAutoRadioButtonUnchecksTheOthersOfItsGroupOnly) {
    // A, B and C make one group. D's WS_GROUP starts a second group, which is why D keeps its
    // check.
    HWND a = InDialogOrder(Control(u"Button", u"A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 100, 20, 1));
    HWND b = InDialogOrder(Control(u"Button", u"B", BS_AUTORADIOBUTTON, 10, 40, 100, 20, 2));
    HWND c = InDialogOrder(Control(u"Button", u"C", BS_AUTORADIOBUTTON, 10, 70, 100, 20, 3));
    HWND other = InDialogOrder(Control(u"Button", u"D", BS_AUTORADIOBUTTON | WS_GROUP, 10, 100, 100, 20, 4));
    SendMessageW(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
    Pump();
    // The point 20,50 falls inside B's rectangle, which runs from y 40 to 60.
    InjectClick(20, 50, VK_LBUTTON);
    Pump();
    EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(other, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Notifications(b), std::vector<WORD>{BN_CLICKED});
    // The checked radio button is the group's tab stop.
    EXPECT_TRUE(GetWindowLongPtrW(b, GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLongPtrW(a, GWL_STYLE) & WS_TABSTOP);
    // Focus by the keyboard on an unchecked one tells the parent, which does the checking.
    SetFocus(c);
    EXPECT_EQ(Notifications(c), std::vector<WORD>{BN_CLICKED});
    EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ControlsTest, APushReleasedOutsideDoesNotClick) {
    HWND button = Control(u"Button", u"OK", BS_PUSHBUTTON, 10, 10, 80, 24);
    Pump();
    InjectMouseMove(30, 20);
    // Pressing inside captures the mouse and shows the button pushed.
    InjectMouseButton(VK_LBUTTON, true);
    Pump();
    EXPECT_EQ(GetCapture(), button);
    EXPECT_TRUE(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // Leaving the rectangle while still pressed clears BST_PUSHED.
    InjectMouseMove(200, 200);
    Pump();
    EXPECT_FALSE(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // The release outside ends the capture without BN_CLICKED.
    InjectMouseButton(VK_LBUTTON, false);
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(Notifications(button).empty());
    // Back inside before the release, it clicks.
    InjectMouseMove(30, 20);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseMove(200, 200);
    InjectMouseMove(40, 22);
    InjectMouseButton(VK_LBUTTON, false);
    Pump();
    EXPECT_EQ(Notifications(button), std::vector<WORD>{BN_CLICKED});
}

// A subclass of the button records what reaches the button's own procedure.
WNDPROC g_buttonProc;
// Each entry pairs a message with its wParam, in the order the button's procedure received them.
std::vector<std::pair<UINT, WPARAM>> g_seen;
// Records only BM_SETSTATE and BM_SETCHECK and forwards every message unchanged, so the button
// behaves as without the subclass.
LRESULT Recording(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == BM_SETSTATE || msg == BM_SETCHECK) g_seen.push_back({msg, wParam});
    return CallWindowProcW(g_buttonProc, hwnd, msg, wParam, lParam);
}

TEST_F(ControlsTest, AClickTravelsAsMessagesTheButtonSendsItself) {
    HWND box = Control(u"Button", u"Check", BS_AUTOCHECKBOX, 10, 10, 120, 20);
    g_seen.clear();
    g_buttonProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Recording)));
    InjectClick(20, 20, VK_LBUTTON);
    Pump();
    // The press shows the pushed state, the release clears it, and only then does the auto check
    // box send itself the new check.
    std::vector<std::pair<UINT, WPARAM>> expected{{BM_SETSTATE, TRUE}, {BM_SETSTATE, FALSE}, {BM_SETCHECK, BST_CHECKED}};
    EXPECT_EQ(g_seen, expected);
    // BM_CLICK goes the same way.
    g_seen.clear();
    SendMessageW(box, BM_CLICK, 0, 0);
    // The second toggle takes the same three steps and ends unchecked.
    expected = {{BM_SETSTATE, TRUE}, {BM_SETSTATE, FALSE}, {BM_SETCHECK, BST_UNCHECKED}};
    EXPECT_EQ(g_seen, expected);
    // One BN_CLICKED for each of the two clicks.
    EXPECT_EQ(Notifications(box).size(), 2u);
}

TEST_F(ControlsTest, NotifyButtonsReportFocusAndDoubleClicks) {
    HWND button = Control(u"Button", u"OK", BS_PUSHBUTTON | BS_NOTIFY, 10, 10, 80, 24);
    HWND plain = Control(u"Button", u"No", BS_PUSHBUTTON, 100, 10, 80, 24, 101);
    Pump();
    // Two clicks at the same point, handled by one pump, make a double click: the second gives
    // BN_DOUBLECLICKED in place of a second BN_CLICKED.
    InjectClick(20, 20, VK_LBUTTON);
    InjectClick(20, 20, VK_LBUTTON);
    Pump();
    SetFocus(plain);
    // The first click brings BN_SETFOCUS before BN_CLICKED. Moving the focus away brings
    // BN_KILLFOCUS.
    EXPECT_EQ(Notifications(button), (std::vector<WORD>{BN_SETFOCUS, BN_CLICKED, BN_DOUBLECLICKED, BN_KILLFOCUS}));
    // Without BS_NOTIFY the plain button reports neither focus nor double clicks.
    EXPECT_TRUE(Notifications(plain).empty());
}

TEST_F(ControlsTest, ParentColoursAppearInTheButtonsPixels) {
    struct Case {
        const char* name;
        DWORD style;
        UINT asked;
        POINT background;  // a pixel of the brush
    } cases[] = {
        {"push button face", BS_PUSHBUTTON, WM_CTLCOLORBTN, {40, 5}},
        {"check box", BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC, {100, 2}},
        {"radio button", BS_AUTORADIOBUTTON, WM_CTLCOLORSTATIC, {100, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerColor(c.asked, RGB(10, 200, 30), RGB(200, 0, 0));
        HWND button = Control(u"Button", u"WWWW", c.style, 10, 10, 120, 24);
        Pump();
        EXPECT_EQ(Pixel(button, c.background.x, c.background.y), RGB(10, 200, 30));
        EXPECT_TRUE(Shows(button, RGB(200, 0, 0)));  // the text in the parent's text colour
        DestroyWindow(button);
        // The brush is deleted and the map emptied each round, so the next case is answered with a
        // new brush.
        DeleteObject(brushes[c.asked]);
        brushes.clear();
    }
}

TEST_F(ControlsTest, TheClassicLookAtAFewPixels) {
    HWND push = Control(u"Button", u"", BS_PUSHBUTTON, 10, 10, 60, 24, 1);
    HWND def = Control(u"Button", u"", BS_DEFPUSHBUTTON, 80, 10, 60, 24, 2);
    HWND box = Control(u"Button", u"", BS_AUTOCHECKBOX, 10, 40, 60, 13, 3);
    HWND radio = Control(u"Button", u"", BS_AUTORADIOBUTTON, 80, 40, 60, 13, 4);
    HWND group = Control(u"Button", u"", BS_GROUPBOX, 10, 60, 100, 60, 5);
    // Wraps the earlier handler: the parent's erase paints magenta and claims the message, and
    // everything else goes on as before.
    TheSpy().handler = [this, prior = TheSpy().handler](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (hwnd == parent && msg == WM_ERASEBKGND) {
            Cover(hwnd, kMagenta);
            return std::optional<LRESULT>(1);
        }
        return prior(hwnd, msg, wParam, lParam);
    };
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
    Pump();
    // On the 60 by 24 push button, the top-left corner is highlight, the bottom-right corner 59,23
    // is the dark shadow, and the middle is face.
    EXPECT_EQ(Pixel(push, 0, 0), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(Pixel(push, 59, 23), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(Pixel(push, 30, 12), Sys(COLOR_BTNFACE));
    // The default push button adds a frame line, which moves its highlight one pixel inward.
    EXPECT_EQ(Pixel(def, 0, 0), Sys(COLOR_WINDOWFRAME));
    EXPECT_EQ(Pixel(def, 1, 1), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(Pixel(box, 0, 0), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(Pixel(box, 2, 2), Sys(COLOR_WINDOW));
    EXPECT_EQ(Pixel(box, 6, 7), Sys(COLOR_WINDOWTEXT));  // the mark's low point
    EXPECT_EQ(Pixel(radio, 6, 6), Sys(COLOR_WINDOWTEXT));  // the dot
    EXPECT_EQ(Pixel(radio, 3, 3), Sys(COLOR_WINDOW));
    EXPECT_EQ(Pixel(radio, 0, 0), Sys(COLOR_BTNFACE));  // outside the circle, the background
    // The group box's etched frame is a shadow line beside a highlight line. It paints nothing
    // inside, so the parent's magenta shows.
    EXPECT_EQ(Pixel(group, 0, 40), Sys(COLOR_BTNSHADOW));  // the etched frame
    EXPECT_EQ(Pixel(group, 1, 40), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(Pixel(group, 50, 40), kMagenta);  // the inside is left as it was
    // Pressed, the push button's edge is one shadow line.
    SendMessageW(push, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(Pixel(push, 0, 0), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(Pixel(push, 59, 23), Sys(COLOR_BTNSHADOW));
}

TEST_F(ControlsTest, AStateChangePaintsAtOnceOnlyWhileVisible) {
    HWND box = Control(u"Button", u"", BS_AUTOCHECKBOX, 10, 10, 60, 13);
    Pump();
    // Magenta shows which pixels the next message repaints without any message loop running.
    Cover(box, kMagenta);
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);  // no message loop runs
    EXPECT_EQ(Pixel(box, 6, 7), Sys(COLOR_WINDOWTEXT));
    EXPECT_FALSE(Shows(box, kMagenta));
    // A skin hides the stock paint by clearing WS_VISIBLE in the style word alone.
    Cover(box, kMagenta);
    // Only the style bit changes; the window stays on screen. With the bit cleared, none of these
    // state, focus, enable or text changes may paint.
    SetWindowLongPtrW(box, GWL_STYLE, GetWindowLongPtrW(box, GWL_STYLE) & ~WS_VISIBLE);
    // wParam 0 clears both the check and the pushed state.
    for (UINT msg : {UINT(BM_SETCHECK), UINT(BM_SETSTATE)}) SendMessageW(box, msg, 0, 0);
    SendMessageW(box, WM_SETFOCUS, 0, 0);
    SendMessageW(box, WM_ENABLE, TRUE, 0);
    SetWindowTextW(box, u"new");
    SetWindowLongPtrW(box, GWL_STYLE, GetWindowLongPtrW(box, GWL_STYLE) | WS_VISIBLE);
    // The mark's point still holds magenta, so nothing was painted while the bit was clear.
    EXPECT_EQ(Pixel(box, 6, 7), kMagenta);
}

TEST_F(ControlsTest, DialogCodesHitTestsAndForeignMessages) {
    struct Case {
        DWORD style;
        LRESULT code;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case& c : cases) {
        // Class names match without regard to case, so "BUTTON" makes the same control.
        HWND b = Control(u"BUTTON", u"x", c.style, 10, 10, 50, 20);
        EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), c.code) << c.style;
        // Only the group box answers HTTRANSPARENT, which lets a click pass to the window beneath
        // it.
        EXPECT_EQ(SendMessageW(b, WM_NCHITTEST, 0, MAKELPARAM(20, 20)), c.style == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT);
        // Each of the messages 0x500 to 0x514 gets 0 from every style.
        for (UINT msg = 0x500; msg <= 0x514; ++msg) EXPECT_EQ(SendMessageW(b, msg, 1, 1), 0);
        DestroyWindow(b);
    }
}

TEST_F(ControlsTest, ImagesStayTheCallersAndBadOnesDrawNothing) {
    HWND button = Control(u"Button", u"", BS_PUSHBUTTON | BS_BITMAP, 10, 10, 40, 40);
    HBITMAP red = SolidBitmap(8, 8, RGB(255, 0, 0));
    // BM_SETIMAGE returns the image it replaces, and there is none at first.
    EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red)), 0);
    EXPECT_EQ(SendMessageW(button, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(red));
    Pump();
    EXPECT_EQ(Pixel(button, 20, 20), RGB(255, 0, 0));  // centred
    // The button keeps only the handle. After the deletion a repaint draws plain face where the
    // bitmap was.
    DeleteObject(red);  // the caller deletes it while the button still holds it
    InvalidateRect(button, nullptr, TRUE);
    Pump();
    EXPECT_EQ(Pixel(button, 20, 20), Sys(COLOR_BTNFACE));
    // Setting no image hands back the handle the button still held.
    EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(red));
}

TEST_F(ControlsTest, EmptyAndHugeButtonsPaintWithoutHarm) {
    // One size with no inside and one far larger than the screen.
    for (SIZE size : {SIZE{0, 0}, SIZE{30000, 30000}}) {
        HWND b = Control(u"Button", u"Huge", BS_AUTOCHECKBOX | BS_MULTILINE, 0, 0, size.cx, size.cy);
        // Without a window, every later step would only act on a null handle.
        ASSERT_NE(b, nullptr);
        Pump();
        SendMessageW(b, BM_CLICK, 0, 0);
        // A click lands inside a button only where it has an inside.
        EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), size.cx ? BST_CHECKED : BST_UNCHECKED);
        DestroyWindow(b);
    }
}

}  // namespace
