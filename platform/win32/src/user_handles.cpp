/*
 * Keeps one process-wide table that maps HANDLE values to UserObject entries, each stamped with
 * the id of the process that inserted it. Every lookup, removal and file reference compares that
 * id with the calling process, so another process's handle behaves as if it were absent. Handle
 * values count up in steps of four from 0x1000 and are never handed out twice. Get hands back
 * copies, while file handles take an IoManager reference inside the table lock that FileInUse
 * drops at scope end. Closing runs through CloseUserObject outside the lock, and the per-thread
 * last error behind GetLastError and SetLastError lives here too.
 */
#include "user_handles.h"

#include "ntos/rtl.h"
#include "pf/kernel.h"
#include "process_table.h"
#include "winbase.h"

namespace pf {

namespace {
thread_local DWORD t_lastError = 0;
}

// Files wait on their file object's event and processes on their ended event; disk files and
// tokens have nothing to wait on.
DISPATCHER_HEADER* UserObject::Waitable() const {
    switch (kind) {
    case Kind::Event: return &event->Header;
    case Kind::Mutex: return &mutex->Header;
    case Kind::Semaphore: return &semaphore->Header;
    case Kind::Thread: return &thread->Header;
    case Kind::File: return &file->file.Event.Header;
    case Kind::Process: return &process->ended.Header;
    case Kind::DiskFile:
    case Kind::Token: return nullptr;
    }
    return nullptr;
}

UserHandles& UserHandles::Instance() {
    static UserHandles handles;
    return handles;
}

HANDLE UserHandles::Insert(UserObject object) {
    // The owner is taken from the calling process before the lock; values go 0x1000, 0x1004 and so
    // on.
    object.owner = CurrentProcess().id;
    std::lock_guard lk(lock_);
    ULONG_PTR h = next_;
    next_ += 4;
    entries_[h] = std::move(object);
    return reinterpret_cast<HANDLE>(h);
}

bool UserHandles::Get(HANDLE handle, UserObject* out) {
    const DWORD self = CurrentProcess().id;
    std::lock_guard lk(lock_);
    auto it = entries_.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == entries_.end() || it->second.owner != self) return false;
    *out = it->second;
    return true;
}

FileRecord* UserHandles::ReferenceFile(HANDLE handle) {
    const DWORD self = CurrentProcess().id;
    std::lock_guard lk(lock_);
    auto it = entries_.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == entries_.end() || it->second.kind != UserObject::Kind::File || it->second.owner != self) return nullptr;
    // The reference is taken while the table lock is held, so a concurrent removal cannot free the
    // file between the lookup and the reference.
    CurrentKernel().Io().ReferenceFile(it->second.file);
    return it->second.file;
}

FileInUse::FileInUse(HANDLE handle) : file_(UserHandles::Instance().ReferenceFile(handle)) {
    if (!file_) SetLastWin32Error(ERROR_INVALID_HANDLE);
}

FileInUse::~FileInUse() {
    if (file_) CurrentKernel().Io().DereferenceFile(file_);
}

// Only detaches the entry and moves it out; nothing is closed here.
bool UserHandles::Remove(HANDLE handle, UserObject* removed) {
    const DWORD self = CurrentProcess().id;
    std::lock_guard lk(lock_);
    auto it = entries_.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == entries_.end() || it->second.owner != self) return false;
    *removed = std::move(it->second);
    entries_.erase(it);
    return true;
}

void UserHandles::SetThreadExitCode(SimThread* thread, DWORD code) {
    std::lock_guard lk(lock_);
    // Updates every thread entry for that thread, whichever process owns it.
    for (auto& [h, object] : entries_)
        if (object.kind == UserObject::Kind::Thread && object.thread == thread) object.exitCode = code;
}

void UserHandles::CloseProcessHandles(DWORD processId) {
    std::vector<UserObject> closing;
    {
        std::lock_guard lk(lock_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.owner == processId) {
                closing.push_back(std::move(it->second));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Entries are gathered under the lock and closed after it is released, so the I/O close calls
    // run without the table lock.
    for (UserObject& object : closing) CloseUserObject(object);
}

std::size_t UserHandles::CountOf(DWORD processId) {
    std::lock_guard lk(lock_);
    std::size_t n = 0;
    for (const auto& [h, object] : entries_) n += object.owner == processId ? 1 : 0;
    return n;
}

void CloseUserObject(UserObject& object) {
    // The file object is cleaned up and closed when its last handle goes.
    if (object.kind == UserObject::Kind::File && --*object.fileRefs == 0) CurrentKernel().Io().CloseFile(object.file);
    if (object.kind == UserObject::Kind::Token) TokenClosed();
}

void SetLastWin32Error(DWORD error) { t_lastError = error; }

BOOL FailWithStatus(NTSTATUS status) {
    // STATUS_PENDING counts as a failure even though it is a success code; on success, the last
    // error is left unchanged.
    if (NT_SUCCESS(status) && status != STATUS_PENDING) return TRUE;
    t_lastError = RtlNtStatusToDosError(status);
    return FALSE;
}

}  // namespace pf

// Thread-local, so each thread sees only the errors it set itself.
DWORD GetLastError() { return pf::t_lastError; }
void SetLastError(DWORD error) { pf::t_lastError = error; }
