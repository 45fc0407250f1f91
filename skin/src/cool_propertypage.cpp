// CCoolPropertyPage: a page that shows its sheet's cached background under it and passes the
// skin on to its controls.
#include "CoolPropertySheet.h"

IMPLEMENT_DYNCREATE(CCoolPropertyPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CCoolPropertyPage, CPropertyPage)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

// The direct route of skinned children to a skinned dialog's background, which pages join.
extern BOOL (*g_coolDirectBackground)(CWnd* pParent, CBitmap** ppBitmap, RECT* pRect);

namespace {

// The route installed before this one, asked for any parent that is not a skinned page.
BOOL (*g_nextDirectBackground)(CWnd* pParent, CBitmap** ppBitmap, RECT* pRect) = nullptr;

// Returns TRUE for a skinned page whatever its two queries return; both queries go on to the
// page's own parent. Other parents go down the chain, or get FALSE at its end.
BOOL PageBackground(CWnd* pParent, CBitmap** ppBitmap, RECT* pRect) {
    if (auto* page = dynamic_cast<CCoolPropertyPage*>(pParent)) {
        page->GetBackgroundBitmap(ppBitmap);
        page->GetBackgroundRect(pRect);
        return TRUE;
    }
    return g_nextDirectBackground ? g_nextDirectBackground(pParent, ppBitmap, pRect) : FALSE;
}

// Runs during static initialisation, putting PageBackground at the head of the chain and keeping
// the former route behind it.
const bool g_directRoute = [] {
    g_nextDirectBackground = g_coolDirectBackground;
    g_coolDirectBackground = PageBackground;
    return true;
}();

// The sheet this page lives in, when it is a skinned one.
CCoolPropertySheet* SkinnedSheetOf(CWnd* page) {
    // Decided by MFC's runtime class, so a page in a plain CPropertySheet gets nullptr.
    CWnd* parent = page->GetParent();
    if (!parent || !parent->IsKindOf(RUNTIME_CLASS(CCoolPropertySheet))) return nullptr;
    return static_cast<CCoolPropertySheet*>(parent);
}

}  // namespace

CCoolPropertyPage::CCoolPropertyPage() = default;

CCoolPropertyPage::CCoolPropertyPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate) {}

CCoolPropertyPage::~CCoolPropertyPage() = default;

// Does nothing here; the sheet's RefreshPages calls it for each created skinned page.
void CCoolPropertyPage::RefreshPage() {}

int CCoolPropertyPage::GetPageWidth() { return 0; }

int CCoolPropertyPage::GetPageHeight() { return 0; }

// Colours and style are taken from the parent only where it answers non-zero, so a parent that
// ignores these messages leaves the defaults. Afterwards the skin goes on to this page's children.
BOOL CCoolPropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    if (HWND parent = ::GetParent(m_hWnd)) {
        for (UINT index : {COOLCOLOR_BACKGROUND, COOLCOLOR_TEXT, COOLCOLOR_STATIC, COOLCOLOR_PEAK_LOW, COOLCOLOR_PEAK_HIGH}) {
            COLORREF cr = 0;
            if (::SendMessage(parent, WM_COOL_GETCOLOR, index, reinterpret_cast<LPARAM>(&cr))) SetColor(index, cr);
        }
        DWORD style = 0;
        if (::SendMessage(parent, WM_COOL_GETSTYLE, 0, reinterpret_cast<LPARAM>(&style))) SetStyle(style);
        // The sheet's light, from its client coordinates into the page's; only a skinned sheet
        // has one.
        if (CCoolPropertySheet* sheet = SkinnedSheetOf(this)) {
            POINT light;
            sheet->GetLightPos(&light);
            ::MapWindowPoints(sheet->m_hWnd, m_hWnd, &light, 1);
            SetLightPos(&light);
        }
    }
    PropagateSkin();
    return TRUE;
}

