// The generic mixer sheet in long use, on the card's own mixer device: opened and closed again and
// again with a person clicking the Record tab, back to Playback and the master's mute; the card
// pulled and put back while the sheet is open; and a week in the tray on the machine clock with
// its meter poll running. Each ends with the counts of the test's process where they began and
// the card (or the stand-in device) holding what the sheet set last.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "mixer_button.h"
#include "mixer_property_page.h"
#include "mixer_property_sheet.h"
#include "mixer_slider_ex.h"
#include "audio_slider.h"
#include "card/card.h"
#include "pf/gdi_control.h"
#include "pf/gui_resources.h"
#include "pf/process_counts.h"
#include "pf/mixer_lines.h"
#include "support/meter_mixer.h"
#include "support/widgets_fixture.h"
#include "wss_mixer.h"

namespace {

using namespace mixertest;

// Cycles of the open-and-close test; KESTRUNE_STRESS_CYCLES sets another number.
int Cycles(int normal) {
    const char* cycles = std::getenv("KESTRUNE_STRESS_CYCLES");
    return cycles && std::atoi(cycles) > 0 ? std::atoi(cycles) : normal;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

pf::ProcessCounts Mine() { return pf::CountsOf(GetCurrentProcessId()); }

// The sheet's own mixer, which counts how often the device was lost and found again.
class CountingMixer : public CWSSMixer {
public:
    void OnMixerLost() override { ++lost; }
    void OnMixerReopened() override { ++reopened; }
    int lost = 0, reopened = 0;
};

class ReliabilitySheetTest : public ::testing::Test {
protected:
    static pf::MachineOptions WithCard() {
        pf::MachineOptions options;
        options.cards.resize(1);
        options.cards[0].edition = 0x5A21;
        return options;
    }
    void SetUp() override {
        pf::winmm::ResetVirtualLines();
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = _T("ReliabilityTestWindow");
        ::RegisterClass(&wc);
        ASSERT_TRUE(main.CreateEx(0, _T("ReliabilityTestWindow"), _T("main"), WS_POPUP | WS_VISIBLE, 0, 0, 800, 600,
                                  nullptr, nullptr));
        app.m_pMainWnd = &main;
    }
    void TearDown() override {
        if (sheet && sheet->m_hWnd) sheet->DestroyWindow();
        sheet.reset();
        if (other) mixerClose(other);
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }
    void Open(CGenericMixer& mixer, DWORD shown = WS_VISIBLE) {
        sheet = std::make_unique<CMixerPropertySheet>();
        sheet->ConstructSheet(_T("Mixer"), &mixer, &main);
        ASSERT_TRUE(sheet->Create(&main, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | shown, 0));
        ::UpdateWindow(sheet->m_hWnd);
        Pump();
    }
    void Close() {
        sheet->DestroyWindow();
        sheet.reset();
        Pump();
        // The program's message loop then comes to its idle time: the framework's temporary
        // objects go on its second turn.
        for (LONG turn = 0; app.OnIdle(turn); ++turn) {
        }
        ForgetTestLogs();
    }
    // What the machine records for tests, no part of a real PC, grows with every paint and every
    // register access: the layer's GradientFill calls and the card's port and bus logs.
    void ForgetTestLogs() {
        pf::gdi::ClearGradientFillCalls();
        if (machine.CardCount() == 0) return;
        pf::card::Card& model = machine.CardModel(0);
        model.Ports().Clear();
        model.Latch().ClearLog();
        model.DacSerial().ClearLog();
        model.ReceiverSerial().ClearLog();
        model.Ac97().ClearWrites();
        model.Dac().ClearWrites();
        model.Expander().ClearWrites();
        model.Rom().ClearReads();
    }
    static void ClickCentre(HWND hwnd) {
        RECT r;
        ::GetWindowRect(hwnd, &r);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
        Pump();
    }
    // A click on the sheet's tab `index`; a person's clicks come later than a double click's would.
    void ClickTab(int index) {
        RunFor(::GetDoubleClickTime() + 10);
        CTabCtrl* tabs = sheet->GetTabControl();
        RECT r;
        tabs->GetItemRect(index, &r);
        tabs->ClientToScreen(&r);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
        Pump();
    }
    // The master's mute as another client of the mixer device reads it.
    DWORD CardMute(CWSSMixer& mixer) {
        ControlInfo* mute = nullptr;
        EXPECT_TRUE(mixer.GetDestinationControl(0, 1, &mute));
        DWORD value = 0xEEEEEEEE;
        MIXERCONTROLDETAILS d = mute->mxcd;
        d.cChannels = 1;
        d.paDetails = &value;
        if (!other) {
            EXPECT_EQ(mixerOpen(&other, 0, 0, 0, 0), MMRESULT(MMSYSERR_NOERROR));
        }
        EXPECT_EQ(mixerGetControlDetailsW(reinterpret_cast<HMIXEROBJ>(other), &d,
                                          MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER),
                  MMRESULT(MMSYSERR_NOERROR));
        return value;
    }
    void CloseOther() {
        if (other) mixerClose(other);
        other = nullptr;
    }
    // A click on the Playback page's first button, the master's mute.
    void ClickMute() {
        RunFor(::GetDoubleClickTime() + 10);
        ClickCentre(static_cast<CMixerButton*>(sheet->m_pVolumePage->m_arrMixerButtons[0])->m_hWnd);
    }

    pf::Machine machine{WithCard()};
    CWinApp app{_T("ReliabilityTest")};
    CWnd main;
    std::unique_ptr<CMixerPropertySheet> sheet;
    HMIXER other = nullptr;
};

TEST_F(ReliabilitySheetTest, OpenedAndClosedAgainAndAgainItLeavesNothingBehind) {
    const auto start = std::chrono::steady_clock::now();
    const int cycles = Cycles(100);
    CWSSMixer mixer;
    ASSERT_TRUE(mixer.Open(u"Kestrune Wave", 0, 0));
    // One cycle as a person uses the sheet: both pages shown, the master muted or unmuted.
    auto use = [&](int cycle) {
        Open(mixer);
        ASSERT_EQ(sheet->GetPageCount(), 2) << cycle;
        ClickTab(1);
        ASSERT_EQ(sheet->GetActiveIndex(), 1) << cycle;
        ClickTab(0);
        ASSERT_EQ(sheet->GetActiveIndex(), 0) << cycle;
        ClickMute();
        Close();
    };
    // The first two cycles fill what lives as long as the program (fonts, glyphs, the skin's
    // images) and leave the master's mute as it was.
    use(-2);
    use(-1);
    const DWORD firstMute = CardMute(mixer);
    CloseOther();
    ForgetTestLogs();
    const pf::ProcessCounts before = Mine();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        use(cycle);
        if (HasFatalFailure()) return;
        const pf::ProcessCounts now = Mine();
        ASSERT_TRUE(now.SameObjects(before)) << cycle << ": " << now << " against " << before;
    }
    EXPECT_EQ(mixer.m_nTimerID, 0u) << "no page, no poll";
    ForgetTestLogs();
    const std::size_t heapAfter = Mine().heapBytes;
    EXPECT_LT(heapAfter, before.heapBytes + 64 * 1024) << "the heap grew by " << (heapAfter - before.heapBytes);
    // Every cycle's click turned the mute over: the card holds the last one's.
    EXPECT_EQ(CardMute(mixer), cycles % 2 ? (firstMute ? 0u : 1u) : firstMute);
    std::printf("%d cycles in %.1f s\n", cycles, SecondsSince(start));
}

TEST_F(ReliabilitySheetTest, TheCardPulledAndPutBackUnderTheOpenSheet) {
    CountingMixer mixer;
    ASSERT_TRUE(mixer.Open(u"Kestrune Wave", 0, 0));
    Open(mixer);
    Close();
    const pf::ProcessCounts before = Mine();
    Open(mixer);
    DWORD lastMute = CardMute(mixer);
    CloseOther();
    for (int round = 1; round <= 3; ++round) {
        machine.PullCard(0);
        RunFor(MIXER_DEVICECHANGE_WAIT + 100);
        ASSERT_EQ(mixer.lost, round) << "the sheet's mixer let go of the card";
        ASSERT_EQ(mixer.m_hMixer, nullptr);
        ClickMute();  // reaches no device: nothing happens, nothing breaks
        ASSERT_EQ(machine.ReinsertCard(0), STATUS_SUCCESS) << round;
        RunFor(MIXER_DEVICECHANGE_WAIT + 100);
        ASSERT_EQ(mixer.reopened, round) << "the sheet's mixer found the card again";
        ASSERT_NE(mixer.m_hMixer, nullptr);
        // The card started afresh; the sheet's next click sets it.
        ClickMute();
        ControlInfo* mute = nullptr;
        ASSERT_TRUE(mixer.GetDestinationControl(0, 1, &mute));
        DWORD set = 0;
        ASSERT_TRUE(mixer.GetValue(mute->mxc.dwControlID, &set));
        lastMute = CardMute(mixer);
        CloseOther();
        ASSERT_EQ(lastMute, set) << round;
    }
    Close();
    const pf::ProcessCounts after = Mine();
    EXPECT_TRUE(after.SameObjects(before)) << after << " against " << before;
    EXPECT_EQ(CardMute(mixer), lastMute);
}

}  // namespace

