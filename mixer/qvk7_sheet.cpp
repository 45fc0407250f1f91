// The mixer control panel's main window.
#include "qvk7_sheet.h"

#include "CoolTabCtrl.h"
#include "QVRegistry.h"
#include "audio_endpoints.h"
#include "afxdlgs.h"
#include "card_path.h"
#include "crt_stdio.h"
#include "dsound_util.h"
#include "localize.h"
#include "mixer_control.h"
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

namespace {

// The application's name ("QVK7Mixer"), which names the settings files' type.
constexpr char16_t kAppName[] = u"QVK7Mixer";
// Loaded into the player after either way of opening a device in OpenSpeakerTest succeeds.
constexpr char16_t kTestSound[] = u"QVTest.wav";

// The keys that select the pages: F5 the first tab, F6 the second, and so on.
constexpr int kFirstPageKey = VK_F5;

// The user's colours: registry value, default, palette entry.
struct SkinColour {
    const char16_t* value;
    COLORREF fallback;
    UINT entry;
};
// Each entry is read from the panel's registry key; a missing key or value gives the entry's
// fallback.
constexpr SkinColour kSkinColours[] = {
    {u"ColBgrd", 0x504141, COOLCOLOR_BACKGROUND}, {u"ColText", 0xB9B9B9, COOLCOLOR_TEXT},
    {u"ColLum", 0xEB786E, COOLCOLOR_STATIC},      {u"ColSelLow", 0x005AFF, COOLCOLOR_PEAK_HIGH},
    {u"ColSelHi", 0x00FF00, COOLCOLOR_PEAK_LOW},
};
// Used when the registry has no RenderMode; ApplySkinSettings still adjusts its style bits.
constexpr DWORD kDefaultRenderMode = 9;

// The hardware id of an edition, whose DirectSound values the 3D filter needs.
LPCWSTR HardwareIdOf(WORD wEdition) {
    // Any edition other than 0x5A23 gets the second id.
    return wEdition == 0x5A23 ? u"PCI\\VEN_1412&DEV_1724&SUBSYS_5A231D6E" : u"PCI\\VEN_1412&DEV_1724&SUBSYS_5A211D6E";
}

// "5A231D6E" or "5A211D6E": the part of a card's device path that names its edition.
CString EditionPartOf(WORD wEdition) {
    CString part;
    // Four uppercase hex digits of the edition followed by fixed text, e.g. 0x5A21 gives
    // "5A211D6E", which is compared with upper-cased device paths.
    part.Format(u"%04X1D6E", unsigned(wEdition));
    return part;
}

// Binds every mixer widget below a page to the mixer again.
BOOL CALLBACK BindAgain(HWND hwnd, LPARAM mixer) {
    // FromHandlePermanent finds only windows MFC keeps attached, so plain child windows are
    // skipped, as are widgets of other mixers; returning TRUE keeps the enumeration going over
    // every descendant.
    auto* control = dynamic_cast<CMixerControl*>(CWnd::FromHandlePermanent(hwnd));
    if (control && control->m_pMixer == reinterpret_cast<CGenericMixer*>(mixer))
        control->Attach(control->m_pMixer, control->m_dwLineID, control->m_dwControlID);
    return TRUE;
}

}  // namespace

CQVK7Sheet::CQVK7Sheet() = default;

CQVK7Sheet::CQVK7Sheet(LPCTSTR pszTitle, CQVK7Mixer* pMixer, CWnd* pParentWnd, UINT iSelectPage) {
    ConstructSheet(pszTitle, pMixer, pParentWnd, iSelectPage);
    // The settings file's speaker mode is the one this sheet's player remembers.
    if (pMixer) pMixer->m_pPlaysound = &m_Playsound;
}

CQVK7Sheet::~CQVK7Sheet() {
    // Clears the mixer's player pointer only while it still points here, since the player is a
    // member that dies with the sheet.
    if (CQVK7Mixer* mixer = Mixer())
        if (mixer->m_pPlaysound == &m_Playsound) mixer->m_pPlaysound = nullptr;
    // Pages that AddPages never created are null, and deleting null does nothing.
    delete m_pPageDigital;
    delete m_pPagePlayback;
    delete m_pPagePlayback7_1;
    delete m_pPageSources;
    delete m_pPageRecord;
    delete m_pPageSettings;
    delete m_pPageMisc;
    if (m_pEndpoints) {
        m_pEndpoints->ReleaseAll();
        delete m_pEndpoints;
        m_pEndpoints = nullptr;
    }
}

CQVK7Mixer* CQVK7Sheet::Mixer() const { return static_cast<CQVK7Mixer*>(m_pMixer); }

