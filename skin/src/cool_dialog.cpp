// CCoolDialog: the skinned dialog with its cached background, own frame, skin propagation and
// anchor layout.
#include "CoolDialog.h"

// Draws a dialog's client area from one cached bitmap and copies it in on each WM_PAINT. The
// bitmap holds a flat fill or PaintGradient around the light point; on a top-level dialog with
// COOL_FLAG_OWNFRAME it also holds a rounded frame, the title and caption grooves. OnSkinChanged
// drops the bitmap, and size, display-depth, destroy and WM_COOL_* colour and style messages call
// it, so the next paint rebuilds. OnInitDialog copies colours and style from a parent that answers
// WM_COOL_GETCOLOR/GETSTYLE, can swap the system caption for its own caption band and buttons, and
// pushes the skin to the children. A static initialiser chains DialogBackground into
// g_coolDirectBackground so skinned children read the bitmap and its screen rectangle directly.
IMPLEMENT_DYNAMIC(CCoolDialog, CDialog)

BEGIN_MESSAGE_MAP(CCoolDialog, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_SETMESSAGESTRING, &CCoolDialog::OnSetMessageString)
    ON_COMMAND(COOL_ID_CLOSE, &CCoolDialog::OnCloseButton)
    ON_COMMAND(COOL_ID_MINIMIZE, &CCoolDialog::OnMinimizeButton)
END_MESSAGE_MAP()

// The direct route of skinned children to a skinned dialog's background (no messages, results
// not consulted).
extern BOOL (*g_coolDirectBackground)(CWnd* pParent, CBitmap** ppBitmap, RECT* pRect);

namespace {

// Whatever else joined the route before (the skinned page), asked for other parents.
BOOL (*g_nextDirectBackground)(CWnd* pParent, CBitmap** ppBitmap, RECT* pRect) = nullptr;

BOOL DialogBackground(CWnd* pParent, CBitmap** ppBitmap, RECT* pRect) {
    auto* dialog = dynamic_cast<CCoolDialog*>(pParent);
    // Only CCoolDialog parents are answered here. Other parents go to the function installed
    // before this one, or get FALSE if there was none. The bitmap handed out is null before the
    // first paint.
    if (!dialog) return g_nextDirectBackground ? g_nextDirectBackground(pParent, ppBitmap, pRect) : FALSE;
    dialog->GetBackgroundBitmap(ppBitmap);
    dialog->GetBackgroundRect(pRect);
    return TRUE;
}

// Runs during static initialisation of this file: it keeps whatever was installed before and puts
// DialogBackground in front of it, so the routes form a chain.
const bool g_directRoute = [] {
    g_nextDirectBackground = g_coolDirectBackground;
    g_coolDirectBackground = DialogBackground;
    return true;
}();

// Glyph rows, the leftmost pixel in the top bit of the first byte of each two-byte row.
const BYTE kCloseRows[8] = {0xC3, 0xE7, 0x7E, 0x3C, 0x3C, 0x7E, 0xE7, 0xC3};
const BYTE kMinimizeRows[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x7E, 0x7E, 0x00};

void MakeGlyph(CBitmap& glyph, const BYTE (&rows)[8]) {
    // Monochrome bitmap rows must be word-aligned, so each 8-pixel row takes two bytes: the row
    // byte goes first and the second byte stays zero.
    BYTE bits[16] = {};
    for (int i = 0; i < 8; ++i) bits[2 * i] = rows[i];
    // The old bitmap is deleted first, so a repeated call replaces the glyph instead of failing on
    // an existing object.
    glyph.DeleteObject();
    glyph.CreateBitmap(8, 8, 1, 1, bits);
}

// Visible tab-stop child buttons that show a centred bitmap; the own close and minimise buttons
// use them.
constexpr DWORD kOwnButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_BITMAP;  // 0x50010380

// One dimension of LayoutChildren: the new near and far edges for a parent extent `size`, the
// measured near distance, extent and far distance, and the anchors of both edges. A divisor of
// 0 leaves the dimension where it is (FALSE).
BOOL LayOut(int size, int nearDist, int extent, int farDist, bool nearAnchor, bool farAnchor, bool keep, int* pNear,
            int* pFar) {
    // Both edges anchored: each keeps its distance. Example: size 300, near 10, extent 100, far 40
    // gives 10 and 260.
    if (nearAnchor && farAnchor) {
        *pNear = nearDist;
        *pFar = size - farDist;
    } else if (nearAnchor) {
        *pNear = nearDist;
        // Near edge anchored: keep holds the extent (10 to 110). Otherwise the span is shared in
        // proportion: 10 + (290·100)/140 = 217.
        if (keep) {
            *pFar = nearDist + extent;
        } else {
            if (extent + farDist == 0) return FALSE;
            *pFar = nearDist + ((size - nearDist) * extent) / (extent + farDist);
        }
    } else if (farAnchor) {
        *pFar = size - farDist;
        // Far edge anchored: far = 260. Keep gives near = 160. Otherwise near = 260 −
        // (260·100)/110 = 24.
        if (keep) {
            *pNear = *pFar - extent;
        } else {
            if (nearDist + extent == 0) return FALSE;
            *pNear = *pFar - (*pFar * extent) / (nearDist + extent);
        }
    } else if (keep) {
        // No anchor, size kept: the spare room is split by the ratio of the two gaps. Example:
        // near 10, far 40 and 200 spare px give 40 to 140.
        if (nearDist + farDist == 0) return FALSE;
        *pNear = ((size - extent) * nearDist) / (nearDist + farDist);
        *pFar = *pNear + extent;
    } else {
        // No anchor, size not kept: everything scales by size/total. Example: total 150 gives
        // 3000/150 = 20 and 300 − 80 = 220.
        const int total = nearDist + extent + farDist;
        if (total == 0) return FALSE;
        *pNear = (size * nearDist) / total;
        *pFar = size - (farDist * size) / total;
    }
    return TRUE;
}

}  // namespace

