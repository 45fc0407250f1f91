// Start-up and shut-down of the mixer control panel.
#include "qvk7_mixer_app.h"

#include <cwctype>

#include "QVRegistry.h"
#include "afxctrls.h"
#include "card_path.h"
#include "command_line_ex.h"
#include "commctrl.h"
#include "qvk7_sheet.h"
#include "resource.h"
#include "system_info.h"
#include "winreg.h"

BEGIN_MESSAGE_MAP(CQVK7MixerApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

namespace {

// The editions the panel serves and the title of each.
UINT TitleOfEdition(USHORT wSSID) {
    // Only these two subsystem ids have a title. Any other id gives 0, and InitInstance then ends
    // start-up with the warning, even though the mixer is already open at that point.
    switch (wSSID) {
    case 0x5A21:
        return IDS_EDITION_LUMO;
    case 0x5A23:
        return IDS_EDITION_DRAVO;
    default:
        return 0;
    }
}

// Each CreateKey runs only if its parent key could first be selected. A failing step, such as no
// write access below the local machine, just leaves the later keys unmade; it never stops
// start-up.
void CreateKeys() {
    CQVRegistry registry;
    if (registry.SetKey(HKEY_CURRENT_USER, u"Software"))
        registry.CreateKey(u"Quorvane Electronic GmbH", nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS);
    if (registry.SetKey(HKEY_CURRENT_USER, QVK7_COMPANY_KEY)) {
        registry.CreateKey(QVK7_PRODUCT_KEY, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS);
        registry.CreateKey(u"ControlPanel", QVK7_PRODUCT_KEY, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS);
    }
    // The 3D filter's speaker settings live below the machine's key (without administrator rights
    // the keys are simply not made).
    if (registry.SetKey(HKEY_LOCAL_MACHINE, u"Software"))
        registry.CreateKey(u"Sensaura", nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS);
    if (registry.SetKey(HKEY_LOCAL_MACHINE, u"Software\\Sensaura"))
        registry.CreateKey(u"Speaker", nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS);
}

// Whether the current user's Run key starts the panel at logon.
bool StartsAtLogon(LPCWSTR pszAppName) {
    HKEY run = nullptr;
    // A missing Run key or missing value means the panel does not start at logon. The command text
    // is read into a 512-character buffer only to learn whether the value exists.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, QVK7_RUN_KEY, 0, KEY_READ, &run) != ERROR_SUCCESS) return false;
    WCHAR command[512];
    const bool present = qvtext::ReadRegistryText(run, pszAppName, command, 512);
    ::RegCloseKey(run);
    return present;
}

}  // namespace

CQVK7MixerApp::CQVK7MixerApp() : m_strAppName(u"QVK7Mixer") {}

CQVK7MixerApp::~CQVK7MixerApp() = default;

CQVK7MixerApp* QVK7GetApp() { return static_cast<CQVK7MixerApp*>(AfxGetApp()); }

BOOL CQVK7MixerApp::IsCardDevicePath(LPCWSTR pszPath) { return QVK7IsCardDevicePath(pszPath); }

BOOL CQVK7MixerApp::IsFirstInstance() {
    // Every copy in the session opens the same semaphore by the application name. GetLastError
    // must be read right after the call, because it reports ERROR_ALREADY_EXISTS even when a
    // handle to the existing object comes back.
    m_hInstanceSemaphore = ::CreateSemaphoreW(nullptr, 0, 1, m_strAppName);
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return TRUE;
    // Another copy holds it: this one ends and has no use for the handle.
    if (m_hInstanceSemaphore) ::CloseHandle(m_hInstanceSemaphore);
    m_hInstanceSemaphore = nullptr;
    return FALSE;
}

BOOL CQVK7MixerApp::FailStart() {
    AfxMessageBox(CQVLocalize::LoadString(IDS_CREATE_MIXER_FAILED), MB_ICONWARNING);
    return FALSE;
}

BOOL CQVK7MixerApp::InitInstance() {
    ::InitCommonControls();
    AfxInitRichEdit2();
    CWinApp::InitInstance();

    if (!IsFirstInstance()) return FALSE;

    // The mixer is created before any check that can fail. ExitInstance, which the framework also
    // runs after a failed InitInstance, then deletes it on every path.
    m_pMixer = new CQVK7Mixer;

    // Without a card that answers there is nothing to control: its edition and switch mean
    // nothing, so start-up ends here.
    if (!InitializeDriver()) return FailStart();
    m_pCard = m_pSndHw[0];
    if (!m_pCard || !m_pCard->m_bValid) return FailStart();

    m_bWow64 = CQVSystemInfo::IsWow64();
    m_bVista = CQVSystemInfo::IsVista();

    // The stored 3D-filter switch is read (second argument 0) before the mixer opens, because the
    // renaming table that Open applies depends on it.
    ULONG sensaura = 0;
    m_pCard->GetSetEnableSensaura(&sensaura, 0);
    m_dwSensauraEnable = sensaura;

    // All five values must be set before Open. Open returns at once on Vista, and RenameLines
    // chooses sources by edition and filter state.
    m_pMixer->m_pCard = m_pCard;
    m_pMixer->m_wEdition = m_pCard->m_wSSID;
    m_pMixer->m_dwSensauraEnable = m_dwSensauraEnable;
    m_pMixer->m_bWow64 = m_bWow64;
    m_pMixer->m_bVista = m_bVista;
    if (!m_pMixer->Open(QVK7_MIXER_DEVICE_NAME)) return FailStart();

    SetLookupMode(LOOKUP_FILE_FIRST, nullptr);

    const UINT titleID = TitleOfEdition(m_pCard->m_wSSID);
    if (!titleID) return FailStart();
    CString title;
    title.LoadString(titleID);

    CreateKeys();

    // A stored language is applied before the sheet is created, so the sheet comes up in it.
    CQVRegistry panel;
    DWORD language = 0;
    if (panel.SetKey(HKEY_CURRENT_USER, QVK7_PANEL_KEY) && panel.ReadDword(u"Language", &language))
        SetLanguage(LANGID(language));

    CCommandLineInfoEx commandLine;
    ParseCommandLine(commandLine);
    const BOOL minimize = commandLine.HasOption(u"minimize");

    m_pSheet = new CQVK7Sheet(title, m_pMixer, nullptr, 0);
    if (!m_pSheet->Create(nullptr, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0)) return FALSE;
    m_pMainWnd = m_pSheet;

    // The tray icon is set only when the Run key starts the panel at logon.
    if (StartsAtLogon(m_strAppName)) m_pSheet->SetTrayIcon(LoadIcon(IDR_MAINFRAME), IDR_TRAYMENU);

    int show = SW_SHOWNORMAL;
    // With a tray icon, a minimized start hides the window completely. Without one it only
    // minimizes, so the window stays reachable from the taskbar.
    if (minimize) show = m_pSheet->m_bTrayIcon ? SW_HIDE : SW_MINIMIZE;
    m_pSheet->ShowWindow(show);
    return TRUE;
}

int CQVK7MixerApp::ExitInstance() {
    // The sheet is destroyed before the mixer is deleted, because the sheet was built with
    // m_pMixer.
    if (m_pSheet) {
        if (m_pSheet->m_hWnd) m_pSheet->DestroyWindow();
        delete m_pSheet;
        m_pSheet = nullptr;
    }
    if (m_pMixer) {
        CQVRegistry panel;
        // The language is saved only when a mixer exists. A second copy that ended in
        // IsFirstInstance therefore never writes it.
        if (panel.SetKey(HKEY_CURRENT_USER, QVK7_PANEL_KEY)) panel.WriteDword(u"Language", DWORD(m_wLanguage));
        delete m_pMixer;
        m_pMixer = nullptr;
    }
    const int result = CWinApp::ExitInstance();
    // m_pMainWnd still points at the deleted sheet, so it is cleared once the base ExitInstance
    // has run.
    m_pMainWnd = nullptr;
    return result;
}
