// The status bar ("msctls_statusbar32"): a band along its parent's bottom (or top with CCS_TOP)
// split into parts at the right edges it is given (-1 reaching the window's edge), each with a
// text or an owner-drawn look; in simple mode one text across the whole band. The parent forwards
// WM_SIZE, and the bar then fits itself to the parent's client area.
#include <algorithm>
#include <array>
#include <vector>

#include "control_common.h"
#include "controls.h"

namespace pf::comctl {
namespace {

// SB_GETBORDERS: the horizontal and vertical borders and the space between parts.
constexpr std::array<int, 3> kBorders = {0, 2, 2};
// SB_SETPARTS refuses more parts than this.
constexpr int kMaxParts = 256;

struct Part {
    std::u16string text;
    // The high byte of SB_SETTEXT's wParam, stored as is (SBT_OWNERDRAW, SBT_POPOUT,
    // SBT_NOBORDERS, SBT_NOTABPARSING).
    UINT type = 0;  // SBT_ drawing type
    LPARAM data = 0;  // an owner-drawn part's value
};

// edges and parts always have the same length, starting as one part that reaches the right edge.
// simpleText is kept apart from the parts and is shown only in simple mode.
struct StatusBar {
    std::vector<int> edges{-1};
    std::vector<Part> parts{Part{}};
    Part simpleText;
    bool simple = false;
    int minHeight = 0;
    HFONT font = nullptr;
    // Set while FitToParent moves the bar. The WM_SIZE that SetWindowPos may send then returns at
    // once instead of fitting again.
    bool fitting = false;
};

DWORD StyleOf(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// For example, a 13-pixel line gives max(15, minHeight 0) = 15, plus two vertical borders of 2,
// which makes 19.
int BarHeight(const StatusBar& sb) { return std::max(LineHeight(sb.font) + 2, sb.minHeight) + 2 * kBorders[1]; }

// Fits the bar to the parent's client area, as the CCS_ styles allow.
void FitToParent(HWND hwnd, StatusBar& sb) {
    const DWORD style = StyleOf(hwnd);
    HWND parent = GetParent(hwnd);
    if ((style & CCS_NORESIZE) || !parent || sb.fitting) return;
    RECT area;
    GetClientRect(parent, &area);
    RECT own;
    GetWindowRect(hwnd, &own);
    // Turns the bar's screen rectangle into parent client coordinates, so own.top can be kept
    // where the bar now sits.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&own), 2);
    const int height = BarHeight(sb);
    // CCS_TOP alone puts the bar at the top. CCS_BOTTOM sets both CCS_TOP and CCS_NOMOVEY, so it
    // matches neither test here or below and goes to the bottom.
    int y = (style & (CCS_TOP | CCS_NOMOVEY)) == CCS_TOP ? 0 : area.bottom - height;
    if ((style & CCS_NOPARENTALIGN) || (style & (CCS_TOP | CCS_NOMOVEY)) == CCS_NOMOVEY) y = own.top;
    sb.fitting = true;
    // The bar always spans the parent's full client width from x = 0.
    SetWindowPos(hwnd, nullptr, 0, y, area.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
    sb.fitting = false;
}

int PartCount(const StatusBar& sb) { return int(sb.edges.size()); }

// A part's rectangle: from the previous part's right edge (and the space between) to its own.
RECT PartRect(HWND hwnd, const StatusBar& sb, int index) {
    RECT client;
    GetClientRect(hwnd, &client);
    if (sb.simple) return {kBorders[0], kBorders[1], client.right, client.bottom - kBorders[1]};
    // Any negative edge means the window's right side.
    auto right = [&](int i) { return sb.edges[i] < 0 ? client.right : sb.edges[i]; };
    const int left = index == 0 ? kBorders[0] : right(index - 1) + kBorders[2];
    // With edges {100, -1} and a 300-wide client, part 0 runs from 0 to 100 and part 1 from 102 to
    // 300. max keeps a rect from turning inside out when edges go backwards.
    return {left, kBorders[1], std::max(left, right(index)), client.bottom - kBorders[1]};
}

// The three tab-separated pieces of a text, drawn left, centred and right.
void DrawPartText(HDC dc, const Part& part, RECT r) {
    InflateRect(&r, -3, 0);
    const UINT formats[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    std::u16string pieces[3];
    if (part.type & SBT_NOTABPARSING) {
        pieces[0] = part.text;
    } else {
        // Only the first two tabs split the text. Later tabs stay in the third piece, so
        // "a\tb\tc\td" gives "a", "b" and "c\td".
        int piece = 0;
        for (char16_t c : part.text) {
            if (c == u'\t' && piece < 2) ++piece;
            else pieces[piece] += c;
        }
    }
    // All three pieces share one rectangle and differ only in alignment, so long pieces can
    // overlap.
    for (int i = 0; i < 3; ++i)
        if (!pieces[i].empty())
            DrawTextW(dc, pieces[i].c_str(), int(pieces[i].size()), &r, formats[i] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintPart(HWND hwnd, HDC dc, const Part& part, RECT r, UINT index) {
    if (!(part.type & SBT_NOBORDERS)) DrawEdge(dc, &r, (part.type & SBT_POPOUT) ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&r, -1, -1);
    // An owner-drawn part draws no text. The parent gets WM_DRAWITEM with the part index
    // (SB_SIMPLEID in simple mode) and the value given to SB_SETTEXT.
    if (part.type & SBT_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlID = UINT(GetDlgCtrlID(hwnd));
        dis.itemID = index;
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = r;
        dis.itemData = ULONG_PTR(part.data);
        if (HWND parent = GetParent(hwnd)) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    DrawPartText(dc, part, r);
}

// The size grip: three diagonal pairs of highlight and shadow lines in the bottom-right corner.
void PaintGrip(HDC dc, const RECT& client) {
    // The lines sit at offsets 2/3, 6/7 and 10/11 from the right. Each runs diagonally up-right
    // and is clipped to the bar's height.
    const int size = client.bottom - client.top;
    for (int line = 0; line < 3; ++line)
        for (int i = 0; i < 2; ++i) {
            const int offset = 4 * line + i + 2;
            const COLORREF color = GetSysColor(i == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
            for (int k = 0; k < size - offset && k < offset; ++k)
                SetPixel(dc, client.right - offset + k, client.bottom - 1 - k, color);
        }
}

void Paint(HWND hwnd, const StatusBar& sb, HDC dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    // The whole background is filled here, because WM_ERASEBKGND skips erasing.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, FontOr(sb.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (sb.simple) PaintPart(hwnd, dc, sb.simpleText, PartRect(hwnd, sb, 0), SB_SIMPLEID);
    else
        for (int i = 0; i < PartCount(sb); ++i) PaintPart(hwnd, dc, sb.parts[i], PartRect(hwnd, sb, i), UINT(i));
    if (StyleOf(hwnd) & SBARS_SIZEGRIP) PaintGrip(dc, client);
    SelectObject(dc, oldFont);
}

Part* PartAt(StatusBar& sb, WPARAM index) {
    // The low byte picks the part and the high byte holds the SBT_ flags. SB_SIMPLEID selects the
    // simple text, and an index at or past the part count gives null.
    const int i = int(LOBYTE(index));
    if (i == SB_SIMPLEID) return &sb.simpleText;
    return i < PartCount(sb) ? &sb.parts[i] : nullptr;
}

LRESULT SetText(HWND hwnd, StatusBar& sb, WPARAM wParam, LPARAM lParam, bool ansi) {
    Part* part = PartAt(sb, wParam);
    if (!part) return FALSE;
    part->type = UINT(wParam) & 0xFF00;
    part->data = lParam;
    // For an owner-drawn part, lParam is kept only as the value. Otherwise it is read as text, and
    // its pointer value is also kept as data.
    part->text = (part->type & SBT_OWNERDRAW) ? std::u16string() : TextFrom(reinterpret_cast<const void*>(lParam), ansi);
    Redraw(hwnd);
    return TRUE;
}

// SB_GETTEXT: the length and type, or an owner-drawn part's value.
LRESULT GetText(StatusBar& sb, WPARAM wParam, LPARAM lParam, bool ansi) {
    Part* part = PartAt(sb, wParam);
    if (!part) return 0;
    if (part->type & SBT_OWNERDRAW) return part->data;
    // The copy is told the buffer holds the text plus its terminator, so the caller must supply
    // that much room.
    if (lParam) CopyTextOut(part->text, reinterpret_cast<void*>(lParam), int(part->text.size()) + 1, ansi);
    // For "Ready" with SBT_POPOUT, the low word is 5 and the high word is SBT_POPOUT.
    return MAKELONG(part->text.size(), part->type);
}

LRESULT GetTextLength(StatusBar& sb, WPARAM wParam) {
    Part* part = PartAt(sb, wParam);
    return part ? MAKELONG(part->text.size(), part->type) : 0;
}

LRESULT Handle(HWND hwnd, StatusBar& sb, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: FitToParent(hwnd, sb); return 0;
    // The parent forwards its WM_SIZE, and the bar ignores the sizes it carries, refitting from
    // the parent's client area.
    case WM_SIZE:
        FitToParent(hwnd, sb);
        Redraw(hwnd);
        return 0;
    case WM_PAINT: PaintControl(hwnd, wParam, [&](HDC dc) { Paint(hwnd, sb, dc); }); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        sb.font = reinterpret_cast<HFONT>(wParam);
        if (lParam) Redraw(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(sb.font);
    // WM_SETTEXT sets part 0 with type 0, which clears any SBT_ flags it had.
    case WM_SETTEXT: return SetText(hwnd, sb, 0, lParam, false);
    // WM_GETTEXTLENGTH and WM_GETTEXT read part 0 even in simple mode.
    case WM_GETTEXTLENGTH: return LRESULT(sb.parts[0].text.size());
    case WM_GETTEXT: return CopyTextOut(sb.parts[0].text, reinterpret_cast<void*>(lParam), int(wParam), false);
    case WM_NCHITTEST: {
        const LRESULT hit = DefWindowProcW(hwnd, msg, wParam, lParam);
        RECT client;
        GetClientRect(hwnd, &client);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &p);
        // The grip area is a square as wide as the bar is tall at the right end. On a 400×20
        // client, x of 380 or more reports HTBOTTOMRIGHT, so dragging there sizes the parent.
        if ((StyleOf(hwnd) & SBARS_SIZEGRIP) && hit == HTCLIENT && p.x >= client.right - client.bottom) return HTBOTTOMRIGHT;
        return hit;
    }

    case SB_SETPARTS: {
        const int n = int(wParam);
        const int* edges = reinterpret_cast<const int*>(lParam);
        if (n <= 0 || n > kMaxParts || !edges) return FALSE;
        sb.edges.assign(edges, edges + n);
        // Parts that survive keep their text and type, and new parts start empty.
        sb.parts.resize(size_t(n));
        Redraw(hwnd);
        return TRUE;
    }
    case SB_GETPARTS: {
        if (auto* out = reinterpret_cast<int*>(lParam))
            std::copy_n(sb.edges.begin(), std::min(int(wParam), PartCount(sb)), out);
        return PartCount(sb);
    }
    case SB_SETTEXTW: return SetText(hwnd, sb, wParam, lParam, false);
    case SB_SETTEXTA: return SetText(hwnd, sb, wParam, lParam, true);
    case SB_GETTEXTW: return GetText(sb, wParam, lParam, false);
    case SB_GETTEXTA: return GetText(sb, wParam, lParam, true);
    case SB_GETTEXTLENGTHW:
    case SB_GETTEXTLENGTHA: return GetTextLength(sb, wParam);
    case SB_SIMPLE:
        // Switching modes leaves the parts and the simple text untouched.
        sb.simple = wParam != 0;
        Redraw(hwnd);
        return 0;
    case SB_ISSIMPLE: return sb.simple;
    case SB_GETRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        // In simple mode, any nonnegative index gives the whole band's rectangle.
        if (!out || (!sb.simple && int(wParam) >= PartCount(sb)) || int(wParam) < 0) return FALSE;
        *out = PartRect(hwnd, sb, int(wParam));
        return TRUE;
    }
    case SB_SETMINHEIGHT: sb.minHeight = int(wParam); return 0;  // takes effect at the next WM_SIZE
    case SB_GETBORDERS:
        // The caller's array must hold three ints.
        if (auto* out = reinterpret_cast<int*>(lParam)) std::copy(kBorders.begin(), kBorders.end(), out);
        return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterStatusBarClass() {
    RegisterControlClass(STATUSCLASSNAMEW, ControlProc<StatusBar, Handle>, CS_DBLCLKS);
}

}  // namespace pf::comctl
