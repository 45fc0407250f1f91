// Windows and classes: creation and destruction messages in Windows' order, relations, window
// words and subclassing, properties, text through both character sets, the non-client area by
// Windows' rule, show and position messages.
#include "pf/user_screen.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

// Keeps the messages of `all` that appear in `keep`, in their original order. An expected sequence
// can then be compared while ignoring the messages interleaved between them.
std::vector<UINT> Only(const std::vector<UINT>& all, std::initializer_list<UINT> keep) {
    std::vector<UINT> out;
    for (UINT m : all)
        if (std::find(keep.begin(), keep.end(), m) != keep.end()) out.push_back(m);
    return out;
}

TEST_F(UserTest, CreationSendsNcCreateNcCalcSizeCreateThenSizeAndMove) {
    HWND w = Make(WS_OVERLAPPEDWINDOW, 10, 20, 300, 200);
    ASSERT_TRUE(w);
    EXPECT_EQ(Only(TheSpy().Messages(w), {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    WCHAR text[16];
    // The length 3 is the title "spy" that Make gives every window.
    EXPECT_EQ(GetWindowTextW(w, text, 16), 3);
    EXPECT_EQ(std::u16string(text), u"spy");
}

TEST_F(UserTest, AFailedCreateDestroysTheWindow) {
    // Returning -1 from WM_CREATE fails the creation. The half-made window is still torn down, and
    // it gets exactly one WM_NCDESTROY.
    TheSpy().handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_CREATE) return -1;
        return std::nullopt;
    };
    EXPECT_EQ(Make(WS_POPUP, 0, 0, 10, 10), nullptr);
    EXPECT_EQ(TheSpy().Of(WM_NCDESTROY).size(), 1u);
    // WS_CHILD with no parent is refused with ERROR_TLW_WITH_WSCHILD before any class lookup.
    EXPECT_EQ(Make(WS_CHILD, 0, 0, 10, 10, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(UserTest, DestroyGoesToOwnedWindowsFirstThenDestroyDownNcDestroyUp) {
    HWND top = Make(WS_OVERLAPPED, 0, 0, 200, 200);
    HWND child = Make(WS_CHILD, 0, 0, 50, 50, top, 0, 7);
    HWND grandchild = Make(WS_CHILD, 0, 0, 10, 10, child, 0, 8);
    // A popup given a child as its parent is owned by that child's top-level window, and GetParent
    // reports that owner.
    HWND owned = Make(WS_POPUP, 0, 0, 20, 20, child);  // owned by the top-level window of `child`
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    EXPECT_EQ(GetParent(owned), top);
    // Clearing the log leaves only messages from the destruction itself.
    TheSpy().Clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : TheSpy().log)
        if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.push_back({s.hwnd, s.msg});
    // Owned windows are destroyed completely first. WM_DESTROY then goes top-down (top, child,
    // grandchild), and WM_NCDESTROY comes back bottom-up.
    std::vector<std::pair<HWND, UINT>> expected{{owned, WM_DESTROY},     {owned, WM_NCDESTROY},      {top, WM_DESTROY},
                                                {child, WM_DESTROY},     {grandchild, WM_DESTROY},   {grandchild, WM_NCDESTROY},
                                                {child, WM_NCDESTROY},   {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND h : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(UserTest, RelationsFollowWindowsRules) {
    HWND top = Make(WS_OVERLAPPED, 0, 0, 200, 200);
    HWND a = Make(WS_CHILD, 0, 0, 10, 10, top, 0, 100);
    HWND b = Make(WS_CHILD, 0, 0, 10, 10, top, 0, 200);
    HWND popup = Make(WS_POPUP, 0, 0, 10, 10, top);
    HWND overlappedOwned = Make(WS_OVERLAPPED, 0, 0, 10, 10, top);
    EXPECT_EQ(GetParent(a), top);
    EXPECT_EQ(GetParent(popup), top);  // a popup's owner
    // An overlapped window created with a parent is expected to report no parent, unlike the
    // popup.
    EXPECT_EQ(GetParent(overlappedOwned), nullptr);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetDlgItem(top, 200), b);
    EXPECT_EQ(GetDlgCtrlID(a), 100);
    // The newest child sits first in z-order, so GW_CHILD yields b and GW_HWNDNEXT yields a.
    // EnumChildWindows walks the same order.
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);  // the newest child is on top
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    EXPECT_TRUE(IsChild(top, a));
    EXPECT_EQ(GetAncestor(a, GA_ROOT), top);
    // The lowercase name finds the "Spy" class. Of the matching top-level windows, the newest,
    // overlappedOwned, is expected.
    EXPECT_EQ(FindWindowW(u"spy", nullptr), overlappedOwned);  // class names compare without case
    std::vector<HWND> seen;
    // The capture-less lambda converts to a plain procedure, and the LPARAM carries the address of
    // `seen`.
    EnumChildWindows(top, [](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
                     reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<HWND>{b, a}));
    HWND other = Make(WS_OVERLAPPED, 0, 0, 100, 100);
    // SetParent returns the previous parent.
    EXPECT_EQ(SetParent(a, other), top);
    EXPECT_EQ(GetParent(a), other);
    EXPECT_TRUE(GetDesktopWindow());
    EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
}

// Answers WM_USER + 1 with 42 and forwards everything else to the procedure saved in the "old"
// property. The property must be set before any other message reaches this window, or `old` is
// null.
LRESULT Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 1) return 42;
    auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, u"old"));
    return CallWindowProcW(old, hwnd, msg, wParam, lParam);
}

