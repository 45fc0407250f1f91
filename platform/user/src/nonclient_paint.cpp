// What DefWindowProc draws: the frame, caption and caption buttons in the plain classic look, the
// class background, the default control colours, and the popup menus' items.
#include <algorithm>

#include "controls/scrollbar_nonclient.h"
#include "menu_layout.h"
#include "wingdi.h"

namespace pf::user {

namespace {

// A copy of the window's fields taken under the lock, so GDI drawing happens without holding the
// window system lock.
struct FrameState {
    DWORD style = 0, exStyle = 0;
    int width = 0, height = 0;
    RECT client{};  // in window coordinates
    bool active = false;
    bool caption = false;
    std::u16string text;
    // The class is copied by value, not referenced.
    WindowClass cls;
};

// Returns false for a missing or invisible window, so nothing is drawn. The client rectangle is
// shifted by the window's origin: a window at (100,50) with its client area at (104,73) gives
// client left 4 and top 23.
bool ReadFrameState(HWND hwnd, FrameState* out) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w || !IsVisibleLocked(w)) return false;
    out->style = w->style;
    out->exStyle = w->exStyle;
    out->width = w->rect.right - w->rect.left;
    out->height = w->rect.bottom - w->rect.top;
    out->client = w->client;
    OffsetRect(&out->client, -w->rect.left, -w->rect.top);
    out->active = w->activeFrame;
    // Both bits of WS_CAPTION must be set, because it is the union of WS_BORDER and WS_DLGFRAME.
    out->caption = (w->style & WS_CAPTION) == WS_CAPTION;
    out->text = w->text;
    out->cls = *w->cls;
    return true;
}

void Fill(HDC dc, RECT r, int color) { FillRect(dc, &r, GetSysColorBrush(color)); }

