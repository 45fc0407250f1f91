// CCoolComboBox: the closed combo box painted from the skin palette in two looks (normal and
// pressed), its list and edit field coloured, hover on window timer 666.
#include "CoolComboBox.h"

// Paints a closed combo box itself, over the stock control's painting. On WM_PAINT the stock
// WM_PAINT handling runs, then a composed bitmap the size of the client area gets a cached normal
// or pressed face, a focus ring and the selected item, and only the invalidated part is copied to
// the window. OnSkinChanged drops all three bitmaps whenever the style or display depth changes,
// and the next paint rebuilds them. Mouse movement starts a 100 ms window timer that stops itself
// and repaints once the cursor leaves the window rectangle. Focus, selection and enable changes go
// through QuietDefault, which wraps the default handling in CoolHiddenDefault and then
// invalidates.
IMPLEMENT_DYNAMIC(CCoolComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CCoolComboBox, CComboBox)
    ON_WM_CTLCOLOR()
    ON_WM_NCPAINT()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_NCMOUSEMOVE()
END_MESSAGE_MAP()

namespace {

// Nulls the pointer after deleting, so the `if (!m_pComposed)` test in OnPaint rebuilds the bitmap
// and a second call deletes nothing.
void DeleteBitmap(CCoolBitmap*& p) {
    delete p;
    p = nullptr;
}

}  // namespace

// m_dwLastStyle starts as DWORD(-1), so the first OnPaint compares the real style against it and
// runs OnSkinChanged before anything is built. All bitmaps start null and are created lazily
// during painting.
CCoolComboBox::CCoolComboBox()
    : m_bFocus(FALSE),
      m_bPressed(FALSE),
      m_nHoverTimer(0),
      m_dwLastStyle(DWORD(-1)),
      m_pComposed(nullptr),
      m_pPressed(nullptr),
      m_pNormal(nullptr),
      m_pListBrush(nullptr) {
    m_dwFlags &= ~DWORD(COOL_FLAG_VARIANT_MASK);
}

CCoolComboBox::~CCoolComboBox() {
    // The timer is killed only while a window handle still exists. OnSkinChanged then frees the
    // three face bitmaps.
    if (m_nHoverTimer && m_hWnd) ::KillTimer(m_hWnd, COOL_COMBO_HOVER_TIMER);
    m_nHoverTimer = 0;
    delete m_pListBrush;
    m_pListBrush = nullptr;
    OnSkinChanged();
}

BOOL CCoolComboBox::SetVariant(UINT nVariant) { return StoreVariant(nVariant, 1); }

// The base reset runs first, then the three cached bitmaps go. The next OnPaint recreates
// m_pComposed, and BuildLook draws the faces again.
void CCoolComboBox::OnSkinChanged() {
    CCoolAddOn::OnSkinChanged();
    DeleteBitmap(m_pComposed);
    DeleteBitmap(m_pPressed);
    DeleteBitmap(m_pNormal);
}

// Only edit and list-box colour requests are skinned: variant 1 gets the dark static background
// with bright static text, other variants the normal background and text. The previous brush is
// deleted and a new one made on each call because the returned handle must stay valid after the
// call returns. m_pListBrush owns it until the next call or the destructor.
HBRUSH CCoolComboBox::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor != CTLCOLOR_EDIT && nCtlColor != CTLCOLOR_LISTBOX) return CComboBox::OnCtlColor(pDC, pWnd, nCtlColor);
    const bool variant1 = GetVariant() == 1;
    const COLORREF back = variant1 ? Color(COOLCOLOR_STATIC_DARK) : Color(COOLCOLOR_BACKGROUND);
    const COLORREF text = variant1 ? Color(COOLCOLOR_STATIC_BRIGHT) : Color(COOLCOLOR_TEXT);
    delete m_pListBrush;
    m_pListBrush = new CBrush(back);
    pDC->SetTextColor(text);
    pDC->SetBkColor(back);
    return static_cast<HBRUSH>(m_pListBrush->m_hObject);
}

// Empty, so nothing is drawn in the nonclient area; the rings BuildLook draws inside the client
// rectangle take the border's place.
void CCoolComboBox::OnNcPaint() {}

