// RichEdit 2.0 as a program uses it: loaded by name, text with CR paragraphs, character runs and
// paragraph formats read back, lines, colours and tab stops in the pixels, the scroll bar, and
// what it does with bad input.
#include <cstring>
#include <string>

#include "libloaderapi.h"
#include "pf/user_richedit.h"
#include "pf/user_screen.h"
#include "richedit.h"
#include "user_fixture.h"

using namespace usertest;
using pf::user::ReadRichEdit;
using pf::user::RichEditContents;

namespace {

// Distinct colours for text runs, so run colours can be told apart when read back.
constexpr COLORREF kRed = RGB(200, 0, 0), kNavy = RGB(0, 0, 96);

class RichEditTest : public UserTest {
protected:
    // The DLL is loaded before any control is made, so the rich edit class exists. If the load
    // fails, the ASSERT stops the test.
    void SetUp() override {
        UserTest::SetUp();
        ASSERT_NE(LoadLibraryW(u"riched20.dll"), nullptr);
        // A visible overlapped window that hosts every control in the test.
        parent = Make(WS_OVERLAPPED | WS_VISIBLE, 10, 10, 400, 300);
    }
    void TearDown() override {
        // Each control is a child of parent, so destroying parent destroys them all.
        DestroyWindow(parent);  // and the controls with it
        UserTest::TearDown();
    }

    // The control sits at (0,0) of parent, with WS_CHILD | WS_VISIBLE added to the given style.
    HWND Rich(DWORD style, int w = 300, int h = 200, const char16_t* cls = RICHEDIT_CLASSW) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent, nullptr, nullptr,
                               nullptr);
    }

    // A failed read marks the test failed but still returns the empty contents.
    static RichEditContents Read(HWND rich) {
        RichEditContents contents;
        EXPECT_TRUE(ReadRichEdit(rich, &contents));
        return contents;
    }

    static void Select(HWND rich, LONG from, LONG to) {
        CHARRANGE range{from, to};
        SendMessageW(rich, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    }

    // Starts zeroed with cbSize set, so every field outside the given mask is zero.
    static CHARFORMAT2W CharFormat(DWORD mask, DWORD effects, COLORREF color = 0) {
        CHARFORMAT2W cf{};
        cf.cbSize = sizeof cf;
        cf.dwMask = mask;
        cf.dwEffects = effects;
        cf.crTextColor = color;
        return cf;
    }

    // The leftmost column of a line band (client rows top..bottom) holding the colour; -1 if none.
    static int LeftmostOf(HWND hwnd, COLORREF color, int top, int bottom, int width) {
        // The scan goes column by column from the left, so the first hit in any row of [top,
        // bottom) is the leftmost.
        for (int x = 0; x < width; ++x)
            for (int y = top; y < bottom; ++y)
                if (pf::user::WindowPixel(hwnd, x, y) == color) return x;
        return -1;
    }

    HWND parent = nullptr;
};

