// The driver module as the system loads it: the entry point with the driver's own objects.
#include "driver_entry.h"
#include "topology_miniport.h"
#include "uart_miniport.h"
#include "wave_miniport.h"

extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path);

void UseDriverFactories() {
    g_Factories.CreateAdapter = CreateAdapterCore;
    g_Factories.CreateTopologyMiniport = CreateTopologyMiniport;
    g_Factories.CreateWaveMiniport = CreateWaveMiniport;
    g_Factories.CreateUartMiniport = CreateUartMiniport;
}
