// The skinned slider: the trackbar keeps position, range, ticks, keys and dragging; this class
// paints every pixel from the palette over the parent's cached background, with a channel that
// changes look on hover and focus, bars in the channel (a selection or a one- or two-channel level
// meter over the peak gradient), ticks coloured by the thumb position and a double click that
// returns the thumb home.
#pragma once

#include "CoolSupport.h"
#include "afxctrls.h"
#include "crt_time.h"

// m_dwMeterFlags
#define COOL_METER_MARKER 0x01
#define COOL_METER_MARKER_SEEN 0x02
#define COOL_METER_RCLICK_TOGGLES 0x04
#define COOL_METER_TWO_CHANNELS 0x08

// m_dwDirty: the layers to recompose at the next paint.
#define COOL_SLIDER_BACKGROUND 0x01
#define COOL_SLIDER_TICKS 0x04
#define COOL_SLIDER_CHANNEL 0x10
#define COOL_SLIDER_GRADIENT 0x20
#define COOL_SLIDER_BARS 0x40
#define COOL_SLIDER_ALL 0xFF

class CCoolSliderCtrl : public CSliderCtrl, public CCoolAddOn {
    DECLARE_DYNAMIC(CCoolSliderCtrl)
public:
    CCoolSliderCtrl();
    ~CCoolSliderCtrl() override;

    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;

    void OnSkinChanged() override;

    BOOL m_bStandardClick;
    BOOL m_bMeter;
    BOOL m_bDblClkReset;
    int m_nResetPos;
    __timeb64 m_tLastClick;
    CCoolBitmap* m_pComposed;
    CCoolBitmap* m_pChannel[3];  // normal, hot, focused
    CCoolBitmap* m_pBarGradient;
    BYTE m_nBarAlpha;
    DWORD m_dwDirty;
    DWORD m_dwLastStyle, m_dwLastExStyle;
    int m_nLastPos;
    int m_nLastLevel, m_nLastLevel2;
    int m_nLastMin, m_nLastMax;
    BOOL m_bHover;
    BOOL m_bFocus;
    int m_nMarker;
    int m_nLastMarker;
    int m_nLevel;
    int m_nLevel2;
    DWORD m_dwMeterFlags;

    // The channel (vertical: in its true orientation) and the thumb placed from the position.
    void GetGeometry(CRect* pChannel, CRect* pThumb);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnNcPaint();
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void DrawTicks(CDC* pDC, const CRect& channel, const CRect& thumb);
    void DrawBars(CCoolDC* pDC, const CRect& area);
    void MakeChannel(int nLook, CDC* pDC, const CRect& channel);
};
