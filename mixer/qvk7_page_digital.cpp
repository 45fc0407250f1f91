// The product sheet's Digital page.
#include "qvk7_page_digital.h"

#include <cstdio>

#include "localize.h"
#include "qvk7_pages.h"
#include "shellapi.h"
#include "winreg.h"

IMPLEMENT_DYNCREATE(CQVK7PageDigital, CCoolPropertyPage)

BEGIN_MESSAGE_MAP(CQVK7PageDigital, CCoolPropertyPage)
    ON_WM_TIMER()
    ON_WM_SHOWWINDOW()
    ON_WM_DESTROY()
    ON_CBN_SELCHANGE(IDC_QVK7_RATE, &CQVK7PageDigital::OnRateChange)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_QVK7_INTERNAL, IDC_QVK7_EXTERNAL, &CQVK7PageDigital::OnClock)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_QVK7_SRC_DIGITAL_IN, IDC_QVK7_SRC_WAVE, &CQVK7PageDigital::OnSpdifSource)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_QVK7_OPTICAL, IDC_QVK7_DIGITAL_CD, &CQVK7PageDigital::OnDigitalInput)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_QVK7_COPYRIGHT, IDC_QVK7_SPDIF_ENABLE, &CQVK7PageDigital::OnSpdifConfig)
    ON_BN_CLICKED(IDC_QVK7_MONITOR, &CQVK7PageDigital::OnMonitor)
    ON_BN_CLICKED(IDC_QVK7_ASIO, &CQVK7PageDigital::OnAsio)
    ON_BN_CLICKED(IDC_QVK7_RATE_LOCK, &CQVK7PageDigital::OnRateLock)
END_MESSAGE_MAP()

namespace {

// These are the rates the combo box offers, highest first. While the S/PDIF output is on, only the
// first kRatesWithSpdif entries are listed, 192000 down to 32000 Hz.
const ULONG kRatesWithoutSpdif[] = {192000, 96000, 88200, 48000, 44100, 32000, 24000,
                                    22050,  16000, 12000, 11025, 9600,  8000};
constexpr int kRatesWithSpdif = 6;
constexpr ULONG kNoSignalRate = 1;  // the measured rate of an input without a signal  // the first six: the rates the S/PDIF output carries
// The IDs are bound to m_stStatics in this order. Index 1 is the external rate field that
// RefreshRate writes.
const UINT kStaticIDs[8] = {1045, IDC_QVK7_EXT_RATE, 1030, 1048, 1050, 1049, 1036, 1072};

// Both helpers skip a control whose window does not exist yet, so Refresh can run before every
// control is bound.
void Check(CButton& button, BOOL bChecked) {
    if (button.m_hWnd) button.SetCheck(bChecked ? BST_CHECKED : BST_UNCHECKED);
}
void Enable(CWnd& wnd, BOOL bEnable) {
    if (wnd.m_hWnd) wnd.EnableWindow(bEnable);
}

}  // namespace

CQVK7PageDigital::CQVK7PageDigital(CSndHw* pSndHw) : CCoolPropertyPage(IDD_QVK7_DIGITAL), m_pSndHw(pSndHw) {}

void CQVK7PageDigital::DoDataExchange(CDataExchange* pDX) {
    CCoolPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_QVK7_RATE, m_cbRate);
    DDX_Control(pDX, IDC_QVK7_INTERNAL, m_btnInternal);
    DDX_Control(pDX, IDC_QVK7_EXTERNAL, m_btnExternal);
    DDX_Control(pDX, IDC_QVK7_SRC_DIGITAL_IN, m_btnSrcDigitalIn);
    DDX_Control(pDX, IDC_QVK7_SRC_ANALOG_IN, m_btnSrcAnalogIn);
    DDX_Control(pDX, IDC_QVK7_SRC_WAVE, m_btnSrcWave);
    DDX_Control(pDX, IDC_QVK7_OPTICAL, m_btnOptical);
    DDX_Control(pDX, IDC_QVK7_DIGITAL_CD, m_btnDigitalCd);
    DDX_Control(pDX, IDC_QVK7_SPDIF_ENABLE, m_btnSpdifEnable);
    DDX_Control(pDX, IDC_QVK7_COPYRIGHT, m_btnCopyright);
    DDX_Control(pDX, IDC_QVK7_NON_AUDIO, m_btnNonAudio);
    DDX_Control(pDX, IDC_QVK7_MONITOR, m_btnMonitor);
    DDX_Control(pDX, IDC_QVK7_ASIO, m_btnAsio);
    DDX_Control(pDX, IDC_QVK7_RATE_LOCK, m_btnRateLock);
    for (int i = 0; i < 8; ++i) DDX_Control(pDX, kStaticIDs[i], m_stStatics[i]);
}

