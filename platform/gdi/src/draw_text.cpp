// Formatted text as user32 draws it over GDI: DrawText(Ex) with its line breaking, tabs, prefixes
// and ellipses, TabbedTextOut, GetTabbedTextExtent and GrayString.
#include <algorithm>
#include <string>

#include "fonts.h"
#include "raster.h"
#include "spans.h"
#include "text_paint.h"
#include "winbase.h"
#include "winuser_paint.h"

namespace pf::gdi {
namespace {

// One line as drawn: its characters (tabs become spaces with their own advance), each
// character's advance, and which characters carry the '&' prefix underline.
struct Line {
    // The characters after prefix removal. A tab is kept as a tab, and only its advance gives it
    // width.
    std::u16string text;
    // Pixel advances parallel to text, including charExtra. Width is their sum.
    std::vector<int> advances;
    // Parallel to text. It is set for the character that followed a single '&'.
    std::vector<bool> underlined;
    int Width() const { return Sum(advances); }
};

// Per-call settings shared by Prepare, Wrap and EndEllipsis. tabPixels must be positive because
// Measure takes pen modulo tabPixels.
struct Layout {
    RealizedFont* font;
    int charExtra;
    bool expandTabs;
    int tabPixels;
    bool prefixes;

    // Removes the '&' prefixes ("&&" is one '&'), keeping which characters they marked.
    Line Prepare(std::u16string_view raw) const {
        Line line;
        for (size_t i = 0; i < raw.size(); ++i) {
            char16_t c = raw[i];
            bool mark = false;
            // For example, "&File" yields "File" with F marked, and "&&" yields one unmarked '&'.
            if (prefixes && c == u'&' && i + 1 < raw.size()) {
                c = raw[++i];
                mark = c != u'&';
            } else if (prefixes && c == u'&') {
                // A lone '&' at the end is dropped and nothing is marked.
                continue;  // a trailing '&' shows nothing
            }
            line.text += c;
            line.underlined.push_back(mark);
        }
        Measure(line);
        return line;
    }

    void Measure(Line& line) const {
        line.advances.assign(line.text.size(), 0);
        int pen = 0;
        for (size_t i = 0; i < line.text.size(); ++i) {
            int a;
            if (line.text[i] == u'\t' && expandTabs) {
                // A tab moves the pen to the next multiple of tabPixels. For example, with
                // tabPixels 64 and pen 70, the advance is 58.
                a = tabPixels - pen % tabPixels;
            } else {
                a = font->Advance(line.text[i]) + charExtra;
            }
            line.advances[i] = a;
            pen += a;
        }
    }

    Line Slice(const Line& line, size_t from, size_t to) const {
        Line out;
        out.text = line.text.substr(from, to - from);
        out.underlined.assign(line.underlined.begin() + long(from), line.underlined.begin() + long(to));
        // Tab advances depend on the pen position, so a slice taken mid-line must be measured
        // again.
        Measure(out);  // tab stops count from the new line's start
        return out;
    }

    // Greedy word wrap: a line breaks before the word that would pass `width`; spaces at a break
    // are dropped. A word wider than the width stays whole on its own line.
    std::vector<Line> Wrap(const Line& line, int width) const {
        std::vector<Line> out;
        size_t start = 0, n = line.text.size();
        while (start < n) {
            // lastFit stays at npos until the first word is placed, so the first word of a line is
            // always accepted even when it is too wide.
            size_t end = start, lastFit = std::string::npos;
            int pen = 0;
            size_t i = start;
            while (i < n) {
                size_t wordEnd = i;
                while (wordEnd < n && line.text[wordEnd] != u' ') ++wordEnd;
                int wordWidth = 0;
                for (size_t k = i; k < wordEnd; ++k) wordWidth += line.advances[k];
                // The trailing spaces of earlier words count toward pen, but end stops before
                // them, so the emitted line does not contain them.
                if (pen + wordWidth > width && lastFit != std::string::npos) break;
                pen += wordWidth;
                end = wordEnd;
                lastFit = wordEnd;
                size_t spaces = wordEnd;
                while (spaces < n && line.text[spaces] == u' ') pen += line.advances[spaces++];
                i = spaces;
            }
            if (lastFit == std::string::npos) end = n;
            out.push_back(Slice(line, start, end));
            start = end;
            while (start < n && line.text[start] == u' ') ++start;
        }
        // An empty input line still yields one line, so it takes up a line of height.
        if (out.empty()) out.push_back(Line{});
        return out;
    }

