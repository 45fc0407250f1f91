// A visible, active parent window on the spy class, for the stock list, combo and scroll-bar
// controls, with helpers that read the notifications the parent received.
#pragma once

#include <string>
#include <vector>

#include "pf/user_screen.h"
#include "user_fixture.h"

namespace usertest {

class ListControlTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        parent = Make(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
        SetForegroundWindow(parent);
        SetActiveWindow(parent);
    }
    // The controls go with their parent, and their state with them.
    void TearDown() override {
        DestroyWindow(parent);
        UserTest::TearDown();
    }

    HWND Control(const char16_t* cls, DWORD style, int x, int y, int w, int h, UINT_PTR id = 7) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, reinterpret_cast<HMENU>(id),
                               nullptr, nullptr);
    }

    static void Add(HWND control, UINT msg, std::initializer_list<const char16_t*> texts) {
        for (const char16_t* t : texts) SendMessageW(control, msg, 0, reinterpret_cast<LPARAM>(t));
    }

    // The notification codes the parent got from `control`, in order.
    static std::vector<int> Notifications(HWND control) {
        std::vector<int> out;
        for (const Seen& s : TheSpy().Of(WM_COMMAND))
            if (reinterpret_cast<HWND>(s.lParam) == control) out.push_back(SHORT(HIWORD(s.wParam)));
        return out;
    }

    static POINT OnScreen(HWND hwnd, int x, int y) {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        return p;
    }

    static void ClickAt(HWND hwnd, int x, int y) {
        POINT p = OnScreen(hwnd, x, y);
        pf::user::InjectClick(p.x, p.y, VK_LBUTTON);
        Pump();
    }

    static std::u16string Text(HWND hwnd) {
        WCHAR buffer[256] = {};
        GetWindowTextW(hwnd, buffer, 256);
        return buffer;
    }

    HWND parent = nullptr;
};

}  // namespace usertest
