// CCoolStatic: statics painted from the skin palette by type and variant, with scrolling text
// and the skin passed on to their children.
#include "CoolStatic.h"

IMPLEMENT_DYNAMIC(CCoolStatic, CStatic)

BEGIN_MESSAGE_MAP(CCoolStatic, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {

// Deletes the bitmap and nulls the caller's pointer, so the lazy `if (!m_p...)` checks in the
// paint code build a fresh one on the next paint.
void DeleteBitmap(CCoolBitmap*& p) {
    delete p;
    p = nullptr;
}

// Text types are the only ones composed in the off-screen bitmap m_pComposed and given a cached
// background face; icons, frames and bitmaps are painted straight onto the paint DC.
bool ComposedType(UINT type) {
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
}

}  // namespace

CCoolStatic::CCoolStatic()
    : m_crTransparent(COOL_TRANSPARENT_KEY),
      m_pBkImage(nullptr),
      m_pBkImageDisabled(nullptr),
      m_pComposed(nullptr),
      m_dwState(0),
      m_nScrollTimer(0),
      m_nScrollOffset(0),
      m_nScrollStep(0) {
    // Replaces only the variant field of m_dwFlags with 1, so a new static starts in the look that
    // uses the static palette colours and a gradient centred on the control.
    m_dwFlags = (m_dwFlags & ~DWORD(COOL_FLAG_VARIANT_MASK)) | (1u << COOL_FLAG_VARIANT_SHIFT);
}

// OnSkinChanged deletes all three cached bitmaps.
CCoolStatic::~CCoolStatic() { OnSkinChanged(); }

// Variant 0 and variant 1 have their own paint paths; every other value takes the default branch,
// which copies the parent's background.
BOOL CCoolStatic::SetVariant(UINT nVariant) { return StoreVariant(nVariant, 2); }

// Drops every cached face, so the next paint rebuilds it from the current colours and size.
// Resizing also calls this, and so does painting a non-text type that still holds a composed
// bitmap.
void CCoolStatic::OnSkinChanged() {
    CCoolAddOn::OnSkinChanged();
    DeleteBitmap(m_pBkImage);
    DeleteBitmap(m_pBkImageDisabled);
    DeleteBitmap(m_pComposed);
}

// Sends this control's colours, light position and style to each direct child window.
void CCoolStatic::PropagateSkin() { CoolPropagateSkin(m_hWnd, *this); }

// Nothing is erased here because OnPaint covers the whole client area; erasing first would make
// the control flicker.
BOOL CCoolStatic::OnEraseBkgnd(CDC*) { return TRUE; }

// The lambda paints the face for the current variant into the slot's bitmap. Variant 0 draws a
// shadow-to-light gradient around m_ptLight, or a flat background when disabled or flat. Variant 1
// uses the static palette with a gradient centred on the client. Any other variant shows the
// parent's background.
void CCoolStatic::BuildBackground(CCoolBitmap** ppSlot, CDC* pDC, const CRect& client, BOOL bDisabled) {
    CoolBuildFace(ppSlot, pDC, client, [&](CDC* dc) {
        switch (GetVariant()) {
        case 0:
            if (bDisabled || IsFlat())
                dc->FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
            else
                CoolPaintGradient(dc, &client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT), &m_ptLight);
            // Light top-left and shadow bottom-right give a raised border.
            dc->Draw3dRect(&client, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
            break;
        // The disabled look wins over the flat look here, whereas variant 0 treats the two alike.
        case 1: {
            if (bDisabled) {
                dc->FillSolidRect(&client, Color(COOLCOLOR_STATIC_DARK));
            } else if (IsFlat()) {
                dc->FillSolidRect(&client, Color(COOLCOLOR_STATIC));
            } else {
                POINT centre = client.CenterPoint();
                CoolPaintGradient(dc, &client, Color(COOLCOLOR_STATIC_DARK), Color(COOLCOLOR_STATIC), &centre);
            }
            dc->Draw3dRect(&client, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
            break;
        }
        default:
            // Without a background from the parent the transparent look shows the plain background.
            if (!CoolCopyParentBackground(m_hWnd, dc)) dc->FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
            break;
        }
    });
}

// DT_NOPREFIX draws '&' literally and DT_END_ELLIPSIS trims an overlong line. rc is taken by
// value, so the scroll shift never reaches the caller.
void CCoolStatic::DrawLabel(CDC* pDC, const CString& text, CRect rc, UINT format, COLORREF colour,
                            const CRect& client) {
    format |= DT_NOPREFIX | DT_END_ELLIPSIS;
    int saved = 0;
    // Measures the wrapped text height. Once the offset passes it, the offset jumps to minus the
    // client height so the text re-enters from the bottom. With a client height of 40 and text 120
    // high, the offset wraps at 121 to -40; rc.top moves down by 40, below the clip, and rises
    // back into view tick by tick.
    if (m_dwState & COOL_STATIC_SCROLLING) {
        CRect measured(rc);
        pDC->DrawText(text, &measured, format | DT_CALCRECT);
        if (measured.Height() < m_nScrollOffset) m_nScrollOffset = -client.Height();
        // The clip to rc stays in force only for this draw. saved stays 0 when not scrolling, so
        // RestoreDC runs only when SaveDC did.
        saved = pDC->SaveDC();
        pDC->IntersectClipRect(&rc);
        rc.top -= m_nScrollOffset;
    }
    // Embossed text is drawn three times: shadow at rc, highlight 2 px down-right, and the real
    // colour 1 px down-right, between the two.
    if (IsEmbossed()) {
        pDC->SetTextColor(Color(COOLCOLOR_SHADOW));
        CRect r(rc);
        pDC->DrawText(text, &r, format);
        r.OffsetRect(2, 2);
        pDC->SetTextColor(Color(COOLCOLOR_LIGHT));
        pDC->DrawText(text, &r, format);
        r.OffsetRect(-1, -1);
        pDC->SetTextColor(colour);
        pDC->DrawText(text, &r, format);
    } else {
        pDC->SetTextColor(colour);
        pDC->DrawText(text, &rc, format);
    }
    if (saved) pDC->RestoreDC(saved);
}

// All drawing goes through the handle from GetDC, wrapped in windowDC. BeginPaint/EndPaint bracket
// it so the update region is validated.
void CCoolStatic::OnPaint() {
    MeasureAnchor(m_hWnd);
    CRect client;
    GetClientRect(&client);
    HDC hdc = ::GetDC(m_hWnd);
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    CDC windowDC;
    windowDC.Attach(hdc);
    CString text;
    GetWindowText(text);
    const DWORD style = CWnd::GetStyle();
    const UINT type = style & SS_TYPEMASK;
    const BOOL disabled = (style & WS_DISABLED) != 0;
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));

    CCoolDC mem;
    CDC* draw = &windowDC;
    CBitmap* oldBitmap = nullptr;
    CCoolBitmap** slot = nullptr;
    // The composed bitmap is created at client size on first use. If it cannot be restored or a
    // memory DC cannot be made, drawing falls back to the window DC directly.
    if (ComposedType(type)) {
        if (!m_pComposed) m_pComposed = CoolMakeBitmap(&windowDC, client.Width(), client.Height());
        if (m_pComposed->Restore() && m_pComposed->m_hObject && mem.CreateCompatibleDC(&windowDC)) {
            oldBitmap = mem.SelectObject(m_pComposed);
            draw = &mem;
        }
        // Enabled and disabled faces are cached in separate slots, so toggling the enabled state
        // does not rebuild them.
        slot = disabled ? &m_pBkImageDisabled : &m_pBkImage;
    } else if (m_pComposed) {
        OnSkinChanged();
    }
    // The font selection below is undone by RestoreDC at the end.
    const int saved = draw->SaveDC();
    if (font && font->m_hObject) draw->SelectObject(font);

    // Text metrics: a text wider than the room wraps, a taller one scrolls.
    const int roomWidth = client.Width() - 8, roomHeight = client.Height() - 4;
    // An empty text still needs a line height, so the height of "X" stands in for cy.
    CSize extent = text.IsEmpty() ? CSize(0, 0) : draw->GetTabbedTextExtent(text, text.GetLength(), 0, nullptr);
    if (text.IsEmpty()) {
        SIZE x{0, 0};
        ::GetTextExtentPoint32(draw->m_hDC, _T("X"), 1, &x);
        extent.cy = x.cy;
    }
    // Tabs are expanded where they are measured, as the stock static draws them.
    UINT format = DT_EXPANDTABS;
    // Estimates the wrapped line count from the width. For example, extent 300×16 with a room
    // width of 92 gives 300/92+1 = 4 lines, so cy becomes 64. With a 40-pixel client (room height
    // 36), 64 > 36 turns scrolling on.
    if (roomWidth > 0 && extent.cx > roomWidth) {
        format |= DT_WORDBREAK;
        extent.cy = extent.cy * (extent.cx / roomWidth + 1);
        extent.cx = roomWidth;
    }
    if (extent.cy > roomHeight) m_dwState |= COOL_STATIC_SCROLLING;
    // SS_CENTERIMAGE replaces the whole format, dropping word breaks in favour of one vertically
    // centred line.
    if (style & SS_CENTERIMAGE) format = DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS;
    // No clipping by DrawText. While scrolling, DrawLabel's clip rectangle bounds the text
    // instead.
    format |= DT_NOCLIP;
    draw->SetBkMode(TRANSPARENT);

    const UINT variant = GetVariant();
    COLORREF textColour = disabled ? Color(COOLCOLOR_TEXT_DISABLED) : Color(COOLCOLOR_TEXT);
    if (variant == 1) textColour = disabled ? Color(COOLCOLOR_STATIC) : Color(COOLCOLOR_STATIC_BRIGHT);
    CRect textRect(client.left + 4, client.top + 2, client.right - 4, client.bottom - 2);
    bool drawText = false;

    switch (type) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        // The face is built before the alignment flags are set. SS_SIMPLE and SS_LEFTNOWORDWRAP
        // never wrap, even when the width estimate asked for it.
        BuildBackground(slot, draw, client, disabled);
        if (type == SS_CENTER) format |= DT_CENTER;
        if (type == SS_RIGHT) format |= DT_RIGHT;
        if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format &= ~UINT(DT_WORDBREAK);
        drawText = true;
        break;
    case SS_ICON:
        if (HICON icon = reinterpret_cast<HICON>(SendMessage(STM_GETICON)))
            ::DrawIconEx(draw->m_hDC, 0, 0, icon, client.Width(), client.Height(), 0, nullptr, DI_NORMAL);
        break;
    case SS_BLACKFRAME: {
        // With a static edge the frame is a one-pixel light outline of a 7×7-rounded region.
        // Otherwise it is a sunken ring, with a raised inner ring when SS_PATHELLIPSIS is set.
        if (GetExStyle() & WS_EX_STATICEDGE) {
            CRgn region;
            region.CreateRoundRectRgn(client.left, client.top, client.right, client.bottom, 7, 7);
            CBrush brush(Color(COOLCOLOR_LIGHT));
            draw->FrameRgn(&region, &brush, 1, 1);
        } else {
            draw->Draw3dRect(&client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
            if (style & SS_PATHELLIPSIS) {
                CRect inner(client);
                inner.DeflateRect(1, 1);
                draw->Draw3dRect(&inner, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
            }
        }
        if (!text.IsEmpty()) {
            const int w = extent.cx;
            // Places the caption by justification. When centred with a client width of 200 and
            // text width 60, m is 70 and the rectangle spans x 66..130.
            if (style & SS_RIGHTJUST) {
                textRect.SetRect(client.right - w - 5, 2, client.right - 2, roomHeight + 4);
            } else if (style & SS_CENTERIMAGE) {
                const int m = (client.Width() - w) / 2;
                textRect.SetRect(m - 4, 2, client.right - m, roomHeight + 4);
            } else {
                textRect.SetRect(4, 2, w + 8, roomHeight + 4);
            }
            // The caption is always centred horizontally within its rectangle and never
            // vertically.
            format = (format | DT_CENTER | DT_END_ELLIPSIS) & ~UINT(DT_VCENTER);
            // A copy one pixel to the right in the disabled colour shadows the caption, which
            // DrawLabel then draws over.
            CRect shadow(textRect);
            shadow.OffsetRect(1, 0);
            draw->SetTextColor(Color(COOLCOLOR_TEXT_DISABLED));
            draw->DrawText(text, &shadow, format | DT_NOPREFIX);
            textColour = disabled ? Color(COOLCOLOR_TEXT_DISABLED) : Color(COOLCOLOR_TEXT);
            drawText = true;
        }
        break;
    }
    case SS_BITMAP: {
        CBitmap* bitmap = CBitmap::FromHandle(reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)));
        if (bitmap && bitmap->m_hObject) {
            // The transparent variant lays the parent's background down first, so pixels of the
            // m_crTransparent key show it through.
            if (variant == 2) CoolCopyParentBackground(m_hWnd, draw);
            CCoolDC source;
            if (source.CreateCompatibleDC(draw)) {
                CBitmap* old = source.SelectObject(bitmap);
                CCoolDC target;
                // target borrows the draw DC's handle only to call TransparentBlt. The handles are
                // cleared before target goes out of scope so it no longer refers to that DC.
                target.m_hDC = target.m_hAttribDC = draw->m_hDC;
                target.TransparentBlt(0, 0, client.Width(), client.Height(), &source, 0, 0, m_crTransparent);
                target.m_hDC = target.m_hAttribDC = nullptr;
                source.SelectObject(old);
            }
        }
        break;
    }
    default:
        break;
    }
    // The cached face is copied before the label, so the text lands on top of it.
    if (slot && *slot) CoolDrawFace(*slot, draw);
    if (drawText && !text.IsEmpty()) DrawLabel(draw, text, textRect, format, textColour, client);
    draw->RestoreDC(saved);
    // The bitmap is deselected and the memory DC freed before the finished image is copied to the
    // window in one blit.
    if (draw == &mem) {
        mem.SelectObject(oldBitmap);
        mem.DeleteDC();
        m_pComposed->Park(TRUE);
        m_pComposed->Draw(&windowDC, 0, 0, 0, 0, 0, 0, 0, 0, SRCCOPY);
    }
    // windowDC is detached so that the handle is returned only by ReleaseDC below.
    windowDC.Detach();
    ::EndPaint(m_hWnd, &ps);
    ::ReleaseDC(m_hWnd, hdc);
}

