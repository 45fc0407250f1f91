// CCoolListCtrl: the stock list view's painting captured off-screen and keyed over the skin.
#include "CoolListCtrl.h"

IMPLEMENT_DYNAMIC(CCoolListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CCoolListCtrl, CListCtrl)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_NOTIFY_REFLECT_EX(LVN_DELETEALLITEMS, &CCoolListCtrl::OnItemsDeleted)
    ON_NOTIFY_REFLECT_EX(LVN_DELETEITEM, &CCoolListCtrl::OnItemsDeleted)
    ON_NOTIFY_REFLECT_EX(LVN_INSERTITEM, &CCoolListCtrl::OnItemInserted)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CCoolListCtrl::CCoolListCtrl()
    : m_pBmpBack(nullptr), m_pBmpList(nullptr), m_bFocus(FALSE), m_bErase(FALSE), m_dwLastStyle(DWORD(-1)) {}

CCoolListCtrl::~CCoolListCtrl() { OnSkinChanged(); }

void CCoolListCtrl::OnSkinChanged() {
    CCoolAddOn::OnSkinChanged();
    delete m_pBmpBack;
    m_pBmpBack = nullptr;
    delete m_pBmpList;
    m_pBmpList = nullptr;
}

BOOL CCoolListCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

// Sets m_bErase so the next paint clears the list bitmap to the key colour, which removes the area
// left by removed rows from the cached pixels. Returning FALSE lets the parent get the
// notification too.
BOOL CCoolListCtrl::OnItemsDeleted(NMHDR*, LRESULT* pResult) {
    m_bErase = TRUE;
    *pResult = 0;
    return FALSE;
}

BOOL CCoolListCtrl::OnItemInserted(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    return FALSE;
}

void CCoolListCtrl::OnSize(UINT, int, int) {
    // The scroll bars are drawn again after every size change.
    ::EnableScrollBar(m_hWnd, SB_BOTH, ESB_DISABLE_BOTH);
    ::EnableScrollBar(m_hWnd, SB_BOTH, ESB_ENABLE_BOTH);
    Default();
}

// Returns whether any colour differed. Disabled gives a button-face background with
// COOLCOLOR_STATIC text; enabled gives a COOLCOLOR_STATIC background with bright text. List and
// text backgrounds get the same colour, which OnPaint then uses as its key, so both drop out
// together.
bool CCoolListCtrl::PushColours() {
    const bool disabled = (CWnd::GetStyle() & WS_DISABLED) != 0;
    const COLORREF bk = disabled ? ::GetSysColor(COLOR_BTNFACE) : Color(COOLCOLOR_STATIC);
    const COLORREF text = Color(disabled ? COOLCOLOR_STATIC : COOLCOLOR_STATIC_BRIGHT);
    bool changed = false;
    if (GetBkColor() != bk) {
        SetBkColor(bk);
        changed = true;
    }
    if (GetTextBkColor() != bk) {
        SetTextBkColor(bk);
        changed = true;
    }
    if (GetTextColor() != text) {
        SetTextColor(text);
        changed = true;
    }
    return changed;
}

