/*
 * Tests font mapping, text metrics, text output and the layout results of DrawText, tabbed text
 * and GrayString. TextCanvas creates a font from a LOGFONTW built by Font, selects it into its
 * Canvas, and restores and deletes it when it goes out of scope. Tests then compare returned
 * extents with the pixels drawn, found with At or with InkBox. Font asks for non-antialiased
 * quality, so every drawn pixel is exactly the text or background colour and can be compared for
 * equality.
 */
#include <gtest/gtest.h>

#include <string>

#include "canvas.h"

namespace {

using pf::gdi::test::Canvas;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Font sets only the height, weight, pitch and family, character set and quality; every other
// field stays zero.
LOGFONTW Font(const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE pitchAndFamily = 0, BYTE charSet = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = pitchAndFamily;
    lf.lfCharSet = charSet;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    // The face is copied up to its terminator. The rest of lfFaceName is zero from the
    // value-initialisation, which ends the name.
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    return lf;
}

// A canvas with a font selected into it.
struct TextCanvas : Canvas {
    // oldFont is kept so that the destructor can put the canvas's previous font back.
    TextCanvas(int w, int h, const LOGFONTW& lf) : Canvas(w, h) {
        font = CreateFontIndirectW(&lf);
        oldFont = SelectObject(dc, font);
    }
    ~TextCanvas() {
        // The previous font is selected back first so that the font being deleted is no longer
        // selected into dc.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    // InkBox returns the smallest rectangle, right and bottom exclusive, that holds every pixel
    // different from background. A w or h of zero means the bitmap's own size, read with
    // GetObject.
    RECT InkBox(COLORREF background = kWhite, int w = 0, int h = 0) const {
        // left and top start far above any canvas size and right and bottom start at -1, so the
        // first ink pixel sets all four. With no ink the box stays inverted.
        RECT box{1 << 20, 1 << 20, -1, -1};
        BITMAP bm{};
        GetObject(bitmap, sizeof bm, &bm);
        for (int y = 0; y < (h ? h : bm.bmHeight); ++y)
            for (int x = 0; x < (w ? w : bm.bmWidth); ++x)
                if (At(x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
};

// FaceOf returns the face that the selected font was mapped to. The zeroed buffer keeps it
// terminated.
std::u16string FaceOf(HDC dc) {
    WCHAR face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    return face;
}

TEST(TextTest, TheMapperPicksFacesAsXpDoes) {
    struct Case {
        const char16_t* face;
        BYTE pitchAndFamily;
        BYTE charSet;
        const char16_t* expect;
    } cases[] = {
        {u"MS Shell Dlg", 0, ANSI_CHARSET, u"Microsoft Sans Serif"},
        {u"MS Shell Dlg 2", 0, ANSI_CHARSET, u"Tahoma"},
        {u"tahoma", 0, ANSI_CHARSET, u"Tahoma"},
        {u"MS Sans Serif", 0, ANSI_CHARSET, u"MS Sans Serif"},
        {u"Arial Unicode MS", VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, u"DejaVu Sans"},
        {u"Times New Roman", VARIABLE_PITCH | FF_ROMAN, ANSI_CHARSET, u"DejaVu Serif"},
        {u"Courier New", FIXED_PITCH | FF_MODERN, ANSI_CHARSET, u"DejaVu Sans Mono"},
        {u"No Such Face", 0, SYMBOL_CHARSET, u"Symbol"},
        {u"", 0, ANSI_CHARSET, u"System"},
    };
    for (const Case& c : cases) {
        // Each char16_t unit is narrowed to char, which keeps these ASCII face names readable in
        // the trace.
        SCOPED_TRACE(std::string(c.face, c.face + std::char_traits<char16_t>::length(c.face)));
        // Size -11 is a character height; the mapping is checked for the face, pitch-and-family
        // and charset of each case.
        TextCanvas t(4, 4, Font(c.face, -11, FW_NORMAL, c.pitchAndFamily, c.charSet));
        ASSERT_NE(t.font, nullptr);  // an unknown face is substituted, never refused
        EXPECT_EQ(FaceOf(t.dc), std::u16string(c.expect));
    }
}

TEST(TextTest, HeightSignsAndExtremes) {
    TextCanvas character(4, 4, Font(u"Tahoma", -11));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(character.dc, &tm));
    // A negative height sets the character height, which is the cell height minus its internal
    // leading.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11);  // negative: the character height
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    TextCanvas cell(4, 4, Font(u"Tahoma", 13));
    GetTextMetricsW(cell.dc, &tm);
    EXPECT_EQ(tm.tmHeight, 13);  // positive: the cell height
    // Zero and the extreme values of the height must still create a font with a positive cell
    // height that can draw.
    for (LONG height : {0L, -32768L, 32767L}) {
        SCOPED_TRACE(height);
        TextCanvas odd(8, 8, Font(u"Tahoma", height));
        ASSERT_NE(odd.font, nullptr);
        ASSERT_TRUE(GetTextMetricsW(odd.dc, &tm));
        EXPECT_GT(tm.tmHeight, 0);
        EXPECT_TRUE(TextOutW(odd.dc, -5, -5, u"Wg", 2));  // drawn clipped to the small surface
    }
    TextCanvas bold(4, 4, Font(u"Tahoma", -11, FW_BOLD));
    SIZE regular{}, heavy{};
    GetTextExtentPoint32W(character.dc, u"Hello world", 11, &regular);
    GetTextExtentPoint32W(bold.dc, u"Hello world", 11, &heavy);
    // Bold glyphs advance further, so the same string measures wider.
    EXPECT_GT(heavy.cx, regular.cx);
    GetTextMetricsW(bold.dc, &tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
}

TEST(TextTest, NonAntialiasedTextHasOnlyTheTextColourAndTheBackground) {
    // An outline face and a raster face (the dialog font), which has glyphs in its own sizes only.
    for (const char16_t* face : {u"Tahoma", u"MS Sans Serif"}) {
        SCOPED_TRACE(std::string(face, face + std::char_traits<char16_t>::length(face)));
        TextCanvas t(120, 30, Font(face, -11));
        SetTextColor(t.dc, RGB(200, 0, 0));
        SetBkColor(t.dc, RGB(0, 0, 150));
        ASSERT_TRUE(TextOutW(t.dc, 5, 5, u"Quick brown fox", 15));
        SIZE size{};
        GetTextExtentPoint32W(t.dc, u"Quick brown fox", 15, &size);
        int ink = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 120; ++x) {
                COLORREF c = t.At(x, y);
                // The text cell runs from the origin (5,5) for the measured extent. Outside it
                // nothing may change; inside it the opaque background fills every pixel that is
                // not text.
                bool inCell = x >= 5 && x < 5 + size.cx && y >= 5 && y < 5 + size.cy;
                if (!inCell) {
                    ASSERT_EQ(c, kWhite) << x << "," << y;
                    continue;
                }
                ASSERT_TRUE(c == RGB(200, 0, 0) || c == RGB(0, 0, 150)) << x << "," << y;
                ink += c == RGB(200, 0, 0);
            }
        // More than 30 pixels of text colour shows that the glyphs themselves were drawn, not just
        // the background.
        EXPECT_GT(ink, 30);
        // Extents add up the characters' widths.
        INT widths[5] = {};
        // The range 'a' to 'e' is inclusive, which gives five widths.
        ASSERT_TRUE(GetCharWidth32W(t.dc, u'a', u'e', widths));
        SIZE abcde{};
        GetTextExtentPoint32W(t.dc, u"abcde", 5, &abcde);
        EXPECT_EQ(abcde.cx, widths[0] + widths[1] + widths[2] + widths[3] + widths[4]);
    }
}

TEST(TextTest, ExtTextOutOpaqueFillsTheNormalisedRectangle) {
    TextCanvas t(12, 10, Font(u"Tahoma", -11));
    SetBkColor(t.dc, RGB(0, 128, 0));
    SetBkMode(t.dc, TRANSPARENT);  // ETO_OPAQUE fills whatever the mode
    // The corners are reordered to (2,2,10,8), which the InkBox checks read back.
    RECT inverted{10, 8, 2, 2};
    // With no string, only the ETO_OPAQUE fill is drawn.
    ASSERT_TRUE(ExtTextOutW(t.dc, 0, 0, ETO_OPAQUE, &inverted, nullptr, 0, nullptr));
    RECT box = t.InkBox();
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 8);
    EXPECT_EQ(t.At(5, 5), RGB(0, 128, 0));
    // ETO_CLIPPED keeps the text inside the rectangle.
    Canvas wide(60, 20);
    // t's font is borrowed by the second canvas and must be selected out again before t deletes
    // it.
    HGDIOBJ old = SelectObject(wide.dc, t.font);
    RECT clip{0, 0, 8, 20};
    SetTextColor(wide.dc, RGB(0, 0, 0));
    SetBkMode(wide.dc, TRANSPARENT);
    ExtTextOutW(wide.dc, 0, 0, ETO_CLIPPED, &clip, u"WWWWWW", 6, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 8; x < 60; ++x) ASSERT_EQ(wide.At(x, y), kWhite) << x << "," << y;
    SelectObject(wide.dc, old);
}

TEST(TextTest, DrawTextCalcRectAgreesWithWhatItDraws) {
    TextCanvas t(200, 120, Font(u"Tahoma", -11));
    SetBkMode(t.dc, TRANSPARENT);
    const char16_t* text = u"The quick brown fox jumps over the lazy dog";
    // top == bottom: DT_CALCRECT grows the bottom to the wrapped height within the 70-pixel width.
    RECT calc{10, 10, 80, 10};
    int height = DrawTextW(t.dc, text, -1, &calc, DT_WORDBREAK | DT_CALCRECT);
    TEXTMETRICW tm{};
    GetTextMetricsW(t.dc, &tm);
    EXPECT_EQ(height, calc.bottom - calc.top);
    // A whole number of lines: the height is a multiple of the cell height, and at least three
    // lines means the text wrapped.
    EXPECT_EQ(height % tm.tmHeight, 0);
    EXPECT_GE(height / tm.tmHeight, 3);  // it wrapped
    EXPECT_LE(calc.right, 80);
    RECT draw{10, 10, 80, 110};
    // Drawing into a taller rectangle returns the same height as the calculation.
    EXPECT_EQ(DrawTextW(t.dc, text, -1, &draw, DT_WORDBREAK), height);
    RECT ink = t.InkBox();
    EXPECT_GE(ink.left, calc.left);
    EXPECT_LE(ink.right, calc.right + 1);  // a glyph may overhang its advance by a pixel
    EXPECT_GE(ink.top, calc.top);
    EXPECT_LE(ink.bottom, calc.bottom);
    // Some ink lies below the start of the last line, so that line was drawn.
    EXPECT_GT(ink.bottom, calc.bottom - tm.tmHeight);  // the last line is drawn
}

TEST(TextTest, DrawTextAlignsSingleLines) {
    TextCanvas t(100, 40, Font(u"Tahoma", -11));
    SetBkMode(t.dc, TRANSPARENT);
    RECT r{0, 0, 100, 40};
    RECT calc = r;
    DrawTextW(t.dc, u"Centre", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    int w = calc.right - calc.left, h = calc.bottom - calc.top;
    int result = DrawTextW(t.dc, u"Centre", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // DrawText returns the height from the rectangle's top to the bottom of the text. With
    // DT_VCENTER the text's top is (40 - h) / 2; for h = 13 that is 13, so the result would be 26.
    EXPECT_EQ(result, (40 - h) / 2 + h);  // the offset of the text's bottom from the top
    RECT ink = t.InkBox();
    // The ink must lie inside the centred cell, with one pixel of overhang allowed on the right.
    EXPECT_GE(ink.left, (100 - w) / 2);
    EXPECT_LE(ink.right, (100 - w) / 2 + w + 1);
    EXPECT_GE(ink.top, (40 - h) / 2);
    EXPECT_LE(ink.bottom, (40 - h) / 2 + h);
    t.Fill(RECT{0, 0, 100, 40}, kWhite);
    DrawTextW(t.dc, u"Right", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
    ink = t.InkBox();
    EXPECT_LE(ink.right, 101);
    EXPECT_GT(ink.right, 90);
    // With DT_BOTTOM the text's top is at 40 - h or lower.
    EXPECT_GT(ink.top, 40 - h - 1);
}

TEST(TextTest, PrefixesTabsAndEllipsis) {
    TextCanvas t(120, 20, Font(u"Tahoma", -11));
    SetBkMode(t.dc, TRANSPARENT);
    SIZE file{}, amp{};
    GetTextExtentPoint32W(t.dc, u"File", 4, &file);
    GetTextExtentPoint32W(t.dc, u"&File", 5, &amp);
    RECT r{0, 0, 120, 20};
    RECT calc = r;
    DrawTextW(t.dc, u"&File", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    // The prefix '&' is not measured, so "&File" is as wide as "File".
    EXPECT_EQ(calc.right, file.cx);
    calc = r;
    DrawTextW(t.dc, u"&File", -1, &calc, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(calc.right, amp.cx);
    calc = r;
    // "&&" shows one '&', so the width is that of "a & b".
    DrawTextW(t.dc, u"a && b", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    SIZE one{};
    GetTextExtentPoint32W(t.dc, u"a & b", 5, &one);
    EXPECT_EQ(calc.right, one.cx);
    // The prefix underlines the next character, a row below the baseline.
    TEXTMETRICW tm{};
    GetTextMetricsW(t.dc, &tm);
    INT f = 0;
    GetCharWidth32W(t.dc, u'F', u'F', &f);
    DrawTextW(t.dc, u"&File", -1, &r, DT_SINGLELINE);
    // The underline under 'F' runs in the default black text colour across F's width, one row
    // below tmAscent.
    for (int x = 0; x < f; ++x) EXPECT_EQ(t.At(x, tm.tmAscent + 1), RGB(0, 0, 0)) << x;
    // Tabs expand to multiples of eight average characters.
    calc = r;
    // 'a' is narrower than a tab, so 'b' starts at the first stop, 8 average widths: the total is
    // 8 * tmAveCharWidth + b.
    DrawTextW(t.dc, u"a\tb", -1, &calc, DT_SINGLELINE | DT_CALCRECT | DT_EXPANDTABS);
    INT b = 0;
    GetCharWidth32W(t.dc, u'b', u'b', &b);
    EXPECT_EQ(calc.right, 8 * tm.tmAveCharWidth + b);
    calc = r;
    // The fields are cbSize, iTabLength (4 average widths), the left and right margins, and
    // uiLengthDrawn, which DrawTextExW fills in.
    DRAWTEXTPARAMS params{sizeof params, 4, 0, 0, 0};
    WCHAR tabbed[] = u"a\tb";
    DrawTextExW(t.dc, tabbed, -1, &calc, DT_SINGLELINE | DT_CALCRECT | DT_EXPANDTABS, &params);
    EXPECT_EQ(calc.right, 4 * tm.tmAveCharWidth + b);
    // All three characters, counting the tab, were processed.
    EXPECT_EQ(params.uiLengthDrawn, 3u);
    // An ending ellipsis keeps a long line inside the rectangle.
    t.Fill(r, kWhite);
    RECT narrow{0, 0, 40, 20};
    // DT_NOCLIP turns off clipping, so only the ellipsis keeps the ink near the 40-pixel edge; 41
    // allows a pixel of overhang.
    DrawTextW(t.dc, u"A rather long caption", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(t.InkBox().right, 41);
    EXPECT_GT(t.InkBox().right, 30);
}

TEST(TextTest, TabbedTextOutReturnsItsExtent) {
    TextCanvas t(200, 20, Font(u"Tahoma", -11));
    INT stops[] = {50};
    // The extent packs the width in its low word and the height in its high word. "ab" ends before
    // the stop at 50, so 'c' starts at 50.
    DWORD extent = GetTabbedTextExtentW(t.dc, u"ab\tc", 4, 1, stops);
    INT c = 0;
    GetCharWidth32W(t.dc, u'c', u'c', &c);
    EXPECT_EQ(LOWORD(extent), 50 + c);
    TEXTMETRICW tm{};
    GetTextMetricsW(t.dc, &tm);
    EXPECT_EQ(HIWORD(extent), tm.tmHeight);
    // TabbedTextOutW returns the same packed value as the extent call.
    EXPECT_EQ(DWORD(TabbedTextOutW(t.dc, 0, 0, u"ab\tc", 4, 1, stops, 0)), extent);
    INT many[] = {20, 70};
    // Two tabs pass the stop at 20 and land on 70.
    extent = GetTabbedTextExtentW(t.dc, u"\t\tc", 3, 2, many);
    EXPECT_EQ(LOWORD(extent), 70 + c);
}

TEST(TextTest, GrayStringPaintsEveryOtherTextPixel) {
    TextCanvas t(80, 20, Font(u"Tahoma", -11));
    const char16_t* text = u"Gray";
    // With no output function, lpData is taken as the string and drawn with TextOut. Zero width
    // and height make the call measure the string itself.
    ASSERT_TRUE(GrayStringW(t.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text), 4, 0, 0, 0, 0));
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            if (t.At(x, y) != kWhite) {
                ++ink;
                // Only pixels where x + y is even may carry ink: the text is masked with a
                // checkerboard.
                EXPECT_EQ((x + y) % 2, 0) << x << "," << y;
            }
    EXPECT_GT(ink, 5);
}

TEST(TextTest, BadHandlesFailAsWindowsFails) {
    HDC dc = CreateCompatibleDC(nullptr);
    DeleteDC(dc);
    // A deleted DC makes text output, measurement and DrawText fail.
    EXPECT_FALSE(TextOutW(dc, 0, 0, u"x", 1));
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32W(dc, u"x", 1, &size));
    RECT r{0, 0, 10, 10};
    EXPECT_EQ(DrawTextW(dc, u"x", 1, &r, 0), 0);
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    Canvas c(4, 4);
    // A null string with a nonzero count fails even on a valid DC.
    EXPECT_FALSE(TextOutW(c.dc, 0, 0, nullptr, 3));
    EXPECT_EQ(Escape(c.dc, 1, 0, nullptr, nullptr), 0);
}

}  // namespace
