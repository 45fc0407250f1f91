/*
 * Shows the machine's 32-bit pixels in a fixed-size X window and turns X input into HostEvents.
 * Open checks for a 24-bit TrueColor visual whose masks match the machine's 0x00RRGGBB words. It
 * then creates the window, a GC and an XImage wrapped around Impl's own pixel buffer. Present
 * copies surface rows into that buffer and sends the whole image, and NextEvent waits on the
 * connection (and an optional wake descriptor) and translates one event. Impl's destroyed flag,
 * set by a DestroyNotify for the window, stops further drawing and skips XDestroyWindow in the
 * destructor.
 */
#include "x11_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <vector>

struct X11Screen::Impl {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Atom deleteWindow = 0;
    int width = 0, height = 0;
    int depth = 0;
    Visual* visual = nullptr;
    // Holds width × height × 4 bytes with rows width × 4 apart; the XImage's data points into it,
    // so it must not be resized while the image exists.
    std::vector<char> pixels;  // what the window shows, in the visual's 32-bit layout
    XImage* image = nullptr;
    bool destroyed = false;  // by another client of the display
};

namespace {

// A request on a window that another client destroyed fails; the display goes on (Xlib's own
// handler would end the process).
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

namespace {

// Names the display when DISPLAY is set and non-empty, otherwise says it is unset.
std::string NoDisplayReason() {
    const char* name = std::getenv("DISPLAY");
    return name && *name ? std::string("cannot open the X display ") + name : "no X display (DISPLAY is not set)";
}

}  // namespace

// Opens a connection only to probe it and closes it at once; error must be non-null, since it is
// written when the open fails.
bool X11Screen::DisplayAvailable(std::string* error) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        *error = NoDisplayReason();
        return false;
    }
    XCloseDisplay(d);
    return true;
}

std::unique_ptr<X11Screen> X11Screen::Open(int width, int height, const std::string& title, std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->display = XOpenDisplay(nullptr);
    if (!impl->display) {
        *error = NoDisplayReason();
        return nullptr;
    }
    Display* d = impl->display;
    // The handler is process-wide and installed before the first request on the window.
    XSetErrorHandler(IgnoreError);
    const int screen = DefaultScreen(d);
    XVisualInfo info{};
    // With red at 0xFF0000 and blue at 0xFF, a machine word is copied straight in without any
    // conversion; the green mask is not checked.
    if (!XMatchVisualInfo(d, screen, 24, TrueColor, &info) || info.red_mask != 0xFF0000 || info.blue_mask != 0xFF) {
        *error = "the X display has no 24-bit true-colour visual with the machine's pixel layout";
        XCloseDisplay(d);
        return nullptr;
    }
    impl->visual = info.visual;
    impl->depth = info.depth;
    impl->width = width;
    impl->height = height;
    XSetWindowAttributes attributes{};
    // Gives the window a colormap and border pixel of its own visual, which Xlib needs when that
    // visual may differ from the root's.
    attributes.colormap = XCreateColormap(d, RootWindow(d, screen), info.visual, AllocNone);
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask;
    impl->window = XCreateWindow(d, RootWindow(d, screen), 0, 0, unsigned(width), unsigned(height), 0, info.depth,
                                 InputOutput, info.visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask,
                                 &attributes);
    // The machine's screen has one size: the window keeps it.
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(d, impl->window, &hints);
    XStoreName(d, impl->window, title.c_str());
    impl->deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    // The window manager then sends a ClientMessage, which NextEvent reports as Close.
    XSetWMProtocols(d, impl->window, &impl->deleteWindow, 1);
    impl->gc = XCreateGC(d, impl->window, 0, nullptr);
    impl->pixels.assign(std::size_t(width) * height * 4, 0);
    // A 640-pixel-wide window gives 2560-byte rows, the same stride that Present writes.
    impl->image = XCreateImage(d, info.visual, unsigned(info.depth), ZPixmap, 0, impl->pixels.data(), unsigned(width),
                               unsigned(height), 32, width * 4);
    XMapWindow(d, impl->window);
    XFlush(d);
    return std::unique_ptr<X11Screen>(new X11Screen(std::move(impl)));
}

