// Window and thread timers on the machine clock. A timer belongs to the queue of the thread that
// set it; the queue makes WM_TIMER from it when nothing else is waiting, at most one at a time.
#include <algorithm>

#include "window_system.h"

namespace pf::user {

void DestroyWindowTimersLocked(HWND hwnd) {
    for (auto& [thread, queue] : Sys().queues) {
        auto& timers = queue->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                     timers.end());
        auto& posted = queue->posted;
        posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                     posted.end());
    }
}

}  // namespace pf::user

using namespace pf::user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    if (hwnd) {
        Window* w = WindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->threadId != CurrentThread()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    // Windows' bounds: shorter intervals run at the minimum, longer ones at the maximum.
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    Queue& q = CurrentQueueLocked();
    Timer* existing = nullptr;
    for (Timer& t : q.timers)
        if (t.hwnd == hwnd && t.id == id && (hwnd || id)) existing = &t;
    if (!existing) {
        if (!hwnd) {
            id = q.nextThreadTimer++;
            while (std::any_of(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; }))
                id = q.nextThreadTimer++;
        }
        q.timers.push_back(Timer{hwnd, id, 0, 0, nullptr});
        existing = &q.timers.back();
    }
    existing->period = pf::Ticks(elapse) * pf::kTicksPerMs;
    existing->due = Now() + existing->period;
    existing->proc = proc;
    WakeQueueLocked(q);  // a thread waiting in its loop recomputes its deadline
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    if (hwnd && !WindowLocked(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Queue& q = CurrentQueueLocked();
    auto it = std::find_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q.timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q.timers.erase(it);
    // A WM_TIMER already retrieved but not yet dispatched is simply dispatched; none is left queued.
    return TRUE;
}
