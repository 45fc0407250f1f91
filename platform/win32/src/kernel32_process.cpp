// CreateProcess and the calls on processes: exit codes, termination, the current folder.
#include "command_line.h"
#include "module_copy.h"
#include "pf/ansi.h"
#include "pf/drive.h"
#include "process_table.h"
#include "user_handles.h"
#include "winbase.h"

using pf::UserHandles;
using pf::UserObject;

namespace pf {
namespace {

// A command line of this many characters or more is rejected, because the terminator is counted.
constexpr std::size_t kMaxCommandLine = 32767;  // characters, the terminator included

enum class Found { File, Folder, Nothing };

Found Lookup(const std::u16string& path, std::u16string* full) {
    std::filesystem::path host;
    // Resolution failure, or no drive root, reads as Nothing. Filesystem errors go into ec, so
    // they also give Nothing instead of throwing.
    if (ResolveDrivePath(path, full, &host) != ERROR_SUCCESS || DriveRoot().empty()) return Found::Nothing;
    std::error_code ec;
    if (std::filesystem::is_regular_file(host, ec)) return Found::File;
    if (std::filesystem::is_directory(host, ec)) return Found::Folder;
    return Found::Nothing;
}

std::u16string FolderOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u'\\');
    // Example: u"C:\\WINDOWS\\a.exe" gives u"C:\\WINDOWS". For u"C:\\a.exe" the slash is at 2, so
    // the root u"C:\\" keeps its backslash. A path with no backslash comes back whole.
    return slash == std::u16string::npos ? path : path.substr(0, slash == 2 ? 3 : slash);
}

