// Programs of the machine as the tests start them: by their Windows path through CreateProcess, and
// waited for until they end.
#pragma once

#include <string>

#include "windows.h"

namespace testsupport {

// Starts `program` with `arguments` (its command line is the quoted path, a space and the
// arguments); the process's handle, or null when it did not start.
inline HANDLE StartProgram(const std::u16string& program, const std::u16string& arguments) {
    std::u16string line = u"\"" + program + u"\" " + arguments;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
        return nullptr;
    CloseHandle(info.hThread);
    return info.hProcess;
}

// Waits at most `ms` of machine time for the process to end and closes its handle: its exit code,
// STILL_ACTIVE (259) when it has not ended.
inline DWORD FinishProgram(HANDLE process, DWORD ms = INFINITE) {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, ms) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

}  // namespace testsupport
