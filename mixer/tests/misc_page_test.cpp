// The Misc page in a product sheet, driven as a person drives it: the language list retranslating
// every page while the page stays in front, the colour-scheme editor's colours on every window and
// in the panel's values, the taskbar box with the autostart value and the tray icon, and the
// system information text with its formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CoolColorDialog.h"
#include "dlgs.h"
#include "localize.h"
#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/user_input.h"
#include "pf/user_modal.h"
#include "pf/user_richedit.h"
#include "pf/user_screen.h"
#include "pf/user_shell.h"
#include "qvk7_mixer_app.h"
#include "qvk7_page_misc.h"
#include "qvk7_sheet.h"
#include "resource.h"
#include "winreg.h"

namespace {

// Key under HKEY_CURRENT_USER where ReadDword looks for the colour values and RenderMode that the
// editor's OK stores.
constexpr char16_t kPanelKey[] = u"Software\\Quorvane Electronic GmbH\\Kestrune dravo_lumo\\ControlPanel";
// Per-user Run key. RunValue reads the panel's autostart value from it, and a missing key reads
// the same as a missing value: empty.
constexpr char16_t kRunKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Start installs the driver at this path. The information text names it only by its file part.
constexpr char16_t kDriverFile[] = u"C:\\WINDOWS\\system32\\drivers\\QV1724HT.SYS";
// Start installs this file only when a case asks for the filter, so the other cases show it as not
// found.
constexpr char16_t kFilterFile[] = u"C:\\WINDOWS\\system32\\drivers\\QV1724SA.SYS";

// Dispatches only the messages already queued and returns once the queue is empty, without
// waiting. Work that needs time to pass goes through RunFor instead.
void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}
// Flag shared by RunFor's loop and the StopRunning timer callback. It is a function-local static
// so both reach the same bool.
bool& Running() {
    static bool running = false;
    return running;
}
// The timer has no window, so id is the one SetTimer returned. Killing it first keeps it from
// firing again during a later RunFor.
void CALLBACK StopRunning(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    Running() = false;
}
// Runs the thread's messages for ms of machine time.
void RunFor(UINT ms) {
    // Set before the timer starts, so a timer that fires during the first GetMessage still ends
    // the loop.
    Running() = true;
    ::SetTimer(nullptr, 0, ms, StopRunning);
    MSG msg;
    // GetMessage blocks, and the timer's message is what wakes it to see the flag. For example,
    // RunFor(3000) returns after the first message dispatched once 3000 ms have passed. A WM_QUIT
    // ends it early.
    while (Running() && ::GetMessage(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

// Clicks the centre of the window's screen rectangle. For example, (100,50)-(180,74) gives
// (140,62). Whatever window lies on top at that point gets the click.
void Click(HWND hwnd) {
    RECT r;
    ::GetWindowRect(hwnd, &r);
    pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
    // Pumps so the click's handlers run before the caller checks any state. A modal dialog opened
    // by the click runs its hook inside this.
    Pump();
}

// For messages: the text with each character outside ASCII as '?'.
std::string Narrow(const std::u16string& text) {
    std::string out;
    // Used only in failure messages. Each UTF-16 unit, including each half of a surrogate pair,
    // becomes one character.
    for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}

// Reads at most 1023 characters, which is enough for the labels and captions compared here.
std::u16string Text(HWND hwnd) {
    WCHAR text[1024] = {};
    ::GetWindowTextW(hwnd, text, 1024);
    return text;
}

// True only when the key opens, the query succeeds and the value's type is REG_DWORD. A value of
// another type reads as absent.
bool ReadDword(const char16_t* key, const char16_t* name, DWORD* value) {
    HKEY h = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    // cb allows exactly 4 bytes, so a larger value makes the query fail and reads as absent.
    DWORD cb = sizeof *value, type = 0;
    const bool ok = ::RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &cb) == ERROR_SUCCESS &&
                    type == REG_DWORD;
    ::RegCloseKey(h);
    return ok;
}
// The Run value of the panel, or nothing.
std::u16string RunValue() {
    HKEY h = nullptr;
    // A missing Run key gives the same empty string as a missing value, so tests cannot tell the
    // two apart.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &h) != ERROR_SUCCESS) return u"";
    WCHAR text[600] = {};
    // One WCHAR short of the buffer, so even a string stored without its terminator ends at the
    // zeroed last element.
    DWORD cb = sizeof text - sizeof(WCHAR), type = 0;
    // The value's type is not checked. Whatever is stored under this name is read as text.
    const bool ok = ::RegQueryValueExW(h, u"QVK7Mixer", nullptr, &type, reinterpret_cast<BYTE*>(text), &cb) == ERROR_SUCCESS;
    ::RegCloseKey(h);
    return ok ? std::u16string(text) : u"";
}

// A page of its own template that notes every language change it hears.
class SpyPage : public CCoolPropertyPage {
public:
    // Builds a DLGTEMPLATE in words: the style split into low and high words, a zero extended
    // style, zero items, position 0,0, size 200 by 120 dialog units, then empty menu, class and
    // title.
    explicit SpyPage(std::vector<HWND>* log) : log_(log) {
        const DWORD style = WS_CHILD;
        template_ = {WORD(style & 0xFFFF), WORD(style >> 16), 0, 0, 0, 0, 0, 200, 120, 0, 0, 0};
        m_psp.dwFlags |= PSP_DLGINDIRECT;
        // pResource points into template_'s buffer, so the vector must not be resized while the
        // page can still be created.
        m_psp.pResource = reinterpret_cast<const DLGTEMPLATE*>(template_.data());
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Records the window before passing the message on, so the log keeps the order in which
        // messages arrive.
        if (message == WM_LANGUAGE_CHANGED) log_->push_back(m_hWnd);
        return CCoolPropertyPage::WindowProc(message, wParam, lParam);
    }

private:
    // Shared with the sheet's own log. It is not owned, and it must outlive the page.
    std::vector<HWND>* log_;
    std::vector<WORD> template_;
};

// The product sheet with two other pages before the Misc page; it notes the language changes it
// and its pages hear, in order.
class MiscSheet : public CQVK7Sheet {
public:
    // card_ is set before ConstructSheet runs, since AddPages hands it to the Misc page.
    explicit MiscSheet(CSndHw* card) : card_(card) { ConstructSheet(u"Kestrune 7.1 Lumo", nullptr, nullptr, 0); }
    // The two spy pages come first, so the Misc page is the third and last tab and never the
    // sheet's start page.
    BOOL AddPages() override {
        m_pPageMisc = new CQVK7PageMisc(card_);
        AddPage(&first);
        AddPage(&second);
        AddPage(m_pPageMisc);
        return TRUE;
    }
    // Filled by the sheet and by both spy pages through the pointer they store. The language test
    // clears it before each round.
    std::vector<HWND> log;
    SpyPage first{&log};
    SpyPage second{&log};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The sheet's own entry. The language test expects it exactly once and after both pages.
        if (message == WM_LANGUAGE_CHANGED) log.push_back(m_hWnd);
        return CQVK7Sheet::WindowProc(message, wParam, lParam);
    }

private:
    CSndHw* card_;
};

// One card and the chosen Windows version. Every other option keeps its MachineOptions default.
pf::MachineOptions Options(pf::WindowsVersion windows) {
    pf::MachineOptions options;
    options.cards.resize(1);
    options.windows = windows;
    return options;
}

class MiscPageTest : public testing::Test {
protected:
    // An ASSERT failure here returns from Start only, and the test body then goes on with whatever
    // was built so far.
    void Start(pf::WindowsVersion windows = pf::WindowsVersion::Xp, bool filter = false) {
        machine = std::make_unique<pf::Machine>(Options(windows));
        // The driver must be loaded and its files installed before InitializeDriver runs. The
        // app's first card, m_pSndHw[0], then becomes m_pCard.
        ASSERT_EQ(machine->LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        std::vector<pf::InstalledFile> rows = {{"libQV1724ht.so", kDriverFile}};
        if (filter) rows.push_back({"libQV1724SA.so", kFilterFile});
        ASSERT_EQ(pf::Install(*machine, rows), rows.size());
        ASSERT_TRUE(AfxInitRichEdit2());
        app = std::make_unique<CQVK7MixerApp>();
        ASSERT_TRUE(app->InitializeDriver());
        app->m_pCard = app->m_pSndHw[0];
        app->m_bVista = pf::IsVista();
        // Every test begins at 2057, the row with the English texts in the language test, unless
        // it sets another language before Open.
        app->SetLanguage(2057);
    }
    void Open() {
        sheet = std::make_unique<MiscSheet>(app->m_pCard);
        // A failed Create returns from Open only, leaving page null.
        ASSERT_TRUE(sheet->Create(nullptr, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 0));
        // The Save and Load buttons depend on this main window. The last test clears it to show
        // the buttons then do nothing.
        app->m_pMainWnd = sheet.get();
        // Every page gets its window, as the product sheet's start-up has them.
        sheet->SetActivePage(&sheet->second);
        // Visiting the second page and then the Misc page makes both create their windows; the
        // first page is already shown at start. The language test asserts that both spy pages have
        // windows.
        sheet->SetActivePage(sheet->m_pPageMisc);
        page = sheet->m_pPageMisc;
        ::SetForegroundWindow(sheet->m_hWnd);
        // The pointer starts at the same screen point in every test.
        pf::user::InjectMouseMove(1000, 700);
        ::UpdateWindow(sheet->m_hWnd);
        Pump();
    }
    void TearDown() override {
        // Cleared before the early return, so a hook left by a failed test never reaches the next
        // test.
        pf::user::SetModalHook(nullptr);
        // With no machine, nothing else is left to undo. This holds after the information-text
        // test, which tears down each case itself.
        if (!machine) return;
        if (sheet && sheet->m_hWnd) ::DestroyWindow(sheet->m_hWnd);
        Pump();
        // The app stops pointing at the sheet before the sheet object is deleted. The machine
        // stops last, after the sheet and app are gone.
        if (app) app->m_pMainWnd = nullptr;
        sheet.reset();
        app.reset();
        machine->Stop();
        machine.reset();
    }
    // Types the first letter of a language's name into the closed list, as a person picks it.
    void Choose(char16_t letter) {
        page->m_cbLanguage.SetFocus();
        // The key goes to the focused list, whose type-ahead moves to the next item that starts
        // with this letter.
        pf::user::InjectKeyPress(UINT(letter));
        Pump();
        RunFor(3000);  // past the list's type-ahead time
    }
    pf::user::RichEditContents Info() {
        pf::user::RichEditContents contents;
        // A failed read is recorded as a failure, but the empty contents are still returned, so
        // callers go on.
        EXPECT_TRUE(pf::user::ReadRichEdit(page->m_reInfo.m_hWnd, &contents));
        return contents;
    }
    std::u16string InfoText() { return Info().text; }

    std::unique_ptr<pf::Machine> machine;
    std::unique_ptr<CQVK7MixerApp> app;
    std::unique_ptr<MiscSheet> sheet;
    // Points into the sheet's own page and is not owned. It is valid only while sheet lives.
    CQVK7PageMisc* page = nullptr;
};

TEST_F(MiscPageTest, EveryLanguageRetranslatesEveryPageAndKeepsThePageInFront) {
    Start();
    Open();
    struct Case {
        char16_t letter;
        LANGID language;
        const char16_t* languageGroup;
        const char16_t* taskbar;
        const char16_t* heading;
        const char16_t* save;
    } cases[] = {
        {u'D', 1031, u"Sprache", u"Taskleistensymbol", u"Systeminformationen", u"Speichern"},
        {u'F', 1036, u"Langue", u"Icône dans la barre des tâches", u"Informations système", u"Enregistrer"},
        {u'N', 1043, u"Taal", u"Taakbalkpictogram", u"Systeeminformatie", u"Opslaan"},
        {u'I', 1040, u"Lingua", u"Icona barra applicazioni", u"Informazioni di sistema", u"Salva"},
        {u'E', 2057, u"Language", u"Taskbar Icon", u"System Information", u"Save"},
        {u'E', 1034, u"Idioma", u"Icono en la barra de tareas", u"Información del sistema", u"Guardar"},
    };
    // The list order is 1031, 2057, 1034, 1036, 1040, 1043. Typing E while on 1040 wraps round to
    // 2057, and typing E again moves on to 1034, which is why two rows share the letter E.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Cleared so each round counts only the messages caused by its own choice.
        sheet->log.clear();
        Choose(c.letter);
        EXPECT_EQ(app->GetCurrentLanguage(), c.language);
        // Each other page heard it once, and then the sheet; the Misc page shows its own texts.
        ASSERT_FALSE(sheet->log.empty());
        EXPECT_EQ(sheet->log.back(), sheet->m_hWnd);
        EXPECT_EQ(std::count(sheet->log.begin(), sheet->log.end(), sheet->m_hWnd), 1);
        for (HWND pageWindow : {sheet->first.m_hWnd, sheet->second.m_hWnd}) {
            ASSERT_NE(pageWindow, nullptr) << "every page has its window after the change";
            EXPECT_EQ(std::count(sheet->log.begin(), sheet->log.end(), pageWindow), 1);
        }
        // The retranslation must not change the active page or move the focus off the list.
        EXPECT_EQ(sheet->GetActivePage(), page);
        EXPECT_EQ(::GetFocus(), page->m_cbLanguage.m_hWnd);
        EXPECT_EQ(Text(page->m_stLanguageFrame.m_hWnd), c.languageGroup);
        EXPECT_EQ(Text(page->m_btnTaskbar.m_hWnd), c.taskbar);
        EXPECT_EQ(Text(page->m_btnSave.m_hWnd), c.save);
        // The heading lives in the rich edit's text, not in a caption, so it is searched for
        // there.
        EXPECT_NE(InfoText().find(c.heading), std::u16string::npos);
    }

    // The language that is current already: nothing is sent, nothing changes.
    sheet->log.clear();
    page->m_cbLanguage.SetFocus();
    // F4 opens the list and Enter closes it on the item already chosen. The CBN_SELCHANGE sent
    // next then reports a selection that names the current language.
    pf::user::InjectKeyPress(VK_F4);
    Pump();
    pf::user::InjectKeyPress(VK_RETURN);
    Pump();
    page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MISC_LANGUAGE, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(page->m_cbLanguage.m_hWnd));
    // No message reached the sheet or any page, and the language stays 1034 from the last case.
    EXPECT_TRUE(sheet->log.empty());
    EXPECT_EQ(app->GetCurrentLanguage(), 1034);
}

