// An adapter driver whose one subdevice "Uart" is a DirectMusic port with a small miniport, for
// tests of the port's streams:
//
//   pin 0 (in, sink: MIDI and DirectMusic render), pin 1 (out, sink: capture), pin 2 (out, bridge)
//
// Render streams log every event they get (flattening packages) and give it back at once. The
// capture stream sources the bytes a test injects, up to 8 a event, stamped with the master
// clock; the miniport's service group is the one the port notifies.
#pragma once

#include <vector>

#include "dmusicks.h"

namespace dmustest {

struct LoggedEvent {
    std::vector<BYTE> data;
    USHORT flags;
    REFERENCE_TIME time;
};

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

std::vector<LoggedEvent> TakeRendered();
// The states each stream was set to, in order, since the last call.
std::vector<KSSTATE> TakeStates();
ULONG ServiceCalls();
bool StreamGotMasterClock();
// Bytes for the capture stream, then the port notified as the miniport's interrupt routine would.
void InjectCaptureAndNotify(const std::vector<BYTE>& bytes);

}  // namespace dmustest
