// One 50 ms meter poll of the mixer control panel with a generic mixer page's meters observed:
// the model tells every meter widget, each reads its meter and moves its level bars, and the
// sliders whose bars moved repaint. Beside it GDI's physical limit for those pixels: one BitBlt
// SRCCOPY of the repainted sliders' client areas.
#include <memory>
#include <vector>

#include "limit_table.h"
#include "mixer_property_page.h"
#include "mixer_property_sheet.h"
#include "mixer_slider_ex.h"
#include "pf/machine.h"
#include "support/widgets_fake_mixer.h"

namespace {

using namespace mixertest;

// A playback destination of eight stereo lines, each with volume, mute and peak meter.
std::vector<FakeDestination> Device() {
    std::vector<FakeLine> sources;
    for (int i = 0; i < 7; ++i) sources.push_back({u"Line", 2, {Volume(), Mute(), PeakMeter()}});
    return {{{u"Master Volume", 2, {Volume(), Mute(), PeakMeter()}}, sources}};
}

void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
}

struct Panel {
    pf::Machine machine{pf::MachineOptions{}};
    CWinApp app{_T("MeterBench")};
    CFakeMixer mixer{Device()};
    CMixerPropertySheet sheet;
    std::vector<DWORD> meters;
    Panel() {
        sheet.ConstructSheet(_T("Mixer"), &mixer, nullptr);
        sheet.Create(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0);
        ::UpdateWindow(sheet.m_hWnd);
        Pump();
        for (int s = -1; s < 7; ++s) meters.push_back(mixer.ControlId(0, s, 2));
    }
    ~Panel() {
        if (sheet.m_hWnd) sheet.DestroyWindow();
    }
    // The pixels of the meter sliders (the ones a poll repaints).
    std::vector<CSize> SliderSizes() {
        std::vector<CSize> sizes;
        CMixerPropertyPage* page = sheet.m_pVolumePage;
        for (INT_PTR i = 0; i < page->m_arrSliders.GetSize(); ++i) {
            CRect r;
            static_cast<CMixerSliderEx*>(page->m_arrSliders[i])->m_pVolumeSlider->GetClientRect(&r);
            sizes.push_back(r.Size());
        }
        return sizes;
    }
};

void MeterTick(benchmark::State& state) {
    Panel panel;
    bool loud = false;
    for (auto _ : state) {
        // Full scale and silence in turn: every level changes at every tick.
        loud = !loud;
        for (DWORD id : panel.meters) panel.mixer.device[id] = {loud ? 32767u : 0u, loud ? 30000u : 0u};
        panel.mixer.NotifyMeterObservers();
        ::UpdateWindow(panel.sheet.m_hWnd);
        benchmark::ClobberMemory();
    }
}

void BlitSameArea(benchmark::State& state) {
    Panel panel;
    std::vector<CSize> sizes = panel.SliderSizes();
    int width = 0, height = 0;
    for (const CSize& s : sizes) {
        width += s.cx;
        height = std::max(height, int(s.cy));
    }
    CClientDC screen(nullptr);
    CBitmap from, to;
    from.CreateCompatibleBitmap(&screen, width, height);
    to.CreateCompatibleBitmap(&screen, width, height);
    CDC src, dst;
    src.CreateCompatibleDC(&screen);
    dst.CreateCompatibleDC(&screen);
    CBitmap* oldSrc = src.SelectObject(&from);
    CBitmap* oldDst = dst.SelectObject(&to);
    for (auto _ : state) {
        int x = 0;
        for (const CSize& s : sizes) {
            dst.BitBlt(x, 0, s.cx, s.cy, &src, x, 0, SRCCOPY);
            x += s.cx;
        }
        benchmark::ClobberMemory();
    }
    src.SelectObject(oldSrc);
    dst.SelectObject(oldDst);
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::AddPair("MeterPoll/8 stereo meters", MeterTick, BlitSameArea, 0);
    return benchlimit::Main(argc, argv,
                           "One 50 ms meter poll of a generic mixer page (8 stereo meters, every level moved) against "
                           "one BitBlt of the repainted sliders' pixels");
}
