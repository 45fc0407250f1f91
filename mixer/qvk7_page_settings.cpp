// The product sheet's Speaker page.
#include "qvk7_page_settings.h"

#include "audio_endpoints.h"
#include "ds_playsound.h"
#include "filter_in_effect.h"
#include "localize.h"
#include "qvk7_mixer_app.h"
#include "qvk7_sheet.h"
#include "resource.h"
#include "securitybaseapi.h"
#include "sysinfoapi.h"
#include "winuser_session.h"

IMPLEMENT_DYNCREATE(CQVK7PageSettings, CCoolPropertyPage)

BEGIN_MESSAGE_MAP(CQVK7PageSettings, CCoolPropertyPage)
    ON_CBN_SELCHANGE(IDC_QVK7_SPEAKERS, &CQVK7PageSettings::OnSpeakersChange)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_QVK7_LINE_OUT, IDC_QVK7_HEADPHONE_OUT, &CQVK7PageSettings::OnFrontJack)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_QVK7_SPK_FRONT_LEFT, IDC_QVK7_SPK_FRONT_LEFT, &CQVK7PageSettings::OnSpeakerTest)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_QVK7_SPK_FRONT_RIGHT, IDC_QVK7_SPK_BACK_RIGHT, &CQVK7PageSettings::OnSpeakerTest)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_QVK7_SENSAURA, &CQVK7PageSettings::OnSensaura)
    ON_BN_CLICKED(IDC_QVK7_RESTART, &CQVK7PageSettings::OnRestart)
END_MESSAGE_MAP()

const QVK7SpeakerRowValues g_QVK7SpeakerRows[kSpeakerRows] = {
    {3, -1, 1, 1, 0},    // headphone
    {3, 20, 4, 4, 20},   // stereo, speakers placed wide
    {51, 0, 3, 3, 0},    // quad
    {63, 0, 6, 6, 0},    // 5.1
    {1599, 0, 6, 7, 0},  // 7.1 (DirectSound sets 5.1 under the filter, which spreads it)
};

// A row outside the table counts as stereo. The geometry goes in the high 16 bits and the
// configuration in the low bits, chosen by whether the 3D filter runs.
DWORD QVK7DirectSoundValue(int nRow, BOOL bFilter) {
    if (nRow < 0 || nRow >= kSpeakerRows) nRow = kRowStereo;
    const QVK7SpeakerRowValues& row = g_QVK7SpeakerRows[nRow];
    return (row.dwDSGeometry << 16) | (bFilter ? row.dwDSConfigFilter : row.dwDSConfigPlain);
}

// Only the low byte is read, so any geometry in the high word is ignored. A low byte other than 1,
// 3, 6 or 7, such as 2, gives stereo.
int QVK7RowFromDirectSound(DWORD dwConfig) {
    switch (dwConfig & 0xFF) {
    case 1: return kRowHeadphone;
    case 3: return kRowQuad;
    case 6: return kRow5_1;
    case 7: return kRow7_1;
    default: return kRowStereo;
    }
}

// Configuration 3 is headphone only with geometry -1, and stereo otherwise. Unknown configurations
// give stereo.
int QVK7RowFromFilter(LONG lConfig, LONG lGeometry) {
    switch (lConfig) {
    case 3: return lGeometry == -1 ? kRowHeadphone : kRowStereo;
    case 51: return kRowQuad;
    case 63: return kRow5_1;
    case 1599: return kRow7_1;
    default: return kRowStereo;
    }
}