// Draws one face through CoolBuildFace from the outside in: a flat or gradient field, sunken
// rings, one raised ring, a raised text rectangle, then a drop button SM_CXHTHUMB wide on its
// right. Example: when the larger edge metric is 2, rc starts 1 px in and no sunken ring is drawn.
// The raised ring lands 1 px in, and the text and button start 2 px in.
void CCoolComboBox::BuildLook(CCoolBitmap** ppLook, CDC* pDC, const CRect& client, BOOL bPressed) {
    CoolBuildFace(ppLook, pDC, client, [&](CDC* dc) {
        const bool variant1 = GetVariant() == 1;
        // A disabled box is drawn flat as well, so toggling WS_DISABLED must lead to a rebuild;
        // OnPaint does this through its style comparison.
        const bool flat = IsFlat() || (CWnd::GetStyle() & WS_DISABLED);
        const COLORREF flatColour = variant1 ? Color(COOLCOLOR_STATIC_DARK) : Color(COOLCOLOR_BACKGROUND);
        const int edge = ::GetSystemMetrics(SM_CXEDGE) > ::GetSystemMetrics(SM_CYEDGE) ? ::GetSystemMetrics(SM_CXEDGE)
                                                                                        : ::GetSystemMetrics(SM_CYEDGE);
        const int button = ::GetSystemMetrics(SM_CXHTHUMB);
        // The field.
        if (flat) {
            dc->FillSolidRect(&client, flatColour);
        } else if (variant1) {
            POINT centre = client.CenterPoint();
            CoolPaintGradient(dc, &client, Color(COOLCOLOR_STATIC_DARK), Color(COOLCOLOR_STATIC), &centre);
        } else if (bPressed) {
            CoolPaintGradient(dc, &client, Color(COOLCOLOR_BACKGROUND), Color(COOLCOLOR_LIGHT), &m_ptLight);
        } else {
            CoolPaintGradient(dc, &client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_BACKGROUND), &m_ptLight);
        }
        // The sunken rings and one raised ring.
        CRect rc(client);
        rc.DeflateRect(1, 1);
        // Runs edge - 2 times, one pixel inward each time, so thicker system edges give more
        // sunken rings.
        for (int i = 0; i < edge - 2; ++i) {
            dc->Draw3dRect(&rc, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
            rc.DeflateRect(1, 1);
        }
        dc->Draw3dRect(&rc, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
        rc.DeflateRect(1, 1);
        // The text area and the drop button beside it.
        CRect text(rc);
        // The text area gives up the button's width on its right, and the drop button takes
        // exactly that strip at the same height.
        text.right -= button;
        dc->Draw3dRect(&text, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
        CRect drop(text.right, text.top, text.right + button, text.bottom);
        // The button gets edge raised rings, a background-coloured border, and then, 2 px further
        // in, a gradient centred on itself. The pressed face uses the lighter static pair.
        for (int i = 0; i < edge; ++i) {
            dc->Draw3dRect(&drop, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
            drop.DeflateRect(1, 1);
        }
        dc->FillSolidRect(&drop, Color(COOLCOLOR_BACKGROUND));
        drop.DeflateRect(2, 2);
        if (flat) {
            dc->FillSolidRect(&drop, flatColour);
        } else {
            POINT centre = drop.CenterPoint();
            if (bPressed)
                CoolPaintGradient(dc, &drop, Color(COOLCOLOR_STATIC), Color(COOLCOLOR_STATIC_BRIGHT), &centre);
            else
                CoolPaintGradient(dc, &drop, Color(COOLCOLOR_STATIC_DARK), Color(COOLCOLOR_STATIC), &centre);
        }
    });
}

void CCoolComboBox::OnPaint() {
    if (!(CWnd::GetStyle() & WS_VISIBLE)) return;
    MeasureAnchor(m_hWnd);
    CRect client;
    GetClientRect(&client);
    HDC hdc = ::GetDC(m_hWnd);
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    CDC windowDC;
    windowDC.Attach(hdc);
    const DWORD style = CWnd::GetStyle();
    // Any style change, such as WS_DISABLED being toggled, drops the faces built for the old
    // style.
    if (style != m_dwLastStyle) {
        m_dwLastStyle = style;
        OnSkinChanged();
    }
    if (!m_pComposed) m_pComposed = CoolMakeBitmap(&windowDC, client.Width(), client.Height());
    // The release of a press that opened the list goes to the list: the button's state tells.
    if (m_bPressed && ::GetKeyState(VK_LBUTTON) >= 0) m_bPressed = FALSE;
    CCoolDC mem;
    // If the bitmap cannot be restored or has no handle, or the memory DC fails, the stock paint
    // still runs. In that case no skin drawing happens and nothing is copied to the window.
    const bool composed = m_pComposed->Restore() && m_pComposed->m_hObject && mem.CreateCompatibleDC(&windowDC);
    CBitmap* oldBitmap = composed ? mem.SelectObject(m_pComposed) : nullptr;
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    // The control's font goes into the memory DC so DrawText matches the stock text. The old font
    // is put back later only if this selection happened.
    CFont* oldFont = composed && font && font->m_hObject ? mem.SelectObject(font) : nullptr;
    CComboBox::DefWindowProc(WM_PAINT, 0, 0);
    if (composed) {
        // Both faces are built on each paint, so going from normal to pressed only switches which
        // one CoolDrawFace draws.
        BuildLook(&m_pNormal, &mem, client, FALSE);
        BuildLook(&m_pPressed, &mem, client, TRUE);
        CoolDrawFace(m_bPressed ? m_pPressed : m_pNormal, &mem);
        // A focused box gets a bright static ring; otherwise the client edge is drawn sunken in
        // shadow and light.
        if (m_bFocus)
            mem.Draw3dRect(&client, Color(COOLCOLOR_STATIC_BRIGHT), Color(COOLCOLOR_STATIC));
        else
            mem.Draw3dRect(&client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
        CRect item(client);
        item.DeflateRect(1, 1);
        // The item rectangle leaves out the drop button, using the same SM_CXHTHUMB width
        // BuildLook uses.
        item.right -= ::GetSystemMetrics(SM_CXHTHUMB);
        const bool variant1 = GetVariant() == 1;
        const bool disabled = (style & WS_DISABLED) != 0;
        // For owner-draw styles a DRAWITEMSTRUCT for the current selection is built against the
        // memory DC, and DrawItem is called directly. With no selection, GetCurSel gives CB_ERR,
        // so itemID becomes UINT(-1).
        if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = UINT(GetDlgCtrlID());
            const int selection = GetCurSel();
            dis.itemID = UINT(selection);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = ODS_DEFAULT;
            dis.hwndItem = m_hWnd;
            dis.hDC = mem.m_hDC;
            dis.rcItem = item;
            dis.itemData = ULONG_PTR(SendMessage(CB_GETITEMDATA, WPARAM(selection)));
            DrawItem(&dis);
        } else if (GetCount() > 0) {
            TCHAR text[256] = {};
            GetWindowText(text, 256);
            mem.SetBkMode(TRANSPARENT);
            const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
            // The emboss puts a light copy 1 px up-left and a shadow copy 1 px down-right, and the
            // main text is drawn over both. Variant 1 never embosses.
            if (!variant1 && IsEmbossed()) {
                CRect up(item), down(item);
                up.OffsetRect(-1, -1);
                down.OffsetRect(1, 1);
                mem.SetTextColor(Color(COOLCOLOR_LIGHT));
                mem.DrawText(text, -1, &up, format);
                mem.SetTextColor(Color(COOLCOLOR_SHADOW));
                mem.DrawText(text, -1, &down, format);
            }
            COLORREF colour;
            // Variant 1 uses the static palette. Otherwise the text is disabled-coloured, hot
            // while the hover timer runs (m_nHoverTimer non-zero), or plain.
            if (variant1)
                colour = disabled ? Color(COOLCOLOR_STATIC) : Color(COOLCOLOR_STATIC_BRIGHT);
            else
                colour = disabled ? Color(COOLCOLOR_TEXT_DISABLED)
                                  : m_nHoverTimer ? Color(COOLCOLOR_TEXT_HOT) : Color(COOLCOLOR_TEXT);
            mem.SetTextColor(colour);
            mem.DrawText(text, -1, &item, format);
        }
        // The composed bitmap is the size of the client area, so the paint rectangle's client
        // coordinates address it directly, and only that part is copied.
        const RECT& u = ps.rcPaint;
        windowDC.BitBlt(u.left, u.top, u.right - u.left, u.bottom - u.top, &mem, u.left, u.top, SRCCOPY);
        if (oldFont) mem.SelectObject(oldFont);
        mem.SelectObject(oldBitmap);
        mem.DeleteDC();
        m_pComposed->Park(TRUE);
    }
    // Detaching keeps the CDC destructor away from hdc, which ReleaseDC frees below.
    windowDC.Detach();
    ::EndPaint(m_hWnd, &ps);
    ::ReleaseDC(m_hWnd, hdc);
}

void CCoolComboBox::OnLButtonDown(UINT nFlags, CPoint point) {
    // OnPaint also clears this flag whenever the left button is found up, because the matching
    // button-up may go to the dropped list instead.
    m_bPressed = TRUE;
    CComboBox::OnLButtonDown(nFlags, point);
}

void CCoolComboBox::OnLButtonUp(UINT nFlags, CPoint point) {
    m_bPressed = FALSE;
    CComboBox::OnLButtonUp(nFlags, point);
}

// ---- Hover ----

void CALLBACK CoolComboTimerProc(HWND hWnd, UINT, UINT_PTR nIDEvent, DWORD) {
    // Acts only for windows in MFC's permanent map that are CCoolComboBox objects; ticks for any
    // other window are ignored.
    if (auto* combo = dynamic_cast<CCoolComboBox*>(CWnd::FromHandlePermanent(hWnd))) combo->OnHoverTimer(nIDEvent);
}

void CCoolComboBox::StartHover() {
    // Returns at once while hovering, so repeated mouse moves neither restart the timer nor send
    // the enter notice again.
    if (m_nHoverTimer) return;
    // A window timer: it dies with the window and cannot be mistaken for another control's.
    m_nHoverTimer = ::SetTimer(m_hWnd, COOL_COMBO_HOVER_TIMER, 100, CoolComboTimerProc);
    // Repaints so OnPaint picks the hot text colour now that m_nHoverTimer is set.
    Invalidate(TRUE);
    SendHoverEnter(m_hWnd);
}

void CCoolComboBox::OnMouseMove(UINT nFlags, CPoint point) {
    StartHover();
    CComboBox::OnMouseMove(nFlags, point);
}

void CCoolComboBox::OnNcMouseMove(UINT nHitTest, CPoint point) {
    StartHover();
    CComboBox::OnNcMouseMove(nHitTest, point);
}

// On each 100 ms tick, the window rectangle and GetCursorPos are both in screen coordinates. While
// the cursor is inside, nothing changes.
void CCoolComboBox::OnHoverTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != COOL_COMBO_HOVER_TIMER) return;
    POINT cursor;
    ::GetCursorPos(&cursor);
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    if (::PtInRect(&r, cursor)) return;
    ::KillTimer(m_hWnd, COOL_COMBO_HOVER_TIMER);
    // Zeroing this makes the next paint use the normal text colour and lets StartHover run again.
    m_nHoverTimer = 0;
    Invalidate(TRUE);
    SendHoverLeave();
}

// ---- Messages ----

LRESULT CCoolComboBox::QuietDefault(UINT message, WPARAM wParam, LPARAM lParam) {
    // Invalidates only if the box was visible before the call and the window still exists after
    // the default handling.
    const bool visible = (CWnd::GetStyle() & WS_VISIBLE) != 0;
    LRESULT result = CoolHiddenDefault(m_hWnd, [&] { return CComboBox::DefWindowProc(message, wParam, lParam); });
    if (visible && ::IsWindow(m_hWnd)) ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return result;
}

LRESULT CCoolComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Messages that HandleSkinMessage answers return its result and never reach the stock control.
    if (HandleSkinMessage(message, wParam, lParam, &result)) return result;
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // m_bFocus decides which ring OnPaint draws around the client area.
        m_bFocus = message == WM_SETFOCUS;
        return QuietDefault(message, wParam, lParam);
    case WM_COMMAND:
        if (HIWORD(wParam) == 1) return QuietDefault(message, wParam, lParam);
        break;
    case CB_SELECTSTRING:
    case CB_SETCURSEL:
    // The stock combo box repaints itself when it is enabled or disabled.
    case WM_ENABLE:
        return QuietDefault(message, wParam, lParam);
    case WM_DISPLAYCHANGE:
        // For WM_DISPLAYCHANGE, wParam carries the new bits per pixel. The cached bitmaps are
        // dropped only when the composed bitmap's depth no longer matches.
        if (m_pComposed && m_pComposed->GetBitsPerPixel() != int(wParam)) {
            OnSkinChanged();
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        break;
    default:
        break;
    }
    return CComboBox::DefWindowProc(message, wParam, lParam);
}
