// Laying a rich edit control out in its client area, its vertical scroll bar, and painting it.
#include <algorithm>

#include "rich_control.h"
#include "richedit.h"

namespace pf::user::rich {

namespace {

RECT ClientOf(HWND hwnd) {
    RECT rc{};
    GetClientRect(hwnd, &rc);
    return rc;
}

// Wrapping needs a multi-line control that neither scrolls sideways by itself nor has a horizontal
// bar.
bool Wraps(HWND hwnd) {
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    return (style & ES_MULTILINE) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
}

// The document version, client width and wrap choice stored with the layout act as its cache key;
// only a change in one of them lays the text out again.
void LayOutIfStale(Control& c) {
    const int width = int(ClientOf(c.hwnd).right);
    const bool wrap = Wraps(c.hwnd);
    if (c.layoutVersion == c.doc.Version() && c.layoutWidth == width && c.layoutWrap == wrap) return;
    c.layout = LayOut(c.doc, c.fonts, width, wrap);
    c.layoutVersion = c.doc.Version();
    c.layoutWidth = width;
    c.layoutWrap = wrap;
}

void SetBar(Control& c) {
    const RECT rc = ClientOf(c.hwnd);
    // The range ends at the text's last pixel row and the page is the client height. Text 500
    // pixels tall in a 200-pixel client gives 0..499 with page 200.
    const int max = std::max(0, c.layout.height - 1), page = int(std::max<LONG>(0, rc.bottom));
    // SetScrollInfo is skipped when the range, page and position equal those last sent.
    if (max == c.barMax && page == c.barPage && c.scrollY == c.barPos) return;
    c.barMax = max;
    c.barPage = page;
    c.barPos = c.scrollY;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, c.layout.height - 1);
    si.nPage = UINT(std::max<LONG>(0, rc.bottom));
    si.nPos = c.scrollY;
    SetScrollInfo(c.hwnd, SB_VERT, &si, TRUE);
}

}  // namespace

void EnsureLayout(Control& c) {
    LayOutIfStale(c);
    // updatingBars stops reentry: showing or hiding the bar resizes the client, and WM_SIZE comes
    // back here through Changed.
    if (c.verticalBar && !c.updatingBars) {
        c.updatingBars = true;
        const bool shown = (GetWindowLongPtrW(c.hwnd, GWL_STYLE) & WS_VSCROLL) != 0;
        // Showing the bar narrows the text, which may then need it the more; hiding it widens the
        // text, which may then fit.
        const bool taller = c.layout.height > ClientOf(c.hwnd).bottom;
        if (taller != shown) {
            ShowScrollBar(c.hwnd, SB_VERT, taller);
            c.barMax = c.barPage = c.barPos = -1;  // a bar shown anew takes its values again
            // Laid out again because the bar changed the client width.
            LayOutIfStale(c);
        }
        if (taller) SetBar(c);
        c.updatingBars = false;
    }
    // Keeps the position between 0 and the text height less the client height, so shrunken text
    // never leaves the view past its end.
    const int bottom = std::max<int>(0, c.layout.height - int(ClientOf(c.hwnd).bottom));
    c.scrollY = std::clamp(c.scrollY, 0, bottom);
}

void ScrollTo(Control& c, int y) {
    EnsureLayout(c);
    const int bottom = std::max<int>(0, c.layout.height - int(ClientOf(c.hwnd).bottom));
    y = std::clamp(y, 0, bottom);
    // Nothing is repainted unless the clamped position actually moves.
    if (y == c.scrollY) return;
    c.scrollY = y;
    if (GetWindowLongPtrW(c.hwnd, GWL_STYLE) & WS_VSCROLL) SetBar(c);
    InvalidateRect(c.hwnd, nullptr, TRUE);
}

void Paint(Control& c, HDC dc, const RECT& clip) {
    EnsureLayout(c);
    const COLORREF back = c.systemBackground ? GetSysColor(COLOR_WINDOW) : c.background;
    HBRUSH brush = CreateSolidBrush(back);
    RECT client = ClientOf(c.hwnd);
    // The whole client is filled, not just the clip.
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = nullptr;
    const std::u16string& text = c.doc.Text();
    for (const Line& line : c.layout.lines) {
        const int top = line.y - c.scrollY;
        // Lines are in y order, so the first line below the clip ends the loop.
        if (top >= clip.bottom) break;
        if (top + line.height <= clip.top) continue;
        for (const Piece& piece : PiecesOf(c.doc, c.fonts, line)) {
            const RichCharFormat& format = c.doc.CharFormat(piece.format);
            HGDIOBJ previous = SelectObject(dc, c.fonts.Font(c.doc, piece.format));
            // The DC's original font is taken from the first selection and put back at the end.
            if (!oldFont) oldFont = previous;
            SetTextColor(dc, format.autoColor ? GetSysColor(COLOR_WINDOWTEXT) : format.color);
            // Aligns baselines: a piece whose font ascent is 12 on a line with ascent 16 is drawn
            // 4 pixels lower.
            const int y = top + line.ascent - c.fonts.Metrics(c.doc, piece.format).tmAscent;
            ExtTextOutW(dc, piece.x, y, 0, nullptr, reinterpret_cast<LPCWSTR>(text.data() + piece.start),
                        UINT(piece.length), piece.advances.data());
        }
    }
    if (oldFont) SelectObject(dc, oldFont);
    SetBkMode(dc, oldMode);
}

}  // namespace pf::user::rich
