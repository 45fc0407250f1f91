// A dialog worked by the keyboard as a person works it (injected keys through IsDialogMessage):
// Tab order, groups and auto radio buttons, Enter, Esc and mnemonics; the default push button's
// look following the focus; the calls on items by id.
#include <map>

#include "dialog_fixture.h"

namespace usertest {
namespace {

// kLow, kMid and kHigh are consecutive because CheckRadioButton takes an id range from first to
// last.
constexpr int kLabel = 5, kName = 10, kLow = 20, kMid = 21, kHigh = 22, kLoud = 30;

// Ids of the BN_CLICKED commands the dialog procedure got, in order. Open clears it for each
// dialog.
std::vector<int> g_commands;

INT_PTR RecordingProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    // Clicks and the dialog manager's own commands (code 0); an edit's focus notifications are not.
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) g_commands.push_back(LOWORD(wParam));
    // TRUE only for WM_INITDIALOG, so the dialog manager gives the focus to the control it
    // proposes. FALSE everywhere else leaves each key and command to the dialog manager's own
    // handling.
    return msg == WM_INITDIALOG;
}

// A label, an edit, a group of three auto radio buttons, a check box, OK and Cancel.
std::vector<BYTE> SettingsTemplate() {
    // Every item is a visible child. WS_GROUP on the label, Low, Loud and OK gives the groups
    // {label, edit}, {Low, Mid, High}, {Loud} and {OK, Cancel}.
    const DWORD child = WS_CHILD | WS_VISIBLE;
    TemplateBuilder t;
    // The item count 8 matches the eight NamedItem calls below. Tab stops in order are the edit,
    // Low, Loud, OK and Cancel.
    t.Dialog(WS_POPUP | WS_CAPTION | WS_VISIBLE, 8, 20, 20, 200, 120, u"Keys")
        .NamedItem(child | WS_GROUP, 5, 5, 40, 10, kLabel, u"Static", u"&Name:")
        .NamedItem(child | WS_TABSTOP | WS_BORDER, 50, 5, 100, 12, kName, u"Edit", u"")
        .NamedItem(child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 25, 60, 10, kLow, u"TestButton", u"Low")
        .NamedItem(child | BS_AUTORADIOBUTTON, 5, 37, 60, 10, kMid, u"TestButton", u"Mid")
        .NamedItem(child | BS_AUTORADIOBUTTON, 5, 49, 60, 10, kHigh, u"TestButton", u"High")
        .NamedItem(child | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 80, 25, 60, 10, kLoud, u"TestButton", u"&Loud")
        .NamedItem(child | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 40, 95, 50, 14, IDOK, u"TestButton", u"OK")
        .NamedItem(child | BS_PUSHBUTTON | WS_TABSTOP, 100, 95, 50, 14, IDCANCEL, u"TestButton", u"Cancel");
    // Open keeps these bytes in the fixture for as long as the dialog lives.
    return t.bytes;
}

// A virtual key with an optional modifier. For example, {VK_TAB, VK_SHIFT} is Shift+Tab.
struct Key {
    UINT vk;
    UINT held = 0;  // VK_SHIFT or VK_MENU, held around the key
};

// Modifier down, then the key down and up, then the modifier up. This only queues input, so
// PumpDialog must run before any effect shows.
void Press(const Key& key) {
    if (key.held) pf::user::InjectKey(key.held, true);
    pf::user::InjectKeyPress(key.vk);
    if (key.held) pf::user::InjectKey(key.held, false);
}

class DialogKeysTest : public DialogTest {
protected:
    // Builds a fresh dialog and pumps once, so the messages queued while it was created are
    // handled before a test looks at the focus.
    HWND Open() {
        g_commands.clear();
        bytes = SettingsTemplate();
        HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                                 RecordingProc, 0);
        EXPECT_NE(dialog, nullptr);
        PumpDialog(dialog);
        return dialog;
    }
    std::vector<BYTE> bytes;
};

