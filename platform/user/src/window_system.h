// The window manager's state: classes, windows, per-thread queues, input state and metrics, under
// one lock. Window procedures are never called with the lock held; a function named ...Locked
// expects it held by the caller.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ntos/ke.h"
#include "pf/scheduler.h"
#include "winbase.h"
#include "winuser.h"

namespace pf::gdi {
class Surface;
}

namespace pf::user {

struct WindowClass {
    ATOM atom = 0;
    DWORD owner = 0;  // the registering process; 0 for the system's classes
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    bool unicode = true;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::u16string menuName;
    std::vector<BYTE> extra;
    int windows = 0;
};

struct ScrollState {
    int min = 0, max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    UINT disabledArrows = 0;  // ESB_DISABLE_*
};
// SetScrollInfo's rule: the fields of the mask are taken, then the page and the position are
// kept within the range. Returns the position.
int ApplyScrollInfo(ScrollState& state, const SCROLLINFO& info);
void ReadScrollInfo(const ScrollState& state, SCROLLINFO* info);

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // the desktop for top-level windows
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, topmost first
    UINT_PTR id = 0;
    WNDPROC proc = nullptr;
    bool unicode = true;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    std::u16string text;
    RECT rect{};    // window rectangle in the parent's client coordinates
    RECT client{};  // client rectangle in the parent's client coordinates
    DWORD threadId = 0;  // 0: the shell's own windows, whose procedures run on any caller's thread
    DWORD processId = 0;
    HINSTANCE instance = nullptr;
    std::map<std::u16string, HANDLE> props;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    HMENU menu = nullptr;
    HMENU sysMenu = nullptr;
    RECT restoreRect{};      // the normal rectangle while minimized or maximized
    bool restoreMaximized = false;  // a window minimized from maximized restores maximized
    bool destroying = false;
    bool createdFully = false;
    HWND lastActivePopup = nullptr;

    // Painting.
    HRGN update = nullptr;  // client coordinates; null: nothing to paint
    bool activeFrame = false;  // the caption is drawn active
    bool erase = false;
    bool ncPaint = false;
    bool internalPaint = false;
    bool painting = false;
    HRGN region = nullptr;  // SetWindowRgn, window coordinates; owned
    std::shared_ptr<gdi::Surface> surface;  // top-level windows

    ScrollState scroll[2];  // SB_HORZ, SB_VERT

    // Layered attributes.
    bool layeredSet = false;
    COLORREF colorKey = 0;
    BYTE alpha = 255;
    DWORD layeredFlags = 0;
};

struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool ansi = false;
    LRESULT result = 0;
    bool done = false;
    bool notify = false;  // SendNotifyMessage: nobody waits
    DWORD senderThread = 0;
};

struct InputEvent {
    enum class Kind { Mouse, Key } kind = Kind::Mouse;
    UINT message = 0;  // WM_MOUSEMOVE, WM_LBUTTONDOWN..., WM_MOUSEWHEEL; WM_KEYDOWN/WM_KEYUP
    POINT pt{};
    DWORD time = 0;
    WPARAM wheel = 0;
    UINT vk = 0;
    WPARAM keys = 0;  // MK_ flags at the time of the event
    UINT scan = 0;
    bool altDown = false;
    bool previousDown = false;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    Ticks period = 0;
    Ticks due = 0;
    TIMERPROC proc = nullptr;
};

// The thread's caret (CreateCaret).
struct CaretState {
    HWND hwnd = nullptr;  // null: no caret
    HBITMAP bitmap = nullptr;  // null: solid; (HBITMAP)1: gray
    int width = 0, height = 0;
    POINT pos{};
    int hidden = 1;  // a new caret is hidden
    bool on = false;  // drawn now
    UINT_PTR timer = 0;
};

struct Queue {
    DWORD threadId = 0;
    DWORD processId = 0;  // the thread's process, once the thread has used its queue
    // Set whenever something arrives (auto-reset). A kernel object, not a handle: threads of every
    // process send and post to the queue, and a handle would name it in one process only.
    std::unique_ptr<KEVENT> wake;
    std::deque<MSG> posted;
    std::deque<InputEvent> input;
    std::deque<MSG> cooked;  // input turned into messages, waiting to be retrieved
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<std::shared_ptr<SentMessage>> receiving;  // sends being handled, innermost last
    bool quit = false;
    int quitCode = 0;
    DWORD msgPos = 0;
    LONG msgTime = 0;
    BYTE keyState[256] = {};
    HWND focus = nullptr;
    HWND active = nullptr;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 1;
    int sendDepth = 0;
    int menuLoops = 0;
    bool endMenu = false;  // EndMenu asked the running menu loop to close
    CaretState caret;
};

struct MenuItem {
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    HMENU subMenu = nullptr;
    std::u16string text;
    ULONG_PTR data = 0;
};

struct Menu {
    std::vector<MenuItem> items;
    bool popup = true;
    UINT defaultItem = UINT(-1);  // a position
    HWND window = nullptr;        // the menu's window while it is shown
    int highlighted = -1;
    bool system = false;
};

