// The mixer's slider: the skinned trackbar with its meter drawing on, a click beside the thumb
// that places the thumb there at once, and a right click that switches the level display off and
// on.
#pragma once

#include "CoolSliderCtrl.h"

class CAudioSlider : public CCoolSliderCtrl {
    DECLARE_DYNAMIC(CAudioSlider)
public:
    CAudioSlider();
    ~CAudioSlider() override;

    // The trackbar's range; the meter starts empty (both levels at the maximum).
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    // Two level bars side by side instead of one.
    void SetStereoMeter(BOOL bStereo);
    // Whether a right click switches the level display.
    void EnableMeterToggle(BOOL bEnable);

    // Where a click at `point` places the thumb, or FALSE when the click is on the thumb or
    // beside the channel (then the trackbar handles it alone).
    BOOL PlaceFromClick(CPoint point, int* pPos);

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
