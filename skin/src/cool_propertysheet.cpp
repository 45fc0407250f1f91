// CCoolPropertySheet: the skinned sheet with its cached background, skinned tab control and
// buttons, own frame, skin propagation to its pages and children, and the tray icon.
#include "CoolPropertySheet.h"

IMPLEMENT_DYNCREATE(CCoolPropertySheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CCoolPropertySheet, CPropertySheet)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SETMESSAGESTRING, &CCoolPropertySheet::OnSetMessageString)
    ON_MESSAGE(WM_COOL_TRAYNOTIFY, &CCoolPropertySheet::OnTrayNotify)
    ON_COMMAND(COOL_ID_CLOSE, &CCoolPropertySheet::OnCloseButton)
    ON_COMMAND(COOL_ID_MINIMIZE, &CCoolPropertySheet::OnMinimizeButton)
END_MESSAGE_MAP()

namespace {

// A sheet without a caption bar is dragged by the free part of its tab row, which the tab
// control reports here.
BOOL SheetCaption(CWnd* pSheet, const RECT* pStrip) {
    // Stored as m_rcCaption, which WM_NCHITTEST reports as HTCAPTION when the own frame is on.
    // Returns FALSE for a null strip or a window that is not a skinned sheet.
    auto* sheet = dynamic_cast<CCoolPropertySheet*>(pSheet);
    if (!sheet || !pStrip) return FALSE;
    sheet->m_rcCaption = *pStrip;
    return TRUE;
}

// Runs during static initialisation. Unlike the page's route, it replaces any earlier value
// instead of chaining to it.
const bool g_captionRoute = [] {
    g_coolSheetCaption = SheetCaption;
    return true;
}();

// Glyph rows, the leftmost pixel in the top bit of the first byte of each two-byte row.
const BYTE kCloseRows[8] = {0xC3, 0xE7, 0x7E, 0x3C, 0x3C, 0x7E, 0xE7, 0xC3};
const BYTE kMinimizeRows[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x7E, 0x7E, 0x00};

// Monochrome bitmap rows are padded to 16 bits, so each 8-pixel row goes into the first byte of
// its pair and the second byte stays zero. An earlier glyph is deleted first, so calling again
// replaces it.
void MakeGlyph(CBitmap& glyph, const BYTE (&rows)[8]) {
    BYTE bits[16] = {};
    for (int i = 0; i < 8; ++i) bits[2 * i] = rows[i];
    glyph.DeleteObject();
    glyph.CreateBitmap(8, 8, 1, 1, bits);
}

constexpr DWORD kOwnButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_BITMAP;  // 0x50010380

// The standard buttons, in the order they are moved below an own caption bar.
constexpr UINT kStandardButtons[] = {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP};
// These are moved below the caption bar only in a wizard.
constexpr UINT kWizardButtons[] = {ID_WIZNEXT, ID_WIZBACK, ID_WIZFINISH};

HFONT FontHandle(CFont* font) { return font ? static_cast<HFONT>(font->m_hObject) : nullptr; }

}  // namespace

CCoolPropertySheet::CCoolPropertySheet()
    : m_pBkBitmap(nullptr), m_bTrayIcon(FALSE), m_nTrayMenu(COOL_NO_TRAY_MENU), m_nid{}, m_nIDLastMessage(0),
      m_nIDTracking(0), m_rcIcon{}, m_rcCaption{}, m_hTrayIcon(nullptr) {}

CCoolPropertySheet::~CCoolPropertySheet() {
    delete m_pBkBitmap;
    m_pBkBitmap = nullptr;
}

// ---- Add-on overrides ----

BOOL CCoolPropertySheet::SetAlpha(BYTE nAlpha) {
    // The alpha is kept even without a window, so OnInitDialog's call applies it later. When
    // translucent, the window is layered with both a colour key and the alpha, so the key-coloured
    // band OnPaint draws along the own frame becomes see-through. Otherwise the layered style
    // comes off and FALSE is returned.
    m_nAlpha = nAlpha;
    if (!m_hWnd) return FALSE;
    if (IsTranslucent()) {
        if (!(GetExStyle() & WS_EX_LAYERED)) ModifyStyleEx(0, WS_EX_LAYERED);
        m_pfnSetLayeredWindowAttributes(m_hWnd, COOL_TRANSPARENT_KEY, nAlpha, LWA_COLORKEY | LWA_ALPHA);
        return TRUE;
    }
    ModifyStyleEx(WS_EX_LAYERED, 0);
    return FALSE;
}

