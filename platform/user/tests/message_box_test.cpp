// Message boxes as a person meets them: a modal dialog over its disabled owner, with the type's
// icon, text and buttons, answered by a click or a key; without anyone there, its default button.
#include "dialog_fixture.h"
#include "pf/shell_log.h"

namespace usertest {
namespace {

// Reads at most 127 characters plus the terminator. The zeroed buffer yields an empty string when
// nothing is read.
std::u16string TextOf(HWND hwnd) {
    WCHAR text[128] = {};
    GetWindowTextW(hwnd, text, 128);
    return text;
}

class MessageBoxTest : public DialogTest {};

TEST_F(MessageBoxTest, AClickOnAButtonAnswersTheBoxOverItsDisabledOwner) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 500, 400);
    // Defaults are the opposite of what the test expects, for example ownerEnabled TRUE and kind
    // Dialog, so a hook that never runs fails the checks.
    struct Seen {
        pf::user::ModalKind kind = pf::user::ModalKind::Dialog;
        BOOL ownerEnabled = TRUE;
        std::u16string caption, text, yes, no, cancel;
        LRESULT defId = 0;
        HICON icon = nullptr;
        HWND focus = nullptr, noButton = nullptr;
        RECT textRect{}, yesRect{};
    } seen;
    // Runs while the box is up: it records the box's state and then clicks Yes. That click is what
    // answers the box.
    pf::user::SetModalHook([&](HWND box, pf::user::ModalKind kind) {
        seen.kind = kind;
        seen.ownerEnabled = IsWindowEnabled(owner);
        seen.caption = TextOf(box);
        seen.text = TextOf(GetDlgItem(box, 0xFFFF));
        seen.yes = TextOf(GetDlgItem(box, IDYES));
        seen.no = TextOf(GetDlgItem(box, IDNO));
        seen.cancel = TextOf(GetDlgItem(box, IDCANCEL));
        // DM_GETDEFID carries the default button's id in its low word.
        seen.defId = LOWORD(SendMessageW(box, DM_GETDEFID, 0, 0));
        seen.icon = reinterpret_cast<HICON>(SendDlgItemMessageW(box, 20, STM_GETICON, 0, 0));
        seen.focus = GetFocus();
        seen.noButton = GetDlgItem(box, IDNO);
        GetWindowRect(GetDlgItem(box, 0xFFFF), &seen.textRect);
        GetWindowRect(GetDlgItem(box, IDYES), &seen.yesRect);
        POINT yes = CenterOf(GetDlgItem(box, IDYES));
        pf::user::InjectClick(yes.x, yes.y, VK_LBUTTON);
    });
    // Empties the shell log so that MessageBoxCalls returns only this box.
    pf::ClearShellLog();
    EXPECT_EQ(MessageBoxW(owner, u"Save the settings?", u"Mixer", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
              IDYES);
    EXPECT_EQ(seen.kind, pf::user::ModalKind::MessageBox);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_EQ(seen.caption, u"Mixer");
    EXPECT_EQ(seen.text, u"Save the settings?");
    EXPECT_EQ(seen.yes, u"&Yes");
    EXPECT_EQ(seen.no, u"&No");
    EXPECT_EQ(seen.cancel, u"Cancel");
    // MB_DEFBUTTON2 on Yes/No/Cancel makes No the default and gives it focus, yet the click on Yes
    // still decides the result.
    EXPECT_EQ(seen.defId, IDNO);
    EXPECT_EQ(seen.focus, seen.noButton);
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, IDI_QUESTION));
    EXPECT_LT(seen.textRect.bottom, seen.yesRect.top);  // the buttons below the text
    // The owner is enabled again once the box has returned.
    EXPECT_TRUE(IsWindowEnabled(owner));
    const auto boxes = pf::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    // The log keeps narrow strings, even for the wide call.
    EXPECT_EQ(boxes[0].text, "Save the settings?");
    EXPECT_EQ(boxes[0].caption, "Mixer");
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
    DestroyWindow(owner);
}

TEST_F(MessageBoxTest, KeysAnswerAsTheTypeAllows) {
    struct Case {
        const char* name;
        UINT type;
        std::vector<UINT> keys;  // pressed in order; the box ends at the first key it takes
        int result;
    } cases[] = {
        {"Esc cancels OK/Cancel", MB_OKCANCEL | MB_ICONWARNING, {VK_ESCAPE}, IDCANCEL},
        {"Esc closes a lone OK with IDOK", MB_OK | MB_ICONINFORMATION, {VK_ESCAPE}, IDOK},
        {"Enter takes the second default", MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
        {"Enter takes the third default", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONERROR, {VK_RETURN}, IDIGNORE},
        {"Esc does nothing without Cancel", MB_YESNO, {VK_ESCAPE, VK_RETURN}, IDYES},
        {"Tab moves to the next button", MB_RETRYCANCEL, {VK_TAB, VK_SPACE}, IDCANCEL},
        {"a default beyond the buttons is the first", MB_OKCANCEL | MB_DEFBUTTON3, {VK_RETURN}, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c changes on each iteration, so the hook is set again for every case. The keys are
        // pressed only after the box is up.
        pf::user::SetModalHook([&](HWND, pf::user::ModalKind) {
            for (UINT vk : c.keys) pf::user::InjectKeyPress(vk);
        });
        // With no owner, a press the box does not take passes on to the next key; Esc on Yes/No,
        // for example, is followed by Enter, which gives IDYES.
        EXPECT_EQ(MessageBoxA(nullptr, "Text", "Keys", c.type), c.result);
    }
}

TEST_F(MessageBoxTest, WithoutAnyoneToAnswerTheDefaultButtonDoes) {
    // No modal hook is set here, so no key or click answers these boxes. Each one is expected to
    // return its default button: DEFBUTTON3 of Yes/No/Cancel is Cancel, DEFBUTTON2 of Retry/Cancel
    // is Cancel, and a lone OK gives IDOK.
    pf::ClearShellLog();
    EXPECT_EQ(MessageBoxA(nullptr, "No card found", nullptr, MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(MessageBoxExW(nullptr, u"Again", u"Box", MB_RETRYCANCEL | MB_DEFBUTTON2, 0), IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"Done", u"Box", MB_OK), IDOK);
    const auto boxes = pf::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "Error");  // a NULL caption
    // A window that does not exist cannot own a box.
    HWND gone = Make(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    // The handle stays in gone after destruction, so it names a window that no longer exists.
    DestroyWindow(gone);
    // The box fails with 0 and sets ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(MessageBoxW(gone, u"x", u"y", MB_OK), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
}  // namespace usertest
