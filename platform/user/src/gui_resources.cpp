// The window system's and GDI's counts of a process (pf/gui_resources.h).
#include "pf/gui_resources.h"

#include <algorithm>

#include "pf/gdi_control.h"
#include "pf/process_counts.h"
#include "pf/registry_handles.h"
#include "window_system.h"
#include "winbase.h"
#include "winerror.h"

namespace pf::user {

// Every window whose processId matches is counted, at any depth.
std::size_t WindowCountOf(DWORD processId) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return std::size_t(std::count_if(sys.windows.begin(), sys.windows.end(),
                                     [&](const auto& entry) { return entry.second->processId == processId; }));
}

// Timers are summed over the message queues whose processId matches.
std::size_t TimerCountOf(DWORD processId) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    std::size_t n = 0;
    for (const auto& [thread, queue] : sys.queues)
        if (queue->processId == processId) n += queue->timers.size();
    return n;
}

// All queues are counted, whatever process owns them.
std::size_t QueueCount() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return sys.queues.size();
}

std::size_t MenuCount() {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return sys.menus.size();
}

namespace {
// A tray icon counts only while its window is still in the window table; icons of unknown windows
// are never counted.
std::size_t TrayIconsOf(DWORD processId) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return std::size_t(std::count_if(sys.tray.begin(), sys.tray.end(), [&](const TrayIcon& icon) {
        auto it = sys.windows.find(icon.hwnd);
        return it != sys.windows.end() && it->second->processId == processId;
    }));
}
}  // namespace

}  // namespace pf::user

DWORD GetGuiResources(HANDLE process, DWORD flags) {
    // The current-process pseudo handle is resolved directly, and an id of 0 means the handle
    // named no process.
    const DWORD id = process == GetCurrentProcess() ? GetCurrentProcessId() : GetProcessId(process);
    if (id == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (flags) {
    case GR_GDIOBJECTS:
        return pf::gdi::LiveObjectsOf(id);
    case GR_USEROBJECTS:
        // User objects are the process's windows plus its tray icons.
        return DWORD(pf::user::WindowCountOf(id) + pf::user::TrayIconsOf(id));
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

namespace pf {

// Each count takes its own lock, so the snapshot is not taken atomically. The registry-key, menu,
// icon and heap figures are not filtered by processId.
ProcessCounts CountsOf(DWORD processId) {
    ProcessCounts c;
    c.windows = user::WindowCountOf(processId);
    c.gdiObjects = gdi::LiveObjectsOf(processId);
    c.userObjects = c.windows + user::TrayIconsOf(processId);
    c.handles = HandleCountOf(processId);
    c.registryKeys = OpenRegistryKeyCount();
    c.menus = user::MenuCount();
    c.icons = gdi::LiveIcons();
    c.timers = user::TimerCountOf(processId);
    c.heapBytes = HostHeapBytes();
    return c;
}

}  // namespace pf
