#include "desktop_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host_input.h"
#include "pf/machine.h"
#include "pf/shutdown.h"
#include "pf/user_input.h"
#include "pf/user_screen.h"
#include "windows.h"
#include "winuser.h"
#include "winuser_session.h"
#include "x11_screen.h"

namespace {

using Clock = std::chrono::steady_clock;
// The shortest time between two screens shown: a change waits at most this long for the
// previous screen, well within the display's 60 Hz frame, and a screen that changes all the time
// costs at most 120 compositions a second.
constexpr auto kMinFrameGap = std::chrono::milliseconds(8);
// The screen updates whose delay is kept for the report.
constexpr std::size_t kMaxUpdatesKept = 1 << 16;
// Changes the window system does not stamp (a program drawing on a DC it keeps) still show within
// this time: the screen is then composed and compared with what the window shows.
constexpr auto kCheckInterval = std::chrono::milliseconds(250);

bool SameScreen(const pf::gdi::Surface& screen, const std::vector<DWORD>& shown) {
    if (shown.size() != std::size_t(screen.Width()) * screen.Height()) return false;
    for (int y = 0; y < screen.Height(); ++y)
        if (std::memcmp(screen.Row(y), shown.data() + std::size_t(y) * screen.Width(), std::size_t(screen.Width()) * 4))
            return false;
    return true;
}

void Keep(const pf::gdi::Surface& screen, std::vector<DWORD>* shown) {
    shown->resize(std::size_t(screen.Width()) * screen.Height());
    for (int y = 0; y < screen.Height(); ++y)
        std::memcpy(shown->data() + std::size_t(y) * screen.Width(), screen.Row(y), std::size_t(screen.Width()) * 4);
}

// One host event into the machine's input; false when the user closed the window.
bool Forward(const HostEvent& e, SIZE screen, bool* exposed) {
    switch (e.kind) {
    case HostEvent::Kind::Motion: {
        const POINT p = MachinePointOf(e.x, e.y, screen);
        pf::user::InjectMouseMove(p.x, p.y);
        break;
    }
    case HostEvent::Kind::Button: {
        const POINT p = MachinePointOf(e.x, e.y, screen);
        pf::user::InjectMouseMove(p.x, p.y);
        if (const int delta = WheelDeltaOf(e.button)) {
            if (e.down) pf::user::InjectMouseWheel(delta);
        } else if (const UINT vk = MouseButtonOf(e.button)) {
            pf::user::InjectMouseButton(vk, e.down);
        }
        break;
    }
    case HostEvent::Kind::Key:
        if (const UINT vk = VirtualKeyOf(e.keySym)) pf::user::InjectKey(vk, e.down);
        break;
    case HostEvent::Kind::Exposed: *exposed = true; break;
    case HostEvent::Kind::Close: return false;
    case HostEvent::Kind::Idle: break;
    }
    return true;
}

}  // namespace

DesktopRun RunDesktop(pf::Machine& machine, void (*onOpened)(void*, unsigned long), void* context,
                      double closeAfterSeconds) {
    DesktopRun run;
    const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    auto display = X11Screen::Open(int(screen.cx), int(screen.cy), "kestrune-pc: the simulated PC's screen", &run.error);
    if (!display) return run;
    run.opened = true;
    std::printf("The machine's screen (%ldx%ld) is shown on the host's display; close its window to shut down\n",
                long(screen.cx), long(screen.cy));
    std::fflush(stdout);
    if (onOpened) onOpened(context, display->WindowId());

    std::vector<DWORD> shown;
    unsigned long long shownStamp = ~0ull;
    bool exposed = true;
    Clock::time_point lastCheck{}, lastPresent{};
    const int wake = pf::user::ScreenChangeWakeDescriptor();
    pf::user::TakeScreenChangeTime();  // changes before the window opened are not its delays
    const Clock::time_point closeAt =
        closeAfterSeconds > 0 ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(closeAfterSeconds))
                              : Clock::time_point::max();
    for (;;) {
        // Sleep until the host says something, the screen changes, the next look for unstamped
        // changes is due, or a frame held back for the frame gap may be shown.
        const Clock::time_point before = Clock::now();
        const bool heldBack = pf::user::ScreenChangeStamp() != shownStamp && before - lastPresent < kMinFrameGap;
        auto timeout = std::max(Clock::duration::zero(), lastCheck + kCheckInterval - before);
        if (closeAt != Clock::time_point::max()) timeout = std::min(timeout, std::max(Clock::duration::zero(), closeAt - before));
        if (heldBack) timeout = std::min(timeout, lastPresent + kMinFrameGap - before);
        else pf::user::ArmScreenChangeWake(shownStamp);
        bool open = true;
        const int ms = int(std::chrono::ceil<std::chrono::milliseconds>(timeout).count());
        for (HostEvent e = display->NextEvent(ms, heldBack ? -1 : wake); open && e.kind != HostEvent::Kind::Idle;
             e = display->NextEvent(0))
            open = Forward(e, screen, &exposed);
        pf::user::ClearScreenChangeWake();
        if (Clock::now() >= closeAt) open = false;
        if (!open) {
            run.closedByUser = true;
            break;
        }
        if (const auto flags = machine.ServiceShutdownRequest()) {
            std::printf("  a program ended the session (ExitWindowsEx flags 0x%X)\n", *flags);
            // A restart or a logoff goes on on the same screen; a shutdown has stopped the machine.
            if (!(*flags & EWX_REBOOT) && (*flags & (EWX_SHUTDOWN | EWX_POWEROFF))) {
                run.machineStopped = true;
                break;
            }
        }
        const unsigned long long stamp = pf::user::ScreenChangeStamp();
        const Clock::time_point now = Clock::now();
        if (stamp == shownStamp && !exposed && now - lastCheck < kCheckInterval) continue;
        if (!exposed && now - lastPresent < kMinFrameGap) continue;
        const bool stamped = stamp != shownStamp;
        shownStamp = stamp;
        lastCheck = now;
        const long long changedAt = pf::user::TakeScreenChangeTime();
        const auto composed = pf::user::ComposeScreen();
        if (!exposed && !stamped && SameScreen(*composed, shown)) continue;
        display->Present(*composed);
        lastPresent = Clock::now();
        if (changedAt && stamped && run.updateMilliseconds.size() < kMaxUpdatesKept)
            run.updateMilliseconds.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(lastPresent.time_since_epoch()).count() - changedAt) / 1e6);
        Keep(*composed, &shown);
        exposed = false;
        ++run.frames;
    }
    if (run.closedByUser) {
        // As the user's logoff before the power goes: every program is asked and told; a program
        // that refuses is ended with the machine all the same, as when the power is switched off.
        std::printf("The user closed the screen: the session ends and the machine shuts down\n");
        ExitWindowsEx(EWX_LOGOFF | EWX_FORCEIFHUNG, 0);
        pf::TakeShutdownRequest();
    }
    return run;
}

UpdateDelays SummarizeUpdates(const DesktopRun& run) {
    UpdateDelays d;
    std::vector<double> delays = run.updateMilliseconds;
    d.count = delays.size();
    if (delays.empty()) return d;
    std::sort(delays.begin(), delays.end());
    d.median = delays[delays.size() / 2];
    d.worst = delays.back();
    d.overOneFrame = std::size_t(std::count_if(delays.begin(), delays.end(), [](double ms) { return ms > 1000.0 / 60; }));
    return d;
}