    // Cuts a line that is wider than `width` and ends it with "..." so that it fits.
    void EndEllipsis(Line& line, int width) const {
        if (line.Width() <= width) return;
        // The width of "..." at the font's dot advance.
        int dots = 3 * (font->Advance(u'.') + charExtra);
        // Characters are removed from the end until the text plus dots fit. If nothing fits, the
        // result is just "...", which may still be wider than width.
        while (!line.text.empty() && line.Width() + dots > width) {
            line.text.pop_back();
            line.advances.pop_back();
            line.underlined.pop_back();
        }
        for (int k = 0; k < 3; ++k) {
            line.text += u'.';
            line.advances.push_back(font->Advance(u'.') + charExtra);
            line.underlined.push_back(false);
        }
    }
};

// Splits on CR, LF or CRLF, counting CRLF as one break. Text ending in a break gives a final empty
// line, for example "a\n" gives "a" and "".
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Does the shared work of the DrawText variants. It builds Lines, wraps and shortens them, and
// then either measures into rect (DT_CALCRECT) or paints each line. It returns the height of the
// text, plus any vertical offset for a single line.
int DrawTextCore(HDC hdc, std::u16string_view text, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), 0;
    if (!rect) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    RealizedFont* font = DcFont(*dc);
    if (!font) return 0;
    const TEXTMETRICW& tm = font->Metrics();
    // With DT_TABSTOP the second byte of the format is the tab size, not flags.
    bool tabStop = format & DT_TABSTOP;
    // For example, DT_TABSTOP | 0x0400 gives a tab size of 4 characters, and that byte is removed
    // before the flags are tested.
    UINT flags = tabStop ? (format & ~0xFF00u) : format;
    int tabChars = tabStop ? int((format >> 8) & 0xFF) : 8;
    if (params && params->iTabLength > 0) tabChars = params->iTabLength;
    // Both a zero tab byte and a missing size fall back to 8 characters.
    if (tabChars <= 0) tabChars = 8;
    int leftMargin = params ? params->iLeftMargin : 0, rightMargin = params ? params->iRightMargin : 0;
    // tabPixels is at least 1 so Measure never takes a modulo by zero.
    Layout layout{font, dc->a.charExtra, (flags & DT_EXPANDTABS) != 0, std::max(1, tabChars * int(tm.tmAveCharWidth)),
                  !(flags & DT_NOPREFIX)};
    // This is always the full length, even when the text is cut short or clipped.
    if (params) params->uiLengthDrawn = UINT(text.size());
    if (text.empty()) {
        if (flags & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top;
        }
        return 0;
    }

