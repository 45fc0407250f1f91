// The stock edit operated as a person does: typing, a drag selection with capture, the clipboard
// keys, the limit with a megabyte of text, selections out of range, the styles, colours,
// multiline lines, the synchronous paint and the blinking caret.
#include "controls_fixture.h"

using namespace usertest;
using pf::user::InjectClick;
using pf::user::InjectKey;
using pf::user::InjectKeyPress;
using pf::user::InjectMouseButton;
using pf::user::InjectMouseMove;

namespace {

// A colour the test paints over the edit with Cover, so any pixel still magenta afterwards is one
// the edit did not repaint.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Creates edits on the fixture's parent and drives them with injected keys and mouse, reading
// results back through the edit's own messages and the clipboard.
class EditTest : public ControlsTest {
protected:
    // Every edit sits at (10, 10) in its parent. The mouse tests below add 10 to client x offsets
    // for that reason.
    HWND Edit(const char16_t* text, DWORD style = ES_AUTOHSCROLL, int w = 200, int h = 24) {
        return Control(u"Edit", text, style, 10, 10, w, h);
    }
    // The buffer has room for the terminator because GetWindowTextW copies at most size minus one
    // characters. The string is then cut to the count it returns, so no trailing null is kept.
    static std::u16string Text(HWND edit) {
        std::u16string text(size_t(GetWindowTextLengthW(edit)) + 1, u'\0');
        text.resize(size_t(GetWindowTextW(edit, text.data(), int(text.size()))));
        return text;
    }
    // EM_GETSEL writes the start and end through the two pointers. The clamping test shows start
    // is never greater than end.
    static std::pair<DWORD, DWORD> Sel(HWND edit) {
        DWORD from = 0, to = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return {from, to};
    }
    // Virtual-key codes for letters are the upper-case ASCII values, so lower-case letters are
    // shifted down by 32. For example 'h' (0x68) becomes 0x48, which is VK 'H'. Digits pass
    // unchanged, and case comes from the Shift state alone. One Pump after the whole string lets
    // every key be handled.
    static void Type(const char* keys) {
        for (const char* k = keys; *k; ++k) InjectKeyPress(UINT(*k >= 'a' && *k <= 'z' ? *k - 32 : *k));
        Pump();
    }
    // Ctrl is released before the pump. This works because the key state a handler sees follows
    // the message it is handling, as the input tests check, so the edit still sees Ctrl held for
    // the key.
    static void WithControl(UINT vk) {
        InjectKey(VK_CONTROL, true);
        InjectKeyPress(vk);
        InjectKey(VK_CONTROL, false);
        Pump();
    }
    // The clipboard must be open before EmptyClipboard. The block holds the text plus its
    // terminator at 2 bytes per unit. Once SetClipboardData succeeds, the system owns the block,
    // so it is not freed here.
    static void SetClipboardText(const std::u16string& text) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
        std::copy_n(text.c_str(), text.size() + 1, static_cast<char16_t*>(GlobalLock(block)));
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }
    // Returns an empty string when the clipboard cannot be opened or holds no CF_UNICODETEXT. The
    // text is copied up to its null while the handle is locked.
    static std::u16string ClipboardText() {
        std::u16string text;
        if (!OpenClipboard(nullptr)) return text;
        if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) text = static_cast<const char16_t*>(GlobalLock(h)), GlobalUnlock(h);
        CloseClipboard();
        return text;
    }
};

TEST_F(EditTest, TypingChangesTheTextAndTellsTheParent) {
    HWND edit = Edit(u"");
    Pump();
    // The click focuses the edit, which is why EN_SETFOCUS leads the expected notifications.
    InjectClick(20, 20, VK_LBUTTON);
    Type("hi");
    InjectKeyPress(VK_BACK);
    Type("o");
    EXPECT_EQ(Text(edit), u"ho");
    EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    std::vector<WORD> expected{EN_SETFOCUS};
    // Four edits were made: h, i, Backspace and o. Each one sends EN_UPDATE and then EN_CHANGE to
    // the parent.
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {EN_UPDATE, EN_CHANGE});
    EXPECT_EQ(Notifications(edit), expected);
}

