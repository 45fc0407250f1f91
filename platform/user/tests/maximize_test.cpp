// Maximized windows: SW_MAXIMIZE fills the work area above the taskbar with the frame outside the
// screen (or what WM_GETMINMAXINFO says), WM_SIZE says SIZE_MAXIMIZED, SW_RESTORE brings the
// normal rectangle back, and a window minimized from maximized comes back maximized.
#include "user_fixture.h"

using namespace usertest;

namespace {

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT WindowRectOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

TEST_F(UserTest, MaximizeFillsTheWorkAreaAndRestoreBringsTheNormalRectangleBack) {
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    const RECT normal = WindowRectOf(w);
    const int frame = GetSystemMetrics(SM_CXFRAME);
    const int workBottom = WindowRectOf(FindWindowW(u"Shell_TrayWnd", nullptr)).top;
    const RECT maximized{-frame, -frame, GetSystemMetrics(SM_CXSCREEN) + frame, workBottom + frame};
    auto lastSize = [&] { return TheSpy().Of(WM_SIZE).back().wParam; };

    EXPECT_TRUE(ShowWindow(w, SW_MAXIMIZE));
    EXPECT_TRUE(IsZoomed(w));
    EXPECT_TRUE(WindowRectOf(w) == maximized);
    EXPECT_EQ(lastSize(), WPARAM(SIZE_MAXIMIZED));
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(w));
    EXPECT_TRUE(WindowRectOf(w) == normal);
    EXPECT_EQ(lastSize(), WPARAM(SIZE_RESTORED));

    SendMessageW(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_FALSE(IsZoomed(w));
    ShowWindow(w, SW_RESTORE);  // back to maximized, as it was before
    EXPECT_TRUE(IsZoomed(w));
    EXPECT_TRUE(WindowRectOf(w) == maximized);
    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(WindowRectOf(w) == normal);
}

TEST_F(UserTest, WmGetMinMaxInfoDecidesTheMaximizedRectangle) {
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    TheSpy().handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (hwnd != w || msg != WM_GETMINMAXINFO) return std::nullopt;
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
        mmi->ptMaxPosition = {10, 20};
        mmi->ptMaxSize = {500, 400};
        return 0;
    };
    ShowWindow(w, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(WindowRectOf(w) == (RECT{10, 20, 510, 420}));
}

}  // namespace