    // The room between the margins is used for both wrapping and ellipses.
    int width = rect->right - rect->left - leftMargin - rightMargin;
    int lineHeight = tm.tmHeight + ((flags & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    std::vector<Line> lines;
    bool single = flags & DT_SINGLELINE;
    // DT_SINGLELINE keeps line breaks as characters and never wraps.
    for (std::u16string_view raw : single ? std::vector<std::u16string_view>{text} : SplitLines(text)) {
        Line line = layout.Prepare(raw);
        if ((flags & DT_WORDBREAK) && !single) {
            for (Line& wrapped : layout.Wrap(line, width)) lines.push_back(std::move(wrapped));
        } else {
            lines.push_back(std::move(line));
        }
    }
    if (flags & DT_END_ELLIPSIS)
        for (Line& line : lines) layout.EndEllipsis(line, width);

    int total = int(lines.size()) * lineHeight;
    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.Width());
    LONG top = rect->top;
    // For example, with top 0, bottom 40 and a line height of 16, vertical centring gives top 12,
    // and the result is 12 + 16 = 28.
    if (single && (flags & DT_VCENTER)) top = (rect->top + rect->bottom - lineHeight) / 2;
    else if (single && (flags & DT_BOTTOM)) top = rect->bottom - lineHeight;
    int result = single && (flags & (DT_VCENTER | DT_BOTTOM)) ? int(top - rect->top) + total : total;

    if (flags & DT_CALCRECT) {
        // The returned rectangle keeps left and top. Its width is the widest line plus the
        // margins.
        rect->right = rect->left + leftMargin + widest + rightMargin;
        rect->bottom = rect->top + total;
        return result;
    }

    RECT clip = dc->SurfaceRect(*rect);
    // The clip is the rect in surface coordinates. DT_NOCLIP lets glyphs spill outside it.
    const RECT* clipArg = (flags & DT_NOCLIP) ? nullptr : &clip;
    DWORD textPixel = TargetPixel(*dc, dc->a.text), bkPixel = TargetPixel(*dc, dc->a.bk);
    bool underlines = !(flags & DT_HIDEPREFIX);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        int w = line.Width();
        LONG x = rect->left + leftMargin;
        // Lines are aligned one by one, so each wrapped line is centred or right-aligned on its
        // own width.
        if (flags & DT_CENTER) x = (rect->left + leftMargin + rect->right - rightMargin - w) / 2;
        else if (flags & DT_RIGHT) x = rect->right - rightMargin - w;
        LONG sx = dc->SurfaceX(x), sy = dc->SurfaceY(top + LONG(i) * lineHeight);
        if (dc->a.bkMode == OPAQUE) {
            RECT cell{sx, sy, sx + w, sy + lineHeight};
            if (clipArg) cell = IntersectRects(cell, clip);
            // Each line's cell is filled with the background colour by pattern copy, before the
            // glyphs.
            FillSurfaceRect(*dc, cell, SolidPattern(bkPixel), 0xF0);
        }
        std::vector<TextLine> marks;
        LONG pen = sx;
        for (size_t k = 0; k < line.text.size(); ++k) {
            // A mark spans the character's advance, one pixel high, one pixel below the baseline.
            // DT_HIDEPREFIX removes the underlines but not the removal of prefixes.
            if (underlines && line.underlined[k]) marks.push_back({pen, pen + line.advances[k], sy + tm.tmAscent + 1, 1});
            pen += line.advances[k];
        }
        std::u16string shown = line.text;
        // Glyphs are painted with tabs shown as spaces, while advances keep the tab widths.
        std::replace(shown.begin(), shown.end(), u'\t', u' ');
        PaintGlyphs(*dc, *font, sx, sy, shown, line.advances, clipArg, textPixel, marks);
    }
    return result;
}

std::u16string_view Counted(LPCWSTR text, int count) {
    if (!text) return {};
    // A negative count means the text is null-terminated. A null pointer gives an empty view.
    if (count < 0) count = int(std::char_traits<char16_t>::length(text));
    return std::u16string_view(text, size_t(count));
}

// Advances for TabbedTextOut's tab stops: none given, every 8 average characters; one, every that
// many pixels; more, at those positions from the origin (a tab past the last is a space).
std::vector<int> TabbedAdvances(RealizedFont& font, int charExtra, std::u16string_view text, LONG start, int tabCount,
                                const INT* tabs, int origin) {
    std::vector<int> advances(text.size());
    LONG pen = start;
    // With a single stop, its absolute value is the interval. Without stops, the interval is 8
    // average characters.
    int every = tabCount <= 0 || !tabs ? 8 * font.Metrics().tmAveCharWidth : std::abs(tabs[0]);
    for (size_t i = 0; i < text.size(); ++i) {
        int a = font.Advance(text[i]) + charExtra;
        if (text[i] == u'\t') {
            if (tabCount <= 1 || !tabs) {
                // The modulo is taken twice so that a pen left of the origin still moves right.
                // For example, with every 32 and pen - origin = -5, the advance is 5.
                a = every > 0 ? int(every - ((pen - origin) % every + every) % every) : 0;
            } else {
                // With several stops, the tab goes to the first stop right of the pen. Past the
                // last stop it is as wide as a space.
                a = font.Advance(u' ') + charExtra;
                for (int t = 0; t < tabCount; ++t)
                    if (origin + std::abs(tabs[t]) > pen) {
                        a = int(origin + std::abs(tabs[t]) - pen);
                        break;
                    }
            }
        }
        advances[i] = a;
        pen += a;
    }
    return advances;
}

// Measures, and optionally draws, one line with tabs starting at (x, y). It returns the width in
// the low word and the height in the high word, each cut to 16 bits. Nothing is clipped.
LONG TabbedCore(HDC hdc, int x, int y, std::u16string_view text, int tabCount, const INT* tabs, int origin, bool draw) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), 0;
    RealizedFont* font = DcFont(*dc);
    if (!font) return 0;
    const TEXTMETRICW& tm = font->Metrics();
    // The pen starts at x in logical units so that it compares directly with origin and the stops.
    std::vector<int> advances = TabbedAdvances(*font, dc->a.charExtra, text, x, tabCount, tabs, origin);
    int width = Sum(advances);
    if (draw && !text.empty()) {
        LONG sx = dc->SurfaceX(x), sy = dc->SurfaceY(y);
        if (dc->a.bkMode == OPAQUE)
            FillSurfaceRect(*dc, RECT{sx, sy, sx + width, sy + tm.tmHeight}, SolidPattern(TargetPixel(*dc, dc->a.bk)), 0xF0);
        std::u16string shown(text);
        std::replace(shown.begin(), shown.end(), u'\t', u' ');
        PaintGlyphs(*dc, *font, sx, sy, shown, advances, nullptr, TargetPixel(*dc, dc->a.text));
    }
    return MAKELONG(WORD(width), WORD(tm.tmHeight));
}