TEST_F(EditTest, ADragSelectsWithCaptureAndShowsTheSelection) {
    HWND edit = Edit(u"hello world");
    Pump();
    // LOWORD holds the client x of the boundary after "hello", character 5.
    const LRESULT end = SendMessageW(edit, EM_POSFROMCHAR, 5, 0);
    InjectMouseMove(10 + 1, 20);
    // Pressing one pixel into the text puts the anchor at character 0, and the edit takes the
    // capture for the drag.
    InjectMouseButton(VK_LBUTTON, true);
    Pump();
    EXPECT_EQ(GetCapture(), edit);
    InjectMouseMove(10 + LOWORD(end), 20);
    InjectMouseMove(10 + LOWORD(end), 60);  // below the edit: still its drag
    InjectMouseMove(10 + LOWORD(end), 20);
    InjectMouseButton(VK_LBUTTON, false);
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    // The anchor stays at 0 and the end follows the release point at character 5.
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, 5}));
    EXPECT_TRUE(Shows(edit, GetSysColor(COLOR_HIGHLIGHT)));
    // Shift+End extends it by key.
    InjectKey(VK_SHIFT, true);
    InjectKeyPress(VK_END);
    InjectKey(VK_SHIFT, false);
    Pump();
    // Shift+End keeps anchor 0 and moves the end to the text length, 11.
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, 11}));
}

TEST_F(EditTest, TheClipboardKeys) {
    HWND edit = Edit(u"one two");
    Pump();
    InjectClick(20, 20, VK_LBUTTON);
    Pump();
    // Ctrl+A selects the whole text, so Ctrl+C copies all of it.
    WithControl('A');
    WithControl('C');
    EXPECT_EQ(ClipboardText(), u"one two");
    // Characters 3 to 7 are " two", with the space at index 3.
    SendMessageW(edit, EM_SETSEL, 3, 7);
    WithControl('X');
    EXPECT_EQ(Text(edit), u"one");
    EXPECT_EQ(ClipboardText(), u" two");
    // An empty selection at 0, so the paste goes in before "one".
    SendMessageW(edit, EM_SETSEL, 0, 0);
    WithControl('V');
    EXPECT_EQ(Text(edit), u" twoone");
    // The undo removes the paste only, leaving the state after the cut.
    WithControl('Z');
    EXPECT_EQ(Text(edit), u"one");
    // An 8-bit reader gets the same text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    const char* narrow = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
    EXPECT_STREQ(narrow, " two");
    CloseClipboard();
}

TEST_F(EditTest, SelectionsOutOfRangeAreClamped) {
    struct Case {
        WPARAM from;
        LPARAM to;
        DWORD start, end;
    } cases[] = {
        {0, -1, 0, 5},     // all
        {4, 1, 1, 4},      // reversed
        {100, 200, 5, 5},  // past the end
        {WPARAM(-1), 3, 2, 2},  // -1 drops the selection at the caret
        {WPARAM(-7), 3, 3, 5},  // other negatives count as past the end
    };
    HWND edit = Edit(u"hello");
    // The caret is reset to 2 before each case so the -1 case can show where it was left.
    for (const Case& c : cases) {
        SendMessageW(edit, EM_SETSEL, 2, 2);
        SendMessageW(edit, EM_SETSEL, c.from, c.to);
        // Casting to int prints negative starts as signed values when a case fails.
        EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{c.start, c.end})) << int(c.from) << " " << c.to;
    }
}

TEST_F(EditTest, TheLimitHoldsTypingButNotSetText) {
    HWND edit = Edit(u"");
    // A limit of 3 applies to typing and to EM_REPLACESEL. The checks below show WM_SETTEXT
    // ignores it.
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 3);
    SetFocus(edit);
    Type("abcd");
    EXPECT_EQ(Text(edit), u"abc");
    // The fourth key is refused, and the refusal is the last notification sent.
    EXPECT_EQ(Notifications(edit).back(), WORD(EN_MAXTEXT));
    std::u16string megabyte(1 << 20, u'x');
    // 1 << 20 is 1,048,576 characters, far over the limit, yet all of them are accepted.
    EXPECT_EQ(SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(megabyte.c_str())), TRUE);
    EXPECT_EQ(GetWindowTextLengthW(edit), 1 << 20);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    // The selected megabyte is replaced by "12345", which is cut to the 3-character limit, leaving
    // "123".
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"12345"));
    EXPECT_EQ(Text(edit), u"123");
    SendMessageW(edit, EM_LIMITTEXT, 0, 0);
    // A limit of 0 does not mean zero: it reads back as the largest limit, 0x7FFFFFFE.
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST_F(EditTest, StylesShapeWhatTypingDoes) {
    struct Case {
        const char* name;
        DWORD style;
        std::u16string typed;
    } cases[] = {
        {"number", ES_NUMBER, u"12"},
        {"upper case", ES_UPPERCASE, u"A1B2"},
        {"lower case", ES_LOWERCASE, u"a1b2"},
        {"read-only", ES_READONLY, u""},
    };
    for (const Case& c : cases) {
        // Each case types Shift+a and then 1b2, which gives "A1b2" before the style acts on it.
        // ES_NUMBER keeps only the digits, the case styles fold the letters, and read-only takes
        // nothing.
        SCOPED_TRACE(c.name);
        HWND edit = Edit(u"", ES_AUTOHSCROLL | c.style);
        SetFocus(edit);
        InjectKey(VK_SHIFT, true);
        Type("a");
        InjectKey(VK_SHIFT, false);
        Type("1b2");
        EXPECT_EQ(Text(edit), c.typed);
        // Destroying the edit lets the next case start empty with a fresh focus.
        DestroyWindow(edit);
    }
}

