// A virtual X display (Xvfb) of a test's own, and the test's connection to it: what a person's
// hand and eye do at the host's screen. X's own types stay inside the implementation.
#pragma once

#include <string>
#include <sys/types.h>

#include "pf/gdi_surface.h"

class VirtualDisplay {
public:
    // Starts Xvfb on a free display number and points DISPLAY at it.
    VirtualDisplay();
    ~VirtualDisplay();
    bool Running() const { return pid_ > 0; }
    const std::string& Why() const { return why_; }  // why it is not running
    const std::string& Name() const { return name_; }

private:
    void Stop();
    pid_t pid_ = 0;
    std::string name_, why_;
};

class DisplayHost {
public:
    explicit DisplayHost(const std::string& displayName);
    ~DisplayHost();
    DisplayHost(const DisplayHost&) = delete;
    DisplayHost& operator=(const DisplayHost&) = delete;

    // X button events sent to the window at a point of its own pixels.
    void Button(unsigned long window, int x, int y, unsigned button, bool down);
    void Click(unsigned long window, POINT p);
    // The pointer moved to a point of the window's pixels (with the left button held when `held`).
    void Move(unsigned long window, POINT p, bool held);
    // The window manager's close request (WM_DELETE_WINDOW).
    void Close(unsigned long window);
    // How many of the window's pixels differ from `expected`; -1 when it cannot be read.
    long DifferingPixels(unsigned long window, const pf::gdi::Surface& expected);
    bool WindowSize(unsigned long window, int* width, int* height);

private:
    void* display_;
};
