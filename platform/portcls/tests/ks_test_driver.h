// An adapter driver whose one subdevice "Topology" describes a small filter, for tests of the port's
// kernel-streaming side:
//
//   pin 0 (in, CD player) -> node 0 VOLUME -> node 2 SUM input 1
//   pin 1 (in, line)      -> node 1 MUTE   -> node 2 SUM input 2
//   node 2 SUM -> pin 2 (out, speaker)
//
// Node 0's table has the volume level (get, set, basic support) and CPU resources (get); node 1's
// the mute (get, set) and the control-change event (enable, one-shot), which every set of a node's
// value signals through IPortEvents. The handlers log every request they get and keep the values they are set to.
#pragma once

#include <atomic>
#include <vector>

#include "portcls.h"

namespace kstest {

inline constexpr ULONG kPinCount = 3;
inline constexpr ULONG kNodeCount = 3;

struct LoggedRequest {
    ULONG node;
    ULONG verb;
    ULONG id;
    ULONG instanceSize;
    LONG channel;  // the first word of the instance data, or 0x7FFFFFFF without one
    ULONG valueSize;
};

// The requests the handlers got since the last call; each is taken once.
std::vector<LoggedRequest> TakeRequests();
// The basic-support reply of node 0's volume handler, a marker the port never makes.
inline constexpr ULONG kVolumeBasicSupport = 0x5EED;
// The volume handler waits this long (machine time) while it counts the handlers running at once.
inline constexpr LONGLONG kSlowVolumeSet100ns = 10'000;
extern std::atomic<int> g_MostHandlersAtOnce;
// The event handler's ADD and REMOVE requests.
extern std::atomic<int> g_EventAdds;
extern std::atomic<int> g_EventRemoves;

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

// The same driver with a broken descriptor: a second connection into input 1 of the sum.
NTSTATUS BrokenDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

}  // namespace kstest