TEST_F(RichEditTest, LineEndsBecomeOneCrAndLinesCountItOnce) {
    HWND rich = Rich(ES_MULTILINE | ES_READONLY);
    ASSERT_NE(rich, nullptr);
    // The text mixes CRLF and a bare LF line end.
    SetWindowTextW(rich, u"ab\r\ncd\nef");
    // Each line end is stored as one CR: "ab", CR, "cd", CR, "ef" is 8 characters.
    EXPECT_EQ(Read(rich).text, u"ab\rcd\ref");
    EXPECT_EQ(SendMessageW(rich, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(rich, EM_LINEINDEX, 1, 0), 3);
    EXPECT_EQ(SendMessageW(rich, EM_LINEINDEX, 2, 0), 6);
    EXPECT_EQ(SendMessageW(rich, EM_LINEINDEX, 3, 0), -1);
    EXPECT_EQ(SendMessageW(rich, EM_LINEFROMCHAR, 4, 0), 1);
    WCHAR text[32];
    // GetWindowText turns each CR back into CRLF: 8 characters plus 2 makes 10.
    EXPECT_EQ(GetWindowTextW(rich, text, 32), 10);
    EXPECT_EQ(std::u16string(text), u"ab\r\ncd\r\nef");

    // A read-only control still takes the program's replacements; the caret ends after them.
    Select(rich, 3, 5);
    SendMessageW(rich, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"X\r\nY"));
    EXPECT_EQ(Read(rich).text, u"ab\rX\rY\ref");
    CHARRANGE sel{};
    SendMessageW(rich, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    // The caret ends after the inserted text: 3 + 3 = 6.
    EXPECT_EQ(sel.cpMin, 6);
    EXPECT_EQ(sel.cpMax, 6);
    // 0, -1 selects everything; the end is the text length, 9.
    SendMessageW(rich, EM_SETSEL, 0, -1);
    SendMessageW(rich, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    EXPECT_EQ(sel.cpMax, 9);
}

TEST_F(RichEditTest, RunsAndParagraphFormatsReadBack) {
    HWND rich = Rich(ES_MULTILINE | ES_READONLY);
    SetWindowTextW(rich, u"Title\nname\tvalue\tmore\nlast");
    CHARFORMAT2W navy = CharFormat(CFM_COLOR, 0, kNavy);
    // SCF_DEFAULT sets the format used by text without its own; here that is navy.
    ASSERT_TRUE(SendMessageW(rich, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&navy)));
    // Everything is selected first so the tab stops reach all three paragraphs.
    SendMessageW(rich, EM_SETSEL, 0, -1);
    PARAFORMAT2 tabs{};
    tabs.cbSize = sizeof tabs;
    tabs.dwMask = PFM_STARTINDENT | PFM_TABSTOPS;
    tabs.dxStartIndent = 0;
    tabs.cTabCount = 2;
    // Tab stops are in twips: 2100 / 1440 * 96 = 140 pixels, and 4200 gives 280.
    tabs.rgxTabs[0] = 2100;
    tabs.rgxTabs[1] = 4200;
    ASSERT_TRUE(SendMessageW(rich, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&tabs)));
    // The first line, from its start to the start of the next, bold and centred.
    Select(rich, LONG(SendMessageW(rich, EM_LINEINDEX, 0, 0)), LONG(SendMessageW(rich, EM_LINEINDEX, 1, 0)));
    CHARFORMAT2W bold = CharFormat(CFM_BOLD | CFM_COLOR, CFE_BOLD, kRed);
    ASSERT_TRUE(SendMessageW(rich, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold)));
    PARAFORMAT2 centre{};
    centre.cbSize = sizeof centre;
    centre.dwMask = PFM_ALIGNMENT;
    centre.wAlignment = PFA_CENTER;
    // The alignment applies only to the paragraph the selection touches, the first.
    ASSERT_TRUE(SendMessageW(rich, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&centre)));

    const RichEditContents c = Read(rich);
    // Two runs: bold red 0..6, then navy for the rest.
    ASSERT_EQ(c.runs.size(), 2u);
    EXPECT_EQ(c.runs[0].start, 0);
    EXPECT_EQ(c.runs[0].length, 6);  // "Title" and its CR
    EXPECT_TRUE(c.runs[0].format.bold);
    EXPECT_EQ(c.runs[0].format.color, kRed);
    EXPECT_FALSE(c.runs[1].format.bold);
    // Navy was set explicitly, so the second run does not use the automatic colour.
    EXPECT_FALSE(c.runs[1].format.autoColor);
    EXPECT_EQ(c.runs[1].format.color, kNavy);
    ASSERT_EQ(c.paragraphs.size(), 3u);
    EXPECT_EQ(c.paragraphs[0].format.alignment, PFA_CENTER);
    EXPECT_EQ(c.paragraphs[1].format.alignment, PFA_LEFT);
    // Paragraph 1 starts right after "Title" and its CR.
    EXPECT_EQ(c.paragraphs[1].start, 6);
    for (const auto& p : c.paragraphs) EXPECT_EQ(p.format.tabs, (std::vector<LONG>{2100, 4200}));

    // What the selection reads back says where the formats differ.
    SendMessageW(rich, EM_SETSEL, 0, -1);
    CHARFORMAT2W read{};
    read.cbSize = sizeof read;
    SendMessageW(rich, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&read));
    // The selection spans bold and plain text, so CFM_BOLD is cleared in the returned mask. The
    // size is the same throughout, so CFM_SIZE stays set.
    EXPECT_FALSE(read.dwMask & CFM_BOLD);
    EXPECT_TRUE(read.dwMask & CFM_SIZE);
}

