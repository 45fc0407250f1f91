// desktop_session_bench: the cost of the user's screen. On a virtual X display (Xvfb), the machine
// on the real-time clock shows its screen with the mixer control panel opened from the tray (its
// meters and refresh timers running, its master volume moved by another program ten times a second)
// while an ASIO session plays at 192 frames and 96 kHz; the
// session's lost periods and how long the screen's changes took to reach the X window are printed.
//
//   desktop_session_bench [--seconds S]   the session's length (default 60 s)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "asio_session.h"
#include "card/card.h"
#include "desktop_session.h"
#include "mixer_autostart.h"
#include "pf/asio_install.h"
#include "pf/installation.h"
#include "pf/machine.h"
#include "pf/user_shell.h"
#include "virtual_display.h"
#include "mmeapi.h"
#include "windows.h"
#include "winuser.h"

namespace {

// Polls `done` every 20 ms until it returns true (true) or `seconds` wall seconds pass (false);
// `done` is tested before the deadline on each round, so a condition already true returns at once.
template <typename F>
bool Eventually(F done, int seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Looks up the mixer panel's top-level window under either title, the first title first; null
// while neither window exists, which the waits below treat as not done.
HWND MixerWindow() {
    for (const char16_t* title : {u"Kestrune 7.1 Lumo", u"Kestrune 5.1 Dravo"})
        if (HWND hwnd = FindWindowW(nullptr, title)) return hwnd;
    return nullptr;
}

// Handed to the screen and session threads as their thread parameter; `window` is atomic because
// the screen thread writes it while main polls it, and `run` and `report` are read only after
// their threads have been waited on.
struct Shared {
    pf::Machine* machine = nullptr;
    // The X window's id as the screen callback reports it; 0 until the screen has opened.
    std::atomic<unsigned long> window{0};
    DesktopRun run;
    AsioSessionOptions asio;
    AsioSessionReport report;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    for (int i = 1; i < argc; ++i) {
        // Any argument other than `--seconds` followed by a value ends the program with code 2; a
        // value atof cannot read becomes 0.
        if (std::string(argv[i]) == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: desktop_session_bench [--seconds S]\n");
            return 2;
        }
    }
    VirtualDisplay display;
    // Without a virtual display the program exits with 0, so a host lacking one reports nothing
    // measured rather than a failure.
    if (!display.Running()) {
        std::printf("desktop_session_bench: no virtual display (%s); nothing measured\n", display.Why().c_str());
        return 0;
    }
    pf::MachineOptions options;
    options.clock = pf::ClockMode::RealTime;
    options.cards.resize(1);
    pf::Machine machine(options);
    // The first step that fails stops the chain: card driver, product installation, ASIO driver,
    // mixer autostart entry, all done before LogOn.
    if (machine.LoadCardDriver("QV1724ht", u"QV1724ht") != STATUS_SUCCESS || pf::Install(machine) == 0 ||
        pf::InstallAsioDriver({u"{42996DF8-0680-4837-AAC3-4724BEA2F159}", u"QVAsioht.dll", u"QVK7 Asio",
                               u"QVK7 Asio"}) != ERROR_SUCCESS ||
        RegisterMixerAutostart().empty()) {
        std::fprintf(stderr, "desktop_session_bench: the machine did not boot with the product\n");
        return 1;
    }
    machine.LogOn();
    HWND mixer = nullptr;
    RECT icon{};
    // Waits until the mixer window exists and its tray icon 1 has a screen rectangle; that
    // rectangle is what the clicks below aim at.
    if (!Eventually([&] { return (mixer = MixerWindow()) && pf::user::TrayIconScreenRect(mixer, 1, &icon); })) {
        std::fprintf(stderr, "desktop_session_bench: the mixer did not come into the tray\n");
        return 1;
    }
    // The adapter calibrates its rate measurement in its first seconds; the session starts after.
    Sleep(2600);
    machine.CardModel(0).Ports().SetEnabled(false);  // the port log grows with every period

    Shared shared;
    shared.machine = &machine;
    // RunDesktop shows the machine's screen on this thread until the X window is closed at the
    // end; its callback stores the window id in `shared.window`, which main waits on next.
    HANDLE shown = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto& s = *static_cast<Shared*>(p);
            s.run = RunDesktop(*s.machine, [](void* c, unsigned long w) { static_cast<Shared*>(c)->window = w; }, &s);
            return 0;
        },
        &shared, 0, nullptr);
    if (!Eventually([&] { return shared.window != 0; })) {
        std::fprintf(stderr, "desktop_session_bench: the screen did not open\n");
        return 1;
    }
    DisplayHost host(display.Name());
    // The icon's centre, e.g. a rectangle from (1000,740) to (1016,756) gives (1008,748).
    const POINT centre{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    // Two clicks in a row give the tray's double click, which should open the panel; the wait
    // below checks that the mixer window became visible.
    host.Click(shared.window, centre);
    host.Click(shared.window, centre);
    if (!Eventually([&] { return IsWindowVisible(mixer) != FALSE; })) {
        std::fprintf(stderr, "desktop_session_bench: the tray's double click did not show the mixer\n");
        return 1;
    }

    // Another program moves the master volume through the Windows mixer ten times a second, so the
    // panel's slider and the screen change while the session plays.
    static std::atomic<bool> playing{true};
    HANDLE mover = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        HMIXER hmx = nullptr;
        if (mixerOpen(&hmx, 0, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return 0;
        MIXERLINEW line{};
        line.cbStruct = sizeof line;
        line.dwDestination = 0;
        MIXERCONTROLW control{};
        MIXERLINECONTROLSW controls{};
        controls.cbStruct = sizeof controls;
        controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
        controls.cControls = 1;
        controls.cbmxctrl = sizeof control;
        controls.pamxctrl = &control;
        if (mixerGetLineInfoW(reinterpret_cast<HMIXEROBJ>(hmx), &line, MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_HMIXER) ==
                MMSYSERR_NOERROR &&
            (controls.dwLineID = line.dwLineID,
             mixerGetLineControlsW(reinterpret_cast<HMIXEROBJ>(hmx), &controls,
                                   MIXER_GETLINECONTROLSF_ONEBYTYPE | MIXER_OBJECTF_HMIXER) == MMSYSERR_NOERROR)) {
            for (unsigned k = 0; playing; ++k) {
                // Even k sets half the maximum, odd k the maximum: with a maximum of 65535 the
                // values run 32767, 65535, 32767 and so on.
                MIXERCONTROLDETAILS_UNSIGNED value{k % 2 ? control.Bounds.dwMaximum : control.Bounds.dwMaximum / 2};
                MIXERCONTROLDETAILS details{};
                details.cbStruct = sizeof details;
                details.dwControlID = control.dwControlID;
                details.cChannels = 1;
                details.cbDetails = sizeof value;
                details.paDetails = &value;
                mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(hmx), &details,
                                       MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER);
                Sleep(100);
            }
        }
        mixerClose(hmx);
        return 0;
    }, nullptr, 0, nullptr);

