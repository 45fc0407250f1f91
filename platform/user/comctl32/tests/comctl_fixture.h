// A machine with a desktop and a top-level "Spy" parent that records the common controls'
// notifications as they arrive (their records live only during the send), with helpers that act
// as a person would.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "commctrl.h"
#include "pf/user_screen.h"
#include "user_fixture.h"

namespace comctltest {

using usertest::Seen;
using usertest::TheSpy;

// A WM_NOTIFY as the parent saw it.
struct Note {
    HWND from;
    UINT code;
    int item = -1;  // list view records
    UINT newState = 0, oldState = 0, changed = 0;
};

class ComctlTest : public usertest::UserTest {
protected:
    static constexpr int kParentX = 100, kParentY = 100;

    void SetUp() override {
        UserTest::SetUp();
        InitCommonControls();  // as programs do, so that the module is linked and loaded
        TheSpy().handler = [this](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (msg != WM_NOTIFY || hwnd != parent) return std::nullopt;
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            Note note{header->hwndFrom, header->code};
            // The notifications that carry an NMLISTVIEW.
            if (int(header->code) <= int(LVN_ITEMCHANGING) && int(header->code) >= int(LVN_DELETEALLITEMS)) {
                const auto* lv = reinterpret_cast<const NMLISTVIEW*>(lParam);
                note.item = lv->iItem;
                note.newState = lv->uNewState;
                note.oldState = lv->uOldState;
                note.changed = lv->uChanged;
            }
            notes.push_back(note);
            if (answer) return answer(*header);
            return 0;
        };
        parent = Make(WS_POPUP | WS_VISIBLE, kParentX, kParentY, 500, 400);
        SetForegroundWindow(parent);
    }

    // The machine's end drops its desktop without a message: the controls go first, with their state.
    void TearDown() override {
        DestroyWindow(parent);
        UserTest::TearDown();
    }

    HWND Control(LPCWSTR cls, DWORD style, int x, int y, int w, int h, UINT_PTR id = 100) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(id), nullptr, nullptr);
    }

    static POINT OnScreen(HWND hwnd, POINT client) {
        ClientToScreen(hwnd, &client);
        return client;
    }
    static void Click(HWND hwnd, POINT client, bool ctrl = false, bool shift = false) {
        const POINT p = OnScreen(hwnd, client);
        if (ctrl) pf::user::InjectKey(VK_CONTROL, true);
        if (shift) pf::user::InjectKey(VK_SHIFT, true);
        pf::user::InjectClick(p.x, p.y, VK_LBUTTON);
        if (shift) pf::user::InjectKey(VK_SHIFT, false);
        if (ctrl) pf::user::InjectKey(VK_CONTROL, false);
        Pump();
    }
    static void Press(HWND hwnd, POINT client) {
        const POINT p = OnScreen(hwnd, client);
        pf::user::InjectMouseMove(p.x, p.y);
        pf::user::InjectMouseButton(VK_LBUTTON, true);
        Pump();
    }
    static void MoveTo(HWND hwnd, POINT client) {
        const POINT p = OnScreen(hwnd, client);
        pf::user::InjectMouseMove(p.x, p.y);
        Pump();
    }
    static void Release() {
        pf::user::InjectMouseButton(VK_LBUTTON, false);
        Pump();
    }
    // Lets the machine clock run while messages are handled, as a program's loop waits.
    static void RunFor(DWORD ms) {
        const DWORD end = GetTickCount() + ms;
        while (GetTickCount() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, end - GetTickCount(), QS_ALLINPUT);
            Pump();
        }
    }
    void Key(HWND focus, UINT vk, bool ctrl = false) {
        SetFocus(focus);
        if (ctrl) pf::user::InjectKey(VK_CONTROL, true);
        pf::user::InjectKeyPress(vk);
        if (ctrl) pf::user::InjectKey(VK_CONTROL, false);
        Pump();
    }

    std::vector<UINT> Codes() const {
        std::vector<UINT> out;
        for (const Note& n : notes) out.push_back(n.code);
        return out;
    }

    HWND parent = nullptr;
    std::vector<Note> notes;
    std::function<std::optional<LRESULT>(const NMHDR&)> answer;
};

}  // namespace comctltest