TEST_F(UserTest, WindowWordsSubclassingAndProperties) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SpyProc;
    wc.cbWndExtra = 16;
    wc.cbClsExtra = 8;
    wc.lpszClassName = u"Extra";
    ASSERT_TRUE(RegisterClassExW(&wc));
    // Registering the same class name a second time fails with ERROR_CLASS_ALREADY_EXISTS.
    EXPECT_FALSE(RegisterClassExW(&wc));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    HWND w = Make(WS_POPUP, 0, 0, 10, 10, nullptr, 0, 0, u"Extra");
    SetWindowLongPtrW(w, 8, 0x1234);
    EXPECT_EQ(GetWindowLongPtrW(w, 8), 0x1234);
    EXPECT_EQ(GetWindowLongPtrW(w, 9), 0);  // past the extra bytes
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
    SetWindowLongPtrW(w, GWLP_USERDATA, 77);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 77);
    // Offset 0 lies within the class's 8 extra bytes.
    SetClassLongPtrW(w, 0, 5);
    EXPECT_EQ(GetClassLongPtrW(w, 0), 5u);
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    // The class lookup ignores case, and it reports the extra-byte count and procedure given at
    // registration.
    EXPECT_TRUE(GetClassInfoExW(nullptr, u"EXTRA", &info));
    EXPECT_EQ(info.cbWndExtra, 16);
    EXPECT_EQ(info.lpfnWndProc, &SpyProc);

    // Subclassing: the new procedure answers its own message and passes the rest on.
    LONG_PTR old = SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass));
    EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(&SpyProc));
    SetPropW(w, u"old", reinterpret_cast<HANDLE>(old));
    // Property names compare without case, so "OLD" finds "old".
    EXPECT_EQ(GetPropW(w, u"OLD"), reinterpret_cast<HANDLE>(old));
    EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 42);
    TheSpy().Clear();
    SendMessageW(w, WM_USER + 2, 0, 0);
    // WM_USER + 2 passed through Subclass to SpyProc exactly once.
    EXPECT_EQ(TheSpy().Of(WM_USER + 2).size(), 1u);
    EXPECT_EQ(RemovePropW(w, u"old"), reinterpret_cast<HANDLE>(old));
    EXPECT_EQ(GetPropW(w, u"old"), nullptr);

    // Setting the style changes the word and nothing else: no move, no hiding.
    ShowWindow(w, SW_SHOW);
    TheSpy().Clear();
    // Writing the style word directly sends neither WM_WINDOWPOSCHANGED nor WM_SHOWWINDOW, yet the
    // window now counts as hidden.
    SetWindowLongPtrW(w, GWL_STYLE, GetWindowLongPtrW(w, GWL_STYLE) & ~WS_VISIBLE);
    EXPECT_TRUE(TheSpy().Of(WM_WINDOWPOSCHANGED).empty());
    EXPECT_TRUE(TheSpy().Of(WM_SHOWWINDOW).empty());
    EXPECT_FALSE(IsWindowVisible(w));
    // A class cannot be unregistered while any window of it exists. After DestroyWindow the same
    // call succeeds.
    EXPECT_FALSE(UnregisterClassW(u"Extra", nullptr));  // it still has a window
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassW(u"Extra", nullptr));
}

