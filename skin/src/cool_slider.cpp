// CCoolSliderCtrl: the trackbar composed layer by layer into a kept image and shown in one copy.
#include "CoolSliderCtrl.h"

#include <algorithm>

// Draws a trackbar by building its picture in a kept off-screen bitmap, m_pComposed, and copying
// that bitmap to the window with one BitBlt per paint. Each layer is background, ticks, channel,
// gradient or bars, and is redrawn only when its bit in m_dwDirty is set. Changes to position,
// range, hover, focus, levels or style set those bits, and OnPaint clears them all once the copy
// is done. Three channel looks and a bar gradient are cached as well, and OnSkinChanged drops
// every cached bitmap so the next paint rebuilds it. Mouse handling adds hover tracking through
// capture, an optional jump-to-click and a double-click reset to m_nResetPos.
IMPLEMENT_DYNAMIC(CCoolSliderCtrl, CSliderCtrl)

BEGIN_MESSAGE_MAP(CCoolSliderCtrl, CSliderCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_NCPAINT()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

// Nulls the pointer after deleting, because OnPaint treats a null bitmap as "rebuild on next
// paint".
void DeleteBitmap(CCoolBitmap*& p) {
    delete p;
    p = nullptr;
}

// TRIVERTEX channels are 16-bit, so each 8-bit component moves into the high byte; for example,
// 0xFF becomes 0xFF00.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF c) {
    TRIVERTEX v{};
    v.x = x;
    v.y = y;
    v.Red = COLOR16(GetRValue(c) << 8);
    v.Green = COLOR16(GetGValue(c) << 8);
    v.Blue = COLOR16(GetBValue(c) << 8);
    v.Alpha = 0;
    return v;
}

// Leaves the pen selected. DrawTicks restores its original pen once all lines are drawn.
void Line(CDC* dc, CPen* pen, int x0, int y0, int x1, int y1) {
    dc->SelectObject(pen);
    dc->MoveTo(x0, y0);
    dc->LineTo(x1, y1);
}

}  // namespace

// Every layer starts dirty and no bitmap exists yet, so the first paint builds everything.
CCoolSliderCtrl::CCoolSliderCtrl()
    : m_bStandardClick(TRUE),
      m_bMeter(FALSE),
      m_bDblClkReset(TRUE),
      m_nResetPos(0),
      m_tLastClick{},
      m_pComposed(nullptr),
      m_pChannel{nullptr, nullptr, nullptr},
      m_pBarGradient(nullptr),
      m_nBarAlpha(127),
      m_dwDirty(COOL_SLIDER_ALL),
      m_dwLastStyle(0),
      m_dwLastExStyle(0),
      m_nLastPos(0),
      m_nLastLevel(0),
      m_nLastLevel2(0),
      m_nLastMin(0),
      m_nLastMax(0),
      m_bHover(FALSE),
      m_bFocus(FALSE),
      m_nMarker(0),
      m_nLastMarker(0),
      m_nLevel(0),
      m_nLevel2(0),
      m_dwMeterFlags(0) {
    m_dwFlags &= ~DWORD(COOL_FLAG_VARIANT_MASK);
    m_nBkAlpha = 0;
    // Seeds the last-click time, so the first click is measured against construction time.
    _ftime64(&m_tLastClick);
}

// Reuses OnSkinChanged to free every cached bitmap.
CCoolSliderCtrl::~CCoolSliderCtrl() { OnSkinChanged(); }

// OnPaint recreates the dropped bitmaps at the current client and channel size. Recreating
// m_pComposed marks all layers dirty. Besides skin changes, this also runs on WM_SIZE, on display
// depth changes and when the style bits change.
void CCoolSliderCtrl::OnSkinChanged() {
    CCoolAddOn::OnSkinChanged();
    DeleteBitmap(m_pComposed);
    for (CCoolBitmap*& p : m_pChannel) DeleteBitmap(p);
    DeleteBitmap(m_pBarGradient);
}

// Skips the erase and drops the composed image instead, so the next paint rebuilds every layer
// from the background in one copy.
BOOL CCoolSliderCtrl::OnEraseBkgnd(CDC*) {
    DeleteBitmap(m_pComposed);
    return TRUE;
}

