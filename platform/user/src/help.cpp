// WinHelp: each request is recorded for tests (pf/user_help.h) and succeeds.
#include <mutex>

#include "pf/user_help.h"
#include "window_system.h"

namespace {

// The log is guarded by its own mutex, separate from the window system's lock.
struct HelpLog {
    std::mutex lock;
    std::vector<pf::WinHelpCall> calls;
};

HelpLog& Log() {
    static HelpLog log;
    return log;
}

BOOL Record(HWND hwnd, std::u16string file, UINT command, ULONG_PTR data) {
    HelpLog& log = Log();
    std::lock_guard lk(log.lock);
    log.calls.push_back({hwnd, std::move(file), command, data});
    return TRUE;
}

}  // namespace

namespace pf {

// A copy is returned so the caller can read it without holding the lock.
std::vector<WinHelpCall> WinHelpCalls() {
    std::lock_guard lk(Log().lock);
    return Log().calls;
}

void ClearWinHelpCalls() {
    std::lock_guard lk(Log().lock);
    Log().calls.clear();
}

}  // namespace pf

BOOL WinHelpW(HWND hwnd, LPCWSTR helpFile, UINT command, ULONG_PTR data) {
    // A null file name is recorded as an empty string, and the call always reports success.
    return Record(hwnd, helpFile ? helpFile : u"", command, data);
}

BOOL WinHelpA(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data) {
    // 8-bit names are widened, so both entry points record the same string type.
    return Record(hwnd, helpFile ? pf::user::Widen(helpFile) : u"", command, data);
}
