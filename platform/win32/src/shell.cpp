// shell32: ShellExecute through the App Paths, CommandLineToArgvW; the shell's and message boxes' log.
#include <cstring>
#include <mutex>

#include "command_line.h"
#include "pf/ansi.h"
#include "pf/drive.h"
#include "pf/shell_log.h"
#include "process_table.h"
#include "shellapi.h"
#include "winbase.h"
#include "winreg.h"

namespace pf {
namespace {
// Guards g_shell, g_boxes and g_forced; no shell or message-box log is read or written without it.
std::mutex g_lock;
// One entry per ShellExecute-family call made through RecordedExecute, forced results included,
// with its strings narrowed to ANSI.
std::vector<ShellExecuteCall> g_shell;
std::vector<MessageBoxCall> g_boxes;
// When set, RecordedExecute returns this value without searching for or starting anything; nullopt
// means real execution.
std::optional<INT_PTR> g_forced;
constexpr INT_PTR kStarted = 42;  // what a successful ShellExecute returns (any value above 32)

// A null pointer becomes an empty string, so an absent verb, parameter or directory reads the same
// as an empty one.
std::u16string Text(LPCWSTR s) { return s ? s : u""; }

// True only when a drive root exists, the path resolves without error and the host path is a
// regular file (a directory fails); `full` receives the resolved path, and a filesystem error
// gives false rather than throwing.
bool IsFile(const std::u16string& path, std::u16string* full) {
    std::filesystem::path host;
    std::error_code ec;
    return !DriveRoot().empty() && ResolveDrivePath(path, full, &host) == ERROR_SUCCESS &&
           std::filesystem::is_regular_file(host, ec);
}

// Adds ".exe" only when no dot follows the last separator: "dir.v1\\tool" becomes
// "dir.v1\\tool.exe", while "notepad.com" stays as it is.
std::u16string WithExe(const std::u16string& name) {
    const std::size_t dot = name.find_last_of(u'.'), slash = name.find_last_of(u"\\/");
    const bool extension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
    return extension ? name : name + u".exe";
}

std::u16string Joined(const std::u16string& folder, const std::u16string& name) {
    // An empty folder yields the bare name; a backslash is inserted only when the folder does not
    // already end with one.
    return folder.empty() || folder.ends_with(u'\\') ? folder + name : folder + u"\\" + name;
}

// A REG_SZ value as stored, cut at its first terminator (it may have none).
std::u16string RegistryString(HKEY key, const char16_t* value) {
    // First call only asks for the type and byte size; any type other than REG_SZ gives an empty
    // result.
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key, value, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ) return {};
    // One character more than the reported size, so a terminator fits even when the stored value
    // has none.
    std::u16string text(bytes / 2 + 1, u'\0');
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &bytes) != ERROR_SUCCESS)
        return {};
    // Keeps the shorter of the returned length and the first NUL, so a stored trailing terminator
    // is not kept in the string.
    text.resize(std::min<std::size_t>(bytes / 2, std::char_traits<char16_t>::length(text.c_str())));
    return text;
}

// Opens HKLM App Paths under the name with ".exe" added; the key's default value names the
// program, or else its Path value joined with that name is used.
std::u16string FromAppPaths(const std::u16string& name) {
    const std::u16string keyName = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + WithExe(name);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    std::u16string program = RegistryString(key, nullptr);
    if (program.empty()) {
        const std::u16string folder = RegistryString(key, u"Path");
        if (!folder.empty()) program = Joined(folder, WithExe(name));
    }
    RegCloseKey(key);
    // Strips one pair of enclosing quotes, so "\"C:\\Tools\\x.exe\"" becomes C:\Tools\x.exe; a
    // lone quote or a single character is left as it is.
    if (program.size() >= 2 && program.front() == u'"' && program.back() == u'"') program = program.substr(1, program.size() - 2);
    return program;
}

