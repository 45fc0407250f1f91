// The generic mixer sheet over the Windows binding: on the machine's own mixer device a click on a
// page's mute and source selector changes the card's controls as another mixer client reads them,
// and another client's change moves the page's slider; on a stand-in device with peak meters the
// level bars follow the meters through the binding's 50 ms poll, which runs only while a page
// observes them.
#include <memory>

#include "mixer_button.h"
#include "mixer_mux_control.h"
#include "mixer_property_page.h"
#include "mixer_property_sheet.h"
#include "mixer_slider_ex.h"
#include "pf/mixer_lines.h"
#include "support/meter_mixer.h"
#include "support/widgets_fixture.h"
#include "wss_mixer.h"

namespace {

using namespace mixertest;

pf::MachineOptions WithCard() {
    pf::MachineOptions options;
    options.cards.resize(1);
    options.cards[0].edition = 0x5A21;
    return options;
}

class DeviceSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        pf::winmm::ResetVirtualLines();
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = _T("DeviceTestWindow");
        ::RegisterClass(&wc);
        ASSERT_TRUE(main.CreateEx(0, _T("DeviceTestWindow"), _T("main"), WS_POPUP | WS_VISIBLE, 0, 0, 800, 600,
                                  nullptr, nullptr));
        app.m_pMainWnd = &main;
    }
    void TearDown() override {
        if (sheet.m_hWnd) sheet.DestroyWindow();
        if (other) mixerClose(other);
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }
    void Open(CGenericMixer& mixer) {
        sheet.ConstructSheet(_T("Mixer"), &mixer, &main);
        ASSERT_TRUE(sheet.Create(&main, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 0));
        ::UpdateWindow(sheet.m_hWnd);
        Pump();
        // A person's first click comes later than a double click's second would.
        RunFor(::GetDoubleClickTime() + 10);
    }
    // Another client of the mixer device, with a handle of its own.
    std::vector<DWORD> Read(const ControlInfo& c) {
        std::vector<DWORD> values(c.cValues, 0xEEEEEEEE);
        MIXERCONTROLDETAILS d = c.mxcd;
        d.paDetails = values.data();
        EXPECT_EQ(mixerGetControlDetailsW(reinterpret_cast<HMIXEROBJ>(other), &d,
                                          MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER),
                  MMRESULT(MMSYSERR_NOERROR));
        return values;
    }
    void Write(const ControlInfo& c, std::vector<DWORD> values) {
        MIXERCONTROLDETAILS d = c.mxcd;
        d.paDetails = values.data();
        EXPECT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(other), &d,
                                         MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER),
                  MMRESULT(MMSYSERR_NOERROR));
    }

    pf::Machine machine{WithCard()};
    CWinApp app{_T("DeviceTest")};
    CWnd main;
    // The mixer outlives the sheet: the widgets leave it when their windows go.
    std::unique_ptr<CGenericMixer> owned;
    CMixerPropertySheet sheet;
    HMIXER other = nullptr;
};

