// Input as a person gives it: hit testing with HTTRANSPARENT, capture, double clicks on the
// machine clock, the caption's move loop, keys to the focus with Alt+F4, key states, activation.
#include "user_fixture.h"

using namespace usertest;
using pf::user::InjectClick;
using pf::user::InjectKey;
using pf::user::InjectKeyPress;
using pf::user::InjectMouseButton;
using pf::user::InjectMouseMove;

namespace {

// Keeps only this window's client button messages, WM_LBUTTONDOWN through WM_MBUTTONDBLCLK: down,
// up and double-click for the left, right and middle buttons. Moves and non-client messages are
// excluded.
std::vector<Seen> ClientButtons(HWND hwnd) {
    std::vector<Seen> out;
    for (const Seen& s : TheSpy().log)
        if (s.hwnd == hwnd && s.msg >= WM_LBUTTONDOWN && s.msg <= WM_MBUTTONDBLCLK) out.push_back(s);
    return out;
}

TEST_F(UserTest, HtTransparentPassesTheClickToTheWindowBeneath) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
    HWND below = Make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, top, 0, 1);
    // Created last, `over` sits above `below` in the Z order and covers it.
    HWND over = Make(WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, top, 0, 2);  // on top of `below`
    TheSpy().handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == over && msg == WM_NCHITTEST) return HTTRANSPARENT;
        return std::nullopt;
    };
    // Screen (150, 150) is client (50, 50) of `top`, inside both children. Because `over` answers
    // HTTRANSPARENT, the hit test goes on to the sibling beneath it.
    InjectClick(100 + 50, 100 + 50, VK_LBUTTON);
    Pump();
    auto got = ClientButtons(below);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].msg, UINT(WM_LBUTTONDOWN));
    // Subtracting `below`'s offset of 10 from 50 gives 40.
    EXPECT_EQ(got[0].lParam, MAKELPARAM(40, 40));  // client coordinates of `below`
    EXPECT_EQ(got[0].wParam, WPARAM(MK_LBUTTON));
    EXPECT_TRUE(ClientButtons(over).empty());
    // Outside `below` the transparent child passes the click to its parent.
    TheSpy().Clear();
    // Client (150, 140) of `top` is inside `over`, which is 200×150, but outside `below`, which
    // spans 10 to 110. No sibling is left, so the click falls to `top`.
    InjectClick(100 + 150, 100 + 140, VK_LBUTTON);
    Pump();
    EXPECT_EQ(ClientButtons(top).size(), 2u);
    EXPECT_TRUE(ClientButtons(over).empty());
}

TEST_F(UserTest, CaptureRoutesMovesOutsideTheWindow) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
    HWND other = Make(WS_POPUP | WS_VISIBLE, 400, 400, 50, 50);
    SetCapture(w);
    EXPECT_EQ(GetCapture(), w);
    // The point lies over `other`, but the capture sends the move to `w`.
    InjectMouseMove(420, 410);
    Pump();
    auto moves = TheSpy().Of(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, w);
    // Converted to w's client coordinates: 420 - 100 = 320 and 410 - 100 = 310.
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(320, 310));
    SetCapture(other);
    auto changed = TheSpy().Of(WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].hwnd, w);
    // The window losing the capture is told which window now holds it.
    EXPECT_EQ(changed[0].lParam, reinterpret_cast<LPARAM>(other));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    TheSpy().Clear();
    InjectMouseMove(120, 110);
    Pump();
    // With no capture, the move goes to the window under the cursor, and `w` is at that point.
    EXPECT_EQ(TheSpy().Of(WM_MOUSEMOVE).at(0).hwnd, w);
}

TEST_F(UserTest, DoubleClicksFollowTheClockTheDistanceAndTheClass) {
    struct Case {
        const char* name;
        const char16_t* cls;
        DWORD gapMs;
        int dx;
        UINT second;
    } cases[] = {
        {"quick", u"Spy", 200, 0, WM_LBUTTONDBLCLK},
        {"at the limit", u"Spy", 500, 0, WM_LBUTTONDBLCLK},
        {"too slow", u"Spy", 501, 0, WM_LBUTTONDOWN},
        {"moved too far", u"Spy", 100, 3, WM_LBUTTONDOWN},
        {"class without CS_DBLCLKS", u"PlainSpy", 100, 0, WM_LBUTTONDOWN},
    };
    // The cases assume this 500 ms limit, and the "at the limit" case shows that a gap of exactly
    // 500 ms still counts.
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0, 0, c.cls);
        TheSpy().Clear();
        InjectClick(50, 50, VK_LBUTTON);
        Pump();
        Sleep(c.gapMs);
        InjectClick(50 + c.dx, 50, VK_LBUTTON);
        Pump();
        auto got = ClientButtons(w);
        // The four messages are down, up, the second press and up. Only the second press, got[2],
        // varies by case.
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[2].msg, c.second);
        DestroyWindow(w);
        // The pause keeps the next case's first click from pairing with this case's last click.
        Sleep(1000);
    }
}

