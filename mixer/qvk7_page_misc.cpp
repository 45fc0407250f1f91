// The product sheet's Misc page.
#include "qvk7_page_misc.h"

#include "CoolColorDialog.h"
#include "QVRegistry.h"
#include "localize.h"
#include "qvk7_mixer_app.h"
#include "qvk7_sheet.h"
#include "resource.h"
#include "richedit.h"
#include "winreg.h"

IMPLEMENT_DYNCREATE(CQVK7PageMisc, CCoolPropertyPage)

BEGIN_MESSAGE_MAP(CQVK7PageMisc, CCoolPropertyPage)
    ON_CBN_SELCHANGE(IDC_MISC_LANGUAGE, &CQVK7PageMisc::OnLanguageChange)
    ON_BN_CLICKED(IDC_MISC_COLORS, &CQVK7PageMisc::OnColors)
    ON_BN_CLICKED(IDC_MISC_SAVE, &CQVK7PageMisc::OnSave)
    ON_BN_CLICKED(IDC_MISC_LOAD, &CQVK7PageMisc::OnLoad)
    ON_BN_CLICKED(IDC_MISC_TASKBAR, &CQVK7PageMisc::OnTaskbar)
END_MESSAGE_MAP()

namespace {

// Buffer size in WCHARs for the program's and the interface's version texts. Each is filled by
// GetFileVersionString and then passed straight into the information text.
constexpr int kVersionChars = 512;  // the program's and the interface's version texts
// Buffer size in WCHARs for the driver's and the filter's version texts, and for the Windows,
// DirectX and wave-mapper texts. All are filled by the CQVSystemInfo calls in FormatInfo.
constexpr int kFileChars = 520;     // the driver's and the 3D filter's, and the system's texts
// Tab stops that line up the columns split by '\t' in FormatInfo. At 1440 twips to the inch, they
// fall at about 1.46 and 2.92 inches.
constexpr LONG kTabStops[2] = {2100, 4200};  // twips
// The information text's paragraphs shown bold and centred: the edition title, and the heading
// with the blank paragraph before it.
constexpr int kTitleParagraph = 1;
// These numbers follow the line feeds in FormatInfo's format string. Paragraph 0 is the empty line
// before the edition, 1 is the edition, and 2 to 6 are the blank line and the four component
// lines. Paragraph 7 is the blank line before the heading and 8 is the heading. Adding or removing
// a line feed before the heading shifts these values.
constexpr int kHeadingParagraphs[2] = {7, 8};

// File names shown in the information text. The interface file is looked up next to the program,
// and the driver and filter files in the system drivers folder.
const WCHAR kInterfaceFile[] = u"QVKESTRUNEHT.DLL";
const WCHAR kDriverFile[] = u"QV1724HT.SYS";
const WCHAR kFilterFile[] = u"QV1724SA.SYS";
const WCHAR kProgramFile[] = u"KESTRUNEMIXER.EXE";
// Shown in place of the filter's version when the filter is not looked for at all. See the
// condition in FormatInfo.
const WCHAR kNoFilter[] = u"  No Sensaura for OS available";

// Returns null when the running application object is not a CQVK7MixerApp. Every caller checks for
// that.
CQVK7MixerApp* App() { return dynamic_cast<CQVK7MixerApp*>(AfxGetApp()); }

// Loads a string through the application's localisation so it follows the chosen language. Without
// the application, it falls back to the module's own string table.
CString PageString(UINT nID) {
    if (CQVK7MixerApp* app = App()) return static_cast<CQVLocalize*>(app)->LoadString(nID);
    CString text;
    text.LoadString(nID);
    return text;
}

// Full path of the running executable, cut to MAX_PATH characters.
CString ProgramPath() {
    WCHAR path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return CString(path);
}

// The program's folder without its trailing backslash. For a path with no backslash it returns an
// empty string, and the interface path then becomes "\QVKESTRUNEHT.DLL".
CString ProgramFolder() {
    CString path = ProgramPath();
    const int slash = path.ReverseFind(u'\\');
    return slash >= 0 ? path.Left(slash) : CString();
}

CString SystemDriverPath(LPCWSTR pszFile) {
    WCHAR windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    CString path;
    path.Format(u"%s\\system32\\drivers\\%s", windows, pszFile);
    return path;
}

// "version\t(NAME)" when the file has a version, else "unknown. (NAME not found.)".
CString FoundText(const WCHAR* version, LPCWSTR pszFile) {
    // The file name is upper-cased in both texts, so the display does not depend on the case of
    // the constant.
    CString name(pszFile);
    name.MakeUpper();
    CString text;
    text.Format(u"%s\t(%s)", version, LPCWSTR(name));
    return text;
}
CString NotFoundText(LPCWSTR pszFile) {
    CString name(pszFile);
    name.MakeUpper();
    CString text;
    text.Format(u"unknown. (%s not found.)", LPCWSTR(name));
    return text;
}

// Where paragraph n of the text begins; each paragraph ends in one line feed, which the rich edit
// control keeps as one character, so the positions are the control's.
LONG ParagraphStart(const CString& text, int n) {
    // For example, with the text "\nA\n\nB" and n = 2, the loop finds the line feeds at 0 and 2
    // and returns 3, the start of the empty paragraph. Asking for more paragraphs than the text
    // has returns its length, which selects up to the end.
    LONG pos = 0;
    for (int found = 0; found < n; ++found) {
        const int next = text.Find(u'\n', int(pos));
        if (next < 0) return text.GetLength();
        pos = next + 1;
    }
    return pos;
}

// Tells whether the current user's Run key holds a value of this name. The key is opened
// read-only, and a missing key counts as absent.
BOOL RunValue(LPCWSTR pszName, WCHAR* command, UINT count) {
    HKEY run = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, QVK7_RUN_KEY, 0, KEY_READ, &run) != ERROR_SUCCESS) return FALSE;
    const bool present = qvtext::ReadRegistryText(run, pszName, command, count);
    ::RegCloseKey(run);
    return present;
}

}  // namespace