// Takes the channel and thumb rectangles from the trackbar, then recomputes the thumb's place
// along the axis linearly from the position.
void CCoolSliderCtrl::GetGeometry(CRect* pChannel, CRect* pThumb) {
    const bool vertical = (CWnd::GetStyle() & TBS_VERT) != 0;
    CRect ch, th;
    SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&ch));
    // For TBS_VERT the channel rectangle has its x and y swapped here, putting it in client
    // orientation.
    if (vertical) ch = CRect(ch.top, ch.left, ch.bottom, ch.right);
    SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
    const long long min = GetRangeMin(), max = GetRangeMax(), pos = GetPos();
    // With an empty range the trackbar's own thumb rectangle is kept, which avoids dividing by
    // zero. The 64-bit values keep travel times (pos - min) from overflowing.
    if (max != min) {
        if (vertical) {
            const long long travel = ch.Height() - th.Height();
            const int h = th.Height();
            th.top = ch.top + int(travel * (pos - min) / (max - min));
            th.bottom = th.top + h;
        } else {
            // Example: channel 200 wide, thumb 10, range 0..100, pos 25. Travel is 190, so the
            // thumb's left edge is ch.left + 47 (47.5 truncated).
            const long long travel = ch.Width() - th.Width();
            const int w = th.Width();
            th.left = ch.left + int(travel * (pos - min) / (max - min));
            th.right = th.left + w;
        }
    }
    *pChannel = ch;
    *pThumb = th;
}