TEST_F(UserTest, ACaptionDragMovesTheWindow) {
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    RECT before;
    GetWindowRect(w, &before);
    // A point 5 pixels below the frame top, inside the caption.
    InjectMouseMove(200, 100 + GetSystemMetrics(SM_CYFRAME) + 5);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseMove(260, 150);
    InjectMouseButton(VK_LBUTTON, false);
    // The single pump lets the move loop consume the whole queued press, drag and release.
    Pump();
    RECT after;
    GetWindowRect(w, &after);
    EXPECT_EQ(after.left - before.left, 60);
    // The window moves by the cursor's offset. Horizontally that is 260 - 200 = 60.
    EXPECT_EQ(after.top - before.top, 150 - (100 + GetSystemMetrics(SM_CYFRAME) + 5));
    EXPECT_EQ(TheSpy().Of(WM_ENTERSIZEMOVE).size(), 1u);
    EXPECT_EQ(TheSpy().Of(WM_EXITSIZEMOVE).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(UserTest, KeysGoToTheFocusAndAltF4Closes) {
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    HWND edit = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, top, 0, 5);
    EXPECT_EQ(GetForegroundWindow(), top);
    // Made active at creation, `top` takes the focus itself.
    EXPECT_EQ(GetFocus(), top);  // DefWindowProc's WM_ACTIVATE
    TheSpy().Clear();
    // SetFocus returns the previous focus, and the window losing focus gets the new one in wParam.
    EXPECT_EQ(SetFocus(edit), top);
    auto kills = TheSpy().Of(WM_KILLFOCUS);
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].wParam, reinterpret_cast<WPARAM>(edit));
    EXPECT_EQ(TheSpy().Of(WM_SETFOCUS).at(0).hwnd, edit);
    InjectKey(VK_SHIFT, true);
    InjectKeyPress('A');
    InjectKey(VK_SHIFT, false);
    InjectKeyPress('B');
    MSG m;
    std::u16string typed;
    bool sawShift = false;
    // The loop pumps by hand so that GetKeyState can be read while each message is retrieved.
    // WM_CHAR messages posted by TranslateMessage are picked up in later passes.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_KEYDOWN && m.wParam == 'A') sawShift = GetKeyState(VK_SHIFT) < 0;
        if (m.message == WM_CHAR) typed += char16_t(m.wParam);
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    EXPECT_TRUE(sawShift);  // the key state follows the messages retrieved
    EXPECT_EQ(typed, u"Ab");
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(TheSpy().Of(WM_KEYDOWN).at(0).hwnd, edit);
    InjectKey(VK_MENU, true);
    // The high bit is set, making the value negative, while Alt is physically down.
    EXPECT_LT(GetAsyncKeyState(VK_MENU), 0);
    InjectKeyPress(VK_F4);
    InjectKey(VK_MENU, false);
    Pump();
    auto sys = TheSpy().Of(WM_SYSKEYDOWN);
    // Both Alt and F4 arrive as WM_SYSKEYDOWN while Alt is held.
    ASSERT_GE(sys.size(), 2u);
    auto closes = TheSpy().Of(WM_SYSCOMMAND);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].hwnd, top);
    // The low four bits of a WM_SYSCOMMAND wParam are masked off, as the message defines.
    EXPECT_EQ(closes[0].wParam & 0xFFF0, WPARAM(SC_CLOSE));
    // The default handling of SC_CLOSE destroys the window.
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(UserTest, ActivationMovesBetweenWindowsWithTheirMessages) {
    HWND a = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    HWND b = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 0, 300, 200);
    // `b` was created last, so it is active.
    EXPECT_EQ(GetActiveWindow(), b);
    TheSpy().Clear();
    InjectClick(150, 100, VK_LBUTTON);  // a click on `a` activates it
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetForegroundWindow(), a);
    auto activates = TheSpy().Of(WM_ACTIVATE);
    // The window losing activation hears first, then `a` with WA_CLICKACTIVE because a click
    // caused it.
    ASSERT_EQ(activates.size(), 2u);
    EXPECT_EQ(activates[0].hwnd, b);
    EXPECT_EQ(LOWORD(activates[0].wParam), WA_INACTIVE);
    EXPECT_EQ(activates[1].hwnd, a);
    EXPECT_EQ(LOWORD(activates[1].wParam), WA_CLICKACTIVE);
    EXPECT_EQ(TheSpy().Of(WM_MOUSEACTIVATE).size(), 1u);
    EXPECT_EQ(TheSpy().Of(WM_NCACTIVATE).size(), 2u);
    // Only a's position among the first two top-level windows is checked.
    EXPECT_EQ(GetTopWindow(nullptr) == a || GetWindow(GetTopWindow(nullptr), GW_HWNDNEXT) == a, true);
    // A disabled window takes no click; EnableWindow reports the old state and sends WM_ENABLE.
    EXPECT_FALSE(EnableWindow(b, FALSE));
    EXPECT_TRUE(EnableWindow(b, FALSE));
    EXPECT_EQ(TheSpy().Of(WM_ENABLE).size(), 1u);
    TheSpy().Clear();
    InjectClick(500, 100, VK_LBUTTON);
    Pump();
    // The disabled `b` gets no button messages, and the click does not change activation.
    EXPECT_TRUE(ClientButtons(b).empty());
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_TRUE(EnableWindow(b, TRUE));
}