// The program ShellExecute starts for `file`, or empty.
std::u16string FindForShell(const std::u16string& file, const std::u16string& directory) {
    std::u16string full;
    // A name containing a separator or colon is a path: only it and it with ".exe" are tried, with
    // no folder search and no registry lookup.
    if (file.find_first_of(u"\\/:") != std::u16string::npos)
        return IsFile(file, &full) || IsFile(WithExe(file), &full) ? full : u"";
    // The current folder is copied under the process lock so that the file checks below run
    // without holding it.
    std::u16string current;
    {
        Process& self = CurrentProcess();
        std::lock_guard lk(self.lock);
        current = self.currentFolder;
    }
    // Search order is the given directory, the process's current folder, system32, then the
    // Windows folder; in each, the name as given is tried before the name with ".exe", and the
    // first hit wins.
    for (const std::u16string& folder : {directory, current, std::u16string(u"C:\\WINDOWS\\system32"), std::u16string(u"C:\\WINDOWS")}) {
        if (folder.empty()) continue;
        if (IsFile(Joined(folder, file), &full) || IsFile(Joined(folder, WithExe(file)), &full)) return full;
    }
    // App Paths is tried last, and its program must also exist as a file.
    const std::u16string registered = FromAppPaths(file);
    return !registered.empty() && IsFile(registered, &full) ? full : u"";
}

INT_PTR Execute(const std::u16string& verb, const std::u16string& file, const std::u16string& parameters,
                const std::u16string& directory, HANDLE* process) {
    // An empty verb counts as "open"; any other verb fails with SE_ERR_NOASSOC.
    if (!verb.empty() && !SameFileName(verb, u"open")) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return SE_ERR_NOASSOC;
    }
    const std::u16string program = FindForShell(file, directory);
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return SE_ERR_FNF;
    }
    // Only programs ending in .EXE are started; any other file that is found gives SE_ERR_NOASSOC.
    if (!UpperFileName(program).ends_with(u".EXE")) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return SE_ERR_NOASSOC;
    }
    // The program path is quoted as the first word; the parameters follow after one space exactly
    // as given.
    std::u16string commandLine = u"\"" + program + u"\"";
    if (!parameters.empty()) commandLine += u" " + parameters;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), nullptr, &started)) {
        const DWORD error = GetLastError();
        // CreateProcessW's error is mapped to a ShellExecute code: bad format gives
        // ERROR_BAD_FORMAT, a bad directory gives SE_ERR_PNF and anything else gives SE_ERR_FNF,
        // with the last error left as CreateProcessW set it.
        return error == ERROR_BAD_EXE_FORMAT ? ERROR_BAD_FORMAT : error == ERROR_DIRECTORY ? SE_ERR_PNF : SE_ERR_FNF;
    }
    // The thread handle is never returned; the process handle goes to the caller only when it
    // asked for one and is closed otherwise.
    CloseHandle(started.hThread);
    if (process) *process = started.hProcess;
    else CloseHandle(started.hProcess);
    return kStarted;
}

// The forced value is read under the lock, which is then released so searching and starting run
// unlocked; every call, forced or not, is then logged with its result.
INT_PTR RecordedExecute(const std::u16string& verb, const std::u16string& file, const std::u16string& parameters,
                        const std::u16string& directory, HANDLE* process) {
    std::optional<INT_PTR> forced;
    {
        std::lock_guard lk(g_lock);
        forced = g_forced;
    }
    // A forced result skips Execute entirely, so `*process` is not written and keeps whatever the
    // caller put there.
    const INT_PTR result = forced ? *forced : Execute(verb, file, parameters, directory, process);
    std::lock_guard lk(g_lock);
    g_shell.push_back({WideToAnsi(verb), WideToAnsi(file), WideToAnsi(parameters), WideToAnsi(directory), result});
    return result;
}

HINSTANCE AsInstance(INT_PTR value) { return reinterpret_cast<HINSTANCE>(value); }
}  // namespace

