// What user-mode components learn of the machine itself: the machine runs the device-change hooks
// after a card arrived or left (the window system then tells the top-level windows), and the stop
// hooks when it stops (the desktop of the machine goes with it); user threads run the thread-end
// hooks as they end.
#pragma once

#include "ntdef.h"

namespace pf {

using MachineHook = void (*)();

// Hooks run in the order they were registered; registering one twice registers it once.
void RegisterDeviceNodesChangedHook(MachineHook hook);
void RegisterMachineStopHook(MachineHook hook);
// Called by the machine.
void RunDeviceNodesChangedHooks();
void RunMachineStopHooks();

// A user thread's end: the hooks run on the ending thread, after its routine returned (the window
// system destroys the thread's windows there).
using ThreadEndHook = void (*)(DWORD threadId);
void RegisterThreadEndHook(ThreadEndHook hook);
void RunThreadEndHooks(DWORD threadId);

}  // namespace pf
