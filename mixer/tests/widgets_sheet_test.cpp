// The generic mixer sheet and its pages: which destinations get a page, the columns a page lays
// out for the lines it shows, the sheet sized to its largest page without the standard buttons,
// a page over the sheet's cache with its sliders showing it through, and the level bars following
// the device's peak meters as they are polled.
#include <algorithm>
#include <memory>

#include "mixer_button.h"
#include "mixer_mux_control.h"
#include "mixer_property_page.h"
#include "mixer_property_sheet.h"
#include "mixer_slider_ex.h"
#include "pf/user_modal.h"
#include "support/widgets_fake_mixer.h"
#include "support/widgets_fixture.h"

namespace {

using namespace mixertest;

FakeLine Line(std::u16string name, DWORD channels, std::vector<FakeControl> controls) {
    return {std::move(name), channels, std::move(controls)};
}

// Playback: a mono master and, as sources, a stereo wave line with a meter, a hidden line and a
// mono CD line; recording: the source selector and two inputs.
std::vector<FakeDestination> Device(std::u16string playback = u"Master Volume", std::u16string record = u"Recording Control") {
    return {{Line(playback, 1, {Volume(), Mute(), PeakMeter()}),
             {Line(u"Wave", 2, {Volume(), Mute(), PeakMeter()}), Line(u"NA", 2, {Volume()}),
              Line(u"CD", 1, {Volume(), Mute()})}},
            {Line(record, 2, {Mux({u"Mic", u"Line", u"CD"})}),
             {Line(u"Mic", 1, {Volume()}), Line(u"Line", 2, {Volume()})}}};
}

class SheetTest : public WidgetTest {
protected:
    void Open(CMixerPropertySheet& sheet, CGenericMixer& mixer) {
        sheet.ConstructSheet(_T("Mixer"), &mixer, &parent);
        ASSERT_TRUE(sheet.Create(&parent, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 0));
        ::UpdateWindow(sheet.m_hWnd);
        Pump();
    }
    static CRect RectIn(CWnd* child, CWnd* parent) {
        CRect r;
        child->GetWindowRect(&r);
        parent->ScreenToClient(&r);
        return r;
    }
};

TEST_F(SheetTest, TheVolumeAndTheRecordDestinationGetAPageEach) {
    struct Case {
        std::u16string first, second;
        std::vector<CString> titles;
    } cases[] = {
        {u"Master Volume", u"Recording Control", {_T("Master Volume"), _T("Recording Control")}},
        {u"record monitor", u"PLAYBACK", {_T("PLAYBACK"), _T("record monitor")}},  // volume first, any case
        {u"Speakers", u"Wave In", {}},
    };
    for (const Case& c : cases) {
        CFakeMixer mixer{Device(c.first, c.second)};
        CMixerPropertySheet sheet;
        sheet.ConstructSheet(_T("Mixer"), &mixer, &parent);
        EXPECT_EQ(sheet.m_bHasVolume || sheet.m_bHasRecord, !c.titles.empty());
        ASSERT_EQ(sheet.GetPageCount(), int(c.titles.size()));
        for (int i = 0; i < sheet.GetPageCount(); ++i) EXPECT_EQ(CString(sheet.GetPage(i)->m_psp.pszTitle), c.titles[size_t(i)]);
    }
    CFakeMixer empty{{}};
    CMixerPropertySheet sheet;
    sheet.m_pMixer = &empty;
    EXPECT_FALSE(sheet.AddPages());
    EXPECT_EQ(sheet.GetPageCount(), 0);
}

TEST_F(SheetTest, APageLaysOutOneColumnPerShownLine) {
    CFakeMixer mixer{Device()};
    CMixerPropertySheet sheet;
    Open(sheet, mixer);
    CMixerPropertyPage* page = sheet.m_pVolumePage;
    ASSERT_NE(page->m_hWnd, nullptr);
    // Master, Wave and CD: the hidden line takes no column.
    EXPECT_EQ(page->m_nColumns, 3);
    EXPECT_EQ(page->GetPageWidth(), 45 * 3 + 20);
    CRect client;
    page->GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(155, 280));
    ASSERT_EQ(page->m_arrLabels.GetSize(), 3);
    ASSERT_EQ(page->m_arrSliders.GetSize(), 3);
    ASSERT_EQ(page->m_arrMixerButtons.GetSize(), 3);
    struct Column {
        const TCHAR* label;
        int channels;
    } columns[] = {{_T("Master Volume"), 1}, {_T("Wave"), 2}, {_T("CD"), 1}};
    for (int c = 0; c < 3; ++c) {
        const int x = 45 * c;
        auto* label = static_cast<CWnd*>(page->m_arrLabels[c]);
        auto* slider = static_cast<CMixerSliderEx*>(page->m_arrSliders[c]);
        auto* button = static_cast<CMixerButton*>(page->m_arrMixerButtons[c]);
        CString text;
        label->GetWindowText(text);
        EXPECT_EQ(text, CString(columns[c].label).Left(15));
        EXPECT_EQ(RectIn(label, page), CRect(x + 8, 10, x + 45, 30)) << c;
        EXPECT_EQ(RectIn(slider, page), CRect(x + 10, 40, x + 45, 168 + 22 * columns[c].channels)) << c;
        // A stereo line's switch sits 30 pixels lower, below its balance slider.
        const int top = columns[c].channels == 2 ? 220 : 190;
        EXPECT_EQ(RectIn(button, page), CRect(x + 10, top, x + 45, top + 20)) << c;
        button->GetWindowText(text);
        EXPECT_EQ(text, CString(_T("Mute")));
        EXPECT_EQ(slider->m_bHasMeter, c < 2) << c << ": the line's first peak meter, when it has one";
        EXPECT_EQ(slider->m_pBalanceSlider != nullptr, columns[c].channels == 2);
    }
    // The record page: the selector is two columns wide, then the two inputs.
    ASSERT_TRUE(sheet.SetActivePage(1));
    Pump();
    CMixerPropertyPage* record = sheet.m_pRecordPage;
    ASSERT_EQ(record->m_arrMux.GetSize(), 1);
    auto* mux = static_cast<CMixerMuxControl*>(record->m_arrMux[0]);
    EXPECT_EQ(RectIn(mux, record), CRect(10, 40, 80, 210));
    EXPECT_EQ(mux->GetItemCount(), 3);
    EXPECT_EQ(record->m_nColumns, 4);
    EXPECT_EQ(RectIn(static_cast<CWnd*>(record->m_arrLabels[1]), record), CRect(98, 10, 135, 30));
}

