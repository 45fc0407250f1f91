// Kernel core: IRQL, spin locks, dispatcher objects (events, mutexes, semaphores, timers, threads),
// DPCs, waits, time and bug-checks.
#pragma once

#include "ntdef.h"
#include "ntstatus.h"

using KIRQL = UCHAR;
using PKIRQL = KIRQL*;

// IRQL levels. PASSIVE_LEVEL and LOW_LEVEL are both 0. Code between APC_LEVEL and PROFILE_LEVEL is
// not given a name here.
#define PASSIVE_LEVEL 0
#define LOW_LEVEL 0
#define APC_LEVEL 1
#define DISPATCH_LEVEL 2
#define PROFILE_LEVEL 27
#define CLOCK_LEVEL 28
#define HIGH_LEVEL 31

// Values for KPROCESSOR_MODE, such as a wait's WaitMode or what ExGetPreviousMode returns.
#define KernelMode 0
#define UserMode 1

enum KWAIT_REASON { Executive = 0, UserRequest = 6, Suspended = 5 };
enum WAIT_TYPE { WaitAll = 0, WaitAny = 1 };
enum EVENT_TYPE { NotificationEvent = 0, SynchronizationEvent = 1 };
enum TIMER_TYPE { NotificationTimer = 0, SynchronizationTimer = 1 };
enum KDPC_IMPORTANCE { LowImportance = 0, MediumImportance = 1, HighImportance = 2 };
// The values are not contiguous: 3 is not used, and NonPagedPoolNx is 512.
enum POOL_TYPE {
    NonPagedPool = 0,
    PagedPool = 1,
    NonPagedPoolMustSucceed = 2,
    NonPagedPoolCacheAligned = 4,
    PagedPoolCacheAligned = 5,
    NonPagedPoolNx = 512,
};
using KPRIORITY = LONG;

#define LOW_PRIORITY 0
#define LOW_REALTIME_PRIORITY 16
#define HIGH_PRIORITY 31
// The largest Count that KeWaitForMultipleObjects accepts.
#define MAXIMUM_WAIT_OBJECTS 64
#define IO_NO_INCREMENT 0
#define EVENT_INCREMENT 1
#define IO_SOUND_INCREMENT 8

// Dispatcher object types, as the header's Type byte.
enum : UCHAR {
    // The event types equal the EVENT_TYPE values. The timer types are the TIMER_TYPE value plus
    // 8: NotificationTimer 0 gives 8, and SynchronizationTimer 1 gives 9.
    DispatcherEventNotification = 0,
    DispatcherEventSynchronization = 1,
    DispatcherMutant = 2,
    DispatcherSemaphore = 5,
    DispatcherThread = 6,
    DispatcherTimerNotification = 8,
    DispatcherTimerSynchronization = 9,
};

// Every waitable object here (event, mutex, semaphore, timer) begins with this header. So code
// that receives a bare PVOID, as the wait routines do, can read Type from the first byte.
struct DISPATCHER_HEADER {
    UCHAR Type;
    UCHAR Inserted;  // timers: armed
    UCHAR Reserved[2];
    LONG SignalState;
    LIST_ENTRY WaitListHead;
};

struct KEVENT {
    DISPATCHER_HEADER Header;
};
using PKEVENT = KEVENT*;
using PRKEVENT = KEVENT*;

struct KTHREAD;
using PKTHREAD = KTHREAD*;
using PRKTHREAD = KTHREAD*;
using ETHREAD = KTHREAD;
using PETHREAD = KTHREAD*;
struct KPROCESS;
using PKPROCESS = KPROCESS*;
using PEPROCESS = KPROCESS*;

struct KMUTEX {
    // A waiting mutex records which thread owns it in OwnerThread, and the owner may acquire it
    // again recursively. Abandoned marks a mutex whose owner ended while still holding it.
    DISPATCHER_HEADER Header;  // SignalState 1 free, <= 0 owned (recursion depth)
    PKTHREAD OwnerThread;
    BOOLEAN Abandoned;
};
using PKMUTEX = KMUTEX*;
using KMUTANT = KMUTEX;

struct KSEMAPHORE {
    DISPATCHER_HEADER Header;
    // The highest SignalState the semaphore may reach, set by KeInitializeSemaphore's Limit.
    LONG Limit;
};
using PKSEMAPHORE = KSEMAPHORE*;

struct KDPC;
using PKDEFERRED_ROUTINE = void (*)(KDPC* Dpc, PVOID DeferredContext, PVOID SystemArgument1,
                                    PVOID SystemArgument2);
