// Dialog tests: a desktop with a stand-in button class ("TestButton") that answers the dialog
// manager as a stock button does (WM_GETDLGCODE by type, BM_SETSTYLE, checks, BM_CLICK and clicks
// as BN_CLICKED), stand-ins for the stock "Button", "Edit" and "Static" classes where those are
// missing, and a message pump that runs a modeless dialog's keyboard interface.
#pragma once

#include <string>
#include <vector>

#include "dialog_template_builder.h"
#include "pf/user_dialog.h"
#include "pf/user_modal.h"
#include "user_fixture.h"
#include "wingdi.h"

namespace usertest {

inline DWORD TypeOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

inline LRESULT TestButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const DWORD type = TypeOf(hwnd);
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    switch (msg) {
    case WM_GETDLGCODE:
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        return DLGC_BUTTON | (radio ? DLGC_RADIOBUTTON : 0);
    case BM_SETSTYLE:
        SetWindowLongPtrW(hwnd, GWL_STYLE, (GetWindowLongPtrW(hwnd, GWL_STYLE) & ~LONG_PTR(BS_TYPEMASK)) | LONG_PTR(wParam));
        return 0;
    case BM_GETCHECK: return GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    case BM_SETCHECK: SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(wParam)); return 0;
    case WM_LBUTTONUP:
    case BM_CLICK: {
        HWND parent = GetParent(hwnd);
        if (type == BS_AUTOCHECKBOX) SendMessageW(hwnd, BM_SETCHECK, !SendMessageW(hwnd, BM_GETCHECK, 0, 0), 0);
        if (type == BS_AUTORADIOBUTTON) {
            for (HWND other = GetNextDlgGroupItem(parent, hwnd, FALSE); other && other != hwnd;
                 other = GetNextDlgGroupItem(parent, other, FALSE))
                SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
            SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        }
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline LRESULT StandInEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETDLGCODE) return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Keeps the image it is given and takes its size, as a stock SS_BITMAP static does.
inline LRESULT StandInStaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case STM_SETIMAGE: {
        HANDLE old = GetPropW(hwnd, u"image");
        SetPropW(hwnd, u"image", reinterpret_cast<HANDLE>(lParam));
        BITMAP bm{};
        if (wParam == IMAGE_BITMAP && GetObjectW(reinterpret_cast<HGDIOBJ>(lParam), sizeof bm, &bm))
            SetWindowPos(hwnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(GetPropW(hwnd, u"image"));
    case STM_SETICON: SetPropW(hwnd, u"icon", reinterpret_cast<HANDLE>(wParam)); return 0;
    case STM_GETICON: return reinterpret_cast<LRESULT>(GetPropW(hwnd, u"icon"));
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class DialogTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        Register(u"TestButton", TestButtonProc);
        // The stock classes where they are not there yet.
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        if (!GetClassInfoExW(nullptr, u"Edit", &info)) Register(u"Edit", StandInEditProc);
        if (!GetClassInfoExW(nullptr, u"Static", &info)) Register(u"Static", StandInStaticProc);
        if (!GetClassInfoExW(nullptr, u"Button", &info)) Register(u"Button", TestButtonProc);
    }
    void TearDown() override {
        pf::user::SetModalHook(nullptr);
        UserTest::TearDown();
    }

    static void Register(const char16_t* name, WNDPROC proc) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        ASSERT_NE(RegisterClassExW(&wc), 0);
    }

    // Handles everything queued through the dialog's keyboard interface, as a modeless dialog's
    // program loop does.
    static void PumpDialog(HWND dialog) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (IsDialogMessageW(dialog, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // A rectangle of a control in its dialog's client coordinates.
    static RECT ClientRectIn(HWND dialog, HWND control) {
        RECT r;
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    static POINT CenterOf(HWND hwnd) {
        RECT r;
        GetWindowRect(hwnd, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

}  // namespace usertest
