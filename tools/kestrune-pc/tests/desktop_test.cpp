// The machine's screen on an X display (a virtual one, Xvfb): the window shows exactly the
// machine's screen, a click and a pick made with the host's mouse reach the program under it, and
// closing the window ends the session.
#include <gtest/gtest.h>


#include <chrono>
#include <string>
#include <atomic>
#include <vector>
#include <thread>

#include "QVKestruneht.h"
#include "commctrl.h"
#include "desktop_session.h"
#include "mixer_autostart.h"
#include "pf/installation.h"
#include "pf/user_shell.h"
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

// The machine's screen on the virtual display, shown by a thread of the machine's as kestrune-pc's
// main thread is one, until Close.
class ShownDesktop {
public:
    explicit ShownDesktop(pf::Machine& machine) : machine_(&machine) {
        thread_ = CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                auto& self = *static_cast<ShownDesktop*>(p);
                self.run_ = RunDesktop(*self.machine_,
                                       [](void* c, unsigned long w) { static_cast<ShownDesktop*>(c)->window_ = w; }, &self);
                return 0;
            },
            this, 0, nullptr);
    }
    ~ShownDesktop() {
        if (thread_) CloseHandle(thread_);
    }
    bool Opened() { return thread_ && Eventually([&] { return window_ != 0; }); }
    unsigned long Window() const { return window_; }
    // Closes the host window as the user does; false when the display did not end.
    bool Close(DisplayHost& host) {
        host.Close(window_);
        return WaitForSingleObject(thread_, 20000) == WAIT_OBJECT_0;
    }
    const DesktopRun& Run() const { return run_; }

private:
    pf::Machine* machine_;
    HANDLE thread_ = nullptr;
    std::atomic<unsigned long> window_{0};
    DesktopRun run_;
};

HWND MixerWindow() {
    for (const char16_t* title : {u"Kestrune 7.1 Lumo", u"Kestrune 5.1 Dravo"})
        if (HWND hwnd = FindWindowW(nullptr, title)) return hwnd;
    return nullptr;
}

// The first visible, enabled vertical trackbar below `parent` (a page's first volume slider).
HWND FirstVolumeSlider(HWND parent) {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumChildWindows(
        parent,
        [](HWND hwnd, LPARAM p) -> BOOL {
            WCHAR name[64] = {};
            GetClassNameW(hwnd, name, 64);
            RECT r;
            GetWindowRect(hwnd, &r);
            if (std::u16string(name) == TRACKBAR_CLASSW && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) &&
                r.bottom - r.top > r.right - r.left) {
                reinterpret_cast<Search*>(p)->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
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

// The mixer control panel as a logon starts it from its autostart: in the tray. A double click with
// the host's mouse on its icon shows it, and a drag on its Playback page's first volume slider
// reaches the card; the window shows what the machine's screen shows.
TEST(DesktopTest, ATrayDoubleClickOpensTheMixerAndAHostDragOnItsSliderReachesTheCard) {
    VirtualDisplay display;
    if (!display.Running()) GTEST_SKIP() << display.Why();

    // On the real-time clock, as kestrune-pc shows the screen: the display's thread waits on the
    // host, which the virtual clock would take for a thread that never lets time pass.
    pf::MachineOptions options;
    options.clock = pf::ClockMode::RealTime;
    options.cards.push_back(pf::CardOptions{});
    pf::Machine machine(options);
    ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    ASSERT_GT(pf::Install(machine), 0u);
    ASSERT_FALSE(RegisterMixerAutostart().empty());
    const std::vector<DWORD> started = machine.LogOn();
    ASSERT_EQ(started.size(), 1u);
    HWND mixer = nullptr;
    RECT icon{};
    ASSERT_TRUE(Eventually([&] {
        mixer = MixerWindow();
        return mixer && pf::user::TrayIconScreenRect(mixer, 1, &icon);
    })) << "the mixer did not come into the tray";
    EXPECT_FALSE(IsWindowVisible(mixer));

    ShownDesktop desktop(machine);
    ASSERT_TRUE(desktop.Opened());
    const unsigned long window = desktop.Window();
    DisplayHost host(display.Name());
    const POINT iconCentre{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    host.Click(window, iconCentre);
    host.Click(window, iconCentre);
    ASSERT_TRUE(Eventually([&] { return IsWindowVisible(mixer) != FALSE; })) << "the double click did not show it";

    HWND slider = nullptr;
    ASSERT_TRUE(Eventually([&] { return (slider = FirstVolumeSlider(mixer)) != nullptr; }));
    // A person's press comes later than a double click's second one would.
    Sleep(GetDoubleClickTime() + 100);
    RECT thumb{};
    SendMessageW(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    POINT grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    ClientToScreen(slider, &grip);
    auto& card = machine.CardModel(0);
    const size_t writes = card.Ac97().Writes().size() + card.Dac().Writes().size();
    const LRESULT before = SendMessageW(slider, TBM_GETPOS, 0, 0);
    host.Move(window, grip, false);
    host.Button(window, int(grip.x), int(grip.y), 1, true);
    for (int dy = 10; dy <= 40; dy += 10) host.Move(window, POINT{grip.x, grip.y + dy}, true);
    host.Button(window, int(grip.x), int(grip.y + 40), 1, false);
    EXPECT_TRUE(Eventually([&] { return card.Ac97().Writes().size() + card.Dac().Writes().size() > writes; }))
        << "the drag reached no codec";
    // The thumb followed the pointer down, which is quieter: its position counts up to silence.
    EXPECT_TRUE(Eventually([&] { return SendMessageW(slider, TBM_GETPOS, 0, 0) > before; }));
    EXPECT_EQ(GetCapture(), nullptr);

    auto differing = [&] { return host.DifferingPixels(window, *pf::user::ComposeScreen()); };
    EXPECT_TRUE(Eventually([&] { return differing() == 0; })) << "the window is not the screen";
    ASSERT_TRUE(desktop.Close(host));
    EXPECT_TRUE(desktop.Run().closedByUser);
}
