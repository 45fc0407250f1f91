// The framework's test program: a small framework program module ("libpf_framework_test_program.so",
// UTF-16 build) that the framework's process tests start. Its options (ParseCommandLine):
//   /wait NAME     InitInstance first waits for the manual-reset event NAME
//   /quit N        InitInstance shows its window, posts WM_QUIT with N from the window's creation
//                  and runs the thread's messages until WM_QUIT; it then returns FALSE, so N,
//                  which the loop retrieved, is the program's exit code
//   /code N        a click in the main window posts WM_QUIT with N (default 0); in the dialog, the
//                  "Answer" button ends it with N
//   /dialog        instead of the frame window, the dialog IDD_FRAMEWORK_TEST titled
//                  kFrameworkTestDialogTitle is the main window, run with DoModal; InitInstance then
//                  returns FALSE and the dialog's result is the exit code. Its edit holds "framework"
//                  (the data exchange's DialogName, read back on OK)
//   /dialogquit N  as /dialog, but OnInitDialog posts WM_QUIT with N: the dialog ends at once and N,
//                  which its modal loop retrieved, is the exit code
//   /ready NAME    the manual-reset event NAME is set once the main window is shown (the dialog:
//                  at the first idle time of its modal loop)
//   /report TAG    at the end writes under HKEY_CURRENT_USER\Software\PfFrameworkTestProgram\TAG:
//                  "OwnApp" (AfxGetApp is the program's own object), "OwnMainWindow" (AfxGetMainWnd
//                  was its own window while it ran), "Clicks" and "ProcessId" (DWORD), "App" (QWORD,
//                  the object's address), "AppName" (REG_SZ); after a dialog "DialogResult" (DWORD)
//                  and "DialogName" (REG_SZ)
// The main window is a frame window titled kFrameworkTestWindowTitle.
#pragma once

namespace testsupport {

inline constexpr char kFrameworkTestProgramModule[] = "libpf_framework_test_program.so";
inline constexpr char16_t kFrameworkTestProgramReportKey[] = u"Software\\PfFrameworkTestProgram\\";
inline constexpr char16_t kFrameworkTestWindowTitle[] = u"Framework test program";
inline constexpr char16_t kFrameworkTestDialogTitle[] = u"Framework test dialog";

}  // namespace testsupport
