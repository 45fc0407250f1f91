// CCoolStatusBarCtrl and CCoolTabCtrl: the status bar and the tab strip painted from the skin.
#include "CoolTabCtrl.h"

// When set, this is called with the sheet and its drag strip in sheet coordinates; when null, the
// strip is only drawn.
PFN_CoolSheetCaption g_coolSheetCaption = nullptr;

IMPLEMENT_DYNAMIC(CCoolStatusBarCtrl, CStatusBarCtrl)

BEGIN_MESSAGE_MAP(CCoolStatusBarCtrl, CStatusBarCtrl)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(CCoolTabCtrl, CTabCtrl)

BEGIN_MESSAGE_MAP(CCoolTabCtrl, CTabCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_NOTIFY_REFLECT_EX(TCN_SELCHANGING, &CCoolTabCtrl::OnSelChanging)
END_MESSAGE_MAP()

namespace {

// The skin messages both controls pass to the add-on (the layout record only to the tab strip).
bool IsSkinOperation(UINT message) {
    return message == WM_COOL_SETCOLOR || message == WM_COOL_GETCOLOR || message == WM_COOL_SETLIGHTPOS ||
           message == WM_COOL_SETSTYLE || message == WM_COOL_GETSTYLE;
}

// Flat skins fill with the background colour; others get a gradient from shadow to the given
// palette entry around the add-on's light point.
void FillBackground(CCoolAddOn& addOn, CDC* dc, const CRect& r, UINT light) {
    if (addOn.IsFlat())
        dc->FillSolidRect(&r, addOn.Color(COOLCOLOR_BACKGROUND));
    else
        CoolPaintGradient(dc, &r, addOn.Color(COOLCOLOR_SHADOW), addOn.Color(light), &addOn.m_ptLight);
}

void Ring(CDC* dc, const CRect& r, COLORREF topLeft, COLORREF bottomRight) { dc->Draw3dRect(&r, topLeft, bottomRight); }

}  // namespace

// ---- Status bar ----

CCoolStatusBarCtrl::CCoolStatusBarCtrl() : m_pBkImage(nullptr) { m_dwFlags &= ~DWORD(COOL_FLAG_VARIANT_MASK); }

// OnSkinChanged frees the cached background.
CCoolStatusBarCtrl::~CCoolStatusBarCtrl() { OnSkinChanged(); }

void CCoolStatusBarCtrl::OnSkinChanged() {
    CCoolAddOn::OnSkinChanged();
    delete m_pBkImage;
    m_pBkImage = nullptr;
}

BOOL CCoolStatusBarCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CCoolStatusBarCtrl::OnPaint() {
    CCoolPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The background face is built once at client size and reused until a size change or destroy
    // drops it.
    if (!m_pBkImage) {
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        m_pBkImage = CoolMakeBitmap(&dc, client.Width(), client.Height());
        CCoolDC mem;
        if (m_pBkImage->m_hObject && mem.CreateCompatibleDC(&dc)) {
            CBitmap* old = mem.SelectObject(m_pBkImage);
            FillBackground(*this, &mem, client, COOLCOLOR_BACKGROUND);
            mem.SelectObject(old);
            m_pBkImage->Park(TRUE);
        }
    }
    CoolDrawFace(m_pBkImage, &dc);

    // SB_GETPARTS with no buffer returns the part count; the second call fills each part's right
    // edge.
    const int n = int(SendMessage(SB_GETPARTS, 0, 0));
    if (n <= 0) return;
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    CFont* oldFont = font && font->m_hObject ? dc.SelectObject(font) : nullptr;
    CArray<int, int> rights;
    rights.SetSize(n);
    SendMessage(SB_GETPARTS, WPARAM(n), reinterpret_cast<LPARAM>(rights.GetData()));
    const BOOL disabled = !IsWindowEnabled();
    int left = client.left;
    for (int i = 0; i < n; ++i) {
        // A right edge of -1 stretches the part to the client's right side.
        const int right = rights[i] == -1 ? client.right : rights[i];
        // The high word of SB_GETTEXTLENGTH holds the part's drawing type. Owner-drawn parts get
        // neither text nor frame here.
        const UINT type = HIWORD(SendMessage(SB_GETTEXTLENGTH, WPARAM(i), 0));
        if (!(type & SBT_OWNERDRAW)) {
            CString text = GetText(i);
            if (!text.IsEmpty()) {
                dc.SetBkMode(TRANSPARENT);
                dc.SetTextColor(Color(disabled ? COOLCOLOR_TEXT_DISABLED : COOLCOLOR_TEXT));
                CRect r(left + 3, client.top + 2, right - 2, client.bottom - 3);
                dc.DrawText(text, &r, DT_VCENTER | DT_SINGLELINE);
            }
            const CRect frame(left + 1, client.top + 1, right - 1, client.bottom - 1);
            // Type 0 gets a sunken ring; any other type without SBT_NOBORDERS gets a raised one.
            if (type == 0)
                Ring(&dc, frame, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
            else if (!(type & SBT_NOBORDERS))
                Ring(&dc, frame, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
        }
        left = right;
    }
    if (oldFont) dc.SelectObject(oldFont);
}

LRESULT CCoolStatusBarCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Resize or destroy drops the cached face so the next paint rebuilds it.
    if (message == WM_DESTROY || message == WM_SIZE) OnSkinChanged();
    if (IsSkinOperation(message)) {
        LRESULT ignored = 0;
        // Skin messages are answered 0 and never reach the stock status bar.
        HandleSkinMessage(message, wParam, lParam, &ignored, FALSE);
        return 0;
    }
    return CStatusBarCtrl::DefWindowProc(message, wParam, lParam);
}

// ---- Tab strip ----

CCoolTabCtrl::CCoolTabCtrl() : m_nmKillActive{}, m_pMemDC(nullptr), m_pImage(nullptr), m_pOldBitmap(nullptr) {}

CCoolTabCtrl::~CCoolTabCtrl() {
    OnSkinChanged();
    // OnSkinChanged frees the memory DC and image; the disabled-tab list is emptied here.
    m_arrDisabled.RemoveAll();
}

// The original bitmap is selected back before the DC is deleted, so the image is no longer
// selected when it is freed.
void CCoolTabCtrl::OnSkinChanged() {
    CCoolAddOn::OnSkinChanged();
    if (!m_pMemDC) return;
    if (m_hOldBitmap) ::SelectObject(m_pMemDC->GetSafeHdc(), m_hOldBitmap);
    delete m_pMemDC;
    delete m_pImage;
    m_pMemDC = nullptr;
    m_pImage = nullptr;
    m_pOldBitmap = nullptr;
    m_hOldBitmap = nullptr;
}

BOOL CCoolTabCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CCoolTabCtrl::OnMouseMove(UINT, CPoint) { Default(); }

// Out-of-range tabs count as disabled. For a listed tab, pIndex receives its position in
// m_arrDisabled.
BOOL CCoolTabCtrl::IsTabEnabled(int nTab, int* pIndex) {
    if (nTab < 0 || nTab >= int(SendMessage(TCM_GETITEMCOUNT))) return FALSE;
    for (INT_PTR i = 0; i < m_arrDisabled.GetSize(); ++i) {
        if (m_arrDisabled[i] == DWORD(nTab)) {
            if (pIndex) *pIndex = int(i);
            return FALSE;
        }
    }
    return TRUE;
}

// Only a property-sheet parent is asked. The current page gets PSN_KILLACTIVE, and a nonzero reply
// keeps it active. With no current page, the sheet reselects nActive and the change is refused.
BOOL CCoolTabCtrl::CanLeavePage(int nActive) {
    CWnd* parent = GetParent();
    if (!parent || !parent->IsKindOf(RUNTIME_CLASS(CPropertySheet))) return TRUE;
    auto* sheet = static_cast<CPropertySheet*>(parent);
    if (nActive == -1) nActive = sheet->GetActiveIndex();
    HWND page = reinterpret_cast<HWND>(sheet->SendMessage(PSM_GETCURRENTPAGEHWND));
    if (!page) {
        if (nActive != -1) sheet->SetActivePage(nActive);
        return FALSE;
    }
    const int id = sheet->GetDlgCtrlID();
    m_nmKillActive.hwndFrom = sheet->m_hWnd;
    m_nmKillActive.idFrom = UINT_PTR(id);
    m_nmKillActive.code = UINT(PSN_KILLACTIVE);
    return ::SendMessage(page, WM_NOTIFY, WPARAM(id), reinterpret_cast<LPARAM>(&m_nmKillActive)) == 0;
}

// If the last tab's right edge moves left, the strip got shorter. For example, 300 becomes 260;
// the cached image is then dropped so the old tab's pixels are not kept.
BOOL CCoolTabCtrl::SetItem(int nItem, TCITEM* pItem) {
    const int last = int(SendMessage(TCM_GETITEMCOUNT)) - 1;
    RECT before{0, 0, 0, 0}, after{0, 0, 0, 0};
    SendMessage(TCM_GETITEMRECT, WPARAM(last), reinterpret_cast<LPARAM>(&before));
    const BOOL result = BOOL(SendMessage(TCM_SETITEM, WPARAM(nItem), reinterpret_cast<LPARAM>(pItem)));
    SendMessage(TCM_GETITEMRECT, WPARAM(last), reinterpret_cast<LPARAM>(&after));
    if (after.right < before.right) OnSkinChanged();
    return result;
}

// Returning TRUE keeps the reflected notification from the parent; *pResult TRUE refuses the
// change. The cursor position comes from GetMessagePos, cast to short so negative multi-monitor
// coordinates survive.
BOOL CCoolTabCtrl::OnSelChanging(NMHDR*, LRESULT* pResult) {
    const DWORD pos = ::GetMessagePos();
    TCHITTESTINFO hit{};
    hit.pt.x = short(LOWORD(pos));
    hit.pt.y = short(HIWORD(pos));
    ScreenToClient(&hit.pt);
    const int tab = int(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (tab == -1) {
        // A change with the pointer away from the tabs (the keyboard): the sheet decides.
        *pResult = TRUE;
        return FALSE;
    }
    // A click on a disabled tab is refused and hidden from the parent.
    if (!IsTabEnabled(tab)) {
        *pResult = TRUE;
        return TRUE;
    }
    // An allowed change is also passed on to the parent.
    if (CanLeavePage(-1)) {
        *pResult = FALSE;
        return FALSE;
    }
    *pResult = TRUE;
    return TRUE;
}

// Uses m_dcPaint as the reference DC, so it is only called between BeginPaint and EndPaint. The
// parent's background is copied at this control's screen offset when the parent supplies one;
// otherwise the add-on's own fill is used.
void CCoolTabCtrl::BuildImage(const CRect& client) {
    m_pMemDC = new CCoolDC;
    if (!m_pMemDC->CreateCompatibleDC(&m_dcPaint)) return;
    m_pImage = CoolMakeBitmap(&m_dcPaint, client.Width(), client.Height());
    if (m_pImage->m_hObject) {
        m_pOldBitmap = m_pMemDC->SelectObject(m_pImage);
        m_hOldBitmap = m_pOldBitmap ? m_pOldBitmap->m_hObject : nullptr;
    }
    CBitmap* background = nullptr;
    RECT bkRect{0, 0, 0, 0};
    HWND parent = ::GetParent(m_hWnd);
    bool copied = false;
    if (parent && ::SendMessage(parent, WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&background)) &&
        ::SendMessage(parent, WM_COOL_GETBKRECT, 0, reinterpret_cast<LPARAM>(&bkRect)) == 1 && background) {
        POINT origin{0, 0};
        ::ClientToScreen(m_hWnd, &origin);
        CoolBlitBitmap(background, m_pMemDC, 0, 0, client.Width(), client.Height(), origin.x - bkRect.left,
                       origin.y - bkRect.top, SRCCOPY);
        copied = true;
    }
    if (!copied) FillBackground(*this, m_pMemDC, client, COOLCOLOR_LIGHT);
}

// Tabs are drawn into the kept memory image, which is copied to the screen in one blit at the end.
// The image is rebuilt only after OnSkinChanged.
void CCoolTabCtrl::OnPaint() {
    MeasureAnchor(m_hWnd);
    const DWORD style = CWnd::GetStyle();
    m_dcPaint.BeginPaint(this);
    CRect client;
    GetClientRect(&client);
    if (!m_pMemDC) BuildImage(client);
    CDC* dc = m_pMemDC;
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    CFont* oldFont = font && font->m_hObject ? dc->SelectObject(font) : nullptr;
    CRect r(client);
    const bool buttons = (style & TCS_BUTTONS) != 0;
    const bool ownFrame = (m_dwFlags & COOL_FLAG_OWNFRAME) != 0;
    // The outer ring belongs to the tab style, and only when the owner does not draw its own
    // frame.
    if (!buttons && !ownFrame) Ring(dc, r, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));

    const int selected = int(SendMessage(TCM_GETCURSEL));
    dc->SetBkMode(TRANSPARENT);
    CRect t;
    // The loop stops at the first index TCM_GETITEMRECT rejects, i.e. past the last tab.
    for (int i = 0; SendMessage(TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&t)); ++i) {
        TCHAR text[65] = {};
        TCITEM item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_STATE;
        item.pszText = text;
        // One character of the 65-element buffer is kept back, so the text stays terminated.
        item.cchTextMax = 64;
        if (!SendMessage(TCM_GETITEM, WPARAM(i), reinterpret_cast<LPARAM>(&item))) continue;
        const bool enabled = IsTabEnabled(i) != FALSE;
        const bool isSelected = i == selected;
        const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        if (!buttons) {
            if (isSelected) {
                if (IsFlat()) {
                    dc->FillSolidRect(&t, Color(COOLCOLOR_STATIC));
                } else {
                    POINT centre = t.CenterPoint();
                    CoolPaintGradient(dc, &t, Color(COOLCOLOR_STATIC_DARK), Color(COOLCOLOR_STATIC), &centre);
                }
                const int bottom = t.bottom;
                Ring(dc, t, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
                t.DeflateRect(1, 1);
                Ring(dc, t, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
                // The body ring starts one pixel below the selected tab. With r.top 0 and a tab
                // bottom of 24, the body top is 25.
                r = CRect(r.left + 1, r.top + bottom + 1, r.right - 1, r.bottom - 1);
                if (!ownFrame) Ring(dc, r, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
            } else {
                dc->FillSolidRect(&t, Color(COOLCOLOR_STATIC_DARK));
                Ring(dc, t, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
                t.DeflateRect(1, 1);
                Ring(dc, t, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
            }
            // Disabled tabs keep their frame but get no text.
            if (enabled) {
                dc->SetTextColor(Color(isSelected ? COOLCOLOR_STATIC_BRIGHT : COOLCOLOR_STATIC));
                dc->DrawText(text, -1, &t, format);
            }
        } else {
            FillBackground(*this, dc, t, COOLCOLOR_LIGHT);
            if (isSelected) {
                Ring(dc, t, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
                r = CRect(r.left + 1, r.top + t.bottom + 1, r.right - 1, r.bottom - 1);
                Ring(dc, r, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
            } else {
                Ring(dc, t, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
            }
            if (enabled) {
                // The shadow is drawn 1 px up-left and the light 1 px down-right, with the real
                // text in between.
                if (IsEmbossed()) {
                    CRect e(t);
                    e.OffsetRect(-1, -1);
                    dc->SetTextColor(Color(COOLCOLOR_SHADOW));
                    dc->DrawText(text, -1, &e, format);
                    e.OffsetRect(2, 2);
                    dc->SetTextColor(Color(COOLCOLOR_LIGHT));
                    dc->DrawText(text, -1, &e, format);
                }
                dc->SetTextColor(Color(isSelected ? COOLCOLOR_TEXT : COOLCOLOR_TEXT_DISABLED));
                dc->DrawText(text, -1, &t, format);
            }
        }
    }

    // A sheet without a caption bar is dragged by the free part of the tab row.
    CWnd* parent = GetParent();
    // The grip is drawn only for a captionless skinned property sheet that is the main window. The
    // strip runs from the last tab's right edge to the client's right edge.
    auto* sheetSkin = dynamic_cast<CCoolAddOn*>(parent);
    if (parent && sheetSkin && parent->IsKindOf(RUNTIME_CLASS(CPropertySheet)) && parent == AfxGetMainWnd() &&
        (sheetSkin->GetStyle(nullptr) & COOL_STYLE_NOCAPTION)) {
        CRect last;
        const int count = int(SendMessage(TCM_GETITEMCOUNT));
        if (count > 0 && SendMessage(TCM_GETITEMRECT, WPARAM(count - 1), reinterpret_cast<LPARAM>(&last))) {
            const CRect strip(last.right, last.top + 1, client.right, last.bottom);
            CRect mapped(strip);
            ::MapWindowPoints(m_hWnd, parent->m_hWnd, reinterpret_cast<POINT*>(&mapped), 2);
            if (g_coolSheetCaption) g_coolSheetCaption(parent, &mapped);
            const DWORD sheetStyle = parent->GetStyle();
            // b counts one caption button plus the system menu and minimize boxes. With
            // SM_CXSMSIZE 16 and both styles, b = 3 and the grip stops 62 px short of the strip's
            // right end.
            const int b = 1 + ((sheetStyle & WS_SYSMENU) ? 1 : 0) + ((sheetStyle & WS_MINIMIZEBOX) ? 1 : 0);
            const int x0 = strip.left + 5;
            const int x1 = strip.right - ((::GetSystemMetrics(SM_CXSMSIZE) + 3) * b + 5);
            const int h = strip.Height();
            if ((h - 7) / 3 >= 0) {
                CPen lightPen(PS_SOLID, 1, Color(COOLCOLOR_LIGHT)), shadowPen(PS_SOLID, 1, Color(COOLCOLOR_SHADOW));
                CPen* oldPen = dc->SelectObject(&lightPen);
                for (int k = 0; k <= (h - 7) / 3; ++k) {
                    const int y = strip.top + 3 + 4 * k;
                    dc->SelectObject(&lightPen);
                    dc->MoveTo(x0, y - 2);
                    dc->LineTo(x1, y - 2);
                    dc->SelectObject(&shadowPen);
                    dc->MoveTo(x0, y);
                    dc->LineTo(x1 - 1, y);
                    dc->SetPixel(x0, y - 1, Color(COOLCOLOR_SHADOW));
                    dc->SetPixel(x1 - 1, y - 1, Color(COOLCOLOR_LIGHT));
                }
                dc->SelectObject(oldPen);
            }
        }
    }

    if (oldFont) dc->SelectObject(oldFont);
    m_dcPaint.BitBlt(0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
    m_dcPaint.EndPaint();
}

LRESULT CCoolTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // The copied parent background depends on position and size, so moves and resizes drop the
    // image.
    case WM_MOVE:
    case WM_SIZE:
        OnSkinChanged();
        break;
    case WM_DISPLAYCHANGE:
        if (m_pImage && m_pImage->GetBitsPerPixel() != int(wParam)) {
            OnSkinChanged();
            Invalidate(TRUE);
        }
        break;
    default:
        // Skin and layout messages are answered here and never reach the stock tab control.
        if (IsSkinOperation(message) || message == WM_COOL_GETLAYOUT) {
            // A pointer argument that cannot be one is answered 0.
            LRESULT result = 0;
            HandleSkinMessage(message, wParam, lParam, &result);
            return result;
        }
        break;
    }
    return CTabCtrl::DefWindowProc(message, wParam, lParam);
}
