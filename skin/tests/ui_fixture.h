// The skinned controls' window tests: an application with a main window that notes the hover
// texts it is sent, a plain (not skinned) parent for the controls, the machine clock run forward
// by the message loop, and pixel helpers.
#pragma once

#include <utility>
#include <vector>

#include "CoolAddOn.h"
#include "pf/user_input.h"
#include "pf/user_screen.h"
#include "skin_fixture.h"

namespace skintest {

// The main window: records every WM_SETMESSAGESTRING as (wParam, lParam).
class MainWindow : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> texts;
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam) {
        texts.emplace_back(wParam, lParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// A parent that notes the commands its children send and, when given one, offers a background
// bitmap covering its client area by the skin messages.
class RecordingParent : public CWnd {
public:
    std::vector<WPARAM> commands;
    CBitmap* background = nullptr;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(wParam);
        return CWnd::OnCommand(wParam, lParam);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (background && message == WM_COOL_GETBKBITMAP) {
            *reinterpret_cast<CBitmap**>(lParam) = background;
            return 1;
        }
        if (background && message == WM_COOL_GETBKRECT) {
            auto* r = reinterpret_cast<RECT*>(lParam);
            GetClientRect(r);
            ClientToScreen(r);
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A bitmap of cx x cy painted by `paint` on a memory DC.
template <class Paint>
void MakeBitmap(CBitmap& bitmap, int cx, int cy, Paint&& paint) {
    CClientDC screen(nullptr);
    bitmap.CreateCompatibleBitmap(&screen, cx, cy);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap* old = dc.SelectObject(&bitmap);
    paint(dc);
    dc.SelectObject(old);
}

// Child windows of a class that is not skinned and logs the skin messages it gets.
struct SkinMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    POINT light;  // for WM_COOL_SETLIGHTPOS
    bool operator==(const SkinMessage& o) const {
        return hwnd == o.hwnd && message == o.message && wParam == o.wParam && light.x == o.light.x &&
               light.y == o.light.y;
    }
};
inline std::vector<SkinMessage>& SpyLog() {
    static std::vector<SkinMessage> log;
    return log;
}
inline LRESULT CALLBACK SpyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_COOL_SETCOLOR && message <= WM_COOL_GETLAYOUT) {
        POINT light{0, 0};
        if (message == WM_COOL_SETLIGHTPOS && lParam) light = *reinterpret_cast<POINT*>(lParam);
        SpyLog().push_back({hwnd, message, message == WM_COOL_SETSTYLE ? WPARAM(lParam) : wParam, light});
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}
inline HWND MakeSpy(HWND parent, int x, int y, int cx, int cy) {
    return ::CreateWindowEx(0, _T("SkinSpy"), _T(""), WS_CHILD | WS_VISIBLE, x, y, cx, cy, parent, nullptr, nullptr,
                            nullptr);
}
// The messages PropagateSkin sends one child: twelve colours, the light, the style.
inline std::vector<SkinMessage> PropagationTo(HWND child, POINT light, DWORD style, bool withLight = true) {
    std::vector<SkinMessage> v;
    for (UINT i = 0; i < COOLCOLOR_COUNT; ++i) v.push_back({child, WM_COOL_SETCOLOR, i, {0, 0}});
    if (withLight) v.push_back({child, WM_COOL_SETLIGHTPOS, 0, light});
    v.push_back({child, WM_COOL_SETSTYLE, style, {0, 0}});
    return v;
}

inline bool& Running() {
    static bool running = false;
    return running;
}
inline void CALLBACK StopRunning(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    Running() = false;
}

// Runs the thread's message loop for `ms` milliseconds of machine time.
inline void RunFor(UINT ms) {
    Running() = true;
    ::SetTimer(nullptr, 0, ms, StopRunning);
    MSG msg;
    while (Running() && ::GetMessage(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

inline POINT ScreenPoint(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(hwnd, &p);
    return p;
}

inline COLORREF Pixel(HWND hwnd, int x, int y) { return pf::user::WindowPixel(hwnd, x, y); }

// How many pixels of the window's client rectangle `r` have the colour.
inline int CountColour(HWND hwnd, const RECT& r, COLORREF colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (Pixel(hwnd, x, y) == colour) ++n;
    return n;
}

class ControlTest : public SkinTest {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = _T("SkinTestWindow");
        ASSERT_NE(::RegisterClass(&wc), 0);
        WNDCLASS spy{};
        spy.lpfnWndProc = SpyProc;
        spy.lpszClassName = _T("SkinSpy");
        ASSERT_NE(::RegisterClass(&spy), 0);
        SpyLog().clear();
        ASSERT_TRUE(main.CreateEx(0, _T("SkinTestWindow"), _T("main"), WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                                  nullptr));
        app.m_pMainWnd = &main;
        ASSERT_TRUE(parent.CreateEx(0, _T("SkinTestWindow"), _T("parent"), WS_POPUP | WS_VISIBLE, 20, 20, 500, 300,
                                    nullptr, nullptr));
        pf::user::InjectMouseMove(590, 390);
        Pump();
    }
    void TearDown() override {
        parent.DestroyWindow();
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
        SkinTest::TearDown();
    }
    // Paints what is pending.
    static void Paint(HWND hwnd) {
        ::UpdateWindow(hwnd);
        Pump();
    }
    void MoveInto(HWND hwnd) {
        RECT r;
        ::GetWindowRect(hwnd, &r);
        pf::user::InjectMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Pump();
    }
    void MoveAway() {
        pf::user::InjectMouseMove(590, 390);
        Pump();
    }

    CWinApp app{_T("SkinTest")};
    MainWindow main;
    RecordingParent parent;
};

}  // namespace skintest
