// The window system's state of the running machine, and the small helpers every part uses.
#include "window_system.h"

#include <algorithm>

#include "classes.h"
#include "dbt.h"
#include "pf/machine_hooks.h"
#include "pf/user_class_providers.h"
#include "pf/kernel.h"
#include "pf/process_hooks.h"
#include "pf/user_wait.h"
#include "system_tables.h"
#include "winbase.h"

namespace pf::user {

namespace {

// These are declared ahead so that Sys can register them as hooks before they are defined.
void DestroyProcessWindows(DWORD processId);
void DestroyThreadWindows(DWORD threadId);
void BroadcastDeviceNodesChanged();
void DropDesktop();

// Holds the single WindowSystem. Its lock guards creating and dropping the system and the provider
// list, apart from sys.lock inside the system.
struct Holder {
    std::recursive_mutex lock;  // the new desktop's own windows are made while it is held
    std::unique_ptr<WindowSystem> system;
};

Holder& TheHolder() {
    static Holder holder;
    return holder;
}

// Under the holder's lock.
std::vector<ClassProvider>& Providers() {
    static std::vector<ClassProvider> providers;
    return providers;
}

}  // namespace

// The cursor starts in the middle of the default screen, at 512, 384.
WindowSystem::WindowSystem() {
    LoadDefaultMetrics(metrics);
    cursor = {metrics[SM_CXSCREEN] / 2, metrics[SM_CYSCREEN] / 2};
}

WindowSystem::~WindowSystem() = default;

// The system and its hooks are created on a call that finds no system, so they are made again
// after DropDesktop. Hook order matters: a process's windows go before its classes and queues, and
// a thread's windows before its queue. The provider list is copied before the loop, so a provider
// that registers or unregisters providers does not disturb the iteration.
WindowSystem& Sys() {
    Holder& holder = TheHolder();
    std::lock_guard guard(holder.lock);
    if (!holder.system) {
        holder.system = std::make_unique<WindowSystem>();
        RegisterProcessEndHook(DestroyProcessWindows);
        RegisterProcessEndHook(DropProcessClasses);  // after its windows
        RegisterProcessEndHook(DropProcessQueues);   // after its windows too
        RegisterDeviceNodesChangedHook(BroadcastDeviceNodesChanged);
        RegisterMachineStopHook(DropDesktop);
        RegisterThreadEndHook(DestroyThreadWindows);
        RegisterThreadEndHook(DropThreadQueue);  // after its windows
        CreateDesktopWindowsLocked(*holder.system);
        // The lock is recursive: the providers' registrations find this desktop.
        SystemClassRegistration systemClasses;
        for (ClassProvider provider : std::vector<ClassProvider>(Providers())) provider();
    }
    return *holder.system;
}

// A provider already in the list is ignored. When a desktop already exists, a new provider runs at
// once rather than waiting for the next desktop.
void RegisterClassProvider(ClassProvider provider) {
    Holder& holder = TheHolder();
    std::lock_guard guard(holder.lock);
    auto& providers = Providers();
    if (std::find(providers.begin(), providers.end(), provider) != providers.end()) return;
    providers.push_back(provider);
    if (holder.system) {
        SystemClassRegistration systemClasses;
        provider();
    }
}

// Only the list changes: the provider will not run for a desktop made later.
void UnregisterClassProvider(ClassProvider provider) {
    Holder& holder = TheHolder();
    std::lock_guard guard(holder.lock);
    std::erase(Providers(), provider);
}

namespace {

// Only top-level windows under the desktop are checked. The handles are collected under the lock,
// and DestroyWindow runs after it has been released.
void DestroyProcessWindows(DWORD processId) {
    std::vector<HWND> doomed;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        Window* desktop = WindowLocked(sys.desktop);
        for (HWND top : desktop->children) {
            Window* w = WindowLocked(top);
            if (w && w->processId == processId) doomed.push_back(top);
        }
    }
    for (HWND hwnd : doomed) DestroyWindow(hwnd);
}

// A thread that ends takes its windows with it, as on Windows.
void DestroyThreadWindows(DWORD threadId) {
    std::vector<HWND> doomed;
    // The holder is read directly instead of calling Sys, so a thread that ends while there is no
    // desktop does not create one.
    WindowSystem* system;
    {
        Holder& holder = TheHolder();
        std::lock_guard guard(holder.lock);
        system = holder.system.get();
    }
    if (!system) return;  // no desktop: no window
    {
        WindowSystem& sys = *system;
        std::lock_guard lk(sys.lock);
        for (HWND top : WindowLocked(sys.desktop)->children)
            if (WindowLocked(top)->threadId == threadId) doomed.push_back(top);
        // Message-only windows hang under messageRoot, so they are searched as well.
        for (HWND top : WindowLocked(sys.messageRoot)->children)
            if (WindowLocked(top)->threadId == threadId) doomed.push_back(top);
    }
    // IsWindow is checked again because an earlier DestroyWindow may already have removed a later
    // handle in the list.
    for (HWND hwnd : doomed)
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

// The machine stopped: its desktop goes, without a message to anyone (every program thread has
// ended); the next machine gets a new one.
void DropDesktop() {
    Holder& holder = TheHolder();
    std::lock_guard guard(holder.lock);
    if (!holder.system) return;
    // The next Sys call builds a new system and registers the hooks again.
    holder.system.reset();
}

// Targets are collected under the lock, and the messages are sent after it has been released.
void BroadcastDeviceNodesChanged() {
    std::vector<HWND> tops;
    {
        WindowSystem& sys = Sys();
        std::lock_guard lk(sys.lock);
        for (HWND top : WindowLocked(sys.desktop)->children) {
            Window* w = WindowLocked(top);
            if (w && w->threadId != 0) tops.push_back(top);
        }
    }
    // Every top-level window, hidden ones too; a window of another thread handles it in its own loop.
    for (HWND hwnd : tops) SendNotifyMessageW(hwnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
}

}  // namespace

// No lock is taken here; callers hold sys.lock. An unknown handle gives null.
Window* WindowLocked(HWND hwnd) {
    WindowSystem& sys = Sys();
    auto it = sys.windows.find(hwnd);
    return it == sys.windows.end() ? nullptr : it->second.get();
}

// The queue is created on the first use of a thread id, with a SynchronizationEvent that starts
// unsignaled, so each KeSetEvent releases one wait and then resets.
Queue& QueueLocked(DWORD threadId) {
    WindowSystem& sys = Sys();
    std::unique_ptr<Queue>& queue = sys.queues[threadId];
    if (!queue) {
        queue = std::make_unique<Queue>();
        queue->threadId = threadId;
        queue->wake = std::make_unique<KEVENT>();
        KeInitializeEvent(queue->wake.get(), SynchronizationEvent, FALSE);
    }
    return *queue;
}

// The calling process is recorded on the queue each time, and WakeQueueLocked uses it to note
// input for that process.
Queue& CurrentQueueLocked() {
    Queue& queue = QueueLocked(CurrentThread());
    queue.processId = CurrentProcess();
    return queue;
}

// Input is noted for the owning process only when one has been recorded; the event is set either
// way.
void WakeQueueLocked(Queue& queue) {
    if (queue.processId) NoteInputArrivedLocked(queue.processId);
    KeSetEvent(queue.wake.get(), 0, FALSE);
}

// Waits on the queue's single event for at most ms; because the event is auto-reset, this wait
// consumes the wake.
void WaitForQueue(Queue& queue, DWORD ms) {
    DISPATCHER_HEADER* header = &queue.wake->Header;
    pf::UserWait(1, &header, false, ms, "the thread's message queue");
}

bool IsTopLevelLocked(const Window* w) { return w->parent == Sys().desktop; }

// Climbs parents until it reaches one whose parent is the desktop, the message root or nothing. A
// window with no parent is its own top level, and an unknown handle gives null.
HWND TopLevelOfLocked(HWND hwnd) {
    WindowSystem& sys = Sys();
    Window* w = WindowLocked(hwnd);
    while (w && w->parent && w->parent != sys.desktop && w->parent != sys.messageRoot) w = WindowLocked(w->parent);
    return w ? w->hwnd : nullptr;
}

// Rects are kept relative to the parent's client area, so every ancestor's client origin is added
// to the window's own. Example: a client at 4,23 inside a parent whose client starts at 10,40, on
// a root with no parent, gives 14,63.
POINT ClientOriginOnScreenLocked(const Window* w) {
    POINT origin{w->client.left, w->client.top};
    for (Window* p = WindowLocked(w->parent); p; p = WindowLocked(p->parent)) {
        origin.x += p->client.left;
        origin.y += p->client.top;
    }
    return origin;
}

static POINT ParentOriginLocked(const Window* w) {
    Window* parent = WindowLocked(w->parent);
    return parent ? ClientOriginOnScreenLocked(parent) : POINT{0, 0};
}

// The parent-relative rect is shifted by the parent's client origin on screen; a window with no
// known parent keeps its rect as is.
RECT WindowRectOnScreenLocked(const Window* w) {
    POINT o = ParentOriginLocked(w);
    return {w->rect.left + o.x, w->rect.top + o.y, w->rect.right + o.x, w->rect.bottom + o.y};
}

RECT ClientRectOnScreenLocked(const Window* w) {
    POINT o = ParentOriginLocked(w);
    return {w->client.left + o.x, w->client.top + o.y, w->client.right + o.x, w->client.bottom + o.y};
}

// Every window up to the desktop must have WS_VISIBLE, and the desktop's own style is not checked.
// A chain that ends without reaching the desktop, such as a message-only window, is not visible.
bool IsVisibleLocked(const Window* w) {
    WindowSystem& sys = Sys();
    for (; w && w->hwnd != sys.desktop; w = WindowLocked(w->parent))
        if (!(w->style & WS_VISIBLE)) return false;
    return w != nullptr;
}

DWORD CurrentThread() { return GetCurrentThreadId(); }
DWORD CurrentProcess() { return GetCurrentProcessId(); }
// Now is in scheduler ticks. NowMs divides by kTicksPerMs and wraps to 32 bits, like a millisecond
// counter.
Ticks Now() { return CurrentKernel().Sched().Now(); }
DWORD NowMs() { return DWORD(Now() / kTicksPerMs); }

// Code page 1252 for the 8-bit calls: Latin-1 with the printable block at 0x80-0x9F.
namespace {
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace

// Bytes 0x80 through 0x9F are looked up in the table at index c - 0x80, and every other byte
// becomes the code unit of the same value. A null text gives an empty string.
std::u16string Widen(LPCSTR text) {
    std::u16string out;
    if (!text) return out;
    for (; *text; ++text) {
        unsigned char c = static_cast<unsigned char>(*text);
        out += c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c);
    }
    return out;
}

// Units below 0x80 and from 0xA0 to 0xFF pass through unchanged. Any other unit is searched for in
// the table and becomes 0x80 plus its index, or '?' when it is not found.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            out += char(c);
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == c) mapped = char(0x80 + i);
        out += mapped;
    }
    return out;
}

// Shifts a to z and 0xE0 through 0xFE down by 0x20, skipping 0xF7. 0xFF and every unit above it
// stay as they are.
std::u16string Upper(std::u16string text) {
    for (char16_t& c : text)
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = char16_t(c - 0x20);
    return text;
}

}  // namespace pf::user