BOOL CQVK7Sheet::AddPages() {
    // Every page pointer starts null so a page not created below stays null for the order list,
    // TabTitleOf and the destructor.
    m_pPageDigital = nullptr;
    m_pPagePlayback = nullptr;
    m_pPagePlayback7_1 = nullptr;
    m_pPageSources = nullptr;
    m_pPageRecord = nullptr;
    m_pPageSettings = nullptr;
    m_pPageMisc = nullptr;

    CQVK7Mixer* mixer = Mixer();
    CSndHw* card = mixer ? mixer->m_pCard : nullptr;
    // On Vista the Windows mixer device is not opened: no pages of mixer lines.
    if (!mixer || !mixer->m_bVista) {
        // Edition 0x5A23 gets the five-column Playback page; every other edition, and a missing
        // mixer, gets the six-column one.
        if (mixer && mixer->m_wEdition == 0x5A23)
            m_pPagePlayback = new CQVK7PagePlayback(mixer);
        else
            m_pPagePlayback7_1 = new CQVK7PagePlayback7_1(mixer);
        m_pPageSources = new CQVK7PageSources(mixer);
        m_pPageRecord = new CQVK7PageRecord(mixer);
    }
    // These three pages are created on every system, with a null card when there is no mixer.
    m_pPageDigital = new CQVK7PageDigital(card);
    m_pPageSettings = new CQVK7PageSettings(card);
    m_pPageMisc = new CQVK7PageMisc(card);

    // Fixed tab order with absent pages skipped, so on Vista the sheet has three tabs starting
    // with Digital.
    CPropertyPage* const order[] = {m_pPagePlayback, m_pPagePlayback7_1, m_pPageSources, m_pPageRecord,
                                    m_pPageDigital,  m_pPageSettings,    m_pPageMisc};
    for (CPropertyPage* page : order)
        if (page) AddPage(page);
    return TRUE;
}

// Returns 0 for a null or unknown page, which keeps that tab's own title.
UINT CQVK7Sheet::TabTitleOf(CPropertyPage* pPage) const {
    if (!pPage) return 0;
    if (pPage == m_pPagePlayback || pPage == m_pPagePlayback7_1) return IDS_SHEET_TAB_PLAYBACK;
    if (pPage == m_pPageSources) return IDS_SHEET_TAB_SOURCES;
    if (pPage == m_pPageRecord) return IDS_SHEET_TAB_RECORD;
    if (pPage == m_pPageDigital) return IDS_SHEET_TAB_DIGITAL;
    if (pPage == m_pPageSettings) return IDS_SHEET_TAB_SPEAKER;
    if (pPage == m_pPageMisc) return IDS_SHEET_TAB_MISC;
    return 0;
}

void CQVK7Sheet::UpdateTabTitles() {
    // Cleared first so a sheet without a tab control has no mnemonics.
    for (WCHAR& c : m_szMnemonics) c = 0;
    // Prefers the sheet's own tab control once it has a window, else the property sheet's tab
    // control.
    CTabCtrl* tabs = m_tabCtrl.m_hWnd ? &m_tabCtrl : (m_hWnd ? GetTabControl() : nullptr);
    if (tabs && tabs->m_hWnd) {
        const int count = GetPageCount();
        for (int i = 0; i < count; ++i) {
            CString title;
            if (const UINT id = TabTitleOf(GetPage(i))) {
                title = QVK7PageString(id);
                TCITEM item{};
                item.mask = TCIF_TEXT;
                item.pszText = const_cast<LPTSTR>(static_cast<LPCTSTR>(title));
                if (tabs == &m_tabCtrl)
                    m_tabCtrl.SetItem(i, &item);
                else
                    tabs->SetItem(i, &item);
            } else {
                // A page the sheet does not know keeps its own title.
                WCHAR text[128] = {};
                TCITEM item{};
                item.mask = TCIF_TEXT;
                item.pszText = text;
                // Leaves room for the terminator in the 128-character buffer.
                item.cchTextMax = 127;
                tabs->GetItem(i, &item);
                title = text;
            }
            // Tabs past kQVK7MaxPages keep their titles but get no mnemonic.
            if (i >= kQVK7MaxPages) continue;
            const int amp = title.Find(u'&');
            // The character after the first '&', upper-cased, e.g. "Mi&sc" gives 'S'; no '&', or
            // one at the end, gives '-', which the Alt-key search never matches since it looks
            // only for letters and digits.
            WCHAR mnemonic = amp >= 0 && amp + 1 < title.GetLength() ? title[amp + 1] : u'-';
            if (mnemonic >= u'a' && mnemonic <= u'z') mnemonic = WCHAR(mnemonic - u'a' + u'A');
            m_szMnemonics[i] = mnemonic;
        }
    }
    // Terminates the array, so it must hold kQVK7MaxPages + 1 characters.
    m_szMnemonics[kQVK7MaxPages] = 0;
    OnSkinChanged();
}