// ---- Hover and scrolling ----

void CALLBACK CoolStaticTimerProc(HWND hWnd, UINT, UINT_PTR nIDEvent, DWORD) {
    // Only windows with a permanent MFC object are found, and the cast skips any that are not
    // CCoolStatic.
    if (auto* label = dynamic_cast<CCoolStatic*>(CWnd::FromHandlePermanent(hWnd))) label->OnScrollTimer(nIDEvent);
}

void CCoolStatic::OnMouseMove(UINT nFlags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    const bool inside = client.PtInRect(point) != FALSE;
    // Hover tracking is skipped while any mouse button is held. Capture on entry makes the later
    // move outside arrive here, which clears the hover state.
    if (!(nFlags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
        if (inside && !(m_dwState & COOL_STATIC_HOVER) && ::GetCapture() != m_hWnd) {
            ::SetCapture(m_hWnd);
            m_dwState |= COOL_STATIC_HOVER;
            Invalidate(TRUE);
            SendHoverEnter(m_hWnd);
        } else if (!inside && (m_dwState & COOL_STATIC_HOVER)) {
            if (::GetCapture() == m_hWnd) ::ReleaseCapture();
            m_dwState &= ~DWORD(COOL_STATIC_HOVER);
            SendHoverLeave();
            Invalidate(TRUE);
        }
    }
    if (m_dwState & COOL_STATIC_SCROLLING) {
        if (inside) {
            if (!m_nScrollTimer) {
                m_nScrollTimer = ::SetTimer(m_hWnd, COOL_STATIC_SCROLL_TIMER, 100, CoolStaticTimerProc);
                ::SetCapture(m_hWnd);
            }
            // The step follows the pointer's distance from the vertical centre, in eighths of the
            // height. With height 100, y = 90 gives (90-50)*8/100 = 3 px per 100 ms tick downward,
            // y = 0 gives -4, and the centre band gives 0.
            if (client.Height() > 0) m_nScrollStep = (point.y - (client.top + client.bottom) / 2) * 8 / client.Height();
        } else {
            // Leaving stops the timer and resets the offset, so the text is shown from its top
            // again.
            if (::GetCapture() == m_hWnd) ::ReleaseCapture();
            if (m_nScrollTimer) ::KillTimer(m_hWnd, COOL_STATIC_SCROLL_TIMER);
            m_nScrollTimer = 0;
            m_nScrollOffset = 0;
            Invalidate(TRUE);
        }
    }
    CStatic::OnMouseMove(nFlags, point);
}

void CCoolStatic::OnScrollTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != COOL_STATIC_SCROLL_TIMER) return;
    m_nScrollOffset += m_nScrollStep;
    // With WS_EX_TRANSPARENT the parent must repaint the area behind the control first, so its
    // rectangle is mapped into parent coordinates and invalidated too.
    if (GetExStyle() & WS_EX_TRANSPARENT) {
        if (HWND parent = ::GetParent(m_hWnd)) {
            RECT r;
            ::GetWindowRect(m_hWnd, &r);
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
            ::InvalidateRect(parent, &r, TRUE);
        }
    }
    Invalidate(TRUE);
}