TEST_F(DeviceSheetTest, ThePagesChangeTheCardsControlsAndFollowAnotherClient) {
    owned = std::make_unique<CWSSMixer>();
    CWSSMixer& mixer = static_cast<CWSSMixer&>(*owned);
    ASSERT_TRUE(mixer.Open(u"Kestrune Wave", 0, 0));
    ASSERT_EQ(mixerOpen(&other, 0, 0, 0, 0), MMRESULT(MMSYSERR_NOERROR));
    Open(mixer);
    ASSERT_EQ(sheet.GetPageCount(), 2);
    CMixerPropertyPage* playback = sheet.m_pVolumePage;

    // The master line's mute, the page's first switch: a click mutes the card's master.
    ControlInfo* masterMute = nullptr;
    ASSERT_TRUE(mixer.GetDestinationControl(0, 1, &masterMute));
    ASSERT_EQ(masterMute->mxc.dwControlType, DWORD(MIXERCONTROL_CONTROLTYPE_MUTE));
    auto* mute = static_cast<CMixerButton*>(playback->m_arrMixerButtons[0]);
    ASSERT_EQ(mute->m_dwControlID, masterMute->mxc.dwControlID);
    const DWORD before = Read(*masterMute)[0];
    RECT r;
    mute->GetWindowRect(&r);
    pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
    Pump();
    EXPECT_EQ(Read(*masterMute)[0], before ? 0u : 1u);

    // Another client turns the master down: the page's first slider follows.
    ControlInfo* masterVolume = nullptr;
    ASSERT_TRUE(mixer.GetDestinationControl(0, 0, &masterVolume));
    auto* slider = static_cast<CMixerSliderEx*>(playback->m_arrSliders[0]);
    ASSERT_EQ(slider->m_dwControlID, masterVolume->mxc.dwControlID);
    Write(*masterVolume, std::vector<DWORD>(masterVolume->cValues, 0));
    Pump();
    EXPECT_EQ(slider->m_pVolumeSlider->GetPos(), slider->m_pVolumeSlider->GetRangeMax());

    // The record page: a click on the selector's last item selects that source on the card.
    ASSERT_TRUE(sheet.SetActivePage(1));
    Pump();
    CMixerPropertyPage* record = sheet.m_pRecordPage;
    ASSERT_EQ(record->m_arrMux.GetSize(), 1);
    auto* mux = static_cast<CMixerMuxControl*>(record->m_arrMux[0]);
    ControlInfo* muxControl = nullptr;
    ASSERT_TRUE(mixer.FindControl(mux->m_dwControlID, &muxControl));
    const int last = mux->GetItemCount() - 1;
    ASSERT_GT(last, 0);
    RunFor(::GetDoubleClickTime() + 10);
    mux->GetItemButton(last)->GetWindowRect(&r);
    pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
    Pump();
    std::vector<DWORD> selected(size_t(last + 1), 0);
    selected[size_t(last)] = 1;
    EXPECT_EQ(Read(*muxControl), selected);
}

TEST_F(DeviceSheetTest, TheLevelBarsFollowTheStandInsPeakMetersWhileThePageShowsThem) {
    owned = std::make_unique<CMeterStandInMixer>();
    CMeterStandInMixer& mixer = static_cast<CMeterStandInMixer&>(*owned);
    ASSERT_TRUE(mixer.Open(nullptr, 0, 0));
    EXPECT_EQ(mixer.m_nTimerID, 0u);
    Open(mixer);
    ASSERT_NE(sheet.m_pVolumePage, nullptr);
    CMixerPropertyPage* page = sheet.m_pVolumePage;
    ASSERT_EQ(page->m_arrSliders.GetSize(), 1);
    auto* master = static_cast<CMixerSliderEx*>(page->m_arrSliders[0]);
    ASSERT_TRUE(master->m_bHasMeter);
    EXPECT_NE(mixer.m_nTimerID, 0u) << "the poll runs while a page observes meters";
    CAudioSlider* bars = master->m_pVolumeSlider;
    const long long bottom = bars->GetRangeMax();
    for (int poll = 0; poll < 5; ++poll) {
        const int reads = mixer.reads[CMeterStandInMixer::kPeakID];
        RunFor(50);
        EXPECT_EQ(mixer.reads[CMeterStandInMixer::kPeakID], reads + 1);
        // The stand-in's meter rises with every read: the bars follow at once.
        const std::vector<DWORD>& peak = mixer.stored[CMeterStandInMixer::kPeakID];
        EXPECT_EQ(bars->m_nLevel, int(bottom - (long long)peak[0] * bottom / 32767)) << poll;
        EXPECT_EQ(bars->m_nLevel2, int(bottom - (long long)peak[1] * bottom / 32767)) << poll;
    }
    sheet.DestroyWindow();
    EXPECT_EQ(mixer.m_nTimerID, 0u) << "no page, no poll";
}

}  // namespace
