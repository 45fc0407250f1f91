// Process tokens as far as programs use them: opening the process's token, the privilege names,
// and enabling privileges. A token holds the shutdown privilege unless its program is restricted
// (pf/os_identity.h); the machine's own process holds every privilege it names.
#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>

#include "pf/ansi.h"
#include "pf/os_identity.h"
#include "pf/shutdown.h"
#include "process_table.h"
#include "securitybaseapi.h"
#include "user_handles.h"
#include "winbase.h"

namespace pf {
namespace {

// One privilege the lookup knows: its name and the low part of its LUID, whose high part is always
// 0.
struct Privilege {
    const char16_t* name;
    DWORD luid;
};
// The only names LookupPrivilegeValue resolves. The numbers are the LUID low parts
// AdjustTokenPrivileges later compares.
constexpr Privilege kPrivileges[] = {
    {u"SeSystemtimePrivilege", 12}, {u"SeBackupPrivilege", 17},         {u"SeRestorePrivilege", 18},
    {u"SeShutdownPrivilege", 19},   {u"SeDebugPrivilege", 20},          {u"SeRemoteShutdownPrivilege", 24},
};
// Has to equal the low part given for SeShutdownPrivilege in the table, since lookup and
// adjustment meet only through that number.
constexpr DWORD kShutdownLuid = 19;

// Switches and call counters indexed by TokenStep, three steps: open, lookup and adjust. They are
// atomic, so any thread can set a switch or read a count.
std::array<std::atomic<bool>, 3> g_fails{};
std::array<std::atomic<std::size_t>, 3> g_counts{};
std::atomic<std::size_t> g_openTokens{0};

// Folds only a-z, so privilege names match regardless of ASCII case and other characters compare
// as they are.
std::u16string UpperAscii(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return s;
}

// Counts the step; true when its switch makes it fail.
bool Fails(TokenStep step) {
    ++g_counts[std::size_t(step)];
    return g_fails[std::size_t(step)];
}

// Any privilege number other than shutdown counts as held, table entry or not. Shutdown depends on
// whether the caller is restricted, not on `process`.
bool Holds(const Process& process, DWORD luid) {
    // A process with no program is the machine's own and holds everything.
    if (!process.program) return true;
    return luid != kShutdownLuid || !CallerIsRestricted();
}

}  // namespace

void SetTokenStepFails(TokenStep step, bool fails) { g_fails[std::size_t(step)] = fails; }
std::size_t TokenStepCount(TokenStep step) { return g_counts[std::size_t(step)]; }
std::size_t OpenTokenCount() { return g_openTokens; }
bool CallerHoldsShutdownPrivilege() { return Holds(CurrentProcess(), kShutdownLuid); }
bool CallerEnabledShutdownPrivilege() { return CurrentProcess().shutdownEnabled; }

// Called when a token handle closes, balancing the increment in OpenProcessToken.
void TokenClosed() { --g_openTokens; }  // user_handles.h

}  // namespace pf

// The failure switch is counted and checked before the arguments are validated further.
BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
    if (!token || pf::Fails(pf::TokenStep::Open)) {
        SetLastError(token ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Another process's handle only has to resolve to a process id; the token is then bound to the
    // current process's record.
    if (process != GetCurrentProcess() && GetProcessId(process) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    pf::UserObject object;
    object.kind = pf::UserObject::Kind::Token;
    // The token shares the process record, so AdjustTokenPrivileges changes the process state the
    // shutdown checks read.
    object.process = pf::CurrentProcessShared();
    object.tokenAccess = access;
    *token = pf::UserHandles::Instance().Insert(object);
    ++pf::g_openTokens;
    return TRUE;
}

BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, PLUID luid) {
    // The lookup step is counted on every call. A non-empty system name is refused, so only the
    // local system is looked up.
    if (pf::Fails(pf::TokenStep::Lookup) || !name || !luid || (systemName && *systemName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // For example "seshutdownprivilege" finds SeShutdownPrivilege and returns LUID {19, 0}.
    const std::u16string wanted = pf::UpperAscii(name);
    auto it = std::find_if(std::begin(pf::kPrivileges), std::end(pf::kPrivileges),
                           [&](const pf::Privilege& p) { return pf::UpperAscii(p.name) == wanted; });
    if (it == std::end(pf::kPrivileges)) {
        SetLastError(ERROR_NO_SUCH_PRIVILEGE);
        return FALSE;
    }
    *luid = {it->luid, 0};
    return TRUE;
}

// Null arguments stay null, so the W call applies the same rules.
BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid) {
    const std::u16string system = systemName ? pf::AnsiToWide(std::string_view(systemName)) : u"";
    const std::u16string wide = name ? pf::AnsiToWide(std::string_view(name)) : u"";
    return LookupPrivilegeValueW(systemName ? system.c_str() : nullptr, name ? wide.c_str() : nullptr, luid);
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD, PTOKEN_PRIVILEGES previous,
                           PDWORD returnLength) {
    pf::UserObject object;
    if (!pf::UserHandles::Instance().Get(token, &object) || object.kind != pf::UserObject::Kind::Token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Changing privileges needs TOKEN_ADJUST_PRIVILEGES. Asking for the previous state also needs
    // TOKEN_QUERY.
    if (pf::Fails(pf::TokenStep::Adjust) || !(object.tokenAccess & TOKEN_ADJUST_PRIVILEGES) ||
        (previous && !(object.tokenAccess & TOKEN_QUERY))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!disableAll && !newState) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pf::Process& process = *object.process;
    // The reported length is the size of a TOKEN_PRIVILEGES that holds only its zero count.
    if (previous) previous->PrivilegeCount = 0;  // the previous state is not kept
    if (returnLength) *returnLength = sizeof(DWORD);
    // Disabling everything clears only the shutdown flag, since no other privilege state is kept.
    if (disableAll) {
        process.shutdownEnabled = false;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    bool allAssigned = true;
    for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& p = newState->Privileges[i];
        // An entry with a non-zero high part, or one the process does not hold, is skipped and
        // makes the result ERROR_NOT_ALL_ASSIGNED.
        if (p.Luid.HighPart != 0 || !pf::Holds(process, p.Luid.LowPart)) {
            allAssigned = false;
            continue;
        }
        // Only the shutdown privilege is recorded, enabled or disabled by SE_PRIVILEGE_ENABLED.
        // Other held privileges are accepted without effect.
        if (p.Luid.LowPart == pf::kShutdownLuid) process.shutdownEnabled = (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    // Success either way; the last error tells whether every privilege was there.
    SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return TRUE;
}
