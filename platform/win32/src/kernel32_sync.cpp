// Events, mutexes, semaphores, waits, threads and time for user programs, all on the machine's
// scheduler and clock. Named events, mutexes and semaphores live in one namespace of the machine.
#include <map>
#include <vector>

#include "pf/ansi.h"
#include "pf/dispatcher.h"
#include "pf/host_priority.h"
#include "pf/kernel.h"
#include "pf/machine_hooks.h"
#include "pf/user_wait.h"
#include "process_table.h"
#include "user_handles.h"
#include "winbase.h"

using pf::UserHandles;
using pf::UserObject;

namespace pf {

// A named object's entry in the namespace; the handles of the object hold it, and the name goes
// with the last of them.
struct NamedObject {
    // Key under which this object sits in the namespace, already stripped of any "Global\" or
    // "Local\" prefix; the destructor looks itself up by it.
    std::u16string name;
    UserObject object;  // the kind and the object the name stands for
    // Runs when the last UserObject copy holding this entry (one per open handle) goes away, and
    // drops the name from the namespace then.
    ~NamedObject();
};

namespace {

// Guards g_exitCodes, which thread bodies write as they finish and GetExitCodeThread reads.
std::mutex g_exitLock;
// Exit code of each finished user thread, keyed by its scheduler thread; a thread with no entry is
// reported as STILL_ACTIVE.
std::map<pf::SimThread*, DWORD> g_exitCodes;

// The map holds weak_ptrs, so a name never keeps its object alive; an entry's pointer expires once
// every handle holding that NamedObject is gone.
struct Namespace {
    std::mutex lock;
    std::map<std::u16string, std::weak_ptr<NamedObject>> names;
};

// Function-local static, built on first use, shared by every create, open, destructor and reset.
Namespace& Names() {
    static Namespace names;
    return names;
}

// A status that is not a time-out passes through as its number, so STATUS_WAIT_0 + n comes back as
// WAIT_OBJECT_0 + n.
DWORD WaitResult(NTSTATUS status) {
    if (status == STATUS_TIMEOUT) return WAIT_TIMEOUT;
    return DWORD(status);
}

// "Global\X" and "Local\X" are X: the machine has one session.
std::u16string NamespaceName(std::u16string name) {
    // Only the first matching prefix is stripped, once: "Global\Local\X" becomes "Local\X", which
    // CreateNamed then rejects for its backslash.
    for (const std::u16string prefix : {u"Global\\", u"Local\\"})
        if (name.starts_with(prefix)) return name.substr(prefix.size());
    return name;
}

// Gives a handle to the object called `name`, made by `make` when the name is new. A name of an
// object of another kind is ERROR_INVALID_HANDLE, as in Windows.
HANDLE CreateNamed(LPCWSTR name, UserObject::Kind kind, UserObject (*make)(LONG, LONG), LONG a, LONG b) {
    // A null or empty name makes an anonymous object that never enters the namespace, so nobody
    // can open it by name.
    if (!name || !*name) {
        SetLastWin32Error(ERROR_SUCCESS);
        return UserHandles::Instance().Insert(make(a, b));
    }
    const std::u16string key = NamespaceName(name);
    // The limit applies after the prefix is stripped, so "Global\" followed by 259 characters is
    // accepted.
    if (key.size() >= 260) {
        SetLastWin32Error(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    // Any backslash left after stripping, as in "Session\1\X", names a path this flat namespace
    // does not have.
    if (key.find(u'\\') != std::u16string::npos) {
        SetLastWin32Error(ERROR_BAD_PATHNAME);
        return nullptr;
    }
    UserObject object;
    DWORD error = ERROR_SUCCESS;
    {
        Namespace& ns = Names();
        std::lock_guard lk(ns.lock);
        // operator[] inserts an empty weak_ptr for a new key, so lock() yields null and the else
        // branch fills the slot; an expired entry is replaced the same way.
        if (auto existing = ns.names[key].lock()) {
            if (existing->object.kind != kind) {
                SetLastWin32Error(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            // The copy shares the kernel object through its shared_ptr, and object.name keeps the
            // entry, and so the name, alive for as long as this handle.
            object = existing->object;
            object.name = existing;
            // Like CreateEvent and friends, this is a success that still returns a usable handle;
            // callers read GetLastError to see that the object already existed.
            error = ERROR_ALREADY_EXISTS;
        } else {
            auto entry = std::make_shared<NamedObject>();
            entry->name = key;
            // make runs while the namespace lock is held, so two threads creating the same new
            // name end up with a single object.
            entry->object = make(a, b);
            ns.names[key] = entry;
            object = entry->object;
            object.name = entry;
        }
    }
    // The last error is set only after Insert returns, so the value the caller sees is the one
    // chosen above.
    HANDLE handle = UserHandles::Instance().Insert(object);
    SetLastWin32Error(error);
    return handle;
}

HANDLE OpenNamed(LPCWSTR name, UserObject::Kind kind) {
    // Unlike CreateNamed, a null name is an error here; an empty name fails with
    // ERROR_FILE_NOT_FOUND, because CreateNamed never stores one.
    if (!name) {
        SetLastWin32Error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    UserObject object;
    {
        Namespace& ns = Names();
        std::lock_guard lk(ns.lock);
        auto it = ns.names.find(NamespaceName(name));
        // An entry can exist but be expired while its NamedObject destructor waits for this lock;
        // that case counts as not found.
        auto existing = it == ns.names.end() ? nullptr : it->second.lock();
        if (!existing) {
            SetLastWin32Error(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        if (existing->object.kind != kind) {
            SetLastWin32Error(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        object = existing->object;
        object.name = existing;
    }
    SetLastWin32Error(ERROR_SUCCESS);
    return UserHandles::Instance().Insert(object);
}

// A nonzero manualReset gives a NotificationEvent, which stays signalled until reset and releases
// every waiter; zero gives a SynchronizationEvent, which resets as it releases one waiter.
UserObject MakeEvent(LONG manualReset, LONG initialState) {
    UserObject object;
    object.kind = UserObject::Kind::Event;
    object.event = std::make_shared<KEVENT>();
    KeInitializeEvent(object.event.get(), manualReset ? NotificationEvent : SynchronizationEvent,
                      initialState ? TRUE : FALSE);
    return object;
}

// The unnamed second parameter is there only to match the make signature that CreateNamed takes.
UserObject MakeMutex(LONG initialOwner, LONG) {
    UserObject object;
    object.kind = UserObject::Kind::Mutex;
    object.mutex = std::make_shared<KMUTEX>();
    // The mutex starts unowned and signalled.
    KeInitializeMutex(object.mutex.get(), 0);
    if (initialOwner) {  // nobody else sees it yet
        // Writing the state directly makes the creator owner once (signal state 0) without going
        // through a wait.
        object.mutex->Header.SignalState = 0;
        object.mutex->OwnerThread = Scheduler::Current();
    }
    return object;
}

// CreateSemaphoreW has already checked 0 <= initial <= maximum with maximum > 0, so the counts
// reach KeInitializeSemaphore valid.
UserObject MakeSemaphore(LONG initial, LONG maximum) {
    UserObject object;
    object.kind = UserObject::Kind::Semaphore;
    object.semaphore = std::make_shared<KSEMAPHORE>();
    KeInitializeSemaphore(object.semaphore.get(), initial, maximum);
    return object;
}

// An unknown handle and a handle of another kind both fail with ERROR_INVALID_HANDLE; on success
// the caller's copy holds shared references to the kernel object.
bool ObjectOf(HANDLE handle, UserObject::Kind kind, UserObject* object) {
    if (UserHandles::Instance().Get(handle, object) && object->kind == kind) return true;
    SetLastWin32Error(ERROR_INVALID_HANDLE);
    return false;
}

}  // namespace

// Existing handles keep their objects; their later NamedObject destructors find either no entry or
// a live entry that they leave alone.
void ResetNamespace() {
    Namespace& ns = Names();
    std::lock_guard lk(ns.lock);
    ns.names.clear();
}

// The entry is erased only if expired, because CreateNamed may already have put a new live object
// under the same name while this destructor waited for the lock.
NamedObject::~NamedObject() {
    Namespace& ns = Names();
    std::lock_guard lk(ns.lock);
    auto it = ns.names.find(name);
    if (it != ns.names.end() && it->second.expired()) ns.names.erase(it);
}

// Shared by WaitForSingleObject and WaitForMultipleObjects; throws ThreadExit rather than
// returning when the wait ends because the process is terminating.
DWORD UserWait(ULONG count, DISPATCHER_HEADER* const* objects, bool waitAll, DWORD ms, const std::string& what) {
    Process& process = CurrentProcess();
    // The thread that is itself ending the process must not be thrown out by the termination it is
    // carrying out.
    const bool endable = !ThreadIsEndingItsProcess();
    // A process already terminating ends the thread before it waits at all, with the process's
    // exit code as the thread's status.
    if (endable && process.terminating.Header.SignalState > 0) throw ThreadExit{NTSTATUS(process.exitCode.load())};
    std::vector<DISPATCHER_HEADER*> list(objects, objects + count);
    // A wait-any also waits for the process's termination; a wait-all ends at its time-out or
    // with its objects only.
    const bool watch = endable && !waitAll && count < MAXIMUM_WAIT_OBJECTS;
    if (watch) list.push_back(&process.terminating.Header);
    // A negative value is a relative time: 5 ms becomes -5 * kTicksPerMs; for INFINITE the value
    // is computed but not passed.
    LONGLONG timeout = -LONGLONG(ms) * kTicksPerMs;
    NTSTATUS status = WaitForObjects(ULONG(list.size()), list.data(), waitAll ? WaitAll : WaitAny,
                                     ms == INFINITE ? nullptr : &timeout, what);
    if (watch && status == STATUS_WAIT_0 + NTSTATUS(count)) throw ThreadExit{NTSTATUS(process.exitCode.load())};
    return WaitResult(status);
}

}  // namespace pf

// Security attributes are ignored.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    return pf::CreateNamed(name, UserObject::Kind::Event, pf::MakeEvent, manualReset, initialState);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCSTR name) {
    // A null ANSI name stays null, so the object stays anonymous; wide must outlive the call
    // because its c_str() is passed on.
    const std::u16string wide = pf::AnsiToWide(name ? name : "");
    return CreateEventW(sa, manualReset, initialState, name ? wide.c_str() : nullptr);
}

// Access mask and inheritance are ignored; only the name and kind decide the result.
HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) { return pf::OpenNamed(name, UserObject::Kind::Event); }

// On failure ObjectOf has already set ERROR_INVALID_HANDLE, so the callers only return FALSE.
static PKEVENT EventHandle(HANDLE handle) {
    UserObject object;
    return pf::ObjectOf(handle, UserObject::Kind::Event, &object) ? object.event.get() : nullptr;
}

BOOL SetEvent(HANDLE handle) {
    PKEVENT event = EventHandle(handle);
    if (!event) return FALSE;
    // Increment 0 and Wait FALSE: no priority boost, and no wait follows this call.
    KeSetEvent(event, 0, FALSE);
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    PKEVENT event = EventHandle(handle);
    if (!event) return FALSE;
    KeResetEvent(event);
    return TRUE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    return pf::CreateNamed(name, UserObject::Kind::Mutex, pf::MakeMutex, initialOwner, 0);
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCSTR name) {
    const std::u16string wide = pf::AnsiToWide(name ? name : "");
    return CreateMutexW(sa, initialOwner, name ? wide.c_str() : nullptr);
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) { return pf::OpenNamed(name, UserObject::Kind::Mutex); }

// Unlike KeReleaseMutex itself, this checks the owner first, so a thread that does not own the
// mutex gets ERROR_NOT_OWNER and the mutex is left as it was.
BOOL ReleaseMutex(HANDLE handle) {
    UserObject object;
    if (!pf::ObjectOf(handle, UserObject::Kind::Mutex, &object)) return FALSE;
    {
        // OwnerThread is read under the scheduler lock, which orders the read against waits that
        // change the owner.
        std::lock_guard lk(pf::CurrentKernel().Sched().Lock());
        if (object.mutex->OwnerThread != pf::Scheduler::Current()) {
            pf::SetLastWin32Error(ERROR_NOT_OWNER);
            return FALSE;
        }
    }
    KeReleaseMutex(object.mutex.get(), FALSE);
    return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
    // Example: (0, 1) and (1, 1) pass, while (2, 1) and (0, 0) fail. The check runs before any
    // lookup, so opening an existing name with bad counts also fails.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        pf::SetLastWin32Error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pf::CreateNamed(name, UserObject::Kind::Semaphore, pf::MakeSemaphore, initialCount, maximumCount);
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES sa, LONG initialCount, LONG maximumCount, LPCSTR name) {
    const std::u16string wide = pf::AnsiToWide(name ? name : "");
    return CreateSemaphoreW(sa, initialCount, maximumCount, name ? wide.c_str() : nullptr);
}

HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name) { return pf::OpenNamed(name, UserObject::Kind::Semaphore); }

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LPLONG previousCount) {
    UserObject object;
    if (!pf::ObjectOf(handle, UserObject::Kind::Semaphore, &object)) return FALSE;
    // A zero or negative count is rejected before the state is touched.
    if (releaseCount <= 0) {
        pf::SetLastWin32Error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard lk(pf::CurrentKernel().Sched().Lock());
        // Example: with a Limit of 3 and a count of 2, releasing 2 would reach 4, so the call
        // fails and the count stays 2.
        if (object.semaphore->Header.SignalState + releaseCount > object.semaphore->Limit) {
            pf::SetLastWin32Error(ERROR_TOO_MANY_POSTS);
            return FALSE;
        }
    }
    // KeReleaseSemaphore returns the count as it was before the release, which is what
    // previousCount reports.
    const LONG previous = KeReleaseSemaphore(object.semaphore.get(), 0, releaseCount, FALSE);
    if (previousCount) *previousCount = previous;
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
    // 0 handles or more than MAXIMUM_WAIT_OBJECTS fail without waiting.
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
        pf::SetLastWin32Error(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<DISPATCHER_HEADER*> objects;
    for (DWORD i = 0; i < count; ++i) {
        UserObject object;
        // Every handle is resolved before the wait begins; one bad or unwaitable handle fails the
        // whole call and nothing is waited on.
        DISPATCHER_HEADER* h = UserHandles::Instance().Get(handles[i], &object) ? object.Waitable() : nullptr;
        if (!h) {
            pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(h);
    }
    // The text only labels the wait for the scheduler, e.g. "WaitForMultipleObjects(all, 3
    // handles)".
    return pf::UserWait(count, objects.data(), waitAll, ms,
                        std::string(waitAll ? "WaitForMultipleObjects(all, " : "WaitForMultipleObjects(") +
                            std::to_string(count) + " handles)");
}

// Returns null, with ERROR_INVALID_HANDLE set, for unknown handles and for objects whose
// Waitable() gives none.
DISPATCHER_HEADER* pf::WaitableOf(HANDLE handle) {
    UserObject object;
    DISPATCHER_HEADER* h = UserHandles::Instance().Get(handle, &object) ? object.Waitable() : nullptr;
    if (!h) pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
    return h;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms) {
    DISPATCHER_HEADER* h = pf::WaitableOf(handle);
    if (!h) return WAIT_FAILED;
    // A single wait is a wait-any on one object, so it also ends if the process terminates.
    return pf::UserWait(1, &h, false, ms, "WaitForSingleObject");
}

void Sleep(DWORD ms) {
    pf::Process& process = pf::CurrentProcess();
    // The thread ending the process delays plainly, because waiting on the termination object
    // could end its sleep early.
    if (pf::ThreadIsEndingItsProcess()) {
        LARGE_INTEGER interval;
        interval.QuadPart = -LONGLONG(ms) * pf::kTicksPerMs;
        KeDelayExecutionThread(UserMode, FALSE, &interval);
        return;
    }
    // Sleeping is waiting for the process's end, with the time-out.
    DISPATCHER_HEADER* none = &process.terminating.Header;
    LONGLONG timeout = -LONGLONG(ms) * pf::kTicksPerMs;
    // STATUS_WAIT_0 means the termination object was signalled, so the thread exits; a time-out is
    // the normal way back. Sleep(0) returns at once unless the process is ending.
    if (pf::WaitForObjects(1, &none, WaitAny, ms == INFINITE ? nullptr : &timeout, "Sleep") == STATUS_WAIT_0)
        throw pf::ThreadExit{NTSTATUS(process.exitCode.load())};
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD,
                    LPDWORD threadId) {
    std::shared_ptr<pf::Process> process = pf::CurrentProcessShared();
    // A process that is terminating gets no new threads.
    if (process->program && process->terminating.Header.SignalState > 0) {
        pf::SetLastWin32Error(ERROR_ACCESS_DENIED);  // the process is ending
        return nullptr;
    }
    // The lambda captures the shared_ptr, which keeps the Process alive for as long as the thread
    // runs, even after every handle to it is gone.
    pf::SimThread* thread = pf::CurrentKernel().Sched().StartThread("user thread", false, [start, parameter, process] {
        pf::JoinProcess(process);
        DWORD code = 0;
        // ThreadExit, thrown by ExitThread or by a wait on a terminating process, supplies the
        // exit code. Other exceptions fail the whole process when it has a program, and are
        // rethrown otherwise.
        try {
            code = start(parameter);
        } catch (const pf::ThreadExit& exit) {
            code = DWORD(exit.status);
        } catch (const pf::ProgramFailure& failure) {
            if (!process->program) throw;
            pf::FailProcess(*process, "a layer check failed: " + failure.message, DWORD(STATUS_ASSERTION_FAILURE));
            code = DWORD(STATUS_ASSERTION_FAILURE);
        } catch (const std::exception& e) {
            if (!process->program) throw;
            pf::FailProcess(*process, std::string("an unhandled C++ exception: ") + e.what(), pf::kCppExceptionCode);
            code = pf::kCppExceptionCode;
        }
        pf::RunThreadEndHooks(GetCurrentThreadId());  // its windows go with it
        pf::LeaveProcess();
        // The code is stored last, after the end hooks and LeaveProcess, so GetExitCodeThread
        // reports STILL_ACTIVE until that cleanup is done.
        std::lock_guard lk(pf::g_exitLock);
        pf::g_exitCodes[pf::Scheduler::Current()] = code;
    });
    pf::AddProcessThread(*process, thread);
    UserObject object;
    object.kind = UserObject::Kind::Thread;
    object.thread = thread;
    // Same formula as GetCurrentThreadId, so the creator and the thread see one id. Example: a
    // SimThread at 0x1230 has id 0x123.
    if (threadId) *threadId = DWORD(reinterpret_cast<ULONG_PTR>(thread) >> 4);
    return UserHandles::Instance().Insert(object);
}

// The throw unwinds to the catch in the thread body that CreateThread set up, which records the
// code.
void ExitThread(DWORD code) { throw pf::ThreadExit{NTSTATUS(code)}; }

// A thread that returned 259 cannot be told apart from one still running, since that is the value
// of STILL_ACTIVE.
BOOL GetExitCodeThread(HANDLE handle, LPDWORD code) {
    UserObject object;
    if (!pf::ObjectOf(handle, UserObject::Kind::Thread, &object)) return FALSE;
    std::lock_guard lk(pf::g_exitLock);
    auto it = pf::g_exitCodes.find(object.thread);
    *code = it == pf::g_exitCodes.end() ? STILL_ACTIVE : it->second;
    return TRUE;
}

DWORD GetCurrentThreadId() { return DWORD(reinterpret_cast<ULONG_PTR>(pf::Scheduler::Current()) >> 4); }

// The pseudo-handle value -2, which ThreadOf maps to the calling thread without a table lookup.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

// Sets no error itself; each caller decides how to report a null result.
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
    // 0x7FFFFFFF is THREAD_PRIORITY_ERROR_RETURN.
    if (!thread) return 0x7FFFFFFF;
    // Inverse of SetThreadPriority: 15 reads back as time-critical, and any other value as its
    // offset from 8.
    return thread->priority == 15 ? THREAD_PRIORITY_TIME_CRITICAL : thread->priority - 8;
}

// On the clock tick it counts 15.625 ms steps of the ticks, whatever the timer resolution; a
// machine without the tick counts its clock's milliseconds.
DWORD GetTickCount() {
    pf::Scheduler& scheduler = pf::CurrentKernel().Sched();
    std::lock_guard lk(scheduler.Lock());
    const pf::Ticks last = scheduler.TickTimeLocked();
    // If the next tick found at or after last + 1 is last + 1 itself, the machine is treated as
    // having no periodic tick, and plain milliseconds are counted.
    if (scheduler.NextTickLocked(last + 1) == last + 1) return DWORD(last / pf::kTicksPerMs);  // no tick
    // Rounds down to whole increments. Example: 40 ms of ticks is 2 increments of 15.625 ms, which
    // gives 31 ms.
    const pf::Ticks ticks = last / pf::Scheduler::kMaximumIncrement;
    return DWORD(ticks * pf::Scheduler::kMaximumIncrement / pf::kTicksPerMs);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    // The counter is the scheduler's clock in ticks; divided by the frequency below, it gives
    // seconds of machine time.
    counter->QuadPart = pf::CurrentKernel().Sched().Now();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = pf::kTicksPerSecond;
    return TRUE;
}
