// The volume slider widget: one volume control of the mixer model on a skinned vertical slider,
// with a horizontal balance slider below it for a two-channel line, and optionally the live level
// of a meter control of the same line as one or two bars inside the volume slider's channel.
#pragma once

#include "CoolStatic.h"
#include "audio_slider.h"
#include "mixer_control.h"

#define MIXER_VOLUME_SLIDER_ID 789
#define MIXER_BALANCE_SLIDER_ID 790
// How far the meter bar falls per poll at most, in slider units.
#define MIXER_METER_FALL 4

class CMixerSliderEx : public CCoolStatic, public CMixerControl {
    DECLARE_DYNAMIC(CMixerSliderEx)
public:
    // Attach binds to a mixer control; the window's Attach (to a handle) stays reachable.
    using CMixerControl::Attach;
    using CWnd::Attach;
    // Unbound and without a meter; bound later with Bind.
    CMixerSliderEx();
    // dwMeterID 0: no meter.
    CMixerSliderEx(CGenericMixer* pMixer, DWORD dwLineID, DWORD dwControlID, DWORD dwMeterID);
    ~CMixerSliderEx() override;

    void OnControlChange(DWORD dwControlID, BOOL bRefresh) override;
    BOOL UpdateControl(BOOL bFromMixer) override;
    BOOL InitControl() override;

    // Binds the widget to another volume control (without a meter).
    BOOL Bind(CGenericMixer* pMixer, DWORD dwLineID, DWORD dwControlID);
    BOOL DetachMeter();
    // Reads the meter and moves the level bars.
    void UpdateMeter();

    BOOL GetBackgroundBitmap(CBitmap** ppBitmap) override;
    BOOL GetBackgroundRect(RECT* pRect) override;

    CAudioSlider* m_pVolumeSlider;
    CAudioSlider* m_pBalanceSlider;
    MIXERLINEW m_mxl;
    MIXERCONTROLW m_mxcVolume;
    BOOL m_bHasMeter;
    DWORD m_dwMeterID;
    MIXERCONTROLW m_mxcMeter;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnEnable(BOOL bEnable);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // Both channels are shown (a two-channel line whose volume has two value words).
    BOOL IsStereo() const;
    // The balance as a fraction from -1 (left only) to 1 (right only); FALSE without a balance.
    BOOL BalanceFraction(double* pf) const;
    void EnableByDescription();
    // The volume's value step per slider unit and the slider's range maximum; FALSE when the
    // volume's range or the slider's is empty.
    BOOL VolumeStep(DWORD* pStep, int* pRange) const;

    DWORD m_cVolumeValues;  // value words of the volume control
    DWORD m_cMeterValues;   // value words of the meter control
};