TEST_F(DialogKeysTest, KeysMoveTheFocusPressButtonsAndFindMnemonics) {
    // `start` and `focus` are control ids. `checks` lists only the buttons whose state a case
    // asserts.
    struct Case {
        const char* name;
        int start;
        std::vector<Key> keys;
        int focus;
        std::vector<int> commands;
        std::map<int, UINT> checks;
    } cases[] = {
        {"Tab: the next tab stop", kName, {{VK_TAB}}, kLow, {}, {}},
        {"Tab wraps to the first tab stop", IDCANCEL, {{VK_TAB}}, kName, {}, {}},
        {"Shift+Tab goes back", kName, {{VK_TAB, VK_SHIFT}}, IDCANCEL, {}, {}},
        {"an arrow moves in the group and checks the auto radio button", kLow, {{VK_DOWN}}, kMid, {kMid},
         {{kLow, BST_UNCHECKED}, {kMid, BST_CHECKED}}},
        {"arrows wrap inside the group", kLow, {{VK_UP}}, kHigh, {kHigh}, {{kHigh, BST_CHECKED}}},
        {"an edit keeps its arrows", kName, {{VK_DOWN}}, kName, {}, {}},
        {"Enter presses the default button", kName, {{VK_RETURN}}, kName, {IDOK}, {}},
        {"Enter presses the focused push button", IDCANCEL, {{VK_RETURN}}, IDCANCEL, {IDCANCEL}, {}},
        {"Esc is IDCANCEL", kLow, {{VK_ESCAPE}}, kLow, {IDCANCEL}, {}},
        {"a mnemonic without Alt away from an edit", kLow, {{'L'}}, kLoud, {kLoud}, {{kLoud, BST_CHECKED}}},
        {"Alt and a mnemonic from an edit", kName, {{'L', VK_MENU}}, kLoud, {kLoud}, {{kLoud, BST_CHECKED}}},
        {"typing in an edit is no mnemonic", kName, {{'L'}}, kName, {}, {{kLoud, BST_UNCHECKED}}},
        {"a label's mnemonic focuses the control after it", kLoud, {{'N', VK_MENU}}, kName, {}, {}},
    };
    // Each case gets a new dialog, so checks and commands from one case cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = Open();
        // With lParam TRUE, wParam is the window to focus. Going through the dialog manager keeps
        // the default button's look in step, as a Tab would.
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, c.start)), TRUE);
        ASSERT_EQ(GetFocus(), GetDlgItem(dialog, c.start));
        for (const Key& key : c.keys) Press(key);
        PumpDialog(dialog);
        // Wrapping traced: from Cancel, the last tab stop, Tab goes to the edit, the first. Up
        // from Low stays inside Low..High and lands on High, because Loud starts a new group.
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
        EXPECT_EQ(g_commands, c.commands);
        // Each missing check is reported with its control id.
        for (auto [id, check] : c.checks) EXPECT_EQ(IsDlgButtonChecked(dialog, id), check) << id;
        DestroyWindow(dialog);
    }
}

// Push buttons switch between BS_DEFPUSHBUTTON and BS_PUSHBUTTON as the focus moves, and TypeOf
// reads that style back.
TEST_F(DialogKeysTest, TheDefaultButtonsLookFollowsTheFocus) {
    HWND dialog = Open();
    HWND ok = GetDlgItem(dialog, IDOK), cancel = GetDlgItem(dialog, IDCANCEL);
    auto defaultLook = [&](HWND button) { return TypeOf(button) == BS_DEFPUSHBUTTON; };
    EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    // Tab to Cancel: the focused push button looks default, the dialog's default stays IDOK.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kName)), TRUE);
    // From the edit, four Tabs go to Low, Loud, OK and then Cancel.
    for (int i = 0; i < 4; ++i) Press({VK_TAB});
    PumpDialog(dialog);
    ASSERT_EQ(GetFocus(), cancel);
    EXPECT_TRUE(defaultLook(cancel));
    EXPECT_FALSE(defaultLook(ok));
    // Only the id is compared; DC_HASDEFID in the high word was already checked above.
    EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), IDOK);
    // Back in the edit, OK looks default again.
    Press({VK_TAB});
    PumpDialog(dialog);
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), kName);
    EXPECT_TRUE(defaultLook(ok));
    EXPECT_FALSE(defaultLook(cancel));
    // DM_SETDEFID moves the default and its look.
    SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
    EXPECT_TRUE(defaultLook(cancel));
    EXPECT_FALSE(defaultLook(ok));
    Press({VK_RETURN});
    PumpDialog(dialog);
    EXPECT_EQ(g_commands, std::vector<int>{IDCANCEL});
    DestroyWindow(dialog);
}

