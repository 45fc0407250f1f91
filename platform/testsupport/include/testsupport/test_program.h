// The test program: a small program module ("libpf_test_program.so") that the process tests start.
// Its command line is a list of steps, run in order:
//   bump           adds one to a global of the program and one to a global of its library
//   sem NAME       creates the semaphore NAME and keeps it (notes whether it existed)
//   wait NAME      waits for the manual-reset event NAME (created when missing)
//   signal NAME    sets the manual-reset event NAME (created when missing)
//   hold           opens the test device overlapped and leaves an IOCTL_TEST_HOLD request pending
//   thread         starts a thread that waits for an event nobody sets
//   throw          throws a C++ exception nobody catches
//   fault          fails a layer check (pf::ProgramFault)
//   exit N         calls ExitProcess(N)
//   return N       WinMain will return N (0 otherwise)
//   window TAG A   shows a top-level window that answers WM_QUERYENDSESSION with A (1 or 0) and
//                  notes "QueryEndSession" (times asked) and "EndSession" (wParam + 1) under TAG
//   pump           runs the message loop until WM_QUIT
//   exitwindows TAG F  enables the shutdown privilege and calls ExitWindowsEx(F): "AdjustError",
//                  "ExitResult", "ExitError" under TAG
//   probe TAG      notes what it sees of the system under TAG (src/test_program_steps.h)
//   (the Core Audio test program, kCoreAudioTestProgramModule, takes "coreaudio TAG" alone: it
//   notes what Core Audio gives it under TAG, src/test_program_steps.h)
//   report TAG     writes what it sees under HKEY_CURRENT_USER\Software\PfTestProgram\TAG:
//                  "Counter" and "LibraryCounter" (DWORD), "SemaphoreExisted" (DWORD),
//                  "CommandLine", "StartCommandLine" (as its global constructor saw it),
//                  "CurrentDirectory", "ModuleFileName" (REG_SZ), "ProcessId" (DWORD),
//                  "CrtLocale" (REG_SZ); what its global constructor saw after setting the thread
//                  locale to 1031 and the run-time library's locale to "german":
//                  "StartThreadLocale", "StartProgramAttributes" (of its own file, DWORD),
//                  "StartCrtLocale" (REG_SZ)
// At its exit its global destructor writes "Destroyed" = 1 under the key of its last report.
#pragma once

namespace testsupport {

inline constexpr char kTestProgramModule[] = "libpf_test_program.so";
// The program of the "coreaudio TAG" step alone, whose report goes under the same key.
inline constexpr char kCoreAudioTestProgramModule[] = "libpf_core_audio_test_program.so";
inline constexpr char16_t kTestProgramReportKey[] = u"Software\\PfTestProgram\\";

}  // namespace testsupport

#include <string>

#include "ntdef.h"

namespace testsupport {

// What the test program reported under TAG (pf_test_program_reports): a DWORD (0xFFFFFFFF when
// missing) or a string (empty when missing).
DWORD ReportNumber(const std::u16string& tag, const char16_t* value);
std::u16string ReportText(const std::u16string& tag, const char16_t* value);

}  // namespace testsupport
