// ExitWindowsEx: the end of the session as Windows runs it. Without a force flag every top-level
// window is asked (WM_QUERYENDSESSION) and a FALSE answer cancels the shutdown (those asked hear
// WM_ENDSESSION FALSE); then every window hears WM_ENDSESSION TRUE. EWX_FORCE sends no message.
// EWX_FORCEIFHUNG ends the programs whose windows do not answer within the hung-program time-out;
// without it a window that does not answer cancels, as a user would who kept the program. The
// programs themselves end when the machine carries out the request (pf/shutdown.h).
#include <vector>

#include "pf/process.h"
#include "pf/shutdown.h"
#include "winbase.h"
#include "winuser.h"
#include "winuser_session.h"

namespace {

constexpr UINT kHungProgramTimeout = 5000;  // ms, Windows' default

std::vector<HWND> ProgramWindows() {
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            if (GetWindowThreadProcessId(hwnd, nullptr) != 0) reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

void EndSession(const std::vector<HWND>& windows, BOOL ending, LPARAM lParam) {
    for (HWND hwnd : windows) {
        DWORD_PTR ignored = 0;
        if (IsWindow(hwnd))
            SendMessageTimeoutW(hwnd, WM_ENDSESSION, WPARAM(ending), lParam, SMTO_NORMAL, kHungProgramTimeout, &ignored);
    }
}

}  // namespace

BOOL ExitWindowsEx(UINT flags, DWORD) {
    const UINT action = flags & (EWX_LOGOFF | EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF);
    if (action != EWX_LOGOFF && !(pf::CallerHoldsShutdownPrivilege() && pf::CallerEnabledShutdownPrivilege())) {
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        return FALSE;
    }
    const LPARAM lParam = action == EWX_LOGOFF ? LPARAM(ENDSESSION_LOGOFF) : 0;
    if (!(flags & EWX_FORCE)) {
        std::vector<HWND> asked, hung;
        for (HWND hwnd : ProgramWindows()) {
            if (!IsWindow(hwnd)) continue;
            DWORD_PTR answer = 0;
            if (!SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, lParam, SMTO_NORMAL, kHungProgramTimeout, &answer)) {
                if (flags & EWX_FORCEIFHUNG) {
                    hung.push_back(hwnd);
                    continue;
                }
                answer = FALSE;
            }
            if (!answer) {
                EndSession(asked, FALSE, lParam);
                SetLastError(ERROR_SUCCESS);
                return TRUE;  // started, as Windows answers; the session goes on
            }
            asked.push_back(hwnd);
        }
        for (HWND hwnd : hung) {
            DWORD processId = 0;
            GetWindowThreadProcessId(hwnd, &processId);
            pf::TerminateProcessById(processId, pf::kShutdownEndedCode);
        }
        EndSession(asked, TRUE, lParam);
    }
    using Action = pf::ShutdownRequest::Action;
    const Action what = (action & EWX_REBOOT) ? Action::Restart : action ? Action::Shutdown : Action::LogOff;
    pf::RequestShutdown({what, flags, GetCurrentProcessId()});
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