TEST_F(EditTest, APasswordShowsItsCharacterAndKeepsItsText) {
    HWND edit = Edit(u"secret", ES_AUTOHSCROLL | ES_PASSWORD);
    EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // "before" is placed on the clipboard first, so an unchanged clipboard shows that WM_COPY
    // copied nothing from the password edit.
    SetClipboardText(u"before");
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), u"before");
    EXPECT_EQ(Text(edit), u"secret");
    SendMessageW(edit, EM_SETPASSWORDCHAR, 0, 0);
    // Setting the password character to 0 also clears the ES_PASSWORD style bit.
    EXPECT_FALSE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(EditTest, ParentColoursAppearInThePixels) {
    struct Case {
        const char* name;
        DWORD style;
        UINT asked;
    } cases[] = {
        {"editable", ES_AUTOHSCROLL, WM_CTLCOLOREDIT},
        {"read-only", ES_AUTOHSCROLL | ES_READONLY, WM_CTLCOLORSTATIC},
        {"disabled", ES_AUTOHSCROLL | WS_DISABLED, WM_CTLCOLORSTATIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent answers the named message with a background and a text colour. An editable
        // edit asks WM_CTLCOLOREDIT, while read-only and disabled edits ask WM_CTLCOLORSTATIC.
        AnswerColor(c.asked, RGB(10, 200, 30), RGB(200, 0, 0));
        HWND edit = Edit(u"WWW", c.style);
        Pump();
        // Client x 150 lies past the end of "WWW", so only background is drawn there.
        EXPECT_EQ(Pixel(edit, 150, 10), RGB(10, 200, 30));
        // A disabled edit draws its text grayed, so the parent's text colour appears only in the
        // other cases.
        EXPECT_EQ(Shows(edit, RGB(200, 0, 0)), !(c.style & WS_DISABLED));
        DestroyWindow(edit);
        // Frees the brushes the fixture holds for the answers, so the next case registers its own.
        for (auto& [msg, brush] : brushes) DeleteObject(brush);
        brushes.clear();
    }
}

TEST_F(EditTest, MultilineLines) {
    HWND edit = Edit(u"", ES_MULTILINE | ES_AUTOVSCROLL, 200, 80);
    SetFocus(edit);
    Type("ab");
    InjectKeyPress(VK_RETURN);
    Type("cde");
    EXPECT_EQ(Text(edit), u"ab\r\ncde");
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 1, 0), 4);
    // A line past the last one gives -1.
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 2, 0), -1);
    // EM_LINELENGTH takes a character index, not a line. Index 5 lies in "cde", so it returns 3.
    EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, 5, 0), 3);
    EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, 1, 0), 0);
    // EM_GETLINE reads the buffer size from the buffer's first word, so it is set to 8 before the
    // call. The copied line has no terminator, hence the explicit length of 3 below.
    WCHAR line[8] = {8};
    EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 3);
    EXPECT_EQ(std::u16string(line, 3), u"cde");
    // Up goes to the first line; a long line wraps at a space.
    InjectKeyPress(VK_UP);
    Pump();
    EXPECT_EQ(Sel(edit).first, 2u);
    SetWindowTextW(edit, u"word word word word word word word word word word word word");
    EXPECT_GT(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 1);
    // Each "word " is 5 characters, so a wrap at a space starts the next line at a multiple of 5.
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 1, 0) % 5, 0);
    // A multiline edit also asks for all keys. The single-line edit further down lacks
    // DLGC_WANTALLKEYS.
    EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTALLKEYS);
}