CCoolDialog::CCoolDialog(CWnd* pParent)
    : m_nIDLastMessage(0), m_nIDTracking(0), m_pBkBitmap(nullptr), m_rcIcon{}, m_rcCaption{} {
    // Only the parent is stored; the template comes from the CDialog default constructor.
    m_pParentWnd = pParent;
}

#ifndef _UNICODE
CCoolDialog::CCoolDialog(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_nIDLastMessage(0), m_nIDTracking(0), m_pBkBitmap(nullptr), m_rcIcon{},
      m_rcCaption{} {
    m_pParentWnd = pParent;
}
#endif

CCoolDialog::~CCoolDialog() {
    delete m_pBkBitmap;
    m_pBkBitmap = nullptr;
}

// ---- Add-on overrides ----

BOOL CCoolDialog::SetAlpha(BYTE nAlpha) {
    // The alpha is kept even before the window exists, and OnInitDialog applies it later through
    // this call.
    m_nAlpha = nAlpha;
    if (!m_hWnd) return FALSE;
    if (IsTranslucent()) {
        if (!(GetExStyle() & WS_EX_LAYERED)) ModifyStyleEx(0, WS_EX_LAYERED);
        // With LWA_COLORKEY, pixels painted in COOL_TRANSPARENT_KEY become see-through; OnPaint's
        // translucent frame relies on this.
        m_pfnSetLayeredWindowAttributes(m_hWnd, COOL_TRANSPARENT_KEY, nAlpha, LWA_COLORKEY | LWA_ALPHA);
        return TRUE;
    }
    // Not translucent: the layered style is removed and the result is FALSE.
    ModifyStyleEx(WS_EX_LAYERED, 0);
    return FALSE;
}

BOOL CCoolDialog::GetBackgroundBitmap(CBitmap** ppBitmap) {
    if (!ppBitmap) return FALSE;
    *ppBitmap = m_pBkBitmap;
    return TRUE;
}

BOOL CCoolDialog::GetBackgroundRect(RECT* pRect) {
    if (!pRect || !m_hWnd) return FALSE;
    // Converted to screen coordinates, so a child can match its own screen rectangle against the
    // bitmap.
    GetClientRect(pRect);
    ClientToScreen(pRect);
    return TRUE;
}

void CCoolDialog::OnSkinChanged() {
    delete m_pBkBitmap;
    m_pBkBitmap = nullptr;
}

// ---- Initialisation and the own frame ----

BOOL CCoolDialog::OnInitDialog() {
    // The base runs first so the controls exist before the skin reaches them.
    CDialog::OnInitDialog();
    if (HWND parent = ::GetParent(m_hWnd)) {
        for (UINT index : {COOLCOLOR_BACKGROUND, COOLCOLOR_TEXT, COOLCOLOR_STATIC, COOLCOLOR_PEAK_LOW, COOLCOLOR_PEAK_HIGH}) {
            COLORREF cr = 0;
            // Each colour and the style are taken only when the parent returns non-zero, so a
            // parent that does not answer leaves the defaults.
            if (::SendMessage(parent, WM_COOL_GETCOLOR, index, reinterpret_cast<LPARAM>(&cr))) SetColor(index, cr);
        }
        DWORD style = 0;
        if (::SendMessage(parent, WM_COOL_GETSTYLE, 0, reinterpret_cast<LPARAM>(&style))) SetStyle(style);
    }
    HICON icon = CoolGetAppSmallIcon();
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    SetAlpha(m_nAlpha);
    // The own frame is made only for non-child dialogs with the flag set.
    if ((m_dwFlags & COOL_FLAG_OWNFRAME) && !(CWnd::GetStyle() & WS_CHILD)) MakeOwnFrame();
    PropagateSkin();
    return TRUE;
}

// Removes the system caption and frame and turns the window rectangle back into the former client
// area using the frames the old style had. It then grows the window 7 px on every side and 18 px
// more at the top, so the new client area has a 25-px band above the old contents.
void CCoolDialog::MakeOwnFrame() {
    CRect rc;
    GetWindowRect(&rc);
    const DWORD style = CWnd::GetStyle();
    if (style & WS_CAPTION) ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
    if (GetExStyle() & WS_EX_DLGMODALFRAME) ModifyStyleEx(WS_EX_DLGMODALFRAME, 0);
    // Back to the former client area, by the frames the style had.
    if ((style & WS_CAPTION) == WS_CAPTION) rc.top += ::GetSystemMetrics(SM_CYCAPTION);
    if (style & WS_DLGFRAME) rc.DeflateRect(::GetSystemMetrics(SM_CXDLGFRAME), ::GetSystemMetrics(SM_CYDLGFRAME));
    if (style & WS_BORDER) rc.DeflateRect(::GetSystemMetrics(SM_CXBORDER), ::GetSystemMetrics(SM_CYBORDER));
    if (style & WS_THICKFRAME) rc.DeflateRect(::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME));
    // Out again for the own frame: a 16-pixel caption band and 7 pixels all round.
    rc.top -= 18;
    rc.InflateRect(7, 7);
    MoveWindow(&rc, TRUE);
    // Each child moves 7 px right and 25 px (7 + 18) down, the new position of the former client
    // area's origin.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::SetWindowPos(child, nullptr, r.left + 7, r.top + 25, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    CRect client;
    GetClientRect(&client);
    // The close button is 16×16, 7 px in from the top and right edges.
    const CRect close(client.right - 23, client.top + 7, client.right - 7, client.top + 23);
    m_btnClose.Create(_T(""), kOwnButtonStyle, close, this, COOL_ID_CLOSE);
    MakeGlyph(m_bmpCloseGlyph, kCloseRows);
    m_btnClose.SetBitmap(static_cast<HBITMAP>(m_bmpCloseGlyph.m_hObject));
    if (style & WS_MINIMIZEBOX) {
        CRect minimize(close);
        // Minimise sits one button width plus 2 px to the left of close.
        minimize.OffsetRect(-(close.Width() + 2), 0);
        m_btnMinimize.Create(_T(""), kOwnButtonStyle, minimize, this, COOL_ID_MINIMIZE);
        MakeGlyph(m_bmpMinimizeGlyph, kMinimizeRows);
        m_btnMinimize.SetBitmap(static_cast<HBITMAP>(m_bmpMinimizeGlyph.m_hObject));
    }
    ComputeCaption(client);
    // Skipped when translucent: there the key-coloured band OnPaint draws is made see-through by
    // the layered window instead.
    if (!IsTranslucent()) {
        CRgn region;
        region.CreateRoundRectRgn(client.left + 3, client.top + 3, client.right - 3, client.bottom - 3, 3, 3);
        // The window system owns the region from here on.
        SetWindowRgn(static_cast<HRGN>(region.Detach()), TRUE);
    }
}