// A ring of `inset` pixels inside `r`, in one colour.
void FillRing(HDC dc, RECT r, int inset, int color) {
    // Top and bottom strips span the full width; the side strips fill only between them, so no
    // corner is painted twice. For r from 0 to 100 with inset 3, the sides cover rows 3 to 97.
    if (inset <= 0) return;
    Fill(dc, {r.left, r.top, r.right, r.top + inset}, color);
    Fill(dc, {r.left, r.bottom - inset, r.right, r.bottom}, color);
    Fill(dc, {r.left, r.top + inset, r.left + inset, r.bottom - inset}, color);
    Fill(dc, {r.right - inset, r.top + inset, r.right, r.bottom - inset}, color);
}

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// Draws a raised button face, then the glyph with a pen in the button-text colour. The pen is
// selected, restored and deleted within the call.
void DrawCaptionButton(HDC dc, RECT b, UINT command) {
    DrawEdge(dc, &b, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    switch (command) {
    case SC_CLOSE:
        // Each diagonal is drawn twice, one pixel apart horizontally, giving strokes two pixels
        // thick.
        for (int d = 0; d < 2; ++d) {
            Line(dc, cx - 4 + d, cy - 3, cx + 3 + d, cy + 4);
            Line(dc, cx + 2 + d, cy - 3, cx - 5 + d, cy + 4);
        }
        break;
    // The minimize glyph is a two-pixel bar below the centre.
    case SC_MINIMIZE: Line(dc, cx - 4, cy + 3, cx + 2, cy + 3); Line(dc, cx - 4, cy + 2, cx + 2, cy + 2); break;
    case SC_MAXIMIZE: {
        // An outline whose top edge is thickened by a second line.
        RECT box{cx - 5, cy - 4, cx + 4, cy + 4};
        FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNTEXT));
        Line(dc, box.left, box.top + 1, box.right, box.top + 1);
        break;
    }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Drops each '&' and keeps the character after it, so "&File" gives "File" and "A&&B" gives "A&B".
// A trailing '&' is kept.
std::u16string WithoutMnemonic(const std::u16string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Text of captions, menus and the taskbar in the dialog font (a DC of its own measures when none is given).
int TextWidth(HDC dc, const std::u16string& text) {
    // With no DC given, a memory DC compatible with the screen is made and deleted afterwards. If
    // it cannot be made, the width is 0.
    HDC measure = dc ? dc : CreateCompatibleDC(nullptr);
    if (!measure) return 0;
    HGDIOBJ old = SelectObject(measure, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32W(measure, text.c_str(), int(text.size()), &size);
    SelectObject(measure, old);
    if (!dc) DeleteDC(measure);
    return int(size.cx);
}

}  // namespace

// Uses the DC's current text colour and background mode; only the font is swapped in and restored.
void DrawTextLine(HDC dc, int x, int y, const std::u16string& text) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TextOutW(dc, x, y, text.c_str(), int(text.size()));
    SelectObject(dc, old);
}

// ncPaint is cleared before the state is read, so a window that turns out invisible or gone still
// loses the flag. The region argument is unused, and the whole frame is redrawn.
void PaintNonClient(HWND hwnd, HRGN) {
    FrameState f;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        if (Window* w = WindowLocked(hwnd)) w->ncPaint = false;
    }
    if (!ReadFrameState(hwnd, &f)) return;
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    RECT r{0, 0, f.width, f.height};
    // FrameInsets gives the border thickness on each side, and the caption starts below frame.top.
    RECT frame = FrameInsets(f.style, f.exStyle);
    const bool solidFrame = (f.style & (WS_THICKFRAME | WS_DLGFRAME)) || (f.exStyle & WS_EX_DLGMODALFRAME);
    // A thick or dialog frame gets a raised edge, then a ring filling the rest of the inset.
    // BF_ADJUST shrinks inner past the edge, so frame.left 4 leaves a ring of 2.
    if (solidFrame) {
        RECT inner = r;
        DrawEdge(dc, &inner, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FillRing(dc, inner, frame.left - 2, (f.style & WS_THICKFRAME) ? COLOR_ACTIVEBORDER : COLOR_3DFACE);
    } else if (frame.left > 0) {
        FrameRect(dc, &r, GetSysColorBrush((f.exStyle & WS_EX_STATICEDGE) ? COLOR_BTNSHADOW : COLOR_WINDOWFRAME));
    }
    if (f.caption) {
        const bool tool = (f.exStyle & WS_EX_TOOLWINDOW) != 0;
        const int height = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
        // The bar stops one row short of the caption height, and that last row is filled with
        // 3DFACE as a divider.
        RECT bar{frame.left, frame.top, f.width - frame.right, frame.top + height - 1};
        Fill(dc, bar, f.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        Fill(dc, {bar.left, bar.bottom, bar.right, bar.bottom + 1}, COLOR_3DFACE);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(f.active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        // With a system menu, the text starts past a small-icon width, except on tool windows.
        int textLeft = bar.left + 3 + ((f.style & WS_SYSMENU) && !tool ? GetSystemMetrics(SM_CXSMICON) + 2 : 0);
        DrawTextLine(dc, textLeft, bar.top + 2, f.text);
        SelectObject(dc, oldFont);
        if (f.style & WS_SYSMENU) {
            // The buttons are right-aligned in the bar with 2-pixel gaps, and minimize sits
            // against maximize with no gap. For example, bar.right 300 and bw 16 give close 282 to
            // 298, maximize 264 to 280 and minimize 248 to 264.
            const int bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE) - 2;
            const int bh = GetSystemMetrics(tool ? SM_CYSMSIZE : SM_CYSIZE) - 4;
            RECT close{bar.right - 2 - bw, frame.top + 2, bar.right - 2, frame.top + 2 + bh};
            DrawCaptionButton(dc, close, SC_CLOSE);
            // Both boxes are drawn if either style is present; tool windows get only the close
            // button.
            if (!tool && (f.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
                RECT max{close.left - 2 - bw, close.top, close.left - 2, close.bottom};
                RECT min{max.left - bw, close.top, max.left, close.bottom};
                DrawCaptionButton(dc, max, SC_MAXIMIZE);
                DrawCaptionButton(dc, min, SC_MINIMIZE);
            }
        }
    }
    if (f.exStyle & WS_EX_CLIENTEDGE) {
        RECT edge = f.client;
        // The sunken edge surrounds the client area and any scroll bars, grown by the edge
        // metrics.
        InflateRect(&edge, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
        if (f.style & WS_VSCROLL) edge.right += GetSystemMetrics(SM_CXVSCROLL);
        if (f.style & WS_HSCROLL) edge.bottom += GetSystemMetrics(SM_CYHSCROLL);
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    }
    PaintWindowScrollBars(hwnd, dc, f.style);
    // With both scroll bars, the square where they meet is filled.
    if ((f.style & WS_VSCROLL) && (f.style & WS_HSCROLL))
        Fill(dc, {f.client.right, f.client.bottom, f.client.right + GetSystemMetrics(SM_CXVSCROLL), f.client.bottom + GetSystemMetrics(SM_CYHSCROLL)}, COLOR_3DFACE);
    ReleaseDC(hwnd, dc);
}

// The flag is stored for ReadFrameState to pick up, then the frame is repainted.
void RedrawNonClient(HWND hwnd, bool active) {
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return;
        w->activeFrame = active;
    }
    PaintNonClient(hwnd, nullptr);
}

// Repaints only windows with a full caption that have finished creation.
void RedrawCaption(HWND hwnd) {
    bool caption;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        caption = w && (w->style & WS_CAPTION) == WS_CAPTION && w->createdFully;
    }
    if (caption) PaintNonClient(hwnd, nullptr);
}

// Fills the client area, in client coordinates, with the class background brush. Returns 1 when it
// erased and 0 when there is no window, DC or brush.
LRESULT DefaultEraseBackground(HWND hwnd, HDC dc) {
    HBRUSH brush;
    RECT client;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w || !dc) return 0;
        brush = w->cls->background;
        client = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    }
    if (!brush) return 0;
    FillRect(dc, &client, brush);
    return 1;
}

