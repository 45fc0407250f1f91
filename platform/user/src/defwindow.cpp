// DefWindowProc: what a window does with a message its procedure passes on.
#include <algorithm>

#include "controls/scrollbar_nonclient.h"
#include "window_system.h"

namespace pf::user {

namespace {

// DefWindowProcW and DefWindowProcA keep Window::text in UTF-16 and convert only at their own
// boundary, for creation, set, get and length. They pass everything else to DefaultCommon.
// DefaultCommon derives the client rectangle from the non-client insets and hit-tests the classic
// frame, caption, menu and scroll bars. It turns non-client button presses into caption-button
// tracking, moving, system-menu commands or scroll-bar tracking, and forwards context-menu, wheel,
// activation and cursor questions from a child to its parent. Window fields are read under
// sys.lock, and each case shown releases the lock before sending a message or entering a loop.
// TrackUntilButtonUp is the modal loop shared by moving and caption buttons.
constexpr UINT kNoClientSize = 0x0800;
// Both are tested against WINDOWPOS::flags in WM_WINDOWPOSCHANGED; a set bit skips WM_MOVE or
// WM_SIZE.
constexpr UINT kNoClientMove = 0x1000;

// All rectangles are in window coordinates. The has flags say which ones were filled; the others
// stay empty, and PtInRect never matches them.
struct CaptionParts {
    RECT caption{}, sysMenu{}, close{}, maximize{}, minimize{};
    bool hasCaption = false, hasSysMenu = false, hasMinMax = false;
};

// Where the classic caption and its buttons are, in window coordinates.
CaptionParts CaptionPartsLocked(const Window* w) {
    CaptionParts parts;
    WindowSystem& sys = Sys();
    // Both bits of WS_CAPTION must be present; a window with only one of them gets no caption
    // parts.
    if ((w->style & WS_CAPTION) != WS_CAPTION) return parts;
    parts.hasCaption = true;
    RECT in = FrameInsets(w->style, w->exStyle);
    const int width = w->rect.right - w->rect.left;
    const bool tool = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
    const int height = tool ? sys.metrics[SM_CYSMCAPTION] : sys.metrics[SM_CYCAPTION];
    // The bottom stops one pixel short of top + height. For example, a top inset of 4 and a height
    // of 19 give y from 4 to 22.
    parts.caption = {in.left, in.top, width - in.right, in.top + height - 1};
    parts.hasSysMenu = (w->style & WS_SYSMENU) != 0;
    if (!parts.hasSysMenu) return parts;
    // Each button is 2 narrower and 4 shorter than the size metric, and sits 2 below the frame
    // top. Close is 2 from the caption's right end, maximize 2 left of close, and minimize touches
    // maximize. With a right end of 500 and bw 16 that gives close 482..498, maximize 464..480 and
    // minimize 448..464.
    const int bw = (tool ? sys.metrics[SM_CXSMSIZE] : sys.metrics[SM_CXSIZE]) - 2;
    const int bh = (tool ? sys.metrics[SM_CYSMSIZE] : sys.metrics[SM_CYSIZE]) - 4;
    const int top = in.top + 2;
    parts.close = {parts.caption.right - 2 - bw, top, parts.caption.right - 2, top + bh};
    // A tool window gets no system-menu rectangle.
    if (!tool) parts.sysMenu = {in.left + 1, in.top + 1, in.left + 1 + sys.metrics[SM_CXSMICON], in.top + 1 + sys.metrics[SM_CYSMICON]};
    parts.hasMinMax = !tool && (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    if (parts.hasMinMax) {
        parts.maximize = {parts.close.left - 2 - bw, top, parts.close.left - 2, top + bh};
        parts.minimize = {parts.maximize.left - bw, top, parts.maximize.left, top + bh};
    }
    return parts;
}

// HitTest takes sys.lock itself, so its callers must not hold it. The checks run in order: outside
// the window, client, minimized (all caption), frame, caption parts, menu, scroll bars, and
// finally border.
LRESULT HitTest(HWND hwnd, POINT screen) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) return HTNOWHERE;
    RECT wr = WindowRectOnScreenLocked(w);
    if (!PtInRect(&wr, screen)) return HTNOWHERE;
    RECT cr = ClientRectOnScreenLocked(w);
    if (PtInRect(&cr, screen)) return HTCLIENT;
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    POINT p{screen.x - wr.left, screen.y - wr.top};
    const int width = wr.right - wr.left, height = wr.bottom - wr.top;
    RECT frame = FrameInsets(w->style, w->exStyle);
    const bool inFrame = p.x < frame.left || p.y < frame.top || p.x >= width - frame.right || p.y >= height - frame.bottom;
    if (inFrame) {
        if (!(w->style & WS_THICKFRAME)) return HTBORDER;
        // The corner zones run SM_CXSIZE along each edge. With a corner of 18, a point 10 px from
        // the left on the top edge is HTTOPLEFT, while one 200 px in is HTTOP.
        const int corner = sys.metrics[SM_CXSIZE];
        const bool left = p.x < corner, right = p.x >= width - corner;
        const bool top = p.y < frame.top, bottom = p.y >= height - frame.bottom;
        if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (p.x < frame.left) return p.y < corner ? HTTOPLEFT : p.y >= height - corner ? HTBOTTOMLEFT : HTLEFT;
        return p.y < corner ? HTTOPRIGHT : p.y >= height - corner ? HTBOTTOMRIGHT : HTRIGHT;
    }
    CaptionParts parts = CaptionPartsLocked(w);
    if (parts.hasCaption && PtInRect(&parts.caption, p)) {
        if (parts.hasSysMenu) {
            if (PtInRect(&parts.close, p)) return HTCLOSE;
            if (parts.hasMinMax && PtInRect(&parts.maximize, p)) return HTMAXBUTTON;
            if (parts.hasMinMax && PtInRect(&parts.minimize, p)) return HTMINBUTTON;
            if (PtInRect(&parts.sysMenu, p)) return HTSYSMENU;
        }
        return HTCAPTION;
    }
    // The menu bar is any point above the client that is not in the caption, on a non-child window
    // with a menu.
    if (w->menu && !(w->style & WS_CHILD) && screen.y < cr.top) return HTMENU;
    // The vertical bar is tested first, so the corner box right of and below the client reads
    // HTVSCROLL.
    if ((w->style & WS_VSCROLL) && screen.x >= cr.right) return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && screen.y >= cr.bottom) return HTHSCROLL;
    return HTBORDER;
}

