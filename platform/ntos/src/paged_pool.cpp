// Paged pool that is paged out at raised IRQL, as Driver Verifier pages it out: a driver that
// touches a paged block at DISPATCH_LEVEL or above takes the page fault Windows cannot service
// there, and the machine stops.
//
// Each paged block has pages of its own. The machine has one processor: while any thread runs at
// DISPATCH_LEVEL or above, no other thread would run at all, so the blocks are made inaccessible
// then. A fault on one of them by a thread at raised IRQL is the bug-check; a fault by a thread
// below DISPATCH_LEVEL is the host running that thread alongside (which one processor would not):
// its block is made accessible again and the access goes on.
#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "pf/bugcheck.h"
#include "pf/pool.h"
#include "pf/scheduler.h"
#include "pf/thread.h"

namespace pf {

namespace {

constexpr int kSlots = 256;
struct Slot {
    std::atomic<ULONG_PTR> start{0};
    std::atomic<SIZE_T> length{0};
};
Slot g_slots[kSlots];
std::atomic<int> g_pagedBlocks{0};
std::atomic<int> g_raisedThreads{0};
std::mutex g_protectLock;
bool g_protected = false;  // guarded by g_protectLock
struct sigaction g_previous;
std::once_flag g_handlerInstalled;

SIZE_T PageSize() {
    static const SIZE_T size = SIZE_T(sysconf(_SC_PAGESIZE));
    return size;
}
SIZE_T Span(SIZE_T bytes) { return (bytes + PageSize() - 1) / PageSize() * PageSize(); }

void ProtectAllLocked(bool inaccessible) {
    for (Slot& slot : g_slots) {
        const ULONG_PTR start = slot.start.load();
        if (start) mprotect(reinterpret_cast<void*>(start), slot.length.load(), inaccessible ? PROT_NONE : PROT_READ | PROT_WRITE);
    }
    g_protected = inaccessible;
}

void Reconcile() {
    std::lock_guard lk(g_protectLock);
    const bool wanted = g_raisedThreads.load() > 0 && g_pagedBlocks.load() > 0;
    if (wanted != g_protected) ProtectAllLocked(wanted);
}

void OnSegv(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<ULONG_PTR>(info->si_addr);
    for (Slot& slot : g_slots) {
        const ULONG_PTR start = slot.start.load();
        if (!start || address < start || address >= start + slot.length.load()) continue;
        SimThread* thread = Scheduler::Current();
        const KIRQL irql = thread ? thread->irql : PASSIVE_LEVEL;
        if (irql >= DISPATCH_LEVEL)
            BugCheck(DRIVER_IRQL_NOT_LESS_OR_EQUAL,
                     "paged pool touched at IRQL " + std::to_string(irql) +
                         ": the page is not resident and a page fault cannot be serviced at DISPATCH_LEVEL or above",
                     address, irql, 0, 0);
        mprotect(reinterpret_cast<void*>(start), slot.length.load(), PROT_READ | PROT_WRITE);
        return;
    }
    // Not a paged block: the fault is someone else's (the sanitizer's handler, or the default).
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) return g_previous.sa_sigaction(signal, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        return g_previous.sa_handler(signal);
    }
    sigaction(SIGSEGV, &g_previous, nullptr);  // the access faults again, now to the default action
}

void InstallHandler() {
    struct sigaction action {};
    action.sa_sigaction = OnSegv;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &g_previous);
}

}  // namespace

bool PagesOutFor(const void* caller) {
    Dl_info info{};
    if (!caller || !dladdr(caller, &info) || !info.dli_fname) return true;
    const std::string file = info.dli_fname;
    const std::size_t slash = file.rfind('/');
    return file.compare(slash == std::string::npos ? 0 : slash + 1, 6, "libpf_") != 0;
}

PVOID AllocatePagedBlock(SIZE_T bytes) {
    std::call_once(g_handlerInstalled, InstallHandler);
    void* block = mmap(nullptr, Span(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void TrackPagedBlock(PVOID block, SIZE_T bytes) {
    std::lock_guard lk(g_protectLock);
    for (Slot& slot : g_slots) {
        if (slot.start.load()) continue;
        slot.length.store(Span(bytes));
        slot.start.store(reinterpret_cast<ULONG_PTR>(block));
        g_pagedBlocks.fetch_add(1);
        if (g_protected) mprotect(block, Span(bytes), PROT_NONE);
        break;
    }
    // Past the slots a block stays resident: the check then misses it, it never misfires.
    const bool wanted = g_raisedThreads.load() > 0 && g_pagedBlocks.load() > 0;
    if (wanted != g_protected) ProtectAllLocked(wanted);
}

void FreePagedBlock(PVOID block, SIZE_T bytes) {
    {
        std::lock_guard lk(g_protectLock);
        for (Slot& slot : g_slots) {
            if (slot.start.load() != reinterpret_cast<ULONG_PTR>(block)) continue;
            slot.start.store(0);
            g_pagedBlocks.fetch_sub(1);
            break;
        }
        if (g_pagedBlocks.load() == 0) g_protected = false;
    }
    munmap(block, Span(bytes));
}

void NoteIrqlCrossing(KIRQL from, KIRQL to) {
    const bool wasRaised = from >= DISPATCH_LEVEL;
    const bool isRaised = to >= DISPATCH_LEVEL;
    if (wasRaised == isRaised) return;
    // Only the first thread to go up and the last to come down change what is resident.
    const int before = g_raisedThreads.fetch_add(isRaised ? 1 : -1);
    if (before == (isRaised ? 0 : 1) && g_pagedBlocks.load() > 0) Reconcile();
}

}  // namespace pf
