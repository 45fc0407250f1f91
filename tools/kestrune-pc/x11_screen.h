// The simulated PC's screen in a window on the host's X display: the machine's pixels shown at
// their own size, and the host's mouse, keys and close button read back as events. Used from one
// host thread only (Xlib is not shared between threads here).
#pragma once

#include <memory>
#include <string>

#include "pf/gdi_surface.h"

struct HostEvent {
    enum class Kind { Idle, Motion, Button, Key, Exposed, Close } kind = Kind::Idle;
    int x = 0, y = 0;            // Motion and Button: the pointer in the window's pixels
    unsigned button = 0;         // Button: X's button number (1 left, 2 middle, 3 right, 4/5 wheel)
    bool down = false;           // Button and Key
    unsigned long keySym = 0;    // Key: the key's symbol without modifiers
};

class X11Screen {
public:
    // Whether the display named by DISPLAY can be opened; the reason when not.
    static bool DisplayAvailable(std::string* error);
    // Opens a window of width × height on the display named by DISPLAY; null with the reason when
    // there is no display.
    static std::unique_ptr<X11Screen> Open(int width, int height, const std::string& title, std::string* error);
    ~X11Screen();
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    // Shows the pixels (the surface's size is the window's) and flushes them to the display.
    void Present(const pf::gdi::Surface& pixels);
    // Waits at most `milliseconds` for the display to have something to say, or for the host
    // descriptor `wake` (when not -1) to become readable; the next event, or Kind::Idle when
    // nothing came.
    HostEvent NextEvent(int milliseconds, int wake = -1);
    // The host window's id, for tests that look at it from outside.
    unsigned long WindowId() const;

private:
    struct Impl;
    explicit X11Screen(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
