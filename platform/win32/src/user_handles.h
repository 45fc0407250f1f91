// The handle table of the user programs: files, events, mutexes, semaphores, threads and processes
// behind HANDLE values. Every handle belongs to the process that opened it; another process's
// handle is not one of its own (ERROR_INVALID_HANDLE), and a process's handles close at its end.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ntos/ke.h"
#include "pf/io_manager.h"

namespace pf {

struct Process;
struct NamedObject;
struct DiskFile;

struct UserObject {
    enum class Kind { File, Event, Mutex, Semaphore, Thread, Process, DiskFile, Token } kind = Kind::File;
    DWORD owner = 0;  // the process the handle belongs to (set by Insert)
    FileRecord* file = nullptr;
    std::shared_ptr<KEVENT> event;  // events; shared by duplicated handles
    std::shared_ptr<KMUTEX> mutex;
    std::shared_ptr<KSEMAPHORE> semaphore;
    std::shared_ptr<NamedObject> name;  // a named object's entry in the machine's namespace
    SimThread* thread = nullptr;
    std::shared_ptr<Process> process;
    std::shared_ptr<DiskFile> diskFile;
    DWORD tokenAccess = 0;  // a process token's granted access (TOKEN_*)
    DWORD exitCode = STILL_ACTIVE_CODE;
    static constexpr DWORD STILL_ACTIVE_CODE = 259;
    std::shared_ptr<int> fileRefs;  // handles that share one file object (DuplicateHandle)

    // The object a wait on the handle waits for; null for none.
    DISPATCHER_HEADER* Waitable() const;
};

class UserHandles {
public:
    static UserHandles& Instance();
    // A handle of the calling thread's process.
    HANDLE Insert(UserObject object);
    // A copy of the entry, or false for a handle the calling process does not have.
    bool Get(HANDLE handle, UserObject* out);
    // The file object of a file handle with a reference taken under the table's lock (see
    // IoManager::ReferenceFile), or null for a handle that is not an open file.
    FileRecord* ReferenceFile(HANDLE handle);
    bool Remove(HANDLE handle, UserObject* removed);
    void SetThreadExitCode(SimThread* thread, DWORD code);
    // Closes every handle of the process (its end).
    void CloseProcessHandles(DWORD processId);
    std::size_t CountOf(DWORD processId);

private:
    std::mutex lock_;
    std::map<ULONG_PTR, UserObject> entries_;
    ULONG_PTR next_ = 0x1000;
};

// A file handle's object held for the length of one call.
class FileInUse {
public:
    explicit FileInUse(HANDLE handle);  // sets ERROR_INVALID_HANDLE when there is none
    ~FileInUse();
    FileInUse(const FileInUse&) = delete;
    FileInUse& operator=(const FileInUse&) = delete;
    explicit operator bool() const { return file_ != nullptr; }
    FileRecord* get() const { return file_; }
    FileRecord* operator->() const { return file_; }

private:
    FileRecord* file_;
};

// A process token's handle was closed (the open-token count).
void TokenClosed();
// What closing the last reference of a handle does (a file object's cleanup and close).
void CloseUserObject(UserObject& object);

void SetLastWin32Error(DWORD error);
// Sets the last error from a status and returns FALSE when it is an error or a warning.
BOOL FailWithStatus(NTSTATUS status);

}  // namespace pf
