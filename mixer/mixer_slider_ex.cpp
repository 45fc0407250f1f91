// CMixerSliderEx: volume, balance and level bars of one line on two skinned sliders.
#include "mixer_slider_ex.h"

#include <algorithm>
#include <cstdlib>

#include "CoolDialog.h"
#include "CoolPropertySheet.h"
#include "generic_mixer.h"

// Shows one line's volume control as a vertical skinned slider, with a horizontal balance slider
// under it for a stereo control, and can draw a peak meter's levels on the volume slider.
// InitControl copies the line and control descriptions from the mixer and registers the widget as
// observer of the volume and meter controls. Once the window exists, it also creates or configures
// the child sliders. Mixer changes arrive through OnControlChange and become slider positions in
// UpdateControl or meter levels in UpdateMeter. Slider moves come back as WM_VSCROLL and
// WM_HSCROLL and are written to the mixer, and a failed write puts the sliders back to the mixer's
// values.
IMPLEMENT_DYNAMIC(CMixerSliderEx, CCoolStatic)

BEGIN_MESSAGE_MAP(CMixerSliderEx, CCoolStatic)
    ON_WM_PAINT()
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_ENABLE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMixerSliderEx::CMixerSliderEx() : CMixerSliderEx(nullptr, 0, 0, 0) {}

// A meter id of 0 means no meter.
CMixerSliderEx::CMixerSliderEx(CGenericMixer* pMixer, DWORD dwLineID, DWORD dwControlID, DWORD dwMeterID)
    : m_pVolumeSlider(nullptr),
      m_pBalanceSlider(nullptr),
      m_mxl{},
      m_mxcVolume{},
      m_bHasMeter(dwMeterID != 0),
      m_dwMeterID(dwMeterID),
      m_mxcMeter{},
      m_cVolumeValues(0),
      m_cMeterValues(0) {
    m_pMixer = pMixer;
    m_dwLineID = dwLineID;
    m_dwControlID = dwControlID;
}

CMixerSliderEx::~CMixerSliderEx() {
    // Destroyed here, while this class's OnDestroy still runs and detaches the observers.
    if (m_hWnd) DestroyWindow();
    for (CAudioSlider* slider : {m_pVolumeSlider, m_pBalanceSlider}) {
        if (slider && slider->m_hWnd) slider->DestroyWindow();
        delete slider;
    }
}

// Keeps the container's painting off its child sliders.
BOOL CMixerSliderEx::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CLIPCHILDREN;
    return CCoolStatic::PreCreateWindow(cs);
}

// The sliders' notifications reach this container as WM_NOTIFY; they are passed on to the parent
// and answered with 0 here.
LRESULT CMixerSliderEx::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) {
        // The sliders' notifications belong to whoever owns the widget.
        if (CWnd* parent = GetParent()) parent->SendMessage(WM_NOTIFY, wParam, lParam);
        return 0;
    }
    return CCoolStatic::DefWindowProc(message, wParam, lParam);
}

// The container paints nothing itself; validating stops repeated WM_PAINT while the children draw
// themselves.
void CMixerSliderEx::OnPaint() { ValidateRect(nullptr); }

BOOL CMixerSliderEx::OnEraseBkgnd(CDC*) { return BOOL(Default()); }

int CMixerSliderEx::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CCoolStatic::OnCreate(lpCreateStruct) == -1) return -1;
    // Widgets created after construction get their sliders here, because an InitControl made
    // before the window exists only copies descriptions and attaches observers.
    if (!m_pVolumeSlider || !m_pVolumeSlider->m_hWnd) InitControl();
    return 0;
}

void CMixerSliderEx::OnEnable(BOOL bEnable) {
    CCoolStatic::OnEnable(bEnable);
    for (CAudioSlider* slider : {m_pVolumeSlider, m_pBalanceSlider})
        if (slider && slider->m_hWnd) slider->EnableWindow(bEnable);
}

// Observers are detached as the window goes, so the mixer stops notifying this widget.
void CMixerSliderEx::OnDestroy() {
    if (m_pMixer && m_dwControlID) {
        m_pMixer->DetachObserver(m_dwControlID, this);
        if (m_bHasMeter) m_pMixer->DetachObserver(m_dwMeterID, this);
    }
    CCoolStatic::OnDestroy();
}

