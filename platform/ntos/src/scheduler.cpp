/*
 * Runs simulated threads, each on its own host thread, under one lock, and keeps running_ as the
 * number of them that are not blocked. Waits and timers go through a deadline map ordered by due
 * time and then a sequence number, with an index from id to key so that entries can be cancelled.
 * Entries scheduled on a tick are rounded up to the clock's tick grid and rounded again when the
 * increment changes. In virtual mode, the thread that brings running_ to zero moves the clock to
 * the next deadline and fires it; in real-time mode, a clock thread fires deadlines by host time.
 * When nothing runs and nothing is due, the machine stops with a deadlock report.
 */
#include "pf/scheduler.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "pf/bugcheck.h"
#include "pf/host_cpu_keeper.h"
#include "pf/host_priority.h"
#include "pf/thread.h"

namespace pf {

namespace {
thread_local SimThread* t_current = nullptr;

// Host time in 100 ns units, the unit that Ticks uses throughout.
std::int64_t HostMonotonicTicks() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}
}  // namespace

bool ClockTickByDefault() { return false; }

// The thread object starts unsignaled and ThreadExitedLocked signals it, which is what lets other
// threads wait for this thread to end.
SimThread::SimThread(Scheduler& scheduler, std::string name, bool kernelMode)
    : scheduler_(scheduler), name_(std::move(name)), kernelMode_(kernelMode) {
    Header.Type = DispatcherThread;
    Header.SignalState = 0;
    InitializeListHead(&Header.WaitListHead);
    InitializeListHead(&irpList);
    previousMode = kernelMode ? KernelMode : UserMode;
}

// hostBase_ makes HostNow start near zero when the scheduler is created.
Scheduler::Scheduler(ClockMode mode, bool clockTick) : mode_(mode), clockTick_(clockTick) {
    hostBase_ = HostMonotonicTicks();
    if (mode_ == ClockMode::RealTime) {
        clockThread_ = new std::thread([this] { ClockThreadMain(); });
        cpuKeeper_ = std::make_unique<HostCpuKeeper>();
    }
}

// The order matters. The clock thread is stopped and joined first. Then the destructor waits until
// every host thread started by StartThread has finished with its SimThread. Only after that are
// the SimThreads deleted.
Scheduler::~Scheduler() {
    {
        std::lock_guard lk(lock_);
        stopping_ = true;
        clockWake_.notify_all();
    }
    if (clockThread_) {
        clockThread_->join();
        delete clockThread_;
    }
    cpuKeeper_.reset();
    {
        std::unique_lock lk(lock_);
        hostExit_.wait(lk, [this] { return liveHostThreads_ == 0; });
    }
    // allThreads_ keeps ended threads too, so a thread pointer stays valid until this point.
    for (SimThread* t : allThreads_) delete t;
}

SimThread* Scheduler::Current() { return t_current; }

Ticks Scheduler::HostNow() const { return HostMonotonicTicks() - hostBase_; }

Ticks Scheduler::NowLocked() const { return mode_ == ClockMode::Virtual ? virtualNow_ : HostNow(); }

Ticks Scheduler::Now() {
    if (mode_ == ClockMode::RealTime) return HostNow();
    std::lock_guard lk(lock_);
    return virtualNow_;
}

std::size_t Scheduler::ThreadCount() {
    std::lock_guard lk(lock_);
    return threads_.size();
}

// An attached thread counts as running but is not counted in liveHostThreads_, so the destructor
// does not wait for it.
SimThread* Scheduler::AttachCurrentThread(const std::string& name, bool kernelMode) {
    if (t_current) BugCheck(INVALID_PROCESS_ATTACH_ATTEMPT, "thread is already a simulated thread: " + name);
    auto* thread = new SimThread(*this, name, kernelMode);
    {
        std::lock_guard lk(lock_);
        allThreads_.push_back(thread);
        threads_.push_back(thread);
        ++running_;
    }
    t_current = thread;
    HostThreadStarted(thread);
    if (threadStartHook) threadStartHook(thread);
    return thread;
}

void Scheduler::DetachCurrentThread() {
    SimThread* thread = t_current;
    if (!thread) return;
    if (threadExitHook) threadExitHook(thread);
    std::unique_lock lk(lock_);
    ThreadExitedLocked(lk, thread);
    t_current = nullptr;
}