struct TrayIcon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT flags = 0;
    UINT callbackMessage = 0;
    HICON icon = nullptr;
    std::u16string tip;
};

struct ClickMemory {
    HWND hwnd = nullptr;
    UINT message = 0;
    DWORD time = 0;
    POINT pt{};
};

// The clipboard: the data of each format as bytes (a bitmap for CF_BITMAP), and the handles
// GetClipboardData gave out, valid until the clipboard is emptied.
struct Clipboard {
    DWORD openThread = 0;  // 0: closed
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::map<UINT, std::vector<BYTE>> data;
    HBITMAP bitmap = nullptr;
    std::map<UINT, HANDLE> handedOut;
    ~Clipboard();  // frees what it holds when the desktop goes
};

struct DcRecord {
    HWND hwnd = nullptr;
    bool windowDC = false;
};

// The user's display is woken by screen changes (screen_change.cpp): the host time of the first
// change it has not yet taken, and the wake-up of its wait.
void NoteScreenChangeTime(std::atomic<long long>& since);
void WakeScreenWaiter();

class WindowSystem {
public:
    WindowSystem();
    ~WindowSystem();

    std::mutex lock;
    std::map<HWND, std::shared_ptr<Window>> windows;
    // By owning process and upper-case name; owner 0 holds the system's classes, which every
    // process sees. A program's classes are its own, as on Windows, and end with it.
    std::map<std::pair<DWORD, std::u16string>, std::shared_ptr<WindowClass>> classes;
    std::map<DWORD, std::unique_ptr<Queue>> queues;
    std::map<std::u16string, UINT> registeredMessages;
    // Per process, set while one of its threads waits for input with nothing to retrieve
    // (WaitForInputIdle); kept until the desktop goes, as waiters may hold them.
    std::map<DWORD, std::unique_ptr<KEVENT>> inputIdle;
    UINT nextRegisteredMessage = 0xC000;
    ATOM nextAtom = 0xC000;
    ULONG_PTR nextHandle = 0x10010;
    HWND desktop = nullptr;
    HWND messageRoot = nullptr;

    // Input.
    POINT cursor{};
    BYTE asyncKeys[256] = {};
    HWND capture = nullptr;
    HWND foreground = nullptr;
    DWORD lastInputProcess = 0;
    DWORD allowForegroundProcess = 0;
    UINT doubleClickTime = 500;
    ClickMemory lastClick;
    HWND mouseTracked = nullptr;
    DWORD mouseTrackFlags = 0;
    HCURSOR currentCursor = nullptr;
    HWND hoverTracked = nullptr;  // TrackMouseEvent's TME_HOVER
    Ticks hoverDue = 0;
    Ticks hoverTime = 0;
    POINT hoverPoint{};

    // Tables.
    int metrics[SM_CMETRICS] = {};
    std::map<DWORD, int> startShowCommands;  // by process: the show command the process was started with
    std::map<DWORD, bool> firstShowDone;

    // Menus.
    std::map<HMENU, std::shared_ptr<Menu>> menus;
    ULONG_PTR nextMenu = 0x30010;

    // Shell.
    HWND lockedWindow = nullptr;
    std::vector<HWND> lockLog;  // every LockWindowUpdate call
    std::vector<std::pair<HWND, std::pair<UINT, UINT>>> scrollEnableLog;  // EnableScrollBar: window, bar, arrows
    std::map<HDC, DcRecord> dcs;  // DCs the window system handed out
    // Moves whenever what the screen shows may have changed (a window DC drawn on and released, a
    // window shown, hidden, moved, restacked or destroyed, the tray or the taskbar changed), so
    // that the user's display composes the screen only then.
    std::atomic<unsigned long long> screenStamp{0};
    // When the first change not yet taken by the display was noted (host steady-clock
    // nanoseconds; 0: none), and whether the display waits to be woken by the next change.
    std::atomic<long long> screenChangedSince{0};
    std::atomic<bool> screenWaiter{false};
    void NoteScreenChanged() {
        screenStamp.fetch_add(1, std::memory_order_relaxed);
        NoteScreenChangeTime(screenChangedSince);
        if (screenWaiter.exchange(false, std::memory_order_acq_rel)) WakeScreenWaiter();
    }
    Clipboard clipboard;
    HWND taskbar = nullptr;
    std::vector<TrayIcon> tray;
    ClickMemory trayClick;
    HWND foregroundBeforeShell = nullptr;  // the foreground window when the shell took the last click

    HWND NewHandleLocked() {
        nextHandle += 2;
        return reinterpret_cast<HWND>(nextHandle);
    }
};

// The window system of the machine that runs now (made anew for each machine).
WindowSystem& Sys();