// Rebinding detaches from the old control and drops any meter before initialising for the new
// control.
BOOL CMixerSliderEx::Bind(CGenericMixer* pMixer, DWORD dwLineID, DWORD dwControlID) {
    if (m_pMixer && m_dwControlID) {
        m_pMixer->DetachObserver(m_dwControlID, this);
        DetachMeter();
    }
    m_pMixer = pMixer;
    m_dwLineID = dwLineID;
    m_dwControlID = dwControlID;
    m_bHasMeter = FALSE;
    m_dwMeterID = 0;
    return InitControl();
}

BOOL CMixerSliderEx::DetachMeter() {
    if (m_bHasMeter && m_pMixer) m_pMixer->DetachObserver(m_dwMeterID, this);
    m_bHasMeter = FALSE;
    m_dwMeterID = 0;
    return TRUE;
}

// Stereo needs a two-channel line and a control reporting at least two values; otherwise the
// single value drives the slider.
BOOL CMixerSliderEx::IsStereo() const { return m_mxl.cChannels == 2 && m_cVolumeValues >= 2; }

void CMixerSliderEx::EnableByDescription() {
    if (m_hWnd) EnableWindow(!(m_mxcVolume.fdwControl & MIXERCONTROL_CONTROLF_DISABLED));
}

BOOL CMixerSliderEx::InitControl() {
    if (!m_pMixer) return FALSE;
    LineInfo* line = nullptr;
    ControlInfo* volume = nullptr;
    // Fails without changing anything when the line or the volume control is unknown to the mixer.
    if (!m_pMixer->FindLine(m_dwLineID, &line) || !m_pMixer->FindControl(m_dwControlID, &volume)) return FALSE;
    m_mxl = line->mxl;
    m_mxcVolume = volume->mxc;
    m_mxc = volume->mxc;
    m_cVolumeValues = volume->cValues;
    // Attached once however often the widget is initialised.
    m_pMixer->DetachObserver(m_dwControlID, this);
    m_pMixer->AttachObserver(m_dwControlID, this);
    // An unknown meter id is dropped, leaving a slider without a meter.
    if (m_bHasMeter) {
        ControlInfo* meter = nullptr;
        if (m_pMixer->FindControl(m_dwMeterID, &meter)) {
            m_mxcMeter = meter->mxc;
            m_cMeterValues = meter->cValues;
            m_pMixer->DetachObserver(m_dwMeterID, this);
            m_pMixer->AttachObserver(m_dwMeterID, this);
        } else {
            DetachMeter();
        }
    }
    if (!m_hWnd) return TRUE;  // the sliders come with the window

    CRect client;
    GetClientRect(&client);
    // perTick is H / 12 pixels, at least 1. Example: H = 172 and 65 steps give perTick 14 and a
    // tick every 65 / 14 = 4 positions. With 14 or fewer steps every position gets a tick. With a
    // meter the range is in pixels and T = 172 / 14 = 12.
    const int H = client.Height();
    const int S = int(m_mxcVolume.Metrics.cSteps);
    const int perTick = std::max(H / 12, 1);
    int T = 1;
    if (S > H / 12) T = S / perTick;

    const bool stereo = IsStereo();
    if (!m_pVolumeSlider) m_pVolumeSlider = new CAudioSlider;
    if (stereo && !m_pBalanceSlider) m_pBalanceSlider = new CAudioSlider;
    CAudioSlider* volumeSlider = m_pVolumeSlider;
    const DWORD vertical = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_VERT | TBS_AUTOTICKS;
    // A stereo control leaves 22 pixels at the bottom for the balance slider, whose range -(S-1)
    // to S-1 is centred on 0.
    if (stereo) {
        CAudioSlider* balance = m_pBalanceSlider;
        if (!volumeSlider->m_hWnd)
            volumeSlider->Create(vertical, CRect(client.left, client.top + 1, client.right, client.bottom - 22), this,
                                 MIXER_VOLUME_SLIDER_ID);
        if (!balance->m_hWnd)
            balance->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS,
                            CRect(client.left, client.bottom - 21, client.right, client.bottom - 1), this,
                            MIXER_BALANCE_SLIDER_ID);
        balance->EnableWindow(TRUE);
        balance->SetRange(1 - S, S - 1);
        // With a meter the volume range becomes one position per pixel (0 to H-1), so meter levels
        // and volume positions share one scale.
        if (m_bHasMeter) {
            volumeSlider->ModifyStyle(0, TBS_ENABLESELRANGE);
            balance->ModifyStyle(0, TBS_ENABLESELRANGE);
            volumeSlider->SetStereoMeter(TRUE);
            volumeSlider->SetRange(0, H - 1);
            T = H / perTick;
        } else {
            volumeSlider->SetRange(0, S - 1);
            volumeSlider->ModifyStyle(TBS_ENABLESELRANGE, 0);
            balance->ModifyStyle(TBS_ENABLESELRANGE, 0);
            volumeSlider->SetStereoMeter(TRUE);
        }
        volumeSlider->SetTicFreq(T);
        volumeSlider->EnableMeterToggle(m_bHasMeter);
        balance->ShowWindow(SW_SHOW);
    } else {
        if (!volumeSlider->m_hWnd)
            volumeSlider->Create(vertical, CRect(client.left, client.top + 1, client.right, client.bottom - 1), this,
                                 MIXER_VOLUME_SLIDER_ID);
        volumeSlider->SetRange(0, S - 1);
        // A mono control disables an existing balance slider rather than destroying it.
        if (m_pBalanceSlider && m_pBalanceSlider->m_hWnd) m_pBalanceSlider->EnableWindow(FALSE);
        if (m_bHasMeter) {
            volumeSlider->ModifyStyle(0, TBS_ENABLESELRANGE);
            volumeSlider->SetRange(0, H - 1);
            T = H / perTick;
        } else {
            volumeSlider->ModifyStyle(TBS_ENABLESELRANGE, 0);
        }
        volumeSlider->SetStereoMeter(FALSE);
        volumeSlider->SetTicFreq(T);
        volumeSlider->EnableMeterToggle(m_bHasMeter);
    }

    // Positions are read from the mixer before the double-click reset points are taken, so a
    // double-click returns volume to the current setting and balance to the centre.
    UpdateControl(TRUE);

    volumeSlider->m_bDblClkReset = TRUE;
    volumeSlider->m_nResetPos = volumeSlider->GetPos();
    if (m_pBalanceSlider) {
        m_pBalanceSlider->m_bDblClkReset = TRUE;
        m_pBalanceSlider->m_nResetPos = 0;
    }
    EnableByDescription();
    return TRUE;
}

