// The report of how long each driver kept a processor at DISPATCH_LEVEL or above, in its ISRs and
// in its DPCs, as the layer measured it over the run.
#pragma once

#include <string>

// The drivers' aim for each of the three figures, in microseconds of machine time.
inline constexpr double kExecutionAimUs = 500;

// The report's text: a heading and one line per driver; a figure at or over the aim is marked.
std::string ExecutionTimesReport();
void ReportExecutionTimes();
