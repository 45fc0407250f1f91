// The volume slider widget operated as a person operates it: dragging, clicking beside the thumb
// and keys move the volume control; the balance keeps the louder side; a change from elsewhere
// moves the sliders; the level bars follow the meter, rising at once and falling slowly; sliders
// without a usable range or meter scale stay out of the way.
#include <memory>

#include "mixer_slider_ex.h"
#include "support/widgets_fake_mixer.h"
#include "support/widgets_fixture.h"

namespace {

using namespace mixertest;

FakeControl UniformVolume() {
    FakeControl c = Volume();
    c.flags = MIXERCONTROL_CONTROLF_UNIFORM;
    return c;
}

// Destination 0's own line is mono; its sources: 0 a stereo line with a meter, 1 a volume of one
// step, 2 a stereo line whose volume is uniform (one value), 3 a stereo line whose meter has no
// scale.
std::vector<FakeDestination> Layout() {
    return {{{u"Master Volume", 1, {Volume(128), PeakMeter()}},
             {{u"CD", 2, {Volume(128), Mute(), PeakMeter()}},
              {u"Step", 1, {Volume(1)}},
              {u"Uniform", 2, {UniformVolume()}},
              {u"NoScale", 2, {Volume(128), PeakMeter(0)}}}}};
}

class SliderTest : public WidgetTest {
protected:
    // The widget as the generic page places it: 35 pixels wide, 150 high plus 22 per channel.
    CMixerSliderEx* Make(int source, bool meter, int x = 10) {
        LineInfo* line = nullptr;
        mixer.GetLine(0, source, &line);
        DWORD meterId = 0;
        for (DWORD i = 0; meter && i < line->mxl.cControls; ++i)
            if (line->pControls[i].mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_PEAKMETER)
                meterId = line->pControls[i].mxc.dwControlID;
        widgets.push_back(std::make_unique<CMixerSliderEx>(&mixer, line->mxl.dwLineID, mixer.ControlId(0, source, 0), meterId));
        CMixerSliderEx* w = widgets.back().get();
        const int height = 128 + 22 * int(line->mxl.cChannels);
        EXPECT_TRUE(w->Create(_T("Test"), WS_CHILD | WS_VISIBLE, CRect(x, 40, x + 35, 40 + height), &parent,
                              UINT(1001 + source)));
        // A person's first click comes later than a double click's second would.
        RunFor(::GetDoubleClickTime() + 10);
        return w;
    }
    void TearDown() override {
        widgets.clear();
        WidgetTest::TearDown();
    }
    static CRect Thumb(CAudioSlider* s) {
        CRect r;
        s->GetThumbRect(&r);
        return r;
    }
    static void Drag(CWnd* slider, POINT from, POINT to) {
        const POINT a = ScreenPoint(slider->m_hWnd, from.x, from.y), b = ScreenPoint(slider->m_hWnd, to.x, to.y);
        pf::user::InjectMouseMove(a.x, a.y);
        pf::user::InjectMouseButton(VK_LBUTTON, true);
        pf::user::InjectMouseMove((a.x + b.x) / 2, (a.y + b.y) / 2);
        pf::user::InjectMouseMove(b.x, b.y);
        pf::user::InjectMouseButton(VK_LBUTTON, false);
        Pump();
    }
    DWORD VolumeId(int source) const { return mixer.ControlId(0, source, 0); }

