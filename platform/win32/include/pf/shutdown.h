// A shutdown, restart or logoff that a program asked for with ExitWindowsEx: user32 runs the
// end-session messages and leaves the request here; the machine's owner then carries it out
// (pf::Machine::ServiceShutdownRequest: programs end, then the machine stops or restarts).
// Also the process tokens' one privilege that matters here, the shutdown privilege.
#pragma once

#include <optional>
#include <vector>

#include "ntdef.h"

namespace pf {

struct ShutdownRequest {
    enum class Action { LogOff, Shutdown, Restart } action = Action::LogOff;
    UINT flags = 0;       // as ExitWindowsEx was given them
    DWORD processId = 0;  // who asked
};

void RequestShutdown(const ShutdownRequest& request);
// The request left, if any (it is taken); WaitForShutdownRequest waits on the machine clock.
std::optional<ShutdownRequest> TakeShutdownRequest();
bool WaitForShutdownRequest(DWORD milliseconds);

// Whether the calling process's token holds / has enabled the shutdown privilege.
bool CallerHoldsShutdownPrivilege();
bool CallerEnabledShutdownPrivilege();

// The token calls' switches and counters, for tests.
enum class TokenStep { Open, Lookup, Adjust };
void SetTokenStepFails(TokenStep step, bool fails);
std::size_t TokenStepCount(TokenStep step);
std::size_t OpenTokenCount();

// Logon: runs the Run entries of HKEY_LOCAL_MACHINE and then of HKEY_CURRENT_USER
// (SOFTWARE\Microsoft\Windows\CurrentVersion\Run), each command as CreateProcess reads a command
// line. Returns the ids of the processes it started.
std::vector<DWORD> RunLogonEntries();

}  // namespace pf