    shared.asio.bufferSize = 192;
    shared.asio.sampleRate = 96000;
    shared.asio.seconds = seconds;
    // Main only waits on this thread; the teardown order that follows matters: the session ends,
    // then the mover stops, then the X window is closed so that RunDesktop returns and
    // `shared.run` holds the whole run.
    HANDLE session = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto& s = *static_cast<Shared*>(p);
            s.report = RunAsioSession(*s.machine, s.asio);
            return 0;
        },
        &shared, 0, nullptr);
    WaitForSingleObject(session, INFINITE);
    CloseHandle(session);
    playing = false;
    WaitForSingleObject(mover, INFINITE);
    CloseHandle(mover);
    host.Close(shared.window);
    WaitForSingleObject(shown, INFINITE);
    CloseHandle(shown);

    const AsioSessionReport& r = shared.report;
    // Both sources are complete here: the session and screen threads have ended.
    const UpdateDelays d = SummarizeUpdates(shared.run);
    std::printf("Desktop shown with the mixer open, ASIO at %ld frames and %.0f Hz for %.0f s (real-time clock): "
                "%lld periods, %lld missed%s\n",
                r.bufferSize, r.sampleRate, seconds, r.periods, r.periodsMissed, r.ok ? "" : " (the session failed)");
    std::printf("  screen: %llu screens shown; a change reached the X window in %.1f ms (median), %.1f ms at worst; "
                "%zu of %zu updates over one 60 Hz frame\n",
                shared.run.frames, d.median, d.worst, d.overOneFrame, d.count);
    machine.Stop();
    // The exit code follows the session's success alone; missed periods and slow screen updates
    // are printed but do not fail the run.
    return r.ok ? 0 : 1;
}
