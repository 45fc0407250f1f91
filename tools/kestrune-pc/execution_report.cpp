#include "execution_report.h"

#include <cstdio>

#include "pf/execution_times.h"
#include "pf/machine.h"

namespace {
double Microseconds(LONGLONG ticks) { return double(ticks) / 10.0; }
}  // namespace

void ReportExecutionTimes() {
    std::printf("Longest time at DISPATCH_LEVEL or above, per driver (machine time; the driver's own aim is under 500 us):\n");
    for (const pf::DriverExecutionTimes& d : pf::ExecutionTimes())
        std::printf("  %-16s stretch %9.1f us   ISR %9.1f us   DPC %9.1f us\n", d.driver.c_str(),
                    Microseconds(d.longestElevated), Microseconds(d.longestIsr), Microseconds(d.longestDpc));
}
