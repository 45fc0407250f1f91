// OutputDebugString: the machine keeps the text (pf/debug_output.h).
#include <mutex>

#include "debugapi.h"
#include "pf/ansi.h"
#include "pf/debug_output.h"

namespace {

// One text for the whole machine: it grows with every call until ClearDebugOutput empties it.
struct DebugLog {
    std::mutex lock;
    std::u16string text;
};

DebugLog& Log() {
    static DebugLog log;
    return log;
}

void Append(std::u16string_view text) {
    std::lock_guard lk(Log().lock);
    Log().text += text;
}

}  // namespace

namespace pf {

// Returns a copy, so the caller reads it without holding the lock.
std::u16string DebugOutput() {
    std::lock_guard lk(Log().lock);
    return Log().text;
}

void ClearDebugOutput() {
    std::lock_guard lk(Log().lock);
    Log().text.clear();
}

}  // namespace pf

// A null pointer is ignored, and nothing is put between the texts of successive calls.
void OutputDebugStringW(LPCWSTR lpOutputString) {
    if (lpOutputString) Append(lpOutputString);
}

// The ANSI text is converted to wide before it is appended.
void OutputDebugStringA(LPCSTR lpOutputString) {
    if (lpOutputString) Append(pf::AnsiToWide(lpOutputString));
}
