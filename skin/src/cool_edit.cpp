// CCoolEdit: the stock edit's own painting captured off-screen and keyed over the skin.
#include "CoolEdit.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CCoolEdit, CEdit)

namespace {
// The kinds of colour request, as the framework numbers them (WM_CTLCOLORxxx - WM_CTLCOLORMSGBOX).
constexpr UINT kCtlColorMsgBox = 0;
// Offsets from WM_CTLCOLORMSGBOX give the CTLCOLOR_ codes that a reflected CtlColor receives.
constexpr UINT kCtlColorEdit = WM_CTLCOLOREDIT - WM_CTLCOLORMSGBOX;
constexpr UINT kCtlColorStatic = WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX;
}  // namespace

BEGIN_MESSAGE_MAP(CCoolEdit, CEdit)
    ON_WM_CTLCOLOR_REFLECT()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_NCPAINT()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CCoolEdit::CCoolEdit() : m_bFocus(FALSE), m_bHover(FALSE), m_pBmpBack(nullptr), m_pBmpText(nullptr) {
    // CtlColor hands out this brush for every request, so whatever the stock edit fills comes out
    // in COOL_TRANSPARENT_KEY and drops out when the text layer is keyed.
    m_brKey.CreateSolidBrush(COOL_TRANSPARENT_KEY);
    StoreVariant(1, 1);
}

CCoolEdit::~CCoolEdit() {
    OnSkinChanged();
    m_brKey.DeleteObject();
}

BOOL CCoolEdit::SetVariant(UINT nVariant) { return StoreVariant(nVariant, 1); }

// Frees both cached bitmaps, so the next OnPaint builds them at the current client size.
void CCoolEdit::OnSkinChanged() {
    CCoolAddOn::OnSkinChanged();
    delete m_pBmpBack;
    m_pBmpBack = nullptr;
    delete m_pBmpText;
    m_pBmpText = nullptr;
}

// Nothing is erased here, because OnPaint covers the whole client area.
BOOL CCoolEdit::OnEraseBkgnd(CDC*) { return TRUE; }

HBRUSH CCoolEdit::CtlColor(CDC* pDC, UINT nCtlColor) {
    // Read-only and disabled edits ask with the static kind and get dimmer text. Other kinds still
    // get the key brush but no colours.
    if (nCtlColor == kCtlColorEdit || nCtlColor == kCtlColorMsgBox || nCtlColor == kCtlColorStatic) {
        pDC->SetTextColor(Color(nCtlColor == kCtlColorStatic ? COOLCOLOR_STATIC : COOLCOLOR_STATIC_BRIGHT));
        pDC->SetBkColor(COOL_TRANSPARENT_KEY);
        pDC->SetBkMode(TRANSPARENT);
    }
    return static_cast<HBRUSH>(m_brKey.m_hObject);
}

