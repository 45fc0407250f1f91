// The Speaker page on a machine with one card, its driver and (when asked) the 3D filter: the rows
// of DirectSound's, the filter's and an endpoint's speaker values; the list by edition, filter and
// what DirectSound takes; a person's choices reaching DirectSound and the filter; the test sounds
// on their speakers; the front jack; the 3D filter switch, the Restart button and the restart of
// the machine that puts the switch into effect; the page in another language.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "audio_endpoints.h"
#include "devices_wav_files.h"
#include "ds_private.h"
#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/shell_log.h"
#include "pf/shutdown.h"
#include "pf/speaker_filter.h"
#include "pf/dsound_switches.h"
#include "pf/user_input.h"
#include "pf/user_modal.h"
#include "qvk7_mixer_app.h"
#include "qvk7_page_settings.h"
#include "qvk7_sheet.h"
#include "winreg.h"
#include "winuser_session.h"

namespace {

// A single installation entry for the 3D filter's driver; Start asserts that pf::Install reports
// exactly one item installed from it before the stored switch is written.
const pf::InstalledFile kFilterRow[] = {{"libQV1724SA.so", u"C:\\WINDOWS\\system32\\drivers\\QV1724SA.SYS", {}, u"QV1724SA"}};
// Registry key under HKEY_LOCAL_MACHINE where SetStoredSwitch writes SensauraEnable; Start writes
// it before the card driver loads, so it is the switch value the card sees at its start.
constexpr const char16_t* kSettingsKey = u"SYSTEM\\CurrentControlSet\\Control\\Class\\MEDIA\\0001\\Settings";
// Start writes the built test sound to this path before the app starts, and the sheet later loads
// it by the bare file name QVTest.wav.
constexpr const char16_t* kTestSound = u"C:\\WINDOWS\\system32\\QVTest.wav";
// DirectSound's combined speaker value: 4 in the low bits and 20 shifted into bits 16 and up, so
// (20 << 16) | 4 = 0x140004. The row cases expect it for the Stereo row with and without the
// filter, and it reads back as Stereo.
constexpr DWORD kStereoWide = (20u << 16) | 4u;

// Handles every queued message without waiting and returns once the queue is empty, so injected
// input and the page's reactions to it are done before the next check.
void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

// GetWindowRect gives screen coordinates, so the click lands on the window's centre: a rectangle
// of 100,200 to 180,224 is clicked at 140,212. The window must be on top, which Show arranges by
// bringing the sheet to the foreground.
void ClickOn(CWnd& wnd) {
    RECT r;
    ::GetWindowRect(wnd.m_hWnd, &r);
    pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
    Pump();
}

void PressKey(CWnd& wnd, UINT vk) {
    // Focus first so the injected key goes to this control; on the speaker list VK_UP, VK_DOWN and
    // VK_HOME move the selection.
    wnd.SetFocus();
    pf::user::InjectKeyPress(vk);
    Pump();
}

// Tests only the window's own WS_VISIBLE style, not whether its parents are visible.
bool Shown(CWnd& wnd) { return (wnd.GetStyle() & WS_VISIBLE) != 0; }

std::u16string Text(CWnd& wnd) {
    CString s;
    wnd.GetWindowText(s);
    return std::u16string(static_cast<LPCTSTR>(s));
}

// The product sheet holding the Speaker page only.
class SpeakerSheet : public CQVK7Sheet {
public:
    // Builds the sheet around the given mixer; its pages are created later through AddPages.
    explicit SpeakerSheet(CQVK7Mixer* pMixer) { ConstructSheet(_T("Kestrune"), pMixer, nullptr, 0); }
    // Creates only the settings page, on the app's current card, so Start must set app->m_pCard
    // before the sheet exists; Show reads this page back through m_pPageSettings.
    BOOL AddPages() override {
        m_pPageSettings = new CQVK7PageSettings(QVK7GetApp()->m_pCard);
        AddPage(m_pPageSettings);
        return TRUE;
    }
};

// The simulated machine a test starts. Brace initialisation fills the fields in order, so {0x5A23,
// false, true, wow64} sets edition, filter, sevenAccepted and wow64 and leaves the rest at their
// defaults.
struct Machine {
    USHORT edition = 0x5A21;
    bool filter = false;         // the 3D filter installed and its switch on at the card's start
    bool sevenAccepted = true;   // DirectSound takes 7.1
    // Copied to app->m_bWow64; with it set the page hides the 3D filter switch and the Restart
    // button.
    bool wow64 = false;
    bool filterSwitchedOff = false;  // the 3D filter installed, its switch off at the card's start
    bool vista = false;              // Windows Vista, the card's endpoint found by the edition's title
    // Only read on Vista: when false, Start searches for a title no card has and expects the
    // search to fail.
    bool endpointFound = true;
};

class SpeakerPageTest : public testing::Test {
protected:
    // Order matters: the filter files and stored switch go in before the card driver loads;
    // DirectSound's 7.1 answer and the test sound are set before the app starts. Then the mixer
    // (not on Vista), the main window, the sheet, the endpoint, the DirectSound device, the sound
    // and the filter channel follow. The sheet is built but not yet created; Show does that.
    void Start(const Machine& m) {
        pf::MachineOptions options;
        options.cards.resize(1);
        options.cards[0].edition = m.edition;
        if (m.vista) options.windows = pf::WindowsVersion::Vista;
        machine = std::make_unique<pf::Machine>(options);
        if (m.filter || m.filterSwitchedOff) {
            ASSERT_EQ(pf::Install(*machine, kFilterRow), 1u);
            // A machine with both flags set stores the switch as on, because filter is checked
            // first.
            SetStoredSwitch(m.filter ? 1 : 0);
        }
        ASSERT_EQ(machine->LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        // A global of the DirectSound simulation that decides whether the page's 7.1 probe
        // succeeds; TearDown puts it back to true.
        pf::dsound::SetSevenPointOneAccepted(m.sevenAccepted);
        ASSERT_TRUE(devtest::WriteDriveFile(kTestSound, devtest::BuiltTestSound()));
        app = std::make_unique<CQVK7MixerApp>();
        ASSERT_TRUE(app->InitializeDriver());
        app->m_pCard = app->m_pSndHw[0];
        app->m_bWow64 = m.wow64;
        app->m_bVista = m.vista;
        mixer = std::make_unique<CQVK7Mixer>();
        mixer->m_wEdition = m.edition;
        // Only a running filter counts here, so a machine with filterSwitchedOff opens the mixer
        // without the filter's lines (11 sources rather than 13).
        mixer->m_dwSensauraEnable = m.filter;
        // On Vista no mixer is opened and app->m_pMixer is left as it was.
        if (!m.vista) {
            ASSERT_TRUE(mixer->Open(QVK7_MIXER_DEVICE_NAME));
            app->m_pMixer = mixer.get();
        }
        // The return of RegisterClass is not checked, so a class already registered by an earlier
        // test in the same process does not stop Start.
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = _T("SpeakerTestWindow");
        ::RegisterClass(&wc);
        ASSERT_TRUE(main.CreateEx(0, _T("SpeakerTestWindow"), _T("main"), WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr,
                                  nullptr));
        app->m_pMainWnd = &main;
        sheet = std::make_unique<SpeakerSheet>(mixer.get());
        if (m.vista) {
            // The sheet's way on Vista: the endpoint by the edition's title, DirectSound on its GUID.
            sheet->m_pEndpoints = new CAudioEndpoints;
            // The title is picked by edition when the endpoint should be found, and otherwise is
            // one no card has; the assertion ties the search result to endpointFound.
            const bool found = sheet->m_pEndpoints->FindEndpoint(
                m.endpointFound ? (m.edition == 0x5A21 ? u"Kestrune 7.1 Lumo" : u"Kestrune 5.1 Dravo") : u"Kestrune 9.2");
            ASSERT_EQ(found, m.endpointFound);
        }
        // DirectSound is opened on the endpoint's GUID only when Start attached endpoints and one
        // of them yields a GUID; every other case opens the device by its name.
        GUID guid{};
        if (sheet->m_pEndpoints && sheet->m_pEndpoints->GetEndpointGuid(&guid))
            ASSERT_EQ(sheet->m_Playsound.OpenByGuid(main.m_hWnd, &guid), S_OK);
        else
            ASSERT_EQ(sheet->m_Playsound.OpenByName(main.m_hWnd, u"Kestrune Wave"), S_OK);
        ASSERT_EQ(sheet->m_Playsound.LoadSound(u"QVTest.wav"), S_OK);
        // The filter channel is opened only when the filter runs at the card's start; with
        // filterSwitchedOff it stays closed.
        if (m.filter) OpenChannel(sheet->m_SpeakerChannel);
    }
    // Global simulation state that tests change (modal hook, failing token steps, 7.1 acceptance)
    // is reset first so it cannot reach later tests. The sheet is closed before the app's pointers
    // are cleared and before the mixer and app are freed.
    void TearDown() override {
        pf::user::SetModalHook({});
        for (auto step : {pf::TokenStep::Open, pf::TokenStep::Lookup, pf::TokenStep::Adjust}) pf::SetTokenStepFails(step, false);
        pf::dsound::SetSevenPointOneAccepted(true);
        CloseSheet();
        if (app) {
            app->m_pMixer = nullptr;
            app->m_pMainWnd = nullptr;
        }
        if (main.m_hWnd) main.DestroyWindow();
        mixer.reset();
        app.reset();
    }
    // Creates the key if needed and writes SensauraEnable as a four-byte REG_DWORD; only the key's
    // creation is asserted.
    void SetStoredSwitch(DWORD on) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"SensauraEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        RegCloseKey(key);
    }
    // The sheet's way to the filter: the listed device whose path names the card.
    static void OpenChannel(CSpeakerSetupChannel& channel) {
        // Enumeration runs twice: the first pass lets the list size itself, Allocate makes room,
        // the second pass fills it. Every device whose interface path names the card is opened on
        // the channel, and the last assertion requires the channel to end up open.
        DSPPrivate dsp;
        DSPDevs devs;
        ASSERT_TRUE(dsp.Load());
        dsp.Enumerate(&devs);
        ASSERT_TRUE(devs.Allocate());
        dsp.Enumerate(&devs);
        dsp.Free();
        for (int i = 0; i < devs.Count(); ++i)
            if (CQVK7MixerApp::IsCardDevicePath(devs.Device(i).interfacePath.c_str()))
                channel.Open(devs.Device(i).interfacePath.c_str());
        ASSERT_TRUE(channel.IsOpen());
    }
    void Show() {
        // Created as a visible captioned popup owned by the main window, moved to 10,10 with its
        // size kept, then brought to the foreground and painted so injected clicks and keys reach
        // it.
        ASSERT_TRUE(sheet->Create(&main, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0));
        sheet->SetWindowPos(nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ::SetForegroundWindow(sheet->m_hWnd);
        ::UpdateWindow(sheet->m_hWnd);
        Pump();
        page = sheet->m_pPageSettings;
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(::IsWindow(page->m_hWnd));
    }
    void CloseSheet() {
        // Pending destroy messages are pumped before anything is freed. The endpoints Start
        // allocated are deleted through std::exchange, which leaves the pointer null. A second
        // call finds no sheet and only pumps.
        if (sheet && sheet->m_hWnd) sheet->DestroyWindow();
        Pump();
        if (sheet) delete std::exchange(sheet->m_pEndpoints, nullptr);
        sheet.reset();
        page = nullptr;
    }
    // DirectSound's speaker configuration as another program reads it.
    DWORD DirectSoundConfig() {
        IDirectSound* ds = nullptr;
        if (FAILED(DirectSoundCreate(&sheet->m_Playsound.DeviceGuid(), &ds, nullptr))) return 0xEEEEEEEE;
        DWORD config = 0xEEEEEEEE;
        ds->GetSpeakerConfig(&config);
        ds->Release();
        return config;
    }
    std::vector<int> ListRows() {
        std::vector<int> rows;
        // The list stores each row's number as item data; read top to bottom the list runs from
        // 7.1 (VK_HOME selects kRow7_1) down to headphone.
        for (int i = 0; i < page->m_cbSpeakers.GetCount(); ++i) rows.push_back(int(page->m_cbSpeakers.GetItemData(i)));
        return rows;
    }
    int SelectedRow() {
        const int sel = page->m_cbSpeakers.GetCurSel();
        // -1 when nothing is selected.
        return sel < 0 ? -1 : int(page->m_cbSpeakers.GetItemData(sel));
    }
    // The test bits of the speaker buttons shown.
    DWORD ShownSpeakers() {
        // ORs together the mask of every visible button; with only the two front buttons shown the
        // result is kFront, 0x03.
        DWORD mask = 0;
        for (int i = 0; i < CQVK7PageSettings::kSpeakerButtons; ++i)
            if (Shown(*page->SpeakerButton(i))) mask |= CQVK7PageSettings::SpeakerMask(i);
        return mask;
    }
    ULONG CardSwitch() {
        // The second argument 0 reads the switch, and 1 writes it elsewhere in these tests. The
        // 0xEEEE start value stays if the call does not fill it, and the call's status must be 0.
        ULONG on = 0xEEEE;
        EXPECT_EQ(app->m_pCard->GetSetEnableSensaura(&on, 0), 0u);
        return on;
    }

    // Members are destroyed in reverse order, so the sheet goes before the mixer and app it uses,
    // and the machine goes last.
    std::unique_ptr<pf::Machine> machine;
    std::unique_ptr<CQVK7MixerApp> app;
    std::unique_ptr<CQVK7Mixer> mixer;
    CWnd main;
    std::unique_ptr<SpeakerSheet> sheet;
    // Points into the sheet and is set by Show; CloseSheet clears it.
    CQVK7PageSettings* page = nullptr;
};

// ---- The rows of the speaker values ----

TEST(SpeakerRows, DirectSoundConfigurationGivesItsRow) {
    // Only the low part picks the row: 0x20006 reads as 5.1 and 0x140001 as headphone, whatever
    // the upper bits hold. Values without a row of their own (0, 2, 5, 8) fall back to Stereo.
    const struct {
        DWORD config;
        int row;
    } cases[] = {{1, kRowHeadphone}, {4, kRowStereo}, {kStereoWide, kRowStereo}, {3, kRowQuad}, {6, kRow5_1},
                 {7, kRow7_1},       {0x20006, kRow5_1}, {0, kRowStereo}, {2, kRowStereo}, {5, kRowStereo},
                 {8, kRowStereo},    {0x140001, kRowHeadphone}};
    for (const auto& c : cases) EXPECT_EQ(QVK7RowFromDirectSound(c.config), c.row) << std::hex << c.config;
}

// Configuration 3 is headphone only when the geometry is -1 and Stereo otherwise; 51 (0x33) is
// Quad even with geometry -1. Values matching no row, such as 1 or 1535 (0x5FF), fall back to
// Stereo.
TEST(SpeakerRows, FilterConfigurationAndGeometryGiveTheirRow) {
    const struct {
        LONG config, geometry;
        int row;
    } cases[] = {{3, -1, kRowHeadphone}, {3, 20, kRowStereo}, {3, 0, kRowStereo}, {51, 0, kRowQuad}, {63, 0, kRow5_1},
                 {1599, 0, kRow7_1},     {51, -1, kRowQuad},  {0, 0, kRowStereo}, {1, -1, kRowStereo},
                 {1535, 0, kRowStereo}};
    for (const auto& c : cases) EXPECT_EQ(QVK7RowFromFilter(c.config, c.geometry), c.row) << c.config << "/" << c.geometry;
}

TEST(SpeakerRows, EndpointMaskGivesItsRow) {
    // The endpoint's physical speakers: a channel mask, read with geometry 0.
    const struct {
        LONG mask;
        int row;
    } cases[] = {{0x3, kRowStereo}, {0x33, kRowQuad}, {0x3F, kRow5_1}, {0x63F, kRow7_1}, {0x4, kRowStereo}, {0x60F, kRowStereo}};
    for (const auto& c : cases) EXPECT_EQ(QVK7RowFromFilter(c.mask, 0), c.row) << std::hex << c.mask;
}

// Only the 7.1 row differs between the two DirectSound values: 6 with the filter, 7 without. Each
// row's filter pair and plain DirectSound value must map back to the same row, so a row cannot be
// written that the page would read as another.
TEST(SpeakerRows, EachRowsValuesForDirectSoundAndTheFilter) {
    const struct {
        int row;
        DWORD withFilter, plain;
        LONG config, geometry;
    } cases[] = {{kRowHeadphone, 1, 1, 3, -1}, {kRowStereo, kStereoWide, kStereoWide, 3, 20}, {kRowQuad, 3, 3, 51, 0},
                 {kRow5_1, 6, 6, 63, 0},       {kRow7_1, 6, 7, 1599, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(QVK7DirectSoundValue(c.row, TRUE), c.withFilter) << c.row;
        EXPECT_EQ(QVK7DirectSoundValue(c.row, FALSE), c.plain) << c.row;
        EXPECT_EQ(g_QVK7SpeakerRows[c.row].lFilterConfig, c.config);
        EXPECT_EQ(g_QVK7SpeakerRows[c.row].lFilterGeometry, c.geometry);
        // The rows read back from what they set.
        EXPECT_EQ(QVK7RowFromFilter(c.config, c.geometry), c.row);
        EXPECT_EQ(QVK7RowFromDirectSound(c.plain), c.row);
    }
}

// ---- The list ----

struct ListCase {
    // Used as the printed value and as the generated test name, so each case needs a distinct name
    // made of valid characters.
    const char* name;
    Machine machine;
    DWORD stored;                // DirectSound's configuration before the page (no filter)
    LONG filterConfig, filterGeometry;  // the filter's setting before the page (with the filter)
    std::vector<int> rows;       // the list from the top
    int selected;
    DWORD directSound;           // DirectSound's configuration once the page is up
    DWORD shown;                 // the speaker buttons shown
};

// Lets googletest print only the case's name when a check on it fails.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class SpeakerListTest : public SpeakerPageTest, public testing::WithParamInterface<ListCase> {};

// The stored value is written before Show, so the page reads it when created. With the filter the
// page's choice comes from the filter's configuration and geometry; without it, from DirectSound's
// configuration.
TEST_P(SpeakerListTest, TheListFollowsEditionFilterAndDirectSound) {
    const ListCase& c = GetParam();
    Start(c.machine);
    if (c.machine.filter) {
        ASSERT_TRUE(sheet->m_SpeakerChannel.SetConfiguration(c.filterConfig));
        ASSERT_TRUE(sheet->m_SpeakerChannel.SetGeometry(c.filterGeometry));
    } else {
        ASSERT_EQ(sheet->m_Playsound.SetSpeakerConfig(c.stored, TRUE), S_OK);
    }
    Show();
    EXPECT_EQ(ListRows(), c.rows);
    EXPECT_EQ(SelectedRow(), c.selected);
    EXPECT_EQ(DirectSoundConfig(), c.directSound);
    EXPECT_EQ(ShownSpeakers(), c.shown);
    // Follows only the filter running at the card's start, not a filter that is installed but
    // switched off.
    EXPECT_EQ(page->m_bSensaura, c.machine.filter ? TRUE : FALSE);
}

// One bit per speaker button, as returned by SpeakerMask: two front buttons, four, six, or all
// eight (0xFF).
constexpr DWORD kFront = 0x03, kQuad = 0x33, kSix = 0x3F, kEight = 0xFF;
const std::vector<int> kWith7_1 = {4, 3, 2, 1, 0}, kWithout7_1 = {3, 2, 1, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeakerListTest,
    testing::Values(
        // DirectSound's own setting, probed for 7.1 and put back exactly (with its geometry).
        ListCase{"Lumo_Stereo", {0x5A21}, kStereoWide, 0, 0, kWith7_1, kRowStereo, kStereoWide, kFront},
        ListCase{"Lumo_7_1", {0x5A21}, 7, 0, 0, kWith7_1, kRow7_1, 7, kEight},
        ListCase{"Lumo_Quad", {0x5A21}, 3, 0, 0, kWith7_1, kRowQuad, 3, kQuad},
        ListCase{"Lumo_Refused7_1", {0x5A21, false, false}, 6, 0, 0, kWithout7_1, kRow5_1, 6, kSix},
        // The 5.1 edition never offers 7.1: a stored 7.1 is shown and applied as 5.1.
        ListCase{"Dravo_7_1", {0x5A23}, 7, 0, 0, kWithout7_1, kRow5_1, 6, kSix},
        ListCase{"Dravo_Headphone", {0x5A23}, 1, 0, 0, kWithout7_1, kRowHeadphone, 1, kFront},
        // With the filter its setting is the row; DirectSound carries 5.1 for the filter's 7.1.
        ListCase{"LumoFilter_7_1", {0x5A21, true}, 0, 1599, 0, kWith7_1, kRow7_1, 6, kEight},
        ListCase{"LumoFilter_Headphone", {0x5A21, true}, 0, 3, -1, kWith7_1, kRowHeadphone, kStereoWide, kFront},
        ListCase{"DravoFilter_7_1", {0x5A23, true}, 0, 1599, 0, kWithout7_1, kRow5_1, 6, kEight},
        ListCase{"DravoFilter_Quad", {0x5A23, true}, 0, 51, 0, kWithout7_1, kRowQuad, kStereoWide, kQuad}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// ---- A person's choices ----

TEST_F(SpeakerPageTest, ChoicesWithTheFilterReachTheFilterAndDirectSound) {
    Start({0x5A21, true});
    // DirectSound starts at wide stereo, but the selection comes from the filter's own first
    // setting.
    ASSERT_EQ(sheet->m_Playsound.SetSpeakerConfig(kStereoWide, TRUE), S_OK);
    Show();
    ASSERT_EQ(SelectedRow(), kRowStereo);  // the filter's first setting
    // VK_DOWN from Stereo reaches Headphone, then each VK_UP climbs one row. Each step checks that
    // the filter holds the row's configuration and geometry and that DirectSound holds its value,
    // which stays 6 for the filter's 7.1.
    const struct {
        UINT key;
        int row;
        LONG config, geometry;
        DWORD directSound;
    } steps[] = {{VK_DOWN, kRowHeadphone, 3, -1, 1}, {VK_UP, kRowStereo, 3, 20, kStereoWide}, {VK_UP, kRowQuad, 51, 0, 3},
                 {VK_UP, kRow5_1, 63, 0, 6},          {VK_UP, kRow7_1, 1599, 0, 6}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.row);
        PressKey(page->m_cbSpeakers, s.key);
        EXPECT_EQ(SelectedRow(), s.row);
        const pf::speaker_filter::Snapshot held = pf::speaker_filter::Observe();
        EXPECT_EQ(held.configuration, s.config);
        EXPECT_EQ(held.geometry, s.geometry);
        EXPECT_EQ(DirectSoundConfig(), s.directSound);
    }
    // Switched off, the filter runs until the restart and still takes the choices.
    ClickOn(page->m_btnSensaura);
    // The click only writes the card's switch; the filter keeps running, so Restart appears and
    // later choices still reach it. VK_DOWN from 7.1 gives 5.1 with configuration 63.
    ASSERT_EQ(CardSwitch(), 0u);
    EXPECT_TRUE(Shown(page->m_btnRestart));
    PressKey(page->m_cbSpeakers, VK_DOWN);
    EXPECT_EQ(SelectedRow(), kRow5_1);
    EXPECT_EQ(pf::speaker_filter::Observe().configuration, 63);
    EXPECT_EQ(DirectSoundConfig(), 6u);
}

TEST_F(SpeakerPageTest, ChoicesWithoutTheFilterReachDirectSoundOnly) {
    Start({0x5A21});
    // DirectSound starts at 6, so 5.1 is selected and the first VK_UP reaches 7.1. From there each
    // VK_DOWN goes one row lower; Stereo and Headphone both show only the two front buttons.
    ASSERT_EQ(sheet->m_Playsound.SetSpeakerConfig(6, TRUE), S_OK);
    Show();
    const struct {
        UINT key;
        int row;
        DWORD directSound, shown;
    } steps[] = {{VK_UP, kRow7_1, 7, kEight}, {VK_DOWN, kRow5_1, 6, kSix}, {VK_DOWN, kRowQuad, 3, kQuad},
                 {VK_DOWN, kRowStereo, kStereoWide, kFront}, {VK_DOWN, kRowHeadphone, 1, kFront}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.row);
        PressKey(page->m_cbSpeakers, s.key);
        EXPECT_EQ(SelectedRow(), s.row);
        EXPECT_EQ(DirectSoundConfig(), s.directSound);
        EXPECT_EQ(ShownSpeakers(), s.shown);
    }
}

TEST_F(SpeakerPageTest, TestButtonsPlayAndStopOnTheirSpeaker) {
    Start({0x5A21});
    // A stored 7 shows all eight buttons, so the loop reaches every one; PlayCount is the number
    // of test sounds playing.
    ASSERT_EQ(sheet->m_Playsound.SetSpeakerConfig(7, TRUE), S_OK);
    Show();
    CDSPlaysound& player = sheet->m_Playsound;
    for (int i = 0; i < CQVK7PageSettings::kSpeakerButtons; ++i) {
        CCoolButton& button = *page->SpeakerButton(i);
        const DWORD mask = CQVK7PageSettings::SpeakerMask(i);
        SCOPED_TRACE(mask);
        EXPECT_EQ(Text(button), u"");
        ClickOn(button);
        EXPECT_EQ(button.GetCheck(), BST_CHECKED);
        EXPECT_TRUE(player.IsPlaying(mask));
        EXPECT_EQ(player.PlayCount(), 1);
        ClickOn(button);
        EXPECT_EQ(button.GetCheck(), BST_UNCHECKED);
        EXPECT_FALSE(player.IsPlaying(mask));
        EXPECT_EQ(player.PlayCount(), 0);
    }
    // Reading the page again tries DirectSound's 7.1, which ends the test sounds: their buttons
    // are released with them.
    ClickOn(page->m_btnRearLeft);
    ASSERT_EQ(player.PlayCount(), 1);
    // Clicking the switch makes the page read everything again, which stops the playing sound and
    // unchecks its button.
    ClickOn(page->m_btnSensaura);
    EXPECT_EQ(player.PlayCount(), 0);
    EXPECT_EQ(page->m_btnRearLeft.GetCheck(), BST_UNCHECKED);
    // A speaker change ends the test sounds and releases their buttons.
    ClickOn(page->m_btnFrontLeft);
    ClickOn(page->m_btnBackRight);
    ASSERT_EQ(player.PlayCount(), 2);
    // Moving from 7.1 to 5.1 stops both sounds and unchecks every button, including those the new
    // row keeps.
    PressKey(page->m_cbSpeakers, VK_DOWN);
    ASSERT_EQ(SelectedRow(), kRow5_1);
    EXPECT_EQ(player.PlayCount(), 0);
    for (int i = 0; i < CQVK7PageSettings::kSpeakerButtons; ++i)
        EXPECT_EQ(page->SpeakerButton(i)->GetCheck(), BST_UNCHECKED) << CQVK7PageSettings::SpeakerMask(i);
}

TEST_F(SpeakerPageTest, FrontJackRadiosSetTheCard) {
    Start({0x5A23});
    Show();
    // The second argument 0 reads the jack and 1 writes it; Headphone puts 1 on the card and Line
    // Out 0.
    for (auto [button, jack] : {std::pair{&page->m_btnHeadphone, 1u}, std::pair{&page->m_btnLineOut, 0u}}) {
        ClickOn(*button);
        ULONG value = 0xEEEE;
        ASSERT_EQ(app->m_pCard->GetSetFrontjack(&value, 0), 0u);
        EXPECT_EQ(value, jack);
        EXPECT_EQ(button->GetCheck(), BST_CHECKED);
    }
    // Another program's setting shows at the next refresh.
    ULONG headphone = 1;
    // Written straight to the card, as another program would, so only RefreshPage can show it on
    // the page.
    ASSERT_EQ(app->m_pCard->GetSetFrontjack(&headphone, 1), 0u);
    page->RefreshPage();
    EXPECT_EQ(page->m_btnHeadphone.GetCheck(), BST_CHECKED);
    EXPECT_EQ(page->m_btnLineOut.GetCheck(), BST_UNCHECKED);
}

TEST_F(SpeakerPageTest, TranslatedPageKeepsTheSpeakerButtonsWithoutText) {
    Start({0x5A21});
    Show();
    // The app's language is set before the page gets the message, so the page reloads its texts in
    // German, including the list's entries.
    app->SetLanguage(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
    page->SendMessage(WM_LANGUAGE_CHANGED, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), 0);
    EXPECT_EQ(Text(page->m_stGroups[1]), u"Lautsprecherkonfiguration");
    EXPECT_EQ(Text(page->m_btnHeadphone), u"Kopfhörerausgang");
    EXPECT_EQ(Text(page->m_btnRestart), u"System neu starten, um die Änderungen zu übernehmen");
    CString top;
    page->m_cbSpeakers.GetLBText(0, top);
    EXPECT_EQ(std::u16string(static_cast<LPCTSTR>(top)), u"7.1-Modus (8 Lautsprecher)");
    // FR and CENTER share their ids with texts of the Digital page.
    for (int i = 0; i < CQVK7PageSettings::kSpeakerButtons; ++i)
        EXPECT_EQ(Text(*page->SpeakerButton(i)), u"") << CQVK7PageSettings::SpeakerMask(i);
}

// ---- The 3D filter switch and the restart ----

class SpeakerWow64Test : public SpeakerPageTest, public testing::WithParamInterface<bool> {};

TEST_P(SpeakerWow64Test, UnderWow64TheSwitchAndRestartAreNotShown) {
    const bool wow64 = GetParam();
    // The card's switch is written on while no filter runs, so it differs from the running state
    // and Restart would be offered; under WOW64 both it and the switch stay hidden.
    Start({0x5A23, false, true, wow64});
    ULONG on = 1;
    ASSERT_EQ(app->m_pCard->GetSetEnableSensaura(&on, 1), 0u);  // differs from the filter running
    Show();
    EXPECT_EQ(Shown(page->m_btnSensaura), !wow64);
    EXPECT_EQ(Shown(page->m_btnRestart), !wow64);
}

INSTANTIATE_TEST_SUITE_P(Wow64, SpeakerWow64Test, testing::Bool());

// Answers the next message box with a key.
void AnswerMessageBoxWith(UINT vk) {
    // Stays installed until reset, answering every message box with the same key; a question
    // followed by an error box gets the key twice. Other kinds of modal window are left alone.
    pf::user::SetModalHook([vk](HWND, pf::user::ModalKind kind) {
        if (kind == pf::user::ModalKind::MessageBox) pf::user::InjectKeyPress(vk);
    });
}

// The filter is installed but switched off at the card's start, so the mixer lacks its lines and
// the switch starts unchecked with Restart hidden.
TEST_F(SpeakerPageTest, TogglingTheSwitchOffersRestartWhichRebootsIntoTheFilter) {
    Machine m{0x5A21};
    m.filterSwitchedOff = true;
    Start(m);
    Show();
    EXPECT_EQ(mixer->GetSourceCount(0), 11);  // no filter lines
    EXPECT_EQ(page->m_btnSensaura.GetCheck(), BST_UNCHECKED);
    EXPECT_FALSE(Shown(page->m_btnRestart));

    // Turning the switch on writes 1 to the card and offers an enabled Restart.
    ClickOn(page->m_btnSensaura);
    EXPECT_EQ(CardSwitch(), 1u);
    EXPECT_TRUE(Shown(page->m_btnRestart));
    EXPECT_TRUE(page->m_btnRestart.IsWindowEnabled());
    // It stays offered while the page reads everything again; until the restart the speakers are
    // DirectSound's alone, the filter not running yet.
    page->RefreshPage();
    EXPECT_FALSE(page->m_bSensaura);
    ASSERT_EQ(SelectedRow(), kRowStereo);
    PressKey(page->m_cbSpeakers, VK_DOWN);
    EXPECT_EQ(SelectedRow(), kRowHeadphone);
    EXPECT_EQ(DirectSoundConfig(), 1u);
    PressKey(page->m_cbSpeakers, VK_HOME);
    EXPECT_EQ(SelectedRow(), kRow7_1);
    EXPECT_EQ(DirectSoundConfig(), 7u);
    EXPECT_TRUE(Shown(page->m_btnRestart));
    // Switched back, nothing is left to restart for.
    ClickOn(page->m_btnSensaura);
    EXPECT_EQ(CardSwitch(), 0u);
    EXPECT_FALSE(Shown(page->m_btnRestart));
    ClickOn(page->m_btnSensaura);
    ASSERT_TRUE(Shown(page->m_btnRestart));

    // No and Cancel do nothing.
    for (UINT key : {UINT('N'), UINT(VK_ESCAPE)}) {
        AnswerMessageBoxWith(key);
        ClickOn(page->m_btnRestart);
        EXPECT_FALSE(machine->ServiceShutdownRequest().has_value()) << key;
    }
    pf::ClearShellLog();
    // Enter answers yes. The hook is removed right after, and only one message box may have been
    // shown, with every token handle closed again.
    AnswerMessageBoxWith(VK_RETURN);
    ClickOn(page->m_btnRestart);
    pf::user::SetModalHook({});
    ASSERT_EQ(pf::MessageBoxCalls().size(), 1u);  // the question only
    EXPECT_EQ(pf::OpenTokenCount(), 0u);

    // The sheet and mixer are released before the machine carries out the reboot, which is
    // requested with EWX_REBOOT | EWX_FORCEIFHUNG.
    CloseSheet();
    app->m_pMixer = nullptr;
    mixer.reset();
    EXPECT_EQ(machine->ServiceShutdownRequest(), std::optional<UINT>(EWX_REBOOT | EWX_FORCEIFHUNG));
    // After the restart the filter runs on the card and its switch reads on.
    EXPECT_EQ(pf::speaker_filter::Observe().attachedDevices, 1u);
    CQVk7Api api;
    ASSERT_TRUE(api.InitializeDriver());
    ULONG on = 0;
    ASSERT_EQ(api.m_pSndHw[0]->GetSetEnableSensaura(&on, 0), 0u);
    EXPECT_EQ(on, 1u);
    CQVK7Mixer after;
    after.m_wEdition = 0x5A21;
    after.m_dwSensauraEnable = 1;
    ASSERT_TRUE(after.Open(QVK7_MIXER_DEVICE_NAME));
    EXPECT_EQ(after.GetSourceCount(0), 13);
}

TEST_F(SpeakerPageTest, AFailedRestartStepIsReportedWithItsError) {
    // The card's switch is written on while no filter runs, so Restart is offered on a Dravo
    // machine without the filter.
    Start({0x5A23});
    ULONG on = 1;
    ASSERT_EQ(app->m_pCard->GetSetEnableSensaura(&on, 1), 0u);
    Show();
    ASSERT_TRUE(Shown(page->m_btnRestart));
    const struct {
        pf::TokenStep step;
        int error;
    } cases[] = {{pf::TokenStep::Open, ERROR_ACCESS_DENIED},
                 {pf::TokenStep::Lookup, ERROR_INVALID_PARAMETER},
                 {pf::TokenStep::Adjust, ERROR_ACCESS_DENIED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.step));
        pf::SetTokenStepFails(c.step, true);
        pf::ClearShellLog();
        // Yes to the question, OK to the error.
        AnswerMessageBoxWith(VK_RETURN);
        ClickOn(page->m_btnRestart);
        // Cleared at once so the next case fails only its own step.
        pf::SetTokenStepFails(c.step, false);
        const auto boxes = pf::MessageBoxCalls();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text,
                  "Error restarting. " + std::to_string(c.error) + " failed.\nUse Ctrl+Alt+del to restart.");
        // A failed step requests no shutdown, and the token handles opened before it are still
        // closed.
        EXPECT_FALSE(machine->ServiceShutdownRequest().has_value());
        EXPECT_EQ(pf::OpenTokenCount(), 0u);
    }
}

// ---- Windows Vista ----

struct VistaCase {
    // Used as the printed value and as the generated test name.
    const char* name;
    Machine machine;
    DWORD shown;
};

// Lets googletest print only the case's name when a check on it fails.
void PrintTo(const VistaCase& c, std::ostream* os) { *os << c.name; }

class SpeakerVistaTest : public SpeakerPageTest, public testing::WithParamInterface<VistaCase> {};

// On Vista the speaker list, the first group, the switch and Restart are all hidden while the
// second group stays. The buttons shown follow the endpoint's speakers, and each of them must play
// and then stop its sound.
TEST_P(SpeakerVistaTest, TheEndpointsSpeakersShowWithoutTheListAndTheFilter) {
    const VistaCase& c = GetParam();
    Start(c.machine);
    Show();
    EXPECT_EQ(ShownSpeakers(), c.shown);
    for (CWnd* wnd : {static_cast<CWnd*>(&page->m_cbSpeakers), static_cast<CWnd*>(&page->m_stGroups[0]),
                      static_cast<CWnd*>(&page->m_btnSensaura), static_cast<CWnd*>(&page->m_btnRestart)})
        EXPECT_FALSE(Shown(*wnd)) << wnd->GetDlgCtrlID();
    EXPECT_TRUE(Shown(page->m_stGroups[1]));
    // Each speaker shown plays its test sound.
    for (int i = 0; i < CQVK7PageSettings::kSpeakerButtons; ++i) {
        CCoolButton& button = *page->SpeakerButton(i);
        if (!Shown(button)) continue;
        const DWORD mask = CQVK7PageSettings::SpeakerMask(i);
        ClickOn(button);
        EXPECT_TRUE(sheet->m_Playsound.IsPlaying(mask)) << mask;
        ClickOn(button);
        EXPECT_EQ(sheet->m_Playsound.PlayCount(), 0) << mask;
    }
}

// A Vista machine without the filter, whose endpoint is found or not as asked.
Machine OnVista(USHORT edition, bool found) {
    Machine m{edition};
    m.vista = true;
    m.endpointFound = found;
    return m;
}

// Dravo's endpoint shows six buttons and Lumo's eight; with no endpoint found all eight are shown.
INSTANTIATE_TEST_SUITE_P(Endpoints, SpeakerVistaTest,
                         testing::Values(VistaCase{"Dravo", OnVista(0x5A23, true), kSix},
                                         VistaCase{"Lumo", OnVista(0x5A21, true), kEight},
                                         // No endpoint to read: all eight, to be tried one by one.
                                         VistaCase{"NoEndpoint", OnVista(0x5A21, false), kEight}),
                         [](const testing::TestParamInfo<VistaCase>& info) { return std::string(info.param.name); });

}  // namespace