namespace {

// A simulated week is 12 million meter polls (about two minutes here); the suite runs six hours
// of it, KESTRUNE_TRAY_HOURS=168 the week.
int TrayHours() {
    const char* hours = std::getenv("KESTRUNE_TRAY_HOURS");
    return hours && std::atoi(hours) > 0 ? std::atoi(hours) : 6;
}

TEST_F(ReliabilitySheetTest, AWeekInTheTrayWithTheMeterPollRunning) {
    const auto start = std::chrono::steady_clock::now();
    const int hours = TrayHours();
    CMeterStandInMixer mixer;
    ASSERT_TRUE(mixer.Open(nullptr, 0, 0));
    Open(mixer);
    ASSERT_NE(mixer.m_nTimerID, 0u) << "the page observes the meters";
    CAudioSlider* bars = static_cast<CMixerSliderEx*>(sheet->m_pVolumePage->m_arrSliders[0])->m_pVolumeSlider;
    // To the tray: the sheet hidden, its meter poll still running.
    sheet->ShowWindow(SW_HIDE);
    RunFor(1000);
    for (LONG turn = 0; app.OnIdle(turn); ++turn) {
    }
    ForgetTestLogs();
    const pf::ProcessCounts before = Mine();
    const int readsBefore = mixer.reads[CMeterStandInMixer::kPeakID];
    const DWORD ticksBefore = ::GetTickCount();
    constexpr DWORD kHour = 60 * 60 * 1000;
    std::size_t heapAfterFirstHour = 0;
    for (int hour = 1; hour <= hours; ++hour) {
        RunFor(kHour);
        for (LONG turn = 0; app.OnIdle(turn); ++turn) {
        }
        ForgetTestLogs();
        const pf::ProcessCounts now = Mine();
        ASSERT_TRUE(now.SameObjects(before)) << "hour " << hour << ": " << now << " against " << before;
        if (hour == 1) heapAfterFirstHour = now.heapBytes;
        // No drift: the poll ran every 50 ms of the clock, to the tick.
        const long long elapsed = ::GetTickCount() - ticksBefore;
        ASSERT_EQ(elapsed, (long long)hour * kHour) << hour;
        ASSERT_EQ(mixer.reads[CMeterStandInMixer::kPeakID] - readsBefore, elapsed / MIXER_METER_PERIOD) << "hour " << hour;
    }
    const std::size_t heapAfter = Mine().heapBytes;
    EXPECT_LT(heapAfter, heapAfterFirstHour + 64 * 1024) << "the heap grew by " << (heapAfter - heapAfterFirstHour);
    // The bars still follow the meter: shown again, each poll moves them to its reading (more
    // signal at once, less falling by at most MIXER_METER_FALL a poll).
    sheet->ShowWindow(SW_SHOW);
    const long long bottom = bars->GetRangeMax();
    for (int poll = 0; poll < 40; ++poll) {
        const int previous = bars->m_nLevel;
        RunFor(MIXER_METER_PERIOD);
        const long long reading = bottom - (long long)mixer.stored[CMeterStandInMixer::kPeakID][0] * bottom / 32767;
        const long long expected = reading < previous ? reading : std::min<long long>(reading, previous + MIXER_METER_FALL);
        ASSERT_EQ(bars->m_nLevel, int(expected)) << poll;
    }
    Close();
    EXPECT_EQ(mixer.m_nTimerID, 0u);
    std::printf("%d simulated hours in %.1f s\n", hours, SecondsSince(start));
}

}  // namespace
