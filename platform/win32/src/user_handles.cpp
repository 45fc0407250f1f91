#include "user_handles.h"

#include "ntos/rtl.h"
#include "pf/kernel.h"
#include "winbase.h"

namespace pf {

namespace {
thread_local DWORD t_lastError = 0;
}

UserHandles& UserHandles::Instance() {
    static UserHandles handles;
    return handles;
}

HANDLE UserHandles::Insert(UserObject object) {
    std::lock_guard lk(lock_);
    ULONG_PTR h = next_;
    next_ += 4;
    entries_[h] = std::move(object);
    return reinterpret_cast<HANDLE>(h);
}

bool UserHandles::Get(HANDLE handle, UserObject* out) {
    std::lock_guard lk(lock_);
    auto it = entries_.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == entries_.end()) return false;
    *out = it->second;
    return true;
}

FileRecord* UserHandles::ReferenceFile(HANDLE handle) {
    std::lock_guard lk(lock_);
    auto it = entries_.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == entries_.end() || it->second.kind != UserObject::Kind::File) return nullptr;
    CurrentKernel().Io().ReferenceFile(it->second.file);
    return it->second.file;
}

FileInUse::FileInUse(HANDLE handle) : file_(UserHandles::Instance().ReferenceFile(handle)) {
    if (!file_) SetLastWin32Error(ERROR_INVALID_HANDLE);
}

FileInUse::~FileInUse() {
    if (file_) CurrentKernel().Io().DereferenceFile(file_);
}

bool UserHandles::Remove(HANDLE handle, UserObject* removed) {
    std::lock_guard lk(lock_);
    auto it = entries_.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == entries_.end()) return false;
    *removed = std::move(it->second);
    entries_.erase(it);
    return true;
}

void UserHandles::SetThreadExitCode(SimThread* thread, DWORD code) {
    std::lock_guard lk(lock_);
    for (auto& [h, object] : entries_)
        if (object.kind == UserObject::Kind::Thread && object.thread == thread) object.exitCode = code;
}

void SetLastWin32Error(DWORD error) { t_lastError = error; }

BOOL FailWithStatus(NTSTATUS status) {
    if (NT_SUCCESS(status) && status != STATUS_PENDING) return TRUE;
    t_lastError = RtlNtStatusToDosError(status);
    return FALSE;
}

}  // namespace pf

DWORD GetLastError() { return pf::t_lastError; }
void SetLastError(DWORD error) { pf::t_lastError = error; }