namespace {

// The speaker buttons: control id, test bit, normal and pressed bitmap.
struct SpeakerButtonInfo {
    UINT nID;
    DWORD dwMask;
    UINT nNormal, nPressed;
};
// The order must match the index enum below and the pointer array in SpeakerButton. Each dwMask is
// the bit passed to the player's Play, Stop and IsPlaying.
const SpeakerButtonInfo kSpeakers[CQVK7PageSettings::kSpeakerButtons] = {
    {IDC_QVK7_SPK_CENTER, 0x04, IDB_QVK7_CENTER, IDB_QVK7_CENTER_ON},
    {IDC_QVK7_SPK_SUB, 0x08, IDB_QVK7_SUB, IDB_QVK7_SUB_ON},
    {IDC_QVK7_SPK_FRONT_LEFT, 0x01, IDB_QVK7_FRONT_LEFT, IDB_QVK7_FRONT_LEFT_ON},
    {IDC_QVK7_SPK_FRONT_RIGHT, 0x02, IDB_QVK7_FRONT_RIGHT, IDB_QVK7_FRONT_RIGHT_ON},
    {IDC_QVK7_SPK_REAR_RIGHT, 0x20, IDB_QVK7_REAR_RIGHT, IDB_QVK7_REAR_RIGHT_ON},
    {IDC_QVK7_SPK_REAR_LEFT, 0x10, IDB_QVK7_REAR_LEFT, IDB_QVK7_REAR_LEFT_ON},
    {IDC_QVK7_SPK_BACK_LEFT, 0x40, IDB_QVK7_BACK_LEFT, IDB_QVK7_BACK_LEFT_ON},
    {IDC_QVK7_SPK_BACK_RIGHT, 0x80, IDB_QVK7_BACK_RIGHT, IDB_QVK7_BACK_RIGHT_ON},
};
enum { kCenter, kSub, kFrontLeft, kFrontRight, kRearRight, kRearLeft, kBackLeft, kBackRight };

// Index 0, the 3D group, is hidden on Vista in OnInitDialog.
const UINT kGroupIDs[3] = {IDC_QVK7_3D_GROUP, IDC_QVK7_SPEAKER_GROUP, IDC_QVK7_FRONT_GROUP};

// What the speaker buttons do per row: shown, or hidden (and then unchecked or kept).
enum Show { kShown, kHiddenUnchecked, kHiddenKept };
// kHiddenKept keeps a hidden button's check state, while kHiddenUnchecked clears it in
// RefreshPage. For example, quad hides the centre and sub and unchecks them, and hides the back
// pair but keeps their state. Rows other than 7.1, 5.1 and quad show only the front pair.
Show ButtonShow(int nRow, int nButton) {
    switch (nRow) {
    case kRow7_1: return kShown;
    case kRow5_1: return nButton == kBackLeft || nButton == kBackRight ? kHiddenKept : kShown;
    case kRowQuad:
        if (nButton == kCenter || nButton == kSub) return kHiddenUnchecked;
        return nButton == kBackLeft || nButton == kBackRight ? kHiddenKept : kShown;
    default: return nButton == kFrontLeft || nButton == kFrontRight ? kShown : kHiddenUnchecked;
    }
}

CQVK7MixerApp* App() { return dynamic_cast<CQVK7MixerApp*>(AfxGetApp()); }

// Used by RequestRestart to decide whether the shutdown privilege must be enabled first.
BOOL IsWindowsNT() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

CString PageString(UINT nID) {
    if (auto* localize = dynamic_cast<CQVLocalize*>(AfxGetApp())) return localize->LoadString(nID);
    CString text;
    text.LoadString(nID);
    return text;
}

}  // namespace

CQVK7PageSettings::CQVK7PageSettings(CSndHw* pSndHw) : CCoolPropertyPage(IDD_QVK7_SETTINGS), m_pSndHw(pSndHw) {}

CQVK7PageSettings::~CQVK7PageSettings() = default;

// Returns null for an index outside 0 to kSpeakerButtons-1.
CCoolButton* CQVK7PageSettings::SpeakerButton(int nIndex) {
    CCoolButton* buttons[kSpeakerButtons] = {&m_btnCenter,    &m_btnSub,      &m_btnFrontLeft, &m_btnFrontRight,
                                             &m_btnRearRight, &m_btnRearLeft, &m_btnBackLeft,  &m_btnBackRight};
    return nIndex >= 0 && nIndex < kSpeakerButtons ? buttons[nIndex] : nullptr;
}

DWORD CQVK7PageSettings::SpeakerMask(int nIndex) {
    return nIndex >= 0 && nIndex < kSpeakerButtons ? kSpeakers[nIndex].dwMask : 0;
}