// A class registered through the A functions whose procedure calls DefWindowProcA makes a
// non-Unicode window.
LRESULT AnsiProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcA(hwnd, msg, wParam, lParam); }

TEST_F(UserTest, TextCrossesBetweenCharacterSets) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = AnsiProc;
    wc.lpszClassName = "Narrow";
    ASSERT_TRUE(RegisterClassExA(&wc));
    HWND w = CreateWindowExA(0, "Narrow", "caf\xE9", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    EXPECT_FALSE(IsWindowUnicode(w));
    WCHAR wide[16];
    // Text is converted between the character sets on read. Each single-byte character here
    // becomes one UTF-16 unit, giving 4 characters.
    EXPECT_EQ(GetWindowTextW(w, wide, 16), 4);
    EXPECT_EQ(std::u16string(wide), u"caf\u00E9");
    SetWindowTextW(w, u"\u20AC 5");
    char narrow[16];
    // The wide euro-sign text converts back to three single bytes, as EXPECT_STREQ spells out.
    EXPECT_EQ(GetWindowTextA(w, narrow, 16), 3);
    EXPECT_STREQ(narrow, "\x80 5");
    HWND u = Make(WS_POPUP, 0, 0, 10, 10);
    SetWindowTextA(u, "ab\xE9");
    EXPECT_EQ(GetWindowTextLengthW(u), 3);
    // A 3-character buffer holds two characters plus the terminator, so the copy stops at 2.
    EXPECT_EQ(GetWindowTextA(u, narrow, 3), 2);  // cut to the buffer
    EXPECT_STREQ(narrow, "ab");
}

struct FrameCase {
    const char* name;
    DWORD style, exStyle;
    // the frame's width on each side and the extra at the top, in metrics
    int side, top;
};

