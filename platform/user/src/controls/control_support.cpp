// Helpers of the list, combo and scroll-bar controls.
#include "control_support.h"

#include <algorithm>

#include "../classes.h"


namespace pf::user {

namespace {

// Each control class gets one pointer-sized extra word for its state pointer and the arrow cursor.
// No background brush is set, so the control's own painting is left to cover the client area.
void RegisterControlClassLocked(const char16_t* name, WNDPROC proc, UINT style) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassLocked(wc, true, u"");
}

}  // namespace

void RegisterListControlClassesLocked() {
    RegisterControlClassLocked(u"ListBox", ListBoxProc, CS_DBLCLKS);
    // The combo's list shares the list box procedure; CS_SAVEBITS lets the screen under the
    // dropped list be restored when it hides.
    RegisterControlClassLocked(u"ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS);
    RegisterControlClassLocked(u"ComboBox", ComboBoxProc, CS_DBLCLKS);
    RegisterControlClassLocked(u"ScrollBar", ScrollBarProc, CS_DBLCLKS);
}

void NotifyParent(HWND control, int code, HWND target) {
    // A null target means the parent; with no parent either, nothing is sent.
    if (!target) target = GetParent(control);
    if (!target) return;
    // Both the id and the code are cut to 16 bits to fit the two halves of WM_COMMAND's wParam.
    WPARAM wParam = MAKEWPARAM(WORD(GetDlgCtrlID(control)), WORD(code));
    SendMessageW(target, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(control));
}

HBRUSH AskControlColors(HWND target, UINT msg, HDC dc, HWND control) {
    // No target counts as an answer of 0, so the default colours are used.
    LRESULT answer = target ? SendMessageW(target, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)) : 0;
    if (answer) return reinterpret_cast<HBRUSH>(answer);
    return reinterpret_cast<HBRUSH>(DefaultControlColor(dc, msg));
}

HGDIOBJ SelectControlFont(HDC dc, HFONT font) { return SelectObject(dc, font ? HGDIOBJ(font) : GetStockObject(SYSTEM_FONT)); }

int FontHeight(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Without a memory DC to measure with, a height of 13 is returned.
    if (!dc) return 13;
    HGDIOBJ old = SelectControlFont(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The height is at least 1, even when tm stayed zeroed.
    return std::max<int>(1, int(tm.tmHeight));
}

void DrawArrowButton(HDC dc, RECT r, Arrow arrow, bool pressed, bool enabled) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (pressed) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        RECT edge = r;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    }
    // A solid triangle of four rows, centred, pointing the arrow's way.
    int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0);
    int cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    HBRUSH glyph = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    for (int i = 0; i < 4; ++i) {
        RECT line;
        switch (arrow) {
        // With the centre at (10,10), Down's row 0 covers x 7..13 at y 8 and row 3 covers only x
        // 10 at y 11. Each row loses a pixel on both sides, and the other arrows are the same rows
        // rotated.
        case Arrow::Down: line = {cx - 3 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i}; break;
        case Arrow::Up: line = {cx - 3 + i, cy + 1 - i, cx + 4 - i, cy + 2 - i}; break;
        case Arrow::Right: line = {cx - 2 + i, cy - 3 + i, cx - 1 + i, cy + 4 - i}; break;
        case Arrow::Left: line = {cx + 1 - i, cy - 3 + i, cx + 2 - i, cy + 4 - i}; break;
        }
        FillRect(dc, &line, glyph);
    }
}

}  // namespace pf::user