// A null path still gives a command, with an empty quoted path before /minimize.
CString QVK7AutostartCommand(LPCWSTR pszProgramPath) {
    CString command;
    command.Format(u"\"%s\" %s", pszProgramPath ? pszProgramPath : u"", u"/minimize");
    return command;
}

CQVK7PageMisc::CQVK7PageMisc(CSndHw* pSndHw) : CCoolPropertyPage(IDD_QVK7_MISC), m_pSndHw(pSndHw) {}

CQVK7PageMisc::~CQVK7PageMisc() = default;

void CQVK7PageMisc::DoDataExchange(CDataExchange* pDX) {
    CCoolPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MISC_INFO, m_reInfo);
    DDX_Control(pDX, IDC_MISC_INFO_FRAME, m_stInfoFrame);
    DDX_Control(pDX, IDC_MISC_COLORS, m_btnColors);
    DDX_Control(pDX, IDC_MISC_SAVE, m_btnSave);
    DDX_Control(pDX, IDC_MISC_LOAD, m_btnLoad);
    DDX_Control(pDX, IDC_MISC_LANGUAGE_FRAME, m_stLanguageFrame);
    DDX_Control(pDX, IDC_MISC_PRESETS_FRAME, m_stPresetsFrame);
    DDX_Control(pDX, IDC_MISC_COLORS_FRAME, m_stColorsFrame);
    DDX_Control(pDX, IDC_MISC_TASKBAR_FRAME, m_stTaskbarFrame);
    DDX_Control(pDX, IDC_MISC_LANGUAGE, m_cbLanguage);
    DDX_Control(pDX, IDC_MISC_TASKBAR, m_btnTaskbar);
}

LRESULT CQVK7PageMisc::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // OnLanguageChange sends this message to every child of the sheet. It is consumed here to
    // retranslate the page and rebuild the information text, and is not passed to the base class.
    if (message == WM_LANGUAGE_CHANGED) {
        UpdateInfo();
        return 0;
    }
    return CCoolPropertyPage::WindowProc(message, wParam, lParam);
}

BOOL CQVK7PageMisc::OnInitDialog() {
    CCoolPropertyPage::OnInitDialog();
    FillLanguages();
    CQVK7MixerApp* app = App();
    WCHAR command[512];
    // The checkbox only shows whether a Run value named after the application exists. The command
    // read into the buffer is thrown away and is not compared with the current program path.
    m_btnTaskbar.SetCheck(app && RunValue(app->m_strAppName, command, 512) ? BST_CHECKED : BST_UNCHECKED);
    UpdateInfo();
    return TRUE;
}

