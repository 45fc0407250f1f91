/*
 * Runs the panel's dialog. On init it opens the adapter library; with a first card it fills the
 * size list and composes the logo, and without one it posts quit. A pick sends the item's stored
 * size to the card. UpdateBufferSizeList then re-reads the list and the current size from the
 * driver, so the dialog shows what the driver holds rather than the pick itself. m_dwSizes and
 * m_dwCurrentSize keep the driver's last answer.
 */
#include "asio_cpl_dlg.h"

#include "latency_text.h"
#include "logo_bitmap.h"

CASIOCplDlg::CASIOCplDlg(CWnd* pParent)
    : CCoolDialog(IDD, pParent), m_hIcon(nullptr), m_dwSizes{}, m_dwCurrentSize(0) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

BEGIN_MESSAGE_MAP(CASIOCplDlg, CCoolDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_CBN_SELCHANGE(IDC_BUFFERSIZE, &CASIOCplDlg::OnSelchangeBufferSize)
END_MESSAGE_MAP()

void CASIOCplDlg::DoDataExchange(CDataExchange* pDX) {
    CCoolDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BUFFERSIZE, m_cbBufferSize);
    DDX_Control(pDX, IDC_LATENCY, m_stLatency);
    DDX_Control(pDX, IDC_GROUP, m_stGroup);
    DDX_Control(pDX, IDOK, m_btOK);
    DDX_Control(pDX, IDC_LOGO, m_stLogo);
}

BOOL CASIOCplDlg::OnInitDialog() {
    CCoolDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // Without the control device or a card there is nothing to show: the program ends at once,
    // with no message (a library that reports success but made no card object is no card).
    if (m_Api.InitializeDriver() && FirstCard()) {
        UpdateBufferSizeList();
        UpdateLogoBitmap();
    } else {
        PostQuitMessage(1);
    }
    return TRUE;
}

void CASIOCplDlg::OnSelchangeBufferSize() {
    const int selected = m_cbBufferSize.GetCurSel();
    // Each item's data is its size in frames, stored when the list was filled.
    if (CSndHw* card = FirstCard()) card->SetAsioBufLatency(ULONG(m_cbBufferSize.GetItemData(selected)));
    UpdateBufferSizeList();
}

void CASIOCplDlg::UpdateBufferSizeList() {
    CSndHw* card = FirstCard();
    // Zeroed before each request, so a list shorter than kMaxSizes ends at its first 0, where the
    // loop below stops.
    std::fill(std::begin(m_dwSizes), std::end(m_dwSizes), 0);
    if (card && card->GetAsioBufLatencyList(m_dwSizes, kMaxSizes) != 0)
        std::fill(std::begin(m_dwSizes), std::end(m_dwSizes), 0);  // a failed request lists nothing
    m_dwCurrentSize = card ? card->GetAsioBufLatency() : 0;

    CString format;
    format.LoadString(IDS_BUFFER_SIZE);
    m_cbBufferSize.ResetContent();
    for (int i = 0; i < kMaxSizes && m_dwSizes[i] != 0; ++i) {
        CString line;
        line.Format(format, int(m_dwSizes[i]));
        const int item = m_cbBufferSize.AddString(line);
        m_cbBufferSize.SetItemData(item, m_dwSizes[i]);
        if (m_dwSizes[i] == m_dwCurrentSize) m_cbBufferSize.SetCurSel(item);
    }

    const int selected = m_cbBufferSize.GetCurSel();
    // If no item matches the current size, nothing is selected and the text falls back to the
    // driver's current size; a size of 0 leaves the text empty.
    const ULONG shown = selected != CB_ERR ? ULONG(m_cbBufferSize.GetItemData(selected)) : m_dwCurrentSize;
    CString text;
    if (shown != 0) {
        CString latencies;
        latencies.LoadString(IDS_LATENCY_TEXT);
        text = FormatLatencyText(latencies, shown);
    }
    CString current;
    m_stLatency.GetWindowText(current);
    // Set only on change, so picking the same size again leaves the text untouched.
    if (current != text) m_stLatency.SetWindowText(text);
}

void CASIOCplDlg::UpdateLogoBitmap() {
    // Black pixels are drawn transparent, so the logo's black lettering shows the dialog behind
    // it.
    m_stLogo.m_crTransparent = RGB(0, 0, 0);
    if (HBITMAP old = m_stLogo.GetBitmap()) ::DeleteObject(old);
    CDC* window = GetDC();
    HBITMAP logo = ComposeLogo(AfxGetResourceHandle(), IDB_LOGO, *this, window);
    ReleaseDC(window);
    if (logo) m_stLogo.SetBitmap(logo);  // the static owns it now
}

void CASIOCplDlg::OnPaint() {
    if (!IsIconic()) {
        CCoolDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    CRect client;
    GetClientRect(&client);
    // Centres the icon, with the +1 rounding half pixels up: a 33-wide client and a 32-wide icon
    // give x = 1.
    const int x = (client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CASIOCplDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