// Gives the mixer units per slider position, at least 1. Example: bounds 0 to 65535 and range 0 to
// 64 give 65535 / 64 = 1023.
BOOL CMixerSliderEx::VolumeStep(DWORD* pStep, int* pRange) const {
    if (!m_pVolumeSlider || !m_pVolumeSlider->m_hWnd) return FALSE;
    const DWORD min = m_mxcVolume.Bounds.dwMinimum, max = m_mxcVolume.Bounds.dwMaximum;
    const int range = m_pVolumeSlider->GetRangeMax();
    if (max <= min || range <= 0) return FALSE;
    *pStep = std::max<DWORD>((max - min) / DWORD(range), 1);
    *pRange = range;
    return TRUE;
}

// Maps the balance position to -1 to 1: position -64 on a range of plus or minus 64 gives -1.
BOOL CMixerSliderEx::BalanceFraction(double* pf) const {
    if (!m_pBalanceSlider || !m_pBalanceSlider->m_hWnd) return FALSE;
    const int balanceMax = m_pBalanceSlider->GetRangeMax();
    if (balanceMax <= 0) return FALSE;
    *pf = double(m_pBalanceSlider->GetPos()) / balanceMax;
    return TRUE;
}

BOOL CMixerSliderEx::UpdateControl(BOOL bFromMixer) {
    // The sliders write to the mixer themselves, as they move.
    if (!bFromMixer) return TRUE;
    DWORD step = 1;
    int R = 0;
    // Fails when the volume slider has no window or no usable range.
    if (!m_pMixer || !VolumeStep(&step, &R)) return FALSE;
    // Each position is clamped between the slider's minimum and R, and set only when it differs.
    auto place = [R](CAudioSlider* slider, long long pos) {
        const int clamped = int(std::clamp<long long>(pos, slider->GetRangeMin(), R));
        if (clamped != slider->GetPos()) slider->SetPos(clamped);
    };
    // The top of the vertical slider is the loudest: with step 1023 and R 64, a value of 65535
    // gives position 0 and a value of 0 gives 64.
    if (!IsStereo()) {
        DWORD value = 0;
        if (!m_pMixer->GetValue(m_dwControlID, &value)) return FALSE;
        place(m_pVolumeSlider, (long long)R - value / step);
        return TRUE;
    }
    DWORD left = 0, right = 0;
    if (!m_pMixer->GetValuePair(m_dwControlID, &left, &right)) return FALSE;
    // Volume follows the louder side, and balance is the quieter side's share. Example: left 60000
    // and right 30000 give x = -0.5, which is -32 on a plus or minus 64 range.
    const DWORD louder = std::max(left, right);
    place(m_pVolumeSlider, (long long)R - louder / step);
    // When both sides are zero, the balance stays where it is.
    if ((left || right) && m_pBalanceSlider && m_pBalanceSlider->m_hWnd) {
        const double x = left >= right ? double(right) / left - 1.0 : 1.0 - double(left) / right;
        const int balance = int(m_pBalanceSlider->GetRangeMax() * x);
        if (balance != m_pBalanceSlider->GetPos()) m_pBalanceSlider->SetPos(balance);
    }
    return TRUE;
}

