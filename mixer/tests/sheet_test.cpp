// The product sheet on a machine with a card: its tabs by edition and Windows, its size, the page
// keys a person presses, the user's colours and render mode, a language change, settings files
// saved and loaded through the file dialog, and the pages following the mixer device again after
// it came back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QVKestruneht.h"
#include "afxwin.h"
#include "crt_stdio.h"
#include "dbt.h"
#include "dlgs.h"
#include "localize.h"
#include "mixer_property_sheet.h"
#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/speaker_filter.h"
#include "pf/mixer_lines.h"
#include "pf/user_input.h"
#include "pf/user_modal.h"
#include "qvk7_mixer.h"
#include "qvk7_mixer_app.h"
#include "qvk7_page_digital.h"
#include "qvk7_page_misc.h"
#include "qvk7_page_settings.h"
#include "qvk7_pages.h"
#include "qvk7_sheet.h"
#include "support/winmm_test_mixer.h"
#include "winreg.h"

namespace {

// Per-user key where SetPanelValue stores the colours and the render mode.
constexpr char16_t kPanelKey[] = u"Software\\Quorvane Electronic GmbH\\Kestrune dravo_lumo\\ControlPanel";

// The product mixer with the device's loss as the binding reports it: observers dropped, handle
// closed.
struct TestMixer : CQVK7Mixer {
    // Observers are dropped before the handle is closed.
    void LoseDevice() {
        RemoveAllObservers();
        CloseHandle();
    }
};

// Function-local static shared by RunFor and the timer callback.
bool& Running() {
    static bool running = false;
    return running;
}
// Kills its own timer so it fires once, then clears the flag, so RunFor's loop ends after the
// current message.
void CALLBACK StopRunning(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    Running() = false;
}

class ProductSheetTest : public testing::Test {
protected:
    // A machine with cards of the editions (the first in slot 1); `beforeDriver` runs before the
    // cards' driver loads.
    void Start(USHORT edition, pf::WindowsVersion windows = pf::WindowsVersion::Xp, std::vector<USHORT> more = {},
               void (*beforeDriver)(pf::Machine&) = nullptr) {
        pf::winmm::ResetVirtualLines();
        pf::MachineOptions options;
        // The first card takes `edition`; each entry of `more` takes the next slot.
        options.cards.resize(1 + more.size());
        options.cards[0].edition = edition;
        for (size_t i = 0; i < more.size(); ++i) options.cards[i + 1].edition = more[i];
        options.windows = windows;
        machine = std::make_unique<pf::Machine>(options);
        // Runs after the machine is built but before the driver loads, so what it installs is in
        // place at load.
        if (beforeDriver) beforeDriver(*machine);
        ASSERT_EQ(machine->LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_TRUE(AfxInitRichEdit2());
        // The application object as start-up leaves it, for the pages that ask it.
        app = std::make_unique<CQVK7MixerApp>();
        ASSERT_TRUE(app->InitializeDriver());
        // The same card object is held by the application and by the fixture.
        card = app->m_pCard = app->m_pSndHw[0];
        app->m_bVista = windows == pf::WindowsVersion::Vista;
        mixer = std::make_unique<TestMixer>();
        app->m_pMixer = mixer.get();
        mixer->m_pCard = card;
        mixer->m_wEdition = edition;
        // The Vista flag is set on both the application and the mixer from the Windows version.
        mixer->m_bVista = windows == pf::WindowsVersion::Vista;
        ASSERT_TRUE(mixer->Open(QVK7_MIXER_DEVICE_NAME));
    }
    void Open() {
        sheet = std::make_unique<CQVK7Sheet>(u"Kestrune", mixer.get(), nullptr, 0);
        ASSERT_TRUE(sheet->Create(nullptr, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0));
        // Pages that ask the application for its main window find the sheet.
        app->m_pMainWnd = sheet.get();
        sheet->ShowWindow(SW_SHOWNORMAL);
        ::SetForegroundWindow(sheet->m_hWnd);
        ::UpdateWindow(sheet->m_hWnd);
        Pump();
    }
    void Close() {
        // The main-window pointer is cleared before the sheet is destroyed; messages are pumped
        // only while a machine exists.
        if (app) app->m_pMainWnd = nullptr;
        if (sheet && sheet->m_hWnd) sheet->DestroyWindow();
        sheet.reset();
        if (machine) Pump();
    }
    // The panel's objects go before the machine they talk to.
    void Stop() {
        Close();
        if (app) app->m_pMixer = nullptr;
        mixer.reset();
        app.reset();
        card = nullptr;
        machine.reset();
    }
    void TearDown() override {
        pf::user::SetModalHook(nullptr);
        Stop();
    }

    // The thread's messages as the program's loop handles them: each goes through the
    // PreTranslateMessage of its window and those above it first.
    void Pump() {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) Handle(msg);
    }
    // Blocks in GetMessage until the timer fires, for events that arrive later, where a
    // PeekMessage loop would return at once.
    void RunFor(UINT ms) {
        Running() = true;
        ::SetTimer(nullptr, 0, ms, StopRunning);
        MSG msg;
        while (Running() && ::GetMessage(&msg, nullptr, 0, 0)) Handle(msg);
    }
    void Handle(MSG& msg) {
        // A message consumed by the sheet's pre-translation is not dispatched.
        if (sheet && sheet->m_hWnd && CWnd::WalkPreTranslateTree(sheet->m_hWnd, &msg)) return;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    // Modifier down, key pressed, modifier up, then the queue is handled; Alt+P is Press('P',
    // VK_MENU).
    void Press(UINT vk, UINT modifier = 0) {
        if (modifier) pf::user::InjectKey(modifier, true);
        pf::user::InjectKeyPress(vk);
        if (modifier) pf::user::InjectKey(modifier, false);
        Pump();
    }

    std::vector<std::u16string> TabTitles() {
        std::vector<std::u16string> titles;
        CTabCtrl* tabs = sheet->GetTabControl();
        for (int i = 0; i < tabs->GetItemCount(); ++i) {
            // Zeroed buffer of 64 characters with 63 given to GetItem, so the text is always
            // terminated.
            WCHAR text[64] = {};
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = 63;
            tabs->GetItem(i, &item);
            titles.push_back(text);
        }
        return titles;
    }

    static void SetPanelValue(const char16_t* name, const DWORD* value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPanelKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // A null value deletes the entry, so the sheet finds it absent and uses its fallback.
        if (value)
            RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
        else
            RegDeleteValueW(key, name);
        RegCloseKey(key);
    }

    std::unique_ptr<pf::Machine> machine;
    std::unique_ptr<CQVK7MixerApp> app;
    CSndHw* card = nullptr;
    std::unique_ptr<TestMixer> mixer;
    std::unique_ptr<CQVK7Sheet> sheet;
};

// The same pages in the generic sheet, for its size.
struct PlainSheet : CMixerPropertySheet {
    // The same pages in the generic sheet, to compare window sizes with the product sheet.
    explicit PlainSheet(CQVK7Mixer* mixer) { ConstructSheet(u"Kestrune", mixer, nullptr, 0); }
    ~PlainSheet() override {
        // AddPages allocates the pages, so the destructor deletes them.
        for (CPropertyPage* page : pages) delete page;
    }
    BOOL AddPages() override {
        auto* mixer = static_cast<CQVK7Mixer*>(m_pMixer);
        pages = {new CQVK7PagePlayback7_1(mixer), new CQVK7PageSources(mixer), new CQVK7PageRecord(mixer),
                 new CQVK7PageDigital(mixer->m_pCard), new CQVK7PageSettings(mixer->m_pCard),
                 new CQVK7PageMisc(mixer->m_pCard)};
        for (CPropertyPage* page : pages) AddPage(page);
        return TRUE;
    }
    std::vector<CPropertyPage*> pages;
};

TEST_F(ProductSheetTest, TheTabsByEditionAndWindows) {
    // Each title marks its mnemonic with '&'; the mnemonic string is these letters in tab order.
    const std::vector<std::u16string> six = {u" &Playback ",  u" &Sources  ",     u"  &Record  ",
                                             u"  &Digital  ", u"   Spea&ker  ", u"  &Misc   "};
    struct Case {
        USHORT edition;
        pf::WindowsVersion windows;
        bool playback5_1, playback7_1;
        std::vector<std::u16string> titles;
        std::u16string mnemonics;
    } cases[] = {
        {0x5A23, pf::WindowsVersion::Xp, true, false, six, u"PSRDKM"},
        {0x5A21, pf::WindowsVersion::Xp, false, true, six, u"PSRDKM"},
        {0x5A21, pf::WindowsVersion::Vista, false, false, {u"  &Digital  ", u"   Spea&ker  ", u"  &Misc   "}, u"DKM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.edition << " vista " << (c.windows == pf::WindowsVersion::Vista));
        Start(c.edition, c.windows);
        Open();
        EXPECT_EQ(sheet->m_pPagePlayback != nullptr, c.playback5_1);
        EXPECT_EQ(sheet->m_pPagePlayback7_1 != nullptr, c.playback7_1);
        EXPECT_EQ(sheet->m_pPageSources != nullptr, c.titles.size() == 6);
        EXPECT_EQ(sheet->m_pPageRecord != nullptr, c.titles.size() == 6);
        ASSERT_EQ(sheet->GetPageCount(), int(c.titles.size()));
        // The misc page is always the last tab.
        EXPECT_EQ(sheet->GetPage(sheet->GetPageCount() - 1), sheet->m_pPageMisc);
        EXPECT_EQ(TabTitles(), c.titles);
        EXPECT_EQ(std::u16string(sheet->m_szMnemonics), c.mnemonics);
        EXPECT_EQ(sheet->GetActiveIndex(), 0);
        // Activated once each at start: the second and the sixth page have their windows.
        EXPECT_NE(sheet->GetPage(1)->m_hWnd, nullptr);
        if (c.titles.size() == 6) {
            EXPECT_NE(sheet->GetPage(5)->m_hWnd, nullptr);
        }
        // While open, the sheet receives the mixer's reopen notifications and lends it its player;
        // Close clears both.
        EXPECT_EQ(mixer->m_hReopenNotify, sheet->m_hWnd);
        EXPECT_EQ(mixer->m_pPlaysound, &sheet->m_Playsound);
        // The speaker test on the card: by the mixer device's name, on Vista through the endpoint
        // with the edition's title.
        EXPECT_EQ(sheet->m_pEndpoints != nullptr, c.windows == pf::WindowsVersion::Vista);
        EXPECT_NE(std::memcmp(&sheet->m_Playsound.DeviceGuid(), &GUID_NULL, sizeof(GUID)), 0);
        Close();
        EXPECT_EQ(mixer->m_hReopenNotify, nullptr);
        EXPECT_EQ(mixer->m_pPlaysound, nullptr);
        // Each case ends its machine, so the next Start begins fresh.
        Stop();
    }
}

TEST_F(ProductSheetTest, TheFilterChannelIsOnTheFirstCardsDevice) {
    // Two cards; the 3D filter sits on the first card's stack alone (its switch is on there).
    // DirectSound lists the second card's device first.
    Start(0x5A23, pf::WindowsVersion::Xp, {0x5A21}, [](pf::Machine& m) {
        // One filter driver is installed before the cards' driver loads.
        const pf::InstalledFile filter[] = {{"libQV1724SA.so", u"C:\\WINDOWS\\system32\\drivers\\QV1724SA.SYS", {}, u"QV1724SA"}};
        ASSERT_EQ(pf::Install(m, filter), 1u);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Class\\MEDIA\\0001\\Settings", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD on = 1;
        // Sets the named value to 1 under the class key 0001.
        RegSetValueExW(key, u"SensauraEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        RegCloseKey(key);
    });
    // The filter is attached to exactly one device.
    ASSERT_EQ(pf::speaker_filter::Observe().attachedDevices, 1u);
    // The card the sheet uses is the first card's edition, even though DirectSound lists the other
    // card's device first.
    ASSERT_EQ(card->m_wSSID, 0x5A23);
    Open();
    ASSERT_GE(sheet->m_DevList.Count(), 2);
    ASSERT_TRUE(sheet->m_SpeakerChannel.IsOpen());
    // Only the filter answers the speaker setup: the channel reaches it.
    EXPECT_EQ(sheet->m_SpeakerChannel.GetConfiguration(), pf::speaker_filter::kDefaultConfiguration);
    // 63 is a value other than the filter's default, so the observed configuration shows the set
    // went through.
    EXPECT_TRUE(sheet->m_SpeakerChannel.SetConfiguration(63));
    EXPECT_EQ(pf::speaker_filter::Observe().configuration, 63);
}

// A sheet that a page's test derives with fewer pages, on a mixer that did not open.
struct TwoPageSheet : CQVK7Sheet {
    explicit TwoPageSheet(CQVK7Mixer* mixer) { ConstructSheet(u"Kestrune", mixer, nullptr, 0); }
    BOOL AddPages() override {
        // Both pages get a null card.
        m_pPageSettings = new CQVK7PageSettings(nullptr);
        m_pPageMisc = new CQVK7PageMisc(nullptr);
        AddPage(m_pPageSettings);
        AddPage(m_pPageMisc);
        return TRUE;
    }
};

TEST_F(ProductSheetTest, ASheetWithFewerPagesOnAMixerThatDidNotOpen) {
    Start(0x5A21);
    // Never opened, so the sheet runs without a device.
    TestMixer closed;
    app->m_pMixer = &closed;
    closed.m_wEdition = 0x5A21;
    TwoPageSheet two(&closed);
    ASSERT_TRUE(two.Create(nullptr, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0));
    two.ShowWindow(SW_SHOWNORMAL);
    ::SetForegroundWindow(two.m_hWnd);
    Pump();
    EXPECT_EQ(two.GetPageCount(), 2);
    EXPECT_EQ(std::u16string(two.m_szMnemonics), u"KM");
    EXPECT_NE(two.m_pPageMisc->m_hWnd, nullptr);
    // With only two pages, F6 selects page 1, F7 leaves it on page 1, and F5 returns to page 0.
    for (auto [key, page] : {std::pair{UINT(VK_F6), 1}, std::pair{UINT(VK_F7), 1}, std::pair{UINT(VK_F5), 0}}) {
        pf::user::InjectKeyPress(key);
        MSG msg;
        // The fixture's sheet is null here, so messages are pre-translated through this sheet's
        // tree instead.
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!CWnd::WalkPreTranslateTree(two.m_hWnd, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
        EXPECT_EQ(two.GetActiveIndex(), page) << key;
    }
    // Destroyed before `two` goes out of scope.
    two.DestroyWindow();
}

TEST_F(ProductSheetTest, ItIsTwentyPixelsLowerThanTheGenericSheetWithItsPages) {
    Start(0x5A21);
    PlainSheet plain(mixer.get());
    // The style is set before Create, and the size is read while the plain sheet exists.
    plain.SetStyle(COOL_STYLE_OWNFRAME | COOL_STYLE_AUTOSHADES | COOL_STYLE_REFLECTIONS);
    ASSERT_TRUE(plain.Create(nullptr, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0));
    CRect plainRect;
    plain.GetWindowRect(&plainRect);
    // Destroyed before the product sheet opens.
    plain.DestroyWindow();
    Open();
    CRect rect, client, tabs;
    sheet->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), plainRect.Width());
    // Same width, 20 pixels less height.
    EXPECT_EQ(rect.Height(), plainRect.Height() - 20);
    // The tab strip and the pages still fit into what is left.
    sheet->GetClientRect(&client);
    sheet->GetTabControl()->GetWindowRect(&tabs);
    sheet->ScreenToClient(&tabs);
    // The tab strip still lies within the client area.
    EXPECT_LE(tabs.bottom, client.bottom);
    EXPECT_LE(tabs.right, client.right);
    EXPECT_TRUE(sheet->IsWindowVisible());
}

TEST_F(ProductSheetTest, PageKeysAndMnemonics) {
    struct Case {
        pf::WindowsVersion windows;
        UINT key, modifier;
        int from, to;  // active page before and after
    } cases[] = {
        {pf::WindowsVersion::Xp, VK_F5, 0, 3, 0},       {pf::WindowsVersion::Xp, VK_F6, 0, 0, 1},
        {pf::WindowsVersion::Xp, VK_F7, 0, 0, 2},       {pf::WindowsVersion::Xp, VK_F8, 0, 0, 3},
        {pf::WindowsVersion::Xp, VK_F9, 0, 0, 4},       {pf::WindowsVersion::Xp, VK_F10, 0, 0, 5},
        {pf::WindowsVersion::Xp, VK_F11, 0, 2, 2},      {pf::WindowsVersion::Xp, VK_F5, VK_SHIFT, 2, 2},
        {pf::WindowsVersion::Xp, VK_F5, VK_CONTROL, 2, 2}, {pf::WindowsVersion::Xp, VK_F5, VK_MENU, 2, 2},
        {pf::WindowsVersion::Xp, 'P', VK_MENU, 3, 0},   {pf::WindowsVersion::Xp, 'K', VK_MENU, 0, 4},
        {pf::WindowsVersion::Xp, 'M', VK_MENU, 0, 5},   {pf::WindowsVersion::Xp, 'S', VK_MENU, 0, 1},
        {pf::WindowsVersion::Xp, 'X', VK_MENU, 1, 1},   {pf::WindowsVersion::Xp, 'K', 0, 1, 1},
        {pf::WindowsVersion::Vista, VK_F5, 0, 2, 0},    {pf::WindowsVersion::Vista, VK_F6, 0, 0, 1},
        {pf::WindowsVersion::Vista, VK_F7, 0, 0, 2},    {pf::WindowsVersion::Vista, VK_F8, 0, 1, 1},
        {pf::WindowsVersion::Vista, 'K', VK_MENU, 0, 1}, {pf::WindowsVersion::Vista, 'P', VK_MENU, 2, 2},
    };
    // Xp64 is in no case, so the first case always starts a machine; cases are grouped by version,
    // so the machine is restarted only when the version changes.
    pf::WindowsVersion booted = pf::WindowsVersion::Xp64;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " with " << c.modifier << " from " << c.from);
        if (c.windows != booted) {
            Stop();
            Start(0x5A21, c.windows);
            Open();
            booted = c.windows;
        }
        // The start page is set and messages are handled before the key is pressed.
        sheet->SetActivePage(c.from);
        Pump();
        ASSERT_EQ(sheet->GetActiveIndex(), c.from);
        Press(c.key, c.modifier);
        EXPECT_EQ(sheet->GetActiveIndex(), c.to);
    }
}

TEST_F(ProductSheetTest, TheUsersColoursAndRenderMode) {
    struct Colour {
        const char16_t* value;
        UINT entry;
        COLORREF fallback;
    } colours[] = {{u"ColBgrd", 0, 0x504141},
                   {u"ColText", 8, 0xB9B9B9},
                   {u"ColLum", 4, 0xEB786E},
                   {u"ColSelLow", 11, 0x005AFF},
                   {u"ColSelHi", 10, 0x00FF00}};
    struct Case {
        bool stored;  // the five colours stored (each as 0x10203 + its entry) or absent
        const DWORD* renderMode;
        DWORD style;
    };
    // An absent RenderMode gives the same 0x19 as a stored 0x01; 0x18 is set in every case.
    const DWORD all = 0x3F, none = 0, reflections = 0x01;
    // 0x3F is applied as 0x1F, whose bit 0x02 the skin does not know.
    const Case cases[] = {{false, nullptr, 0x19}, {true, &all, 0x1D}, {true, &none, 0x18}, {false, &reflections, 0x19}};
    Start(0x5A23);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "render mode " << (c.renderMode ? int(*c.renderMode) : -1));
        for (const Colour& colour : colours) {
            // Each stored colour is 0x10203 plus its entry, for example 0x10207 for entry 4, so
            // two entries mixed up would show.
            const DWORD value = 0x10203 + colour.entry;
            SetPanelValue(colour.value, c.stored ? &value : nullptr);
        }
        SetPanelValue(u"RenderMode", c.renderMode);
        // Opened once per case, so each sheet finds that case's registry values at creation.
        Open();
        DWORD style = 0;
        // Qualified, so the skin's style is read.
        sheet->CCoolAddOn::GetStyle(&style);
        EXPECT_EQ(style, c.style);
        for (const Colour& colour : colours) {
            COLORREF cr = 0;
            sheet->GetColor(colour.entry, &cr);
            EXPECT_EQ(cr, c.stored ? COLORREF(0x10203 + colour.entry) : colour.fallback) << colour.entry;
        }
        Close();
    }
}