TEST_F(UserTest, NonClientAreaHasOneFrameByWindowsRule) {
    // The metrics are read at run time, so the expected frames follow whatever the system reports.
    const int border = GetSystemMetrics(SM_CXBORDER), dlg = GetSystemMetrics(SM_CXDLGFRAME),
              thick = GetSystemMetrics(SM_CXFRAME), edge = GetSystemMetrics(SM_CXEDGE),
              caption = GetSystemMetrics(SM_CYCAPTION);
    const FrameCase cases[] = {
        {"popup", WS_POPUP, 0, 0, 0},
        {"border", WS_POPUP | WS_BORDER, 0, border, 0},
        {"static edge", WS_POPUP, WS_EX_STATICEDGE, border, 0},
        {"dialog frame", WS_POPUP | WS_DLGFRAME, 0, dlg, 0},
        {"caption: dialog frame, no border on top", WS_POPUP | WS_CAPTION, 0, dlg, caption},
        {"caption with modal frame adds nothing", WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, dlg, caption},
        {"modal frame", WS_POPUP, WS_EX_DLGMODALFRAME, dlg, 0},
        {"thick frame wins", WS_POPUP | WS_THICKFRAME | WS_BORDER, WS_EX_DLGMODALFRAME, thick, 0},
        {"client edge inside the frame", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, border + edge, 0},
        {"window edge adds nothing", WS_POPUP, WS_EX_WINDOWEDGE, 0, 0},
        {"overlapped gets a caption", WS_OVERLAPPED, 0, dlg, caption},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses a 200x150 window. For the caption case, the expected client area is 200
        // - 2*dlg wide and 150 - 2*dlg - caption tall.
        HWND w = Make(c.style, 10, 10, 200, 150, nullptr, c.exStyle);
        RECT client, window;
        GetClientRect(w, &client);
        GetWindowRect(w, &window);
        EXPECT_EQ(client.right, 200 - 2 * c.side);
        EXPECT_EQ(client.bottom, 150 - 2 * c.side - c.top);
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        EXPECT_EQ(origin.x, window.left + c.side);
        EXPECT_EQ(origin.y, window.top + c.side + c.top);
        RECT adjusted{0, 0, client.right, client.bottom};
        // Feeding the window's real styles back through AdjustWindowRectEx must recover exactly
        // 200x150. That proves the frame it computes matches the one creation applied.
        AdjustWindowRectEx(&adjusted, DWORD(GetWindowLongPtrW(w, GWL_STYLE)), FALSE, DWORD(GetWindowLongPtrW(w, GWL_EXSTYLE)));
        EXPECT_EQ(adjusted.right - adjusted.left, 200);
        EXPECT_EQ(adjusted.bottom - adjusted.top, 150);
        DestroyWindow(w);
    }
}

TEST_F(UserTest, ShowWindowReportsVisibilityAndMinimizeRestoreKeepsTheRectangle) {
    HWND w = Make(WS_OVERLAPPEDWINDOW, 30, 40, 300, 200);
    // ShowWindow returns the previous visibility: false on the first show and true once shown.
    EXPECT_FALSE(ShowWindow(w, SW_SHOWNORMAL));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(TheSpy().Of(WM_SHOWWINDOW).size(), 1u);
    EXPECT_TRUE(ShowWindow(w, SW_SHOW));
    TheSpy().Clear();
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    auto sizes = TheSpy().Of(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().wParam, WPARAM(SIZE_MINIMIZED));
    // Restoring must bring back the rectangle from before minimizing, 30..330 across.
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.right, 330);
    EXPECT_EQ(TheSpy().Of(WM_SIZE).back().wParam, WPARAM(SIZE_RESTORED));
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
    // A second hide returns FALSE because the window was already hidden.
    EXPECT_FALSE(ShowWindow(w, SW_HIDE));
}

