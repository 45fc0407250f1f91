// The mixer's buttons operated as a person operates them: a mute toggles its control, list-item
// buttons and the MUX column select one recording source and follow the device's change reports,
// and out-of-range, refused and failed changes leave the device alone and the widget truthful.
#include <memory>

#include "mixer_button.h"
#include "mixer_mux_control.h"
#include "support/widgets_fake_mixer.h"
#include "support/widgets_fixture.h"

namespace {

using namespace mixertest;

// BS_AUTOCHECKBOX makes Windows flip the check on each click, and BS_PUSHLIKE draws the check box
// as a push button.
const DWORD kPushCheck = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHLIKE | BS_AUTOCHECKBOX;

// No flags are set. On the two-channel CD line, the test expects the device to keep one value per
// channel for this mute.
FakeControl TwoChannelMute() { return {MIXERCONTROL_CONTROLTYPE_MUTE, u"Mute", 0, 0, 0, 0, {}}; }
FakeControl Disabled(FakeControl c) {
    c.flags |= MIXERCONTROL_CONTROLF_DISABLED;
    return c;
}

// Destination 0: playback with a uniform mute, a two-channel mute and a disabled one; destination
// 1: recording with a MUX of three sources and a multiple-select mixer of three.
std::vector<FakeDestination> Layout() {
    return {{{u"Master Volume", 1, {Volume(), Mute()}},
             {{u"CD", 2, {Volume(), TwoChannelMute()}}, {u"Line", 2, {Disabled(Mute())}}}},
            {{u"Recording Control", 2, {Mux({u"Mic", u"Line", u"CD"}), MultipleSelect({u"Mic", u"Line", u"CD"})}},
             {}}};
}

class ButtonTest : public WidgetTest {
protected:
    // Each button's id is 1129 plus the number of buttons made so far, so ids start at 1130. Tests
    // pass a different x for each button so that ClickOn never hits a neighbour.
    CMixerButton* Make(DWORD line, DWORD control, int items = 0, int item = 0, int x = 10) {
        buttons.push_back(std::make_unique<CMixerButton>(&mixer, line, control, items, item));
        CMixerButton* b = buttons.back().get();
        EXPECT_TRUE(b->Create(_T(""), kPushCheck, CRect(x, 10, x + 60, 30), &parent, 1129 + UINT(buttons.size())));
        Pump();
        return b;
    }
    // Clearing first destroys the buttons while their parent window and the mixer they observe
    // still exist.
    void TearDown() override {
        buttons.clear();
        WidgetTest::TearDown();
    }
    CFakeMixer mixer{Layout()};
    std::vector<std::unique_ptr<CMixerButton>> buttons;
};

TEST_F(ButtonTest, AMuteButtonTogglesEveryChannelOfItsControl) {
    struct Case {
        int source;
        size_t channels;
    } cases[] = {{-1, 1}, {0, 2}};
    int x = 10;
    for (const Case& c : cases) {
        const DWORD id = mixer.ControlId(0, c.source, 1);
        CMixerButton* b = Make(mixer.LineId(0, c.source), id, 0, 0, x);
        x += 70;
        ASSERT_EQ(mixer.device[id].size(), c.channels);
        CString text;
        b->GetWindowText(text);
        EXPECT_EQ(text, CString(_T("Mute")));
        EXPECT_EQ(b->GetCheck(), BST_UNCHECKED);
        ClickOn(b->m_hWnd);
        EXPECT_EQ(mixer.device[id], std::vector<DWORD>(c.channels, 1)) << c.source;
        EXPECT_EQ(b->GetCheck(), BST_CHECKED);
        ClickOn(b->m_hWnd);
        EXPECT_EQ(mixer.device[id], std::vector<DWORD>(c.channels, 0)) << c.source;
        // The parent hears the click as well.
        EXPECT_EQ(parent.commands.back(), MAKEWPARAM(b->GetDlgCtrlID(), BN_CLICKED));
    }
}

// ChangeElsewhere stands for another client writing the device. The button must both show the new
// value and send exactly one NM_MIXERCONTROLCHANGE to its parent.
TEST_F(ButtonTest, AChangeFromElsewhereMovesTheButtonAndTellsTheParent) {
    const DWORD id = mixer.ControlId(0, -1, 1);
    CMixerButton* b = Make(mixer.LineId(0), id);
    parent.changes.clear();
    mixer.ChangeElsewhere(id, {1});
    Pump();
    EXPECT_EQ(b->GetCheck(), BST_CHECKED);
    ASSERT_EQ(parent.changes.size(), 1u);
    EXPECT_EQ(parent.changes[0].hdr.hwndFrom, b->m_hWnd);
    EXPECT_EQ(parent.changes[0].hdr.idFrom, UINT_PTR(b->GetDlgCtrlID()));
    EXPECT_EQ(parent.changes[0].wLineID, WORD(mixer.LineId(0)));
    EXPECT_EQ(parent.changes[0].dwControlID, id);
}

TEST_F(ButtonTest, RecordSourceButtonsSelectOneMuxItemAndTheirSiblingsFollow) {
    const DWORD mux = mixer.ControlId(1, -1, 0);
    // As a product page binds them: built from its template, then attached.
    CMixerButton items[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(items[i].Create(_T(""), kPushCheck, CRect(10 + 70 * i, 10, 70 + 70 * i, 30), &parent, 1200 + i));
        items[i].m_nItems = 3;
        items[i].m_nItem = i;
        EXPECT_TRUE(items[i].Attach(&mixer, mixer.LineId(1), mux));
    }
    CString text;
    items[2].GetWindowText(text);
    EXPECT_EQ(text, CString(_T("CD")));
    EXPECT_EQ(items[0].GetCheck(), BST_CHECKED);

    ClickOn(items[2].m_hWnd);
    EXPECT_EQ(mixer.device[mux], (std::vector<DWORD>{0, 0, 1}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(items[i].GetCheck(), i == 2 ? BST_CHECKED : BST_UNCHECKED) << i;

    // Unchecking the selected source is refused: a MUX always has one item.
    const int attempts = mixer.attempts;
    ClickOn(items[2].m_hWnd);
    // An unchanged attempt count shows that the refusal happened before any write was tried.
    EXPECT_EQ(mixer.attempts, attempts);
    EXPECT_EQ(mixer.device[mux], (std::vector<DWORD>{0, 0, 1}));
    EXPECT_EQ(items[2].GetCheck(), BST_CHECKED);
    for (CMixerButton& b : items) b.DestroyWindow();
}

TEST_F(ButtonTest, AMultipleSelectItemChangesOnlyItsOwnItem) {
    const DWORD id = mixer.ControlId(1, -1, 1);
    // Set before the button exists, so the button reads {1, 0, 1} when it is created and its
    // clicks flip only the middle value.
    mixer.ChangeElsewhere(id, {1, 0, 1});
    Pump();
    CMixerButton* b = Make(mixer.LineId(1), id, 3, 1);
    ClickOn(b->m_hWnd);
    EXPECT_EQ(mixer.device[id], (std::vector<DWORD>{1, 1, 1}));
    ClickOn(b->m_hWnd);
    EXPECT_EQ(mixer.device[id], (std::vector<DWORD>{1, 0, 1}));
}

TEST_F(ButtonTest, AnItemTheControlDoesNotHaveGivesADisabledButtonThatDoesNothing) {
    const DWORD mux = mixer.ControlId(1, -1, 0);
    int x = 10;
    struct Case {
        int items, item;
    } cases[] = {{3, -1}, {3, 3}, {3, 1000}, {5, 3}};  // the last: beyond the control's three items
    for (const Case& c : cases) {
        const int item = c.item;
        CMixerButton* b = Make(mixer.LineId(1), mux, c.items, item, x);
        x += 70;
        EXPECT_FALSE(b->IsWindowEnabled()) << item;
        b->SetCheck(BST_CHECKED);
        EXPECT_FALSE(b->UpdateControl(FALSE)) << item;
        EXPECT_FALSE(b->UpdateControl(TRUE)) << item;
    }
    EXPECT_EQ(mixer.attempts, 0);
    // The attempt count and the untouched MUX show that none of the four buttons tried a write.
    EXPECT_EQ(mixer.device[mux], (std::vector<DWORD>{1, 0, 0}));
}

TEST_F(ButtonTest, TheDisabledFlagIsShownAndARefreshReportReadsItAgain) {
    const DWORD id = mixer.ControlId(0, 1, 0);
    CMixerButton* b = Make(mixer.LineId(0, 1), id);
    EXPECT_FALSE(b->IsWindowEnabled());
    // The new flags drop DISABLED. Only a notification whose second argument is TRUE makes the
    // button read the description again.
    mixer.SetControlFlags(id, MIXERCONTROL_CONTROLF_UNIFORM);
    mixer.NotifyObservers(id, FALSE);
    EXPECT_FALSE(b->IsWindowEnabled());  // a plain change report keeps the description
    mixer.NotifyObservers(id, TRUE);
    EXPECT_TRUE(b->IsWindowEnabled());
}

TEST_F(ButtonTest, AFailedWriteShowsTheDeviceStateAgain) {
    const DWORD id = mixer.ControlId(0, -1, 1);
    CMixerButton* b = Make(mixer.LineId(0), id);
    // The write fails, so the click must not leave the button checked while the device still holds
    // 0.
    mixer.failWrites = true;
    ClickOn(b->m_hWnd);
    EXPECT_EQ(mixer.device[id], std::vector<DWORD>{0});
    EXPECT_EQ(b->GetCheck(), BST_UNCHECKED);
}

TEST_F(ButtonTest, BindingABoundButtonAgainLeavesTheOldControl) {
    const DWORD first = mixer.ControlId(0, -1, 1), second = mixer.ControlId(0, 0, 1);
    CMixerButton* b = Make(mixer.LineId(0), first);
    EXPECT_TRUE(b->Attach(&mixer, mixer.LineId(0, 0), second));
    CGenericMixer::ObserverList* list = nullptr;
    // The first control has no observers left, so Attach has left it.
    EXPECT_FALSE(mixer.m_mapObservers.Lookup(first, list));
    ASSERT_TRUE(mixer.m_mapObservers.Lookup(second, list));
    EXPECT_EQ(list->GetCount(), 1);  // attached once, although WM_CREATE ran InitControl before
    mixer.ChangeElsewhere(first, {1});
    Pump();
    EXPECT_EQ(b->GetCheck(), BST_UNCHECKED);
    mixer.ChangeElsewhere(second, {1, 1});
    Pump();
    EXPECT_EQ(b->GetCheck(), BST_CHECKED);
    b->DestroyWindow();
    EXPECT_FALSE(mixer.m_mapObservers.Lookup(second, list));
}

class MuxTest : public WidgetTest {};

TEST_F(MuxTest, TheColumnSelectsExactlyOneItemAndFollowsTheDevice) {
    // Declared before the column, so the mixer outlives the column's observer.
    CFakeMixer mixer{Layout()};
    const DWORD mux = mixer.ControlId(1, -1, 0);
    CMixerMuxControl column(&mixer, mixer.LineId(1), mux);
    ASSERT_TRUE(column.Create(_T("Mux"), WS_CHILD | WS_VISIBLE, CRect(10, 40, 80, 210), &parent, 1096));
    ASSERT_EQ(column.GetItemCount(), 3);
    const char16_t* names[] = {u"Mic", u"Line", u"CD"};
    for (int i = 0; i < 3; ++i) {
        CString text;
        column.GetItemButton(i)->GetWindowText(text);
        EXPECT_EQ(text, CString(names[i]));
        CRect r;
        column.GetItemButton(i)->GetWindowRect(&r);
        column.ScreenToClient(&r);
        // The column is 70 by 170 and each item is 170 / 3 = 56 high, inset by 2. Item 1 therefore
        // spans (2, 58) to (68, 110).
        EXPECT_EQ(r, CRect(2, 170 / 3 * i + 2, 68, 170 / 3 * (i + 1) - 2)) << i;
    }
    ClickOn(column.GetItemButton(1)->m_hWnd);
    EXPECT_EQ(mixer.device[mux], (std::vector<DWORD>{0, 1, 0}));
    mixer.ChangeElsewhere(mux, {0, 0, 1});
    Pump();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(column.GetItemButton(i)->GetCheck(), i == 2 ? BST_CHECKED : BST_UNCHECKED);
    column.DestroyWindow();
    CGenericMixer::ObserverList* list = nullptr;
    // Destroying the column removes its observer from the mixer.
    EXPECT_FALSE(mixer.m_mapObservers.Lookup(mux, list));
}

TEST_F(MuxTest, AControlThatIsNotAMultipleItemMuxGetsNoItems) {
    CFakeMixer mixer{Layout()};
    struct Case {
        DWORD line, control;
    } cases[] = {{mixer.LineId(1), mixer.ControlId(1, -1, 1)},  // multiple select
                 {mixer.LineId(0), mixer.ControlId(0, -1, 1)},  // mute
                 {mixer.LineId(1), 9999}};                     // not in the model
    for (const Case& c : cases) {
        CMixerMuxControl column(&mixer, c.line, c.control);
        ASSERT_TRUE(column.Create(_T("Mux"), WS_CHILD | WS_VISIBLE, CRect(10, 40, 80, 210), &parent, 1096));
        EXPECT_EQ(column.GetItemCount(), 0) << c.control;
        // With no items an update still succeeds, and it writes nothing, as the zero write count
        // after the loop shows.
        EXPECT_TRUE(column.UpdateControl(FALSE));
        column.DestroyWindow();
    }
    EXPECT_EQ(mixer.writes, 0);
}

}  // namespace
