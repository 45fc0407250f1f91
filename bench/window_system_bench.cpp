// The window system's costs: messages through a queue (post and dispatch on one thread, sends
// across threads), and composing a 1024 x 768 screen from ten windows, beside copying the screen's
// bytes with memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pf/machine.h"
#include "pf/user_screen.h"
#include "windows.h"
#include "winuser.h"

namespace {

// WM_USER returns wParam + 1, so each SendMessage result depends on its argument and cannot be
// folded away.
LRESULT Counting(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER) return LRESULT(wParam + 1);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Each benchmark builds a new Machine, so the class is registered again after it and before any
// window is created.
void RegisterCounting() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Counting;
    wc.lpszClassName = u"BenchWindow";
    RegisterClassExW(&wc);
}

void BM_PostAndDispatch(benchmark::State& state) {
    pf::Machine machine{{}};
    RegisterCounting();
    // The window belongs to this thread, so the posts below land in the queue that PeekMessage
    // drains.
    HWND w = CreateWindowExW(0, u"BenchWindow", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG m;
    for (auto _ : state) {
        // Each iteration posts 1,000 messages and then dispatches the whole queue; items processed
        // count messages.
        for (int i = 0; i < 1000; ++i) PostMessageW(w, WM_USER, WPARAM(i), 0);
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    DestroyWindow(w);
}
BENCHMARK(BM_PostAndDispatch)->Unit(benchmark::kMicrosecond);

// The receiver thread writes window before setting ready. The benchmark thread reads it only after
// waiting on that event.
struct Receiver {
    HWND window = nullptr;
    HANDLE ready = nullptr;
};

DWORD ReceiverThread(LPVOID param) {
    auto* r = static_cast<Receiver*>(param);
    // Creating the window on the receiver thread makes every SendMessage below cross threads. The
    // loop ends when WM_QUIT makes GetMessageW return 0.
    r->window = CreateWindowExW(0, u"BenchWindow", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetEvent(r->ready);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(r->window);
    return 0;
}

void BM_CrossThreadSend(benchmark::State& state) {
    pf::Machine machine{{}};
    RegisterCounting();
    Receiver r;
    // A manual-reset event stays signalled, so the single wait below cannot miss it.
    r.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, ReceiverThread, &r, 0, nullptr);
    WaitForSingleObject(r.ready, INFINITE);
    // Each SendMessageW waits until the receiver has dispatched the message, so one iteration is
    // 100 round trips.
    for (auto _ : state)
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(SendMessageW(r.window, WM_USER, WPARAM(i), 0));
    state.SetItemsProcessed(state.iterations() * 100);
    // WM_QUIT goes to the receiver's thread, ending its loop. Joining the thread before closing
    // the handles keeps r alive until the receiver destroys its window.
    PostThreadMessageW(GetWindowThreadProcessId(r.window, nullptr), WM_QUIT, 0, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(r.ready);
}
BENCHMARK(BM_CrossThreadSend)->Unit(benchmark::kMicrosecond);

// Ten overlapping windows: plain, one with a window region, one colour-keyed, one half transparent.
void BM_ComposeScreenOfTenWindows(benchmark::State& state) {
    pf::Machine machine{{}};
    RegisterCounting();
    std::vector<HWND> windows;
    for (int i = 0; i < 10; ++i) {
        DWORD ex = i == 7 || i == 8 ? WS_EX_LAYERED : 0;
        // Window i sits at (40i, 30i); the last, at (360, 270), ends at (860, 670), inside 1024 x
        // 768. Windows 7 and 8 are layered.
        HWND w = CreateWindowExW(ex, u"BenchWindow", nullptr, WS_POPUP | WS_VISIBLE, 40 * i, 30 * i, 500, 400, nullptr,
                                 nullptr, nullptr, nullptr);
        windows.push_back(w);
    }
    SetWindowRgn(windows[6], CreateEllipticRgn(0, 0, 500, 400), FALSE);
    // Window 7 hides its black pixels by colour key; window 8 is drawn at alpha 128 of 255.
    SetLayeredWindowAttributes(windows[7], RGB(0, 0, 0), 255, LWA_COLORKEY);
    SetLayeredWindowAttributes(windows[8], 0, 128, LWA_ALPHA);
    for (auto _ : state) benchmark::DoNotOptimize(pf::user::ComposeScreen());
    // 1024 * 768 * 4 = 3,145,728 bytes per iteration, the same count as the memcpy case, so the
    // two throughputs compare directly.
    state.SetBytesProcessed(state.iterations() * 1024 * 768 * 4);
    for (HWND w : windows) DestroyWindow(w);
}
BENCHMARK(BM_ComposeScreenOfTenWindows)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheScreensBytes(benchmark::State& state) {
    // The screen-sized memcpy is the baseline for composing that screen.
    std::vector<DWORD> from(1024 * 768, 0x123456), to(1024 * 768);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(DWORD));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 1024 * 768 * 4);
}
BENCHMARK(BM_MemcpyOfTheScreensBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
