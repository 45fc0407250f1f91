// The simulated PC's screen for a user (kestrune-pc --desktop): the machine's screen in an X
// window on the host's display, refreshed when it changes, with the host's mouse and keyboard
// forwarded to the machine, until the user closes the window or a program shuts the machine down.
#pragma once

#include <string>

namespace pf {
class Machine;
}

struct DesktopRun {
    bool opened = false;          // false: no display (`error` says why)
    std::string error;
    unsigned long long frames = 0;  // screens sent to the display
    bool closedByUser = false;    // the window was closed (else a program shut the machine down)
    bool machineStopped = false;  // a program's shutdown request stopped the machine
};

// Shows the screen until the end. When the user closes the window, the session ends as a logoff
// does (the programs are asked and told, WM_QUERYENDSESSION and WM_ENDSESSION) and the caller then
// stops the machine. `onOpened` runs once the window shows (tests inject host input then).
DesktopRun RunDesktop(pf::Machine& machine, void (*onOpened)(void* context, unsigned long window) = nullptr,
                      void* context = nullptr);