    CFakeMixer mixer{Layout()};
    std::vector<std::unique_ptr<CMixerSliderEx>> widgets;
};

TEST_F(SliderTest, DraggingTheThumbAndKeysSetTheVolumeUpsideDown) {
    CMixerSliderEx* w = Make(-1, false);
    CAudioSlider* s = w->m_pVolumeSlider;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(w->m_pBalanceSlider, nullptr);
    EXPECT_EQ(s->GetRangeMax(), 127);
    EXPECT_EQ(s->GetPos(), 127);  // silence is at the bottom
    const DWORD step = 65535 / 127;
    const CRect thumb = Thumb(s);
    Drag(s, thumb.CenterPoint(), CPoint(thumb.CenterPoint().x, thumb.CenterPoint().y - 60));
    const int pos = s->GetPos();
    EXPECT_LT(pos, 127);
    EXPECT_EQ(mixer.device[VolumeId(-1)], std::vector<DWORD>{step * DWORD(127 - pos)});
    // Keys reach the focused slider: one line down is one step quieter.
    pf::user::InjectKeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(s->GetPos(), pos + 1);
    EXPECT_EQ(mixer.device[VolumeId(-1)], std::vector<DWORD>{step * DWORD(127 - pos - 1)});
    pf::user::InjectKeyPress(VK_HOME);
    Pump();
    EXPECT_EQ(mixer.device[VolumeId(-1)], std::vector<DWORD>{step * 127});
}

TEST_F(SliderTest, AClickBesideTheThumbPlacesItUnderThePointer) {
    CMixerSliderEx* w = Make(-1, false);
    CAudioSlider* s = w->m_pVolumeSlider;
    CRect channel;
    s->GetChannelRect(&channel);  // vertical extent in left and right
    const CRect thumb = Thumb(s);
    const int y = channel.left + (channel.right - channel.left) / 3;
    ASSERT_LT(y, thumb.top);
    const POINT p = ScreenPoint(s->m_hWnd, thumb.CenterPoint().x, y);
    pf::user::InjectClick(p.x, p.y, VK_LBUTTON);
    Pump();
    const int expected = int(127.0 * (y - channel.left) / (channel.right - thumb.Height() / 2 - channel.left));
    EXPECT_EQ(s->GetPos(), expected);
    EXPECT_EQ(mixer.device[VolumeId(-1)], std::vector<DWORD>{65535 / 127 * DWORD(127 - expected)});
}

TEST_F(SliderTest, AClickOnAChannelShorterThanHalfAThumbStaysInTheRange) {
    // Sliders too short for their thumb: a click beside the thumb but on the channel's extent
    // would divide by zero or a negative length.
    int shortOnes = 0;
    for (int height = 4; height <= 40; height += 2) {
        CAudioSlider s;
        ASSERT_TRUE(s.Create(WS_CHILD | WS_VISIBLE | TBS_VERT | TBS_AUTOTICKS, CRect(300, 10, 335, 10 + height), &parent, 900));
        s.SetRange(0, 127);
        CRect channel, thumb;
        s.GetChannelRect(&channel);
        s.GetThumbRect(&thumb);
        if (channel.right - thumb.Height() / 2 - channel.left > 0 || channel.right <= channel.left) continue;
        ++shortOnes;
        for (int y : {int(channel.left), int(channel.right)}) {
            int pos = -1;
            const CPoint beside(thumb.left > 0 ? 0 : thumb.right, y);
            ASSERT_FALSE(thumb.PtInRect(beside));
            ASSERT_TRUE(s.PlaceFromClick(beside, &pos)) << height;
            EXPECT_GE(pos, 0) << height;
            EXPECT_LE(pos, 127) << height;
        }
    }
    EXPECT_GT(shortOnes, 0);
}

TEST_F(SliderTest, AStereoLineShowsItsLouderSideAndTheBalance) {
    struct Case {
        DWORD left, right;
        int volume, balance;
    } cases[] = {
        {40000, 20000, 127 - 40000 / 516, -63},  // the left side louder: balance towards the left
        {20000, 40000, 127 - 40000 / 516, 63},
        {30000, 30000, 127 - 30000 / 516, 0},
        {65535, 0, 0, -127},
    };
    for (const Case& c : cases) {
        mixer.ChangeElsewhere(VolumeId(0), {c.left, c.right});
        Pump();
        CMixerSliderEx* w = Make(0, false);
        ASSERT_NE(w->m_pBalanceSlider, nullptr);
        EXPECT_EQ(w->m_pBalanceSlider->GetRangeMin(), -127);
        EXPECT_EQ(w->m_pVolumeSlider->GetPos(), c.volume) << c.left << " " << c.right;
        EXPECT_EQ(w->m_pBalanceSlider->GetPos(), c.balance) << c.left << " " << c.right;
        // Silence keeps the balance where it was.
        mixer.ChangeElsewhere(VolumeId(0), {0, 0});
        Pump();
        EXPECT_EQ(w->m_pVolumeSlider->GetPos(), 127);
        EXPECT_EQ(w->m_pBalanceSlider->GetPos(), c.balance);
        w->DestroyWindow();
    }
}

TEST_F(SliderTest, TheBalanceKeepsTheLouderSideAndADoubleClickCentresIt) {
    mixer.ChangeElsewhere(VolumeId(0), {40000, 20000});
    Pump();
    CMixerSliderEx* w = Make(0, false);
    CAudioSlider* balance = w->m_pBalanceSlider;
    // To the right end: the left channel is silent, the right one takes the common level.
    const CRect thumb = Thumb(balance);
    CRect client;
    balance->GetClientRect(&client);
    Drag(balance, thumb.CenterPoint(), CPoint(client.right + 40, thumb.CenterPoint().y));
    EXPECT_EQ(balance->GetPos(), 127);
    EXPECT_EQ(mixer.device[VolumeId(0)], (std::vector<DWORD>{0, 40000}));
    // Moving the volume keeps the balance: the right side louder, the left silent.
    w->m_pVolumeSlider->SetFocus();
    pf::user::InjectKeyPress(VK_UP);
    Pump();
    const std::vector<DWORD> moved = mixer.device[VolumeId(0)];
    EXPECT_EQ(moved[0], 0u);
    EXPECT_GT(moved[1], 40000u);
    // Two quick clicks on the balance: back to the middle, both channels at the common level.
    RunFor(::GetDoubleClickTime() + 10);
    const POINT p = ScreenPoint(balance->m_hWnd, Thumb(balance).CenterPoint().x, Thumb(balance).CenterPoint().y);
    pf::user::InjectClick(p.x, p.y, VK_LBUTTON);
    pf::user::InjectClick(p.x, p.y, VK_LBUTTON);
    Pump();
    EXPECT_EQ(balance->GetPos(), 0);
    EXPECT_EQ(mixer.device[VolumeId(0)], (std::vector<DWORD>{moved[1], moved[1]}));
}

TEST_F(SliderTest, AChangeFromElsewhereMovesTheSlider) {
    CMixerSliderEx* w = Make(-1, false);
    for (DWORD value : {65535u, 0u, 516u * 27}) {
        mixer.ChangeElsewhere(VolumeId(-1), {value});
        Pump();
        EXPECT_EQ(w->m_pVolumeSlider->GetPos(), 127 - int(value / 516)) << value;
    }
    EXPECT_EQ(mixer.attempts, 0);  // showing a value writes nothing back
}

TEST_F(SliderTest, OnlyALineWithTwoVolumeValuesGetsABalance) {
    struct Case {
        int source;
        bool balance;
    } cases[] = {{-1, false}, {0, true}, {2, false}};
    int x = 10;
    for (const Case& c : cases) {
        CMixerSliderEx* w = Make(c.source, false, x);
        x += 45;
        EXPECT_EQ(w->m_pBalanceSlider != nullptr, c.balance) << c.source;
        CRect r;
        w->m_pVolumeSlider->GetWindowRect(&r);
        w->ScreenToClient(&r);
        CRect client;
        w->GetClientRect(&client);
        EXPECT_EQ(r, CRect(0, 1, client.right, client.bottom - (c.balance ? 22 : 1))) << c.source;
    }
    // The uniform stereo volume moves as one value.
    CMixerSliderEx* uniform = widgets.back().get();
    uniform->m_pVolumeSlider->SetFocus();
    pf::user::InjectKeyPress(VK_HOME);
    Pump();
    EXPECT_EQ(mixer.device[VolumeId(2)], std::vector<DWORD>{516 * 127});
}

TEST_F(SliderTest, TheLevelBarsRiseAtOnceAndFallFourUnitsAPoll) {
    CMixerSliderEx* w = Make(0, true);
    CAudioSlider* s = w->m_pVolumeSlider;
    ASSERT_TRUE(w->m_bHasMeter);
    CRect client;
    w->GetClientRect(&client);
    const int top = client.Height() - 1;
    EXPECT_EQ(s->GetRangeMax(), top);
    EXPECT_TRUE(s->GetStyle() & TBS_ENABLESELRANGE);
    EXPECT_TRUE(s->m_dwMeterFlags & COOL_METER_TWO_CHANNELS);
    const DWORD meter = mixer.ControlId(0, 0, 2);
    struct Poll {
        LONG left, right;
        int level, level2;
    } polls[] = {
        {32767, 0, 0, top},             // full scale on the left: its bar full at once
        {32767, -32767, 0, 0},          // a negative peak counts by its size
        {0, 16384, 4, 4},               // less signal falls by four units a poll
        {0, 16384, 8, 8},
        {0, 0, 12, 12},
    };
    for (const Poll& p : polls) {
        mixer.device[meter] = {DWORD(p.left), DWORD(p.right)};
        mixer.NotifyMeterObservers();
        EXPECT_EQ(s->m_nLevel, p.level) << p.left;
        EXPECT_EQ(s->m_nLevel2, p.level2) << p.right;
    }
    // An unchanged meter repaints nothing.
    ::ValidateRect(s->m_hWnd, nullptr);
    mixer.device[meter] = {0, DWORD(16384)};
    s->m_nLevel = top;
    s->m_nLevel2 = top - 16384 * top / 32767;
    mixer.NotifyMeterObservers();
    EXPECT_FALSE(::GetUpdateRect(s->m_hWnd, nullptr, FALSE));
}

TEST_F(SliderTest, TheMeterBarsShowOverTheParentsBackground) {
    CBitmap background;
    {
        CClientDC screen(nullptr);
        background.CreateCompatibleBitmap(&screen, 500, 320);
        CDC dc;
        dc.CreateCompatibleDC(&screen);
        CBitmap* old = dc.SelectObject(&background);
        dc.FillSolidRect(0, 0, 500, 320, RGB(0, 0, 200));
        dc.SelectObject(old);
    }
    parent.background = &background;
    CMixerSliderEx* w = Make(0, true);
    CAudioSlider* s = w->m_pVolumeSlider;
    ::UpdateWindow(parent.m_hWnd);
    Pump();
    CRect ch, th;
    s->GetGeometry(&ch, &th);
    CRect area(ch);
    area.DeflateRect(2, 2);
    const int leftX = area.left, rightX = area.right - 1, y = area.top + 2;
    ASSERT_LT(y, th.top);  // above the thumb, which sits at silence
    // The slider's edge shows the parent's background through the widget.
    EXPECT_EQ(Pixel(s->m_hWnd, 0, 0), RGB(0, 0, 200));
    const COLORREF emptyLeft = Pixel(s->m_hWnd, leftX, y), emptyRight = Pixel(s->m_hWnd, rightX, y);
    mixer.device[mixer.ControlId(0, 0, 2)] = {32767, 0};
    mixer.NotifyMeterObservers();
    ::UpdateWindow(s->m_hWnd);
    Pump();
    // The left column is lit from the top; the right one, without signal, still shows the channel.
    EXPECT_NE(Pixel(s->m_hWnd, leftX, y), emptyLeft);
    EXPECT_EQ(Pixel(s->m_hWnd, rightX, y), emptyRight);
    EXPECT_EQ(Pixel(s->m_hWnd, 0, 0), RGB(0, 0, 200));
    w->DestroyWindow();
    parent.background = nullptr;
}

TEST_F(SliderTest, ARightClickSwitchesTheLevelDisplayOfAMeterSliderOnly) {
    CMixerSliderEx* withMeter = Make(0, true, 10);
    CMixerSliderEx* without = Make(0, false, 60);
    for (bool on : {false, true}) {
        ClickOn(withMeter->m_pVolumeSlider->m_hWnd, VK_RBUTTON);
        EXPECT_EQ((withMeter->m_pVolumeSlider->GetStyle() & TBS_ENABLESELRANGE) != 0, on);
        ClickOn(without->m_pVolumeSlider->m_hWnd, VK_RBUTTON);
        EXPECT_EQ(without->m_pVolumeSlider->GetStyle() & TBS_ENABLESELRANGE, 0u);
    }
}

TEST_F(SliderTest, ASliderWithoutRangeOrAMeterWithoutScaleChangesNothing) {
    CMixerSliderEx* step = Make(1, false, 10);
    EXPECT_EQ(step->m_pVolumeSlider->GetRangeMax(), 0);
    step->m_pVolumeSlider->SetFocus();
    pf::user::InjectKeyPress(VK_DOWN);
    pf::user::InjectKeyPress(VK_UP);
    Pump();
    EXPECT_EQ(mixer.attempts, 0);

    CMixerSliderEx* noScale = Make(3, true, 60);
    CAudioSlider* s = noScale->m_pVolumeSlider;
    const int level = s->m_nLevel, level2 = s->m_nLevel2;
    mixer.device[mixer.ControlId(0, 3, 1)] = {32767, 32767};
    mixer.NotifyMeterObservers();
    EXPECT_EQ(s->m_nLevel, level);
    EXPECT_EQ(s->m_nLevel2, level2);
}

TEST_F(SliderTest, ADisabledVolumeDisablesBothSlidersUntilARefreshEnablesThem) {
    mixer.SetControlFlags(VolumeId(0), MIXERCONTROL_CONTROLF_DISABLED);
    CMixerSliderEx* w = Make(0, false);
    EXPECT_FALSE(w->IsWindowEnabled());
    EXPECT_FALSE(w->m_pVolumeSlider->IsWindowEnabled());
    EXPECT_FALSE(w->m_pBalanceSlider->IsWindowEnabled());
    mixer.SetControlFlags(VolumeId(0), 0);
    mixer.NotifyObservers(VolumeId(0), TRUE);
    EXPECT_TRUE(w->m_pVolumeSlider->IsWindowEnabled());
    EXPECT_TRUE(w->m_pBalanceSlider->IsWindowEnabled());
}

TEST_F(SliderTest, AFailedWriteShowsTheDeviceValueAgain) {
    CMixerSliderEx* w = Make(-1, false);
    mixer.failWrites = true;
    w->m_pVolumeSlider->SetFocus();
    pf::user::InjectKeyPress(VK_HOME);
    Pump();
    EXPECT_GT(mixer.attempts, 0);
    EXPECT_EQ(w->m_pVolumeSlider->GetPos(), 127);
}

TEST_F(SliderTest, DestroyingTheWidgetDetachesItFromVolumeAndMeter) {
    CMixerSliderEx* w = Make(0, true);
    CGenericMixer::ObserverList* list = nullptr;
    ASSERT_TRUE(mixer.m_mapObservers.Lookup(VolumeId(0), list));
    EXPECT_EQ(list->GetCount(), 1);
    ASSERT_TRUE(mixer.m_mapMeterObservers.Lookup(mixer.ControlId(0, 0, 2), list));
    w->DestroyWindow();
    EXPECT_FALSE(mixer.m_mapObservers.Lookup(VolumeId(0), list));
    EXPECT_FALSE(mixer.m_mapMeterObservers.Lookup(mixer.ControlId(0, 0, 2), list));
}

TEST_F(SliderTest, BindingAgainLeavesTheOldVolumeAndMeter) {
    CMixerSliderEx* w = Make(0, true);
    EXPECT_TRUE(w->GetStyle() & WS_CLIPCHILDREN);
    ASSERT_TRUE(w->Bind(&mixer, mixer.LineId(0, -1), VolumeId(-1)));
    CGenericMixer::ObserverList* list = nullptr;
    EXPECT_FALSE(mixer.m_mapObservers.Lookup(VolumeId(0), list));
    EXPECT_FALSE(mixer.m_mapMeterObservers.Lookup(mixer.ControlId(0, 0, 2), list));
    ASSERT_TRUE(mixer.m_mapObservers.Lookup(VolumeId(-1), list));
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_FALSE(w->m_bHasMeter);
    // The sliders are kept; the mono line has no balance, so the one made before is disabled.
    EXPECT_FALSE(w->m_pVolumeSlider->GetStyle() & TBS_ENABLESELRANGE);
    EXPECT_FALSE(w->m_pBalanceSlider->IsWindowEnabled());
    mixer.ChangeElsewhere(VolumeId(-1), {65535});
    Pump();
    EXPECT_EQ(w->m_pVolumeSlider->GetPos(), 0);
}

}  // namespace