TEST_F(EditTest, ChangesPaintAtOnceOnlyWhileVisible) {
    HWND edit = Edit(u"");
    SetFocus(edit);
    Pump();
    Cover(edit, kMagenta);
    SendMessageW(edit, WM_CHAR, 'W', 0);  // no message loop runs
    // The edit repainted during the sent WM_CHAR itself, since no pump ran in between.
    EXPECT_FALSE(Shows(edit, kMagenta));
    EXPECT_TRUE(Shows(edit, GetSysColor(COLOR_WINDOWTEXT)));
    Cover(edit, kMagenta);
    // Clearing WS_VISIBLE through the style bits hides the edit without sending any show messages.
    SetWindowLongPtrW(edit, GWL_STYLE, GetWindowLongPtrW(edit, GWL_STYLE) & ~WS_VISIBLE);
    SendMessageW(edit, WM_CHAR, 'W', 0);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_KILLFOCUS, 0, 0);
    SetWindowLongPtrW(edit, GWL_STYLE, GetWindowLongPtrW(edit, GWL_STYLE) | WS_VISIBLE);
    // None of the char, selection or focus changes painted while the edit was hidden, yet the char
    // was still inserted.
    EXPECT_EQ(Pixel(edit, 100, 10), kMagenta);
    EXPECT_EQ(Text(edit), u"WW");
}

TEST_F(EditTest, TheCaretBlinksOnTheMachineClock) {
    HWND edit = Edit(u"ab");
    Pump();
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 2, 2);
    POINT caret{};
    ASSERT_TRUE(GetCaretPos(&caret));
    // LOWORD is read as a signed short so that a position left of the client area would compare
    // correctly.
    EXPECT_EQ(caret.x, short(LOWORD(SendMessageW(edit, EM_POSFROMCHAR, 2, 0))));
    const COLORREF on = Pixel(edit, caret.x, caret.y + 2);
    // Waits until the deadline. Each pass sleeps for the remaining time or until input arrives,
    // then pumps so the caret's timer messages run.
    auto wait = [](DWORD ms) {
        const DWORD until = GetTickCount() + ms;
        while (GetTickCount() < until) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, until - GetTickCount(), QS_ALLINPUT);
            Pump();
        }
    };
    wait(GetCaretBlinkTime() + 10);
    const COLORREF off = Pixel(edit, caret.x, caret.y + 2);
    // Just past one blink time, the caret has been hidden.
    EXPECT_NE(on, off);
    wait(GetCaretBlinkTime());
    // After a second blink time it is drawn again.
    EXPECT_EQ(Pixel(edit, caret.x, caret.y + 2), on);
    // The caret inverts the window colour. A white window (0xFFFFFF) gives a black caret (0).
    EXPECT_EQ(on, GetSysColor(COLOR_WINDOW) ^ 0xFFFFFF);
}

TEST_F(EditTest, AnEightBitCallerGetsItsOwnCharacters) {
    HWND edit = Edit(u"", ES_MULTILINE, 200, 60);
    // FALSE asks for no undo. The 8-bit text goes through the A message and is stored as UTF-16.
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("caf\xE9\r\nna\xEFve"));
    EXPECT_EQ(Text(edit), u"caf\u00E9\r\nna\u00EFve");
    // {16} sets the first byte to 16 and the second to 0, so the first WORD, which EM_GETLINE
    // reads as the buffer size, is 16.
    char line[16] = {16};
    EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 5);
    EXPECT_EQ(std::string(line, 5), "na\xEFve");
    EXPECT_EQ(SendMessageW(edit, EM_CANUNDO, 0, 0), FALSE);  // FALSE asked for no undo
    // The clipboard is only read while open.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    // GetClipboardData without OpenClipboard returns null and sets ERROR_CLIPBOARD_NOT_OPEN.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
}

TEST_F(EditTest, AnswersAndBadSizes) {
    HWND edit = Edit(u"x");
    EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS);
    // Every message in this range returns 0 when given arguments 1 and 1.
    for (UINT msg = 0x500; msg <= 0x514; ++msg) EXPECT_EQ(SendMessageW(edit, msg, 1, 1), 0);
    // Both an empty rectangle and a 30000-pixel one must still create an edit that takes typing.
    for (SIZE size : {SIZE{0, 0}, SIZE{30000, 30000}}) {
        HWND e = Edit(u"some text", ES_MULTILINE, size.cx, size.cy);
        ASSERT_NE(e, nullptr);
        SetFocus(e);
        Pump();
        Type("ab");
        InjectKeyPress(VK_RETURN);
        Pump();
        // The caret starts at 0 after SetFocus, so the typing goes in before the existing text.
        EXPECT_EQ(Text(e), u"ab\r\nsome text");
        DestroyWindow(e);
    }
}

}  // namespace