void CCoolDialog::ComputeCaption(const RECT& client) {
    const DWORD style = CWnd::GetStyle();
    // The caption band spans y 7 to 23. It starts after the icon when there is a system menu and
    // stops short of the button or buttons on the right.
    m_rcCaption.left = client.left + ((style & WS_SYSMENU) ? 23 : 7);
    m_rcCaption.top = client.top + 7;
    m_rcCaption.right = client.right - ((style & WS_MINIMIZEBOX) ? 43 : 25);
    m_rcCaption.bottom = client.top + 23;
    // Without WS_SYSMENU, m_rcIcon stays empty, so the hit test never reports HTSYSMENU.
    if (style & WS_SYSMENU) m_rcIcon = RECT{client.left + 7, client.top + 7, client.left + 23, client.top + 23};
}

// ---- Skin propagation and layout ----

void CCoolDialog::PropagateSkin() {
    if (!m_hWnd) return;
    CoolPropagateSkin(m_hWnd, *this);
}

void CCoolDialog::LayoutChildren() {
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        CoolAnchorInfo a{};
        // Only children that return exactly 1 and are already measured are moved. A dimension
        // whose LayOut returns FALSE keeps its current edges.
        if (::SendMessage(child, WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&a)) != 1) continue;
        if (a.dwFlags & COOL_ANCHOR_UNMEASURED) continue;
        RECT now;
        ::GetWindowRect(child, &now);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&now), 2);
        int left = now.left, right = now.right, top = now.top, bottom = now.bottom;
        int l, r, t, b;
        if (LayOut(client.Width(), a.nLeft, a.nWidth, a.nRight, a.dwFlags & COOL_ANCHOR_LEFT,
                   a.dwFlags & COOL_ANCHOR_RIGHT, a.dwFlags & COOL_ANCHOR_KEEPWIDTH, &l, &r)) {
            left = l;
            right = r;
        }
        if (LayOut(client.Height(), a.nTop, a.nHeight, a.nBottom, a.dwFlags & COOL_ANCHOR_TOP,
                   a.dwFlags & COOL_ANCHOR_BOTTOM, a.dwFlags & COOL_ANCHOR_KEEPHEIGHT, &t, &b)) {
            top = t;
            bottom = b;
        }
        ::MoveWindow(child, left, top, right - left, bottom - top, FALSE);
        ::InvalidateRect(child, nullptr, FALSE);
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---- Painting ----