TEST_F(SheetTest, TheSheetFitsItsLargestPageAndHasNoStandardButtons) {
    CFakeMixer mixer{Device()};
    CMixerPropertySheet sheet;
    Open(sheet, mixer);
    // The record page is the wider one, counted before it is built: the selector's two columns
    // and its two inputs.
    EXPECT_EQ(sheet.m_pRecordPage->m_hWnd, nullptr);
    const int width = 45 * 4 + 20, height = 280;
    CRect tab;
    sheet.GetTabControl()->GetWindowRect(&tab);
    EXPECT_EQ(tab.Size(), CSize(width, height + 40));
    CRect window;
    sheet.GetWindowRect(&window);
    // Modeless: 20 pixels more once the button band is gone.
    EXPECT_EQ(window.Size(), CSize(width + 10, height + 60 + 20));
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}) EXPECT_EQ(sheet.GetDlgItem(id), nullptr) << id;
    EXPECT_TRUE(sheet.GetStyle() & WS_MINIMIZEBOX);
}

TEST_F(SheetTest, AModalSheetGetsAMinimizeItemAsItsSystemMenusDefault) {
    CFakeMixer mixer{Device()};
    CMixerPropertySheet sheet;
    sheet.ConstructSheet(_T("Mixer"), &mixer, &parent);
    CRect window;
    UINT defaultItem = 0;
    DWORD style = 0;
    CString item;
    UINT lastId = 0;
    pf::user::SetModalHook([&](HWND hwnd, pf::user::ModalKind kind) {
        if (kind != pf::user::ModalKind::Dialog || hwnd != sheet.m_hWnd) return;
        ::GetWindowRect(hwnd, &window);
        style = DWORD(::GetWindowLong(hwnd, GWL_STYLE));
        defaultItem = ::GetMenuDefaultItem(::GetSystemMenu(hwnd, FALSE), FALSE, 0);
        // The appended item is the menu's last.
        const HMENU menu = ::GetSystemMenu(hwnd, FALSE);
        const int last = ::GetMenuItemCount(menu) - 1;
        WCHAR text[32] = {};
        ::GetMenuString(menu, UINT(last), text, 32, MF_BYPOSITION);
        item = text;
        lastId = ::GetMenuItemID(menu, last);
        ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
    });
    sheet.DoModal();
    pf::user::SetModalHook(nullptr);
    EXPECT_EQ(defaultItem, UINT(SC_MINIMIZE));
    EXPECT_EQ(item, CString(_T("Minimize")));  // the program's English string
    EXPECT_EQ(lastId, UINT(SC_MINIMIZE));
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_EQ(window.Size(), CSize(45 * 4 + 20 + 10, 280 + 60 - 20));
}

