/*
 * Starts the programs asked for on the command line after the user logs on, saves screenshots of
 * each one, waits while they run and then reports them. StartPrograms starts each command with
 * Start. Start tries CreateProcess first; for a bare program name that is not found, it falls back
 * to the shell, using ProgramOf to split the command line. If a screenshot folder is given,
 * SaveScreenshot saves the composed screen and the program's first visible window once the program
 * waits for input. WaitForPrograms polls until no process is left, the time runs out or a program
 * asks for shutdown. ReportProcesses then prints every process record.
 */
#include "program_report.h"

#include <algorithm>
#include <cstdio>

#include "mixer_autostart.h"
#include "pf/process.h"
#include "pf/user_screen.h"
#include "shellapi.h"
#include "pf/shutdown.h"
#include "windows.h"
#include "winuser.h"
#include "winuser_session.h"

const char* SystemName(pf::WindowsVersion windows) {
    switch (windows) {
    case pf::WindowsVersion::Xp: return "Windows XP";
    case pf::WindowsVersion::Xp64: return "Windows XP x64";
    case pf::WindowsVersion::Vista: return "Windows Vista";
    // Every version not listed above, including any added later, is named as Vista x64.
    default: return "Windows Vista x64";
    }
}

namespace {

constexpr DWORD kPaintWait = 10000;  // ms of machine time a program may take to show itself

// The program of a command line: its first token, without quotes.
std::string ProgramOf(const std::string& command, std::string* arguments) {
    std::size_t end;
    std::string program;
    if (!command.empty() && command[0] == '"') {
        // If the closing quote is missing, the program is everything after the opening quote, and
        // no arguments remain.
        end = command.find('"', 1);
        program = command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        end = end == std::string::npos ? command.size() : end + 1;
    } else {
        // When there is no space, find returns npos, so min clamps the end to the whole string.
        end = std::min(command.find(' '), command.size());
        program = command.substr(0, end);
    }
    // Skips the spaces between the program and its arguments. For example, "\"C:\\a b\\x.exe\"
    // -v" gives the program C:\a b\x.exe and the arguments -v.
    const std::size_t rest = command.find_first_not_of(' ', end);
    *arguments = rest == std::string::npos ? "" : command.substr(rest);
    return program;
}

// Starts `command` as CreateProcess reads it, else (a bare program name not found) through the
// shell; the process handle, or null with the error printed.
HANDLE Start(const std::string& command) {
    // CreateProcessA may write into its command-line buffer, so it gets a modifiable copy rather
    // than the const argument.
    std::string line = command;
    PROCESS_INFORMATION info{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
        std::printf("  started \"%s\" as process %u\n", command.c_str(), unsigned(info.dwProcessId));
        // Only the process handle is kept, and the caller must close it.
        CloseHandle(info.hThread);
        return info.hProcess;
    }
    const DWORD error = GetLastError();
    std::string arguments;
    const std::string program = ProgramOf(command, &arguments);
    // The shell is tried only when the file or path was not found and the name has no separator or
    // drive colon. In every other case the CreateProcess error is printed.
    if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
        program.find_first_of("\\/:") == std::string::npos) {
        SHELLEXECUTEINFOA shell{};
        shell.cbSize = sizeof shell;
        shell.fMask = SEE_MASK_NOCLOSEPROCESS;
        shell.lpVerb = "open";
        shell.lpFile = program.c_str();
        shell.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
        shell.nShow = SW_SHOWNORMAL;
        // SEE_MASK_NOCLOSEPROCESS asks for a process handle. A start that returns no handle counts
        // as a failure.
        if (ShellExecuteExA(&shell) && shell.hProcess) {
            std::printf("  started \"%s\" through the shell as process %u\n", command.c_str(),
                        unsigned(GetProcessId(shell.hProcess)));
            return shell.hProcess;
        }
    }
    std::printf("  start \"%s\": error %u\n", command.c_str(), unsigned(error));
    return nullptr;
}

void SaveScreenshot(HANDLE process, const std::string& program, const std::filesystem::path& folder, int number) {
    // Anything other than 0, whether a timeout or an error, skips both screenshots.
    if (WaitForInputIdle(process, kPaintWait) != 0) {
        std::printf("  no screenshot: the program did not wait for input within %u ms\n", unsigned(kPaintWait));
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Drops the extension, so Foo.exe gives screen-1-Foo.png. An empty name becomes "program".
    const std::string name = std::filesystem::path(program).filename().replace_extension().string();
    const auto file = folder / ("screen-" + std::to_string(number) + "-" + (name.empty() ? "program" : name) + ".png");
    // Composes the screen first, so the saved image shows what is painted now.
    pf::user::ComposeScreen();
    if (pf::user::SaveScreenPng(file.string().c_str())) std::printf("  screenshot %s\n", file.string().c_str());
    else std::printf("  no screenshot: %s cannot be written\n", file.string().c_str());
    // And the program's own window alone.
    HWND window = VisibleWindowOf(GetProcessId(process));
    if (!window) return;
    const auto windowFile = folder / ("window-" + std::to_string(number) + "-" + (name.empty() ? "program" : name) + ".png");
    if (pf::user::SaveWindowPng(window, windowFile.string().c_str()))
        std::printf("  screenshot %s\n", windowFile.string().c_str());
}

}  // namespace

HWND VisibleWindowOf(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner != s.processId || !IsWindowVisible(hwnd)) return TRUE;
            s.found = hwnd;
            // Returning FALSE stops EnumWindows, so the window kept is the first visible one in
            // enumeration order.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void StartPrograms(pf::Machine& machine, const std::vector<std::string>& starts,
                   const std::filesystem::path& screenshots) {
    const std::vector<DWORD> logon = machine.LogOn();
    std::printf("The user logs on: %zu Run entries started\n", logon.size());
    ReportTrayIcons(logon, kPaintWait);
    int number = 0;
    for (const std::string& command : starts) {
        HANDLE process = Start(command);
        // A command that fails to start is skipped and uses no screenshot number.
        if (!process) continue;
        std::string arguments;
        // Backslashes are the machine's folder separators: the file name is what follows the last.
        std::string program = ProgramOf(command, &arguments);
        // Leaves only the file name after the last backslash, so the screenshot names carry no
        // folders.
        if (const std::size_t slash = program.find_last_of('\\'); slash != std::string::npos) program.erase(0, slash + 1);
        if (!screenshots.empty()) SaveScreenshot(process, program, screenshots, ++number);
        CloseHandle(process);
    }
}

bool WaitForPrograms(pf::Machine& machine, double seconds) {
    // Subtracting as a signed LONG keeps the comparison right even if the tick count wraps past
    // the deadline.
    const DWORD until = GetTickCount() + DWORD(seconds * 1000);
    while (pf::RunningProcessCount() > 0 && LONG(until - GetTickCount()) > 0) {
        // Checks for a shutdown request every 50 ms while processes are still running.
        if (!pf::WaitForShutdownRequest(50)) continue;
        const auto flags = machine.ServiceShutdownRequest();
        if (!flags) continue;
        // A reboot counts only as a restart, even if shutdown bits are also set. Restarts and
        // logoffs keep the loop waiting; only a shutdown or power-off without reboot returns true.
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