void CQVK7PageSettings::DoDataExchange(CDataExchange* pDX) {
    CCoolPropertyPage::DoDataExchange(pDX);
    // Binds each speaker control from kSpeakers to its member in the matching order.
    for (int i = 0; i < kSpeakerButtons; ++i) DDX_Control(pDX, kSpeakers[i].nID, *SpeakerButton(i));
    DDX_Control(pDX, IDC_QVK7_SPEAKERS, m_cbSpeakers);
    for (int i = 0; i < 3; ++i) DDX_Control(pDX, kGroupIDs[i], m_stGroups[i]);
    DDX_Control(pDX, IDC_QVK7_LINE_OUT, m_btnLineOut);
    DDX_Control(pDX, IDC_QVK7_HEADPHONE_OUT, m_btnHeadphone);
    DDX_Control(pDX, IDC_QVK7_SENSAURA, m_btnSensaura);
    DDX_Control(pDX, IDC_QVK7_RESTART, m_btnRestart);
}

CQVK7Sheet* CQVK7PageSettings::Sheet() const { return dynamic_cast<CQVK7Sheet*>(GetParent()); }

BOOL CQVK7PageSettings::IsVista() const {
    const CQVK7MixerApp* app = App();
    return app && app->m_bVista;
}

BOOL CQVK7PageSettings::IsFilterRunning() const {
    CQVK7MixerApp* app = App();
    if (!app || !m_pSndHw) return FALSE;
    return IsFilterInEffect(m_pSndHw->m_wSSID, TRUE, app->m_bWow64, app->m_bVista, app->m_pMixer);
}

BOOL CQVK7PageSettings::OnInitDialog() {
    CCoolPropertyPage::OnInitDialog();
    // m_pPlaysound stays null when the parent is not a CQVK7Sheet. Every DirectSound step then
    // does nothing.
    if (CQVK7Sheet* sheet = Sheet()) m_pPlaysound = &sheet->m_Playsound;
    if (m_pPlaysound && IsVista()) m_pPlaysound->SetVista(TRUE);
    for (int i = 0; i < kSpeakerButtons; ++i) {
        CCoolButton* button = SpeakerButton(i);
        // Black in the bitmaps is drawn as transparent. The captions are cleared so only the
        // pictures show.
        button->m_crTransparent = RGB(0, 0, 0);
        button->LoadBitmaps(kSpeakers[i].nNormal, kSpeakers[i].nPressed, 0, 0, 0, TRUE);
        button->SetWindowText(_T(""));
    }
    // On Vista, the 3D group, the Sensaura and Restart buttons and the speaker list are hidden.
    // The list is still filled below.
    if (IsVista()) {
        for (CWnd* wnd : {static_cast<CWnd*>(&m_stGroups[0]), static_cast<CWnd*>(&m_btnSensaura),
                          static_cast<CWnd*>(&m_btnRestart), static_cast<CWnd*>(&m_cbSpeakers)})
            wnd->ShowWindow(SW_HIDE);
    }
    FillSpeakerList();
    // RefreshPage fills the speaker list again at its end, after setting the buttons.
    RefreshPage();
    PropagateSkin();
    return TRUE;
}

// There are three sources: the endpoint's speaker mask on Vista, the 3D filter's channel while the
// filter runs, and otherwise the low byte of DirectSound's configuration. pFailed is set only when
// the Vista mask cannot be read.
int CQVK7PageSettings::CurrentRow(BOOL bFill, BOOL* pFailed) {
    if (IsVista()) {
        // The card endpoint's physical speakers, a channel mask as the filter's configuration is;
        // one that cannot be read counts as 7.1.
        CQVK7Sheet* sheet = Sheet();
        DWORD mask = 0;
        if (!sheet || !sheet->m_pEndpoints || !sheet->m_pEndpoints->GetPhysicalSpeakers(&mask)) {
            if (pFailed) *pFailed = TRUE;
            mask = DWORD(g_QVK7SpeakerRows[kRow7_1].lFilterConfig);
        } else if (bFill && mask == 0) {
            mask = DWORD(g_QVK7SpeakerRows[kRow7_1].lFilterConfig);
        }
        // Geometry 0 means configuration 3 maps to stereo here, never headphone.
        return QVK7RowFromFilter(LONG(mask), 0);
    }
    if (m_bSensaura) {
        CQVK7Sheet* sheet = Sheet();
        if (!sheet) return kRowStereo;
        const LONG config = sheet->m_SpeakerChannel.GetConfiguration();
        return QVK7RowFromFilter(config, sheet->m_SpeakerChannel.GetGeometry());
    }
    DWORD config = 0;
    if (m_pPlaysound) m_pPlaysound->GetSpeakerConfig(&config, FALSE);
    return QVK7RowFromDirectSound(config);
}

