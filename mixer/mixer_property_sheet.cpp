// CMixerPropertySheet: the mixer's sheet, sized to its largest page and without standard buttons.
#include "mixer_property_sheet.h"

#include <algorithm>

#include "generic_mixer.h"
#include "localize.h"
#include "mixer_property_page.h"
#include "resource.h"

// Builds the mixer's property sheet. ConstructSheet stores the mixer model and calls AddPages,
// which classifies the device's destinations by name and adds one generic page for playback and
// one for recording. When the sheet window initialises, OnInitDialog sizes the tab control and the
// sheet to the largest page and adds a minimize command for modal sheets. It then removes the
// standard buttons and adjusts the height for the band they took. The sheet owns both pages and
// deletes them after its window.
IMPLEMENT_DYNCREATE(CMixerPropertySheet, CCoolPropertySheet)

namespace {

// A text of the sheet in the user's language: through the application's localisation when it has
// one, else from the string tables.
CString SheetText(UINT nID, LPCTSTR pszFallback) {
    // Falls back to the given text when the lookup yields an empty string.
    CString text;
    if (auto* localize = dynamic_cast<CQVLocalize*>(AfxGetApp()))
        text = localize->LoadString(nID);
    else
        text.LoadString(nID);
    return text.IsEmpty() ? CString(pszFallback) : text;
}

}  // namespace

CMixerPropertySheet::CMixerPropertySheet()
    : m_nRecordDestination(0),
      m_nVolumeDestination(0),
      m_bHasVolume(FALSE),
      m_bHasRecord(FALSE),
      m_pRecordPage(nullptr),
      m_pVolumePage(nullptr),
      m_pMixer(nullptr) {}

CMixerPropertySheet::~CMixerPropertySheet() {
    // The window goes first, while the pages it hosts still exist.
    if (m_hWnd) DestroyWindow();
    delete m_pVolumePage;
    delete m_pRecordPage;
}

void CMixerPropertySheet::ConstructSheet(LPCTSTR pszTitle, CGenericMixer* pMixer, CWnd* pParentWnd, UINT iSelectPage) {
    Construct(pszTitle, pParentWnd, iSelectPage);
    // The mixer must be set before AddPages, which returns FALSE on a null mixer.
    m_pMixer = pMixer;
    AddPages();
}

BOOL CMixerPropertySheet::AddPages() {
    if (!m_pMixer) return FALSE;
    const int count = m_pMixer->GetDestinationCount();
    if (count <= 0) return FALSE;
    // Names are compared in upper case. A name containing RECORD is never taken as playback, and
    // when several destinations match one kind, the last one's index is kept.
    for (int i = 0; i < count; ++i) {
        DestinationInfo* destination = nullptr;
        // Any unreadable destination aborts before a page is added.
        if (!m_pMixer->GetDestination(i, &destination)) return FALSE;
        CString name(destination->mxl.szName);
        name.MakeUpper();
        if (name.Find(_T("RECORD")) >= 0) {
            m_bHasRecord = TRUE;
            m_nRecordDestination = i;
        } else if (name.Find(_T("VOLUME")) >= 0 || name.Find(_T("PLAYBACK")) >= 0) {
            m_bHasVolume = TRUE;
            m_nVolumeDestination = i;
        }
    }
    if (m_bHasVolume) {
        delete m_pVolumePage;
        m_pVolumePage = new CMixerPropertyPage;
        m_pVolumePage->Setup(m_pMixer, m_nVolumeDestination);
        AddPage(m_pVolumePage);
    }
    if (m_bHasRecord) {
        delete m_pRecordPage;
        m_pRecordPage = new CMixerPropertyPage;
        m_pRecordPage->Setup(m_pMixer, m_nRecordDestination);
        AddPage(m_pRecordPage);
    }
    return TRUE;
}

BOOL CMixerPropertySheet::OnInitDialog() {
    const BOOL result = CCoolPropertySheet::OnInitDialog();

    int width = 0, height = 0;
    // Only pages of the skinned page type report a size; width and height are maxima taken
    // separately over those pages.
    for (int i = 0; i < GetPageCount(); ++i) {
        if (auto* page = dynamic_cast<CCoolPropertyPage*>(GetPage(i))) {
            width = std::max(width, page->GetPageWidth());
            height = std::max(height, page->GetPageHeight());
        }
    }
    // Example: a 290 by 280 page gives a tab control of 290 by 320 and a sheet of 300 by 340.
    if (width > 0 && height > 0) {
        const UINT keep = SWP_NOMOVE | SWP_NOZORDER;
        CWnd* tab = CWnd::FromHandle(HWND(SendMessage(PSM_GETTABCONTROL)));
        if (tab) tab->SetWindowPos(nullptr, 0, 0, width, height + MIXER_SHEET_TAB_EXTRA, keep);
        SetWindowPos(nullptr, 0, 0, width + MIXER_SHEET_WIDTH_EXTRA, height + MIXER_SHEET_HEIGHT_EXTRA, keep);
        if (tab) tab->Invalidate();
        Invalidate();
        if (CPropertyPage* first = GetPageCount() > 0 ? GetPage(0) : nullptr; first && first->m_hWnd)
            first->Invalidate();
    }

    // Only a modal sheet gets a minimize box and a default Minimize entry in its system menu.
    if (!m_bModeless) {
        ModifyStyle(0, WS_MINIMIZEBOX);
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            menu->AppendMenu(MF_STRING, SC_MINIMIZE, SheetText(IDS_SHEET_MINIMIZE, _T("Minimize")));
            menu->SetDefaultItem(SC_MINIMIZE);
        }
    }

    // Removes whichever of the standard buttons exist; GetDlgItem returns null for an absent one.
    for (UINT id : {UINT(IDCANCEL), UINT(ID_APPLY_NOW), UINT(IDOK), UINT(IDHELP)})
        if (CWnd* button = GetDlgItem(int(id))) button->DestroyWindow();

    CRect rc;
    GetWindowRect(&rc);
    // Example: a modal 300 by 340 sheet ends at 300 by 320, a modeless one at 300 by 360; it is
    // then centred at that final size.
    const int band = m_bModeless ? MIXER_SHEET_BUTTON_BAND : -MIXER_SHEET_BUTTON_BAND;
    SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height() + band, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    return result;
}