// Hands out the cached pointer, still owned by the sheet. It is null before the first paint and
// after OnSkinChanged.
BOOL CCoolPropertySheet::GetBackgroundBitmap(CBitmap** ppBitmap) {
    if (!ppBitmap) return FALSE;
    *ppBitmap = m_pBkBitmap;
    return TRUE;
}

BOOL CCoolPropertySheet::GetBackgroundRect(RECT* pRect) {
    if (!pRect || !m_hWnd) return FALSE;
    // The client rectangle, returned in screen coordinates.
    GetClientRect(pRect);
    ClientToScreen(pRect);
    return TRUE;
}

// Only the cached background is freed. The next OnPaint rebuilds it, and pages draw nothing until
// then.
void CCoolPropertySheet::OnSkinChanged() {
    delete m_pBkBitmap;
    m_pBkBitmap = nullptr;
}

// ---- Initialisation ----

BOOL CCoolPropertySheet::OnInitDialog() {
    // Only non-wizard sheets have a tab row. The m_hWnd test keeps a second call from subclassing
    // twice.
    if (!IsWizard() && !m_tabCtrl.m_hWnd) m_tabCtrl.SubclassDlgItem(AFX_IDC_TAB_CONTROL, this);
    const BOOL result = CPropertySheet::OnInitDialog();
    // Clips the pages and buttons out of the sheet's own painting.
    ModifyStyle(0, WS_CLIPCHILDREN);
    // As in a page, colours and style come from the parent only where it answers non-zero.
    if (HWND parent = ::GetParent(m_hWnd)) {
        for (UINT index : {COOLCOLOR_BACKGROUND, COOLCOLOR_TEXT, COOLCOLOR_STATIC, COOLCOLOR_PEAK_LOW, COOLCOLOR_PEAK_HIGH}) {
            COLORREF cr = 0;
            if (::SendMessage(parent, WM_COOL_GETCOLOR, index, reinterpret_cast<LPARAM>(&cr))) SetColor(index, cr);
        }
        DWORD style = 0;
        if (::SendMessage(parent, WM_COOL_GETSTYLE, 0, reinterpret_cast<LPARAM>(&style))) SetStyle(style);
    }
    // Each standard button present becomes its skinned counterpart; the wizard's three follow only
    // for wizards.
    ReplaceButton(IDCANCEL, m_btnCancel);
    ReplaceButton(ID_APPLY_NOW, m_btnApply);
    ReplaceButton(IDOK, m_btnOK);
    ReplaceButton(IDHELP, m_btnHelp);
    if (IsWizard()) {
        ReplaceButton(ID_WIZNEXT, m_btnNext);
        ReplaceButton(ID_WIZBACK, m_btnBack);
        ReplaceButton(ID_WIZFINISH, m_btnFinish);
    }
    HICON icon = CoolGetAppSmallIcon();
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    if (HFONT font = FontHandle(m_pNormalFont)) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetAlpha(m_nAlpha);
    // The own frame is made only for a top-level sheet; a child sheet keeps the frame it has.
    if ((m_dwFlags & COOL_FLAG_OWNFRAME) && !(CWnd::GetStyle() & WS_CHILD)) MakeOwnFrame();
    PropagateSkin();
    // The library's font changes the height of the tab row: the current page again into the
    // tab control's display area.
    if (!IsWizard()) SetActivePage(GetActiveIndex());
    // A tray icon asked for before the window existed is added now.
    if (m_bTrayIcon) AddTrayIcon();
    return result;
}

