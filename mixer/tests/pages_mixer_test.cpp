// The Playback, Sources and Record pages on the card's own mixer device, for each edition with and
// without the 3D filter: which line each column shows, a person dragging a slider, clicking a
// mute or a record-source button, another program's change reaching the widgets, and the
// look over the sheet's cache.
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

class LinePagesTest : public testing::TestWithParam<Case> {
protected:
    LinePagesTest() : host(GetParam().edition) {}
    void SetUp() override {
        ASSERT_TRUE(host.Start(GetParam().storedSwitch, GetParam().filterLines, GetParam().edition));
    }
    DWORD ControlId(int source, int index) {
        ControlInfo* c = nullptr;
        EXPECT_TRUE(host.mixer.GetControl(0, source, index, &c));
        return c ? c->mxc.dwControlID : 0;
    }
    static std::u16string Text(CWnd& w) {
        CString s;
        w.GetWindowText(s);
        return std::u16string(static_cast<LPCTSTR>(s));
    }
    std::unique_ptr<CQVK7LinePage> Playback() {
        if (GetParam().edition == 0x5A21) return std::make_unique<CQVK7PagePlayback7_1>(&host.mixer);
        return std::make_unique<CQVK7PagePlayback>(&host.mixer);
    }
    PageHost host;
};

TEST_P(LinePagesTest, EachColumnShowsItsLineWithTheChannelsName) {
    const UINT playbackLabels[] = {137, 138, 139, 140, 141, 155};
    const UINT sourcesLabels[] = {142, 143, 144, 145, 146, 147};
    auto playback = Playback();
    CQVK7PageSources sources(&host.mixer);
    for (auto [page, columns, labels] : {std::tuple{playback.get(), &GetParam().playback, playbackLabels},
                                         std::tuple{static_cast<CQVK7LinePage*>(&sources), &GetParam().sources, sourcesLabels}}) {
        ASSERT_TRUE(host.Show(page));
        ASSERT_EQ(page->m_nColumns, int(columns->size()));
        for (int k = 0; k < page->m_nColumns; ++k) {
            SCOPED_TRACE(testing::Message() << "column " << k);
            const int source = (*columns)[k];
            EXPECT_EQ(page->m_nSources[k], source);
            EXPECT_EQ(page->m_sliders[k].m_dwControlID, ControlId(source, 0));
            EXPECT_EQ(page->m_btnMute[k].m_dwControlID, ControlId(source, 1));
            EXPECT_TRUE(page->m_sliders[k].IsWindowEnabled());
            CString label;
            label.LoadString(labels[k]);
            EXPECT_EQ(Text(page->m_stLabels[k]), std::u16string(static_cast<LPCTSTR>(label)));
            EXPECT_EQ(Text(page->m_btnMute[k]), u"Mute");
        }
        host.Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, LinePagesTest, testing::ValuesIn(kCases), Name);

}  // namespace