BOOL CQVK7PageDigital::OnInitDialog() {
    CCoolPropertyPage::OnInitDialog();
    m_pParent = GetParent();
    QVK7TranslatePage(this);
    Refresh();
    PropagateSkin();
    return TRUE;
}

// Each item's data holds its rate in Hz, which RefreshRate matches and OnRateChange writes to the
// card. The text is display only; for example, 44100 appears as "44100 Hz".
void CQVK7PageDigital::FillRates(BOOL bSpdifOut) {
    m_cbRate.ResetContent();
    const int count = bSpdifOut ? kRatesWithSpdif : int(sizeof(kRatesWithoutSpdif) / sizeof(kRatesWithoutSpdif[0]));
    for (int i = 0; i < count; ++i) {
        CString text;
        text.Format(_T("%d Hz"), int(kRatesWithoutSpdif[i]));
        const int index = m_cbRate.AddString(text);
        m_cbRate.SetItemData(index, kRatesWithoutSpdif[i]);
    }
}

// Every GetSet call returns 0 on success, and a value of 1 as the second argument writes. A failed
// read leaves that group's buttons as they were.
void CQVK7PageDigital::Refresh() {
    if (!m_pSndHw || !m_hWnd) return;
    ULONG config = 0;
    if (m_pSndHw->GetSetSPDIFConfig(&config, 0) == 0) {
        Check(m_btnSpdifEnable, (config & QVK7_SPDIF_OUT) != 0);
        Check(m_btnNonAudio, (config & QVK7_SPDIF_NON_AUDIO) != 0);
        Check(m_btnCopyright, (config & QVK7_SPDIF_COPYRIGHT) != 0);
        Enable(m_btnCopyright, (config & QVK7_SPDIF_OUT) != 0);
        Enable(m_btnNonAudio, (config & QVK7_SPDIF_OUT) != 0);
    } else {
        // If the configuration cannot be read, the last shown word is kept, so the rate list is
        // not rebuilt. Before anything has been shown, 0 is used.
        config = m_dwShownSpdifConfig == 0xFFFFFFFF ? 0 : m_dwShownSpdifConfig;
    }
    ULONG source = 0;
    if (m_pSndHw->GetSetSPDIFSource(&source, 0) == 0) {
        Check(m_btnSrcDigitalIn, source == 0);
        Check(m_btnSrcAnalogIn, source == 1);
        Check(m_btnSrcWave, source == 2);
    }
    ULONG input = 0;
    if (m_pSndHw->GetSetDigInSource(&input, 0) == 0) {
        Check(m_btnOptical, input == 0);
        Check(m_btnDigitalCd, input == 2);
    }
    // Both clock buttons are cleared first, so a failed clock read shows neither.
    Check(m_btnInternal, FALSE);
    Check(m_btnExternal, FALSE);
    ULONG clock = 0;
    if (m_pSndHw->GetSetClockSource(&clock, 0) == 0) {
        Check(m_btnInternal, clock == 0);
        Check(m_btnExternal, clock == 1);
    }
    ULONG out0 = 0;
    if (m_pSndHw->GetSetOut0Source(&out0, 0) == 0) Check(m_btnMonitor, out0 == 2);
    // The rate list is rebuilt only when the configuration differs from the one shown. The start
    // value 0xFFFFFFFF forces the first fill, and RefreshRate afterwards selects the card's rate
    // in the new list.
    if (config != m_dwShownSpdifConfig) FillRates((config & QVK7_SPDIF_OUT) != 0);
    RefreshRate();
    m_dwShownSpdifConfig = config;
}