// A standard button of the sheet becomes a skinned button with the same place, text, id, type and
// enabled state. It keeps the keyboard's ways to it: its tab stop, its group and its place in the
// tab order, and the focus when it had it.
void CCoolPropertySheet::ReplaceButton(UINT nID, CCoolButton& button) {
    HWND old = ::GetDlgItem(m_hWnd, int(nID));
    // Nothing happens when the button is missing or has already been replaced.
    if (!old || button.m_hWnd) return;
    RECT r;
    ::GetWindowRect(old, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    CString text;
    CWnd::FromHandle(old)->GetWindowText(text);
    const DWORD style = DWORD(::GetWindowLong(old, GWL_STYLE));
    const UINT type = style & 0xFF;
    // EnableWindow returns nonzero when the window was disabled, so enabling it reads the old
    // state just before the old button is destroyed.
    const BOOL wasDisabled = ::EnableWindow(old, TRUE);
    const bool hadFocus = ::GetFocus() == old;
    // The new button is placed after the old one's previous sibling, or at the top when it had
    // none, which restores its place in the tab order.
    HWND before = ::GetWindow(old, GW_HWNDPREV);
    ::DestroyWindow(old);
    // Created hidden; visibility is decided below, once style, font and enabled state are in
    // place.
    if (!button.Create(text, WS_CHILD | (style & (WS_TABSTOP | WS_GROUP)), r, this, nID)) return;
    ::SetWindowPos(button.m_hWnd, before ? before : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    // The old style's low byte carries the button type, so e.g. a default push button stays one.
    button.SendMessage(BM_SETSTYLE, type, FALSE);
    if (HFONT font = FontHandle(m_pNormalFont)) button.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    button.EnableWindow(!wasDisabled);
    // A wizard shows and hides its own buttons as its pages ask (Finish shares Next's place), so
    // there they keep the visibility they had; the buttons a standard sheet hid come back.
    if (!IsWizard() || (style & WS_VISIBLE)) button.ShowWindow(SW_SHOW);
    if (hadFocus) button.SetFocus();
}

// Strips the system frame and shrinks the window rectangle back to the former client area. It then
// grows the rectangle by an 18-px caption bar and, for a modal frame, by 7 px on every side.
// Finally children are moved down and the own buttons are made.
void CCoolPropertySheet::MakeOwnFrame() {
    CRect rc;
    GetWindowRect(&rc);
    const DWORD style = CWnd::GetStyle(), exStyle = GetExStyle();
    ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
    ModifyStyleEx(WS_EX_DLGMODALFRAME, 0);
    // Back to the former client area, by the frames the styles had.
    if ((style & WS_CAPTION) == WS_CAPTION) rc.top += ::GetSystemMetrics(SM_CYCAPTION);
    if (style & WS_DLGFRAME) rc.DeflateRect(::GetSystemMetrics(SM_CXDLGFRAME), ::GetSystemMetrics(SM_CYDLGFRAME));
    if (style & WS_BORDER) rc.DeflateRect(::GetSystemMetrics(SM_CXBORDER), ::GetSystemMetrics(SM_CYBORDER));
    if (style & WS_THICKFRAME) rc.DeflateRect(::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME));
    if (exStyle & WS_EX_DLGMODALFRAME)
        rc.DeflateRect(::GetSystemMetrics(SM_CXDLGFRAME), ::GetSystemMetrics(SM_CYDLGFRAME));
    const bool captionBar = !(m_dwFlags & COOL_FLAG_NOCAPTION);
    // E.g. if SM_CYCAPTION is 23, the top moves down 23 and back up 18, so the own frame is 5 px
    // shorter there.
    if (captionBar) rc.top -= 18;
    if (exStyle & WS_EX_DLGMODALFRAME) rc.InflateRect(7, 7);
    MoveWindow(&rc, TRUE);
    CRect client;
    GetClientRect(&client);
    if (captionBar) {
        const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
        // The tab row goes to (7,25), below the caption bar, and the buttons move 20 px down from
        // their current places.
        if (HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL)) ::SetWindowPos(tab, nullptr, 7, 25, 0, 0, flags);
        auto moveDown = [&](UINT id) {
            HWND button = ::GetDlgItem(m_hWnd, int(id));
            if (!button) return;
            RECT r;
            ::GetWindowRect(button, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            ::SetWindowPos(button, nullptr, r.left, r.top + 20, 0, 0, flags);
        };
        for (UINT id : kStandardButtons) moveDown(id);
        if (IsWizard())
            for (UINT id : kWizardButtons) moveDown(id);
        // The own buttons sit in the caption bar; without one they have no place.
        const CRect close(client.right - 23, client.top + 7, client.right - 7, client.top + 23);
        // The close button is 16x16, 7 px in from the right and the top; e.g. a client width of
        // 400 gives 377 to 393.
        m_btnClose.Create(_T(""), kOwnButtonStyle, close, this, COOL_ID_CLOSE);
        MakeGlyph(m_bmpCloseGlyph, kCloseRows);
        m_btnClose.SetBitmap(static_cast<HBITMAP>(m_bmpCloseGlyph.m_hObject));
        if (style & WS_MINIMIZEBOX) {
            CRect minimize(close);
            // The minimize button sits one button width plus 2 px further left, e.g. 359 to 375.
            minimize.OffsetRect(-(close.Width() + 2), 0);
            m_btnMinimize.Create(_T(""), kOwnButtonStyle, minimize, this, COOL_ID_MINIMIZE);
            MakeGlyph(m_bmpMinimizeGlyph, kMinimizeRows);
            m_btnMinimize.SetBitmap(static_cast<HBITMAP>(m_bmpMinimizeGlyph.m_hObject));
        }
        ComputeCaption(client);
    }
    // A translucent sheet gets no window region; its rounded shape comes from the key-coloured
    // band in OnPaint.
    if (!IsTranslucent()) {
        CRgn region;
        region.CreateRoundRectRgn(client.left + 3, client.top + 3, client.right - 3, client.bottom - 3, 8, 8);
        // The window system owns the region from here on.
        SetWindowRgn(static_cast<HRGN>(region.Detach()), TRUE);
    }
    // The current page into the moved tab control.
    SetActivePage(GetActiveIndex());
}

// The drag strip runs from 7 to 23 px down. It starts 23 px in when WS_SYSMENU puts the icon at 7
// to 23, otherwise 7, and stops 43 px from the right with WS_MINIMIZEBOX, otherwise 25. E.g. width
// 400 with both styles gives 23 to 357. Without WS_SYSMENU, m_rcIcon keeps its earlier value.
void CCoolPropertySheet::ComputeCaption(const RECT& client) {
    const DWORD style = CWnd::GetStyle();
    m_rcCaption.left = client.left + ((style & WS_SYSMENU) ? 23 : 7);
    m_rcCaption.top = client.top + 7;
    m_rcCaption.right = client.right - ((style & WS_MINIMIZEBOX) ? 43 : 25);
    m_rcCaption.bottom = client.top + 23;
    if (style & WS_SYSMENU) m_rcIcon = RECT{client.left + 7, client.top + 7, client.left + 23, client.top + 23};
}

// ---- Skin propagation and pages ----

void CCoolPropertySheet::PropagateSkin() {
    if (!m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    // An empty client area returns before the pages are touched as well.
    if (client.IsRectEmpty()) return;
    const DWORD style = CCoolAddOn::GetStyle(nullptr);
    POINT light;
    GetLightPos(&light);
    for (int i = 0; i < GetPageCount(); ++i) {
        // Pages that are not skinned are skipped. Colours and style are set on the page objects
        // even before their windows exist, while the light and the pages' own propagation need a
        // window.
        auto* page = dynamic_cast<CCoolPropertyPage*>(GetPage(i));
        if (!page) continue;
        for (UINT c = 0; c < COOLCOLOR_COUNT; ++c) page->SetColor(c, Color(c));
        if (page->m_hWnd) {
            // The light is mapped from the sheet's client coordinates to the page's.
            POINT pageLight = light;
            ::MapWindowPoints(m_hWnd, page->m_hWnd, &pageLight, 1);
            page->SetLightPos(&pageLight);
            page->PropagateSkin();
        }
        page->SetStyle(style);
        if (page->m_hWnd) page->Invalidate(TRUE);
    }
    const int cx = client.Width(), cy = client.Height();
    const HFONT font = FontHandle(m_pNormalFont);
    // Then every direct child of the sheet, with the light mapped to its rectangle. The font is
    // sent even when the sheet has none, as a null handle.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        for (UINT c = 0; c < COOLCOLOR_COUNT; ++c) ::SendMessage(child, WM_COOL_SETCOLOR, c, LPARAM(Color(c)));
        RECT r;
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        POINT mapped = CoolMapLight(light, r, cx, cy);
        ::SendMessage(child, WM_COOL_SETLIGHTPOS, 0, reinterpret_cast<LPARAM>(&mapped));
        ::SendMessage(child, WM_COOL_SETSTYLE, 0, LPARAM(style));
        ::SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        ::InvalidateRect(child, nullptr, TRUE);
    }
}

void CCoolPropertySheet::RefreshPages() {
    if (!m_hWnd) return;
    for (int i = 0; i < GetPageCount(); ++i) {
        auto* page = dynamic_cast<CCoolPropertyPage*>(GetPage(i));
        if (page && page->m_hWnd) page->RefreshPage();
    }
}

// ---- Painting ----

BOOL CCoolPropertySheet::OnEraseBkgnd(CDC*) { return TRUE; }

// The cached background is built once on a screen-compatible bitmap and kept until OnSkinChanged
// frees it. Each paint then copies it, draws the icon and invalidates the own buttons.
void CCoolPropertySheet::OnPaint() {
    CRect client;
    GetClientRect(&client);
    m_dc.BeginPaint(this);
    // A minimized sheet paints nothing.
    if (IsIconic()) {
        m_dc.EndPaint();
        return;
    }
    const DWORD style = CWnd::GetStyle();
    const bool ownFrame = (m_dwFlags & COOL_FLAG_OWNFRAME) && !(style & WS_CHILD);
    const bool title = ownFrame && !(m_dwFlags & COOL_FLAG_NOCAPTION);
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
                // A 7-px key-coloured band along the inside of a rounded region 3 px larger than
                // the client area covers the square corners; SetAlpha's colour key makes it
                // see-through.
                if (IsTranslucent()) {
                    CRgn outer;
                    outer.CreateRoundRectRgn(client.left - 3, client.top - 3, client.right + 3, client.bottom + 3, 8, 8);
                    CBrush key(COOL_TRANSPARENT_KEY);
                    mem.FrameRgn(&outer, &key, 7, 7);
                }
                // The 1-px shadow outline follows the same rounded rectangle as MakeOwnFrame's
                // window region.
                CRgn inner;
                inner.CreateRoundRectRgn(client.left + 3, client.top + 3, client.right - 3, client.bottom - 3, 8, 8);
                CBrush shadow(Color(COOLCOLOR_SHADOW));
                mem.FrameRgn(&inner, &shadow, 1, 1);
            }
            // The caption text is baked into the bitmap, which is why WM_SETTEXT frees it.
            if (title) {
                ComputeCaption(client);
                CString text;
                GetWindowText(text);
                CFont* oldFont = m_pBoldFont && m_pBoldFont->m_hObject ? mem.SelectObject(m_pBoldFont) : nullptr;
                mem.SetBkMode(TRANSPARENT);
                CRect measured(m_rcCaption.left + 2, client.top + 5, m_rcCaption.right, client.top + 23);
                // DT_CALCRECT only measures, shrinking the rectangle to the text so the grooves
                // can start 4 px after it.
                mem.DrawText(text, &measured, DT_SINGLELINE | DT_CALCRECT);
                // Four grooves, 4 px apart starting 9 px below the top, fill the rest of the
                // strip.
                for (int i = 0, y = client.top + 9; i < 4; ++i, y += 4) {
                    CRect groove(measured.right + 4, y, m_rcCaption.right, y - 1);
                    mem.Draw3dRect(&groove, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
                }
                mem.SetTextColor(Color(COOLCOLOR_TEXT));
                mem.DrawText(text, &measured, DT_SINGLELINE);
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
    if (title && (style & WS_SYSMENU)) {
        if (HICON icon = GetIcon(FALSE))
            ::DrawIconEx(m_dc.m_hDC, m_rcIcon.left, m_rcIcon.top, icon, m_rcIcon.right - m_rcIcon.left,
                         m_rcIcon.bottom - m_rcIcon.top, 0, nullptr, DI_NORMAL);
    }
    m_dc.EndPaint();
    // The own buttons repaint after the sheet, so they show over the new background.
    if (m_btnClose.m_hWnd) m_btnClose.Invalidate(TRUE);
    if (m_btnMinimize.m_hWnd) m_btnMinimize.Invalidate(TRUE);
}

// ---- Hover texts and the own buttons ----

void CCoolPropertySheet::GetMessageString(UINT nID, CString& rMessage) {
    // Loads at most 255 characters and keeps only the text before the first newline; a missing
    // string leaves the buffer empty.
    TCHAR buffer[256] = {};
    AfxLoadString(nID, buffer, 256);
    for (TCHAR* p = buffer; *p; ++p)
        if (*p == _T('\n')) {
            *p = 0;
            break;
        }
    rMessage = buffer;
}

CWnd* CCoolPropertySheet::GetMessageBar() { return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE); }

LRESULT CCoolPropertySheet::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    const UINT last = m_nIDLastMessage;
    m_nFlags &= ~UINT(WF_NOPOPMSG);
    if (CWnd* bar = GetMessageBar()) {
        // A text in lParam comes first, then a string id in wParam; with neither, the bar is
        // cleared.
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
    // Returns the id that was shown before this call.
    return LRESULT(last);
}

void CCoolPropertySheet::OnCloseButton() {
    // With a tray icon, the close button hides the sheet instead of ending it with IDOK.
    if (m_bTrayIcon)
        ShowWindow(SW_HIDE);
    else
        EndDialog(IDOK);
}

void CCoolPropertySheet::OnMinimizeButton() { ShowWindow(SW_MINIMIZE); }

// ---- Tray icon ----

void CCoolPropertySheet::SetTrayIcon(HICON hIcon, UINT nMenuID) {
    // Only the first call counts until RemoveTrayIcon clears the flag. Before the window exists
    // the icon is only stored, and OnInitDialog adds it.
    if (m_bTrayIcon) return;
    m_bTrayIcon = TRUE;
    m_hTrayIcon = hIcon;
    m_nTrayMenu = nMenuID;
    if (m_hWnd) AddTrayIcon();
}

void CCoolPropertySheet::AddTrayIcon() {
    // The whole structure is reset first. The shell then sends WM_COOL_TRAYNOTIFY with
    // COOL_TRAY_ICON_ID as wParam, which OnTrayNotify checks.
    m_nid = NOTIFYICONDATAW{};
    m_nid.cbSize = sizeof(NOTIFYICONDATAW);
    m_nid.hWnd = m_hWnd;
    m_nid.uID = COOL_TRAY_ICON_ID;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nid.uCallbackMessage = WM_COOL_TRAYNOTIFY;
    m_nid.hIcon = m_hTrayIcon;
    // The tip: the window's text as it is now, at most 63 characters.
    ::GetWindowTextW(m_hWnd, m_nid.szTip, 64);
    ::Shell_NotifyIconW(NIM_ADD, &m_nid);
}

BOOL CCoolPropertySheet::RemoveTrayIcon() {
    const BOOL result = ::Shell_NotifyIconW(NIM_DELETE, &m_nid);
    // The flag clears whether or not the shell removed the icon.
    m_bTrayIcon = FALSE;
    return result;
}

void CCoolPropertySheet::ShowTrayMenu(int x, int y) {
    LPCTSTR name = MAKEINTRESOURCE(m_nTrayMenu);
    // Shows the first submenu of the menu resource; a loaded menu is destroyed afterwards either
    // way.
    HMENU menu = ::LoadMenu(AfxFindResourceHandle(name, RT_MENU), name);
    if (!menu) return;
    if (HMENU popup = ::GetSubMenu(menu, 0)) {
        // The menu closes on a click elsewhere only when its owner is in the foreground, and the
        // posted message makes the next menu open at once.
        ::SetForegroundWindow(m_hWnd);
        ::TrackPopupMenu(popup, TPM_LEFTBUTTON, x, y, 0, m_hWnd, nullptr);
        ::PostMessage(m_hWnd, WM_NULL, 0, 0);
    }
    ::DestroyMenu(menu);
}

LRESULT CCoolPropertySheet::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
    // Notifications for any other icon id are ignored.
    if (wParam != COOL_TRAY_ICON_ID) return 0;
    switch (UINT(lParam)) {
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
        // A right-click or the context-menu key opens the menu at the cursor when a menu is set; a
        // double click restores the sheet.
        if (m_nTrayMenu != COOL_NO_TRAY_MENU) {
            POINT p{0, 0};
            ::GetCursorPos(&p);
            ShowTrayMenu(p.x, p.y);
        }
        break;
    case WM_LBUTTONDBLCLK:
        RestoreFromTray();
        break;
    default:
        break;
    }
    return 0;
}

