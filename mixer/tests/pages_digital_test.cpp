// The Digital page on the card's driver: a person's clicks reaching the driver, the rate list
// following the S/PDIF output, the once-a-second refresh from the card (which leaves an open rate
// list alone), a rate chosen under the rate lock, the rate measured on the
// S/PDIF input's clock, and the ASIO control panel's start from the registered folder.
#include <string>
#include <utility>

#include "pages_fixture.h"
#include "pf/shell_log.h"
#include "qvk7_page_digital.h"
#include "winreg.h"

namespace {

using namespace pagestest;

class DigitalPageTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Start(false, false, 0x5A23));
        ASSERT_TRUE(api.InitializeDriver());
        card = api.m_pSndHw[0];
        ASSERT_NE(card, nullptr);
        pf::ClearShellLog();
    }
    ULONG Get(ULONG (CSndHw::*get)(ULONG*, UCHAR)) {
        ULONG v = 0xEEEE;
        EXPECT_EQ((card->*get)(&v, 0), 0u);
        return v;
    }
    ULONG GetInt(ULONG (CSndHw::*get)(ULONG*, int)) {
        ULONG v = 0xEEEE;
        EXPECT_EQ((card->*get)(&v, 0), 0u);
        return v;
    }
    static std::u16string Text(CWnd& w) {
        CString s;
        w.GetWindowText(s);
        return std::u16string(static_cast<LPCTSTR>(s));
    }
    std::u16string SelectedRate() {
        const int sel = page->m_cbRate.GetCurSel();
        if (sel < 0) return u"";
        CString s;
        page->m_cbRate.GetLBText(sel, s);
        return std::u16string(static_cast<LPCTSTR>(s));
    }
    void Open() {
        page = std::make_unique<CQVK7PageDigital>(card);
        ASSERT_TRUE(host.Show(page.get()));
    }
    PageHost host{0x5A23};
    CQVk7Api api;
    CSndHw* card = nullptr;
    std::unique_ptr<CQVK7PageDigital> page;
};

TEST_F(DigitalPageTest, ClicksReachTheDriver) {
    Open();
    struct Click {
        CButton* button;
        ULONG (CSndHw::*get)(ULONG*, UCHAR);
        ULONG (CSndHw::*getInt)(ULONG*, int);
        ULONG expected;
    };
    const Click clicks[] = {
        {&page->m_btnExternal, &CSndHw::GetSetClockSource, nullptr, 1},
        {&page->m_btnInternal, &CSndHw::GetSetClockSource, nullptr, 0},
        {&page->m_btnSrcWave, nullptr, &CSndHw::GetSetSPDIFSource, 2},
        {&page->m_btnSrcAnalogIn, nullptr, &CSndHw::GetSetSPDIFSource, 1},
        {&page->m_btnSrcDigitalIn, nullptr, &CSndHw::GetSetSPDIFSource, 0},
        {&page->m_btnDigitalCd, &CSndHw::GetSetDigInSource, nullptr, 2},
        {&page->m_btnOptical, &CSndHw::GetSetDigInSource, nullptr, 0},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(testing::Message() << "button " << c.button->GetDlgCtrlID());
        PageHost::ClickOn(c.button->m_hWnd);
        EXPECT_EQ(c.get ? Get(c.get) : GetInt(c.getInt), c.expected);
        EXPECT_EQ(c.button->GetCheck(), BST_CHECKED);
    }
    // The monitor (the digital input on the outputs, which needs the external clock) and the rate
    // lock toggle both ways.
    PageHost::ClickOn(page->m_btnExternal.m_hWnd);
    for (ULONG expected : {2u, 0u}) {
        PageHost::ClickOn(page->m_btnMonitor.m_hWnd);
        EXPECT_EQ(GetInt(&CSndHw::GetSetOut0Source), expected);
    }
    const ULONG locked = Get(&CSndHw::GetSetSRLocked);
    PageHost::ClickOn(page->m_btnRateLock.m_hWnd);
    EXPECT_EQ(Get(&CSndHw::GetSetSRLocked), locked ? 0u : 1u);
    PageHost::ClickOn(page->m_btnRateLock.m_hWnd);
    EXPECT_EQ(Get(&CSndHw::GetSetSRLocked), locked);

    // The external clock disables the rate list.
    EXPECT_FALSE(page->m_cbRate.IsWindowEnabled());
    PageHost::ClickOn(page->m_btnInternal.m_hWnd);
    EXPECT_TRUE(page->m_cbRate.IsWindowEnabled());
}