void CQVK7PageSettings::FillSpeakerList() {
    if (!m_hWnd) return;
    if (auto* localize = dynamic_cast<CQVLocalize*>(AfxGetApp())) localize->TranslateWindow(this);
    // The speaker buttons show pictures only: their ids may hold other pages' texts.
    for (int i = 0; i < kSpeakerButtons; ++i) SpeakerButton(i)->SetWindowText(_T(""));
    const CString restart = PageString(IDS_QVK7_RESTART);
    if (!restart.IsEmpty()) m_btnRestart.SetWindowText(restart);

    BOOL failed = FALSE;
    int row;
    if (IsVista()) {
        row = CurrentRow(TRUE, &failed);
    } else {
        // The speaker setup goes to the 3D filter while it runs; its switch takes effect only at
        // the next start of Windows, so until then the filter that runs (or not) decides.
        m_bSensaura = IsFilterRunning();
        // The probe runs only without the filter, with a player, and on the card that offers 7.1.
        if (!m_bSensaura && m_pPlaysound && Offers7_1()) {
            // Whether DirectSound takes 7.1: tried, then the configuration before the try is put
            // back exactly (with its geometry).
            DWORD before = 0;
            m_pPlaysound->GetSpeakerConfig(&before, FALSE);
            if (!SetDirectSound(QVK7DirectSoundValue(kRow7_1, FALSE), TRUE)) failed = TRUE;
            SetDirectSound(before, TRUE);
        }
        row = CurrentRow(TRUE);
        // While the filter runs at 7.1, DirectSound is given the filter-side value for 7.1.
        if (m_bSensaura && row == kRow7_1) SetDirectSound(QVK7DirectSoundValue(kRow7_1, TRUE), TRUE);
    }

    m_cbSpeakers.ResetContent();
    // The 7.1 item is offered only when the card has it and neither the probe nor the Vista mask
    // read failed. Otherwise a current 7.1 setup is set down to 5.1 in DirectSound and shown as
    // 5.1.
    if (Offers7_1() && !failed) {
        const int index = m_cbSpeakers.AddString(PageString(IDS_QVK7_SPEAKERS_7_1));
        m_cbSpeakers.SetItemData(index, kRow7_1);
        if (row == kRow7_1) m_cbSpeakers.SetCurSel(index);
    } else if (row == kRow7_1) {
        SetDirectSound(QVK7DirectSoundValue(kRow5_1, FALSE), TRUE);
        row = kRow5_1;
    }
    const UINT strings[] = {IDS_QVK7_SPEAKERS_5_1, IDS_QVK7_SPEAKERS_QUAD, IDS_QVK7_SPEAKERS_STEREO,
                            IDS_QVK7_SPEAKERS_HEADPHONE};
    for (int i = 0; i < 4; ++i) {
        const int index = m_cbSpeakers.AddString(PageString(strings[i]));
        // This gives 5.1, quad, stereo and headphone for i = 0 to 3, but only while those rows are
        // numbered consecutively downward from kRow5_1.
        const int itemRow = kRow5_1 - i;
        m_cbSpeakers.SetItemData(index, DWORD_PTR(itemRow));
        if (row == itemRow) m_cbSpeakers.SetCurSel(index);
    }
}