struct GrayText {
    std::u16string text;
};

// Draws text or callback output into a monochrome bitmap, then paints every other dark pixel of it
// onto the DC with the brush colour. With no brush, the text colour is used. It returns what the
// callback or TextOutW returned.
BOOL GrayCore(HDC hdc, HBRUSH hbr, GRAYSTRINGPROC output, LPARAM data, int count, int x, int y, int width, int height,
              const std::u16string* text) {
    GdiGuard lock(GdiLock());
    DeviceContext* dc = DcOf(hdc);
    if (!dc) return SetInvalidHandle(), FALSE;
    if (!output && !text) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // Zero sizes are taken from the text's extent. With only a callback they stay zero and nothing
    // is drawn.
    if ((width == 0 || height == 0) && text) {
        SIZE size{};
        GetTextExtentPoint32W(hdc, text->c_str(), int(text->size()), &size);
        if (width == 0) width = size.cx;
        if (height == 0) height = size.cy;
    }
    if (width <= 0 || height <= 0) return TRUE;
    // The text is drawn black on white into a monochrome bitmap, then every other one of its
    // pixels is painted with the brush.
    HDC mem = CreateCompatibleDC(hdc);
    HBITMAP bm = CreateBitmap(width, height, 1, 1, nullptr);
    if (!mem || !bm) {
        if (mem) DeleteDC(mem);
        if (bm) DeleteObject(bm);
        return FALSE;
    }
    HGDIOBJ oldBm = SelectObject(mem, bm);
    PatBlt(mem, 0, 0, width, height, WHITENESS);
    SelectObject(mem, dc->a.font);
    SetBkMode(mem, TRANSPARENT);
    // The callback draws into the memory DC at its origin with the DC's font and a transparent
    // background.
    BOOL ok = output ? output(mem, data, count) : TextOutW(mem, 0, 0, text->c_str(), int(text->size()));
    Brush* brush = BrushOf(hbr);
    DWORD pixel = TargetPixel(*dc, brush ? brush->color : dc->a.text);
    DeviceContext* m = DcOf(mem);
    SpanCollector dots;
    // Black pixels where i + j is even form a checkerboard. They are collected as surface points
    // offset by (x, y) and filled in one region.
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            if (!(m->surface->Row(j)[i] & 0xFFFFFF) && (i + j) % 2 == 0) dots.AddPixel(dc->SurfaceX(x + i), dc->SurfaceY(y + j));
    FillSurfaceRegion(*dc, dots.ToRegion(), SolidPattern(pixel), 0xF0);
    SelectObject(mem, oldBm);
    DeleteObject(bm);
    DeleteDC(mem);
    return ok;
}

}  // namespace
}  // namespace pf::gdi