// ---- Messages ----

LRESULT CCoolStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleSkinMessage(message, wParam, lParam, &result)) {
        // A handled colour, light or style change with a nonzero result is passed on to the
        // children, so nested skinned controls follow.
        if (result && (message == WM_COOL_SETCOLOR || message == WM_COOL_SETLIGHTPOS || message == WM_COOL_SETSTYLE))
            PropagateSkin();
        return result;
    }
    switch (message) {
    case WM_SIZE:
        // A new size makes the cached faces wrong, so they are dropped before the shared default
        // handling.
        OnSkinChanged();
        [[fallthrough]];
    case WM_ENABLE:
    case WM_SETTEXT:
        // The stock handler for these messages may paint, so the whole client area is invalidated
        // afterwards to repaint it skinned.
        result = CoolHiddenDefault(m_hWnd, [&] { return CStatic::DefWindowProc(message, wParam, lParam); });
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return result;
    case WM_DISPLAYCHANGE:
        // wParam carries the new colour depth; cached bitmaps made at another depth are dropped
        // and rebuilt.
        if (m_pComposed && m_pComposed->GetBitsPerPixel() != int(wParam)) {
            OnSkinChanged();
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        break;
    case WM_NCPAINT:
        return 0;
    case WM_UPDATEUISTATE:
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return 0;
    case WM_COOL_GETBKBITMAP:
        // Children ask this control for its background through these two messages. An lParam that
        // fails CoolPointerArgument is answered 0.
        if (!CoolPointerArgument(lParam)) return 0;
        return GetBackgroundBitmap(reinterpret_cast<CBitmap**>(lParam));
    case WM_COOL_GETBKRECT:
        if (!CoolPointerArgument(lParam)) return 0;
        return GetBackgroundRect(reinterpret_cast<RECT*>(lParam));
    default:
        break;
    }
    return CStatic::DefWindowProc(message, wParam, lParam);
}
