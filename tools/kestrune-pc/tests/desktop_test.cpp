// The machine's screen on an X display (a virtual one, Xvfb): the window shows exactly the
// machine's screen, a click and a pick made with the host's mouse reach the program under it, and
// closing the window ends the session.
#include <gtest/gtest.h>


#include <chrono>
#include <string>
#include <atomic>
#include <thread>

#include "QVKestruneht.h"
#include "desktop_session.h"
#include "pf/machine.h"
#include "pf/user_screen.h"
#include "testsupport/program_runs.h"
#include "virtual_display.h"
#include "windows.h"
#include "winuser.h"

namespace {

constexpr char16_t kPanel[] = u"C:\\Program Files\\Quorvane\\Kestrune\\KestruneAsioCpl.exe";
constexpr int kBufferSizeCombo = 1000;  // the panel's buffer-size list

// Waits until `done` holds (host time), at most five seconds.
template <typename F>
bool Eventually(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

POINT CentreOnScreen(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

ULONG DriverBufferSize() {
    CQVk7Api api;
    return api.InitializeDriver() && api.m_pSndHw[0] ? api.m_pSndHw[0]->GetAsioBufLatency() : 0;
}

}  // namespace

TEST(DesktopTest, TheHostWindowShowsTheScreenAndTheHostsMouseOperatesTheProgramUnderIt) {
    VirtualDisplay display;
    if (!display.Running()) GTEST_SKIP() << display.Why();

    pf::MachineOptions options;
    options.cards.push_back(pf::CardOptions{});
    pf::Machine machine(options);
    ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    ASSERT_TRUE(machine.InstallModuleFile("libKestruneAsioCpl.so", kPanel));
    HANDLE process = testsupport::StartProgram(kPanel, u"");
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(WaitForInputIdle(process, 20000), 0u);
    HWND panel = FindWindowW(nullptr, u"Kestrune ASIO Control Panel");
    ASSERT_NE(panel, nullptr);

    // The display runs on a thread of the machine's, as kestrune-pc's main thread is one.
    struct Shared {
        pf::Machine* machine;
        std::atomic<unsigned long> window{0};
        DesktopRun run;
    } shared{&machine, {0}, {}};
    HANDLE shown = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto& s = *static_cast<Shared*>(p);
            s.run = RunDesktop(*s.machine, [](void* c, unsigned long w) { static_cast<Shared*>(c)->window = w; }, &s);
            return 0;
        },
        &shared, 0, nullptr);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(Eventually([&] { return shared.window != 0; }));
    const unsigned long window = shared.window;
    DisplayHost host(display.Name());

    int width = 0, height = 0;
    ASSERT_TRUE(host.WindowSize(window, &width, &height));
    EXPECT_EQ(width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(height, GetSystemMetrics(SM_CYSCREEN));
    auto differing = [&] { return host.DifferingPixels(window, *pf::user::ComposeScreen()); };
    EXPECT_TRUE(Eventually([&] { return differing() == 0; })) << "the window is not the screen";

    // The buffer-size list, dropped down and picked from with the host's mouse.
    HWND combo = GetDlgItem(panel, kBufferSizeCombo);
    ASSERT_NE(combo, nullptr);
    const ULONG before = DriverBufferSize();
    host.Click(window, CentreOnScreen(combo));
    ASSERT_TRUE(Eventually([&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
    const int pick = SendMessageA(combo, CB_GETCURSEL, 0, 0) == 0 ? 1 : 0;
    RECT list{};
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    const int item = int(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    host.Click(window, POINT{(list.left + list.right) / 2, list.top + 1 + item * pick + item / 2});
    EXPECT_TRUE(Eventually([&] { return DriverBufferSize() != before && DriverBufferSize() != 0; }));
    EXPECT_TRUE(Eventually([&] { return differing() == 0; })) << "the pick did not reach the window";

    host.Close(window);
    ASSERT_EQ(WaitForSingleObject(shown, 20000), WAIT_OBJECT_0);
    CloseHandle(shown);
    EXPECT_TRUE(shared.run.opened);
    EXPECT_TRUE(shared.run.closedByUser);
    EXPECT_GE(shared.run.frames, 2u);
    // The window system woke the display at each change: the pick's screens came at once, not at
    // the display's next periodic look (a quarter of a second) for changes nobody announced.
    const UpdateDelays delays = SummarizeUpdates(shared.run);
    EXPECT_GE(delays.count, 1u);
    EXPECT_LT(delays.median, 100.0);
    CloseHandle(process);  // the machine's stop ends the panel's program
}