BOOL CCoolDialog::OnEraseBkgnd(CDC*) { return TRUE; }

void CCoolDialog::OnPaint() {
    CRect client;
    GetClientRect(&client);
    m_dc.BeginPaint(this);
    if (IsIconic()) {
        m_dc.EndPaint();
        return;
    }
    const DWORD style = CWnd::GetStyle();
    const bool ownFrame = (m_dwFlags & COOL_FLAG_OWNFRAME) && !(style & WS_CHILD);
    // The bitmap is built once per skin change at client size, on a screen-compatible DC. It is
    // reused by each paint and by children through GetBackgroundBitmap.
    if (!m_pBkBitmap) {
        HWND desktop = ::GetDesktopWindow();
        HDC screen = ::GetDC(desktop);
        CDC screenDC;
        screenDC.Attach(screen);
        m_pBkBitmap = CoolMakeBitmap(&screenDC, client.Width(), client.Height());
        CCoolDC mem;
        if (m_pBkBitmap->m_hObject && mem.CreateCompatibleDC(&screenDC)) {
            CBitmap* old = mem.SelectObject(m_pBkBitmap);
            if (IsFlat())
                mem.FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
            else
                mem.PaintGradient(&client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT), &m_ptLight, 0);
            if (ownFrame) {
                // The key-coloured band framing a rounded region 3 px outside the client area
                // covers the outer edge and corners; SetAlpha's colour key makes it see-through.
                if (IsTranslucent()) {
                    CRgn outer;
                    outer.CreateRoundRectRgn(client.left - 3, client.top - 3, client.right + 3, client.bottom + 3, 8, 8);
                    CBrush key(COOL_TRANSPARENT_KEY);
                    mem.FrameRgn(&outer, &key, 7, 7);
                }
                CRgn inner;
                inner.CreateRoundRectRgn(client.left + 3, client.top + 3, client.right - 3, client.bottom - 3, 8, 8);
                CBrush shadow(Color(COOLCOLOR_SHADOW));
                mem.FrameRgn(&inner, &shadow, 1, 1);
                ComputeCaption(client);
                CString title;
                GetWindowText(title);
                CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
                CFont* oldFont = font && font->m_hObject ? mem.SelectObject(font) : nullptr;
                mem.SetBkMode(TRANSPARENT);
                CRect text(m_rcCaption.left + 2, client.top + 5, m_rcCaption.right, client.top + 23);
                // DT_CALCRECT only measures: text.right becomes the title's end, and the grooves
                // start 2 px after it.
                mem.DrawText(title, &text, DT_SINGLELINE | DT_CALCRECT);
                // Four grooves at offsets 9, 13, 17 and 21 from the top, reaching to the caption's
                // right edge.
                for (int i = 0, y = client.top + 9; i < 4; ++i, y += 4) {
                    CRect groove(text.right + 2, y, m_rcCaption.right, y - 1);
                    mem.Draw3dRect(&groove, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
                }
                mem.SetTextColor(Color(COOLCOLOR_TEXT));
                mem.DrawText(title, &text, DT_SINGLELINE);
                if (oldFont) mem.SelectObject(oldFont);
            }
            mem.SelectObject(old);
            mem.DeleteDC();
            m_pBkBitmap->Park(TRUE);
        }
        screenDC.Detach();
        ::ReleaseDC(desktop, screen);
    }
    m_pBkBitmap->Draw(&m_dc, 0, 0, 0, 0, 0, 0, 0, 0, SRCCOPY);
    // The icon is drawn over the copied bitmap on each paint instead of being cached in it.
    if (ownFrame && (style & WS_SYSMENU)) {
        if (HICON icon = GetIcon(FALSE))
            ::DrawIconEx(m_dc.m_hDC, m_rcIcon.left, m_rcIcon.top, icon, m_rcIcon.right - m_rcIcon.left,
                         m_rcIcon.bottom - m_rcIcon.top, 0, nullptr, DI_NORMAL);
    }
    m_dc.EndPaint();
    // The own buttons are invalidated after the background copy so they paint over it.
    if (m_btnClose.m_hWnd) m_btnClose.Invalidate(TRUE);
    if (m_btnMinimize.m_hWnd) m_btnMinimize.Invalidate(TRUE);
}

