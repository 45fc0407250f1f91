// The Playback, Sources and Record pages on the card's own mixer device, for each edition with and
// without the 3D filter: which line each column shows, a person dragging a slider, clicking a
// mute or a record-source button, another program's change reaching the widgets, and the
// look over the sheet's cache.
#include <algorithm>
#include <string>

#include "pages_fixture.h"
#include "qvk7_pages.h"

namespace {

using namespace pagestest;

struct Case {
    USHORT edition;
    bool storedSwitch, filterLines;
    std::vector<int> playback, sources;  // the source of destination 0 each column shows
};

// Builds a unique test name from the three flags. Edition 0x5A21 gives "Lumo" and every other
// edition "Dravo", so {0x5A23, true, false} becomes "DravoSwitchOnFilterAbsent".
std::string Name(const testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return std::string(c.edition == 0x5A21 ? "Lumo" : "Dravo") + (c.storedSwitch ? "SwitchOn" : "SwitchOff") +
           (c.filterLines ? "FilterShown" : "FilterAbsent");
}

// The column tables; with the switch on but the filter's lines not shown, the columns are those
// without the filter.
const Case kCases[] = {
    {0x5A23, false, false, {-1, 2, 3, 5, 4}, {0, 1, 7, 8, 9, 6}},
    {0x5A23, true, true, {-1, 4, 5, 7, 6}, {0, 1, 9, 10, 11, 8}},
    {0x5A23, true, false, {-1, 2, 3, 5, 4}, {0, 1, 7, 8, 9, 6}},
    {0x5A21, false, false, {-1, 2, 3, 5, 4, 6}, {0, 1, 8, 9, 10, 7}},
    {0x5A21, true, true, {-1, 4, 5, 7, 6, 8}, {0, 1, 10, 11, 12, 9}},
};

// The host is built in the constructor because PageHost needs the edition when it is made. SetUp
// then loads the driver and opens the mixer, and a failed ASSERT there skips the test body.
class LinePagesTest : public testing::TestWithParam<Case> {
protected:
    LinePagesTest() : host(GetParam().edition) {}
    void SetUp() override {
        ASSERT_TRUE(host.Start(GetParam().storedSwitch, GetParam().filterLines, GetParam().edition));
    }
    // Looks up control `index` of `source` on destination 0; the tests pair index 0 with a slider
    // and index 1 with a mute. It returns 0 when the lookup fails, so the comparison fails without
    // dereferencing null.
    DWORD ControlId(int source, int index) {
        ControlInfo* c = nullptr;
        EXPECT_TRUE(host.mixer.GetControl(0, source, index, &c));
        return c ? c->mxc.dwControlID : 0;
    }
    // Reads a widget's text into a u16string so it can be compared with the u"" literals.
    static std::u16string Text(CWnd& w) {
        CString s;
        w.GetWindowText(s);
        return std::u16string(static_cast<LPCTSTR>(s));
    }
    // Edition 0x5A21 gets the 7.1 playback page and the others the plain one, both returned as the
    // shared line-page base.
    std::unique_ptr<CQVK7LinePage> Playback() {
        if (GetParam().edition == 0x5A21) return std::make_unique<CQVK7PagePlayback7_1>(&host.mixer);
        return std::make_unique<CQVK7PagePlayback>(&host.mixer);
    }
    PageHost host;
};

TEST_P(LinePagesTest, EachColumnShowsItsLineWithTheChannelsName) {
    // The label resource IDs are indexed by column. Six entries cover the longest table, and
    // five-column pages use the first five.
    const UINT playbackLabels[] = {137, 138, 139, 140, 141, 155};
    const UINT sourcesLabels[] = {142, 143, 144, 145, 146, 147};
    auto playback = Playback();
    CQVK7PageSources sources(&host.mixer);
    // The sources page is cast to the base pointer so both tuples have the same type, which the
    // braced list needs in order to deduce one element type.
    for (auto [page, columns, labels] : {std::tuple{playback.get(), &GetParam().playback, playbackLabels},
                                         std::tuple{static_cast<CQVK7LinePage*>(&sources), &GetParam().sources, sourcesLabels}}) {
        ASSERT_TRUE(host.Show(page));
        ASSERT_EQ(page->m_nColumns, int(columns->size()));
        for (int k = 0; k < page->m_nColumns; ++k) {
            SCOPED_TRACE(testing::Message() << "column " << k);
            const int source = (*columns)[k];
            EXPECT_EQ(page->m_nSources[k], source);
            // The slider must carry the volume control of that column's source, and the mute
            // button the source's mute.
            EXPECT_EQ(page->m_sliders[k].m_dwControlID, ControlId(source, 0));
            EXPECT_EQ(page->m_btnMute[k].m_dwControlID, ControlId(source, 1));
            EXPECT_TRUE(page->m_sliders[k].IsWindowEnabled());
            CString label;
            label.LoadString(labels[k]);
            EXPECT_EQ(Text(page->m_stLabels[k]), std::u16string(static_cast<LPCTSTR>(label)));
            EXPECT_EQ(Text(page->m_btnMute[k]), u"Mute");
        }
        // Destroys this page's sheet before the next page is shown in a fresh one.
        host.Close();
    }
}

TEST_P(LinePagesTest, APersonsSliderKeysAndMuteClickReachTheMixerAndTheCodec) {
    auto page = Playback();
    ASSERT_TRUE(host.Show(page.get()));
    // Column 0 is the destination's own line, the master.
    CMixerSliderEx& master = page->m_sliders[0];
    CAudioSlider* volume = master.m_pVolumeSlider;
    ASSERT_NE(volume, nullptr);
    const DWORD id = master.m_dwControlID;
    DWORD left = 0;
    ASSERT_TRUE(host.mixer.GetValue(id, &left));
    auto& ac97 = host.machine.CardModel(0).Ac97();
    auto& dac = host.machine.CardModel(0).Dac();
    ac97.ClearWrites();
    dac.ClearWrites();

    // Keys on the focused slider: End is silence at the bottom, each Up one step louder.
    volume->SetFocus();
    // End moves the trackbar to its maximum position, the bottom of this upside-down slider, which
    // must read back as volume 0.
    pf::user::InjectKeyPress(VK_END);
    Pump();
    EXPECT_EQ(volume->GetPos(), volume->GetRangeMax());
    // Preset to a value the test rejects, so a GetValue that leaves it untouched cannot pass;
    // `muted` and `now` use 2, which is neither mute state.
    DWORD silent = 1;
    ASSERT_TRUE(host.mixer.GetValue(id, &silent));
    EXPECT_EQ(silent, 0u);
    // A write logged by either codec satisfies the check.
    EXPECT_FALSE(ac97.Writes().empty() && dac.Writes().empty()) << "the card's codecs saw no volume write";
    // Up moves one position toward 0, the top, so the volume must rise above silence.
    pf::user::InjectKeyPress(VK_UP);
    Pump();
    EXPECT_EQ(volume->GetPos(), volume->GetRangeMax() - 1);
    DWORD louder = 0;
    ASSERT_TRUE(host.mixer.GetValue(id, &louder));
    EXPECT_GT(louder, 0u);
    // The volume read before the keys is checked only here, after it was used to confirm the page
    // did not start from silence.
    EXPECT_NE(left, 0u);

    CMixerButton& mute = page->m_btnMute[0];
    DWORD muted = 2;
    ASSERT_TRUE(host.mixer.GetValue(mute.m_dwControlID, &muted));
    PageHost::ClickOn(mute.m_hWnd);
    DWORD now = 2;
    ASSERT_TRUE(host.mixer.GetValue(mute.m_dwControlID, &now));
    // A click toggles the mute: 0 becomes 1 and any nonzero value becomes 0, and the button's
    // check state must match the new value.
    EXPECT_EQ(now, muted ? 0u : 1u);
    EXPECT_EQ(mute.GetCheck() == BST_CHECKED, now != 0);
    // A second click must restore the starting value.
    PageHost::ClickOn(mute.m_hWnd);
    ASSERT_TRUE(host.mixer.GetValue(mute.m_dwControlID, &now));
    EXPECT_EQ(now, muted);
}

TEST_P(LinePagesTest, AnotherProgramsChangeMovesTheWidgets) {
    auto page = Playback();
    ASSERT_TRUE(host.Show(page.get()));
    CMixerSliderEx& master = page->m_sliders[0];
    CMixerButton& mute = page->m_btnMute[0];
    HMIXER other = nullptr;
    // A second client opens mixer device 0, which the test takes to be the card's own device.
    ASSERT_EQ(mixerOpen(&other, 0, 0, 0, 0), MMRESULT(MMSYSERR_NOERROR));
    ControlInfo* volume = nullptr;
    ControlInfo* muteControl = nullptr;
    ASSERT_TRUE(host.mixer.GetControl(0, -1, 0, &volume));
    ASSERT_TRUE(host.mixer.GetControl(0, -1, 1, &muteControl));
    // Sets a control as the other client would. `values` is taken by value, padded to cValues with
    // its last entry, and lives through the call, so {65535} on a two-channel control becomes
    // {65535, 65535}. An ASSERT failure here returns from the lambda only.
    auto set = [&](ControlInfo* c, std::vector<DWORD> values) {
        MIXERCONTROLDETAILS d = c->mxcd;
        values.resize(c->cValues, values.back());
        d.paDetails = values.data();
        ASSERT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(other), &d, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER),
                  MMRESULT(MMSYSERR_NOERROR));
    };
    // Both extremes are covered. Level 0 goes with mute off, and 65535 with mute on.
    for (DWORD level : {0u, 65535u}) {
        set(volume, {level});
        set(muteControl, {level ? 1u : 0u});
        // Runs 100 ms of machine time so the change notification can reach the page before the
        // widgets are read.
        RunFor(100);
        const int range = master.m_pVolumeSlider->GetRangeMax();
        // Silence is at the bottom of the upside-down slider.
        EXPECT_EQ(master.m_pVolumeSlider->GetPos(), level ? 0 : range);
        EXPECT_EQ(mute.GetCheck(), level ? BST_CHECKED : BST_UNCHECKED);
    }
    mixerClose(other);
}

