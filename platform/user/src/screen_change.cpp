// The user's display is woken by the window system's screen changes through an eventfd, and learns
// when the first change it has not shown yet happened, so that it can tell how long a change takes
// to reach the host's window.
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "pf/user_screen.h"
#include "window_system.h"

namespace pf::user {

namespace {

long long HostNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int WakeDescriptor() {
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

void Signal() {
    const std::uint64_t one = 1;
    if (write(WakeDescriptor(), &one, sizeof one) < 0) {
        // The counter is full only when nobody drains it: the descriptor is readable already.
    }
}

}  // namespace

void NoteScreenChangeTime(std::atomic<long long>& since) {
    long long none = 0;
    if (since.load(std::memory_order_relaxed) == 0)
        since.compare_exchange_strong(none, HostNanoseconds(), std::memory_order_relaxed);
}

void WakeScreenWaiter() { Signal(); }

int ScreenChangeWakeDescriptor() { return WakeDescriptor(); }

void ArmScreenChangeWake(unsigned long long shownStamp) {
    WindowSystem& sys = Sys();
    sys.screenWaiter.store(true, std::memory_order_release);
    // A change between the caller's last look and the arming would otherwise wake nobody.
    if (sys.screenStamp.load(std::memory_order_acquire) != shownStamp && sys.screenWaiter.exchange(false))
        Signal();
}

void ClearScreenChangeWake() {
    std::uint64_t count = 0;
    while (read(WakeDescriptor(), &count, sizeof count) > 0) {
    }
}

long long TakeScreenChangeTime() { return Sys().screenChangedSince.exchange(0, std::memory_order_relaxed); }

}  // namespace pf::user