// Covers GetDlgItemInt's parse rules on the edit. Spaces around " -7 " are accepted when signed.
// "-7" fails unsigned. "4294967296" is one past the unsigned maximum, "2147483648" one past the
// signed maximum, and "-2147483648" is the signed minimum, 0x80000000.
TEST_F(DialogKeysTest, ItemsAreReachedByTheirIds) {
    HWND dialog = Open();
    struct Number {
        const char16_t* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    } numbers[] = {
        {u"42", FALSE, TRUE, 42},          {u" -7 ", TRUE, TRUE, UINT(-7)}, {u"-7", FALSE, FALSE, 0},
        {u"12a", TRUE, FALSE, 0},          {u"", TRUE, FALSE, 0},           {u"4294967295", FALSE, TRUE, 0xFFFFFFFF},
        {u"4294967296", FALSE, FALSE, 0}, {u"2147483648", TRUE, FALSE, 0},  {u"-2147483648", TRUE, TRUE, 0x80000000},
    };
    for (const Number& n : numbers) {
        SCOPED_TRACE(testing::Message() << "number " << (&n - numbers));
        ASSERT_TRUE(SetDlgItemTextW(dialog, kName, n.text));
        // Starts as 2, neither TRUE nor FALSE, so each case shows that GetDlgItemInt wrote the
        // flag.
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(dialog, kName, &translated, n.isSigned), n.value);
        EXPECT_EQ(translated, n.translated);
    }
    ASSERT_TRUE(SetDlgItemInt(dialog, kName, UINT(-12), TRUE));
    WCHAR wide[16];
    // The count excludes the terminator: "-12" is 3.
    EXPECT_EQ(GetDlgItemTextW(dialog, kName, wide, 16), 3u);
    EXPECT_EQ(std::u16string(wide), u"-12");
    SetDlgItemTextW(dialog, kName, u"Grüße");
    char narrow[16];
    // Five characters give five narrow bytes, so each of the two non-ASCII letters becomes a
    // single byte.
    EXPECT_EQ(GetDlgItemTextA(dialog, kName, narrow, 16), 5u);
    EXPECT_EQ(std::string(narrow), "Gr\xFC\xDF" "e");

    // Checks kMid and clears the other buttons in the range kLow..kHigh.
    EXPECT_TRUE(CheckRadioButton(dialog, kLow, kHigh, kMid));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kLow), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kMid), UINT(BST_CHECKED));
    EXPECT_TRUE(CheckDlgButton(dialog, kLoud, BST_CHECKED));
    EXPECT_EQ(SendDlgItemMessageW(dialog, kLoud, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The first tab item is the edit, because the label before it has no WS_TABSTOP.
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), GetDlgItem(dialog, kName));
    // After High, the last item of its group, the search wraps to Low, the group's first item.
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, kHigh), FALSE), GetDlgItem(dialog, kLow));

    // An id the dialog does not have.
    wide[0] = u'x';
    // The 'x' placed in the buffer shows that the failing call still writes an empty string.
    EXPECT_EQ(GetDlgItemTextW(dialog, 999, wide, 16), 0u);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 999, BM_GETCHECK, 0, 0), 0);
    EXPECT_FALSE(CheckDlgButton(dialog, 999, BST_CHECKED));
    DestroyWindow(dialog);
}

}  // namespace
}  // namespace usertest
