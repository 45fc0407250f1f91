// A full repaint of the mixer control panel's Playback page on the card's own mixer device (every
// column's label, slider and mute button recomposed over the sheet's background), beside GDI's
// physical limit for those pixels: one BitBlt SRCCOPY of the page's client area.
#include <memory>

#include "limit_table.h"
#include "pages_fixture.h"
#include "qvk7_pages.h"

namespace {

using namespace pagestest;

struct Panel {
    PageHost host{0x5A23};
    std::unique_ptr<CQVK7PagePlayback> page;
    Panel() {
        host.Start(false, false, 0x5A23);
        page = std::make_unique<CQVK7PagePlayback>(&host.mixer);
        host.Show(page.get());
    }
    ~Panel() { host.Close(); }
};

void RepaintPage(benchmark::State& state) {
    Panel panel;
    for (auto _ : state) {
        panel.page->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        benchmark::ClobberMemory();
    }
}

void BlitPage(benchmark::State& state) {
    Panel panel;
    CRect r;
    panel.page->GetClientRect(&r);
    CClientDC screen(nullptr);
    CBitmap from, to;
    from.CreateCompatibleBitmap(&screen, r.Width(), r.Height());
    to.CreateCompatibleBitmap(&screen, r.Width(), r.Height());
    CDC src, dst;
    src.CreateCompatibleDC(&screen);
    dst.CreateCompatibleDC(&screen);
    CBitmap* oldSrc = src.SelectObject(&from);
    CBitmap* oldDst = dst.SelectObject(&to);
    for (auto _ : state) {
        dst.BitBlt(0, 0, r.Width(), r.Height(), &src, 0, 0, SRCCOPY);
        benchmark::ClobberMemory();
    }
    src.SelectObject(oldSrc);
    dst.SelectObject(oldDst);
}

}  // namespace

int main(int argc, char** argv) {
    benchlimit::AddPair("PlaybackPage/full repaint", RepaintPage, BlitPage, 0);
    return benchlimit::Main(argc, argv,
                           "A full repaint of the Playback page (5.1 edition) against one BitBlt of the page's pixels");
}