BOOL CQVK7Sheet::PreTranslateMessage(MSG* pMsg) {
    const int count = GetPageCount();
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) {
        // GetKeyState is negative while a key is down, so only an F key with none of Alt, Ctrl and
        // Shift held switches pages.
        const bool plain = ::GetKeyState(VK_MENU) >= 0 && ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_SHIFT) >= 0;
        // F5 selects page 0 and F6 page 1; with seven pages F5 to F11 are used, and codes above
        // 0x7F turn negative here and never match.
        const int key = static_cast<signed char>(pMsg->wParam & 0xFF);
        if (plain && key >= kFirstPageKey && key < kFirstPageKey + count) {
            SetActivePage(key - kFirstPageKey);
            return TRUE;
        }
    } else if (pMsg->message == WM_SYSCHAR) {
        // Alt plus a letter or digit; letters are upper-cased and the first page with that
        // mnemonic is activated.
        WCHAR c = WCHAR(pMsg->wParam & 0xFF);
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (letter || (c >= u'0' && c <= u'9')) {
            if (c >= u'a' && c <= u'z') c = WCHAR(c - u'a' + u'A');
            for (int i = 0; i < count && i < kQVK7MaxPages; ++i)
                if (m_szMnemonics[i] == c) {
                    SetActivePage(i);
                    return TRUE;
                }
        }
    }
    return CPropertySheet::PreTranslateMessage(pMsg);
}

LRESULT CQVK7Sheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LANGUAGE_CHANGED) {
        UpdateTabTitles();
        return 0;
    }
    if (message == WM_QVK7_MIXER_REOPENED) {
        OnMixerReopened();
        return 0;
    }
    // Stops reopen notices to a window being destroyed, but only while the mixer still names this
    // sheet.
    if (message == WM_DESTROY)
        if (CQVK7Mixer* mixer = Mixer())
            if (mixer->m_hReopenNotify == m_hWnd) mixer->m_hReopenNotify = nullptr;
    return CCoolPropertySheet::WindowProc(message, wParam, lParam);
}

void CQVK7Sheet::OpenSpeakerTest() {
    CQVK7Mixer* mixer = Mixer();
    // On Vista only the endpoint's DirectSound device is opened; the device-list search for the
    // filter channel below is skipped.
    if (mixer && mixer->m_bVista) {
        // The card's endpoint by the edition's title, and the speaker test on its DirectSound
        // device.
        if (!m_pEndpoints) m_pEndpoints = new CAudioEndpoints;
        GUID guid{};
        // A failure at any step leaves the player without a device and without the test sound.
        if (m_pEndpoints->HasEnumerator() &&
            m_pEndpoints->FindEndpoint(mixer->m_wEdition == 0x5A23 ? u"Kestrune 5.1 Dravo" : u"Kestrune 7.1 Lumo") &&
            m_pEndpoints->GetEndpointGuid(&guid) && SUCCEEDED(m_Playsound.OpenByGuid(m_hWnd, &guid)))
            m_Playsound.LoadSound(kTestSound);
        return;
    }
    // Opens by device name only while the player has no DirectSound yet, so a repeated call does
    // not reopen it.
    if (!m_Playsound.HasDirectSound() && mixer &&
        SUCCEEDED(m_Playsound.OpenByName(m_hWnd, mixer->GetDeviceName())))
        m_Playsound.LoadSound(kTestSound);

    DSPPrivate dsp;
    if (dsp.Load()) {
        dsp.Enumerate(&m_DevList);
        // The second enumeration runs only when Allocate succeeds.
        if (m_DevList.Allocate()) dsp.Enumerate(&m_DevList);
        dsp.Free();
    }
    // The 3D filter's channel on the first card's own device: a device of the first card's
    // edition before any other card of the product, and the first such device in list order.
    const CString own = mixer ? EditionPartOf(mixer->m_wEdition) : CString();
    // The first pass accepts only card devices whose upper-cased path holds the edition part; the
    // second accepts any card device, and runs only if the first opened nothing.
    for (int pass = 0; pass < 2 && !m_SpeakerChannel.IsOpen(); ++pass) {
        for (int i = 0; i < m_DevList.Count(); ++i) {
            LPCWSTR path = m_DevList.Device(i).interfacePath.c_str();
            if (!QVK7IsCardDevicePath(path)) continue;
            if (pass == 0) {
                CString upper(path);
                upper.MakeUpper();
                if (own.IsEmpty() || upper.Find(own) < 0) continue;
            }
            // The first device that opens ends the list scan, and IsOpen then ends the passes.
            if (m_SpeakerChannel.Open(path)) break;
        }
    }
}

