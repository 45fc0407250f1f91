// PortCls's side of the fault switches of pf/portcls_state.h: each Take consumes a pending fault.
#pragma once

#include "portcls.h"

namespace pf::portcls {

bool TakeNewPortFault(REFCLSID classId, NTSTATUS* status);
bool TakePortInitFault(REFCLSID classId, NTSTATUS* status);
bool TakeAdapterPowerManagementFault(NTSTATUS* status);
bool TakeInterruptSyncFault(NTSTATUS* status);
bool TakeInterruptConnectFault(NTSTATUS* status);

}  // namespace pf::portcls