TEST_F(SheetTest, APageShowsTheSheetsCacheAndItsSlidersShowThePage) {
    CFakeMixer mixer{Device()};
    CMixerPropertySheet sheet;
    sheet.SetStyle(COOL_STYLE_AUTOSHADES);
    Open(sheet, mixer);
    ::UpdateWindow(sheet.m_hWnd);
    Pump();
    ASSERT_NE(sheet.m_pBkBitmap, nullptr);
    CDC cache;
    cache.CreateCompatibleDC(nullptr);
    sheet.m_pBkBitmap->Restore();
    CBitmap* old = cache.SelectObject(sheet.m_pBkBitmap);
    auto cachePixelUnder = [&](CWnd* w, int x, int y) {
        POINT p{x, y};
        ::MapWindowPoints(w->m_hWnd, sheet.m_hWnd, &p, 1);
        return cache.GetPixel(p.x, p.y);
    };
    CMixerPropertyPage* page = sheet.m_pVolumePage;
    auto* slider = static_cast<CMixerSliderEx*>(page->m_arrSliders[1]);
    int mismatches = 0, checked = 0;
    // The page between its columns, and the volume slider's edge beside its channel.
    for (int y = 0; y < 280; y += 7) {
        ++checked;
        mismatches += Pixel(page->m_hWnd, 2, y) != cachePixelUnder(page, 2, y);
    }
    CAudioSlider* volume = slider->m_pVolumeSlider;
    for (int y = 0; y < 100; y += 7) {
        ++checked;
        mismatches += Pixel(volume->m_hWnd, 0, y) != cachePixelUnder(volume, 0, y);
    }
    cache.SelectObject(old);
    EXPECT_EQ(mismatches, 0) << "of " << checked;
}

TEST_F(SheetTest, TheLevelBarsFollowTheDevicesPeakMetersAsTheyArePolled) {
    CFakeMixer mixer{Device()};
    CMixerPropertySheet sheet;
    Open(sheet, mixer);
    mixer.StartMeterPoll();
    CMixerPropertyPage* page = sheet.m_pVolumePage;
    CAudioSlider* wave = static_cast<CMixerSliderEx*>(page->m_arrSliders[1])->m_pVolumeSlider;
    CAudioSlider* master = static_cast<CMixerSliderEx*>(page->m_arrSliders[0])->m_pVolumeSlider;
    const int waveBottom = wave->GetRangeMax(), masterBottom = master->GetRangeMax();
    const DWORD waveMeter = mixer.ControlId(0, 0, 2), masterMeter = mixer.ControlId(0, -1, 2);
    ::UpdateWindow(sheet.m_hWnd);
    Pump();
    CRect ch, th;
    wave->GetGeometry(&ch, &th);
    const int x = ch.left + 2, y = ch.top + 3;
    const COLORREF quiet = Pixel(wave->m_hWnd, x, y);

    mixer.device[waveMeter] = {32767, 16384};
    mixer.device[masterMeter] = {8192};
    RunFor(60);
    EXPECT_EQ(wave->m_nLevel, 0);
    EXPECT_EQ(wave->m_nLevel2, waveBottom - 16384 * waveBottom / 32767);
    EXPECT_EQ(master->m_nLevel, masterBottom - 8192 * masterBottom / 32767);
    EXPECT_EQ(master->m_nLevel2, masterBottom);
    ::UpdateWindow(wave->m_hWnd);
    Pump();
    EXPECT_NE(Pixel(wave->m_hWnd, x, y), quiet) << "the left bar lit at the top";

    // Silence: ten polls let the bars fall by 4 units each.
    mixer.device[waveMeter] = {0, 0};
    RunFor(500);
    EXPECT_GE(wave->m_nLevel, 36);
    EXPECT_LE(wave->m_nLevel, 44);
    RunFor(3000);
    EXPECT_EQ(wave->m_nLevel, waveBottom);
    ::UpdateWindow(wave->m_hWnd);
    Pump();
    EXPECT_EQ(Pixel(wave->m_hWnd, x, y), quiet);
}

}  // namespace