// A program's file as CreateProcess finds it: a name with a folder as it stands; a bare name in
// the caller's program folder, the current folder, the system folder and the Windows folder.
std::u16string FindProgramFile(const std::u16string& name) {
    std::u16string full;
    // A backslash, slash or colon anywhere means a folder was given, so no search is made.
    if (name.find_first_of(u"\\/:") != std::u16string::npos) return Lookup(name, &full) == Found::File ? full : u"";
    Process& self = CurrentProcess();
    std::u16string currentFolder;
    {
        std::lock_guard lk(self.lock);
        currentFolder = self.currentFolder;
    }
    for (const std::u16string& folder :
         {FolderOf(self.image), currentFolder, std::u16string(u"C:\\WINDOWS\\system32"), std::u16string(u"C:\\WINDOWS")}) {
        // A separator is added only when the folder lacks one, as with the root u"C:\\".
        const std::u16string candidate = folder.ends_with(u'\\') ? folder + name : folder + u"\\" + name;
        if (Lookup(candidate, &full) == Found::File) return full;
    }
    return {};
}

}  // namespace
}  // namespace pf

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID, LPCWSTR currentDirectory, LPSTARTUPINFOW, LPPROCESS_INFORMATION information) {
    // The line comes from commandLine, otherwise from applicationName.
    const std::u16string line = commandLine ? commandLine : applicationName ? applicationName : u"";
    if (line.size() >= pf::kMaxCommandLine || (!applicationName && line.empty())) {
        pf::SetLastWin32Error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string image;
    if (applicationName) {
        // An explicit application name is resolved as given, with no folder search.
        if (pf::Lookup(applicationName, &image) != pf::Found::File) image.clear();
    } else {
        // Without an application name, the program is picked out of the command line, and
        // FindProgramFile does the search.
        image = pf::ProgramOfCommandLine(line, pf::FindProgramFile);
    }
    if (image.empty()) {
        pf::SetLastWin32Error(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The image must pass IsModuleImage on its host path; anything else fails with
    // ERROR_BAD_EXE_FORMAT.
    if (!pf::IsModuleImage(pf::HostPath(image))) {
        pf::SetLastWin32Error(ERROR_BAD_EXE_FORMAT);
        return FALSE;
    }
    std::u16string folder;
    if (currentDirectory) {
        if (pf::Lookup(currentDirectory, &folder) != pf::Found::Folder) {
            pf::SetLastWin32Error(ERROR_DIRECTORY);
            return FALSE;
        }
    } else {
        pf::Process& self = pf::CurrentProcess();
        std::lock_guard lk(self.lock);
        // Without a directory argument, the new process inherits the caller's current folder,
        // copied under the caller's lock.
        folder = self.currentFolder;
    }
    pf::SimThread* mainThread = nullptr;
    std::shared_ptr<pf::Process> process = pf::StartProcess(image, line, folder, &mainThread);
    UserObject processObject;
    processObject.kind = UserObject::Kind::Process;
    processObject.process = process;
    UserObject threadObject;
    threadObject.kind = UserObject::Kind::Thread;
    threadObject.thread = mainThread;
    if (information) {
        information->hProcess = UserHandles::Instance().Insert(processObject);
        information->hThread = UserHandles::Instance().Insert(threadObject);
        information->dwProcessId = process->id;
        // The thread identifier is derived from the thread's address shifted right by 4, so
        // address 0x1000 gives identifier 0x100.
        information->dwThreadId = DWORD(reinterpret_cast<ULONG_PTR>(mainThread) >> 4);
    }
    pf::SetLastWin32Error(ERROR_SUCCESS);
    return TRUE;
}

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inherit, DWORD flags, LPVOID environment,
                    LPCSTR currentDirectory, LPSTARTUPINFOA, LPPROCESS_INFORMATION information) {
    std::u16string application = pf::AnsiToWide(applicationName ? applicationName : "");
    std::u16string line = pf::AnsiToWide(commandLine ? commandLine : "");
    std::u16string folder = pf::AnsiToWide(currentDirectory ? currentDirectory : "");
    // Null arguments stay null rather than becoming empty strings; the startup information is not
    // passed on.
    return CreateProcessW(applicationName ? application.c_str() : nullptr, commandLine ? line.data() : nullptr,
                          processAttributes, threadAttributes, inherit, flags, environment,
                          currentDirectory ? folder.c_str() : nullptr, nullptr, information);
}

static std::shared_ptr<pf::Process> ProcessOf(HANDLE handle) {
    // The pseudo-handle from GetCurrentProcess maps to the calling process without a table lookup.
    if (handle == GetCurrentProcess()) return pf::CurrentProcessShared();
    UserObject object;
    if (UserHandles::Instance().Get(handle, &object) && object.kind == UserObject::Kind::Process) return object.process;
    pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
    return nullptr;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
    auto process = ProcessOf(handle);
    if (!process) return FALSE;
    *exitCode = process->hasEnded ? process->exitCode.load() : DWORD(STILL_ACTIVE);
    return TRUE;
}

BOOL TerminateProcess(HANDLE handle, UINT exitCode) {
    auto process = ProcessOf(handle);
    if (!process) return FALSE;
    // Only program processes can be terminated; any other process gets ERROR_ACCESS_DENIED.
    if (!process->program) {
        pf::SetLastWin32Error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Terminating the calling process goes through ExitProcess.
    if (process.get() == &pf::CurrentProcess()) ExitProcess(exitCode);
    pf::TerminateProcessThreads(*process, exitCode);
    return TRUE;
}

DWORD GetProcessId(HANDLE handle) {
    auto process = ProcessOf(handle);
    return process ? process->id : 0;
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
    pf::Process& self = pf::CurrentProcess();
    std::lock_guard lk(self.lock);
    const std::u16string& folder = self.currentFolder;
    // When the buffer is null or too small, the call returns the size needed including the
    // terminator; on success it returns the length without it. Example: u"C:\\" with size 3
    // returns 4, and with size 4 it copies and returns 3.
    if (!buffer || size <= folder.size()) return DWORD(folder.size() + 1);
    std::copy(folder.begin(), folder.end(), buffer);
    buffer[folder.size()] = 0;
    return DWORD(folder.size());
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::u16string wide(300, u'\0');
    wide.resize(GetCurrentDirectoryW(DWORD(wide.size()), wide.data()));
    // The A form measures the converted bytes, so its sizes count bytes, not wide characters.
    const std::string folder = pf::WideToAnsi(wide);
    if (!buffer || size <= folder.size()) return DWORD(folder.size() + 1);
    std::copy(folder.begin(), folder.end(), buffer);
    buffer[folder.size()] = 0;
    return DWORD(folder.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR path) {
    std::u16string full;
    // A null path or one that is not a folder both fail with ERROR_FILE_NOT_FOUND.
    if (!path || pf::Lookup(path, &full) != pf::Found::Folder) {
        pf::SetLastWin32Error(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    pf::Process& self = pf::CurrentProcess();
    std::lock_guard lk(self.lock);
    // The resolved full path is stored, not the text the caller passed.
    self.currentFolder = full;
    return TRUE;
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    // A null path is passed on so that the W form reports the error.
    if (!path) return SetCurrentDirectoryW(nullptr);
    return SetCurrentDirectoryW(pf::AnsiToWide(path).c_str());
}