// Name gives each edition-and-switch case a readable, unique suffix.
INSTANTIATE_TEST_SUITE_P(Editions, LinePagesTest, testing::ValuesIn(kCases), Name);

}  // namespace

namespace {

// Parameterized by edition only. The switch is off and the filter absent.
class RecordPageTest : public testing::TestWithParam<USHORT> {
protected:
    RecordPageTest() : host(GetParam()) {}
    void SetUp() override { ASSERT_TRUE(host.Start(false, false, GetParam())); }
    PageHost host;
};

TEST_P(RecordPageTest, ASourceButtonSelectsItsItemOnlyAndItsSiblingsFollow) {
    CQVK7PageRecord page(&host.mixer);
    ASSERT_TRUE(host.Show(&page));
    ControlInfo* mux = nullptr;
    // Destination 1's control 0 is the list whose items the source buttons select, and its cValues
    // is the item count.
    ASSERT_TRUE(host.mixer.GetDestinationControl(1, 0, &mux));
    const int items = int(mux->cValues);
    ASSERT_EQ(page.m_nSources, 6);
    ASSERT_EQ(items, 6);
    MIXERCONTROLDETAILS list{};
    ASSERT_TRUE(host.mixer.GetListDetails(mux->mxc.dwControlID, &list));
    // The list texts are indexed by item number, which is what button.m_nItem holds.
    auto* texts = static_cast<MIXERCONTROLDETAILS_LISTTEXTW*>(list.paDetails);
    // The columns are taken out of order so each click moves the selection away from a different
    // previously selected item.
    for (int j : {3, 0, 5}) {
        SCOPED_TRACE(testing::Message() << "column " << j);
        CMixerButton& button = page.m_btnSources[j];
        LineInfo* line = nullptr;
        // The button's item must be the list entry named like line j of destination 1, so column
        // order and item order need not agree.
        ASSERT_TRUE(host.mixer.GetLine(1, j, &line));
        ASSERT_GE(button.m_nItem, 0);
        EXPECT_EQ(std::u16string(texts[button.m_nItem].szName), std::u16string(line->mxl.szName));
        PageHost::ClickOn(button.m_hWnd);
        RunFor(50);
        // Prefilled with 7 so that any entry GetValues does not write fails the check.
        std::vector<DWORD> values(size_t(items), 7);
        ASSERT_TRUE(host.mixer.GetValues(mux->mxc.dwControlID, values.data(), UINT(values.size() * sizeof(DWORD))));
        // Exactly one item may be set, the clicked button's.
        for (int i = 0; i < items; ++i) EXPECT_EQ(values[size_t(i)], i == button.m_nItem ? 1u : 0u) << "item " << i;
        for (int k = 0; k < page.m_nSources; ++k)
            EXPECT_EQ(page.m_btnSources[k].GetCheck(), k == j ? BST_CHECKED : BST_UNCHECKED) << "button " << k;
    }
    // Button texts by column.
    const UINT labels[] = {149, 148, 147, 144, 145, 146};
    // The expected label ID for each column is taken from `labels`.
    for (int k = 0; k < 6; ++k) {
        CString expected, shown;
        expected.LoadString(labels[k]);
        page.m_btnSources[k].GetWindowText(shown);
        EXPECT_EQ(shown, expected) << "button " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, RecordPageTest, testing::Values(USHORT(0x5A23), USHORT(0x5A21)));

}  // namespace

namespace {

// Compares the page's painted left margin with the sheet's cached background at the same screen
// point.
TEST(PagesLookTest, ThePlaybackPageShowsTheSheetsCacheBetweenItsColumns) {
    PageHost host(0x5A23);
    ASSERT_TRUE(host.Start(false, false, 0x5A23));
    CQVK7PagePlayback page(&host.mixer);
    ASSERT_TRUE(host.Show(&page));
    CCoolPropertySheet& sheet = *host.sheet;
    ASSERT_NE(sheet.m_pBkBitmap, nullptr);
    CDC cache;
    cache.CreateCompatibleDC(nullptr);
    sheet.m_pBkBitmap->Restore();
    CBitmap* old = cache.SelectObject(sheet.m_pBkBitmap);
    int mismatches = 0, checked = 0;
    // The page's left margin, outside its group box, top to bottom.
    CRect client;
    page.GetClientRect(&client);
    // Samples x = 2 every 9 pixels down the page. A 300-pixel client gives y = 2, 11, …, 290,
    // which is 33 samples.
    for (int y = 2; y < client.bottom - 2; y += 9) {
        POINT p{2, y};
        ::MapWindowPoints(page.m_hWnd, sheet.m_hWnd, &p, 1);
        ++checked;
        // The bool comparison adds 1 for each pixel that differs.
        mismatches += pf::user::WindowPixel(page.m_hWnd, 2, y) != cache.GetPixel(p.x, p.y);
    }
    cache.SelectObject(old);
    EXPECT_EQ(mismatches, 0) << "of " << checked;
}

}  // namespace

namespace {

// A person dragging each column's volume thumb one way and back, on each page of lines: the thumb
// follows, the mixer's volume and the card's codecs with it, and the trackbar lets the mouse go at
// the release. On the Record page the column's source is selected first: only the selected
// source's gain reaches the codec.
enum class PageKind { Playback, Playback7_1, Sources, Record };

struct DragCase {
    const char* name;
    USHORT edition;
    PageKind kind;
    int softwareColumns;  // the first columns show lines the system mixes itself, not the card
};
// Makes gtest print the case's name instead of its bytes.
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class SliderDragTest : public testing::TestWithParam<DragCase> {
protected:
    SliderDragTest() : host(GetParam().edition) {}
    void SetUp() override { ASSERT_TRUE(host.Start(false, false, GetParam().edition)); }
    // The page and its volume widgets.
    std::unique_ptr<CPropertyPage> Make(std::vector<CMixerSliderEx*>* sliders) {
        std::unique_ptr<CPropertyPage> page;
        CMixerSliderEx* columns = nullptr;
        switch (GetParam().kind) {
        case PageKind::Playback: page = std::make_unique<CQVK7PagePlayback>(&host.mixer); break;
        case PageKind::Playback7_1: page = std::make_unique<CQVK7PagePlayback7_1>(&host.mixer); break;
        case PageKind::Sources: page = std::make_unique<CQVK7PageSources>(&host.mixer); break;
        case PageKind::Record: page = std::make_unique<CQVK7PageRecord>(&host.mixer); break;
        }
        if (auto* lines = dynamic_cast<CQVK7LinePage*>(page.get())) columns = lines->m_sliders;
        else columns = static_cast<CQVK7PageRecord*>(page.get())->m_sliders;
        // Unused columns are pushed too. The test skips those without a window, those disabled,
        // and those without a control.
        for (int k = 0; k < kQVK7MaxColumns; ++k) sliders->push_back(&columns[k]);
        return page;
    }
    // The louder channel of the volume control as the mixer holds it.
    DWORD Louder(DWORD id) {
        ControlInfo* c = nullptr;
        EXPECT_TRUE(host.mixer.FindControl(id, &c));
        if (!c) return 0;
        // A control reporting zero values is still read as one, so max_element never sees an empty
        // range.
        std::vector<DWORD> values(c->cValues ? c->cValues : 1);
        EXPECT_TRUE(host.mixer.GetValues(id, values.data(), UINT(values.size() * sizeof(DWORD))));
        return *std::max_element(values.begin(), values.end());
    }
    // The sum of both codecs' logs, compared before and after each drag.
    size_t CodecWrites() {
        auto& card = host.machine.CardModel(0);
        return card.Ac97().Writes().size() + card.Dac().Writes().size();
    }
    PageHost host;
};

TEST_P(SliderDragTest, DraggingAThumbMovesTheVolumeAndTheCodecsAndReleasesTheMouse) {
    std::vector<CMixerSliderEx*> sliders;
    auto page = Make(&sliders);
    ASSERT_TRUE(host.Show(page.get()));
    int dragged = 0;
    auto* record = dynamic_cast<CQVK7PageRecord*>(page.get());
    for (int k = 0; k < kQVK7MaxColumns; ++k) {
        CMixerSliderEx& widget = *sliders[size_t(k)];
        // Only columns with a live, enabled widget bound to a control are dragged.
        if (!widget.m_hWnd || !widget.IsWindowEnabled() || !widget.m_dwControlID) continue;
        SCOPED_TRACE(testing::Message() << "column " << k);
        CAudioSlider* volume = widget.m_pVolumeSlider;
        ASSERT_NE(volume, nullptr);
        const int range = volume->GetRangeMax();
        const DWORD step = (widget.m_mxcVolume.Bounds.dwMaximum - widget.m_mxcVolume.Bounds.dwMinimum) / DWORD(range);
        // Selects the column's source first so its gain reaches the codec.
        if (record && record->m_btnSources[k].IsWindowEnabled())
            PageHost::ClickOn(record->m_btnSources[k].m_hWnd);
        // The first drag goes away from the nearer end and the second comes back. A thumb in the
        // lower, quieter half (position above range/2) is dragged up 40 pixels first, so both
        // drags have room.
        const int first = volume->GetPos() > range / 2 ? -40 : 40;
        for (int by : {first, -first}) {
            SCOPED_TRACE(testing::Message() << "by " << by);
            const int before = volume->GetPos();
            const DWORD level = Louder(widget.m_dwControlID);
            const size_t writes = CodecWrites();
            CRect thumb;
            volume->GetThumbRect(&thumb);
            const CPoint grip = thumb.CenterPoint();
            PageHost::Drag(volume->m_hWnd, grip, CPoint(grip.x, grip.y + by));
            const int after = volume->GetPos();
            // Down is quieter: silence is at the bottom.
            if (by > 0) {
                EXPECT_GT(after, before);
                EXPECT_LT(Louder(widget.m_dwControlID), level);
            } else {
                EXPECT_LT(after, before);
                EXPECT_GT(Louder(widget.m_dwControlID), level);
            }
            // The thumb stays under the pointer, within half a unit's pixels, short of the ends.
            CRect channel;
            volume->GetChannelRect(&channel);  // the vertical extent in left and right
            // Half the pixels per position plus one. For a channel span of 220, a thumb of 20 and
            // a range of 100, this is 200/100/2 + 1 = 2 pixels.
            const double halfUnit = double(channel.right - channel.left - thumb.Height()) / range / 2 + 1;
            volume->GetThumbRect(&thumb);
            // At either end the position clamps while the pointer can go past, so the thumb is
            // checked only strictly between the ends.
            if (after > 0 && after < range) {
                EXPECT_NEAR(thumb.CenterPoint().y, grip.y + by, halfUnit);
            }
            // The expected volume grows toward the top. For a maximum of 65535, a range of 100 and
            // a position of 25, it is 49151.25, within one step.
            const double expected = double(widget.m_mxcVolume.Bounds.dwMaximum) * (range - after) / range;
            EXPECT_NEAR(double(Louder(widget.m_dwControlID)), expected, double(step));
            if (k >= GetParam().softwareColumns) {
                EXPECT_GT(CodecWrites(), writes) << "the card's codecs saw no volume write";
            }
            // The trackbar must release mouse capture at the button-up.
            EXPECT_EQ(::GetCapture(), nullptr);
        }
        ++dragged;
    }
    // A page with no draggable column fails instead of passing empty.
    EXPECT_GT(dragged, 0);
}

// Each case is named by its `name` field.
INSTANTIATE_TEST_SUITE_P(Pages, SliderDragTest,
                         testing::Values(DragCase{"Playback", 0x5A23, PageKind::Playback, 0},
                                         DragCase{"Playback7_1", 0x5A21, PageKind::Playback7_1, 0},
                                         DragCase{"Sources", 0x5A23, PageKind::Sources, 2},
                                         DragCase{"Record", 0x5A23, PageKind::Record, 0}),
                         [](const testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

}  // namespace
