// Stand-ins for the miniports the driver installs, for tests of start-up and the control device:
// each answers its miniport interface; the wave stand-in registers itself with the adapter and
// records the slots the interrupt routine notifies.
#pragma once

#include <atomic>
#include <vector>

#include "adapter_core.h"
#include "wave_miniport.h"

namespace drivertest {

NTSTATUS CreateTestTopologyMiniport(PUNKNOWN* unknown, REFCLSID, PUNKNOWN outer, POOL_TYPE pool);
NTSTATUS CreateTestWaveMiniport(PUNKNOWN* unknown, REFCLSID, PUNKNOWN outer, POOL_TYPE pool);
NTSTATUS CreateTestUartMiniport(PUNKNOWN* unknown, REFCLSID, PUNKNOWN outer, POOL_TYPE pool);

// Slots notified by the interrupt routine, over all test wave miniports.
extern std::atomic<int> g_NotifiedSlots[4];

// The driver's own adapter object with the stand-in miniports; tests may replace entries.
void UseTestFactories();

}  // namespace drivertest
