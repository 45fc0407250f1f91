// Modules loaded by name (the module part of kernel32), over dlopen/dlsym.
//
// A module name ("QVAsioht", "QVAsioht.dll" or a Windows path ending in one) maps to
// "lib<name>.so" in the machine's module folder (pf::ProgramFolder() unless the machine was given
// another; without a machine, beside the running program), the name compared without case. The
// machine's switches can leave a module or an export out (pf/loader_switches.h). Each process has its own modules: in a program's
// process a module that is not one of the platform's is a private copy (pf/process.h), so its
// globals are the process's. Loading a loaded module again returns the same handle and counts one
// more load; FreeLibrary undoes one load. The loader does not call a module's entry point: the run
// time's start-up is the module's load entry.
#pragma once

#include "windef.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// Null with ERROR_MOD_NOT_FOUND when no such module is in the module folder.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// Null with ERROR_PROC_NOT_FOUND when the module exports no such name.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);
// Threads are never announced to modules here; the call only checks the handle.
BOOL DisableThreadLibraryCalls(HMODULE hLibModule);
// A module the calling process has loaded (no load is counted); null: the process's program.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
HMODULE GetModuleHandleA(LPCSTR lpModuleName);
// The Windows path of a module (null: the file the process was started from). A short buffer gets
// the first nSize characters without a terminator and the call returns nSize, as XP does.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

namespace pf {
// The dlopen handle behind a module handle, null for a handle the loader did not give out. The
// resource reader finds a module's compiled resources through it.
void* ModuleSystemHandle(HMODULE module);
}  // namespace pf

#ifdef UNICODE
#define LoadLibrary LoadLibraryW
#define GetModuleHandle GetModuleHandleW
#define GetModuleFileName GetModuleFileNameW
#else
#define LoadLibrary LoadLibraryA
#define GetModuleHandle GetModuleHandleA
#define GetModuleFileName GetModuleFileNameA
#endif