HCURSOR CCoolDialog::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(GetIcon(TRUE)); }

// ---- Hover texts and the own buttons ----

void CCoolDialog::GetMessageString(UINT nID, CString& rMessage) {
    TCHAR buffer[256] = {};
    AfxLoadString(nID, buffer, 256);
    // Keeps only the text before the first newline of the string resource, the status-bar part; a
    // missing resource leaves it empty.
    for (TCHAR* p = buffer; *p; ++p)
        if (*p == _T('\n')) {
            *p = 0;
            break;
        }
    rMessage = buffer;
}

// The status bar is looked up by AFX_IDW_STATUS_BAR among all descendants, not only direct
// children.
CWnd* CCoolDialog::GetMessageBar() { return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE); }

LRESULT CCoolDialog::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    const UINT last = m_nIDLastMessage;
    m_nFlags &= ~UINT(WF_NOPOPMSG);
    if (CWnd* bar = GetMessageBar()) {
        // Text passed in lParam wins over a resource ID in wParam; zero in both clears the bar.
        if (lParam) {
            bar->SetWindowText(reinterpret_cast<LPCTSTR>(lParam));
        } else if (wParam) {
            CString text;
            GetMessageString(UINT(wParam), text);
            bar->SetWindowText(text);
        } else {
            bar->SetWindowText(_T(""));
        }
    }
    m_nIDLastMessage = UINT(wParam);
    m_nIDTracking = UINT(wParam);
    // Returns the previous message ID, as WM_SETMESSAGESTRING expects.
    return LRESULT(last);
}