TEST_F(UserTest, FirstShowTakesTheStartCommand) {
    // The start command replaces only the process's first show. The second window's SW_SHOWNORMAL
    // is taken as given.
    pf::user::SetStartShowCommand(GetCurrentProcessId(), SW_SHOWMINIMIZED);
    HWND w = Make(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_TRUE(IsIconic(w));
    HWND second = Make(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    ShowWindow(second, SW_SHOWNORMAL);
    EXPECT_FALSE(IsIconic(second));
}

TEST_F(UserTest, SetWindowPosMovesSizesAndOrders) {
    HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, WS_EX_TOPMOST);
    TheSpy().Clear();
    SetWindowPos(a, HWND_TOP, 5, 6, 50, 60, SWP_NOACTIVATE);
    RECT r;
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 5);
    // The window was moved to y=6 with height 60, so its bottom is 66.
    EXPECT_EQ(r.bottom, 66);
    EXPECT_EQ(Only(TheSpy().Messages(a), {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    // HWND_TOP keeps the topmost window above; HWND_TOPMOST joins it.
    EXPECT_EQ(GetTopWindow(nullptr), GetWindow(top, GW_HWNDFIRST));
    // Walks the whole z-order from the top. Each slot is filled only after the previous one, so a
    // null slot means top, a and b were not met in that order.
    HWND order[3] = {};
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h == top) order[0] = h;
        if (h == a && order[0] && !order[1]) order[1] = h;
        if (h == b && order[1]) order[2] = h;
    }
    EXPECT_EQ(order[0], top);
    EXPECT_EQ(order[1], a);
    EXPECT_EQ(order[2], b);
    // HWND_TOPMOST sets WS_EX_TOPMOST and HWND_NOTOPMOST clears it, with position, size and
    // activation left alone.
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(GetWindowLongPtrW(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(GetWindowLongPtrW(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
    TheSpy().Clear();
    // With everything else suppressed, SWP_FRAMECHANGED alone still triggers exactly one
    // WM_NCCALCSIZE.
    SetWindowPos(a, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_EQ(TheSpy().Of(WM_NCCALCSIZE).size(), 1u);
}

TEST_F(UserTest, MessagesToDestroyedOrUnknownWindowsFailAsOnWindows) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10);
    DestroyWindow(w);
    // A handle that was destroyed and a value never handed out must fail the same way in every
    // call below.
    const HWND bad[] = {w, reinterpret_cast<HWND>(0x12345678)};
    for (HWND h : bad) {
        EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, 1, 1, 0));
        EXPECT_EQ(GetWindowLongPtrW(h, GWL_STYLE), 0);
        EXPECT_FALSE(SetTimer(h, 1, 10, nullptr));
        RECT r;
        EXPECT_FALSE(GetWindowRect(h, &r));
    }
}

TEST_F(UserTest, AProcedureThatDestroysItsWindowWhileBeingSentIsSafe) {
    // The handler destroys its own window in the middle of the send. SendMessageW must still
    // return the handler's 5.
    TheSpy().handler = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER) {
            DestroyWindow(hwnd);
            return 5;
        }
        return std::nullopt;
    };
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 5);
    EXPECT_FALSE(IsWindow(w));
    HWND p = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    PostMessageW(p, WM_USER, 0, 0);
    // The posted WM_USER destroys p during the pump, so the WM_USER + 1 queued behind it is never
    // delivered.
    PostMessageW(p, WM_USER + 1, 0, 0);  // dropped with its window
    Pump();
    EXPECT_FALSE(IsWindow(p));
    EXPECT_TRUE(TheSpy().Of(WM_USER + 1).empty());
}

}  // namespace

namespace {

TEST_F(UserTest, ScrollBarsKeepTheirRangePageAndPosition) {
    HWND w = Make(WS_POPUP | WS_VSCROLL, 0, 0, 100, 100);
    RECT client;
    GetClientRect(w, &client);
    // WS_VSCROLL takes SM_CXVSCROLL out of the client width. Hiding the bar later gives the full
    // 100 back.
    EXPECT_EQ(client.right, 100 - GetSystemMetrics(SM_CXVSCROLL));
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
    // With range 0..99 and a page of 10, the highest position is 99 - 10 + 1 = 90, so the
    // requested 95 is clamped to 90.
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &info, FALSE), 90);  // the last page starts at 90
    // SetScrollPos returns the previous position, 90, and the -5 is clamped to the minimum, 0.
    EXPECT_EQ(SetScrollPos(w, SB_VERT, -5, FALSE), 90);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
    int min = -1, max = -1;
    EXPECT_TRUE(GetScrollRange(w, SB_VERT, &min, &max));
    EXPECT_EQ(max, 99);
    EXPECT_TRUE(EnableScrollBar(w, SB_BOTH, ESB_DISABLE_BOTH));
    // Repeating the same disable changes nothing, so it returns FALSE.
    EXPECT_FALSE(EnableScrollBar(w, SB_BOTH, ESB_DISABLE_BOTH));
    EXPECT_EQ(pf::user::ScrollBarEnableLog().size(), 2u);
    ShowScrollBar(w, SB_VERT, FALSE);
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 100);
    // SB_CTL on a window that is not a scroll-bar control answers 0.
    EXPECT_EQ(SetScrollInfo(w, SB_CTL, &info, FALSE), 0);
}

}  // namespace