TEST_F(MiscPageTest, TheListOffersTheProgramsLanguagesWithTheCurrentOneChosen) {
    Start();
    // Set before Open, so the page finds 1036 current when it fills the list.
    app->SetLanguage(1036);
    Open();
    std::vector<DWORD_PTR> offered;
    // Each item's data holds its language id, collected here in the list's own order.
    for (int i = 0; i < page->m_cbLanguage.GetCount(); ++i) offered.push_back(page->m_cbLanguage.GetItemData(i));
    EXPECT_EQ(offered, (std::vector<DWORD_PTR>{1031, 2057, 1034, 1036, 1040, 1043}));
    EXPECT_EQ(page->m_cbLanguage.GetItemData(page->m_cbLanguage.GetCurSel()), 1036u);
    // A label outside the list also shows that the page was built in the chosen language.
    EXPECT_EQ(Text(page->m_stPresetsFrame.m_hWnd), u"Préréglages");
}

TEST_F(MiscPageTest, TheEditorsColoursReachEveryWindowAndThePanelsValues) {
    Start();
    Open();
    const COLORREF before = pf::user::WindowPixel(page->m_hWnd, 4, 4);
    // The editor keeps the frame bits of the window it was opened on.
    const DWORD frame = sheet->GetStyle(nullptr) & (COOL_STYLE_OWNFRAME | COOL_STYLE_NOCAPTION);
    // The editor: the flat "Black/White" preset by keyboard, then OK.
    pf::user::SetModalHook([](HWND dialog, pf::user::ModalKind kind) {
        // An ASSERT inside the hook returns from the hook only, without closing the editor.
        ASSERT_EQ(kind, pf::user::ModalKind::Dialog);
        CCoolColorDialog* editor = dynamic_cast<CCoolColorDialog*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(editor, nullptr);
        const int at = editor->m_cbPresets.FindStringExact(-1, u"Black/White");
        ASSERT_GE(at, 0);
        editor->m_cbPresets.SetFocus();
        // Only one of the two loops runs, moving from the current preset to the target. For
        // example, going from index 1 to index 4 takes three down-arrow presses.
        for (int i = editor->m_cbPresets.GetCurSel(); i < at; ++i) pf::user::InjectKeyPress(VK_DOWN);
        for (int i = editor->m_cbPresets.GetCurSel(); i > at; --i) pf::user::InjectKeyPress(VK_UP);
        // OK ends the editor's modal loop, so the Click on the colours button returns after it.
        Click(::GetDlgItem(dialog, IDOK));
    });
    Click(page->m_btnColors.m_hWnd);
    pf::user::SetModalHook(nullptr);
    // Lets queued and timed messages run for 200 ms before the stored values and pixels are read.
    RunFor(200);

    const struct {
        const char16_t* name;
        DWORD value;
    } values[] = {{u"ColBgrd", 0x383838}, {u"ColText", 0xFFFFFF}, {u"ColLum", 0x404040},
                  {u"ColSelLow", 0xAAAAAA}, {u"ColSelHi", 0x666666}, {u"RenderMode", 0x08 | frame}};
    for (const auto& v : values) {
        DWORD stored = 0;
        EXPECT_TRUE(ReadDword(kPanelKey, v.name, &stored)) << Narrow(v.name);
        EXPECT_EQ(stored, v.value);
    }
    // The main window, each page and each of the page's controls carry the colours.
    std::vector<CCoolAddOn*> skinned = {sheet.get(), &sheet->first, &sheet->second, page};
    // Walks direct children only, so controls nested inside other controls are not checked.
    for (HWND child = ::GetWindow(page->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (auto* control = dynamic_cast<CCoolAddOn*>(CWnd::FromHandlePermanent(child))) skinned.push_back(control);
    // Four is the sheet plus its three pages, so at least ten of the page's controls must have
    // been found.
    EXPECT_GE(skinned.size(), 4u + 10u);
    for (CCoolAddOn* window : skinned) {
        EXPECT_EQ(window->Color(COOLCOLOR_BACKGROUND), 0x383838u);
        EXPECT_EQ(window->Color(COOLCOLOR_TEXT), 0xFFFFFFu);
        EXPECT_EQ(window->Color(COOLCOLOR_STATIC), 0x404040u);
        EXPECT_EQ(window->Color(COOLCOLOR_PEAK_HIGH), 0xAAAAAAu);
        EXPECT_EQ(window->Color(COOLCOLOR_PEAK_LOW), 0x666666u);
    }
    // Without reflections the sheet and the page under its gradient-free skin are flat; the
    // information text sits on the frame's dark static shade.
    EXPECT_NE(before, 0x383838u);
    EXPECT_EQ(pf::user::WindowPixel(page->m_hWnd, 4, 4), 0x383838u);
    RECT sheetClient;
    sheet->GetClientRect(&sheetClient);
    EXPECT_EQ(pf::user::WindowPixel(sheet->m_hWnd, sheetClient.right / 2, sheetClient.bottom - 10), 0x383838u);
    const pf::user::RichEditContents info = Info();
    EXPECT_EQ(info.background, page->m_stInfoFrame.Color(COOLCOLOR_STATIC_DARK));
    RECT rc;
    page->m_reInfo.GetClientRect(&rc);
    // Samples 3 pixels in from the bottom-right corner, a point away from the text.
    EXPECT_EQ(pf::user::WindowPixel(page->m_reInfo.m_hWnd, rc.right - 3, rc.bottom - 3), info.background);
    for (const pf::user::RichRun& run : info.runs) {
        // Runs that use the automatic colour would not show the frame's bright shade, so each run
        // must carry an explicit colour.
        EXPECT_FALSE(run.format.autoColor);
        EXPECT_EQ(run.format.color, page->m_stInfoFrame.Color(COOLCOLOR_STATIC_BRIGHT));
    }

    // A cancelled editor changes nothing.
    DWORD background = 0;
    // The hook cancels at once, so both the stored value and the sheet's colour must still hold
    // the preset's background.
    pf::user::SetModalHook([](HWND dialog, pf::user::ModalKind) { Click(::GetDlgItem(dialog, IDCANCEL)); });
    Click(page->m_btnColors.m_hWnd);
    pf::user::SetModalHook(nullptr);
    EXPECT_TRUE(ReadDword(kPanelKey, u"ColBgrd", &background));
    EXPECT_EQ(background, 0x383838u);
    EXPECT_EQ(sheet->Color(COOLCOLOR_BACKGROUND), 0x383838u);
}

TEST_F(MiscPageTest, TheTaskbarBoxSwitchesTheAutostartAndTheTrayIconAtOnce) {
    Start();
    Open();
    EXPECT_EQ(page->m_btnTaskbar.GetCheck(), BST_UNCHECKED);
    WCHAR program[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    // Counts only the tray icons owned by the sheet window, so icons from other windows do not
    // count.
    const auto trayIcons = [&] {
        const auto icons = pf::user::TrayIcons();
        return std::count_if(icons.begin(), icons.end(), [&](const pf::user::TrayIconInfo& i) { return i.hwnd == sheet->m_hWnd; });
    };
    // The second round starts from the state the first one left, which shows that switching
    // repeats cleanly.
    for (int round = 0; round < 2; ++round) {
        Click(page->m_btnTaskbar.m_hWnd);
        EXPECT_EQ(page->m_btnTaskbar.GetCheck(), BST_CHECKED);
        // For example, a program at C:\a\b.exe gives the value "C:\a\b.exe" in quotes followed by
        // /minimize.
        EXPECT_EQ(RunValue(), u"\"" + std::u16string(program) + u"\" /minimize");
        EXPECT_EQ(trayIcons(), 1);
        EXPECT_TRUE(sheet->m_bTrayIcon);
        Click(page->m_btnTaskbar.m_hWnd);
        EXPECT_EQ(page->m_btnTaskbar.GetCheck(), BST_UNCHECKED);
        EXPECT_EQ(RunValue(), u"");
        EXPECT_EQ(trayIcons(), 0);
        EXPECT_FALSE(sheet->m_bTrayIcon);
    }
    // A Run value present at the page's start checks the box.
    Click(page->m_btnTaskbar.m_hWnd);
    ::DestroyWindow(sheet->m_hWnd);
    // The sheet is rebuilt from scratch, so the checked box can only come from the Run value the
    // earlier click wrote.
    sheet.reset();
    Open();
    EXPECT_EQ(page->m_btnTaskbar.GetCheck(), BST_CHECKED);
}

TEST_F(MiscPageTest, TheInformationTextByWindowsAndFiles) {
    struct Case {
        const char* what;
        pf::WindowsVersion windows;
        bool filter;
        std::vector<const char16_t*> lines;  // each found whole in the text
    } cases[] = {
        {"XP with the 3D filter", pf::WindowsVersion::Xp, true,
         {u"            Kestrune 7.1 Lumo\r", u"            Driver:     \tVersion 5.22.03.32\t(QV1724HT.SYS)\r",
          u"            Sensaura:   \tVersion 1.03.00.17\t(QV1724SA.SYS)\r",
          u"            Interface:  \tVersion unknown\t(QVKESTRUNEHT.DLL)\r", u"            System Information\r",
          u"            Windows:    \tWindows XP Service Pack 2 (5.1 Build 2600)\r"}},
        {"XP without the 3D filter", pf::WindowsVersion::Xp, false,
         {u"            Sensaura:   \tVersion unknown. (QV1724SA.SYS not found.)\r"}},
        {"Vista", pf::WindowsVersion::Vista, true,
         {u"            Driver:     \tVersion 5.22.03.32\t(QV1724HT.SYS)\r",
          u"            Sensaura:   \tVersion   No Sensaura for OS available\r"}},
    };
    // Each case boots a fresh machine. Calling TearDown at the end of each round lets the next
    // Start begin clean, and lets the framework's own TearDown find nothing left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.windows, c.filter);
        Open();
        // The expected lines end in a lone \r, unlike the text the program test reads through
        // WM_GETTEXT.
        const std::u16string text = InfoText();
        // On failure, the message shows both the line that was sought and the whole text.
        for (const char16_t* line : c.lines) EXPECT_NE(text.find(line), std::u16string::npos) << Narrow(line) << "\n" << Narrow(text);
        TearDown();
    }
}

TEST_F(MiscPageTest, TheTitleAndTheHeadingAreBoldAndCentredOnTwoTabStops) {
    Start();
    Open();
    const pf::user::RichEditContents info = Info();
    // The centring and boldness checks below rely on this exact paragraph count.
    ASSERT_EQ(info.paragraphs.size(), 14u);
    for (size_t p = 0; p < info.paragraphs.size(); ++p) {
        SCOPED_TRACE(p);
        // Only paragraphs 1, 7 and 8 are centred and bold; all the others are left-aligned.
        const bool emphasised = p == 1 || p == 7 || p == 8;
        const pf::user::RichParagraph& paragraph = info.paragraphs[p];
        EXPECT_EQ(paragraph.format.alignment, emphasised ? PFA_CENTER : PFA_LEFT);
        EXPECT_EQ(paragraph.format.tabs, (std::vector<LONG>{2100, 4200}));
        EXPECT_EQ(paragraph.format.startIndent, 0);
        for (const pf::user::RichRun& run : info.runs) {
            // Half-open ranges overlap. A paragraph at 10 with length 10 overlaps a run from 18 to
            // 25 but not a run from 20 to 25.
            const bool inside = run.start < paragraph.start + paragraph.length && paragraph.start < run.start + run.length;
            if (inside) {
                EXPECT_EQ(run.format.bold, emphasised);
            }
        }
    }
    // Nothing is selected, and the caret sits at the start of the text.
    EXPECT_EQ(info.selMin, 0);
    EXPECT_EQ(info.selMax, 0);
}

TEST_F(MiscPageTest, SaveAndLoadOpenTheMainWindowsSettingsFileDialogs) {
    Start();
    Open();
    std::vector<pf::user::ModalKind> loops;
    std::vector<std::u16string> filters;
    pf::user::SetModalHook([&](HWND dialog, pf::user::ModalKind kind) {
        loops.push_back(kind);
        WCHAR type[128] = {};
        ::SendDlgItemMessageW(dialog, cmb1, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(type));
        filters.push_back(type);
        // Escape cancels each file dialog, so nothing is saved or loaded.
        pf::user::InjectKeyPress(VK_ESCAPE);
    });
    Click(page->m_btnSave.m_hWnd);
    Click(page->m_btnLoad.m_hWnd);
    using Kind = pf::user::ModalKind;
    EXPECT_EQ(loops, (std::vector<Kind>{Kind::File, Kind::File}));
    EXPECT_EQ(filters, (std::vector<std::u16string>(2, u"QVK7Mixer Mixer Settings(*.kms)")));
    // Without a main window the buttons do nothing.
    app->m_pMainWnd = nullptr;
    Click(page->m_btnSave.m_hWnd);
    Click(page->m_btnLoad.m_hWnd);
    EXPECT_EQ(loops.size(), 2u);
    // Restored so the app points at the live sheet again.
    app->m_pMainWnd = sheet.get();
}

}  // namespace