// The window follows the mouse from `start` (where the button went down) until it is released.
void MoveLoop(HWND hwnd, POINT start) {
    WindowSystem& sys = Sys();
    RECT r;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w || (w->style & WS_MAXIMIZE)) return;  // a maximized window stays where it is
        // The rectangle is copied so the lock is released before WM_ENTERSIZEMOVE is sent.
        r = w->rect;
    }
    Send(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    TrackUntilButtonUp(hwnd, [&](POINT p) {
        // Each step starts from the original rectangle plus the total mouse offset, so the offsets
        // never accumulate. WM_MOVING may change `moved` in place before it is applied.
        RECT moved = r;
        OffsetRect(&moved, p.x - start.x, p.y - start.y);
        Send(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&moved));
        SetWindowPos(hwnd, nullptr, moved.left, moved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
    // If the window was destroyed during the drag, WM_EXITSIZEMOVE is not sent.
    if (IsWindow(hwnd)) Send(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// A caption button acts when the button is released over it.
void TrackCaptionButton(HWND hwnd, LRESULT hit, UINT command) {
    // The release point is hit-tested again; releasing anywhere else does nothing, so dragging off
    // the button cancels it.
    POINT up = TrackUntilButtonUp(hwnd, [](POINT) {});
    if (IsWindow(hwnd) && HitTest(hwnd, up) == hit) Send(hwnd, WM_SYSCOMMAND, command, MAKELPARAM(up.x, up.y));
}

void ShowSystemMenu(HWND hwnd, POINT at) {
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (!menu) return;
    // TPM_RETURNCMD makes the chosen id the return value instead of a posted WM_COMMAND; 0 means
    // nothing was chosen.
    UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, at.x, at.y, 0, hwnd, nullptr));
    // lParam 0 means an SC_MOVE chosen here starts from GetMessagePos.
    if (command && IsWindow(hwnd)) Send(hwnd, WM_SYSCOMMAND, command, 0);
}

POINT SystemMenuPlace(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    RECT client;
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    // The result is the window's left edge plus the dialog-frame width, at the client's top in
    // screen coordinates, just below the caption.
    return {r.left + GetSystemMetrics(SM_CXDLGFRAME), origin.y};
}

LRESULT SysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // The low four bits are masked off; NcButtonDown ORs a hit code such as HTCAPTION into them.
    switch (wParam & 0xFFF0) {
    case SC_CLOSE: Send(hwnd, WM_CLOSE, 0, 0); return 0;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
    case SC_MOVE: {
        DWORD pos = GetMessagePos();
        // lParam 0 (from the menu) means starting from the last message's cursor position. A press
        // at screen (0,0) packs to 0 as well and takes the same path.
        POINT start = lParam ? POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} : POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
        MoveLoop(hwnd, start);
        return 0;
    }
    case SC_KEYMENU:
        // Only Alt+Space, sent with lParam ' ', opens the menu; other SC_KEYMENU keys do nothing
        // here.
        if (lParam == ' ') ShowSystemMenu(hwnd, SystemMenuPlace(hwnd));
        return 0;
    case SC_MOUSEMENU: ShowSystemMenu(hwnd, SystemMenuPlace(hwnd)); return 0;
    }
    return 0;
}