void CCoolListCtrl::OnPaint() {
    CCoolPaintDC dc(this);
    MeasureAnchor(m_hWnd);
    const DWORD style = CWnd::GetStyle();
    // m_dwLastStyle starts at DWORD(-1), so the first paint frees the bitmaps. A later change of
    // style, e.g. becoming disabled, does the same, since the background depends on WS_DISABLED.
    if (style != m_dwLastStyle) {
        m_dwLastStyle = style;
        OnSkinChanged();
    }
    // The paint has begun: what the colour changes invalidated is painted now.
    if (PushColours()) ::ValidateRect(m_hWnd, nullptr);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) return;

    if (!m_pBmpBack) {
        m_pBmpBack = CoolMakeBitmap(&dc, client.Width(), client.Height());
        CCoolDC mem;
        if (m_pBmpBack->m_hObject && mem.CreateCompatibleDC(&dc)) {
            CBitmap* old = mem.SelectObject(m_pBmpBack);
            if (IsFlat()) {
                mem.FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
            } else if (style & WS_DISABLED) {
                mem.FillSolidRect(&client, Color(COOLCOLOR_STATIC_DARK));
            } else {
                POINT centre = client.CenterPoint();
                mem.PaintGradient(&client, Color(COOLCOLOR_STATIC_DARK), Color(COOLCOLOR_STATIC), &centre, 0);
            }
            mem.SelectObject(old);
            m_pBmpBack->Park(TRUE);
        }
    }
    if (m_pBmpList && (m_pBmpList->GetWidth() != client.Width() || m_pBmpList->GetHeight() != client.Height())) {
        delete m_pBmpList;
        m_pBmpList = nullptr;
    }
    // A new bitmap holds undefined pixels, so it is cleared before its first use.
    if (!m_pBmpList) {
        m_pBmpList = CoolMakeBitmap(&dc, client.Width(), client.Height());
        m_bErase = TRUE;
    }
    m_pBmpList->Restore();
    // The key here is the list's background colour, not COOL_TRANSPARENT_KEY. When the list is
    // enabled, every COOLCOLOR_STATIC pixel it paints shows the skin.
    const COLORREF key = GetBkColor();
    if (m_pBmpList->m_hObject) {
        CDC mem;
        if (mem.CreateCompatibleDC(&dc)) {
            CBitmap* old = mem.SelectObject(m_pBmpList);
            mem.SetBkColor(key);
            if (m_bErase) {
                mem.FillSolidRect(&client, key);
                m_bErase = FALSE;
            }
            // Unless m_bErase was set, the stock paint lands on the previous frame's pixels.
            CWnd::DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(mem.m_hDC), 0);
            if (GetItemCount() > 0) {
                CRect row;
                // Client height modulo row height is the strip below the last whole row. E.g. with
                // a client 100 px high and rows 17 px tall, 100 % 17 = 15, so rows 85 to 100 are
                // cleared to the key.
                if (GetItemRect(0, &row, LVIR_BOUNDS) && row.Height() > 0) {
                    // The part below the last whole row.
                    CRect band(client.left, client.bottom - client.Height() % row.Height(), client.right, client.bottom);
                    mem.FillSolidRect(&band, key);
                }
            }
            mem.SelectObject(old);
        }
    }
    if (m_pBmpBack && m_pBmpBack->HasImage()) {
        const int w = m_pBmpBack->GetWidth(), h = m_pBmpBack->GetHeight();
        m_pBmpBack->Draw(&dc, 0, 0, client.Width(), client.Height(), 0, 0, w, h, SRCCOPY);
    }
    // Drawn before the list layer, lighter while focused.
    const COLORREF frame = Color(m_bFocus ? COOLCOLOR_STATIC_LIGHT : COOLCOLOR_STATIC_DARK);
    dc.Draw3dRect(&client, frame, frame);
    m_pBmpList->DrawTransparent(&dc, 0, 0, key);
}

LRESULT CCoolListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Unlike the edit, skin handling runs only for messages not listed here, so WM_COOL_SETCOLOR
    // is taken by SetColor and never reaches HandleSkinMessage.
    switch (message) {
    case WM_SIZE:
        OnSkinChanged();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        result = CWnd::DefWindowProc(message, wParam, lParam);
        m_bFocus = message == WM_SETFOCUS;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return result;
    case WM_DISPLAYCHANGE:
        // Compared against the background bitmap's depth; wParam is the new bits per pixel.
        if (m_pBmpBack && m_pBmpBack->GetBitsPerPixel() != int(wParam)) {
            OnSkinChanged();
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        break;
    case WM_KEYDOWN:
    case WM_HSCROLL:
    case WM_VSCROLL:
    // Keys, scrolling and the wheel mark the whole control for a repaint, then fall through to the
    // stock handling.
    case WM_MOUSEWHEEL:
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        break;
    case WM_COOL_SETCOLOR:
        SetColor(UINT(wParam), COLORREF(lParam));
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return 1;
    default:
        if (HandleSkinMessage(message, wParam, lParam, &result)) return result;
        break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