// Renders channel look nLook (0 normal, 1 hover, 2 focus, as chosen in OnPaint) at the channel's
// size. The tables give each look its own colours.
void CCoolSliderCtrl::MakeChannel(int nLook, CDC* pDC, const CRect& channel) {
    static const UINT flat[3] = {COOLCOLOR_STATIC, COOLCOLOR_STATIC_LIGHT, COOLCOLOR_STATIC_BRIGHT};
    static const UINT edge[3] = {COOLCOLOR_STATIC_DARK, COOLCOLOR_STATIC, COOLCOLOR_STATIC};
    const CRect r(0, 0, channel.Width(), channel.Height());
    // The pointer is stored even if creation fails. OnPaint's build loop checks only for null, so
    // it does not retry until OnSkinChanged.
    m_pChannel[nLook] = CoolMakeBitmap(pDC, r.Width(), r.Height());
    m_dwDirty |= COOL_SLIDER_CHANNEL;
    CCoolDC mem;
    if (!m_pChannel[nLook]->m_hObject || !mem.CreateCompatibleDC(pDC)) return;
    CBitmap* old = mem.SelectObject(m_pChannel[nLook]);
    // The flat style fills with one colour. Otherwise the image gets a simple gradient from the
    // edge colour to the flat colour around the centre.
    if (IsFlat()) {
        mem.FillSolidRect(&r, Color(flat[nLook]));
    } else {
        POINT centre = r.CenterPoint();
        mem.PaintGradient(&r, Color(edge[nLook]), Color(flat[nLook]), &centre, COOL_GRADIENT_SIMPLE);
    }
    mem.Draw3dRect(&r, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
    mem.SelectObject(old);
}

// Draws tick marks into strips about 5 px deep beside the thumb. Ticks before and after the
// current position use different pens.
void CCoolSliderCtrl::DrawTicks(CDC* pDC, const CRect& ch, const CRect& th) {
    const int n = int(SendMessage(TBM_GETNUMTICS));
    // The tick count includes both end ticks. The loops below walk the n-2 interior ticks, and the
    // end ticks are drawn on their own.
    if (n <= 0) return;
    const DWORD style = CWnd::GetStyle();
    const bool vertical = (style & TBS_VERT) != 0;
    const long long min = GetRangeMin(), max = GetRangeMax(), pos = GetPos();
    const BOOL disabled = (style & WS_DISABLED) != 0;
    CPen bright(PS_SOLID, 1, Color(disabled ? COOLCOLOR_TEXT_DISABLED : COOLCOLOR_TEXT));
    CPen dim(PS_SOLID, 1, Color(COOLCOLOR_TEXT_DISABLED));
    CRect rc;
    GetClientRect(&rc);
    // The strips beside the thumb: before it (left or top) and after it (right or bottom).
    std::vector<CRect> strips;
    // The "after" strip is on unless TBS_LEFT or TBS_TOP is set. The "before" strip needs one of
    // those or TBS_BOTH, so TBS_BOTH gives both.
    const bool before = vertical ? (style & TBS_LEFT) || (style & TBS_BOTH) : (style & TBS_TOP) || (style & TBS_BOTH);
    const bool after = vertical ? !(style & TBS_LEFT) : !(style & TBS_TOP);
    if (vertical) {
        const int half = th.Height() / 2;
        // Strips run from half a thumb inside each channel end, the range the thumb centre
        // travels. Each strip stays at least 4 px inside the client area and is skipped if there
        // is no room.
        if (before && th.left - rc.left > 4) strips.emplace_back(std::max(rc.left + 4, th.left - 6), ch.top + half, th.left - 1, ch.bottom - half);
        if (after && rc.right - th.right > 4) strips.emplace_back(th.right + 1, ch.top + half, std::min(rc.right - 4, th.right + 6), ch.bottom - half);
    } else {
        const int half = th.Width() / 2;
        if (before && th.top - rc.top > 4) strips.emplace_back(ch.left + half, std::max(rc.top + 4, th.top - 6), ch.right - half, th.top - 1);
        if (after && rc.bottom - th.bottom > 4) strips.emplace_back(ch.left + half, th.bottom + 1, ch.right - half, std::min(rc.bottom - 4, th.bottom + 6));
    }
    // TBM_GETPTICS returns the interior tick values; the loops guard against it returning null.
    const DWORD* ticks = reinterpret_cast<const DWORD*>(SendMessage(TBM_GETPTICS));
    CPen* oldPen = pDC->SelectObject(&bright);
    for (const CRect& s : strips) {
        if (vertical && (style & TBS_AUTOTICKS)) {
            Line(pDC, &bright, s.left, s.bottom, s.right, s.bottom);
            Line(pDC, pos > min ? &dim : &bright, s.left, s.top, s.right, s.top);
            bool reached = false;
            for (int i = 0; ticks && max != min && i < n - 2; ++i) {
                const long long t = int(ticks[i]);
                // Once a tick at or past the position is met, every later tick keeps the other
                // pen.
                if (t >= pos) reached = true;
                // Example: range 0..100, strip 180 high, tick 50. Then y = s.top + 90.
                const int y = s.top + int((t - min) * s.Height() / (max - min));
                Line(pDC, reached ? &bright : &dim, s.left, y, s.right, y);
            }
        } else if (vertical) {
            for (int i = 0; i < n - 2; ++i) {
                // Without auto ticks, the control's own client positions and values are used for
                // each tick.
                const int y = int(SendMessage(TBM_GETTICPOS, WPARAM(i)));
                const long long t = int(SendMessage(TBM_GETTIC, WPARAM(i)));
                Line(pDC, t < pos ? &dim : &bright, s.left, y, s.right, y);
            }
        } else {
            Line(pDC, &bright, s.left, s.top, s.left, s.bottom);
            Line(pDC, pos < max ? &dim : &bright, s.right, s.top, s.right, s.bottom);
            bool reached = false;
            for (int i = 0; ticks && max != min && i < n - 2; ++i) {
                const long long t = int(ticks[i]);
                if (t >= pos) reached = true;
                const int x = s.left + int((t - min) * s.Width() / (max - min));
                Line(pDC, reached ? &dim : &bright, x, s.top, x, s.bottom);
            }
        }
    }
    pDC->SelectObject(oldPen);
}

// Paints level bars by copying the matching part of the prebuilt gradient. Each pixel of a bar
// therefore keeps the colour of its place along the axis.
void CCoolSliderCtrl::DrawBars(CCoolDC* pDC, const CRect& area) {
    const long long min = GetRangeMin(), max = GetRangeMax();
    // An empty range or a missing gradient draws nothing.
    if (max == min || !m_pBarGradient || !m_pBarGradient->m_hObject) return;
    const bool vertical = (CWnd::GetStyle() & TBS_VERT) != 0;
    const int length = vertical ? area.Height() : area.Width();
    // Example: an area 100 long and a range 0..200 give a scale of 0.5, so level 50 sits at offset
    // 25.
    const float scale = float(length) / float(max - min);
    auto offset = [&](long long value) { return int(float(value - min) * scale); };
    CCoolDC gradient;
    if (!gradient.CreateCompatibleDC(pDC)) return;
    CBitmap* old = gradient.SelectObject(m_pBarGradient);
    // One bar from a to b along the axis, across [c0, c1) of the area (offsets in the area).
    auto bar = [&](int a, int b, int c0, int c1) {
        // Swapping the ends lets the levels come in either order.
        if (b < a) std::swap(a, b);
        CRect r = vertical ? CRect(c0, a, c1, b) : CRect(a, c0, b, c1);
        if (r.IsRectEmpty()) return;
        // Below 255 the bar is blended with constant alpha (127 by default, about half); at 255 it
        // is copied as is.
        if (m_nBarAlpha < 255)
            pDC->AlphaBlend(area.left + r.left, area.top + r.top, r.Width(), r.Height(), &gradient, r.left, r.top,
                            r.Width(), r.Height(), 0, m_nBarAlpha);
        else
            pDC->BitBlt(area.left + r.left, area.top + r.top, r.Width(), r.Height(), &gradient, r.left, r.top, SRCCOPY);
    };
    const int across = vertical ? area.Width() : area.Height();
    // A two-channel meter splits the cross axis, with each bar running from its level to max.
    // Example: across 9 gives half 4, bands [0,4) and [5,9), with a 1 px gap at 4.
    if (m_bMeter && (m_dwMeterFlags & COOL_METER_TWO_CHANNELS)) {
        const int half = across / 2;
        bar(offset(m_nLevel), offset(max), 0, across - half - 1);
        bar(offset(m_nLevel2), offset(max), across - half, across);
    } else {
        // Otherwise one bar spans the full width between m_nLevel and m_nLevel2.
        bar(offset(m_nLevel), offset(m_nLevel2), 0, across);
    }
    gradient.SelectObject(old);
}

// Layers are drawn in stacking order: background, ticks, channel, bars, marker and thumb, then one
// copy to the window.
void CCoolSliderCtrl::OnPaint() {
    MeasureAnchor(m_hWnd);
    const DWORD style = CWnd::GetStyle(), exStyle = GetExStyle();
    // The looks depend on the style, so any style change drops the caches.
    if (style != m_dwLastStyle || exStyle != m_dwLastExStyle) {
        OnSkinChanged();
        m_dwLastStyle = style;
        m_dwLastExStyle = exStyle;
    }
    HDC hdc = ::GetDC(m_hWnd);
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    CDC window;
    window.Attach(hdc);
    CRect client;
    GetClientRect(&client);
    // A fresh composed bitmap holds nothing, so every layer is marked dirty.
    if (!m_pComposed) {
        m_pComposed = CoolMakeBitmap(&window, client.Width(), client.Height());
        m_dwDirty = COOL_SLIDER_ALL;
    }
    const int pos = GetPos(), min = GetRangeMin(), max = GetRangeMax();
    // A moved thumb leaves its old image behind, so the background and ticks are redrawn. A
    // redrawn background also forces the channel, and the thumb is drawn on every paint.
    if (pos != m_nLastPos) {
        m_dwDirty |= COOL_SLIDER_BACKGROUND | COOL_SLIDER_TICKS;
        m_nLastPos = pos;
    }
    // A new range moves everything, so every layer is redrawn.
    if (min != m_nLastMin || max != m_nLastMax) {
        m_dwDirty = COOL_SLIDER_ALL;
        m_nLastMin = min;
        m_nLastMax = max;
    }
    CCoolDC mem;
    // The comma operator calls Restore before the checks. If either check fails, painting ends
    // without drawing.
    if (m_pComposed->Restore(), !m_pComposed->m_hObject || !mem.CreateCompatibleDC(&window)) {
        window.Detach();
        ::EndPaint(m_hWnd, &ps);
        ::ReleaseDC(m_hWnd, hdc);
        return;
    }
    CBitmap* oldBitmap = mem.SelectObject(m_pComposed);

    // Ticks and channel lie on top of the background, so both must follow a background redraw.
    if (m_dwDirty & COOL_SLIDER_BACKGROUND) {
        if (CoolCopyParentBackground(m_hWnd, &mem)) {
            m_dwDirty |= COOL_SLIDER_TICKS | COOL_SLIDER_CHANNEL;
        } else {
            // No background from the parent: the plain background, so a moved thumb leaves no trace.
            mem.FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
            m_dwDirty |= COOL_SLIDER_TICKS | COOL_SLIDER_CHANNEL;
        }
    }

    CRect ch, th;
    GetGeometry(&ch, &th);
    const bool selRange = (style & TBS_ENABLESELRANGE) != 0;
    // With a selection range, changed levels or a changed meter marker redraw the channel and
    // bars. The channel image covers the old bars.
    if (selRange) {
        bool changed = m_nLevel != m_nLastLevel || m_nLevel2 != m_nLastLevel2;
        if (m_bMeter)
            changed = changed || m_nMarker != m_nLastMarker ||
                      ((m_dwMeterFlags & COOL_METER_MARKER) != 0) != ((m_dwMeterFlags & COOL_METER_MARKER_SEEN) != 0);
        if (changed) {
            m_nLastLevel = m_nLevel;
            m_nLastLevel2 = m_nLevel2;
            m_nLastMarker = m_nMarker;
            // Copies the marker bit into MARKER_SEEN, so the next paint can detect the marker
            // being toggled.
            m_dwMeterFlags = (m_dwMeterFlags & ~DWORD(COOL_METER_MARKER_SEEN)) |
                             ((m_dwMeterFlags & COOL_METER_MARKER) ? COOL_METER_MARKER_SEEN : 0);
            m_dwDirty |= COOL_SLIDER_CHANNEL | COOL_SLIDER_BARS;
        }
    }
    // With TBS_NOTICKS the ticks bit is cleared only by the reset at the end of the paint.
    if (!(style & TBS_NOTICKS) && (m_dwDirty & COOL_SLIDER_TICKS)) {
        m_dwDirty &= ~DWORD(COOL_SLIDER_TICKS);
        DrawTicks(&mem, ch, th);
    }
    // The channel looks are built lazily, all three at once, at the current channel size.
    for (int look = 0; look < 3; ++look)
        if (!m_pChannel[look]) MakeChannel(look, &window, ch);
    if (m_dwDirty & COOL_SLIDER_CHANNEL) {
        // Focus wins over hover.
        const int look = m_bFocus ? 2 : m_bHover ? 1 : 0;
        m_pChannel[look]->Draw(&mem, ch.left, ch.top, ch.Width(), ch.Height(), 0, 0, ch.Width(), ch.Height(), SRCCOPY);
        // Drawing the channel erases any bars, so the bars must be drawn again.
        m_dwDirty = (m_dwDirty & ~DWORD(COOL_SLIDER_CHANNEL)) | COOL_SLIDER_BARS;
    }
    // Steps inside the channel's 3D border. The bar area then sits one more pixel in.
    ch.DeflateRect(1, 1);
    if (selRange) {
        CRect area(ch);
        area.DeflateRect(1, 1);
        const bool vertical = (style & TBS_VERT) != 0;
        // The gradient is built lazily at the bar area's size and only when that area is
        // non-empty.
        if (!m_pBarGradient && area.Width() > 0 && area.Height() > 0) {
            m_pBarGradient = CoolMakeBitmap(&window, area.Width(), area.Height());
            m_dwDirty |= COOL_SLIDER_GRADIENT;
        }
        if ((m_dwDirty & COOL_SLIDER_GRADIENT) && m_pBarGradient && m_pBarGradient->m_hObject) {
            CCoolDC g;
            if (g.CreateCompatibleDC(&window)) {
                CBitmap* old = g.SelectObject(m_pBarGradient);
                // Vertical bars run from the high colour at the top to the low colour at the
                // bottom. Horizontal bars run from low on the left to high on the right.
                TRIVERTEX v[2] = {
                    Vertex(0, 0, Color(vertical ? COOLCOLOR_PEAK_HIGH : COOLCOLOR_PEAK_LOW)),
                    Vertex(area.Width(), area.Height(), Color(vertical ? COOLCOLOR_PEAK_LOW : COOLCOLOR_PEAK_HIGH))};
                GRADIENT_RECT mesh{0, 1};
                g.GradientFill(v, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
                g.SelectObject(old);
            }
            m_dwDirty &= ~DWORD(COOL_SLIDER_GRADIENT);
        }
        if (m_dwDirty & COOL_SLIDER_BARS) {
            DrawBars(&mem, area);
            m_dwDirty &= ~DWORD(COOL_SLIDER_BARS);
        }
    }
    // The marker is drawn only for vertical meters, and only when it lies within a non-empty
    // range. Example: channel 100 high, range 0..100, marker 30 give a 2 px line starting at
    // ch.top + 29.
    if (m_bMeter && (m_dwMeterFlags & COOL_METER_MARKER) && min <= m_nMarker && m_nMarker <= max && max != min &&
        (style & TBS_VERT)) {
        const int top = ch.top + int((long long)ch.Height() * ((long long)m_nMarker - min) / ((long long)max - min)) - 1;
        mem.FillSolidRect(CRect(ch.left + 1, top, ch.right - 1, top + 2), Color(COOLCOLOR_PEAK_HIGH));
    }
    // Draws the thumb as three nested 3D rings, then a sunken centre with a selection range or a
    // plain fill without one.
    if (!(style & TBS_NOTHUMB)) {
        const BOOL disabled = (style & WS_DISABLED) != 0;
        CRect t(th);
        mem.Draw3dRect(&t, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
        t.DeflateRect(1, 1);
        mem.Draw3dRect(&t, Color(disabled ? COOLCOLOR_STATIC : COOLCOLOR_STATIC_BRIGHT),
                       Color(disabled ? COOLCOLOR_STATIC_DARK : COOLCOLOR_STATIC));
        t.DeflateRect(1, 1);
        mem.Draw3dRect(&t, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
        t.DeflateRect(1, 1);
        if (selRange)
            mem.Draw3dRect(&t, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
        else
            mem.FillSolidRect(&t, Color(COOLCOLOR_BACKGROUND));
    }
    // The only drawing to the window is this single copy, which avoids flicker.
    window.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
    mem.SelectObject(oldBitmap);
    window.Detach();
    ::EndPaint(m_hWnd, &ps);
    ::ReleaseDC(m_hWnd, hdc);
    // Every dirty bit is cleared, so any layer skipped this time waits for the next change that
    // marks it.
    m_dwDirty = 0;
}

// The default runs first, so the trackbar's own drag handling still works.
void CCoolSliderCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    Default();
    // Hover is left alone while any mouse button is held.
    if (nFlags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) return;
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
        // Capturing the mouse sends this handler the move that leaves the client area. Hover then
        // switches the channel look.
        if (!m_bHover && ::GetCapture() != m_hWnd) {
            SetCapture();
            m_bHover = TRUE;
            m_dwDirty |= COOL_SLIDER_CHANNEL;
            Invalidate(FALSE);
        }
    } else if (m_bHover) {
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        m_bHover = FALSE;
        m_dwDirty |= COOL_SLIDER_CHANNEL;
        Invalidate(FALSE);
        if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_SETMESSAGESTRING, 0, 0);
    }
}

// Draws its own border rings for the edge extended styles, each ring one pixel inside the last.
// Without any of these styles, nothing is drawn.
void CCoolSliderCtrl::OnNcPaint() {
    const DWORD ex = GetExStyle();
    if (!(ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE))) return;
    CWindowDC dc(this);
    CRect r;
    GetWindowRect(&r);
    r.OffsetRect(-r.left, -r.top);
    auto ring = [&](UINT topLeft, UINT bottomRight) {
        dc.Draw3dRect(&r, Color(topLeft), Color(bottomRight));
        r.DeflateRect(1, 1);
    };
    // A client edge is two rings, a sunken outer one and a raised inner one.
    if (ex & WS_EX_CLIENTEDGE) {
        ring(COOLCOLOR_SHADOW, COOLCOLOR_LIGHT);
        ring(COOLCOLOR_LIGHT, COOLCOLOR_SHADOW);
    }
    if (ex & WS_EX_STATICEDGE) ring(COOLCOLOR_LIGHT, COOLCOLOR_SHADOW);
    if (ex & WS_EX_DLGMODALFRAME) {
        ring(COOLCOLOR_LIGHT, COOLCOLOR_SHADOW);
        ring(COOLCOLOR_BACKGROUND, COOLCOLOR_BACKGROUND);
    }
    if (ex & WS_EX_WINDOWEDGE) ring(COOLCOLOR_SHADOW, COOLCOLOR_LIGHT);
}

// Jump-to-click applies only when m_bStandardClick is FALSE, the slider is horizontal, the click
// misses the thumb and the channel has width. Every other click gets the default handling.
void CCoolSliderCtrl::OnLButtonDown(UINT, CPoint point) {
    CRect ch, th;
    GetGeometry(&ch, &th);
    if (m_bStandardClick || (CWnd::GetStyle() & TBS_VERT) || (point.x >= th.left && point.x < th.right) ||
        ch.Width() <= 0) {
        Default();
        return;
    }
    const long long min = GetRangeMin(), max = GetRangeMax();
    const int x = std::clamp(int(point.x), int(ch.left), int(ch.right));
    // Example: channel 0..200, range 0..100, click at x 150. The position becomes 75, and clicks
    // past the ends are clamped first.
    const int pos = int(min + (max - min) * (x - ch.left) / ch.Width());
    SendMessage(TBM_SETPOS, TRUE, pos);
    // Tells the parent with an NM_RELEASEDCAPTURE notification, the same code as a finished drag.
    NMHDR nm{m_hWnd, 0, UINT(NM_RELEASEDCAPTURE)};
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

LRESULT CCoolSliderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // A new size makes every cached bitmap the wrong size, so all of them are dropped.
    case WM_SIZE:
        OnSkinChanged();
        break;
    // Focus takes the channel to look 2 and ends hover.
    case WM_SETFOCUS:
        m_dwDirty |= COOL_SLIDER_CHANNEL;
        m_bFocus = TRUE;
        m_bHover = FALSE;
        break;
    case WM_KILLFOCUS: {
        m_dwDirty |= COOL_SLIDER_CHANNEL;
        m_bHover = FALSE;
        m_bFocus = FALSE;
        // The trackbar handles the focus loss first. Any hover capture is then released.
        const LRESULT result = CSliderCtrl::DefWindowProc(message, wParam, lParam);
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        return result;
    }
    case WM_CAPTURECHANGED:
        // The trackbar takes the capture for a thumb drag: the hover capture is gone with it.
        if (m_bHover && HWND(lParam) != m_hWnd) {
            m_bHover = FALSE;
            m_dwDirty |= COOL_SLIDER_CHANNEL;
            Invalidate(FALSE);
        }
        break;
    case WM_DISPLAYCHANGE:
        // wParam carries the new colour depth. Bitmaps made at another depth are rebuilt.
        if (m_pComposed && m_pComposed->GetBitsPerPixel() != int(wParam)) {
            OnSkinChanged();
            Invalidate(TRUE);
        }
        break;
    case WM_LBUTTONDOWN:
        if (m_bDblClkReset) {
            __timeb64 now{};
            _ftime64(&now);
            // Example: last click at 10.900 s and now at 11.150 s gives 1000 + (150 - 900) = 250
            // ms. A negative result wraps to a huge unsigned value and never counts as a double
            // click.
            const unsigned long long elapsed =
                (unsigned long long)((now.time - m_tLastClick.time) * 1000 + (int(now.millitm) - int(m_tLastClick.millitm)));
            m_tLastClick = now;
            // A double click resets the position and reports it to the parent as a scroll with the
            // reset value in wParam. The click is then swallowed.
            if (elapsed < ::GetDoubleClickTime()) {
                SendMessage(TBM_SETPOS, TRUE, m_nResetPos);
                if (CWnd* parent = GetParent())
                    parent->SendMessage((CWnd::GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, WPARAM(m_nResetPos),
                                        reinterpret_cast<LPARAM>(m_hWnd));
                return 0;
            }
        }
        break;
    // A new colour affects every layer.
    case WM_COOL_SETCOLOR:
        SetColor(UINT(wParam), COLORREF(lParam));
        m_dwDirty = COOL_SLIDER_ALL;
        return 1;
    case WM_COOL_GETCOLOR:
    case WM_COOL_SETLIGHTPOS:
    case WM_COOL_SETSTYLE:
    case WM_COOL_GETSTYLE:
    // These skin queries and settings are answered by HandleSkinMessage without reaching the
    // trackbar.
    case WM_COOL_GETLAYOUT: {
        LRESULT result = 0;
        HandleSkinMessage(message, wParam, lParam, &result);
        return result;
    }
    default:
        break;
    }
    return CSliderCtrl::DefWindowProc(message, wParam, lParam);
}
