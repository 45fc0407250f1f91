// A shown top-level Spy window at the screen's origin (client = screen coordinates) to hold stock
// controls, with the WM_COMMAND notifications it heard and colours it answers WM_CTLCOLOR* with.
#pragma once

#include <map>

#include "pf/user_screen.h"
#include "user_fixture.h"
#include "wingdi.h"

namespace usertest {

class ControlsTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
        TheSpy().handler = [this](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (hwnd != parent) return std::nullopt;
            auto it = brushes.find(msg);
            if (it == brushes.end()) return std::nullopt;
            SetTextColor(reinterpret_cast<HDC>(wParam), textColor);
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(it->second);
        };
    }
    void TearDown() override {
        TheSpy().handler = nullptr;
        DestroyWindow(parent);  // the controls' states go with their windows
        for (auto& [msg, brush] : brushes) DeleteObject(brush);
        UserTest::TearDown();
    }

    HWND Control(const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int w, int h, UINT_PTR id = 100) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(id), nullptr, nullptr);
    }

    // The parent answers `msg` with a brush of `color` and sets `text` as the text colour.
    void AnswerColor(UINT msg, COLORREF color, COLORREF text = RGB(0, 0, 0)) {
        brushes[msg] = CreateSolidBrush(color);
        textColor = text;
    }

    // The notification codes the parent got from `control`, in order.
    std::vector<WORD> Notifications(HWND control) {
        std::vector<WORD> out;
        for (const Seen& s : TheSpy().Of(WM_COMMAND))
            if (reinterpret_cast<HWND>(s.lParam) == control) out.push_back(HIWORD(s.wParam));
        return out;
    }

    // Paints over the control's client area with `color`, as a skin would.
    static void Cover(HWND control, COLORREF color) {
        HDC dc = GetDC(control);
        RECT r;
        GetClientRect(control, &r);
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        ReleaseDC(control, dc);
    }

    static HBITMAP SolidBitmap(int w, int h, COLORREF color) {
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, bitmap);
        RECT all{0, 0, w, h};
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(mem, &all, brush);
        DeleteObject(brush);
        SelectObject(mem, old);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return bitmap;
    }

    static COLORREF Pixel(HWND control, int x, int y) { return pf::user::WindowPixel(control, x, y); }

    // Whether any pixel of the control's client area has `color`.
    static bool Shows(HWND control, COLORREF color) {
        RECT r;
        GetClientRect(control, &r);
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x)
                if (Pixel(control, x, y) == color) return true;
        return false;
    }

    HWND parent = nullptr;
    std::map<UINT, HBRUSH> brushes;
    COLORREF textColor = RGB(0, 0, 0);
};

}  // namespace usertest
