// The simulated PC's screen for a user (kestrune-pc --desktop): the machine's screen in an X
// window on the host's display, refreshed when it changes, with the host's mouse and keyboard
// forwarded to the machine, until the user closes the window or a program shuts the machine down.
#pragma once

#include <string>
#include <vector>

namespace pf {
class Machine;
}

struct DesktopRun {
    bool opened = false;          // false: no display (`error` says why)
    std::string error;
    unsigned long long frames = 0;  // screens sent to the display
    bool closedByUser = false;    // the window was closed (else a program shut the machine down)
    bool machineStopped = false;  // a program's shutdown request stopped the machine
    // Per screen shown after a stamped change: milliseconds from the first change it shows to its
    // pixels flushed to the display (the first 65536 updates).
    std::vector<double> updateMilliseconds;
};

// The median and the worst of the update delays (0 when there were none).
struct UpdateDelays {
    double median = 0, worst = 0;
    std::size_t count = 0, overOneFrame = 0;  // one frame: 1/60 s
};
UpdateDelays SummarizeUpdates(const DesktopRun& run);

// Shows the screen until the end. When the user closes the window, the session ends as a logoff
// does (the programs are asked and told, WM_QUERYENDSESSION and WM_ENDSESSION) and the caller then
// stops the machine. `onOpened` runs once the window shows (tests inject host input then).
// With `closeAfterSeconds` above 0 the window closes by itself after that many seconds of host
// time, as if the user closed it.
DesktopRun RunDesktop(pf::Machine& machine, void (*onOpened)(void* context, unsigned long window) = nullptr,
                      void* context = nullptr, double closeAfterSeconds = 0);
