#include "program_report.h"

#include <cstdio>

#include "pf/process.h"
#include "pf/shutdown.h"
#include "windows.h"
#include "winuser_session.h"

const char* SystemName(pf::WindowsVersion windows) {
    switch (windows) {
    case pf::WindowsVersion::Xp: return "Windows XP";
    case pf::WindowsVersion::Xp64: return "Windows XP x64";
    case pf::WindowsVersion::Vista: return "Windows Vista";
    default: return "Windows Vista x64";
    }
}

bool RunPrograms(pf::Machine& machine, const std::vector<std::string>& starts, double seconds) {
    std::printf("The user logs on: %zu Run entries started\n", machine.LogOn().size());
    for (const std::string& command : starts) {
        std::string line = command;
        PROCESS_INFORMATION info{};
        if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
            std::printf("  start \"%s\": error %u\n", command.c_str(), unsigned(GetLastError()));
            continue;
        }
        std::printf("  started \"%s\" as process %u\n", command.c_str(), unsigned(info.dwProcessId));
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    const DWORD until = GetTickCount() + DWORD(seconds * 1000);
    while (pf::RunningProcessCount() > 0 && LONG(until - GetTickCount()) > 0) {
        if (!pf::WaitForShutdownRequest(50)) continue;
        const auto flags = machine.ServiceShutdownRequest();
        if (!flags) continue;
        const bool restarted = *flags & EWX_REBOOT, stopped = !restarted && (*flags & (EWX_SHUTDOWN | EWX_POWEROFF));
        std::printf("  a program ended the session (ExitWindowsEx flags 0x%X): %s\n", *flags,
                    restarted ? "the machine restarted" : stopped ? "the machine shut down" : "the user logged off and on");
        if (stopped) return true;
    }
    return false;
}

void ReportProcesses() {
    const auto records = pf::ProcessRecords();
    std::printf("Processes: %zu\n", records.size());
    for (const auto& record : records)
        std::printf("  %u %s: exit code 0x%08X%s%s\n", unsigned(record.id), pf::ToU8(record.image).c_str(),
                    unsigned(record.exitCode), record.failure.empty() ? "" : ", ", record.failure.c_str());
}