TEST_F(RichEditTest, ColoursAndTabStopsInThePixels) {
    HWND rich = Rich(ES_MULTILINE | ES_READONLY);
    // Character 0 is the tab, 1 the first M, 2 the CR, and 3 the second M.
    SetWindowTextW(rich, u"\tM\rM");
    SendMessageW(rich, EM_SETBKGNDCOLOR, FALSE, RGB(0, 64, 0));
    CHARFORMAT2W red = CharFormat(CFM_COLOR, 0, kRed);
    SendMessageW(rich, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&red));
    SendMessageW(rich, EM_SETSEL, 0, -1);
    PARAFORMAT2 para{};
    para.cbSize = sizeof para;
    para.dwMask = PFM_TABSTOPS;
    para.cTabCount = 1;
    para.rgxTabs[0] = 2100;  // 140 pixels
    SendMessageW(rich, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para));
    // Collapses the select-all used for the paragraph format to a caret at 2.
    Select(rich, 2, 2);
    // Clearing read-only also clears the ES_READONLY style bit.
    SendMessageW(rich, EM_SETREADONLY, FALSE, 0);
    EXPECT_FALSE(GetWindowLongPtrW(rich, GWL_STYLE) & ES_READONLY);
    // Parent paints first, then the control, so the pixels read below are final.
    UpdateWindow(parent);
    UpdateWindow(rich);

    const RichEditContents c = Read(rich);
    ASSERT_EQ(c.lineStarts.size(), 2u);
    // The bottom-right client pixel of the 300x200 control shows the background colour.
    EXPECT_EQ(pf::user::WindowPixel(rich, 299, 199), RGB(0, 64, 0));
    POINTL tabbed{}, second{};
    // The RichEdit 2.0 form: wParam points to a POINTL and lParam is the character index.
    SendMessageW(rich, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&tabbed), 1);
    SendMessageW(rich, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&second), 3);
    EXPECT_EQ(tabbed.x, 140);
    // Only the top half of the first line band is scanned. Dividing by 10 lets the glyph start
    // anywhere in 140..149 and still give 14.
    EXPECT_EQ(LeftmostOf(rich, kRed, 0, second.y / 2, 300) / 10, 14);  // the M after the tab
    // The second line's band runs from second.y to 2*second.y; its M starts the line, so its
    // leftmost red pixel is within 5 pixels of the edge.
    EXPECT_LT(LeftmostOf(rich, kRed, second.y, 2 * second.y, 300), 5);
}