using namespace pf::gdi;

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    return DrawTextCore(hdc, Counted(text, count), rect, format, nullptr);
}

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    // A null pointer is converted with a count of 0, which gives empty text.
    std::u16string wide = FromAnsi(text, text ? count : 0);
    return DrawTextCore(hdc, wide, rect, format, nullptr);
}

int DrawTextExW(HDC hdc, LPWSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
    return DrawTextCore(hdc, Counted(text, count), rect, format, params);
}

int DrawTextExA(HDC hdc, LPSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
    std::u16string wide = FromAnsi(text, text ? count : 0);
    return DrawTextCore(hdc, wide, rect, format, params);
}

LONG TabbedTextOutW(HDC hdc, int x, int y, LPCWSTR text, int count, int tabCount, const INT* tabs, int tabOrigin) {
    // A negative count is treated as empty rather than null-terminated.
    return TabbedCore(hdc, x, y, Counted(text, count < 0 ? 0 : count), tabCount, tabs, tabOrigin, true);
}

LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabs, int tabOrigin) {
    std::u16string wide = FromAnsi(text, text && count > 0 ? count : 0);
    return TabbedCore(hdc, x, y, wide, tabCount, tabs, tabOrigin, true);
}

DWORD GetTabbedTextExtentW(HDC hdc, LPCWSTR text, int count, int tabCount, const INT* tabs) {
    return DWORD(TabbedCore(hdc, 0, 0, Counted(text, count < 0 ? 0 : count), tabCount, tabs, 0, false));
}

DWORD GetTabbedTextExtentA(HDC hdc, LPCSTR text, int count, int tabCount, const INT* tabs) {
    std::u16string wide = FromAnsi(text, text && count > 0 ? count : 0);
    return DWORD(TabbedCore(hdc, 0, 0, wide, tabCount, tabs, 0, false));
}

BOOL GrayStringW(HDC hdc, HBRUSH hbr, GRAYSTRINGPROC output, LPARAM data, int count, int x, int y, int width, int height) {
    if (output) return GrayCore(hdc, hbr, output, data, count, x, y, width, height, nullptr);
    // Without a callback, data holds the string pointer. A count of 0 is passed on as -1, which
    // Counted reads as null-terminated.
    std::u16string text(Counted(reinterpret_cast<LPCWSTR>(data), count == 0 ? -1 : count));
    return GrayCore(hdc, hbr, nullptr, data, count, x, y, width, height, &text);
}

BOOL GrayStringA(HDC hdc, HBRUSH hbr, GRAYSTRINGPROC output, LPARAM data, int count, int x, int y, int width, int height) {
    if (output) return GrayCore(hdc, hbr, output, data, count, x, y, width, height, nullptr);
    std::u16string text = FromAnsi(reinterpret_cast<LPCSTR>(data), count == 0 ? -1 : count);
    return GrayCore(hdc, hbr, nullptr, data, count, x, y, width, height, &text);
}
