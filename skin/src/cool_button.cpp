// CCoolButton: every button type painted from the skin palette, the stock button kept from
// painting over it.
#include "CoolButton.h"

IMPLEMENT_DYNAMIC(CCoolButton, CButton)

BEGIN_MESSAGE_MAP(CCoolButton, CButton)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Deletes the bitmap and nulls the caller's pointer through the reference, so a repeated call
// deletes nothing.
void DeleteBitmap(CCoolBitmap*& p) {
    delete p;
    p = nullptr;
}

// Shrinks a rectangle by d on every side; used for the inner bevel frames.
RECT Inset(const RECT& r, int d) { return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d}; }

}  // namespace

// All image slots start null; LoadImage allocates them when they are first needed.
CCoolButton::CCoolButton()
    : m_crTransparent(COOL_TRANSPARENT_KEY),
      m_bFocus(FALSE),
      m_bHover(FALSE),
      m_nHoverTimer(0),
      m_pImages{},
      m_pBmpPaint(nullptr),
      m_pBmpDown(nullptr),
      m_pBmpUp(nullptr),
      m_pBmpParentBk(nullptr) {
    // Clears the variant bits of the inherited flags. An alpha of 255 means faces draw opaque and
    // colour images use the colour-key path in DrawImage.
    m_dwFlags &= ~DWORD(COOL_FLAG_VARIANT_MASK);
    m_nBkAlpha = 255;
}

CCoolButton::~CCoolButton() {
    // Drops the cached faces and the paint and background bitmaps, then deletes every state image
    // slot.
    OnSkinChanged();
    for (CCoolBitmap*& image : m_pImages) DeleteBitmap(image);
}

// Discards all cached faces and the paint and background bitmaps, so the next paint rebuilds them
// at the current size and colours. It runs on resize, enable, display-depth change and swatch
// change, as well as on skin change.
void CCoolButton::OnSkinChanged() {
    CCoolAddOn::OnSkinChanged();
    DeleteBitmap(m_pBmpPaint);
    DeleteBitmap(m_pBmpParentBk);
    DeleteBitmap(m_pBmpDown);
    DeleteBitmap(m_pBmpUp);
}

// Pressed, or checked. An indeterminate check state does not have the BST_CHECKED bit, so it does
// not count.
BOOL CCoolButton::IsDown() const {
    return (CButton::GetState() & BST_PUSHED) != 0 || (GetCheck() & BST_CHECKED) != 0;
}

// ---- State images ----

BOOL CCoolButton::LoadImage(int nSlot, LPCTSTR pszName) {
    // A slot is allocated once and then reused. It is non-resident, so on 9x it parks between
    // draws.
    if (!m_pImages[nSlot]) m_pImages[nSlot] = new CCoolBitmap(FALSE);
    CCoolBitmap* image = m_pImages[nSlot];
    // The slot's previous image, whether live or parked, is released before the new one loads.
    image->FreeBitmap();
    image->DeleteObject();
    return image->LoadBitmap(pszName);
}

// Slots: 0 normal, 1 pressed, 2 focus, 3 disabled, 4 hover. A missing normal image fails the whole
// call; a failed optional image only makes the result FALSE while the others still load. A null
// name leaves that slot empty after the free above.
BOOL CCoolButton::LoadBitmaps(LPCTSTR pszNormal, LPCTSTR pszPressed, LPCTSTR pszFocus, LPCTSTR pszDisabled,
                              LPCTSTR pszHover, BOOL bResize) {
    // The old images go first, even when the new normal image turns out to be missing.
    for (CCoolBitmap* image : m_pImages)
        if (image) image->FreeBitmap();
    if (!pszNormal || !LoadImage(0, pszNormal)) return FALSE;
    BOOL all = TRUE;
    const LPCTSTR others[4] = {pszPressed, pszFocus, pszDisabled, pszHover};
    for (int i = 0; i < 4; ++i)
        if (others[i] && !LoadImage(i + 1, others[i])) all = FALSE;
    if (bResize) {
        // With bResize, both the window and the anchor size take the normal image's size.
        const int cx = m_pImages[0]->GetWidth(), cy = m_pImages[0]->GetHeight();
        if (m_hWnd) SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_Anchor.nWidth = cx;
        m_Anchor.nHeight = cy;
    }
    return all;
}