// Layers from back to front: the cached skin background, a focus frame, then the stock edit's
// painting captured into m_pBmpText and drawn with its key-coloured pixels left out.
void CCoolEdit::OnPaint() {
    CCoolPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    MeasureAnchor(m_hWnd);
    // A zero-size client area returns before any bitmap is made.
    if (client.IsRectEmpty()) return;
    if (!m_pBmpBack) {
        m_pBmpBack = CoolMakeBitmap(&dc, client.Width(), client.Height());
        CCoolDC mem;
        if (m_pBmpBack->m_hObject && mem.CreateCompatibleDC(&dc)) {
            CBitmap* old = mem.SelectObject(m_pBmpBack);
            if (IsFlat()) {
                mem.FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
            } else {
                POINT centre = client.CenterPoint();
                mem.PaintGradient(&client, Color(COOLCOLOR_STATIC_DARK), Color(COOLCOLOR_STATIC), &centre, 0);
            }
            mem.SelectObject(old);
            m_pBmpBack->Park(TRUE);
        }
    }
    // Remade when the size no longer matches, e.g. a 200x20 bitmap after the client grows to
    // 240x20.
    if (m_pBmpText && (m_pBmpText->GetWidth() != client.Width() || m_pBmpText->GetHeight() != client.Height())) {
        delete m_pBmpText;
        m_pBmpText = nullptr;
    }
    if (!m_pBmpText) m_pBmpText = CoolMakeBitmap(&dc, client.Width(), client.Height());
    m_pBmpText->Restore();
    if (m_pBmpText->m_hObject) {
        CCoolDC mem;
        if (mem.CreateCompatibleDC(&dc)) {
            CBitmap* old = mem.SelectObject(m_pBmpText);
            // Calls the base procedure directly, skipping this class's override; with the memory
            // DC in wParam the stock edit paints there.
            CEdit::DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(mem.m_hDC), 0);
            mem.SelectObject(old);
        }
    }
    if (m_pBmpBack && m_pBmpBack->HasImage()) {
        const int w = m_pBmpBack->GetWidth(), h = m_pBmpBack->GetHeight();
        m_pBmpBack->Draw(&dc, 0, 0, client.Width(), client.Height(), 0, 0, w, h, SRCCOPY);
    }
    if (m_bFocus) dc.Draw3dRect(&client, Color(COOLCOLOR_STATIC), Color(COOLCOLOR_STATIC));
    m_pBmpText->DrawTransparent(&dc, 0, 0, COOL_TRANSPARENT_KEY);
}

void CCoolEdit::OnNcPaint() {
    CWindowDC dc(this);
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    ClientToScreen(&client);
    // The border width is the client's larger left or top offset in the window. An offset of 2 px
    // gives two nested 1-px frames, shadow on the top and left, light on the bottom and right.
    const int n = std::max(client.left - window.left, client.top - window.top);
    CRect r(0, 0, window.Width(), window.Height());
    for (int i = 0; i < n; ++i) {
        dc.Draw3dRect(&r, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
        r.DeflateRect(1, 1);
    }
}

void CCoolEdit::OnMouseMove(UINT nFlags, CPoint point) {
    Default();
    // While a button is held, e.g. when dragging a selection, the hover state is left unchanged.
    if (nFlags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) return;
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
        // Capture lets the edit see the move that leaves its client area.
        if (m_bHover || ::GetCapture() == m_hWnd) return;
        SetCapture();
        m_bHover = TRUE;
        Invalidate(TRUE);
        SendHoverEnter(m_hWnd);
    } else if (m_bHover) {
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        m_bHover = FALSE;
        SendHoverLeave();
        Invalidate(TRUE);
    }
}

LRESULT CCoolEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // A message the skin handling takes returns at once and never reaches the stock edit.
    if (HandleSkinMessage(message, wParam, lParam, &result)) return result;
    auto hidden = [&] { return CoolHiddenDefault(m_hWnd, [&] { return CEdit::DefWindowProc(message, wParam, lParam); }); };
    switch (message) {
    case WM_SIZE:
        OnSkinChanged();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        result = hidden();
        // Set after the stock edit has handled the change; the repaint shows or removes the focus
        // frame.
        m_bFocus = message == WM_SETFOCUS;
        m_bHover = FALSE;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return result;
    case WM_SETTEXT:
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        break;
    case WM_DISPLAYCHANGE:
        // wParam is the new bits per pixel. The bitmaps are freed only when it differs from the
        // text bitmap's depth.
        if (m_pBmpText && m_pBmpText->GetBitsPerPixel() != int(wParam)) {
            OnSkinChanged();
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_COMMAND:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    // The stock edit repaints on the screen for these too: a selection or a replaced text
    // would show its key-coloured background.
    case EM_SETSEL:
    case EM_REPLACESEL:
    case WM_ENABLE:
        result = hidden();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return result;
    default:
        break;
    }
    return CEdit::DefWindowProc(message, wParam, lParam);
}
