// "kernel32.dll" as programs bind it by name at run time: the exports that exist only on some
// systems (the machine leaves them out where Windows lacks them, pf/loader_switches.h).
#include "pf/os_identity.h"

#define KERNEL32_EXPORT extern "C" __attribute__((visibility("default")))

KERNEL32_EXPORT BOOL Wow64DisableWow64FsRedirection(PVOID* OldValue) { return pf::DisableFsRedirection(OldValue); }
KERNEL32_EXPORT BOOL Wow64RevertWow64FsRedirection(PVOID OldValue) { return pf::RevertFsRedirection(OldValue); }