// Back to the front from the tray: restored, brought above everything for a moment, and told it
// is the active window of the active application.
void CCoolPropertySheet::RestoreFromTray() {
    // Made topmost briefly so it comes above other windows, then set back to not topmost at the
    // end.
    ShowWindow(SW_RESTORE);
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, flags);
    CWinApp* app = AfxGetApp();
    // Uses the application's thread id when it has one, otherwise the calling thread's.
    const DWORD thread = app && app->m_nThreadID ? app->m_nThreadID : ::GetCurrentThreadId();
    PostMessage(WM_NCACTIVATE, TRUE, 0);
    PostMessage(WM_ACTIVATEAPP, TRUE, LPARAM(thread));
    PostMessage(WM_NCACTIVATE, TRUE, 0);
    PostMessage(WM_ACTIVATETOPLEVEL, TRUE, LPARAM(thread));
    SetActiveWindow();
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
}

void CCoolPropertySheet::OnDestroy() {
    CPropertySheet::OnDestroy();
    // The tray icon names this window, so it is removed while the window is going away.
    if (m_bTrayIcon) RemoveTrayIcon();
}

// ---- Messages ----

LRESULT CCoolPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // With the tray icon on, closing the sheet (the close box, the system menu, Alt+F4) hides it.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE && m_bTrayIcon) {
        ShowWindow(SW_HIDE);
        // Returns before the message map, so no other handler sees the close.
        return 1;
    }
    return CPropertySheet::WindowProc(message, wParam, lParam);
}