void CQVK7PageSettings::RefreshPage() {
    if (!m_hWnd) return;
    // bFill is FALSE, so a zero Vista mask shows as stereo here.
    const int row = CurrentRow(FALSE);
    for (int i = 0; i < kSpeakerButtons; ++i) {
        CCoolButton* button = SpeakerButton(i);
        const Show show = ButtonShow(row, i);
        button->ShowWindow(show == kShown ? SW_SHOW : SW_HIDE);
        if (show == kHiddenUnchecked) button->SetCheck(BST_UNCHECKED);
    }

    ULONG jack = 0;
    // A non-zero result leaves both jack buttons as they were. A jack value other than 0 or 1
    // unchecks both.
    if (m_pSndHw && m_pSndHw->GetSetFrontjack(&jack, 0) == 0) {
        m_btnLineOut.SetCheck(jack == 0 ? BST_CHECKED : BST_UNCHECKED);
        m_btnHeadphone.SetCheck(jack == 1 ? BST_CHECKED : BST_UNCHECKED);
    }

    const CQVK7MixerApp* app = App();
    // Under WOW64, the Sensaura and Restart buttons are hidden. On Vista they were already hidden
    // by OnInitDialog.
    if (app && app->m_bWow64) {
        m_btnSensaura.ShowWindow(SW_HIDE);
        m_btnRestart.ShowWindow(SW_HIDE);
    } else if (!IsVista()) {
        ULONG on = 0;
        if (m_pSndHw && m_pSndHw->GetSetEnableSensaura(&on, 0) == 0) {
            m_btnSensaura.SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
            // The switch takes effect at the next start of Windows: Restart is offered while it
            // differs from the filter running now.
            const BOOL differs = (on != 0) != (IsFilterRunning() != FALSE);
            // Visibility and enabled state change only when the needed state differs from the
            // current one.
            if (differs != ((m_btnRestart.GetStyle() & WS_VISIBLE) != 0)) {
                m_btnRestart.EnableWindow(differs);
                m_btnRestart.ShowWindow(differs ? SW_SHOW : SW_HIDE);
            }
        }
    }
    // Rebuilds the speaker list so its selection follows the state just read.
    FillSpeakerList();
}

void CQVK7PageSettings::StopTests() {
    for (int i = 0; i < kSpeakerButtons; ++i) {
        // Stops every speaker still playing and unchecks all the test buttons, whether they are
        // shown or not.
        if (m_pPlaysound && m_pPlaysound->IsPlaying(kSpeakers[i].dwMask)) m_pPlaysound->Stop(kSpeakers[i].dwMask, TRUE);
        SpeakerButton(i)->SetCheck(BST_UNCHECKED);
    }
}

// 7.1 is offered only for the card whose m_wSSID is 0x5A21.
BOOL CQVK7PageSettings::Offers7_1() const { return m_pSndHw && m_pSndHw->m_wSSID == 0x5A21; }

BOOL CQVK7PageSettings::SetDirectSound(DWORD dwValue, BOOL bRelease) {
    if (!m_pPlaysound) return FALSE;
    // Setting the configuration releases the player's buffers: the test sounds end with them.
    if (m_pPlaysound->PlayCount() > 0) StopTests();
    // Only S_OK counts as success. With no player the result is FALSE.
    return m_pPlaysound->SetSpeakerConfig(dwValue, bRelease) == S_OK;
}

void CQVK7PageSettings::OnSpeakersChange() {
    const int sel = m_cbSpeakers.GetCurSel();
    if (sel < 0) return;
    // The item data is the row stored by FillSpeakerList. Anything out of range is ignored.
    const int row = int(m_cbSpeakers.GetItemData(sel));
    if (row < 0 || row >= kSpeakerRows) return;
    // A change of the configuration releases the player's buffers, so every test sound ends.
    StopTests();
    if (m_bSensaura) {
        // With the filter running, DirectSound gets the filter-side value without a release. The
        // filter channel then takes the row's configuration and geometry, and the buffers are
        // released once at the end.
        SetDirectSound(QVK7DirectSoundValue(row, TRUE), FALSE);
        if (CQVK7Sheet* sheet = Sheet()) {
            sheet->m_SpeakerChannel.SetConfiguration(g_QVK7SpeakerRows[row].lFilterConfig);
            sheet->m_SpeakerChannel.SetGeometry(g_QVK7SpeakerRows[row].lFilterGeometry);
        }
        if (m_pPlaysound) m_pPlaysound->ReleaseBuffers();
    } else {
        SetDirectSound(QVK7DirectSoundValue(row, FALSE), TRUE);
    }
    FillSpeakerList();
    RefreshPage();
}

