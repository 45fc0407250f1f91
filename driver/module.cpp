// The driver module as the system loads it: the entry point with the driver's own factories.
#include "driver_entry.h"
#include "topology_miniport.h"

extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path);

void UseDriverFactories() {
    g_Factories.CreateAdapter = CreateAdapterCore;
    g_Factories.CreateTopologyMiniport = CreateTopologyMiniport;
    // The miniports join as they are built; until then their subdevices are PortCls's to make.
    g_Factories.CreateWaveMiniport = nullptr;
    g_Factories.CreateUartMiniport = nullptr;
}
