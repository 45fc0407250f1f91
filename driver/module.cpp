// The driver module as the system loads it: the entry point with the driver's own factories.
#include "driver_entry.h"

extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path);

void UseDriverFactories() {
    g_Factories.CreateAdapter = CreateAdapterCore;
    // The miniports join as they are built; until then their subdevices are PortCls's to make.
    g_Factories.CreateTopologyMiniport = nullptr;
    g_Factories.CreateWaveMiniport = nullptr;
    g_Factories.CreateUartMiniport = nullptr;
}
