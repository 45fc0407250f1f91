// Programs as processes, as the machine and its tests see them.
//
// A program is a module with `wWinMain` or `WinMain`. CreateProcess starts it as a process: a
// thread of its own runs the module's global constructors (on a private copy of the module and of
// the per-process modules it needs, so no two processes share a global), then its entry. The
// process has its own command line, current folder, handle table and exit code. When the entry
// returns, ExitProcess is called or the process is terminated, it ends in this order: its other
// threads end (their waits in the layer end them), the main thread's pending requests are
// cancelled, the process-end hooks run (pf/process_hooks.h: windows, GDI objects), its modules are
// unloaded (global destructors run, its handles still open), its handles are closed, and its
// process object is signalled with the exit code. An unhandled C++ exception or a failed layer
// check (ProgramFault) ends the process with a report naming it; the machine goes on.
//
// Threads that are not a program's (a test's main thread, the machine's own) belong to the
// machine's first process (id 4), which never ends.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

namespace pf {

inline constexpr DWORD kFirstProcessId = 4;

// What the machine keeps of each process that was started on it, in start order.
struct ProcessRecord {
    DWORD id = 0;
    std::u16string image;        // the program file's Windows path
    std::u16string commandLine;
    bool ended = false;
    DWORD exitCode = 259;        // STILL_ACTIVE while it runs
    std::string failure;         // why it ended abnormally (exception, layer check), empty otherwise
};
std::vector<ProcessRecord> ProcessRecords();

// The machine starts the process model with an empty process list, and ends it: every running
// program is terminated with `exitCode` and waited for (programs end before drivers unload).
void ResetProcesses();
void EndAllProcesses(DWORD exitCode);
// The machine's own process lets go of the devices before drivers unload: the calling thread's
// pending requests are cancelled, then every handle of the first process is closed.
void CloseFirstProcessHandles();
// Ends a running program's process as TerminateProcess does; false when no such program runs.
bool TerminateProcessById(DWORD processId, DWORD exitCode);
// The exit code of the programs a shutdown ends.
inline constexpr DWORD kShutdownEndedCode = 0x40010004;  // DBG_TERMINATE_PROCESS
// The running programs (not the first process).
std::size_t RunningProcessCount();

// A failed layer check in user mode: inside a program it ends that program's process with the
// report; elsewhere it stops the machine (bug check).
[[noreturn]] void ProgramFault(const std::string& message);

// Thrown to end a process's main thread (ExitProcess); caught where the process's thread starts.
struct ProcessExit {
    DWORD code;
};

}  // namespace pf
