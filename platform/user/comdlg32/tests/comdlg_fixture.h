// Common dialog tests: a desktop with an owner window, and helpers that act on a dialog as a
// person does and let it answer before the next step.
#pragma once

#include <string>

#include "commdlg.h"
#include "dlgs.h"
#include "pf/user_input.h"
#include "pf/user_modal.h"
#include "user_fixture.h"

namespace comdlgtest {

class ComdlgTest : public usertest::UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 600, 450);
    }
    void TearDown() override {
        pf::user::SetModalHook(nullptr);
        DestroyWindow(owner);
        UserTest::TearDown();
    }

    // Handles what is queued through the dialog's keyboard interface, as its modal loop would.
    static void Settle(HWND dialog) {
        MSG msg;
        while (IsWindow(dialog) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (IsDialogMessageW(dialog, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    static void Click(HWND hwnd, bool twice = false) {
        RECT r;
        GetWindowRect(hwnd, &r);
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        pf::user::InjectClick(x, y, VK_LBUTTON);
        if (twice) pf::user::InjectClick(x, y, VK_LBUTTON);
    }
    // Types plain text: letters, digits, '.', '\\' and blanks.
    static void Type(const std::u16string& text) {
        for (char16_t c : text) {
            UINT vk = c >= u'a' && c <= u'z' ? UINT(c - u'a' + 'A') : UINT(c);
            if (c == u'.') vk = VK_DECIMAL;
            if (c == u'\\') vk = 0xDC;  // the backslash key
            pf::user::InjectKeyPress(vk);
        }
    }
    static std::u16string TextOf(HWND hwnd) {
        WCHAR text[512] = {};
        GetWindowTextW(hwnd, text, 512);
        return text;
    }

    HWND owner = nullptr;
};

}  // namespace comdlgtest