void CQVK7PageDigital::RefreshRate() {
    if (!m_pSndHw || !m_hWnd) return;
    ULONG internal = 0, external = 0, locked = 0, clock = 0;
    const BOOL haveInternal = m_pSndHw->GetSetSampleRate(&internal, 0) == 0;
    // A card that stops answering (removed, or its driver gone) leaves the page's settings
    // disabled until it answers again.
    if (!haveInternal) {
        if (!m_bCardLost) {
            m_bCardLost = TRUE;
            // On the first failed read every child window is disabled once. Later failures return
            // without touching the controls again.
            for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) child->EnableWindow(FALSE);
        }
        return;
    }
    // When the card answers again, the controls are re-enabled and the shown configuration is
    // reset, so Refresh rebuilds the list. RefreshRate returns here because Refresh calls it
    // again, and since m_bCardLost is now FALSE that call does not loop.
    if (m_bCardLost) {
        m_bCardLost = FALSE;
        for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) child->EnableWindow(TRUE);
        m_dwShownSpdifConfig = 0xFFFFFFFF;
        Refresh();
        return;
    }
    m_pSndHw->GetExtSampleRate(&external);
    if (m_pSndHw->GetSetSRLocked(&locked, 0) == 0) Check(m_btnRateLock, locked != 0);
    const BOOL haveClock = m_pSndHw->GetSetClockSource(&clock, 0) == 0;
    const BOOL externalClock = haveClock && clock == 1;
    const ULONG effective = externalClock ? external : internal;
    if (haveClock) {
        Check(m_btnInternal, clock == 0);
        Check(m_btnExternal, clock == 1);
    }
    // With the external clock the rate follows the input, so the rate list cannot be changed.
    Enable(m_cbRate, !externalClock);
    if (haveInternal) {
        // If the internal rate is not in the list, the selection is left unchanged. For example,
        // 8000 Hz is not offered while S/PDIF output limits the list to six rates.
        for (int i = 0; i < m_cbRate.GetCount(); ++i)
            if (ULONG(m_cbRate.GetItemData(i)) == internal) {
                if (m_cbRate.GetCurSel() != i) m_cbRate.SetCurSel(i);
                break;
            }
    }
    // The driver reports a measurement without a signal on the input as 1 Hz: no rate is shown
    // for it, as for the internal clock.
    const ULONG shownRate = external == kNoSignalRate ? 0 : external;
    CString text;
    // For example, an external rate of 44100 shows as "44.100 kHz", and no signal shows as "0.000
    // kHz".
    text.Format(_T("%5.3f kHz"), double(shownRate) / 1000.0);
    CString shown;
    m_stStatics[1].GetWindowText(shown);
    // The text is set only when it changes, so the field is not rewritten on every timer tick.
    if (shown != text) m_stStatics[1].SetWindowText(text);
    // S/PDIF output can be switched only at an effective rate of at least 32000 Hz, the lowest
    // rate in its list.
    Enable(m_btnSpdifEnable, effective >= 32000);
}

void CQVK7PageDigital::OnRateChange() {
    if (!m_pSndHw) return;
    const int sel = m_cbRate.GetCurSel();
    if (sel < 0) return;
    ULONG rate = ULONG(m_cbRate.GetItemData(sel));
    ULONG locked = 0;
    m_pSndHw->GetSetSRLocked(&locked, 0);
    ULONG result;
    // A locked rate is unlocked for the write and then restored to the value read before.
    if (locked) {
        ULONG off = 0;
        m_pSndHw->GetSetSRLocked(&off, 1);
        result = m_pSndHw->GetSetSampleRate(&rate, 1);
        m_pSndHw->GetSetSRLocked(&locked, 1);
    } else {
        result = m_pSndHw->GetSetSampleRate(&rate, 1);
    }
    // After a failed write, the combo box shows the card's actual rate again. After a successful
    // write, the next timer tick shows the new rate.
    if (result != 0) RefreshRate();
}

void CQVK7PageDigital::OnClock(UINT nID) {
    if (!m_pSndHw) return;
    ULONG clock = nID == IDC_QVK7_EXTERNAL ? 1 : 0;
    // A failed write rereads everything. A successful one only needs RefreshRate to update the
    // clock buttons and the rate list's enabling.
    if (m_pSndHw->GetSetClockSource(&clock, 1) != 0) Refresh();
    else RefreshRate();
}

void CQVK7PageDigital::OnSpdifSource(UINT nID) {
    if (!m_pSndHw) return;
    // This relies on the three IDs being consecutive: 1033 gives 0, 1034 gives 1 and 1035 gives 2,
    // the same values Refresh checks.
    ULONG source = nID - IDC_QVK7_SRC_DIGITAL_IN;
    m_pSndHw->GetSetSPDIFSource(&source, 1);
}

void CQVK7PageDigital::OnDigitalInput(UINT nID) {
    if (!m_pSndHw) return;
    ULONG input = nID == IDC_QVK7_DIGITAL_CD ? 2 : 0;
    m_pSndHw->GetSetDigInSource(&input, 1);
}

// Any click rebuilds the whole configuration word from the three check boxes. The Refresh that
// follows reads it back and rebuilds the rate list if the output was switched.
void CQVK7PageDigital::OnSpdifConfig(UINT) {
    if (!m_pSndHw) return;
    ULONG config = 0;
    const BOOL out = m_btnSpdifEnable.GetCheck() == BST_CHECKED;
    if (out) config |= QVK7_SPDIF_OUT;
    Enable(m_btnCopyright, out);
    Enable(m_btnNonAudio, out);
    if (m_btnCopyright.GetCheck() == BST_CHECKED) config |= QVK7_SPDIF_COPYRIGHT;
    if (m_btnNonAudio.GetCheck() == BST_CHECKED) config |= QVK7_SPDIF_NON_AUDIO;
    m_pSndHw->GetSetSPDIFConfig(&config, 1);
    Refresh();
}