// Text is always the window-text colour. The background is the window colour for edits and list
// boxes, the scroll-bar colour for scroll bars, and 3DFACE otherwise; the matching system brush is
// returned.
LRESULT DefaultControlColor(HDC dc, UINT msg) {
    int text = COLOR_WINDOWTEXT, back = COLOR_3DFACE;
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) back = COLOR_WINDOW;
    if (msg == WM_CTLCOLORSCROLLBAR) back = COLOR_SCROLLBAR;
    SetTextColor(dc, GetSysColor(text));
    SetBkColor(dc, GetSysColor(back));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
}

// Width without mnemonics, plus 16 pixels when a tab separates an accelerator.
int MeasureMenuText(const std::u16string& text) {
    std::u16string shown = WithoutMnemonic(text);
    return TextWidth(nullptr, shown) + (shown.find(u'\t') != std::u16string::npos ? 16 : 0);
}

// The menu handle comes from the window's "Menu" property, and its items are copied under the
// lock, then drawn unlocked. With no menu, only BeginPaint and EndPaint run.
void PaintMenuWindow(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    auto handle = reinterpret_cast<HMENU>(GetPropW(hwnd, u"Menu"));
    struct Row {
        RECT rect;
        MenuItem item;
        bool highlighted;
    };
    std::vector<Row> rows;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Menu* m = MenuLocked(handle);
        if (m)
            for (size_t i = 0; i < m->items.size(); ++i)
                rows.push_back({MenuItemRectLocked(*m, int(i)), m->items[i], int(i) == m->highlighted});
    }
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (const Row& row : rows) {
        RECT r = row.rect;
        // A separator is an etched line across the middle of its row.
        if (row.item.type & MFT_SEPARATOR) {
            Fill(dc, r, COLOR_MENU);
            RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
            continue;
        }
        const bool grayed = (row.item.state & (MF_GRAYED | MF_DISABLED)) != 0;
        Fill(dc, r, row.highlighted ? COLOR_HIGHLIGHT : COLOR_MENU);
        // Grey text wins over highlighted text, but the background still shows the highlight.
        SetTextColor(dc, GetSysColor(grayed ? COLOR_GRAYTEXT : row.highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        std::u16string text = WithoutMnemonic(row.item.text);
        std::u16string accelerator;
        // Text after the first tab becomes the accelerator, right-aligned 12 pixels from the edge.
        if (size_t tab = text.find(u'\t'); tab != std::u16string::npos) {
            accelerator = text.substr(tab + 1);
            text.resize(tab);
        }
        // Starting the text at 20 pixels leaves room for the check mark drawn at left + 6.
        DrawTextLine(dc, r.left + 20, r.top + 3, text);
        if (!accelerator.empty()) DrawTextLine(dc, r.right - 12 - TextWidth(dc, accelerator), r.top + 3, accelerator);
        if (row.item.subMenu) {
            // The submenu's arrow: a small triangle pointing right, in the text colour.
            HBRUSH glyph = CreateSolidBrush(GetTextColor(dc));
            const int x = r.right - 12, y = (r.top + r.bottom) / 2;
            // Four one-pixel columns of height 7, 5, 3 and 1 form the triangle.
            for (int i = 0; i < 4; ++i) {
                RECT col{x + i, y - 3 + i, x + i + 1, y + 4 - i};
                FillRect(dc, &col, glyph);
            }
            DeleteObject(glyph);
        }
        if (row.item.state & MF_CHECKED) {
            HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
            HGDIOBJ old = SelectObject(dc, pen);
            const int x = r.left + 6, y = (r.top + r.bottom) / 2;
            // Both check strokes are drawn twice, one pixel apart vertically, for thickness.
            for (int d = 0; d < 2; ++d) {
                Line(dc, x, y - 1 + d, x + 2, y + 1 + d);
                Line(dc, x + 2, y + 1 + d, x + 7, y - 4 + d);
            }
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

}  // namespace pf::user