SimThread* Scheduler::StartThread(const std::string& name, bool kernelMode, std::function<void()> body) {
    auto* thread = new SimThread(*this, name, kernelMode);
    {
        // The thread is registered before its host thread starts, so running_ counts it at once
        // and an idle check cannot see zero in between.
        std::lock_guard lk(lock_);
        allThreads_.push_back(thread);
        threads_.push_back(thread);
        ++running_;
        ++liveHostThreads_;
    }
    std::thread host([this, thread, body = std::move(body)] {
        t_current = thread;
        HostThreadStarted(thread);
        if (threadStartHook) threadStartHook(thread);
        // A ThreadExit thrown from body ends the thread just as a return would.
        try {
            body();
        } catch (const ThreadExit&) {
        }
        if (threadExitHook) threadExitHook(thread);
        std::unique_lock lk(lock_);
        ThreadExitedLocked(lk, thread);
        t_current = nullptr;
        --liveHostThreads_;
        hostExit_.notify_all();
    });
    host.detach();
    return thread;
}

void Scheduler::ThreadExitedLocked(std::unique_lock<std::mutex>& lk, SimThread* thread) {
    thread->ended = true;
    thread->Header.SignalState = 1;
    // Wake every thread waiting for this one to end. Thread objects are notification objects.
    for (PLIST_ENTRY e = thread->Header.WaitListHead.Flink; e != &thread->Header.WaitListHead;) {
        auto* block = CONTAINING_RECORD(e, WaitBlock, WaitListEntry);
        // The next entry is read before any Wake, and a waiter that is no longer waiting is
        // skipped, so a thread already woken by another object is not woken twice.
        e = e->Flink;
        SimThread* waiter = block->Thread;
        if (!waiter->waiting) continue;
        if (waiter->waitType == WaitAny) {
            Wake(waiter, STATUS_WAIT_0 + block->WaitKey);
        } else {
            bool all = true;
            // A WaitAll waiter wakes only when every object it waits on is signaled, this thread's
            // object included.
            for (ULONG i = 0; i < waiter->waitCount; ++i)
                if (waiter->waitBlocks[i].Object->SignalState <= 0) all = false;
            if (all) Wake(waiter, STATUS_WAIT_0);
        }
    }
    threads_.erase(std::remove(threads_.begin(), threads_.end(), thread), threads_.end());
    --running_;
    // This happens only if other threads remain, because the last thread ending is not a deadlock.
    if (running_ == 0 && !advancing_ && !threads_.empty()) RunIdleLocked(lk);
    hostExit_.notify_all();
}

NTSTATUS Scheduler::Block(std::unique_lock<std::mutex>& lk, const std::string& what, Ticks deadline, bool onTick) {
    SimThread* self = t_current;
    if (!self) BugCheck(MANUALLY_INITIATED_CRASH, "a host thread that is not a simulated thread waited: " + what);
    self->waiting = true;
    self->wakeStatus = STATUS_SUCCESS;
    self->waitDescription = what;
    if (deadline >= 0) {
        // The timeout clears timeoutEntry before calling Wake, because its own deadline entry was
        // already taken out when it fired, so Wake need not cancel it.
        auto timeout = [this, self](std::unique_lock<std::mutex>&) {
            self->timeoutEntry = 0;
            Wake(self, STATUS_TIMEOUT);
        };
        self->timeoutEntry = onTick ? ScheduleOnTickLocked(deadline, timeout) : ScheduleAtLocked(deadline, timeout);
    }
    --running_;
    // If this thread was the last one running, it advances the clock itself. In virtual mode, with
    // only this thread and a 10 ms timeout, RunIdleLocked moves virtualNow_ to the deadline, the
    // timeout wakes this thread, and the wait loop exits at once with STATUS_TIMEOUT.
    if (running_ == 0 && !advancing_) RunIdleLocked(lk);
    while (self->waiting) self->wakeup.wait(lk);
    self->waitDescription.clear();
    return self->wakeStatus;
}

bool Scheduler::Wake(SimThread* thread, NTSTATUS status) {
    // Returns false for a thread already woken, so two wakers cannot both raise running_ for the
    // same wait.
    if (!thread->waiting) return false;
    thread->waiting = false;
    thread->wakeStatus = status;
    if (thread->timeoutEntry) {
        CancelLocked(thread->timeoutEntry);
        thread->timeoutEntry = 0;
    }
    ++running_;
    thread->wakeup.notify_one();
    return true;
}

std::uint64_t Scheduler::ScheduleAtLocked(Ticks due, Action action) {
    std::uint64_t id = nextId_++;
    // The sequence number orders deadlines with the same due time by when they were scheduled.
    auto key = std::make_pair(due, nextSequence_++);
    bool earliest = deadlines_.empty() || key < deadlines_.begin()->first;
    deadlines_.emplace(key, Entry{id, std::move(action)});
    deadlineIndex_.emplace(id, key);
    // The clock thread is woken only when the new entry comes first, so that it can shorten its
    // wait.
    if (earliest && mode_ == ClockMode::RealTime) clockWake_.notify_all();
    return id;
}

std::uint64_t Scheduler::ScheduleAt(Ticks due, Action action) {
    std::lock_guard lk(lock_);
    return ScheduleAtLocked(due, std::move(action));
}