TEST_F(ProductSheetTest, ALanguageChangeRetitlesTheTabsAtOnce) {
    Start(0x5A21);
    Open();
    struct Case {
        LANGID language;
        std::vector<std::u16string> titles;
        std::u16string mnemonics;
        UINT key;
        int page;  // Alt+key selects it
    } cases[] = {
        {1031, {u" &Wiedergabe ", u" &Quellen  ", u"  &Aufnahme  ", u"  &Digital  ", u"  &Lautsprecher  ", u"  &Sonstiges   "},
         u"WQADLS", 'L', 4},
        {1043, {u" &Afspelen ", u" &Bronnen  ", u"  &Opnemen  ", u"  &Digitaal  ", u"  &Luidsprekers  ", u"  O&verig   "},
         u"ABODLV", 'V', 5},
        {1040, {u" &Riproduzione ", u" &Sorgenti  ", u"  Re&gistrazione  ", u"  &Digitale  ", u"  &Altoparlanti  ", u"  &Varie   "},
         u"RSGDAV", 'G', 2},
        {1033, {u" &Playback ", u" &Sources  ", u"  &Record  ", u"  &Digital  ", u"   Spea&ker  ", u"  &Misc   "},
         u"PSRDKM", 'K', 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        app->SetLanguage(c.language);
        // The titles change on this message, without reopening the sheet.
        sheet->SendMessage(WM_LANGUAGE_CHANGED, c.language, 0);
        EXPECT_EQ(TabTitles(), c.titles);
        EXPECT_EQ(std::u16string(sheet->m_szMnemonics), c.mnemonics);
        // From page 3, each chosen Alt key leads to a different page, so the move is visible.
        sheet->SetActivePage(3);
        Press(c.key, VK_MENU);
        EXPECT_EQ(sheet->GetActiveIndex(), c.page);
    }
    // Spanish and French tables carry the titles too.
    for (LANGID language : {LANGID(1034), LANGID(1036)}) {
        app->SetLanguage(language);
        sheet->SendMessage(WM_LANGUAGE_CHANGED, language, 0);
        const std::u16string mnemonics(sheet->m_szMnemonics);
        ASSERT_EQ(mnemonics.size(), 6u) << language;
        for (size_t i = 0; i < mnemonics.size(); ++i) {
            // Neither table leaves a '-' mnemonic, and no letter is used twice.
            EXPECT_NE(mnemonics[i], u'-') << language;
            EXPECT_EQ(mnemonics.find(mnemonics[i], i + 1), std::u16string::npos) << "one tab per mnemonic";
        }
    }
}

// Settings files through the file dialog: every control and the six card values saved by one
// panel come back in a later one, and a file without its hardware section still sets the controls.
class SettingsFileTest : public ProductSheetTest {
protected:
    // Answers the next file dialog with a typed path.
    void AnswerFileDialog(const std::u16string& path) {
        // On a file dialog, the hook sets `answered`, types the path into the name edit and
        // presses Enter; other modal kinds are ignored.
        pf::user::SetModalHook([this, path](HWND dialog, pf::user::ModalKind kind) {
            if (kind != pf::user::ModalKind::File) return;
            answered = true;
            HWND edit = ::GetDlgItem(dialog, edt1);  // the name edit
            ::SetFocus(edit);
            ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
            pf::user::InjectKeyPress(VK_RETURN);
        });
    }
    std::vector<ControlInfo*> Controls() {
        std::vector<ControlInfo*> list;
        POSITION pos = mixer->m_mapControls.GetStartPosition();
        while (pos) {
            DWORD id;
            ControlInfo* c;
            mixer->m_mapControls.GetNextAssoc(pos, id, c);
            // Same filter as the hardware-level tests: no meters, and some of dwKind's low three
            // bits set.
            if (!CGenericMixer::IsMeterControlType(c->mxc.dwControlType) && (c->dwKind & 7)) list.push_back(c);
        }
        return list;
    }
    // The controls' words as another mixer client reads them.
    std::map<DWORD, std::vector<DWORD>> DeviceWords() {
        std::map<DWORD, std::vector<DWORD>> words;
        // A separate client reads the device, so the values do not come from the panel's mixer.
        CTestWinmmMixer reader;
        EXPECT_TRUE(reader.Open(QVK7_MIXER_DEVICE_NAME, 0, 0));
        for (ControlInfo* c : Controls()) {
            std::vector<DWORD> w(c->cValues);
            EXPECT_TRUE(reader.GetValues(c->mxc.dwControlID, w.data(), UINT(w.size() * 4)));
            words[c->mxc.dwControlID] = w;
        }
        return words;
    }
    // Another valid state of every control, set by another mixer client.
    void ChangeEveryControl(int variant) {
        // Writes through its own handle, so the panel learns of the change only through the
        // device's notifications.
        CTestWinmmMixer writer;
        ASSERT_TRUE(writer.Open(QVK7_MIXER_DEVICE_NAME, 0, 0));
        for (ControlInfo* c : Controls()) {
            std::vector<DWORD> w(c->cValues);
            const DWORD type = c->mxc.dwControlType;
            for (DWORD i = 0; i < c->cValues; ++i) {
                if (type == MIXERCONTROL_CONTROLTYPE_MUX || type == MIXERCONTROL_CONTROLTYPE_SINGLESELECT)
                    w[i] = (i % c->mxcd.cMultipleItems) == DWORD(variant) % c->mxcd.cMultipleItems ? 1 : 0;
                else if (c->dwKind & MIXKIND_BOOLEAN)
                    w[i] = DWORD((i + variant) % 2);
                else
                    w[i] = DWORD(c->mxc.Bounds.dwMinimum +
                                 (c->mxc.Bounds.dwMaximum - c->mxc.Bounds.dwMinimum) * (variant ? 3 : 1) / 5);
            }
            EXPECT_TRUE(writer.SetValues(c->mxc.dwControlID, w.data(), UINT(w.size() * 4)));
        }
        // Lets the panel handle the change notifications the writes caused.
        Pump();
    }
    struct Hardware {
        ULONG frontJack, spdifConfig, spdifSource, digInSource, out0Source, rate;
        bool operator==(const Hardware&) const = default;
    };
    Hardware ReadHardware() {
        Hardware h{};
        // Return codes are not checked here, unlike in SetHardware.
        card->GetSetFrontjack(&h.frontJack, 0);
        card->GetSetSPDIFConfig(&h.spdifConfig, 0);
        card->GetSetSPDIFSource(&h.spdifSource, 0);
        card->GetSetDigInSource(&h.digInSource, 0);
        card->GetSetOut0Source(&h.out0Source, 0);
        card->GetSetSampleRate(&h.rate, 0);
        return h;
    }
    void SetHardware(Hardware h) {
        EXPECT_EQ(card->GetSetFrontjack(&h.frontJack, 1), 0u);
        EXPECT_EQ(card->GetSetSPDIFConfig(&h.spdifConfig, 1), 0u);
        EXPECT_EQ(card->GetSetSPDIFSource(&h.spdifSource, 1), 0u);
        EXPECT_EQ(card->GetSetDigInSource(&h.digInSource, 1), 0u);
        EXPECT_EQ(card->GetSetOut0Source(&h.out0Source, 1), 0u);
        EXPECT_EQ(card->GetSetSampleRate(&h.rate, 1), 0u);
    }
    static std::string DriveFile(const char16_t* path) {
        // Read in binary so the bytes come back unchanged; a missing file gives an empty string.
        FILE* f = _wfopen(path, u"rb");
        std::string text;
        if (!f) return text;
        for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
        std::fclose(f);
        return text;
    }
    bool answered = false;
};

TEST_F(SettingsFileTest, SavedThroughTheDialogAndLoadedInALaterRun) {
    Start(0x5A21);
    Open();
    ChangeEveryControl(1);
    const Hardware saved{1, 0x00010004, 2, 1, 1, 44100};
    SetHardware(saved);
    const auto words = DeviceWords();
    AnswerFileDialog(u"C:\\mix.kms");
    // Opens the save dialog, which the hook answers with the path.
    sheet->SaveSettingsFile();
    EXPECT_TRUE(answered);
    const std::string text = DriveFile(u"C:\\mix.kms");
    ASSERT_NE(text.find("Begin NonWSS Settings: Kestrune Wave"), std::string::npos);
    ASSERT_NE(text.find("Front12Mode 1"), std::string::npos);
    ASSERT_NE(text.find("End settings: Kestrune Wave"), std::string::npos);

    // A later run of the panel, with the card and the device changed meanwhile.
    Close();
    mixer.reset();
    const Hardware other{0, 0, 0, 0, 0, 48000};
    // Card and device now differ from the file, so the load has something to restore.
    SetHardware(other);
    mixer = std::make_unique<TestMixer>();
    mixer->m_pCard = card;
    mixer->m_wEdition = 0x5A21;
    ASSERT_TRUE(mixer->Open(QVK7_MIXER_DEVICE_NAME));
    ChangeEveryControl(0);
    ASSERT_NE(DeviceWords(), words);
    Open();
    // The Playback page's first slider shows the master volume as it is now.
    CQVK7PagePlayback7_1* playback = sheet->m_pPagePlayback7_1;
    ASSERT_NE(playback, nullptr);
    // Slider position taken before the load, to show the page follows it.
    const int before = playback->m_sliders[0].m_pVolumeSlider->GetPos();

    answered = false;
    AnswerFileDialog(u"C:\\mix.kms");
    sheet->LoadSettingsFile();
    EXPECT_TRUE(answered);
    EXPECT_EQ(DeviceWords(), words);
    EXPECT_EQ(ReadHardware(), saved);
    // The page moves only after the notifications caused by the load are handled.
    Pump();
    EXPECT_NE(playback->m_sliders[0].m_pVolumeSlider->GetPos(), before) << "the page follows the loaded values";
}

TEST_F(SettingsFileTest, AFileWithoutTheHardwareKeysStillSetsTheControls) {
    Start(0x5A23);
    Open();
    ChangeEveryControl(1);
    const auto words = DeviceWords();
    AnswerFileDialog(u"C:\\full.kms");
    sheet->SaveSettingsFile();
    // Only the control section is kept.
    const std::string text = DriveFile(u"C:\\full.kms");
    // The file is kept from "Begin settings" on, which drops the hardware section.
    const size_t begin = text.find("Begin settings");
    ASSERT_NE(begin, std::string::npos);
    {
        FILE* f = _wfopen(u"C:\\controls.kms", u"wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data() + begin, 1, text.size() - begin, f);
        std::fclose(f);
    }
    // The card's state before the load; the control-only file must leave it so.
    const Hardware before = ReadHardware();
    ChangeEveryControl(0);
    AnswerFileDialog(u"C:\\controls.kms");
    sheet->LoadSettingsFile();
    EXPECT_EQ(DeviceWords(), words);
    EXPECT_EQ(ReadHardware(), before) << "missing keys leave the card alone";

    // Cancelled, nothing is read; a file that does not open is closed without a word.
    ChangeEveryControl(0);
    pf::user::SetModalHook([](HWND, pf::user::ModalKind kind) {
        if (kind == pf::user::ModalKind::File) pf::user::InjectKeyPress(VK_ESCAPE);
    });
    sheet->LoadSettingsFile();
    // The controls stay at variant 0, so the cancelled load read nothing.
    EXPECT_NE(DeviceWords(), words);
}

TEST_F(ProductSheetTest, ThePagesFollowTheDeviceAgainAfterItCameBack) {
    Start(0x5A21);
    Open();
    CQVK7PagePlayback7_1* playback = sheet->m_pPagePlayback7_1;
    ASSERT_NE(playback, nullptr);
    ASSERT_NE(playback->m_hWnd, nullptr);
    CMixerSliderEx& master = playback->m_sliders[0];
    CMixerButton& mute = playback->m_btnMute[0];
    // The slider and the mute are bound to the fixture's mixer before the loss.
    ASSERT_EQ(master.m_pMixer, mixer.get());
    ASSERT_EQ(mute.m_pMixer, mixer.get());
    const DWORD volumeId = master.m_dwControlID, muteId = mute.m_dwControlID;

    // The device goes away and comes back: the binding opens it again and tells the sheet.
    mixer->LoseDevice();
    ::PostMessageW(mixer->m_hWnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    // Gives the binding 700 ms to handle the posted device change and reopen.
    RunFor(700);
    ASSERT_NE(mixer->m_hMixer, nullptr);
    LineInfo* line = nullptr;
    ASSERT_TRUE(mixer->GetLine(0, 2, &line));
    EXPECT_EQ(std::u16string(line->mxl.szShortName), u"Front") << "the lines are named again";

    // Another program's change moves the page's slider, and a click on the mute reaches the card.
    CTestWinmmMixer other;
    ASSERT_TRUE(other.Open(QVK7_MIXER_DEVICE_NAME, 0, 0));
    // Two different levels, so the slider has to move on each one.
    for (DWORD level : {DWORD(13107), DWORD(52428)}) {
        const int before = master.m_pVolumeSlider->GetPos();
        DWORD pair[2] = {level, level};
        ASSERT_TRUE(other.SetValues(volumeId, pair, sizeof pair));
        // Waits 50 ms for the device's change notification to reach the page.
        RunFor(50);
        EXPECT_NE(master.m_pVolumeSlider->GetPos(), before) << level;
    }
    // 7 is overwritten by the read; a boolean mute reads 0 or 1.
    DWORD muted = 7;
    ASSERT_TRUE(other.GetValues(muteId, &muted, sizeof muted));
    CRect r;
    mute.GetWindowRect(&r);
    // A left click at the centre of the mute button.
    pf::user::InjectClick(r.CenterPoint().x, r.CenterPoint().y, VK_LBUTTON);
    Pump();
    DWORD now = 7;
    ASSERT_TRUE(other.GetValues(muteId, &now, sizeof now));
    // The click toggled the card's mute.
    EXPECT_EQ(now, muted ? 0u : 1u);
}

}  // namespace
