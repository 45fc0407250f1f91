// The settings-file harness's machine: one card of the first edition, started by the adapter
// driver with its own topology and wave miniports (the stand-in MIDI miniport of the driver's tests).
#include <cstdio>
#include <cstdlib>

#include "driver_entry.h"
#include "pf/machine.h"
#include "test_miniports.h"
#include "topology_miniport.h"
#include "wave_miniport.h"

namespace {
pf::Machine* g_machine = nullptr;
}

void StartSettingsMachine() {
    pf::MachineOptions options;
    options.cards.resize(1);
    g_machine = new pf::Machine(options);
    drivertest::UseTestFactories();
    g_Factories.CreateTopologyMiniport = CreateTopologyMiniport;
    g_Factories.CreateWaveMiniport = CreateWaveMiniport;
    const NTSTATUS entry = g_machine->LoadCardDriver(DriverEntry, u"QV1724ht");
    if (entry != STATUS_SUCCESS || !g_machine->Card(0).started) {
        std::fprintf(stderr, "settings file: the card did not start (0x%08X)\n", unsigned(entry));
        std::abort();
    }
    // The card's record of every port access is for tests; over a run it would fill memory.
    g_machine->CardModel(0).Ports().SetEnabled(false);
}

// Unloading runs the driver's leak checks; a bug-check aborts here.
void StopSettingsMachine() {
    g_machine->Stop();
    delete g_machine;
    g_machine = nullptr;
}
