// The widgets' window tests: a machine with a desktop, an application with a main window, and a
// parent for the widgets that offers a background of its own by the skin messages and notes the
// notifications and commands its children send.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CoolAddOn.h"
#include "afxwin.h"
#include "mixer_control.h"
#include "pf/machine.h"
#include "pf/user_input.h"
#include "pf/user_screen.h"

namespace mixertest {

// Every message waiting for this thread, dispatched.
inline void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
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

class WidgetParent : public CWnd {
public:
    std::vector<NMMIXERCONTROL> changes;  // NM_MIXERCONTROLCHANGE records received
    std::vector<WPARAM> commands;
    CBitmap* background = nullptr;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(wParam);
        return CWnd::OnCommand(wParam, lParam);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY && lParam &&
            reinterpret_cast<NMHDR*>(lParam)->code == UINT(NM_MIXERCONTROLCHANGE))
            changes.push_back(*reinterpret_cast<NMMIXERCONTROL*>(lParam));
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

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = _T("WidgetTestWindow");
        ::RegisterClass(&wc);
        ASSERT_TRUE(main.CreateEx(0, _T("WidgetTestWindow"), _T("main"), WS_POPUP | WS_VISIBLE, 0, 0, 600, 400,
                                  nullptr, nullptr));
        app.m_pMainWnd = &main;
        ASSERT_TRUE(parent.CreateEx(0, _T("WidgetTestWindow"), _T("parent"), WS_POPUP | WS_VISIBLE, 20, 20, 500, 320,
                                    nullptr, nullptr));
        pf::user::InjectMouseMove(590, 390);
        Pump();
    }
    void TearDown() override {
        parent.DestroyWindow();
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }
    // A click at the centre of a window, as a person makes it.
    static void ClickOn(HWND hwnd, UINT button = VK_LBUTTON) {
        RECT r;
        ::GetWindowRect(hwnd, &r);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, button);
        Pump();
    }
    static POINT ScreenPoint(HWND hwnd, int x, int y) {
        POINT p{x, y};
        ::ClientToScreen(hwnd, &p);
        return p;
    }
    static COLORREF Pixel(HWND hwnd, int x, int y) { return pf::user::WindowPixel(hwnd, x, y); }

    pf::Machine machine{pf::MachineOptions{}};
    CWinApp app{_T("WidgetTest")};
    CWnd main;
    WidgetParent parent;
};

}  // namespace mixertest
