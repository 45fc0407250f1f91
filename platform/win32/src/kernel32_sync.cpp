// Events, waits, threads and time for user programs, all on the machine's scheduler and clock.
#include <map>
#include <vector>

#include "pf/dispatcher.h"
#include "pf/host_priority.h"
#include "pf/kernel.h"
#include "pf/machine_hooks.h"
#include "user_handles.h"
#include "winbase.h"

using pf::UserHandles;
using pf::UserObject;

namespace {

std::mutex g_exitLock;
std::map<pf::SimThread*, DWORD> g_exitCodes;

DISPATCHER_HEADER* Waitable(HANDLE handle) {
    UserObject object;
    if (!UserHandles::Instance().Get(handle, &object)) return nullptr;
    switch (object.kind) {
    case UserObject::Kind::Event: return &object.event->Header;
    case UserObject::Kind::Thread: return &object.thread->Header;
    case UserObject::Kind::File: return &object.file->file.Event.Header;
    }
    return nullptr;
}

DWORD WaitResult(NTSTATUS status) {
    if (status == STATUS_TIMEOUT) return WAIT_TIMEOUT;
    return DWORD(status);
}

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
    UserObject object;
    object.kind = UserObject::Kind::Event;
    object.event = std::make_shared<KEVENT>();
    KeInitializeEvent(object.event.get(), manualReset ? NotificationEvent : SynchronizationEvent,
                      initialState ? TRUE : FALSE);
    return UserHandles::Instance().Insert(object);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCSTR) {
    return CreateEventW(sa, manualReset, initialState, nullptr);
}

static PKEVENT EventHandle(HANDLE handle) {
    UserObject object;
    if (!UserHandles::Instance().Get(handle, &object) || object.kind != UserObject::Kind::Event) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object.event.get();
}

BOOL SetEvent(HANDLE handle) {
    PKEVENT event = EventHandle(handle);
    if (!event) return FALSE;
    KeSetEvent(event, 0, FALSE);
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    PKEVENT event = EventHandle(handle);
    if (!event) return FALSE;
    KeResetEvent(event);
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
        pf::SetLastWin32Error(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<DISPATCHER_HEADER*> objects;
    for (DWORD i = 0; i < count; ++i) {
        DISPATCHER_HEADER* h = Waitable(handles[i]);
        if (!h) {
            pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(h);
    }
    LONGLONG timeout = -LONGLONG(ms) * pf::kTicksPerMs;
    NTSTATUS status = pf::WaitForObjects(count, objects.data(), waitAll ? WaitAll : WaitAny,
                                         ms == INFINITE ? nullptr : &timeout,
                                         std::string(waitAll ? "WaitForMultipleObjects(all, " : "WaitForMultipleObjects(") +
                                             std::to_string(count) + " handles)");
    return WaitResult(status);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms) {
    DISPATCHER_HEADER* h = Waitable(handle);
    if (!h) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    LONGLONG timeout = -LONGLONG(ms) * pf::kTicksPerMs;
    return WaitResult(pf::WaitForObjects(1, &h, WaitAny, ms == INFINITE ? nullptr : &timeout, "WaitForSingleObject"));
}

void Sleep(DWORD ms) {
    LARGE_INTEGER interval;
    interval.QuadPart = -LONGLONG(ms) * pf::kTicksPerMs;
    KeDelayExecutionThread(UserMode, FALSE, &interval);
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                    LPDWORD threadId) {
    pf::SimThread* thread = pf::CurrentKernel().Sched().StartThread("user thread", false, [start, parameter] {
        DWORD code = 0;
        try {
            code = start(parameter);
        } catch (const pf::ThreadExit& exit) {
            code = DWORD(exit.status);
        }
        pf::RunThreadEndHooks(GetCurrentThreadId());  // its windows go with it
        std::lock_guard lk(g_exitLock);
        g_exitCodes[pf::Scheduler::Current()] = code;
    });
    UserObject object;
    object.kind = UserObject::Kind::Thread;
    object.thread = thread;
    if (threadId) *threadId = DWORD(reinterpret_cast<ULONG_PTR>(thread) >> 4);
    return UserHandles::Instance().Insert(object);
}

void ExitThread(DWORD code) { throw pf::ThreadExit{NTSTATUS(code)}; }

BOOL GetExitCodeThread(HANDLE handle, LPDWORD code) {
    UserObject object;
    if (!UserHandles::Instance().Get(handle, &object) || object.kind != UserObject::Kind::Thread) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lk(g_exitLock);
    auto it = g_exitCodes.find(object.thread);
    *code = it == g_exitCodes.end() ? STILL_ACTIVE : it->second;
    return TRUE;
}

DWORD GetCurrentThreadId() { return DWORD(reinterpret_cast<ULONG_PTR>(pf::Scheduler::Current()) >> 4); }

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

static pf::SimThread* ThreadOf(HANDLE handle) {
    if (handle == GetCurrentThread()) return pf::Scheduler::Current();
    UserObject object;
    if (!UserHandles::Instance().Get(handle, &object) || object.kind != UserObject::Kind::Thread) return nullptr;
    return object.thread;
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
    pf::SimThread* thread = ThreadOf(handle);
    if (!thread) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Priorities of a normal-class process: base 8 plus the relative value; time-critical is 15.
    thread->priority = priority == THREAD_PRIORITY_TIME_CRITICAL ? 15 : 8 + priority;
    pf::ApplyHostPriority(thread);  // time-critical runs SCHED_FIFO (or nice -20) on the real-time clock
    return TRUE;
}

int GetThreadPriority(HANDLE handle) {
    pf::SimThread* thread = ThreadOf(handle);
    if (!thread) return 0x7FFFFFFF;
    return thread->priority == 15 ? THREAD_PRIORITY_TIME_CRITICAL : thread->priority - 8;
}

DWORD GetTickCount() { return DWORD(pf::CurrentKernel().Sched().Now() / pf::kTicksPerMs); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    counter->QuadPart = pf::CurrentKernel().Sched().Now();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = pf::kTicksPerSecond;
    return TRUE;
}