void CQVK7PageSettings::OnFrontJack(UINT nID) {
    ULONG jack = nID == IDC_QVK7_HEADPHONE_OUT ? 1 : 0;
    // The radio buttons keep the clicked state unless the write fails or there is no card. In that
    // case RefreshPage puts them back to the hardware's state.
    if (!m_pSndHw || m_pSndHw->GetSetFrontjack(&jack, 1) != 0) RefreshPage();
}

void CQVK7PageSettings::OnSpeakerTest(UINT nID) {
    for (int i = 0; i < kSpeakerButtons; ++i) {
        if (kSpeakers[i].nID != nID) continue;
        if (!m_pPlaysound) return;
        // The check state after the click decides between playing and stopping that speaker's test
        // bit. An unknown id does nothing.
        if (SpeakerButton(i)->GetCheck() == BST_CHECKED)
            m_pPlaysound->Play(kSpeakers[i].dwMask, TRUE);
        else
            m_pPlaysound->Stop(kSpeakers[i].dwMask, TRUE);
        return;
    }
}

void CQVK7PageSettings::OnDestroy() { CCoolPropertyPage::OnDestroy(); }

void CQVK7PageSettings::OnSensaura() {
    ULONG on = m_btnSensaura.GetCheck() == BST_CHECKED ? 1 : 0;
    // The new setting takes effect only at the next start of Windows. RefreshPage then shows
    // Restart while it differs from the filter running now.
    if (m_pSndHw) m_pSndHw->GetSetEnableSensaura(&on, 1);
    RefreshPage();
}

DWORD CQVK7PageSettings::RequestRestart() {
    // On NT, the shutdown privilege must be enabled in the process token before ExitWindowsEx can
    // reboot.
    if (IsWindowsNT()) {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
            const DWORD error = GetLastError();
            // A zero error is replaced so that 0 is returned only on success. The other error
            // paths below do the same.
            return error ? error : ERROR_ACCESS_DENIED;
        }
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        DWORD error = ERROR_SUCCESS;
        if (!LookupPrivilegeValueW(nullptr, u"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
            error = GetLastError();
            if (!error) error = ERROR_NO_SUCH_PRIVILEGE;
        } else {
            // AdjustTokenPrivileges can succeed without enabling the privilege, which it reports
            // through the last error. Clearing the last error first makes that report the only
            // error read.
            SetLastError(ERROR_SUCCESS);
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
            error = GetLastError();
        }
        CloseHandle(token);
        if (error) return error;
    }
    // Asks for a reboot. EWX_FORCEIFHUNG lets applications that do not respond be closed.
    if (!ExitWindowsEx(EWX_REBOOT | EWX_FORCEIFHUNG, 0)) {
        const DWORD error = GetLastError();
        return error ? error : ERROR_GEN_FAILURE;
    }
    return 0;
}

void CQVK7PageSettings::OnRestart() {
    // Only Yes goes on; No and Cancel both leave without restarting.
    if (MessageBox(PageString(IDS_QVK7_RESTART_QUESTION), nullptr, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
    const DWORD error = RequestRestart();
    if (!error) return;
    CString text;
    // The error code is shown as a decimal number.
    text.Format(_T("Error restarting. %i failed.\nUse Ctrl+Alt+del to restart."), int(error));
    MessageBox(text, nullptr, MB_OK);
}

LRESULT CQVK7PageSettings::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LANGUAGE_CHANGED) {
        // Retranslates the page and rebuilds the speaker list in the new language.
        FillSpeakerList();
        return 0;
    }
    return CCoolPropertyPage::WindowProc(message, wParam, lParam);
}