bool Scheduler::CancelLocked(std::uint64_t id) {
    auto it = deadlineIndex_.find(id);
    if (it == deadlineIndex_.end()) return false;
    deadlines_.erase(it->second);
    deadlineIndex_.erase(it);
    if (!onTick_.empty()) onTick_.erase(id);
    return true;
}

// Rounds up to the tick grid that starts at tickBase_. With tickBase_ 1000 and increment 100, due
// 1250 becomes 1300 and due 900 becomes 1000. Without clock ticks, due is returned unchanged.
Ticks Scheduler::NextTickLocked(Ticks due) const {
    if (!clockTick_) return due;
    if (due <= tickBase_) return tickBase_;
    return tickBase_ + (due - tickBase_ + increment_ - 1) / increment_ * increment_;
}

Ticks Scheduler::TickTimeLocked() const {
    const Ticks now = NowLocked();
    if (!clockTick_) return now;
    if (now <= tickBase_) return tickBase_;
    // Rounds down instead, so at now 1250 the same grid gives 1200.
    return tickBase_ + (now - tickBase_) / increment_ * increment_;
}

Ticks Scheduler::TickTime() {
    std::lock_guard lk(lock_);
    return TickTimeLocked();
}

Ticks Scheduler::ClockIncrement() {
    std::lock_guard lk(lock_);
    return increment_;
}

std::uint64_t Scheduler::ScheduleOnTickLocked(Ticks due, Action action) {
    const std::uint64_t id = ScheduleAtLocked(NextTickLocked(due), std::move(action));
    // The unrounded due time is kept so that SetIncrementLocked can round it again on a new grid.
    onTick_.emplace(id, due);
    return id;
}

void Scheduler::SetIncrementLocked(Ticks increment) {
    if (increment == increment_) return;
    // The clock is programmed anew: its ticks fall from now on at the new increment, and what
    // waits for a tick waits for the first new one at or after its due time.
    tickBase_ = NowLocked();
    increment_ = increment;
    for (const auto& [id, due] : onTick_) {
        auto it = deadlineIndex_.find(id);
        if (it == deadlineIndex_.end()) continue;
        // Extracting and reinserting the node changes only the due time. The sequence number and
        // id stay the same, so order among equals and outstanding ids are both kept.
        auto node = deadlines_.extract(it->second);
        node.key().first = NextTickLocked(due);
        it->second = node.key();
        deadlines_.insert(std::move(node));
    }
    if (mode_ == ClockMode::RealTime) clockWake_.notify_all();
}

Ticks Scheduler::AddResolutionRequest(Ticks increment) {
    std::lock_guard lk(lock_);
    resolutionRequests_.insert(std::clamp(increment, kMinimumIncrement, kMaximumIncrement));
    // The finest request wins. With requests of 5000 and 10000 the increment is 5000, and removing
    // 5000 brings back 10000.
    SetIncrementLocked(*resolutionRequests_.begin());
    return increment_;
}

Ticks Scheduler::RemoveResolutionRequest(Ticks increment) {
    std::lock_guard lk(lock_);
    auto it = resolutionRequests_.find(std::clamp(increment, kMinimumIncrement, kMaximumIncrement));
    if (it != resolutionRequests_.end()) resolutionRequests_.erase(it);
    // Removes one matching request; with none left, the clock falls back to the largest increment.
    SetIncrementLocked(resolutionRequests_.empty() ? kMaximumIncrement : *resolutionRequests_.begin());
    return increment_;
}

bool Scheduler::Cancel(std::uint64_t id) {
    std::lock_guard lk(lock_);
    return CancelLocked(id);
}

void Scheduler::FireDueLocked(std::unique_lock<std::mutex>& lk) {
    const Ticks now = NowLocked();
    while (!deadlines_.empty() && deadlines_.begin()->first.first <= now) {
        // The entry leaves both indexes before its action runs, so the action may schedule or
        // cancel freely and a later Cancel of its id returns false. The loop rereads the front
        // each time, so an entry the action adds that is already due also fires.
        auto node = deadlines_.extract(deadlines_.begin());
        deadlineIndex_.erase(node.mapped().id);
        if (!onTick_.empty()) onTick_.erase(node.mapped().id);
        node.mapped().action(lk);
    }
}

void Scheduler::RunIdleLocked(std::unique_lock<std::mutex>& lk) {
    // Called by the thread that made the last runnable thread block. In virtual mode it moves the
    // clock to each next deadline until something can run again. In real-time mode the clock thread
    // fires deadlines; here only the deadlock is detected.
    advancing_ = true;
    // While advancing_ is set, Block and ThreadExitedLocked do not start another idle run.
    while (running_ == 0) {
        if (deadlines_.empty()) DeadlockLocked();
        if (mode_ == ClockMode::RealTime) break;
        // Taking the max keeps the virtual clock from going back when the first deadline is
        // already past.
        virtualNow_ = std::max(virtualNow_, deadlines_.begin()->first.first);
        FireDueLocked(lk);
    }
    advancing_ = false;
}