void CQVK7Sheet::ApplySkinSettings() {
    CQVRegistry registry;
    const BOOL opened = registry.SetKey(HKEY_CURRENT_USER, QVK7_PANEL_KEY);
    for (const SkinColour& colour : kSkinColours) {
        DWORD value = colour.fallback;
        // Resets to the fallback on a failed read so no partial value is used.
        if (!opened || !registry.ReadDword(colour.value, &value)) value = colour.fallback;
        SetColor(colour.entry, COLORREF(value));
    }
    DWORD mode = kDefaultRenderMode;
    if (!opened || !registry.ReadDword(u"RenderMode", &mode)) mode = kDefaultRenderMode;
    // The sheet always has its caption and its own frame, with automatic shades.
    SetStyle((mode & ~DWORD(COOL_STYLE_NOCAPTION)) | COOL_STYLE_OWNFRAME | COOL_STYLE_AUTOSHADES);
}

BOOL CQVK7Sheet::OnInitDialog() {
    // The player, channel and colours are set up before the base OnInitDialog builds the pages and
    // tabs.
    OpenSpeakerTest();
    ApplySkinSettings();
    const BOOL result = CMixerPropertySheet::OnInitDialog();
    // Tab titles need the tab control, which exists only after the base OnInitDialog.
    UpdateTabTitles();

    CRect rect;
    GetWindowRect(&rect);
    // Shortens the window by 20 pixels.
    rect.bottom -= 20;
    MoveWindow(&rect, TRUE);

    // Activating a page creates its window; a sheet with fewer pages skips what it lacks.
    for (int page : {1, 5, 0})
        if (page < GetPageCount()) SetActivePage(page);

    CQVK7Mixer* mixer = Mixer();
    // Routes WM_QVK7_MIXER_REOPENED here; WindowProc clears it again on WM_DESTROY.
    if (mixer) mixer->m_hReopenNotify = m_hWnd;
    if (mixer && !mixer->m_bVista && !mixer->m_bWow64 && mixer->m_pCard) {
        ULONG sensaura = 0;
        // A zero return counts as success; only then, with the card reporting the 3D filter on,
        // are DirectSound defaults written for the edition's hardware id.
        if (mixer->m_pCard->GetSetEnableSensaura(&sensaura, 0) == 0 && sensaura) {
            CQVDSoundUtil util;
            util.SetDSoundDefaults(HardwareIdOf(mixer->m_wEdition), 0x10000);
        }
    }
    return result;
}

void CQVK7Sheet::OnMixerReopened() {
    CQVK7Mixer* mixer = Mixer();
    // Nothing to rebind without a mixer or before the sheet has a window.
    if (!mixer || !m_hWnd) return;
    // The widgets keep their controls' ids; binding again makes each an observer of the new
    // image and reads the device's values into it.
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = GetPage(i);
        // Pages never activated have no window and are skipped.
        if (!page || !page->m_hWnd) continue;
        ::EnumChildWindows(page->m_hWnd, BindAgain, reinterpret_cast<LPARAM>(static_cast<CGenericMixer*>(mixer)));
    }
}

void CQVK7Sheet::LoadSettingsFile() {
    CString filter;
    // The dialog offers only .kms files, described as "QVK7Mixer Mixer Settings".
    filter.Format(u"%s Mixer Settings(*.kms)|*.kms||", kAppName);
    CFileDialog dialog(TRUE, u"kms", nullptr, 0, filter, AfxGetMainWnd());
    if (dialog.DoModal() != IDOK) return;
    FILE* file = _wfopen(dialog.GetPathName(), u"r");
    if (!file) return;
    // Pages are refreshed only when the load succeeded and the sheet has a window, under a wait
    // cursor that is restored after.
    if (m_pMixer && m_pMixer->LoadSettings(file)) {
        HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
        if (m_hWnd) RefreshPages();
        ::SetCursor(previous);
    }
    // The file is closed on every path once it opened.
    std::fclose(file);
}

void CQVK7Sheet::SaveSettingsFile() {
    CString filter;
    filter.Format(u"%s Mixer Settings(*.kms)|*.kms||", kAppName);
    CFileDialog dialog(FALSE, u"kms", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, AfxGetMainWnd());
    if (dialog.DoModal() != IDOK) return;
    // Mode "w" empties an existing file; the dialog asked before overwriting.
    FILE* file = _wfopen(dialog.GetPathName(), u"w");
    if (!file) return;
    // Without a mixer the chosen file is still created, left empty.
    if (m_pMixer) m_pMixer->SaveSettings(file);
    std::fclose(file);
}

void CQVK7Sheet::OnTrayShow() { ShowWindow(SW_RESTORE); }

// Ends the dialog with IDOK through the base CPropertySheet.
void CQVK7Sheet::OnTrayExit() { CPropertySheet::EndDialog(IDOK); }