// Lock held.
Window* WindowLocked(HWND hwnd);
Queue& QueueLocked(DWORD threadId);
Queue& CurrentQueueLocked();
// Waits (lock not held) for the queue's event at most `ms` (INFINITE for no limit), as a program's
// wait: a thread of a terminated process ends there.
void WaitForQueue(Queue& queue, DWORD ms);
void WakeQueueLocked(Queue& queue);
// A thread's queue ends with the thread, and a process's queues with the process (queue_lifetime.cpp).
void DropThreadQueue(DWORD threadId);
void DropProcessQueues(DWORD processId);
// The calling thread's process waits for input with nothing to retrieve (true) or has taken a
// message again (false).
void NoteInputIdleLocked(bool idle);
// Something arrived for a thread of `processId`: the process is no longer idle until it has
// taken it.
void NoteInputArrivedLocked(DWORD processId);
bool IsTopLevelLocked(const Window* w);
HWND TopLevelOfLocked(HWND hwnd);
POINT ClientOriginOnScreenLocked(const Window* w);  // the client area's top-left on the screen
RECT WindowRectOnScreenLocked(const Window* w);
RECT ClientRectOnScreenLocked(const Window* w);
bool IsVisibleLocked(const Window* w);  // WS_VISIBLE on it and every ancestor

// Calls the window's procedure on the calling thread, converting text messages between the
// caller's and the procedure's character sets. Lock not held.
LRESULT CallProc(WNDPROC proc, bool procUnicode, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool callerAnsi);
// Sends a message (cross-thread when the window is another thread's). Lock not held.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi = false);
bool PostLocked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

DWORD CurrentThread();
// True when a CBT hook of this thread refuses the new window (HCBT_CREATEWND).
bool CreateHooksRefuse(HWND hwnd, CREATESTRUCTW* cs);
DWORD CurrentProcess();
Ticks Now();
DWORD NowMs();

// Text of the 8-bit entry points: the machine's code page (1252).
std::u16string Widen(LPCSTR text);
std::string Narrow(const std::u16string& text);
std::u16string Upper(std::u16string text);

// Non-client geometry by the styles.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu);
RECT FrameInsets(DWORD style, DWORD exStyle);  // the outer frame alone

// Hooks of the parts into each other.
void DestroyWindowTimersLocked(HWND hwnd);
void ForgetWindowInputLocked(HWND hwnd);
void ReleaseWindowPaintLocked(Window* w);
// Whether a window of this thread needs WM_PAINT; fills the first in paint order.
bool FindPaintWindowLocked(DWORD threadId, HWND filter, HWND* out);
void OnWindowShownOrMovedLocked(Window* w);
void InvalidateParentAreaLocked(Window* w, RECT rectInParent);
void CreateSurfaceLocked(Window* w);
// Lock not held.
void RecalcClientRect(HWND hwnd);  // WM_NCCALCSIZE from the window rectangle
void SendSizeAndMove(HWND hwnd);   // WM_SIZE and WM_MOVE from the current rectangles
void DropFocusAndActivation(HWND hwnd);  // a window going away gives up focus, activation and capture
// Converts the queue's oldest raw input event into a message (hit testing, activation, double
// clicks) and appends it to the cooked input; false when the event was dropped. Lock held on entry
// and return; released while messages are sent.
bool CookInput(Queue& queue, std::unique_lock<std::mutex>& lk);
// Activation of top-level windows, on the window's own thread's queue (its messages are sent to
// it). `how` is WA_ACTIVE or WA_CLICKACTIVE.
HWND ActivateWindow(HWND hwnd, WORD how);
void DeactivateWindow(HWND hwnd);
void SendPendingNcPaint(HWND hwnd);
void ActivateNextAfter(HWND leaving);  // `leaving` is hidden, minimized or going away
// Lock held. Whether a screen point is inside the window and its window region.
bool PointInWindowLocked(const Window* w, POINT screen);
bool PointInWindowRegionLocked(const Window* w, POINT windowPoint);
// The mouse and keyboard of the machine; the tests and the display inject through these.
struct HitResult {
    HWND hwnd = nullptr;
    LRESULT hit = HTNOWHERE;
};
// Hit testing as the mouse sees it: WM_NCHITTEST from the deepest window down, HTTRANSPARENT
// passing to the window beneath. Lock not held.
HitResult HitTestAt(POINT screen, DWORD threadId);
// Runs a modal tracking loop on the calling thread until the left button is released: each mouse
// position (screen) goes to `onMove`; other messages are dispatched. Returns the release point.
POINT TrackUntilButtonUp(HWND hwnd, const std::function<void(POINT)>& onMove);
// Painting's parts of DefWindowProc. Lock not held.
void RedrawNonClient(HWND hwnd, bool active);
void RedrawCaption(HWND hwnd);
LRESULT DefaultEraseBackground(HWND hwnd, HDC dc);
void PaintNonClient(HWND hwnd, HRGN update);
LRESULT DefaultControlColor(HDC dc, UINT msg);
// A line of text in the dialog font (captions, menus, the taskbar).
void DrawTextLine(HDC dc, int x, int y, const std::u16string& text);
// Menus' text width and painting.
int MeasureMenuText(const std::u16string& text);
void PaintMenuWindow(HWND hwnd);
// The shell's windows (the taskbar) handle their mouse events on the injecting thread.
void ShellMouseEvent(HWND shellWindow, const InputEvent& event);
// Procedures whose character set is known (classes and subclassing), for CallWindowProc.
void NoteProcCharset(WNDPROC proc, bool unicode);
bool ProcIsUnicode(WNDPROC proc, bool fallback);

}  // namespace pf::user
