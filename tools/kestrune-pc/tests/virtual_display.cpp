/*
 * Starts a private Xvfb server for a test and drives windows on it through Xlib. VirtualDisplay
 * looks for a display number with neither a socket nor a lock file, spawns Xvfb there, and polls
 * until a connection opens; it then points DISPLAY at it and stops the server with SIGTERM on
 * destruction. DisplayHost holds one Xlib connection opened by display name. It uses it to send
 * synthetic button, motion and close events, read back a window's pixels, and query a window's
 * size. The connection is kept as void* so the header needs no X types.
 */
#include "virtual_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

// The loop does not break, so /usr/local/bin/Xvfb wins when both exist.
VirtualDisplay::VirtualDisplay() {
    const char* program = nullptr;
    for (const char* candidate : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
        if (access(candidate, X_OK) == 0) program = candidate;
    if (!program) {
        why_ = "Xvfb is not installed (scripts/setup.sh installs it)";
        return;
    }
    // The start depends on the pid, so concurrent test processes usually try different numbers.
    // Every number from 70 + pid % 100 up to 269 may be tried; pid 12345 starts at 115.
    for (int number = 70 + int(getpid() % 100); number < 270; ++number) {
        // A socket or lock file means another server has the number.
        if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
            std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            continue;
        name_ = ":" + std::to_string(number);
        std::string nameArg = name_, screenArg = "0", size = "1280x1024x24", screen = "-screen", nolisten = "-nolisten",
                    tcp = "tcp";
        char* args[] = {const_cast<char*>(program), nameArg.data(), screen.data(), screenArg.data(), size.data(),
                        nolisten.data(), tcp.data(), nullptr};
        // A failed spawn ends the search at once, and the constructor then reports that Xvfb did
        // not start.
        if (posix_spawn(&pid_, program, nullptr, nullptr, args, environ) != 0) {
            pid_ = 0;
            break;
        }
        // Up to 100 tries 50 ms apart, about five seconds, for the server to accept a connection.
        for (int tries = 0; tries < 100; ++tries) {
            if (Display* d = XOpenDisplay(name_.c_str())) {
                XCloseDisplay(d);
                // Later connections that take the display from the environment now reach this
                // server.
                setenv("DISPLAY", name_.c_str(), 1);
                return;
            }
            // pid_ is cleared because the child is already reaped, so Stop has nothing to kill.
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {  // the number was taken after all
                pid_ = 0;
                break;
            }
            usleep(50000);
        }
        // After a timeout the still-running server is ended before the next number is tried.
        Stop();
    }
    // Reached after a failed spawn, or when every number was taken or timed out.
    why_ = "Xvfb did not start";
}

VirtualDisplay::~VirtualDisplay() { Stop(); }

// pid_ is 0 when nothing runs, so repeated calls and calls after a failed start do nothing.
// waitpid reaps the child so no zombie is left.
void VirtualDisplay::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

namespace {
Display* Of(void* d) { return static_cast<Display*>(d); }
}  // namespace

// display_ is null when the connection cannot be opened; the destructor checks for that before
// closing.
DisplayHost::DisplayHost(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}

DisplayHost::~DisplayHost() {
    if (display_) XCloseDisplay(Of(display_));
}

// A synthetic event goes to the window without moving the real pointer, with x and y relative to
// the window. XFlush sends it at once instead of with the next request.
void DisplayHost::Button(unsigned long window, int x, int y, unsigned button, bool down) {
    Display* d = Of(display_);
    XEvent e{};
    e.xbutton.type = down ? ButtonPress : ButtonRelease;
    e.xbutton.display = d;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(d);
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.button = button;
    e.xbutton.same_screen = True;
    XSendEvent(d, window, True, down ? ButtonPressMask : ButtonReleaseMask, &e);
    XFlush(d);
}

// Button1Mask in the state makes the motion a drag with the left button held.
void DisplayHost::Move(unsigned long window, POINT p, bool held) {
    Display* d = Of(display_);
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.display = d;
    e.xmotion.window = window;
    e.xmotion.root = DefaultRootWindow(d);
    e.xmotion.x = int(p.x);
    e.xmotion.y = int(p.y);
    e.xmotion.state = held ? Button1Mask : 0;
    e.xmotion.same_screen = True;
    XSendEvent(d, window, True, PointerMotionMask, &e);
    XFlush(d);
}

// A click is a press then a release of button 1, the left button, at the same point.
void DisplayHost::Click(unsigned long window, POINT p) {
    Button(window, int(p.x), int(p.y), 1, true);
    Button(window, int(p.x), int(p.y), 1, false);
}

// A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, as a window manager sends when the user
// closes a window. Format 32 makes the data read as longs.
void DisplayHost::Close(unsigned long window) {
    Display* d = Of(display_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

// Reads a rectangle of the expected surface's size from the window's top-left corner. Only the low
// 24 bits of each pixel are compared, so the top byte never counts as a difference.
long DisplayHost::DifferingPixels(unsigned long window, const pf::gdi::Surface& expected) {
    XImage* image = XGetImage(Of(display_), window, 0, 0, unsigned(expected.Width()), unsigned(expected.Height()),
                              AllPlanes, ZPixmap);
    if (!image) return -1;
    long differing = 0;
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != (expected.Row(y)[x] & 0xFFFFFF)) ++differing;
    XDestroyImage(image);
    return differing;
}

// Returns false, leaving width and height untouched, when the attributes cannot be read.
bool DisplayHost::WindowSize(unsigned long window, int* width, int* height) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(Of(display_), window, &a)) return false;
    *width = a.width;
    *height = a.height;
    return true;
}
