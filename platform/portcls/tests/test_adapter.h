// A small adapter driver for PortCls tests: DriverEntry hands the driver to PortCls, AddDevice makes
// the adapter device, and StartDevice builds what an audio adapter builds: a probe port, an adapter
// object with power callbacks, the subdevices "Topology" and "Wave" around a tiny miniport, and a
// physical connection between them.
#pragma once

#include <string>
#include <vector>

#include "portcls.h"

namespace testadapter {

// The driver's own part of the adapter device's extension, after PortCls's.
struct CardRecord {
    ULONG controllerBase, controllerLength;
    ULONG multiTrackBase, multiTrackLength;
    ULONG interruptVector;
    UCHAR interruptShare;
    // Seen during start, not referenced: valid while the card is started.
    PUNKNOWN adapter;
    PUNKNOWN topologyPort, wavePort;
    PUNKNOWN portGivenToTopologyMiniport, portGivenToWaveMiniport;
};
CardRecord* RecordOf(PDEVICE_OBJECT functionalDevice);

// What StartDevice tries beyond the normal start when rules are checked (first card only).
struct RuleResults {
    NTSTATUS secondAdapterDevice;   // PcAddAdapterDevice again on the same physical device
    NTSTATUS duplicateName;         // "wave" again
    NTSTATUS beyondMaxObjects;      // a third subdevice with MaxObjects 2
    NTSTATUS uninitialisedPort;
    NTSTATUS notAPort;              // the adapter object as a subdevice
    NTSTATUS unregisteredEnd;       // a connection to a port that is no subdevice
};

void Reset(bool checkRules = false);
const RuleResults& Rules();
// Test objects (adapters, miniports) not yet destroyed.
int LiveObjects();
// The device states the adapter's PowerChangeState was called with; it refuses D1 in queries.
const std::vector<DEVICE_POWER_STATE>& PowerChanges();
// Every power callback in the order it came: "adapter D3" (PowerChangeState), "miniport D3"
// (a miniport's IPowerNotify).
const std::vector<std::string>& PowerLog();

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);
// The tiny miniport (topology and wave, not DirectMusic) as a factory creates it.
NTSTATUS CreateMiniport(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN outer, POOL_TYPE pool);

}  // namespace testadapter
