// A machine with a desktop for the framework's window tests, a window class of the window
// system's own ("Native": it answers WM_USER with 7 and notes what it got), and helpers to pump
// messages as the framework's loop does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxwin.h"
#include "pf/machine.h"

namespace wndtest {

inline std::vector<UINT>& NativeLog() {
    static std::vector<UINT> log;
    return log;
}

inline LRESULT NativeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    NativeLog().push_back(msg);
    if (msg == WM_USER) return 7;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class WndTest : public ::testing::Test {
protected:
    void SetUp() override {
        NativeLog().clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = NativeProc;
        wc.lpszClassName = _T("Native");
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    static HWND MakeNative(HWND parent, int id, DWORD style = WS_CHILD | WS_VISIBLE) {
        return CreateWindowEx(0, _T("Native"), _T("native"), style, 0, 0, 50, 20, parent,
                              reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    }
    static HWND MakeTopLevel() {
        return CreateWindowEx(0, _T("Native"), _T("top"), WS_POPUP, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
    }
    // Every message waiting for this thread, dispatched.
    static void Pump() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }

    pf::Machine machine{{}};
};

}  // namespace wndtest