TEST_F(RichEditTest, TallerTextShowsTheVerticalScrollBar) {
    // WS_VSCROLL is asked for but is not set while the text fits.
    HWND rich = Rich(ES_MULTILINE | ES_READONLY | WS_VSCROLL, 200, 60);
    EXPECT_FALSE(GetWindowLongPtrW(rich, GWL_STYLE) & WS_VSCROLL);
    std::u16string lines;
    for (int i = 0; i < 20; ++i) lines += u"line\r\n";
    SetWindowTextW(rich, lines.c_str());
    EXPECT_TRUE(GetWindowLongPtrW(rich, GWL_STYLE) & WS_VSCROLL);
    RECT client;
    GetClientRect(rich, &client);
    // The shown bar takes SM_CXVSCROLL out of the 200-pixel client width.
    EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    SendMessageW(rich, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    GetScrollInfo(rich, SB_VERT, &si);
    // One page down moves the position by the client height, 60.
    EXPECT_EQ(si.nPos, 60);
    SetWindowTextW(rich, u"short");
    // Short text hides the bar again and clears the style bit.
    EXPECT_FALSE(GetWindowLongPtrW(rich, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(RichEditTest, TheAnsiClassConvertsText) {
    // Made through the ANSI class, so the window is not Unicode, as the next check confirms.
    HWND rich = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 200, 100, parent,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(rich, nullptr);
    EXPECT_FALSE(IsWindowUnicode(rich));
    // The two high bytes arrive as the two characters the expected UTF-16 text shows, and the LF
    // becomes a CR.
    SendMessageA(rich, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Gr\xfc\xdf\n2"));
    EXPECT_EQ(Read(rich).text, u"Gr\u00fc\u00df\r2");
    CHARFORMAT2A bold{};
    bold.cbSize = sizeof bold;
    bold.dwMask = CFM_BOLD | CFM_FACE;
    bold.dwEffects = CFE_BOLD;
    // The face name is given as ANSI and read back as UTF-16.
    std::strcpy(bold.szFaceName, "Tahoma");
    // Selects the first two characters, so run 0 carries the new face.
    SendMessageA(rich, EM_SETSEL, 0, 2);
    ASSERT_TRUE(SendMessageA(rich, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold)));
    EXPECT_EQ(Read(rich).runs[0].format.face, u"Tahoma");
    char text[16];
    // WM_GETTEXT turns the CR back into CRLF: G, r, two characters, CR, LF and 2 make 7.
    EXPECT_EQ(SendMessageA(rich, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text)), 7);
    EXPECT_STREQ(text, "Gr\xfc\xdf\r\n2");
}

TEST_F(RichEditTest, BadInputGetsWindowsAnswers) {
    HWND rich = Rich(ES_MULTILINE | ES_READONLY | WS_VSCROLL);
    SetWindowTextW(rich, u"text");
    // cbSize of 0, one byte short and 4 bytes over are each rejected with 0.
    for (UINT size : {0u, UINT(sizeof(CHARFORMAT2W) - 1), UINT(sizeof(CHARFORMAT2W) + 4)}) {
        CHARFORMAT2W cf = CharFormat(CFM_BOLD, CFE_BOLD);
        cf.cbSize = size;
        EXPECT_EQ(SendMessageW(rich, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf)), 0) << size;
    }
    PARAFORMAT2 pf{};
    // A PARAFORMAT2 one byte too large is rejected as well.
    pf.cbSize = sizeof pf + 1;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = PFA_CENTER;
    EXPECT_EQ(SendMessageW(rich, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)), 0);
    EXPECT_EQ(SendMessageW(rich, EM_SETCHARFORMAT, SCF_ALL, 0), 0);
    // None of the rejected formats were applied: the text is not bold and the alignment is still
    // left.
    EXPECT_FALSE(Read(rich).runs[0].format.bold);
    EXPECT_EQ(Read(rich).paragraphs[0].format.alignment, PFA_LEFT);
    EXPECT_EQ(SendMessageW(rich, EM_LINEINDEX, 100000, 0), -1);
    // With a negative start, the selection is expected to collapse to 0; MAKELONG packs start and
    // end as 0, 0.
    Select(rich, -5, 100000);
    EXPECT_EQ(SendMessageW(rich, EM_GETSEL, 0, 0), MAKELONG(0, 0));

    // A megabyte of text: cut to the default limit of 32767 characters, then taken whole once the
    // program raised the limit; laid out, counted and painted.
    std::u16string huge;
    // 16384 lines of 64 characters each, 1,048,576 in all.
    for (int i = 0; i < (1 << 20) / 64; ++i) huge += std::u16string(63, u'x') + u'\n';
    SetWindowTextW(rich, huge.c_str());
    // The default limit cuts the text to 32767 characters.
    EXPECT_EQ(Read(rich).text.size(), 32767u);
    // 2 << 20 is 2,097,152, more than the text's length.
    SendMessageW(rich, EM_EXLIMITTEXT, 0, 2 << 20);
    SetWindowTextW(rich, huge.c_str());
    // Each single LF is stored as a single CR, so the stored length equals huge.size().
    EXPECT_EQ(Read(rich).text.size(), huge.size());
    // One line per LF gives at least 16384 lines.
    EXPECT_GE(SendMessageW(rich, EM_GETLINECOUNT, 0, 0), (1 << 20) / 64);
    // Scrolls to the end and paints, so the whole text is laid out and drawn there.
    SendMessageW(rich, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    UpdateWindow(rich);
    EXPECT_TRUE(GetWindowLongPtrW(rich, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace
