// CAudioSlider: meter drawing on from the start, click placement and the meter toggle.
#include "audio_slider.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CAudioSlider, CCoolSliderCtrl)

BEGIN_MESSAGE_MAP(CAudioSlider, CCoolSliderCtrl)
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CAudioSlider::CAudioSlider() {
    m_bMeter = TRUE;
    m_nMarker = 0;
    m_nLastMarker = 0;
    m_nLevel = 0;
    m_nLevel2 = 0;
    m_dwMeterFlags &= ~DWORD(COOL_METER_MARKER | COOL_METER_MARKER_SEEN | COOL_METER_TWO_CHANNELS);
    m_dwMeterFlags |= COOL_METER_RCLICK_TOGGLES;
}

CAudioSlider::~CAudioSlider() { OnSkinChanged(); }

void CAudioSlider::SetRange(int nMin, int nMax, BOOL bRedraw) {
    // Two 32-bit calls: the packed form carries only 16 bits per bound.
    SetRangeMin(nMin, FALSE);
    SetRangeMax(nMax, bRedraw);
    m_nLevel = nMax;
    m_nLevel2 = nMax;
}

void CAudioSlider::SetStereoMeter(BOOL bStereo) {
    if (bStereo)
        m_dwMeterFlags |= COOL_METER_TWO_CHANNELS;
    else
        m_dwMeterFlags &= ~DWORD(COOL_METER_TWO_CHANNELS);
}

void CAudioSlider::EnableMeterToggle(BOOL bEnable) {
    if (bEnable)
        m_dwMeterFlags |= COOL_METER_RCLICK_TOGGLES;
    else
        m_dwMeterFlags &= ~DWORD(COOL_METER_RCLICK_TOGGLES);
}

BOOL CAudioSlider::PlaceFromClick(CPoint point, int* pPos) {
    CRect channel, thumb;
    // The trackbar reports the channel as for a horizontal trackbar also when it is vertical:
    // left and right are then the vertical extent.
    GetChannelRect(&channel);
    GetThumbRect(&thumb);
    if (thumb.PtInRect(point)) return FALSE;
    const bool vertical = (CWnd::GetStyle() & TBS_VERT) != 0;
    const int at = vertical ? point.y : point.x;
    if (at < channel.left || at > channel.right) return FALSE;
    const int half = (vertical ? thumb.Height() : thumb.Width()) / 2;
    // A channel shorter than half a thumb would divide by zero or flip the direction.
    const double span = std::max(1, channel.right - half - channel.left);
    const double min = GetRangeMin(), max = GetRangeMax();
    *pPos = int(std::clamp((max - min) * (at - channel.left) / span + min, min, max));
    return TRUE;
}

void CAudioSlider::OnLButtonDown(UINT nFlags, CPoint point) {
    int pos = 0;
    if (PlaceFromClick(point, &pos)) SendMessage(TBM_SETPOS, TRUE, pos);
    CCoolSliderCtrl::OnLButtonDown(nFlags, point);
}

void CAudioSlider::OnRButtonDown(UINT, CPoint) {
    if (m_dwMeterFlags & COOL_METER_RCLICK_TOGGLES) {
        if (CWnd::GetStyle() & TBS_ENABLESELRANGE)
            ModifyStyle(TBS_ENABLESELRANGE, 0);
        else
            ModifyStyle(0, TBS_ENABLESELRANGE);
        // The next paint sees the new style and recomposes the slider.
        Invalidate(FALSE);
    }
    Default();
}
