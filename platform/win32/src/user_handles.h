// The handle table of the user programs: files, events and threads behind HANDLE values.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "ntos/ke.h"
#include "pf/io_manager.h"

namespace pf {

struct UserObject {
    enum class Kind { File, Event, Thread } kind = Kind::File;
    FileRecord* file = nullptr;
    std::shared_ptr<KEVENT> event;  // events; shared by duplicated handles
    SimThread* thread = nullptr;
    DWORD exitCode = STILL_ACTIVE_CODE;
    static constexpr DWORD STILL_ACTIVE_CODE = 259;
    std::shared_ptr<int> fileRefs;  // handles that share one file object (DuplicateHandle)
};

class UserHandles {
public:
    static UserHandles& Instance();
    HANDLE Insert(UserObject object);
    // A copy of the entry, or false for an unknown handle.
    bool Get(HANDLE handle, UserObject* out);
    // The file object of a file handle with a reference taken under the table's lock (see
    // IoManager::ReferenceFile), or null for a handle that is not an open file.
    FileRecord* ReferenceFile(HANDLE handle);
    bool Remove(HANDLE handle, UserObject* removed);
    void SetThreadExitCode(SimThread* thread, DWORD code);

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

void SetLastWin32Error(DWORD error);
// Sets the last error from a status and returns FALSE when it is an error or a warning.
BOOL FailWithStatus(NTSTATUS status);

}  // namespace pf
