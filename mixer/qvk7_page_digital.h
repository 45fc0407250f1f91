// The product sheet's Digital page: the card's clock source, internal sample rate, measured
// external rate, rate lock, S/PDIF output source and configuration, digital input and its
// monitor, and the ASIO control panel's start. It talks to the card's driver only, and reads the
// card again once a second while it is shown.
#pragma once

#include "CoolButton.h"
#include "CoolComboBox.h"
#include "CoolPropertySheet.h"
#include "CoolStatic.h"
#include "QVKestruneht.h"

#define IDD_QVK7_DIGITAL 106
#define IDC_QVK7_RATE 1025
#define IDC_QVK7_EXT_RATE 1027
#define IDC_QVK7_INTERNAL 1028
#define IDC_QVK7_EXTERNAL 1029
#define IDC_QVK7_SRC_DIGITAL_IN 1033
#define IDC_QVK7_SRC_ANALOG_IN 1034
#define IDC_QVK7_SRC_WAVE 1035
#define IDC_QVK7_COPYRIGHT 1037
#define IDC_QVK7_NON_AUDIO 1038
#define IDC_QVK7_SPDIF_ENABLE 1039
#define IDC_QVK7_OPTICAL 1040
#define IDC_QVK7_DIGITAL_CD 1041
#define IDC_QVK7_MONITOR 1052
#define IDC_QVK7_ASIO 1071
#define IDC_QVK7_RATE_LOCK 1074
#define QVK7_DIGITAL_TIMER 400

// Bits of the S/PDIF configuration word the page shows and sets.
#define QVK7_SPDIF_OUT 0x10000
#define QVK7_SPDIF_COPYRIGHT 0x4
#define QVK7_SPDIF_NON_AUDIO 0x2

// Where the panel's folder is registered (local machine) and the ASIO control panel's file name.
#define QVK7_APP_PATH_KEY u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KestruneMixer.exe"
#define QVK7_ASIO_CPL u"KestruneAsioCpl.exe"

class CQVK7PageDigital : public CCoolPropertyPage {
    DECLARE_DYNCREATE(CQVK7PageDigital)
public:
    // The card the page shows (the sheet passes the application's first card).
    explicit CQVK7PageDigital(CSndHw* pSndHw = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    // Reads everything from the card; the rate list is rebuilt when the S/PDIF output changed.
    void Refresh();
    // Reads the rates, the lock and the clock source.
    void RefreshRate();
    // The ASIO control panel's path from the registered folder; FALSE when there is none or it
    // would not fit.
    static BOOL AsioControlPanelPath(WCHAR* pszPath, int nMax);

    DWORD m_dwShownSpdifConfig = 0xFFFFFFFF;
    CCoolComboBox m_cbRate;
    CCoolButton m_btnInternal, m_btnExternal;
    CCoolButton m_btnSrcDigitalIn, m_btnSrcAnalogIn, m_btnSrcWave;
    CCoolButton m_btnOptical, m_btnDigitalCd;
    CCoolButton m_btnSpdifEnable, m_btnCopyright, m_btnNonAudio, m_btnMonitor;
    CCoolButton m_btnAsio, m_btnRateLock;
    CCoolStatic m_stStatics[8];
    CWnd* m_pParent = nullptr;
    CSndHw* m_pSndHw = nullptr;
    UINT_PTR m_nTimer = 0;
    UINT m_nTimerPeriod = 1000;
    // The card did not answer the last rate read: the page's controls are disabled.
    BOOL m_bCardLost = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnDestroy();
    void OnRateChange();
    void OnClock(UINT nID);
    void OnSpdifSource(UINT nID);
    void OnDigitalInput(UINT nID);
    void OnSpdifConfig(UINT nID);
    void OnMonitor();
    void OnAsio();
    void OnRateLock();
    DECLARE_MESSAGE_MAP()

private:
    void StartTimer();
    void StopTimer();
    void FillRates(BOOL bSpdifOut);
};