TEST_F(DigitalPageTest, TheSpdifOutputNarrowsTheRateListAndItsBitsReachTheDriver) {
    ULONG off = 0;
    ASSERT_EQ(card->GetSetSPDIFConfig(&off, 1), 0u);
    Open();
    EXPECT_EQ(page->m_cbRate.GetCount(), 13);
    EXPECT_FALSE(page->m_btnCopyright.IsWindowEnabled());
    PageHost::ClickOn(page->m_btnSpdifEnable.m_hWnd);
    EXPECT_EQ(GetInt(&CSndHw::GetSetSPDIFConfig) & QVK7_SPDIF_OUT, ULONG(QVK7_SPDIF_OUT));
    EXPECT_EQ(page->m_cbRate.GetCount(), 6);
    EXPECT_TRUE(page->m_btnCopyright.IsWindowEnabled());
    PageHost::ClickOn(page->m_btnCopyright.m_hWnd);
    PageHost::ClickOn(page->m_btnNonAudio.m_hWnd);
    EXPECT_EQ(GetInt(&CSndHw::GetSetSPDIFConfig) & 0x10006u, 0x10006u);
    PageHost::ClickOn(page->m_btnSpdifEnable.m_hWnd);
    EXPECT_EQ(GetInt(&CSndHw::GetSetSPDIFConfig) & QVK7_SPDIF_OUT, 0u);
    EXPECT_EQ(page->m_cbRate.GetCount(), 13);
    EXPECT_FALSE(page->m_btnCopyright.IsWindowEnabled());
}

TEST_F(DigitalPageTest, ThePageReadsTheCardOnceASecond) {
    ULONG rate = 48000;
    ASSERT_EQ(card->GetSetSampleRate(&rate, 1), 0u);
    Open();
    EXPECT_EQ(SelectedRate(), u"48000 Hz");
    EXPECT_EQ(Text(page->m_stStatics[1]), u"0.000 kHz");
    EXPECT_NE(page->m_nTimer, 0u);

    // Another program sets the rate: the list follows within a second.
    rate = 96000;
    ASSERT_EQ(card->GetSetSampleRate(&rate, 1), 0u);
    RunFor(1100);
    EXPECT_EQ(SelectedRate(), u"96000 Hz");

    // The external clock takes the list away; back on the internal clock it returns.
    PageHost::ClickOn(page->m_btnExternal.m_hWnd);
    RunFor(1100);
    EXPECT_FALSE(page->m_cbRate.IsWindowEnabled());
    PageHost::ClickOn(page->m_btnInternal.m_hWnd);
    RunFor(1100);
    EXPECT_TRUE(page->m_cbRate.IsWindowEnabled());
    EXPECT_EQ(Text(page->m_stStatics[1]), u"0.000 kHz");

    // A rate chosen by keys reaches the driver.
    page->m_cbRate.SetFocus();
    pf::user::InjectKeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(Get(&CSndHw::GetSetSampleRate), 88200u);
}

TEST_F(DigitalPageTest, ARateChosenUnderTheRateLockIsSetAndTheLockStays) {
    ULONG rate = 48000, on = 1;
    ASSERT_EQ(card->GetSetSampleRate(&rate, 1), 0u);
    ASSERT_EQ(card->GetSetSRLocked(&on, 1), 0u);
    Open();
    EXPECT_EQ(page->m_btnRateLock.GetCheck(), BST_CHECKED);
    page->m_cbRate.SetFocus();
    for (auto [key, expected] : {std::pair{VK_DOWN, 44100u}, std::pair{VK_UP, 48000u}, std::pair{VK_UP, 88200u}}) {
        pf::user::InjectKeyPress(key);
        Pump();
        EXPECT_EQ(Get(&CSndHw::GetSetSampleRate), expected);
        EXPECT_EQ(Get(&CSndHw::GetSetSRLocked), 1u);
    }
    RunFor(1100);
    EXPECT_EQ(SelectedRate(), u"88200 Hz");
    EXPECT_EQ(page->m_btnRateLock.GetCheck(), BST_CHECKED);
}