// Each item's data is the language's LANGID, which OnLanguageChange reads back. Languages that
// GetLanguage cannot report are left out. If none matches the current language, nothing is
// selected.
void CQVK7PageMisc::FillLanguages() {
    CQVK7MixerApp* app = App();
    if (!app) return;
    const int count = app->GetLanguageCount();
    for (int n = 0; n < count; ++n) {
        LANGID id = 0;
        WCHAR name[256];
        if (!app->GetLanguage(n, &id, name, 256, FALSE)) continue;
        const int item = m_cbLanguage.AddString(name);
        if (item < 0) continue;
        m_cbLanguage.SetItemData(item, id);
        if (id == app->GetCurrentLanguage()) m_cbLanguage.SetCurSel(item);
    }
}

// The flag is TRUE only when the first, ordinary lookup failed and the second lookup with
// redirection off found the file. A driver found directly leaves it FALSE.
CString CQVK7PageMisc::DriverText(BOOL* pbFoundUnredirected) {
    *pbFoundUnredirected = FALSE;
    const CString path = SystemDriverPath(kDriverFile);
    WCHAR version[kFileChars];
    if (GetFileVersionString(version, kFileChars, path)) return FoundText(version, kDriverFile);
    CString text = NotFoundText(kDriverFile);
    // A 32-bit program on 64-bit Windows sees the 32-bit system folder in place of the one that
    // holds the driver: look again with the redirection off.
    using Disable = BOOL (*)(PVOID*);
    using Revert = BOOL (*)(PVOID);
    // The two functions are looked up at run time. If either is missing, the not-found text is
    // kept and redirection is never touched.
    HMODULE kernel = ::LoadLibraryW(u"Kernel32.dll");
    if (!kernel) return text;
    auto disable = reinterpret_cast<Disable>(::GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"));
    auto revert = reinterpret_cast<Revert>(::GetProcAddress(kernel, "Wow64RevertWow64FsRedirection"));
    PVOID old = nullptr;
    if (disable && revert && disable(&old)) {
        if (GetFileVersionString(version, kFileChars, path)) {
            text = FoundText(version, kDriverFile);
            *pbFoundUnredirected = TRUE;
        }
        // Redirection is turned back on right after the single lookup. While it is off, every file
        // access on this thread sees the 64-bit system folder.
        revert(old);
    }
    ::FreeLibrary(kernel);
    return text;
}

CString CQVK7PageMisc::FormatInfo() {
    CQVK7MixerApp* app = App();
    const CString label = PageString(IDS_MISC_VERSION);
    const CString heading = PageString(IDS_MISC_HEADING);

    // The page's own card comes first, then the application's m_pCard. With neither, the edition
    // stays unknown.
    CSndHw* card = m_pSndHw ? m_pSndHw : (app ? app->m_pCard : nullptr);
    UINT editionID = IDS_MISC_UNKNOWN_EDITION;
    if (card && card->m_wSSID == 0x5A21) editionID = IDS_EDITION_LUMO;
    if (card && card->m_wSSID == 0x5A23) editionID = IDS_EDITION_DRAVO;
    CString edition;
    edition.LoadString(editionID);

    WCHAR software[kVersionChars];
    // With a null path, the result is shown as the version of KESTRUNEMIXER.EXE on the Software
    // line.
    GetFileVersionString(software, kVersionChars, nullptr);
    CString interfacePath;
    interfacePath.Format(u"%s\\%s", LPCWSTR(ProgramFolder()), kInterfaceFile);
    WCHAR interfaceVersion[kVersionChars];
    GetFileVersionString(interfaceVersion, kVersionChars, interfacePath);

    BOOL driverOnlyUnredirected = FALSE;
    const CString driver = DriverText(&driverOnlyUnredirected);
    CString filter;
    // The filter file is not looked for on Vista, or when the driver was visible only with
    // redirection off. In both cases the Sensaura line shows kNoFilter.
    if ((app && app->m_bVista) || driverOnlyUnredirected) {
        filter = kNoFilter;
    } else {
        WCHAR version[kFileChars];
        filter = GetFileVersionString(version, kFileChars, SystemDriverPath(kFilterFile)) ? FoundText(version, kFilterFile)
                                                                                           : NotFoundText(kFilterFile);
    }

    WCHAR windows[kFileChars] = {}, directX[kFileChars] = {}, playback[kFileChars] = {}, record[kFileChars] = {};
    GetWindowsName(windows, kFileChars);
    GetDirectXVersion(directX, kFileChars);
    GetWaveMapperDevices(playback, kFileChars, record, kFileChars);

    CString text;
    // Each "\n" here starts a paragraph counted by kTitleParagraph and kHeadingParagraphs. The
    // tabs align to kTabStops.
    text.Format(u"\n            %s\n\n"
                u"            Software:   \t%s %s\t(%s)\n"
                u"            Interface:  \t%s %s\t(%s)\n"
                u"            Driver:     \t%s %s\n"
                u"            Sensaura:   \t%s %s\n\n"
                u"            %s\n\n"
                u"            Windows:    \t%s\n"
                u"            DirectX:    \t%s %s\n"
                u"            Wave Mapper:\t%s\t(Playback)\n"
                u"            Wave Mapper:\t%s\t(Record)            ",
                LPCWSTR(edition), LPCWSTR(label), software, kProgramFile, LPCWSTR(label), interfaceVersion,
                kInterfaceFile, LPCWSTR(label), LPCWSTR(driver), LPCWSTR(label), LPCWSTR(filter), LPCWSTR(heading),
                windows, LPCWSTR(label), directX, playback, record);
    return text;
}

void CQVK7PageMisc::UpdateInfo() {
    // Does nothing until the page window exists. The translation, skin and rich-edit steps below
    // all need live windows.
    if (!m_hWnd) return;
    if (CQVK7MixerApp* app = App()) app->TranslateWindow(this);
    // Runs after TranslateWindow so the localized taskbar text replaces whatever the translation
    // put on the button.
    if (m_btnTaskbar.m_hWnd) m_btnTaskbar.SetWindowText(PageString(IDS_MISC_TASKBAR_ICON));

    CWnd* main = AfxGetMainWnd();
    // Only when the main window is a skinned sheet: its skin is pushed out, and then the sheet and
    // all its children are repainted.
    if (auto* sheet = dynamic_cast<CCoolPropertySheet*>(main)) {
        sheet->PropagateSkin();
        sheet->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    // Formatted last, because FormatInfoControl reads its colours from the info frame after the
    // skin has been pushed.
    FormatInfoControl(FormatInfo());
}

void CQVK7PageMisc::FormatInfoControl(const CString& text) {
    if (!m_reInfo.m_hWnd) return;
    m_reInfo.SetWindowText(text);
    // Selecting everything lets the selection formats below recolour the text just inserted. The
    // default format covers text added later.
    m_reInfo.SetSel(0, -1);

    COLORREF background = 0, characters = 0;
    m_stInfoFrame.GetColor(COOLCOLOR_STATIC_DARK, &background);
    m_stInfoFrame.GetColor(COOLCOLOR_STATIC_BRIGHT, &characters);
    m_reInfo.SetBackgroundColor(FALSE, background);
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = characters;
    m_reInfo.SetDefaultCharFormat(cf);
    m_reInfo.SetSelectionCharFormat(cf);

    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    // Applied to the whole selection: no indent, and the two tab stops for every paragraph.
    pf.dwMask = PFM_STARTINDENT | PFM_TABSTOPS;
    pf.dxStartIndent = 0;
    pf.cTabCount = 2;
    pf.rgxTabs[0] = kTabStops[0];
    pf.rgxTabs[1] = kTabStops[1];
    m_reInfo.SetParaFormat(pf);

    // Selects from the start of paragraph first to the start of paragraph last+1, so the line feed
    // ending last is included. For the heading, that means the start of 7 to the start of 9. Bold
    // and centring then apply to those paragraphs only.
    const auto emphasise = [&](int first, int last) {
        m_reInfo.SetSel(ParagraphStart(text, first), ParagraphStart(text, last + 1));
        CHARFORMAT bold{};
        bold.cbSize = sizeof bold;
        bold.dwMask = CFM_BOLD;
        bold.dwEffects = CFE_BOLD;
        m_reInfo.SetSelectionCharFormat(bold);
        PARAFORMAT centred{};
        centred.cbSize = sizeof centred;
        centred.dwMask = PFM_ALIGNMENT;
        centred.wAlignment = PFA_CENTER;
        m_reInfo.SetParaFormat(centred);
    };
    emphasise(kHeadingParagraphs[0], kHeadingParagraphs[1]);
    emphasise(kTitleParagraph, kTitleParagraph);
    // Collapses the selection to the start, so no text is left highlighted.
    m_reInfo.SetSel(0, 0);
}

void CQVK7PageMisc::OnLanguageChange() {
    CQVK7MixerApp* app = App();
    const int item = m_cbLanguage.GetCurSel();
    if (!app || item < 0) return;
    const LANGID language = LANGID(m_cbLanguage.GetItemData(item));
    // Picking the language that is already active sends nothing.
    if (language == app->GetCurrentLanguage()) return;
    app->SetLanguage(language);

    CWnd* sheet = GetParent();
    if (!sheet) return;
    // Sends the new LANGID in wParam to each direct child window of the parent, and then to the
    // parent itself. Pages that handle WM_LANGUAGE_CHANGED retranslate themselves.
    for (HWND child = ::GetWindow(sheet->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageW(child, WM_LANGUAGE_CHANGED, language, 0);
    sheet->SendMessage(WM_LANGUAGE_CHANGED, language, 0);
    // Activates page 0 and then this page, so this page is the active one when the language change
    // is done.
    if (auto* propertySheet = dynamic_cast<CPropertySheet*>(sheet)) {
        propertySheet->SetActivePage(0);
        propertySheet->SetActivePage(this);
    }
    m_cbLanguage.SetFocus();
}

void CQVK7PageMisc::OnColors() {
    CWnd* main = AfxGetMainWnd();
    if (!main) return;
    CCoolColorDialog editor(main);
    // Cancel, or a colour set that cannot be read, leaves both the registry and the skin
    // unchanged.
    if (editor.DoModal() != IDOK) return;
    CoolColorSet set{};
    if (!editor.GetColorSet(&set)) return;
    // COOL_STYLE_AUTOSHADES is always added to the style the editor returned. It is stored and
    // applied in that form.
    const DWORD style = set.dwStyle | COOL_STYLE_AUTOSHADES;

    CQVRegistry panel;
    // The colours are stored only when the panel key can be set. The main window below is
    // recoloured either way.
    if (panel.SetKey(HKEY_CURRENT_USER, QVK7_PANEL_KEY)) {
        panel.WriteDword(u"ColBgrd", set.crBackground);
        panel.WriteDword(u"ColText", set.crText);
        panel.WriteDword(u"ColLum", set.crStatic);
        panel.WriteDword(u"ColSelLow", set.crPeakHigh);
        panel.WriteDword(u"ColSelHi", set.crPeakLow);
        panel.WriteDword(u"RenderMode", style);
    }
    if (auto* skinned = dynamic_cast<CCoolAddOn*>(main)) {
        skinned->SetColor(COOLCOLOR_BACKGROUND, set.crBackground);
        skinned->SetColor(COOLCOLOR_TEXT, set.crText);
        skinned->SetColor(COOLCOLOR_STATIC, set.crStatic);
        skinned->SetColor(COOLCOLOR_PEAK_HIGH, set.crPeakHigh);
        skinned->SetColor(COOLCOLOR_PEAK_LOW, set.crPeakLow);
        skinned->SetStyle(style);
    }
    // Pushes the new skin to every page and recolours the information text.
    UpdateInfo();
}

void CQVK7PageMisc::OnSave() {
    // Does nothing unless the main window is a CQVK7Sheet. The same holds for OnLoad.
    if (auto* sheet = dynamic_cast<CQVK7Sheet*>(AfxGetMainWnd())) sheet->SaveSettingsFile();
}

void CQVK7PageMisc::OnLoad() {
    if (auto* sheet = dynamic_cast<CQVK7Sheet*>(AfxGetMainWnd())) sheet->LoadSettingsFile();
}

void CQVK7PageMisc::OnTaskbar() {
    CQVK7MixerApp* app = App();
    if (!app) return;
    auto* sheet = dynamic_cast<CCoolPropertySheet*>(AfxGetMainWnd());
    // The check state after the click decides which way to go.
    if (m_btnTaskbar.GetCheck() == BST_CHECKED) {
        const CString command = QVK7AutostartCommand(ProgramPath());
        HKEY run = nullptr;
        // Stores the quoted command as REG_SZ under the application's name. The size counts the
        // terminating null: a 30-character command is written as 62 bytes. The tray icon is set
        // even if the key cannot be created.
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, QVK7_RUN_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &run, nullptr) ==
            ERROR_SUCCESS) {
            ::RegSetValueExW(run, app->m_strAppName, 0, REG_SZ, reinterpret_cast<const BYTE*>(LPCWSTR(command)),
                             DWORD((command.GetLength() + 1) * sizeof(WCHAR)));
            ::RegCloseKey(run);
        }
        if (sheet) sheet->SetTrayIcon(app->LoadIcon(IDR_MAINFRAME), IDR_TRAYMENU);
    } else {
        // The tray icon is removed before the Run value is deleted. A missing key or value is
        // ignored.
        if (sheet) sheet->RemoveTrayIcon();
        HKEY run = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, QVK7_RUN_KEY, 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
            ::RegDeleteValueW(run, app->m_strAppName);
            ::RegCloseKey(run);
        }
    }
}
