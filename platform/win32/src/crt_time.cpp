// The run-time library's time (crt_time.h) from the machine's clock: its system time, and the
// process's start for `clock`.
#include "crt_time.h"

#include "ntos/ke.h"
#include "pf/kernel.h"
#include "process_table.h"

namespace {

constexpr long long kUnixEpoch = 116444736000000000LL;  // 1970-01-01 in 100 ns units since 1601

long long SystemTime() { return pf::Kernel::kBootSystemTime + pf::CurrentKernel().Sched().Now(); }

}  // namespace

__time64_t _time64(__time64_t* timer) {
    const __time64_t now = (SystemTime() - kUnixEpoch) / 10'000'000;
    if (timer) *timer = now;
    return now;
}

void _ftime64(__timeb64* timeptr) {
    const long long since = SystemTime() - kUnixEpoch;
    timeptr->time = since / 10'000'000;
    timeptr->millitm = static_cast<unsigned short>((since / 10'000) % 1000);
    timeptr->timezone = 0;
    timeptr->dstflag = 0;
}

std::time_t pf_time(std::time_t* timer) {
    const std::time_t now = std::time_t(_time64(nullptr));
    if (timer) *timer = now;
    return now;
}

std::clock_t pf_clock() {
    const auto& process = pf::CurrentProcess();
    return std::clock_t((pf::CurrentKernel().Sched().Now() - process.startTicks) / pf::kTicksPerMs);
}
