/*
 * Builds the per-driver report of the longest time at DISPATCH_LEVEL or above, the longest ISR and
 * the longest DPC from pf::ExecutionTimes, one line per driver under a heading, and prints it to
 * stdout.
 */
#include "execution_report.h"

#include <cstdio>

#include "pf/execution_times.h"

namespace {
// Ticks are 100 ns units, so 5000 ticks make 500 us.
double Microseconds(LONGLONG ticks) { return double(ticks) / 10.0; }
}  // namespace

std::string ExecutionTimesReport() {
    char line[160];
    std::snprintf(line, sizeof line,
                  "Longest time at DISPATCH_LEVEL or above, per driver (machine time; the driver's own aim is under "
                  "%.0f us):\n",
                  kExecutionAimUs);
    std::string text = line;
    for (const pf::DriverExecutionTimes& d : pf::ExecutionTimes()) {
        const double stretch = Microseconds(d.longestElevated), isr = Microseconds(d.longestIsr),
                     dpc = Microseconds(d.longestDpc);
        // A driver is marked when any one of its three figures reaches the aim, so 500 us or more
        // counts as over.
        const bool over = stretch >= kExecutionAimUs || isr >= kExecutionAimUs || dpc >= kExecutionAimUs;
        std::snprintf(line, sizeof line, "  %-16s stretch %9.1f us   ISR %9.1f us   DPC %9.1f us%s\n", d.driver.c_str(),
                      stretch, isr, dpc, over ? "   over the aim" : "");
        text += line;
    }
    return text;
}

void ReportExecutionTimes() { std::fputs(ExecutionTimesReport().c_str(), stdout); }
