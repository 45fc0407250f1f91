// The operating system the machine is, and the rights of its logged-on user, as programs see them.
//
// The machine is Windows XP (32-bit or x64) or Windows Vista (32-bit or x64). On the 64-bit
// systems every program runs under WOW64, since all the programs are 32-bit: IsWow64Process is
// TRUE, "C:\WINDOWS\system32" is "C:\WINDOWS\SysWOW64" to it (per thread, unless redirection is
// turned off) and HKEY_LOCAL_MACHINE\SOFTWARE is its 32-bit view. The machine's own process (tools,
// tests, kernel mode) is native and sees the 64-bit view. A program is restricted when the user is
// a standard user, or on Vista, where the administrator's programs run unelevated: its writes to
// HKEY_LOCAL_MACHINE (HKEY_CLASSES_ROOT and the device keys with it) are refused and its token has
// no shutdown privilege.
#pragma once

#include <string>

#include "ntdef.h"

namespace pf {

enum class WindowsVersion { Xp, Xp64, Vista, Vista64 };
enum class UserRights { Administrator, Standard };

// What GetVersionEx answers.
struct VersionRecord {
    DWORD major, minor, build, platform;
    const char16_t* servicePack;  // szCSDVersion
    WORD servicePackMajor, servicePackMinor;
    BYTE productType;  // VER_NT_WORKSTATION 1, VER_NT_SERVER 3
};

void SetWindowsVersion(WindowsVersion version);
WindowsVersion CurrentWindowsVersion();
bool Is64BitWindows();
bool IsVista();
void SetUserRights(UserRights rights);
UserRights CurrentUserRights();

// The record of the machine's system, or of one of the older and newer systems tests may inject:
// "95", "98", "98 SE", "ME", "NT 4", "2000", "2003", "7"; null for another name.
const VersionRecord& MachineVersionRecord();
const VersionRecord* KnownVersionRecord(const std::u16string& name);
// Makes GetVersionEx answer `record` (null: the machine's own again); nothing else changes.
void InjectVersionRecord(const VersionRecord* record);

// The calling thread's process is a 32-bit program under WOW64 / a restricted program.
bool CallerIsWow64();
bool CallerIsRestricted();
// The calling thread's file-system redirection (on unless turned off by the thread).
bool FileSystemRedirected();
// What "kernel32.dll" exports as Wow64DisableWow64FsRedirection / Wow64RevertWow64FsRedirection
// where Windows has them (XP x64 and Vista; XP 32-bit lacks both).
BOOL DisableFsRedirection(PVOID* oldValue);
BOOL RevertFsRedirection(PVOID oldValue);

}  // namespace pf