// Returns a copy so callers can inspect the log without holding the lock.
std::vector<ShellExecuteCall> ShellExecuteCalls() {
    std::lock_guard lk(g_lock);
    return g_shell;
}

std::vector<MessageBoxCall> MessageBoxCalls() {
    std::lock_guard lk(g_lock);
    return g_boxes;
}

// Empties both logs but leaves any forced result in place.
void ClearShellLog() {
    std::lock_guard lk(g_lock);
    g_shell.clear();
    g_boxes.clear();
}

void ForceShellExecuteResult(std::optional<INT_PTR> result) {
    std::lock_guard lk(g_lock);
    g_forced = result;
}

}  // namespace pf

// The window and show arguments are ignored; passing no process pointer makes Execute close the
// handle it started.
HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT) {
    return pf::AsInstance(pf::RecordedExecute(pf::Text(operation), pf::Text(file), pf::Text(parameters),
                                              pf::Text(directory), nullptr));
}

HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show) {
    auto wide = [](LPCSTR s) { return pf::AnsiToWide(s ? s : ""); };
    return pf::AsInstance(pf::RecordedExecute(wide(operation), wide(file), wide(parameters), wide(directory), nullptr));
}

// cbSize must equal the wide structure's size exactly, otherwise the call fails with
// ERROR_INVALID_PARAMETER.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HANDLE process = nullptr;
    const INT_PTR result = pf::RecordedExecute(pf::Text(info->lpVerb), pf::Text(info->lpFile), pf::Text(info->lpParameters),
                                               pf::Text(info->lpDirectory), &process);
    // hInstApp always receives the result, and hProcess is cleared first so that a failure leaves
    // it null.
    info->hInstApp = pf::AsInstance(result);
    info->hProcess = nullptr;
    // Values of 32 or less are ShellExecute error codes.
    if (result <= 32) return FALSE;
    // The process handle is kept only under SEE_MASK_NOCLOSEPROCESS; otherwise it is closed here.
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = process;
    else if (process) CloseHandle(process);
    return TRUE;
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto wide = [](LPCSTR s) { return pf::AnsiToWide(s ? s : ""); };
    HANDLE process = nullptr;
    const INT_PTR result =
        pf::RecordedExecute(wide(info->lpVerb), wide(info->lpFile), wide(info->lpParameters), wide(info->lpDirectory), &process);
    info->hInstApp = pf::AsInstance(result);
    info->hProcess = nullptr;
    if (result <= 32) return FALSE;
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = process;
    else if (process) CloseHandle(process);
    return TRUE;
}

// A count pointer is required; a null or empty line splits the process's own command line instead.
LPWSTR* CommandLineToArgvW(LPCWSTR line, int* count) {
    if (!count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::vector<std::u16string> args = pf::SplitCommandLine(line && *line ? line : GetCommandLineW());
    std::size_t characters = 0;
    // Each argument needs its length plus a terminator: for "a" and "bc", 2 + 3 = 5 characters
    // after two pointers.
    for (const auto& a : args) characters += a.size() + 1;
    // One block: the pointers, then the strings.
    auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, args.size() * sizeof(LPWSTR) + characters * sizeof(WCHAR)));
    // On allocation failure, null is returned and `count` is left unchanged.
    if (!block) return nullptr;
    // The strings start immediately after the pointer array, and each pointer aims at its own
    // terminated copy.
    auto* text = reinterpret_cast<WCHAR*>(block + args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        block[i] = text;
        std::copy(args[i].begin(), args[i].end(), text);
        text += args[i].size();
        *text++ = 0;
    }
    *count = int(args.size());
    return block;
}

// Appended under the same lock as the shell log, and cleared together with it by ClearShellLog.
void pf::RecordMessageBox(const std::string& text, const std::string& caption, HWND owner, UINT type) {
    std::lock_guard lk(pf::g_lock);
    pf::g_boxes.push_back({text, caption, owner, type});
}
