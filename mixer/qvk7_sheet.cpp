// The mixer control panel's main window.
#include "qvk7_sheet.h"

#include "qvk7_mixer.h"
#include "qvk7_mixer_app.h"
#include "qvk7_page_digital.h"
#include "qvk7_page_misc.h"
#include "qvk7_page_settings.h"
#include "qvk7_pages.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CQVK7Sheet, CMixerPropertySheet)

BEGIN_MESSAGE_MAP(CQVK7Sheet, CMixerPropertySheet)
    ON_COMMAND(ID_TRAY_SHOW, &CQVK7Sheet::OnTrayShow)
    ON_COMMAND(ID_TRAY_EXIT, &CQVK7Sheet::OnTrayExit)
END_MESSAGE_MAP()

CQVK7Sheet::CQVK7Sheet() = default;

CQVK7Sheet::CQVK7Sheet(LPCTSTR pszTitle, CQVK7Mixer* pMixer, CWnd* pParentWnd, UINT iSelectPage) {
    ConstructSheet(pszTitle, pMixer, pParentWnd, iSelectPage);
}

CQVK7Sheet::~CQVK7Sheet() {
    delete m_pPageDigital;
    delete m_pPagePlayback;
    delete m_pPagePlayback7_1;
    delete m_pPageSources;
    delete m_pPageRecord;
    delete m_pPageSettings;
    delete m_pPageMisc;
}

BOOL CQVK7Sheet::AddPages() {
    // A first build: every page of a machine before Vista, in tab order.
    CQVK7Mixer* mixer = static_cast<CQVK7Mixer*>(m_pMixer);
    CQVK7MixerApp* app = QVK7GetApp();
    CSndHw* card = app ? app->m_pCard : nullptr;
    if (card && card->m_wSSID == 0x5A23)
        m_pPagePlayback = new CQVK7PagePlayback(mixer);
    else
        m_pPagePlayback7_1 = new CQVK7PagePlayback7_1(mixer);
    m_pPageSources = new CQVK7PageSources(mixer);
    m_pPageRecord = new CQVK7PageRecord(mixer);
    m_pPageDigital = new CQVK7PageDigital(card);
    m_pPageSettings = new CQVK7PageSettings(card);
    m_pPageMisc = new CQVK7PageMisc(card);
    if (m_pPagePlayback) AddPage(m_pPagePlayback);
    if (m_pPagePlayback7_1) AddPage(m_pPagePlayback7_1);
    AddPage(m_pPageSources);
    AddPage(m_pPageRecord);
    AddPage(m_pPageDigital);
    AddPage(m_pPageSettings);
    AddPage(m_pPageMisc);
    return TRUE;
}

BOOL CQVK7Sheet::OnInitDialog() { return CMixerPropertySheet::OnInitDialog(); }

void CQVK7Sheet::UpdateTabTitles() {}

BOOL CQVK7Sheet::PreTranslateMessage(MSG* pMsg) { return CPropertySheet::PreTranslateMessage(pMsg); }

LRESULT CQVK7Sheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CCoolPropertySheet::WindowProc(message, wParam, lParam);
}

void CQVK7Sheet::LoadSettingsFile() {}

void CQVK7Sheet::SaveSettingsFile() {}

void CQVK7Sheet::OnTrayShow() { ShowWindow(SW_RESTORE); }

void CQVK7Sheet::OnTrayExit() { CPropertySheet::EndDialog(IDOK); }