// For each direct child, in order: every colour, the light mapped to the child's rectangle, the
// style, the page's font when it has one, then a repaint.
void CCoolPropertyPage::PropagateSkin() {
    if (!m_hWnd) return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int cx = client.right - client.left, cy = client.bottom - client.top;
    const DWORD style = CCoolAddOn::GetStyle(nullptr);
    POINT light;
    GetLightPos(&light);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        for (UINT i = 0; i < COOLCOLOR_COUNT; ++i) ::SendMessage(child, WM_COOL_SETCOLOR, i, LPARAM(Color(i)));
        // The light mapping divides by the page's size: a page without width or height sends none.
        if (cx > 0 && cy > 0) {
            RECT r;
            ::GetWindowRect(child, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            POINT mapped = CoolMapLight(light, r, cx, cy);
            ::SendMessage(child, WM_COOL_SETLIGHTPOS, 0, reinterpret_cast<LPARAM>(&mapped));
        }
        ::SendMessage(child, WM_COOL_SETSTYLE, 0, LPARAM(style));
        if (m_pNormalFont && m_pNormalFont->m_hObject)
            ::SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_pNormalFont->m_hObject), TRUE);
        ::InvalidateRect(child, nullptr, TRUE);
    }
}

// Asks the parent by message. Returns FALSE when there is no window, no parent or no pointer to
// fill.
BOOL CCoolPropertyPage::GetBackgroundBitmap(CBitmap** ppBitmap) {
    HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!parent || !ppBitmap) return FALSE;
    return BOOL(::SendMessage(parent, WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(ppBitmap)));
}

BOOL CCoolPropertyPage::GetBackgroundRect(RECT* pRect) {
    HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!parent || !pRect) return FALSE;
    return BOOL(::SendMessage(parent, WM_COOL_GETBKRECT, 0, reinterpret_cast<LPARAM>(pRect)));
}

BOOL CCoolPropertyPage::OnEraseBkgnd(CDC*) { return TRUE; }

// Shows the part of the sheet's cached background that lies under the page, e.g. a page at (7,25)
// in the sheet draws the bitmap from (7,25) on. Without a skinned sheet or its bitmap nothing is
// drawn, and erasing is off as well.
void CCoolPropertyPage::OnPaint() {
    CCoolPaintDC dc(this);
    CCoolPropertySheet* sheet = SkinnedSheetOf(this);
    if (!sheet || !sheet->m_pBkBitmap) return;
    CRect dest;
    GetClientRect(&dest);
    // The same rectangle in the sheet's client coordinates.
    CRect source(dest);
    ::MapWindowPoints(m_hWnd, sheet->m_hWnd, reinterpret_cast<POINT*>(&source), 2);
    sheet->m_pBkBitmap->Draw(&dc, dest, source, SRCCOPY);
}

LRESULT CCoolPropertyPage::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        OnSkinChanged();
        break;
    case WM_NOTIFY:
        // A PSN_KILLACTIVE notification returns 1 here and skips the base class's default
        // handling.
        if (CoolPointerArgument(lParam) && reinterpret_cast<NMHDR*>(lParam)->code == UINT(PSN_KILLACTIVE)) return 1;
        break;
    case WM_DISPLAYCHANGE:
        OnSkinChanged();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        break;
    // There is no non-client painting, and idle messages stop here with 0.
    case WM_NCPAINT:
    case WM_KICKIDLE:
        return 0;
    // Each set message updates this page, invalidates it and passes the skin on to the children,
    // then returns 1.
    case WM_COOL_SETCOLOR:
        SetColor(UINT(wParam), COLORREF(lParam));
        Invalidate();
        PropagateSkin();
        return 1;
    case WM_COOL_GETCOLOR:
        // Messages that carry a pointer return 0 when CoolPointerArgument rejects lParam, before
        // lParam is used.
        if (!CoolPointerArgument(lParam)) return 0;
        GetColor(UINT(wParam), reinterpret_cast<COLORREF*>(lParam));
        return 1;
    case WM_COOL_SETLIGHTPOS:
        if (!CoolPointerArgument(lParam)) return 0;
        SetLightPos(reinterpret_cast<const POINT*>(lParam));
        PropagateSkin();
        Invalidate();
        return 1;
    case WM_COOL_SETSTYLE:
        SetStyle(DWORD(lParam));
        Invalidate();
        PropagateSkin();
        return 1;
    case WM_COOL_GETSTYLE:
        if (!CoolPointerArgument(lParam)) return 0;
        CCoolAddOn::GetStyle(reinterpret_cast<DWORD*>(lParam));
        return 1;
    case WM_COOL_RESETCOLORS:
        ResetToSystemColors();
        PropagateSkin();
        Invalidate();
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
    return CPropertyPage::DefWindowProc(message, wParam, lParam);
}