X11Screen::X11Screen(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Screen::~X11Screen() {
    if (impl_->image) {
        impl_->image->data = nullptr;  // the pixels are ours
        XDestroyImage(impl_->image);
    }
    XFreeGC(impl_->display, impl_->gc);
    // After a DestroyNotify the window no longer exists.
    if (!impl_->destroyed) XDestroyWindow(impl_->display, impl_->window);
    XCloseDisplay(impl_->display);
}

void X11Screen::Present(const pf::gdi::Surface& surface) {
    if (impl_->destroyed) return;
    // An 800×600 surface on a 640×480 window copies 640 pixels from each of the first 480 rows; a
    // smaller surface leaves the rest of the buffer as it was.
    const int width = std::min(surface.Width(), impl_->width), height = std::min(surface.Height(), impl_->height);
    // The machine's pixels are 0x00RRGGBB words, the visual's layout (checked at open).
    for (int y = 0; y < height; ++y)
        std::memcpy(impl_->pixels.data() + std::size_t(y) * impl_->width * 4, surface.Row(y), std::size_t(width) * 4);
    XPutImage(impl_->display, impl_->window, impl_->gc, impl_->image, 0, 0, 0, 0, unsigned(impl_->width),
              unsigned(impl_->height));
    XFlush(impl_->display);
}

HostEvent X11Screen::NextEvent(int milliseconds, int wake) {
    Display* d = impl_->display;
    // Returns already-queued events without waiting. A timeout, or only wake becoming readable,
    // gives Idle; wake is not read here.
    if (!XPending(d)) {
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(fds, wake >= 0 ? 2 : 1, milliseconds) <= 0 || !XPending(d)) return {};
    }
    XEvent e;
    XNextEvent(d, &e);
    HostEvent out;
    switch (e.type) {
    case MotionNotify:
        out.kind = HostEvent::Kind::Motion;
        out.x = e.xmotion.x;
        out.y = e.xmotion.y;
        break;
    case ButtonPress:
    case ButtonRelease:
        out.kind = HostEvent::Kind::Button;
        out.x = e.xbutton.x;
        out.y = e.xbutton.y;
        out.button = e.xbutton.button;
        out.down = e.type == ButtonPress;
        break;
    case KeyPress:
    case KeyRelease:
        out.kind = HostEvent::Kind::Key;
        out.down = e.type == KeyPress;
        // Index 0 takes the key's symbol without Shift.
        out.keySym = XLookupKeysym(&e.xkey, 0);
        // X repeats a held key as release-press pairs with one time stamp; Windows repeats key
        // downs only: drop the release of such a pair.
        if (!out.down && XEventsQueued(d, QueuedAfterReading)) {
            XEvent next;
            XPeekEvent(d, &next);
            if (next.type == KeyPress && next.xkey.time == e.xkey.time && next.xkey.keycode == e.xkey.keycode)
                return {};
        }
        break;
    case Expose:
        // Only the last Expose of a run reports Exposed, so the caller redraws once; the others
        // come back as Idle.
        if (e.xexpose.count == 0) out.kind = HostEvent::Kind::Exposed;
        break;
    case ClientMessage:
        if (Atom(e.xclient.data.l[0]) == impl_->deleteWindow) out.kind = HostEvent::Kind::Close;
        break;
    case DestroyNotify:  // destroyed from outside: closed as well, and nothing more is drawn
        if (e.xdestroywindow.window == impl_->window) {
            impl_->destroyed = true;
            out.kind = HostEvent::Kind::Close;
        }
        break;
    default: break;
    }
    return out;
}

unsigned long X11Screen::WindowId() const { return impl_->window; }