namespace {

// The louder side keeps the level v; the other side gets its share by the balance fraction f.
void SplitByBalance(DWORD v, double f, DWORD* pLeft, DWORD* pRight) {
    // Example: v 40000 and f -0.5 give left 40000 and right 20000; f 0 gives v on both sides.
    if (f >= 0) {
        *pLeft = DWORD(v * (1.0 - f) + 0.5);
        *pRight = v;
    } else {
        *pLeft = v;
        *pRight = DWORD(v * (1.0 + f) + 0.5);
    }
}

// A skinned dialog or property page is asked for its background directly, anything else by the
// skin messages.
CCoolAddOn* SkinnedDialogOrPage(HWND hWnd) {
    // Only windows with a permanent MFC object can be recognised as skinned.
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (auto* dialog = dynamic_cast<CCoolDialog*>(wnd)) return dialog;
    if (auto* page = dynamic_cast<CCoolPropertyPage*>(wnd)) return page;
    return nullptr;
}

}  // namespace

void CMixerSliderEx::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    DWORD step = 1;
    int R = 0;
    // Only moves of the volume slider are written; other scrollbars go straight to the base
    // handler.
    const bool fromVolume = pScrollBar && m_pVolumeSlider && pScrollBar->m_hWnd == m_pVolumeSlider->m_hWnd;
    if (fromVolume && m_pMixer && VolumeStep(&step, &R)) {
        const int pos = std::clamp(m_pVolumeSlider->GetPos(), 0, R);
        BOOL written = TRUE;
        double f = 0;
        if (!IsStereo()) {
            // Mono example: position 16 of 64 with step 1023 writes 1023 * 48 = 49104.
            written = m_pMixer->SetValue(m_dwControlID, DWORD(step * DWORD(R - pos)));
        } else if (BalanceFraction(&f)) {
            const DWORD span = m_mxcVolume.Bounds.dwMaximum - m_mxcVolume.Bounds.dwMinimum;
            // Stereo: the level is the span's share for the position, computed in 64 bits. Span
            // 65535, R 64 and position 16 give 49151, which the balance then splits between the
            // sides.
            const DWORD v = DWORD((unsigned long long)span * DWORD(R - pos) / DWORD(R));
            DWORD left = 0, right = 0;
            SplitByBalance(v, f, &left, &right);
            written = m_pMixer->SetValuePair(m_dwControlID, left, right);
        }
        // A failed write puts the sliders back to the mixer's values.
        if (!written) UpdateControl(TRUE);
    }
    CCoolStatic::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CMixerSliderEx::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    double f = 0;
    // Keeps the louder side's current level and splits it again by the new balance.
    const bool fromBalance = pScrollBar && m_pBalanceSlider && pScrollBar->m_hWnd == m_pBalanceSlider->m_hWnd;
    DWORD left = 0, right = 0;
    if (fromBalance && m_pMixer && IsStereo() && BalanceFraction(&f) &&
        m_pMixer->GetValuePair(m_dwControlID, &left, &right)) {
        DWORD newLeft = 0, newRight = 0;
        SplitByBalance(std::max(left, right), f, &newLeft, &newRight);
        if (!m_pMixer->SetValuePair(m_dwControlID, newLeft, newRight)) UpdateControl(TRUE);
    }
    CCoolStatic::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CMixerSliderEx::OnControlChange(DWORD dwControlID, BOOL bRefresh) {
    // Meter changes only redraw the levels; the volume description is left alone.
    if (m_bHasMeter && dwControlID == m_dwMeterID) {
        UpdateMeter();
        return;
    }
    if (dwControlID != m_dwControlID) return;
    UpdateControl(TRUE);
    // bRefresh also re-reads the control description, takes the current positions as the new
    // double-click reset points and applies the disabled flag again.
    if (!bRefresh || !m_pMixer) return;
    ControlInfo* volume = nullptr;
    if (m_pMixer->FindControl(m_dwControlID, &volume)) {
        m_mxcVolume = volume->mxc;
        m_cVolumeValues = volume->cValues;
    }
    for (CAudioSlider* slider : {m_pVolumeSlider, m_pBalanceSlider})
        if (slider && slider->m_hWnd) slider->m_nResetPos = slider->GetPos();
    EnableByDescription();
}