void CQVK7PageDigital::OnMonitor() {
    if (!m_pSndHw) return;
    ULONG source = m_btnMonitor.GetCheck() == BST_CHECKED ? 2 : 0;
    m_pSndHw->GetSetOut0Source(&source, 1);
}

void CQVK7PageDigital::OnRateLock() {
    if (!m_pSndHw) return;
    ULONG locked = m_btnRateLock.GetCheck() == BST_CHECKED ? 1 : 0;
    if (m_pSndHw->GetSetSRLocked(&locked, 1) != 0) RefreshRate();
}

BOOL CQVK7PageDigital::AsioControlPanelPath(WCHAR* pszPath, int nMax) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, QVK7_APP_PATH_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
    // The stored value need not be terminated: one character more than it may hold stays zero.
    WCHAR folder[261] = {};
    DWORD type = 0, size = 520;
    const LONG status = ::RegQueryValueExW(key, u"Path", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return FALSE;
    folder[260] = 0;
    const int length = int(std::char_traits<WCHAR>::length(folder));
    const bool slash = length > 0 && folder[length - 1] == u'\\';
    const int file = int(std::char_traits<WCHAR>::length(QVK7_ASIO_CPL));
    // For example, a folder of length 6 without a trailing backslash gives 6 + 1 + 19 = 26
    // characters, so nMax must be at least 27 to leave room for the terminator.
    const int total = length + (slash ? 0 : 1) + file;
    if (total + 1 > nMax) return FALSE;
    std::char_traits<WCHAR>::copy(pszPath, folder, std::size_t(length));
    int at = length;
    if (!slash) pszPath[at++] = u'\\';
    // The extra character copies the file name's terminator.
    std::char_traits<WCHAR>::copy(pszPath + at, QVK7_ASIO_CPL, std::size_t(file) + 1);
    return TRUE;
}

void CQVK7PageDigital::OnAsio() {
    WCHAR path[MAX_PATH] = {};
    if (!AsioControlPanelPath(path, MAX_PATH)) return;
    ::ShellExecuteW(m_hWnd, u"open", path, u"-ASIO", nullptr, SW_SHOWNORMAL);
}

void CQVK7PageDigital::StartTimer() {
    // The guard keeps a single timer when OnSetActive and OnShowWindow both start it.
    if (!m_nTimer && m_hWnd) m_nTimer = SetTimer(QVK7_DIGITAL_TIMER, m_nTimerPeriod, nullptr);
}

void CQVK7PageDigital::StopTimer() {
    if (m_nTimer && m_hWnd) KillTimer(m_nTimer);
    m_nTimer = 0;
}

BOOL CQVK7PageDigital::OnSetActive() {
    StartTimer();
    if (m_hWnd) Refresh();
    return CCoolPropertyPage::OnSetActive();
}

BOOL CQVK7PageDigital::OnKillActive() {
    StopTimer();
    return CCoolPropertyPage::OnKillActive();
}

void CQVK7PageDigital::OnShowWindow(BOOL bShow, UINT nStatus) {
    CCoolPropertyPage::OnShowWindow(bShow, nStatus);
    if (bShow) {
        Refresh();
        StartTimer();
    } else {
        StopTimer();
    }
}

void CQVK7PageDigital::OnDestroy() {
    StopTimer();
    CCoolPropertyPage::OnDestroy();
}

void CQVK7PageDigital::OnTimer(UINT_PTR nIDEvent) {
    // Ticks that arrive after the page or its sheet is gone are ignored.
    if (!::IsWindow(m_hWnd) || !m_pParent || !::IsWindow(m_pParent->m_hWnd)) return;
    // No refresh runs while the list is dropped down, so the selection does not change under the
    // user.
    if (nIDEvent == QVK7_DIGITAL_TIMER && !m_cbRate.GetDroppedState()) RefreshRate();
    CCoolPropertyPage::OnTimer(nIDEvent);
}

LRESULT CQVK7PageDigital::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A language change only retranslates the page's texts; the card is not read again.
    if (message == WM_LANGUAGE_CHANGED) {
        QVK7TranslatePage(this);
        return 0;
    }
    return CCoolPropertyPage::WindowProc(message, wParam, lParam);
}
