// The report of how long each driver kept a processor at DISPATCH_LEVEL or above, in its ISRs and
// in its DPCs, as the layer measured it over the run.
#pragma once

void ReportExecutionTimes();