// DeferredContext is fixed at KeInitializeDpc. The two SystemArgument fields are filled by each
// KeInsertQueueDpc, and all three reach DeferredRoutine when it runs.
struct KDPC {
    UCHAR Type;
    UCHAR Importance;
    UCHAR Inserted;  // queued on the DPC queue
    UCHAR Initialized;
    LIST_ENTRY DpcListEntry;
    PKDEFERRED_ROUTINE DeferredRoutine;
    PVOID DeferredContext;
    PVOID SystemArgument1;
    PVOID SystemArgument2;
};
using PKDPC = KDPC*;
using PRKDPC = KDPC*;

struct KTIMER {
    DISPATCHER_HEADER Header;
    ULARGE_INTEGER DueTime;  // absolute, in interrupt time
    PKDPC Dpc;
    // KeSetTimerEx sets the period. KeSetTimer takes no period argument.
    LONG Period;  // ms
    ULONGLONG ScheduledEntry;  // the layer's deadline id while armed
};
using PKTIMER = KTIMER*;

// A spin lock is one pointer-sized word: 0 free, otherwise the owning thread.
using KSPIN_LOCK = ULONG_PTR;
using PKSPIN_LOCK = KSPIN_LOCK*;

// The lock and the IRQL it was acquired at, kept on the caller's stack so that
// KeReleaseInStackQueuedSpinLock can restore that IRQL.
struct KLOCK_QUEUE_HANDLE {
    PKSPIN_LOCK Lock;
    KIRQL OldIrql;
};
using PKLOCK_QUEUE_HANDLE = KLOCK_QUEUE_HANDLE*;

// --- IRQL ---
KIRQL KeGetCurrentIrql();
// OldIrql receives the level before the raise, to be handed back to KeLowerIrql.
void KeRaiseIrql(KIRQL NewIrql, PKIRQL OldIrql);
void KeLowerIrql(KIRQL NewIrql);
KIRQL KeRaiseIrqlToDpcLevel();

// --- Spin locks ---
void KeInitializeSpinLock(PKSPIN_LOCK SpinLock);
// The plain pair raises to DISPATCH_LEVEL and restores the saved IRQL. The AtDpcLevel pair expects
// the caller to be at DISPATCH_LEVEL already and leaves the IRQL alone.
void KeAcquireSpinLock(PKSPIN_LOCK SpinLock, PKIRQL OldIrql);
void KeReleaseSpinLock(PKSPIN_LOCK SpinLock, KIRQL NewIrql);
void KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK SpinLock);
void KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK SpinLock);
void KeAcquireInStackQueuedSpinLock(PKSPIN_LOCK SpinLock, PKLOCK_QUEUE_HANDLE LockHandle);
void KeReleaseInStackQueuedSpinLock(PKLOCK_QUEUE_HANDLE LockHandle);

// --- Events, mutexes, semaphores ---
void KeInitializeEvent(PRKEVENT Event, EVENT_TYPE Type, BOOLEAN State);
// Returns the event's previous signal state.
LONG KeSetEvent(PRKEVENT Event, KPRIORITY Increment, BOOLEAN Wait);
LONG KeResetEvent(PRKEVENT Event);
void KeClearEvent(PRKEVENT Event);
LONG KeReadStateEvent(PRKEVENT Event);
void KeInitializeMutex(PKMUTEX Mutex, ULONG Level);
LONG KeReleaseMutex(PKMUTEX Mutex, BOOLEAN Wait);
LONG KeReadStateMutex(PKMUTEX Mutex);
void KeInitializeSemaphore(PKSEMAPHORE Semaphore, LONG Count, LONG Limit);
LONG KeReleaseSemaphore(PKSEMAPHORE Semaphore, KPRIORITY Increment, LONG Adjustment, BOOLEAN Wait);

// --- Waits ---
NTSTATUS KeWaitForSingleObject(PVOID Object, KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode,
                               BOOLEAN Alertable, PLARGE_INTEGER Timeout);
// A mutex is waited on like any other dispatcher object, through the same routine.
#define KeWaitForMutexObject KeWaitForSingleObject
NTSTATUS KeWaitForMultipleObjects(ULONG Count, PVOID Object[], WAIT_TYPE WaitType,
                                  KWAIT_REASON WaitReason, KPROCESSOR_MODE WaitMode,
                                  BOOLEAN Alertable, PLARGE_INTEGER Timeout, PVOID WaitBlockArray);
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE WaitMode, BOOLEAN Alertable, PLARGE_INTEGER Interval);

// --- DPCs ---
void KeInitializeDpc(PRKDPC Dpc, PKDEFERRED_ROUTINE DeferredRoutine, PVOID DeferredContext);
// Returns FALSE when the DPC is already queued (Inserted set); the new arguments are then not
// used.
BOOLEAN KeInsertQueueDpc(PRKDPC Dpc, PVOID SystemArgument1, PVOID SystemArgument2);
BOOLEAN KeRemoveQueueDpc(PRKDPC Dpc);
void KeFlushQueuedDpcs();
void KeSetImportanceDpc(PRKDPC Dpc, KDPC_IMPORTANCE Importance);

