// Fault switches of kernel services, for tests of a driver's failure paths. Each switch makes the
// next call of its service fail with the given status and do nothing else, once; a switch set but
// never taken is dropped by ClearServiceFaults (and when the machine's kernel is made).
#pragma once

#include "ntos/ke.h"

namespace pf {

void FailNextSystemThreadCreation(NTSTATUS status);  // PsCreateSystemThread
void FailNextObjectReference(NTSTATUS status);       // ObReferenceObjectByHandle
void ClearServiceFaults();

// The services' side: true (with the status) when a fault of the service was pending.
bool TakeSystemThreadCreationFault(NTSTATUS* status);
bool TakeObjectReferenceFault(NTSTATUS* status);

}  // namespace pf