TEST_F(DigitalPageTest, TheOpenRateListIsLeftAloneByTheTicks) {
    ULONG rate = 48000;
    ASSERT_EQ(card->GetSetSampleRate(&rate, 1), 0u);
    Open();
    PageHost::ClickOn(page->m_cbRate.m_hWnd);
    ASSERT_TRUE(page->m_cbRate.GetDroppedState());
    // Another program sets the rate while the person looks at the open list.
    rate = 96000;
    ASSERT_EQ(card->GetSetSampleRate(&rate, 1), 0u);
    RunFor(2100);
    ASSERT_TRUE(page->m_cbRate.GetDroppedState());
    EXPECT_EQ(SelectedRate(), u"48000 Hz");
    // Closed without a choice, the list follows the card on the next tick.
    pf::user::InjectKeyPress(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(page->m_cbRate.GetDroppedState());
    RunFor(1100);
    EXPECT_EQ(SelectedRate(), u"96000 Hz");
    EXPECT_EQ(Get(&CSndHw::GetSetSampleRate), 96000u);
}

TEST_F(DigitalPageTest, ARemovedCardDisablesThePageWhichStaysResponsive) {
    Open();
    ASSERT_TRUE(page->m_btnExternal.IsWindowEnabled());
    host.machine.RemoveCardDevices();
    PageHost::ClickOn(page->m_btnExternal.m_hWnd);
    RunFor(1100);
    ASSERT_TRUE(::IsWindow(page->m_hWnd));
    EXPECT_TRUE(page->m_bCardLost);
    for (CWnd* w : {static_cast<CWnd*>(&page->m_btnInternal), static_cast<CWnd*>(&page->m_btnExternal),
                    static_cast<CWnd*>(&page->m_cbRate), static_cast<CWnd*>(&page->m_btnSpdifEnable)})
        EXPECT_FALSE(w->IsWindowEnabled()) << w->GetDlgCtrlID();
    // The page still answers its window.
    DWORD_PTR result = 0;
    EXPECT_TRUE(::SendMessageTimeoutW(page->m_hWnd, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result));
}

struct AsioCase {
    std::u16string folder;
    const char* started;  // null: nothing started
};

class AsioButtonTest : public DigitalPageTest, public testing::WithParamInterface<AsioCase> {};

TEST_P(AsioButtonTest, StartsTheAsioControlPanelFromTheRegisteredFolder) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, QVK7_APP_PATH_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string& folder = GetParam().folder;
    // Stored without its terminator.
    ASSERT_EQ(::RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.data()),
                               DWORD(folder.size() * sizeof(char16_t))),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    Open();
    PageHost::ClickOn(page->m_btnAsio.m_hWnd);
    const auto calls = pf::ShellExecuteCalls();
    if (!GetParam().started) {
        EXPECT_TRUE(calls.empty());
        return;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "open");
    EXPECT_EQ(calls[0].file, GetParam().started);
    EXPECT_EQ(calls[0].parameters, "-ASIO");
}

INSTANTIATE_TEST_SUITE_P(Folders, AsioButtonTest,
                         testing::Values(AsioCase{u"C:\\Kestrune", "C:\\Kestrune\\KestruneAsioCpl.exe"},
                                         AsioCase{u"C:\\Kestrune\\", "C:\\Kestrune\\KestruneAsioCpl.exe"},
                                         AsioCase{std::u16string(250, u'a'), nullptr}));

}  // namespace

namespace {

// The S/PDIF input brings a clock at a rate; a person chooses the external clock and the page
// shows the rate the driver measured on its next ticks.
struct ExternalCase {
    const char* name;
    ULONG hz;             // the input's rate, 0 without a signal
    ULONG measured;       // what the driver measured (1: no signal)
    const char16_t* shown;
    bool spdifOut;        // "Enable SPDIF" may be used at that rate
};
void PrintTo(const ExternalCase& c, std::ostream* os) { *os << c.name; }

class ExternalRateTest : public DigitalPageTest, public testing::WithParamInterface<ExternalCase> {
protected:
    void ChooseTheExternalClock();
};

// The driver calibrates its measurement on the card's own clock in its first seconds; the
// person comes later, or at once.
TEST_P(ExternalRateTest, TheMeasuredRateIsShownAfterTheTimerRuns) {
    RunFor(3500);
    ChooseTheExternalClock();
}

TEST_P(ExternalRateTest, AlsoWhenChosenWhileTheDriverCalibrates) { ChooseTheExternalClock(); }

void ExternalRateTest::ChooseTheExternalClock() {
    const ExternalCase& c = GetParam();
    host.machine.CardModel(0).SetExternalInputRate(c.hz);
    Open();
    EXPECT_EQ(Text(page->m_stStatics[1]), u"0.000 kHz");
    PageHost::ClickOn(page->m_btnExternal.m_hWnd);
    ASSERT_EQ(Get(&CSndHw::GetSetClockSource), 1u);
    // Four measuring windows of a quarter second agree, and the next tick shows their rate.
    RunFor(2500);
    ULONG measured = 0;
    EXPECT_EQ(card->GetExtSampleRate(&measured), 0u);
    EXPECT_EQ(measured, c.measured);
    EXPECT_EQ(Text(page->m_stStatics[1]), std::u16string(c.shown));
    EXPECT_EQ(page->m_btnSpdifEnable.IsWindowEnabled() != FALSE, c.spdifOut);
    EXPECT_FALSE(page->m_cbRate.IsWindowEnabled());
    // Back on the internal clock the page shows no measured rate.
    PageHost::ClickOn(page->m_btnInternal.m_hWnd);
    RunFor(1100);
    EXPECT_EQ(Text(page->m_stStatics[1]), u"0.000 kHz");
}

INSTANTIATE_TEST_SUITE_P(Rates, ExternalRateTest,
                         testing::Values(ExternalCase{"Rate44100", 44100, 44100, u"44.100 kHz", true},
                                         ExternalCase{"Rate96000", 96000, 96000, u"96.000 kHz", true},
                                         ExternalCase{"Rate32000", 32000, 32000, u"32.000 kHz", true},
                                         ExternalCase{"Rate22050", 22050, 22050, u"22.050 kHz", false},
                                         ExternalCase{"NoSignal", 0, 1, u"0.000 kHz", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