LRESULT NcButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam) {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (hit) {
    case HTCAPTION: {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        // A caption press moves only a window that is its own root or lacks WS_CHILD.
        if (top == hwnd || (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) == 0) Send(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        return 0;
    }
    case HTCLOSE: TrackCaptionButton(hwnd, HTCLOSE, SC_CLOSE); return 0;
    case HTMINBUTTON: TrackCaptionButton(hwnd, HTMINBUTTON, SC_MINIMIZE); return 0;
    case HTMAXBUTTON: TrackCaptionButton(hwnd, HTMAXBUTTON, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE); return 0;
    // The press is routed through WM_SYSCOMMAND, so the window procedure sees SC_MOUSEMENU before
    // the menu opens.
    case HTSYSMENU: Send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, lParam); return 0;
    case HTVSCROLL: TrackWindowScrollBar(hwnd, SB_VERT, pt); return 0;
    case HTHSCROLL: TrackWindowScrollBar(hwnd, SB_HORZ, pt); return 0;
    }
    return 0;
}

// The parts of DefWindowProc that are the same for both character sets.
LRESULT DefaultCommon(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowSystem& sys = Sys();
    switch (msg) {
    case WM_NCCALCSIZE: {
        // When wParam is nonzero, lParam is an NCCALCSIZE_PARAMS whose rgrc[0] holds the proposed
        // window rectangle; otherwise lParam is a bare RECT. Either is rewritten in place to the
        // client rectangle.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w || !r) return 0;
        if (w->style & WS_MINIMIZE) {
            // A minimized window gets an empty client at its top-left corner.
            r->right = r->left;
            r->bottom = r->top;
            return 0;
        }
        RECT in = NonClientInsets(w->style, w->exStyle, w->menu && !(w->style & WS_CHILD));
        r->left += in.left;
        r->top += in.top;
        // std::max keeps the rectangle from inverting. For a window 10 wide with insets 4 and 8,
        // left becomes 4 and right becomes max(4, 2) = 4, so the width is 0.
        r->right = std::max(r->left, r->right - in.right);
        r->bottom = std::max(r->top, r->bottom - in.bottom);
        return 0;
    }
    case WM_NCHITTEST: return HitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND: return SysCommand(hwnd, wParam, lParam);
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is the context code, meaning Alt is held; Alt+F4 closes the root
        // ancestor.
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            HWND top = GetAncestor(hwnd, GA_ROOT);
            Send(top ? top : hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCHAR:
        if (wParam == ' ' && (lParam & (1 << 29))) Send(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return 0;
    case WM_NCLBUTTONDOWN: return NcButtonDown(hwnd, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
        // A double click on the system-menu icon closes the window. On a scroll bar it acts as
        // another press; a caption double click does nothing here.
        if (wParam == HTSYSMENU) Send(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        if (wParam == HTVSCROLL || wParam == HTHSCROLL) return NcButtonDown(hwnd, wParam, lParam);
        return 0;
    case WM_NCRBUTTONUP:
        // A right release on the caption or icon opens the system menu at that screen point;
        // anywhere else becomes WM_CONTEXTMENU with the same point.
        if (wParam == HTCAPTION || wParam == HTSYSMENU) ShowSystemMenu(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        else Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // WM_CONTEXTMENU carries screen coordinates, so the client point is converted first.
        ClientToScreen(hwnd, &p);
        Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        // A child bubbles the message up to its parent; a top-level window answers 0.
        if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) return Send(GetParent(hwnd), msg, wParam, lParam);
        return 0;
    case WM_MOUSEACTIVATE:
        if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) {
            LRESULT r = Send(GetParent(hwnd), msg, wParam, lParam);
            // A nonzero answer from the parent wins; 0 falls back to MA_ACTIVATE.
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR: {
        if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)
            if (Send(GetParent(hwnd), msg, wParam, lParam)) return TRUE;
        HCURSOR cursor = LoadCursorW(nullptr, IDC_ARROW);
        // In the client area the cursor is the class cursor, and a null one leaves the current
        // cursor unchanged; elsewhere it is the arrow. TRUE is returned only for the client.
        if (LOWORD(lParam) == HTCLIENT) {
            std::lock_guard lk(sys.lock);
            Window* w = WindowLocked(hwnd);
            cursor = w ? w->cls->cursor : nullptr;
        }
        if (cursor) SetCursor(cursor);
        return LOWORD(lParam) == HTCLIENT ? TRUE : FALSE;
    }
    case WM_ACTIVATE:
        // A nonzero HIWORD means the window is minimized, so focus is taken only on activation
        // while not minimized.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
        return 0;
    case WM_NCACTIVATE:
        RedrawNonClient(hwnd, wParam != FALSE);
        return TRUE;
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        RECT client;
        bool iconic, zoomed;
        {
            std::lock_guard lk(sys.lock);
            Window* w = WindowLocked(hwnd);
            if (!w) return 0;
            client = w->client;
            iconic = (w->style & WS_MINIMIZE) != 0;
            zoomed = (w->style & WS_MAXIMIZE) != 0;
        }
        if (!(pos->flags & kNoClientMove)) Send(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
        if (!(pos->flags & kNoClientSize))
            Send(hwnd, WM_SIZE, iconic ? SIZE_MINIMIZED : zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 iconic ? 0 : MAKELPARAM(client.right - client.left, client.bottom - client.top));
        return 0;
    }
    case WM_SETICON: {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return 0;
        // Any wParam other than ICON_BIG sets the small icon; the old handle is returned and not
        // destroyed.
        HICON& slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        HICON old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w) return 0;
        if (wParam == ICON_BIG) return reinterpret_cast<LRESULT>(w->iconBig);
        if (wParam == ICON_SMALL) return reinterpret_cast<LRESULT>(w->iconSmall);
        // Other requests, such as ICON_SMALL2, get the small icon and fall back to the big one.
        return reinterpret_cast<LRESULT>(w->iconSmall ? w->iconSmall : w->iconBig);
    }
    case WM_ERASEBKGND: return DefaultEraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint validate the update region, so WM_PAINT is not generated again.
        if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCPAINT: PaintNonClient(hwnd, reinterpret_cast<HRGN>(wParam)); return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return DefaultControlColor(reinterpret_cast<HDC>(wParam), msg);
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
    // TRUE lets the session end, the icon open, or the device change go ahead.
    case WM_DEVICECHANGE: return TRUE;
    }
    return 0;
}

template <typename Char>
size_t Length(const Char* s) {
    // The count runs up to the first zero element, so s must be non-null and terminated.
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

}  // namespace pf::user

using namespace pf::user;

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowSystem& sys = Sys();
    switch (msg) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        std::lock_guard lk(sys.lock);
        // A resource-style name (IS_INTRESOURCE) is ignored and leaves the text as it was.
        if (Window* w = WindowLocked(hwnd); w && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT: {
        {
            std::lock_guard lk(sys.lock);
            Window* w = WindowLocked(hwnd);
            if (!w) return FALSE;
            // A null lParam clears the text.
            w->text = lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
        }
        RedrawCaption(hwnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        // A zero-size buffer gets nothing written and returns 0.
        if (!w || !lParam || wParam == 0) return 0;
        // wParam counts characters including the terminator. For text of 10 in a 5-character
        // buffer, 4 are copied, a zero is written after them, and 4 is returned.
        size_t n = std::min(w->text.size(), size_t(wParam) - 1);
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        std::copy_n(w->text.data(), n, out);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        // The length is counted in UTF-16 units.
        return w ? LRESULT(w->text.size()) : 0;
    }
    }
    return DefaultCommon(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowSystem& sys = Sys();
    switch (msg) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        std::lock_guard lk(sys.lock);
        if (Window* w = WindowLocked(hwnd); w && cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            w->text = Widen(cs->lpszName);
        return TRUE;
    }
    case WM_SETTEXT: {
        {
            std::lock_guard lk(sys.lock);
            Window* w = WindowLocked(hwnd);
            if (!w) return FALSE;
            w->text = Widen(reinterpret_cast<LPCSTR>(lParam));
        }
        RedrawCaption(hwnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        if (!w || !lParam || wParam == 0) return 0;
        // Both the clamp and the returned count are in bytes of the narrow form, not UTF-16 units.
        std::string narrow = Narrow(w->text);
        size_t n = std::min(narrow.size(), size_t(wParam) - 1);
        auto* out = reinterpret_cast<LPSTR>(lParam);
        std::copy_n(narrow.data(), n, out);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(hwnd);
        // The text is converted to report the narrow length in bytes.
        return w ? LRESULT(Narrow(w->text).size()) : 0;
    }
    }
    return DefaultCommon(hwnd, msg, wParam, lParam);
}

namespace pf::user {

// Runs a nested message loop with the mouse captured. Mouse moves to hwnd go only to onMove and
// are not dispatched. Any WM_LBUTTONUP ends the loop with its point, and Escape ends it with the
// last move point. Other messages are dispatched, and the loop stops if the window dies or loses
// capture.
POINT TrackUntilButtonUp(HWND hwnd, const std::function<void(POINT)>& onMove) {
    SetCapture(hwnd);
    POINT last;
    GetCursorPos(&last);
    MSG m;
    for (;;) {
        BOOL got = GetMessageW(&m, nullptr, 0, 0);
        if (got <= 0) {
            PostQuitMessage(int(m.wParam));  // the outer loop sees WM_QUIT too
            break;
        }
        if (m.message == WM_MOUSEMOVE && m.hwnd == hwnd) {
            // m.pt is in screen coordinates, as is the initial GetCursorPos value, so the returned
            // point is always in screen coordinates.
            last = m.pt;
            onMove(m.pt);
            continue;
        }
        if (m.message == WM_LBUTTONUP) {
            last = m.pt;
            break;
        }
        // Escape ends tracking without being dispatched.
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
        TranslateMessage(&m);
        DispatchMessageW(&m);
        if (!IsWindow(hwnd) || GetCapture() != hwnd) break;
    }
    if (IsWindow(hwnd) && GetCapture() == hwnd) ReleaseCapture();
    return last;
}

}  // namespace pf::user