BOOL CCoolButton::LoadBitmaps(UINT nNormal, UINT nPressed, UINT nFocus, UINT nDisabled, UINT nHover, BOOL bResize) {
    // A zero ID becomes a null name, so that state gets no image.
    auto name = [](UINT id) { return id ? MAKEINTRESOURCE(id) : LPCTSTR(nullptr); };
    return LoadBitmaps(name(nNormal), name(nPressed), name(nFocus), name(nDisabled), name(nHover), bResize);
}

// A transparent button shows its parent through it, so the parent area under the button is
// invalidated too, after its screen rectangle is mapped into parent client coordinates.
void CCoolButton::InvalidateWithParent() {
    if (!m_hWnd) return;
    if (GetExStyle() & WS_EX_TRANSPARENT) {
        if (HWND parent = ::GetParent(m_hWnd)) {
            RECT r;
            ::GetWindowRect(m_hWnd, &r);
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
            ::InvalidateRect(parent, &r, TRUE);
        }
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---- Painting ----

BOOL CCoolButton::OnEraseBkgnd(CDC*) { return TRUE; }

// Draws into the cached m_pBmpPaint through a memory DC and copies only the update rectangle to
// the window. Group boxes, or a failed memory setup, draw straight onto the window DC. The parent
// background is captured into m_pBmpParentBk once, or on every paint with BS_FLAT, and laid down
// before the face. Both bitmaps are parked with refresh afterwards because they were drawn into.
void CCoolButton::OnPaint() {
    CRect client;
    GetClientRect(&client);
    MeasureAnchor(m_hWnd);
    const DWORD style = CWnd::GetStyle();
    // The low four style bits hold the button type.
    const UINT type = style & 0x0F;
    HDC hdc = ::GetDC(m_hWnd);
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    const RECT update = ps.rcPaint;
    CDC windowDC;
    windowDC.Attach(hdc);
    if (!m_pBmpPaint) m_pBmpPaint = CoolMakeBitmap(&windowDC, client.Width(), client.Height());

    CCoolDC mem;
    CDC* draw = &windowDC;
    CBitmap* oldBitmap = nullptr;
    const bool useMemory = type != BS_GROUPBOX;
    if (useMemory && m_pBmpPaint->Restore() && m_pBmpPaint->m_hObject && mem.CreateCompatibleDC(&windowDC)) {
        oldBitmap = mem.SelectObject(m_pBmpPaint);
        draw = &mem;
        if (m_pBmpParentBk && !(style & BS_FLAT)) {
            CoolDrawFace(m_pBmpParentBk, &mem);
        } else {
            // The parent's background under the button, copied once (on every paint with BS_FLAT).
            if (!m_pBmpParentBk) m_pBmpParentBk = CoolMakeBitmap(&windowDC, client.Width(), client.Height());
            BOOL copied = FALSE;
            if (m_pBmpParentBk->Restore() && m_pBmpParentBk->m_hObject) {
                // The background bitmap is selected only for the capture; the paint bitmap is
                // selected back before anything is drawn on it.
                mem.SelectObject(m_pBmpParentBk);
                copied = CoolCopyParentBackground(m_hWnd, &mem);
                mem.SelectObject(m_pBmpPaint);
            }
            if (!copied) {
                // A failed capture drops the background bitmap, so the next paint makes a new one
                // and tries again.
                DeleteBitmap(m_pBmpParentBk);
            } else {
                // Refresh is required here: the pixels were just captured, so the parked copy must
                // be renewed.
                m_pBmpParentBk->Park(TRUE);
                CoolDrawFace(m_pBmpParentBk, &mem);
            }
        }
    }
    // The window's font is selected into whichever DC is drawn on, so the caption metrics match
    // the control.
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    CFont* oldFont = font && font->m_hObject ? draw->SelectObject(font) : nullptr;

    {
        switch (type) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            DrawPushButton(draw);
            break;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            if (style & BS_PUSHLIKE)
                DrawPushLike(draw);
            else
                DrawCheckBox(draw);
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            if (style & BS_PUSHLIKE)
                DrawPushLike(draw);
            else
                DrawRadioButton(draw);
            break;
        case BS_GROUPBOX:
            DrawGroupBox(draw);
            break;
        default:
            break;
        }
    }
    if (oldFont) draw->SelectObject(oldFont);
    if (draw == &mem) {
        // Only the invalidated part is copied; the rest of the window keeps what it already shows.
        windowDC.BitBlt(update.left, update.top, update.right - update.left, update.bottom - update.top, &mem,
                        update.left, update.top, SRCCOPY);
        mem.SelectObject(oldBitmap);
        // Refresh, because this paint changed the bitmap's pixels.
        m_pBmpPaint->Park(TRUE);
        mem.DeleteDC();
    }
    windowDC.Detach();
    ::EndPaint(m_hWnd, &ps);
    ::ReleaseDC(m_hWnd, hdc);
}

// Draws nothing without focus. A pressed button gets the bevel colours swapped.
void CCoolButton::FocusFrame(CDC* pDC, const RECT& rc, BOOL bDown) {
    if (!m_bFocus) return;
    if (bDown)
        pDC->Draw3dRect(&rc, Color(COOLCOLOR_STATIC), Color(COOLCOLOR_STATIC_BRIGHT));
    else
        pDC->Draw3dRect(&rc, Color(COOLCOLOR_STATIC_BRIGHT), Color(COOLCOLOR_STATIC));
}

// A BS_FLAT button shows the captured parent background, or the background colour, with no face.
// Other buttons draw the cached up or down face. When pressed, the light point is mirrored through
// the centre: a 100×30 client with m_ptLight (10,5) gives (40,10). BS_BITMAP shows the image
// instead of the caption. A flat button that is hovered or focused underlines its caption.
void CCoolButton::DrawPushButton(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    const DWORD style = CWnd::GetStyle();
    if (style & BS_FLAT) {
        if (m_pBmpParentBk)
            CoolDrawFace(m_pBmpParentBk, pDC);
        else
            pDC->FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
    } else {
        const BOOL down = IsDown();
        if (!down) {
            CoolBuildFace(&m_pBmpUp, pDC, client, [&](CDC* dc) {
                if (IsFlat())
                    dc->FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
                else
                    CoolPaintGradient(dc, &client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_BACKGROUND), &m_ptLight);
                RECT inner = Inset(client, 1);
                dc->Draw3dRect(&inner, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
                dc->Draw3dRect(&client, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
            });
        } else {
            CoolBuildFace(&m_pBmpDown, pDC, client, [&](CDC* dc) {
                POINT light{client.CenterPoint().x - m_ptLight.x, client.CenterPoint().y - m_ptLight.y};
                if (IsFlat())
                    dc->FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
                else
                    CoolPaintGradient(dc, &client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_BACKGROUND), &light);
                RECT r1 = Inset(client, 1), r2 = Inset(client, 2);
                dc->Draw3dRect(&r1, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
                dc->Draw3dRect(&r2, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
                dc->Draw3dRect(&client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
            });
        }
        CoolDrawFace(down ? m_pBmpDown : m_pBmpUp, pDC, m_nBkAlpha);
        FocusFrame(pDC, client, down);
    }
    if (style & BS_BITMAP) {
        DrawImage(pDC);
        return;
    }
    CFont underlined;
    CFont* oldFont = nullptr;
    if ((style & BS_FLAT) && (m_bHover || m_bFocus)) {
        LOGFONT lf;
        CFont* current = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
        // The window's font is preferred; without one, the font currently in the DC is copied.
        HGDIOBJ face = current && current->m_hObject ? current->m_hObject : ::GetCurrentObject(pDC->m_hDC, OBJ_FONT);
        if (::GetObject(face, sizeof lf, &lf) == sizeof lf) {
            lf.lfUnderline = TRUE;
            // The underlined font is selected only if it was created; otherwise oldFont stays null
            // and nothing is restored.
            if (underlined.CreateFontIndirect(&lf)) oldFont = pDC->SelectObject(&underlined);
        }
    }
    DrawCaption(pDC, &client, style, nullptr);
    if (oldFont) pDC->SelectObject(oldFont);
}

// Check boxes use the radio painter, which tells the two apart by the style's type bits.
void CCoolButton::DrawCheckBox(CDC* pDC) { DrawRadioButton(pDC); }

void CCoolButton::DrawRadioButton(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    const DWORD style = CWnd::GetStyle();
    const UINT type = style & 0x0F;
    const bool checkBox = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
    const bool enabled = !(style & WS_DISABLED);
    const COLORREF dark = enabled ? Color(COOLCOLOR_STATIC_DARK) : Color(COOLCOLOR_SHADOW);
    const COLORREF mid = enabled ? Color(COOLCOLOR_STATIC) : Color(COOLCOLOR_BACKGROUND);
    const COLORREF bright = enabled ? Color(COOLCOLOR_STATIC_BRIGHT) : Color(COOLCOLOR_LIGHT);

    // The mark box: a square of the text's height at the left, or the whole client area.
    CRect box;
    // With no caption the mark fills the client area; otherwise it is a square as tall as an "X"
    // in the DC's font.
    if (GetWindowTextLength() == 0) {
        box = client;
    } else {
        SIZE x{0, 0};
        ::GetTextExtentPoint32(pDC->m_hDC, _T("X"), 1, &x);
        box.SetRect(0, 0, x.cy, x.cy);
    }
    // Vertical placement of the mark follows the caption alignment. Example: in a 20-pixel-high
    // client a 13-pixel box gets dy 3 when centred, 6 with BS_BOTTOM and 1 with BS_TOP.
    int dy;
    if ((style & 0xC00) == BS_TOP)
        dy = 1;
    else if ((style & 0xC00) == BS_BOTTOM)
        dy = client.Height() - box.bottom + box.top - 1;
    else
        dy = (client.Height() - box.Height()) / 2;
    box.OffsetRect(1, dy);

    // Returns a painter for one state. It captures client, box, style and the colours by
    // reference, so it must run before this method returns.
    auto renderFace = [&](BOOL checked) {
        return [&, checked](CDC* dc) {
            if (style & BS_FLAT) {
                if (m_pBmpParentBk)
                    CoolDrawFace(m_pBmpParentBk, dc);
                else
                    dc->FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
            } else {
                if (IsFlat())
                    dc->FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
                else
                    CoolPaintGradient(dc, &client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT), &m_ptLight);
            }
            if (checked)
                dc->Draw3dRect(&box, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
            else
                dc->Draw3dRect(&box, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
            CRect fill(box);
            fill.DeflateRect(1, 1);
            POINT light = fill.CenterPoint();
            // A checked mark is a step brighter: its gradient runs mid to bright instead of dark
            // to mid.
            const COLORREF edge = checked ? mid : dark, lit = checked ? bright : mid;
            if (IsFlat())
                dc->FillSolidRect(&fill, lit);
            else
                CoolPaintGradient(dc, &fill, edge, lit, &light);
            // Check boxes get a two-pixel cross, inset two pixels inside the mark; it is dark when
            // unchecked and mid when checked.
            if (checkBox) {
                CRect cross(fill);
                cross.DeflateRect(2, 2);
                CPen pen(PS_SOLID, 2, checked ? mid : dark);
                CPen* oldPen = dc->SelectObject(&pen);
                dc->MoveTo(cross.left, cross.top);
                dc->LineTo(cross.right, cross.bottom);
                dc->MoveTo(cross.left, cross.bottom);
                dc->LineTo(cross.right, cross.top);
                dc->SelectObject(oldPen);
            }
            if (!(style & BS_FLAT)) dc->Draw3dRect(&client, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
        };
    };
    const BOOL checked = (GetCheck() & BST_CHECKED) != 0;
    if (checkBox) {
        // Only the face of the current state; an indeterminate box shows the unchecked face.
        if (checked)
            CoolBuildFace(&m_pBmpDown, pDC, client, renderFace(TRUE));
        else
            CoolBuildFace(&m_pBmpUp, pDC, client, renderFace(FALSE));
    } else {
        // Radio buttons build both faces; check boxes build only the face of their current state.
        CoolBuildFace(&m_pBmpUp, pDC, client, renderFace(FALSE));
        CoolBuildFace(&m_pBmpDown, pDC, client, renderFace(TRUE));
    }
    CoolDrawFace(checked ? m_pBmpDown : m_pBmpUp, pDC, m_nBkAlpha);
    // The focus frame takes the place of the plain bevel; a flat button without focus gets
    // neither.
    if (m_bFocus)
        pDC->Draw3dRect(&client, Color(COOLCOLOR_STATIC_BRIGHT), Color(COOLCOLOR_STATIC));
    else if (!(style & BS_FLAT))
        pDC->Draw3dRect(&client, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
    CRect caption(client);
    // The caption starts one pixel right of the mark.
    caption.left = box.right + 1;
    DrawCaption(pDC, &caption, style, nullptr);
}

// A push-like check box or radio button counts any nonzero check, indeterminate included, as
// pressed. Its down face is lit from the centre toward the peak colour. Unlike a push button, a
// BS_FLAT one paints no background at all here.
void CCoolButton::DrawPushLike(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    const DWORD style = CWnd::GetStyle();
    if (!(style & BS_FLAT)) {
        const BOOL down = (CButton::GetState() & BST_PUSHED) != 0 || GetCheck() != 0;
        if (!down) {
            CoolBuildFace(&m_pBmpUp, pDC, client, [&](CDC* dc) {
                if (IsFlat())
                    dc->FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
                else
                    CoolPaintGradient(dc, &client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_BACKGROUND), &m_ptLight);
                RECT inner = Inset(client, 1);
                dc->Draw3dRect(&client, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
                dc->Draw3dRect(&inner, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
            });
        } else {
            CoolBuildFace(&m_pBmpDown, pDC, client, [&](CDC* dc) {
                POINT centre = client.CenterPoint();
                if (IsFlat())
                    dc->FillSolidRect(&client, Color(COOLCOLOR_PEAK_HIGH));
                else
                    CoolPaintGradient(dc, &client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_PEAK_HIGH), &centre);
                RECT inner = Inset(client, 1);
                dc->Draw3dRect(&client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
                dc->Draw3dRect(&inner, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
            });
        }
        CoolDrawFace(down ? m_pBmpDown : m_pBmpUp, pDC, m_nBkAlpha);
        FocusFrame(pDC, client, down);
    }
    if (style & BS_BITMAP)
        DrawImage(pDC);
    else
        DrawCaption(pDC, &client, style, nullptr);
}

void CCoolButton::DrawGroupBox(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    const DWORD style = CWnd::GetStyle();
    // A static edge gives a rounded one-pixel outline in the light colour. Otherwise the frame is
    // an etched rectangle, with a second, inverse bevel inside it for BS_FLAT.
    if (GetExStyle() & WS_EX_STATICEDGE) {
        CRgn region;
        region.CreateRoundRectRgn(client.left, client.top, client.right, client.bottom, 7, 7);
        CBrush brush(Color(COOLCOLOR_LIGHT));
        pDC->FrameRgn(&region, &brush, 1, 1);
    } else {
        pDC->Draw3dRect(&client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
        if (style & BS_FLAT) {
            RECT inner = Inset(client, 1);
            pDC->Draw3dRect(&inner, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
        }
    }
    // The caption is drawn twice with the same altered style: first one pixel right and down in
    // the shadow colour, then in place in the normal colour.
    const DWORD top = (style & ~DWORD(0x800)) | 0x400;
    CRect shadow(client);
    shadow.left += 1;
    shadow.top += 1;
    const COLORREF shade = Color(COOLCOLOR_SHADOW);
    DrawCaption(pDC, &shadow, top, &shade);
    DrawCaption(pDC, &client, top, nullptr);
}

// A bitmap set on the button through CButton::SetBitmap takes precedence. Otherwise the first
// loaded slot whose condition holds is used, in the order pressed, focus, disabled, hover, normal.
// The chosen image is drawn centred in the client area.
void CCoolButton::DrawImage(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    const DWORD style = CWnd::GetStyle();
    // The caller's bitmap is only borrowed: not put in the handle map, not deleted.
    CCoolBitmap wrapped(TRUE);
    CCoolBitmap* image = nullptr;
    if (HBITMAP set = CButton::GetBitmap()) {
        wrapped.m_hObject = set;
        image = &wrapped;
    } else {
        const bool pressed = (CButton::GetState() & BST_PUSHED) || GetCheck() != 0;
        // Pairs of slot and condition in priority order; the last entry's condition 1 makes the
        // normal image the fallback.
        const int order[5][2] = {{1, pressed}, {2, m_bFocus}, {3, (style & WS_DISABLED) != 0}, {4, m_bHover}, {0, 1}};
        for (const auto& slot : order)
            if (slot[1] && m_pImages[slot[0]] && m_pImages[slot[0]]->HasImage()) {
                image = m_pImages[slot[0]];
                break;
            }
    }
    if (image) {
        const int w = image->GetWidth(), h = image->GetHeight();
        const int x = (client.Width() - w) / 2, y = (client.Height() - h) / 2;
        if (image->GetBitsPerPixel() == 1) {
            // A stencil tinted with the caption colour.
            const COLORREF tint = (style & WS_DISABLED)      ? Color(COOLCOLOR_TEXT_DISABLED)
                                  : (m_bHover || m_bFocus) ? Color(COOLCOLOR_TEXT_HOT)
                                                           : Color(COOLCOLOR_TEXT);
            // With a monochrome source, 1-bits take the background colour and 0-bits the text
            // colour. The AND pass blacks out the 1-bits and leaves the rest; the OR pass then
            // fills those black pixels with the tint. Only the stencil's set bits change the
            // destination.
            const COLORREF oldBk = pDC->SetBkColor(RGB(0, 0, 0));
            const COLORREF oldText = pDC->SetTextColor(RGB(255, 255, 255));
            image->Draw(pDC, x, y, w, h, 0, 0, w, h, SRCAND);
            pDC->SetBkColor(tint);
            pDC->SetTextColor(RGB(0, 0, 0));
            image->Draw(pDC, x, y, w, h, 0, 0, w, h, SRCPAINT);
            pDC->SetBkColor(oldBk);
            pDC->SetTextColor(oldText);
        } else if (m_nBkAlpha == 255) {
            image->DrawTransparent(pDC, x, y, m_crTransparent);
        } else {
            image->DrawAlpha(pDC, m_nBkAlpha, x, y, 0, 0, 0, 0, 0, 0, AC_SRC_ALPHA);
        }
    }
    // Cleared before wrapped is destroyed, or its destructor would delete the caller's bitmap.
    wrapped.m_hObject = nullptr;
}

// Wraps words with BS_MULTILINE and otherwise keeps one line; vertical alignment comes from the
// style. Horizontal alignment is explicit, or by default centred for push and push-like buttons
// and left for check boxes and radio buttons. Multi-line check boxes get 5 extra pixels of indent.
// The text keeps 4 pixels from the sides and 1 from top and bottom. pcrText overrides the state
// colour.
void CCoolButton::DrawCaption(CDC* pDC, RECT* pRect, DWORD dwStyle, const COLORREF* pcrText) {
    CString text;
    GetWindowText(text);
    if (text.IsEmpty()) return;
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    const bool multi = (dwStyle & BS_MULTILINE) != 0;
    UINT format = multi ? DT_WORDBREAK : DT_SINGLELINE;
    const DWORD vertical = dwStyle & 0xC00;
    if (vertical == BS_TOP)
        format |= DT_TOP;
    else if (vertical == BS_BOTTOM)
        format |= DT_BOTTOM;
    else
        format |= DT_VCENTER;
    RECT area = *pRect;
    const UINT type = dwStyle & 0x0F;
    switch (dwStyle & 0x300) {
    case BS_RIGHT:
        format |= DT_RIGHT;
        break;
    case BS_LEFT:
        break;
    case BS_CENTER:
        format |= DT_CENTER;
        break;
    default:
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            format |= DT_CENTER;
        } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                   type == BS_AUTORADIOBUTTON) {
            if (dwStyle & BS_PUSHLIKE)
                format |= DT_CENTER;
            else if (multi && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX))
                area.left += 5;
        }
        break;
    }
    RECT rc{area.left + 4, area.top + 1, area.right - 4, area.bottom - 1};
    // DrawText's vertical centring and bottom alignment apply only to single lines, so wrapped
    // text is measured and moved by hand. Example: a 40-pixel area and 26 pixels of text centre
    // with an offset of 7.
    if (multi) {
        RECT measured = rc;
        pDC->DrawText(text, &measured, format | DT_CALCRECT);
        const int height = area.bottom - area.top, measuredHeight = measured.bottom - measured.top;
        if (format & DT_BOTTOM) {
            ::OffsetRect(&measured, 0, height - measuredHeight);
        } else if ((format & DT_VCENTER) && height - measuredHeight > 0) {
            ::OffsetRect(&measured, 0, (height - measuredHeight) / 2);
        }
        if (format & (DT_BOTTOM | DT_VCENTER)) {
            // The measured rectangle is widened to the full area, which drops the 4-pixel side
            // margins.
            measured.left = area.left;
            measured.right = area.right;
            rc = measured;
        }
    }
    const COLORREF colour = pcrText                     ? *pcrText
                            : (dwStyle & WS_DISABLED)   ? Color(COOLCOLOR_TEXT_DISABLED)
                            : (m_bHover || m_bFocus)    ? Color(COOLCOLOR_TEXT_HOT)
                                                        : Color(COOLCOLOR_TEXT);
    const COLORREF oldColour = pDC->GetTextColor();
    // Embossing draws a light copy up and left and a shadow copy down and right, then the real
    // text over them.
    if (IsEmbossed()) {
        RECT up = rc, down = rc;
        ::OffsetRect(&up, -1, -1);
        ::OffsetRect(&down, 1, 1);
        pDC->SetTextColor(Color(COOLCOLOR_LIGHT));
        pDC->DrawText(text, &up, format);
        pDC->SetTextColor(Color(COOLCOLOR_SHADOW));
        pDC->DrawText(text, &down, format);
    }
    pDC->SetTextColor(colour);
    pDC->DrawText(text, &rc, format);
    pDC->SetTextColor(oldColour);
    pDC->SetBkMode(oldMode);
}

// ---- Hover ----

void CALLBACK CoolButtonTimerProc(HWND hWnd, UINT, UINT_PTR nIDEvent, DWORD) {
    // The callback receives only a window handle. The permanent MFC object for it is looked up;
    // handles not owned by a CCoolButton are ignored.
    if (auto* button = dynamic_cast<CCoolButton*>(CWnd::FromHandlePermanent(hWnd))) button->OnHoverTimer(nIDEvent);
}

void CCoolButton::OnMouseMove(UINT nFlags, CPoint point) {
    // The first move starts a 100 ms poll and the hover state. Later moves add nothing while
    // m_nHoverTimer is set.
    if (!m_nHoverTimer) {
        m_nHoverTimer = ::SetTimer(m_hWnd, COOL_BUTTON_HOVER_TIMER, 100, CoolButtonTimerProc);
        m_bHover = TRUE;
        InvalidateWithParent();
        SendHoverEnter(m_hWnd);
    }
    CButton::OnMouseMove(nFlags, point);
}

void CCoolButton::OnHoverTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != COOL_BUTTON_HOVER_TIMER) return;
    POINT cursor;
    ::GetCursorPos(&cursor);
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    // While the cursor is still over the window the poll continues. Leaving ends hover, stops the
    // timer and sends the leave notice.
    if (::PtInRect(&r, cursor)) return;
    ::KillTimer(m_hWnd, COOL_BUTTON_HOVER_TIMER);
    m_nHoverTimer = 0;
    m_bHover = FALSE;
    InvalidateWithParent();
    SendHoverLeave();
}

void CCoolButton::OnDestroy() {
    // The timer is stopped before the window is destroyed, so no tick arrives for a destroyed
    // handle.
    if (m_nHoverTimer) {
        ::KillTimer(m_hWnd, COOL_BUTTON_HOVER_TIMER);
        m_nHoverTimer = 0;
    }
    CButton::OnDestroy();
}

// ---- Messages ----

LRESULT CCoolButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Skin messages are answered here and skip all handling below.
    if (HandleSkinMessage(message, wParam, lParam, &result)) return result;
    // Runs the base procedure inside CoolHiddenDefault for the state-changing messages below.
    auto hidden = [&] { return CoolHiddenDefault(m_hWnd, [&] { return CButton::DefWindowProc(message, wParam, lParam); }); };
    switch (message) {
    case WM_SIZE:
        // Every cached face is built at the client size, so a resize discards them all.
        OnSkinChanged();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Any focus change also ends hover.
        m_bFocus = message == WM_SETFOCUS;
        m_bHover = FALSE;
        InvalidateWithParent();
        return hidden();
    case WM_ENABLE:
        // Disabled faces use different colours, so the caches are dropped before the base changes
        // the state.
        OnSkinChanged();
        result = hidden();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return result;
    case WM_SETTEXT:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case WM_UPDATEUISTATE:
        // The base applies the change quietly, then the whole control is repainted from the skin.
        result = hidden();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return result;
    case WM_CONTEXTMENU: {
        // The base procedure handles the context menu directly, not through CoolHiddenDefault.
        result = CButton::DefWindowProc(message, wParam, lParam);
        if (m_bHover) {
            // Hover ends here: the timer goes too, so that the next visit starts it again.
            if (m_nHoverTimer) ::KillTimer(m_hWnd, COOL_BUTTON_HOVER_TIMER);
            m_nHoverTimer = 0;
            m_bHover = FALSE;
            SendHoverLeave();
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        return result;
    }
    case WM_DISPLAYCHANGE:
        // wParam carries the new colour depth; only a depth different from the paint bitmap's
        // drops the caches.
        if (m_pBmpPaint && m_pBmpPaint->GetBitsPerPixel() != int(wParam)) {
            OnSkinChanged();
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        break;
    case WM_NCPAINT:
        // The base procedure never paints the non-client area.
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // With BS_NOTIFY the parent gets a WM_COMMAND carrying the control ID; the message still
        // reaches the base procedure afterwards.
        if (CWnd::GetStyle() & BS_NOTIFY) {
            if (HWND parent = ::GetParent(m_hWnd))
                ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), message == WM_LBUTTONDOWN ? 0x0201 : 0x0202),
                              reinterpret_cast<LPARAM>(m_hWnd));
        }
        break;
    default:
        break;
    }
    return CButton::DefWindowProc(message, wParam, lParam);
}