void CMixerSliderEx::UpdateMeter() {
    if (!m_bHasMeter || !m_pMixer || !m_pVolumeSlider || !m_pVolumeSlider->m_hWnd) return;
    // P is the meter's top value; a level is the share |value| / P of the slider range, measured
    // down from rmax.
    const long long P = m_mxcMeter.Bounds.lMaximum;
    if (P <= 0) return;  // a meter without a scale shows nothing
    const bool two = m_mxl.cChannels == 2 && m_cMeterValues >= 2;
    long long a = 0, b = 0;
    switch (m_mxcMeter.dwControlType & MIXERCONTROL_CT_UNITS_MASK) {
    case MIXERCONTROL_CT_UNITS_SIGNED: {
        LONG first = 0, second = 0;
        if (!(two ? m_pMixer->GetValuePair(m_dwMeterID, &first, &second) : m_pMixer->GetValue(m_dwMeterID, &first)))
            return;
        a = first;
        b = second;
        break;
    }
    case MIXERCONTROL_CT_UNITS_UNSIGNED: {
        DWORD first = 0, second = 0;
        if (!(two ? m_pMixer->GetValuePair(m_dwMeterID, &first, &second) : m_pMixer->GetValue(m_dwMeterID, &first)))
            return;
        a = first;
        b = second;
        break;
    }
    default:
        return;
    }
    CAudioSlider* slider = m_pVolumeSlider;
    const long long rmin = slider->GetRangeMin(), rmax = slider->GetRangeMax();
    // More signal is taken at once; less falls by at most MIXER_METER_FALL units a poll.
    auto level = [&](long long value, int previous) {
        // Example: range 0 to 171, P 32767 and value 16384 give 171 - 16384 * 171 / 32767 = 171 -
        // 85 = 86. A level that rises (less signal) moves at most MIXER_METER_FALL a poll.
        long long l = rmax - std::llabs(value) * (rmax - rmin) / P;
        l = std::clamp(l, std::min(rmin, rmax), std::max(rmin, rmax));
        if (l >= previous) l = std::min<long long>(l, (long long)previous + MIXER_METER_FALL);
        return int(l);
    };
    const int level1 = level(a, slider->m_nLevel);
    // A mono meter leaves the second level at rmax, the zero-signal level.
    const int level2 = two ? level(b, slider->m_nLevel2) : int(rmax);
    // Unchanged levels skip the redraw.
    if (level1 == slider->m_nLevel && level2 == slider->m_nLevel2) return;
    slider->m_nLevel = level1;
    slider->m_nLevel2 = level2;
    slider->Invalidate(TRUE);
}

// A skinned parent is asked directly and the call counts as success; any other parent is sent
// WM_COOL_GETBKBITMAP and its answer is returned.
BOOL CMixerSliderEx::GetBackgroundBitmap(CBitmap** ppBitmap) {
    const HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!parent || !ppBitmap) return FALSE;
    if (CCoolAddOn* skinned = SkinnedDialogOrPage(parent)) {
        skinned->GetBackgroundBitmap(ppBitmap);
        return TRUE;
    }
    return BOOL(::SendMessage(parent, WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(ppBitmap)));
}

// Uses the same parent lookup as the bitmap, here for the background rectangle.
BOOL CMixerSliderEx::GetBackgroundRect(RECT* pRect) {
    const HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!parent || !pRect) return FALSE;
    if (CCoolAddOn* skinned = SkinnedDialogOrPage(parent)) {
        skinned->GetBackgroundRect(pRect);
        return TRUE;
    }
    return BOOL(::SendMessage(parent, WM_COOL_GETBKRECT, 0, reinterpret_cast<LPARAM>(pRect)));
}
