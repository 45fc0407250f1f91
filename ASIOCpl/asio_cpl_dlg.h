// The ASIO control panel's dialog: the ASIO buffer sizes the adapter driver offers, the latencies
// of the chosen one at four rates, and the product logo. A size picked in the list is set at once.
#pragma once

#include "CoolButton.h"
#include "CoolComboBox.h"
#include "CoolDialog.h"
#include "CoolStatic.h"
#include "QVKestruneht.h"
#include "resource.h"

class CASIOCplDlg : public CCoolDialog {
public:
    explicit CASIOCplDlg(CWnd* pParent = nullptr);

    enum { IDD = IDD_ASIOCPL_DIALOG };
    static constexpr int kMaxSizes = 12;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnSelchangeBufferSize();
    DECLARE_MESSAGE_MAP()

private:
    // Fills the list from the driver, selects the current size and shows its latencies.
    void UpdateBufferSizeList();
    // The logo in the dialog's light colour (flat or gradient) where the bitmap is white.
    void UpdateLogoBitmap();
    CSndHw* FirstCard() const { return m_Api.m_dwNumCards > 0 ? m_Api.m_pSndHw[0] : nullptr; }

    HICON m_hIcon;
    CQVk7Api m_Api;
    ULONG m_dwSizes[kMaxSizes];
    ULONG m_dwCurrentSize;
    CCoolComboBox m_cbBufferSize;
    CCoolStatic m_stLatency;
    CCoolStatic m_stGroup;
    CCoolButton m_btOK;
    CCoolStatic m_stLogo;
};