void CCoolDialog::OnCloseButton() { EndDialog(IDOK); }

void CCoolDialog::OnMinimizeButton() { ShowWindow(SW_MINIMIZE); }

// ---- Messages ----

LRESULT CCoolDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        OnSkinChanged();
        break;
    case WM_SIZE:
        // The bitmap matches the old client size, so it is dropped. LockWindowUpdate keeps the
        // child moves from drawing until the layout is done.
        OnSkinChanged();
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        ::LockWindowUpdate(m_hWnd);
        LayoutChildren();
        ::LockWindowUpdate(nullptr);
        break;
    case WM_DISPLAYCHANGE:
        if (m_pBkBitmap && m_pBkBitmap->GetBitsPerPixel() != int(wParam)) {
            OnSkinChanged();
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        break;
    case WM_NCHITTEST: {
        const LRESULT hit = CDialog::DefWindowProc(message, wParam, lParam);
        if (!(m_dwFlags & COOL_FLAG_OWNFRAME)) return hit;
        // The coordinates are screen coordinates, sign-extended through SHORT so positions on
        // monitors left of or above the primary stay negative.
        POINT p{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))};
        ::ScreenToClient(m_hWnd, &p);
        if (::PtInRect(&m_rcIcon, p)) return HTSYSMENU;
        // With the own frame, the icon acts as the system menu and the caption band as a caption
        // the user can drag the window by.
        if (::PtInRect(&m_rcCaption, p)) return HTCAPTION;
        return hit;
    }
    case WM_COOL_SETCOLOR:
        // Each setter applies the change and drops the bitmap so the next paint shows it. The
        // pointer messages return 0 when CoolPointerArgument rejects lParam.
        SetColor(UINT(wParam), COLORREF(lParam));
        OnSkinChanged();
        return 1;
    case WM_COOL_GETCOLOR:
        if (!CoolPointerArgument(lParam)) return 0;
        GetColor(UINT(wParam), reinterpret_cast<COLORREF*>(lParam));
        return 1;
    case WM_COOL_SETLIGHTPOS:
        if (!CoolPointerArgument(lParam)) return 0;
        SetLightPos(reinterpret_cast<const POINT*>(lParam));
        OnSkinChanged();
        return 1;
    case WM_COOL_SETSTYLE:
        SetStyle(DWORD(lParam));
        OnSkinChanged();
        return 1;
    case WM_COOL_GETSTYLE:
        if (!CoolPointerArgument(lParam)) return 0;
        CCoolAddOn::GetStyle(reinterpret_cast<DWORD*>(lParam));
        return 1;
    case WM_COOL_RESETCOLORS:
        ResetToSystemColors();
        OnSkinChanged();
        return 1;
    case WM_COOL_GETBKBITMAP:
        if (!CoolPointerArgument(lParam)) return 0;
        return GetBackgroundBitmap(reinterpret_cast<CBitmap**>(lParam));
    case WM_COOL_GETBKRECT:
        if (!CoolPointerArgument(lParam)) return 0;
        return GetBackgroundRect(reinterpret_cast<RECT*>(lParam));
    default:
        break;
    }
    return CDialog::DefWindowProc(message, wParam, lParam);
}