void Scheduler::Stall(Ticks ticks) {
    if (ticks <= 0) return;
    if (mode_ == ClockMode::RealTime) {
        // A real-time stall spins on host time, yielding, without blocking or firing anything
        // itself.
        const Ticks until = HostNow() + ticks;
        while (HostNow() < until) std::this_thread::yield();
        return;
    }
    ClockHook hook;
    void* context;
    {
        std::unique_lock lk(lock_);
        // In virtual mode a stall moves time forward on its own and fires whatever that made due,
        // unless an idle run is already firing.
        virtualNow_ += ticks;
        if (!advancing_) {
            advancing_ = true;
            FireDueLocked(lk);
            advancing_ = false;
        }
        hook = clockHook_;
        context = clockHookContext_;
    }
    // The hook is copied under the lock and called after the lock is released.
    if (hook) hook(context);
}

void Scheduler::SetClockHook(ClockHook hook, void* context) {
    std::lock_guard lk(lock_);
    clockHook_ = hook;
    clockHookContext_ = context;
    if (mode_ == ClockMode::RealTime) clockWake_.notify_all();
}

void Scheduler::ClockThreadMain() {
    RaiseCurrentHostThread(*this, kClockThreadFifo);  // the card's sample clock comes before every thread
    std::unique_lock lk(lock_);
    // The hook (the watchdog) looks at least every 2 ms, also while nothing is due.
    constexpr Ticks kHookPeriod = 2 * kTicksPerMs;
    while (!stopping_) {
        if (ClockHook hook = clockHook_) {
            void* context = clockHookContext_;
            // The hook runs without the lock, and stopping_ is checked again after it returns.
            lk.unlock();
            hook(context);
            lk.lock();
            if (stopping_) break;
        }
        if (deadlines_.empty()) {
            // kHookPeriod is in 100 ns ticks, so times 100 it is 2 ms in nanoseconds.
            if (clockHook_) clockWake_.wait_for(lk, std::chrono::nanoseconds(kHookPeriod * 100));
            else clockWake_.wait(lk);
            continue;
        }
        const Ticks due = deadlines_.begin()->first.first;
        const Ticks now = HostNow();
        if (due > now) {
            clockWake_.wait_for(lk, std::chrono::nanoseconds(std::min(due - now, kHookPeriod) * 100));
            continue;
        }
        advancing_ = true;
        FireDueLocked(lk);
        advancing_ = false;
        // After firing, if nothing is running, nothing is due and threads remain, then no thread
        // can ever be woken.
        if (running_ == 0 && deadlines_.empty() && !threads_.empty()) DeadlockLocked();
    }
}

void Scheduler::WaitForOtherThreads() {
    SimThread* self = t_current;
    std::unique_lock lk(lock_);
    while (true) {
        // There is nothing to wait for once only the caller is left.
        bool others = std::any_of(threads_.begin(), threads_.end(), [&](SimThread* t) { return t != self; });
        if (!others) break;
        // Wait for any one of them to end; ThreadExitedLocked notifies.
        SimThread* other = *std::find_if(threads_.begin(), threads_.end(), [&](SimThread* t) { return t != self; });
        // A simulated caller waits on the other thread's object through a single WaitAny block. A
        // plain host thread waits on hostExit_, which ThreadExitedLocked notifies.
        if (self) {
            WaitBlock& block = self->waitBlocks[0];
            block.Thread = self;
            block.Object = &other->Header;
            block.WaitKey = 0;
            self->waitCount = 1;
            self->waitType = WaitAny;
            InsertTailList(&other->Header.WaitListHead, &block.WaitListEntry);
            Block(lk, "machine shutdown: end of thread " + other->Name());
            // The wait block is unlinked after waking, because ThreadExitedLocked leaves it on the
            // list.
            RemoveEntryList(&block.WaitListEntry);
        } else {
            hostExit_.wait(lk);
        }
    }
}

std::string Scheduler::DescribeThreadsLocked() const {
    std::ostringstream out;
    for (const SimThread* t : threads_) {
        out << "  thread \"" << t->Name() << "\" (" << (t->IsKernelMode() ? "kernel" : "user") << "): ";
        if (t->waiting) out << "waits for " << t->waitDescription;
        else out << "runnable";
        out << "\n";
    }
    return out.str();
}

void Scheduler::DeadlockLocked() {
    std::string report = "every simulated thread waits and no deadline is left to wake one (t = " +
                         std::to_string(NowLocked()) + " x 100 ns):\n" + DescribeThreadsLocked();
    BugCheck(SIMULATED_MACHINE_DEADLOCK, report);
}

}  // namespace pf
