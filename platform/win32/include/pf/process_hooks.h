// What other user-mode components learn of a process's life. The process model of kernel32
// runs the end hooks when a process ends (after its WinMain returned or ExitProcess was called,
// before its handle table is closed), so user32 destroys the process's windows and GDI frees the
// process's objects there.
#pragma once

#include "ntdef.h"

namespace pf {

using ProcessEndHook = void (*)(DWORD processId);

// Hooks run in the order they were registered; registering one twice registers it once.
void RegisterProcessEndHook(ProcessEndHook hook);
// Called by the process model at a process's end.
void RunProcessEndHooks(DWORD processId);

}  // namespace pf
