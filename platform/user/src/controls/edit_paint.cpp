// The edit control's look and geometry: the parent's WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC when
// read-only or disabled) background and text colours, the selection in the highlight colours
// while focused (or ES_NOHIDESEL), lines aligned by ES_CENTER/ES_RIGHT and scrolled to the caret,
// password characters in place of the text.
#include <algorithm>

#include "edit.h"

namespace pf::user::controls {

// Borrows the window's DC and selects the drawing font into it, keeping the old font for the
// destructor. The line height is held at one pixel or more, so VisibleLines and IndexAt never
// divide by zero. The format rectangle is the client area less both margins, squeezed to zero
// width rather than inverted when the margins exceed the window.
EditGeometry::EditGeometry(HWND hwnd, const EditState& s) : hwnd_(hwnd), s_(s), dc_(GetDC(hwnd)) {
    oldFont_ = SelectObject(dc_, DrawingFont(s.common));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    lineHeight_ = std::max<int>(1, tm.tmHeight);
    style_ = StyleOf(hwnd);
    format_ = ClientOf(hwnd);
    format_.left += s.leftMargin;
    format_.right -= s.rightMargin;
    if (format_.right < format_.left) format_.right = format_.left;
}

// Puts the saved font back before ReleaseDC, so the DC is returned as it was borrowed.
EditGeometry::~EditGeometry() {
    SelectObject(dc_, oldFont_);
    ReleaseDC(hwnd_, dc_);
}

// Whole lines that fit, never fewer than one: a format rectangle 100 pixels tall at 16 pixels a
// line gives 6, and a too-short or inverted one gives 1.
size_t EditGeometry::VisibleLines() const {
    return size_t(std::max(1, int(format_.bottom - format_.top) / lineHeight_));
}

// In a single-line password edit the run measured is `count` mask characters, not the text, so
// caret positions line up with what PaintEdit draws. A multiline edit always measures the real
// text.
int EditGeometry::Width(size_t index, size_t count) const {
    if (count == 0) return 0;
    SIZE size{};
    if (s_.passwordChar && !(style_ & ES_MULTILINE)) {
        std::u16string masked(count, s_.passwordChar);
        GetTextExtentPoint32W(dc_, masked.c_str(), int(count), &size);
    } else {
        GetTextExtentPoint32W(dc_, s_.t.text.c_str() + index, int(count), &size);
    }
    return size.cx;
}

int EditGeometry::LineLeft(size_t line) const {
    const EditLine& l = s_.t.lines[line];
    const int room = format_.right - format_.left;
    int left = format_.left - s_.xOffset;
    const DWORD align = style_ & (ES_CENTER | ES_RIGHT);
    if (align) {
        const int width = Width(l.start, l.length);
        if (width < room) left += align == ES_CENTER ? (room - width) / 2 : room - width - 1;
    }
    return left;
}

// An index past the shown text of its line, such as one inside the "\r\n", is clamped to the
// line's end. The y is relative to topLine, so lines scrolled above come out negative.
POINT EditGeometry::PositionOf(size_t index) const {
    const size_t line = s_.t.LineOf(index);
    const EditLine& l = s_.t.lines[line];
    const size_t within = std::min(index, l.start + l.length) - l.start;
    return POINT{LineLeft(line) + Width(l.start, within),
                 format_.top + (int(line) - int(s_.topLine)) * lineHeight_};
}

// Division truncates toward zero, so a point a few pixels above the format top would land on row
// 0. The explicit -1 picks the line above, and the clamp keeps the line within the laid-out lines.
size_t EditGeometry::IndexAt(POINT client) const {
    int row = (client.y - format_.top) / lineHeight_;
    if (client.y < format_.top) row = -1;
    const long line = std::clamp<long>(long(s_.topLine) + row, 0, long(s_.t.lines.size()) - 1);
    const EditLine& l = s_.t.lines[size_t(line)];
    const int x = client.x - LineLeft(size_t(line));
    // The boundary nearest to x: widths grow with the count, so search them.
    size_t lo = 0, hi = l.length;
    while (lo < hi) {
        // Taking the upper middle makes lo always advance; the loop ends on the largest count
        // whose width is still within x.
        size_t mid = (lo + hi + 1) / 2;
        if (Width(l.start, mid) <= x) lo = mid;
        else hi = mid - 1;
    }
    // Rounds to the nearer boundary: if the character spans 20 to 30 and x is 26, then 6 > 4 and
    // the index after it is returned.
    if (lo < l.length) {
        const int left = Width(l.start, lo), right = Width(l.start, lo + 1);
        if (x - left > right - x) ++lo;
    }
    return l.start + lo;
}

// A single-line edit is one line over the whole text. A multiline edit wraps at the format width
// unless ES_AUTOHSCROLL is set, measuring through the geometry's DC so the font matches painting.
// topLine is pulled back because the new layout may have fewer lines.
void LayOutEdit(HWND hwnd, EditState& s) {
    const DWORD style = StyleOf(hwnd);
    if (!(style & ES_MULTILINE)) {
        s.t.lines = {EditLine{0, s.t.text.size(), s.t.text.size()}};
        return;
    }
    EditGeometry g(hwnd, s);
    const int wrap = (style & ES_AUTOHSCROLL) ? 0 : std::max(1, int(g.Format().right - g.Format().left));
    LayOut(s.t, wrap, [&](const char16_t* text, size_t count) {
        SIZE size{};
        GetTextExtentPoint32W(g.dc(), text, int(count), &size);
        return int(size.cx);
    });
    s.topLine = std::min(s.topLine, s.t.lines.size() - 1);
}

// The caret's line becomes the top line when above the view, or the bottom visible line when below
// it. Sideways, with room 200 and the caret 10 pixels past the right edge, xOffset grows by 10 + 1
// + 50 = 61; scrolling left never goes below 0.
void ScrollToCaret(HWND hwnd, EditState& s) {
    EditGeometry g(hwnd, s);
    const RECT f = g.Format();
    const size_t line = s.t.LineOf(s.t.caret);
    if (line < s.topLine) s.topLine = line;
    else if (line >= s.topLine + g.VisibleLines()) s.topLine = line - g.VisibleLines() + 1;
    const POINT at = g.PositionOf(s.t.caret);
    const int room = f.right - f.left;
    // Sideways by a quarter of the width beyond the caret, so typing does not scroll on each key.
    if (at.x >= f.right) s.xOffset += at.x - f.right + 1 + room / 4;
    else if (at.x < f.left) s.xOffset = std::max(0, s.xOffset - (f.left - at.x) - room / 4);
}

void PlaceCaret(HWND hwnd, EditState& s) {
    if (!s.focused) return;
    EditGeometry g(hwnd, s);
    const POINT at = g.PositionOf(s.t.caret);
    SetCaretPos(at.x, at.y);
}

void PaintEdit(HWND hwnd, EditState& s, HDC dc) {
    const DWORD style = StyleOf(hwnd);
    const RECT client = ClientOf(hwnd);
    if (client.right <= 0 || client.bottom <= 0) return;
    const bool disabled = (style & WS_DISABLED) != 0;
    const bool quiet = disabled || (style & ES_READONLY);
    // SaveDC/RestoreDC undo the font, colours, background mode and clip this paint sets. The text
    // colour is read once, after the grey for a disabled edit, because the draw lambda overwrites
    // it for selected pieces.
    const int saved = SaveDC(dc);
    SelectObject(dc, DrawingFont(s.common));
    HBRUSH brush = ParentColor(hwnd, dc, quiet ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(dc, &client, brush);
    if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    const COLORREF text = GetTextColor(dc);
    EditGeometry g(hwnd, s);
    const RECT f = g.Format();
    HRGN clip = CreateRectRgn(f.left, f.top, f.right, f.bottom);
    ExtSelectClipRgn(dc, clip, RGN_AND);
    DeleteObject(clip);
    const bool showSelection = s.t.HasSelection() && (s.focused || (style & ES_NOHIDESEL));
    const size_t selFrom = s.t.SelStart(), selTo = s.t.SelEnd();
    const bool masked = s.passwordChar && !(style & ES_MULTILINE);
    const int room = f.right - f.left;
    for (size_t line = s.topLine; line < s.t.lines.size(); ++line) {
        const int y = f.top + int(line - s.topLine) * g.LineHeight();
        if (y >= f.bottom) break;
        const EditLine& l = s.t.lines[line];
        const int left = g.LineLeft(line);
        // Only the characters that can show: from the first past the left edge to the right edge.
        size_t first = 0, last = l.length;
        // Only characters that can show are drawn. One extra before the first past the left edge
        // covers a partly hidden character, and the end runs one past the index at the right edge.
        if (left < f.left) first = g.IndexAt(POINT{f.left, y}) - l.start;
        first = first > 0 ? first - 1 : 0;
        if (g.Width(l.start, l.length) > room + (f.left - left)) last = std::min(l.length, g.IndexAt(POINT{f.right, y}) - l.start + 1);
        auto draw = [&](size_t from, size_t to, bool selected) {
            if (from >= to) return;
            const int x = left + g.Width(l.start, from);
            std::u16string piece = masked ? std::u16string(to - from, s.passwordChar) : s.t.text.substr(l.start + from, to - from);
            if (selected) {
                SetBkMode(dc, OPAQUE);
                SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, text);
            }
            TextOutW(dc, x, y, piece.c_str(), int(piece.size()));
        };
        size_t a = first, b = last;
        if (showSelection) {
            // The selection is clamped into the drawn range and split in three; draw skips empty
            // pieces. With the line starting at 10, drawn counts 0 to 20 and a selection 15 to 40,
            // the pieces are 0 to 5 plain, 5 to 20 selected and none after.
            const size_t sa = std::clamp(selFrom, l.start + a, l.start + b) - l.start;
            const size_t sb = std::clamp(selTo, l.start + a, l.start + b) - l.start;
            draw(a, sa, false);
            draw(sa, sb, true);
            draw(sb, b, false);
        } else {
            draw(a, b, false);
        }
    }
    RestoreDC(dc, saved);
}

}  // namespace pf::user::controls