// --- Timers ---
void KeInitializeTimer(PKTIMER Timer);
void KeInitializeTimerEx(PKTIMER Timer, TIMER_TYPE Type);
// DueTime follows the Windows convention: negative is relative in 100 ns units, so -10000 is 1 ms
// from now, and positive is an absolute system time.
BOOLEAN KeSetTimer(PKTIMER Timer, LARGE_INTEGER DueTime, PKDPC Dpc);
BOOLEAN KeSetTimerEx(PKTIMER Timer, LARGE_INTEGER DueTime, LONG Period, PKDPC Dpc);
BOOLEAN KeCancelTimer(PKTIMER Timer);
BOOLEAN KeReadStateTimer(PKTIMER Timer);

// --- Threads ---
PKTHREAD KeGetCurrentThread();
KPRIORITY KeSetPriorityThread(PKTHREAD Thread, KPRIORITY Priority);
KPRIORITY KeQueryPriorityThread(PKTHREAD Thread);
KPROCESSOR_MODE ExGetPreviousMode();

// --- Time ---
void KeQuerySystemTime(PLARGE_INTEGER CurrentTime);
// Interrupt time counts in 100 ns units, the same units as KTIMER::DueTime.
ULONGLONG KeQueryInterruptTime();
void KeQueryTickCount(PLARGE_INTEGER TickCount);
// The length of a clock tick in 100 ns units: a 15.625 ms tick is 156250. Multiplying
// KeQueryTickCount by this gives elapsed time.
ULONG KeQueryTimeIncrement();
// Asks for the clock to tick every `DesiredTime` (100 ns units; the clock ticks between 0.5 and
// 15.625 ms), or with FALSE takes the driver's request back; returns the increment it now ticks at.
ULONG ExSetTimerResolution(ULONG DesiredTime, BOOLEAN SetResolution);
// Returns the counter. PerformanceFrequency, when given, receives its ticks per second.
LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER PerformanceFrequency);
void KeStallExecutionProcessor(ULONG MicroSeconds);

// --- Bug-checks ---
[[noreturn]] void KeBugCheckEx(ULONG BugCheckCode, ULONG_PTR P1, ULONG_PTR P2, ULONG_PTR P3,
                               ULONG_PTR P4);
[[noreturn]] void KeBugCheck(ULONG BugCheckCode);

// Bug-check codes the layer raises (Windows numbers where Windows has one).
#define IRQL_NOT_GREATER_OR_EQUAL 0x00000009
// Codes that Windows also uses keep their Windows numbers, so a bug-check here reads like the
// Windows one.
#define IRQL_NOT_LESS_OR_EQUAL 0x0000000A
#define SPIN_LOCK_ALREADY_OWNED 0x0000000F
#define SPIN_LOCK_NOT_OWNED 0x00000010
#define MULTIPLE_IRP_COMPLETE_REQUESTS 0x00000044
#define CANCEL_STATE_IN_COMPLETED_IRP 0x00000048
#define INVALID_PROCESS_ATTACH_ATTEMPT 0x00000005
#define BAD_POOL_CALLER 0x000000C2
#define SPECIAL_POOL_DETECTED_MEMORY_CORRUPTION 0x000000C1
#define DRIVER_VERIFIER_DETECTED_VIOLATION 0x000000C4
#define DRIVER_UNLOADED_WITHOUT_CANCELLING_PENDING_OPERATIONS 0x000000CE
#define DRIVER_VERIFIER_IOMANAGER_VIOLATION 0x000000C9
#define REFERENCE_BY_POINTER 0x00000018
#define IRQL_GT_ZERO_AT_SYSTEM_SERVICE 0x0000004A
#define THREAD_STUCK_IN_DEVICE_DRIVER 0x000000EA
#define MANUALLY_INITIATED_CRASH 0x000000E2
#define DPC_WATCHDOG_VIOLATION 0x00000133
#define DRIVER_IRQL_NOT_LESS_OR_EQUAL 0x000000D1
#define PAGE_FAULT_IN_NONPAGED_AREA 0x00000050
#define SYSTEM_EXIT_OWNED_MUTEX 0x00000039
#define APC_INDEX_MISMATCH 0x00000001
#define SYSTEM_THREAD_EXCEPTION_NOT_HANDLED 0x0000007E
// The layer's own: every simulated thread waits and nothing can ever wake one.
#define SIMULATED_MACHINE_DEADLOCK 0x0000DEAD
