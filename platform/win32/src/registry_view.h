// What a program's registry calls reach, by the machine's operating system and user rights
// (pf/os_identity.h): the 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE for a program under WOW64
// (SOFTWARE\X is SOFTWARE\Wow6432Node\X but for the keys both views share; KEY_WOW64_64KEY and
// KEY_WOW64_32KEY choose a view), and the refusal of write access under HKEY_LOCAL_MACHINE for a
// restricted program.
#pragma once

#include <string>

#include "ntdef.h"

namespace pf {

// The kernel path the open or create of `fullPath` with `access` reaches.
std::u16string ViewedRegistryPath(const std::u16string& fullPath, ACCESS_MASK access);
// Whether the calling program may not open `fullPath` (a viewed path) with `access`.
bool RegistryWriteRefused(const std::u16string& fullPath, ACCESS_MASK access);

// What the registry calls need to know of their caller; the process model provides it.
struct RegistryCaller {
    bool on64BitWindows = false;
    bool wow64 = false;       // a 32-bit program under WOW64
    bool restricted = false;  // writes under HKEY_LOCAL_MACHINE refused
};
using RegistryCallerProvider = RegistryCaller (*)();
void SetRegistryCallerProvider(RegistryCallerProvider provider);
bool RegistryRestricted();

}  // namespace pf