TEST_F(UserTest, InputFarOffTheScreenStaysOnIt) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    // Each coordinate is clamped separately to the screen, from 0 to its size minus 1.
    InjectMouseMove(-100000, 900000);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, GetSystemMetrics(SM_CYSCREEN) - 1);
    InjectMouseMove(0x7FFFFFFF, -0x7FFFFFFF);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, GetSystemMetrics(SM_CXSCREEN) - 1);
    EXPECT_EQ(p.y, 0);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseButton(VK_LBUTTON, false);
    Pump();
    // The click lands at the screen's top-right corner, outside the 50×50 window.
    EXPECT_TRUE(ClientButtons(w).empty());
    EXPECT_TRUE(IsWindow(w));
}

TEST_F(UserTest, MouseLeaveComesWhenTheCursorLeavesATrackedWindow) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    InjectMouseMove(10, 10);
    Pump();
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, w, HOVER_DEFAULT};
    EXPECT_TRUE(TrackMouseEvent(&track));
    InjectMouseMove(20, 20);
    Pump();
    // A move that stays inside the tracked window gives no leave message.
    EXPECT_TRUE(TheSpy().Of(WM_MOUSELEAVE).empty());
    InjectMouseMove(200, 200);
    Pump();
    // Leaving the 50×50 window sends WM_MOUSELEAVE exactly once.
    EXPECT_EQ(TheSpy().Of(WM_MOUSELEAVE).size(), 1u);
}

TEST_F(UserTest, HoverComesWhenTheCursorRestsForTheHoverTime) {
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    InjectMouseMove(10, 10);
    Pump();
    TRACKMOUSEEVENT track{sizeof track, TME_HOVER, w, 100};
    ASSERT_TRUE(TrackMouseEvent(&track));
    Sleep(60);
    InjectMouseMove(20, 20);  // out of the hover rectangle: the time starts again
    Sleep(60);
    Pump();
    EXPECT_TRUE(TheSpy().Of(WM_MOUSEHOVER).empty());
    MSG m;
    // Waits, filtered to this window and message, until the hover arrives. lParam holds the client
    // point where the cursor came to rest.
    ASSERT_TRUE(GetMessageW(&m, w, WM_MOUSEHOVER, WM_MOUSEHOVER));
    EXPECT_EQ(m.lParam, MAKELPARAM(20, 20));
    // The expected 160 is the 60 ms before the move plus the full 100 ms hover time counted again
    // from the move.
    EXPECT_EQ(GetTickCount(), 160u);
}

}  // namespace

namespace {

TEST_F(UserTest, TheWheelGoesToTheFocusAndEveryMoveAsksForTheCursor) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, 0, 1);
    HWND other = Make(WS_CHILD | WS_VISIBLE, 100, 100, 50, 50, top, 0, 2);
    SetFocus(other);
    // Screen (20, 20) lies inside `child`, which spans 10 to 60.
    InjectMouseMove(20, 20);
    pf::user::InjectMouseWheel(-WHEEL_DELTA);
    Pump();
    auto cursors = TheSpy().Of(WM_SETCURSOR);
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors[0].hwnd, child);  // asked first, then passed up to the parent
    // lParam packs the hit-test code in the low word and the mouse message in the high word.
    EXPECT_EQ(LOWORD(cursors[0].lParam), HTCLIENT);
    EXPECT_EQ(HIWORD(cursors[0].lParam), WM_MOUSEMOVE);
    auto wheels = TheSpy().Of(WM_MOUSEWHEEL);
    ASSERT_GE(wheels.size(), 1u);
    // The wheel goes to the focus, not to the window under the cursor.
    EXPECT_EQ(wheels[0].hwnd, other);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -WHEEL_DELTA);
    EXPECT_EQ(wheels.back().hwnd, top);  // DefWindowProc passes it to the parent
}

}  // namespace