LRESULT CCoolPropertySheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Unlike in OnPaint, the flag alone decides here, without the WS_CHILD test.
    const bool ownFrame = (m_dwFlags & COOL_FLAG_OWNFRAME) != 0;
    switch (message) {
    case WM_SIZE:
        OnSkinChanged();
        break;
    case WM_SETTEXT: {
        // The frame is repainted after the base has stored the new text, since the caption is
        // drawn from that text.
        const LRESULT result = CPropertySheet::DefWindowProc(message, wParam, lParam);
        if (ownFrame) {
            OnSkinChanged();
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        return result;
    }
    case WM_DISPLAYCHANGE:
        if (m_pBkBitmap && m_pBkBitmap->GetBitsPerPixel() != int(wParam)) {
            OnSkinChanged();
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        break;
    case WM_NCHITTEST: {
        const LRESULT hit = CPropertySheet::DefWindowProc(message, wParam, lParam);
        if (!ownFrame) return hit;
        // Screen coordinates are signed, e.g. on a monitor to the left of or above the primary
        // one.
        POINT p{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))};
        ::ScreenToClient(m_hWnd, &p);
        // Both rectangles are in client coordinates. The icon wins over the caption strip, so a
        // click on it opens the system menu and a drag on the strip moves the window.
        if (::PtInRect(&m_rcIcon, p)) return HTSYSMENU;
        if (::PtInRect(&m_rcCaption, p)) return HTCAPTION;
        return hit;
    }
    case WM_NCACTIVATE: {
        const LRESULT result = CPropertySheet::DefWindowProc(message, wParam, lParam);
        if (ownFrame) ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return result;
    }
    case WM_SYSCOMMAND:
        // The same hide as in WindowProc, for a close that reaches default processing.
        if ((wParam & 0xFFF0) == SC_CLOSE && m_bTrayIcon) {
            ShowWindow(SW_HIDE);
            return 0;
        }
        break;
    // Set messages here free the cached background without invalidating or propagating.
    case WM_COOL_SETCOLOR:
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
    return CPropertySheet::DefWindowProc(message, wParam, lParam);
}
