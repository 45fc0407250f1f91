// Files and device I/O: "\\.\Name" opens a device through its link; requests travel as IRPs.
#include <cstring>

#include "ntos/rtl.h"
#include "pf/kernel.h"
#include "user_handles.h"
#include "winbase.h"

using pf::UserHandles;
using pf::UserObject;

namespace pf {
namespace {
// The caller kind handed to the kernel's OpenFile for every device open; it stays InteractiveUser
// until SetProgramCaller changes it.
Caller g_caller = Caller::InteractiveUser;

// The event of an OVERLAPPED, shared so that a completion can still set it after the issuer closed
// the handle.
std::shared_ptr<KEVENT> EventOf(HANDLE handle) {
    // A null handle, or a handle that names anything other than an event, yields no event, so the
    // request is issued with a null event pointer.
    if (!handle) return nullptr;
    UserObject object;
    if (!UserHandles::Instance().Get(handle, &object) || object.kind != UserObject::Kind::Event) return nullptr;
    return object.event;
}

std::u16string DevicePath(const std::u16string& name) {
    // "\\.\X" and "\\?\X" are the user-mode spelling of "\??\X".
    if (name.size() > 4 && name[0] == u'\\' && name[1] == u'\\' && (name[2] == u'.' || name[2] == u'?') && name[3] == u'\\')
        return u"\\??\\" + name.substr(4);
    return {};
}

// Finishes a request the way Kernel32 does: TRUE for success, ERROR_IO_PENDING for a pending
// overlapped request, otherwise the mapped error.
BOOL Conclude(NTSTATUS status, const IO_STATUS_BLOCK& result, LPDWORD bytes, LPOVERLAPPED overlapped) {
    // A pending request leaves bytes and InternalHigh untouched; the count is read later from the
    // OVERLAPPED by GetOverlappedResult.
    if (status == STATUS_PENDING) {
        SetLastWin32Error(ERROR_IO_PENDING);
        return FALSE;
    }
    // NT_ERROR tests only the error severity, so success, informational and warning statuses all
    // report the byte count.
    if (bytes && !NT_ERROR(status)) *bytes = DWORD(result.Information);
    // Callers pass null here for a handle opened with FILE_FLAG_OVERLAPPED, because the kernel
    // already wrote the status block into that OVERLAPPED.
    if (overlapped && !NT_ERROR(status)) overlapped->InternalHigh = result.Information;
    return FailWithStatus(status);
}
}  // namespace

void SetProgramCaller(Caller caller) { g_caller = caller; }
}  // namespace pf

namespace pf {
// Names that DevicePath rejects are handled by these disk-file calls; CreateFileW and ReadOrWrite
// route to them before any IRP is built.
HANDLE CreateDiskFile(LPCWSTR name, DWORD access, DWORD share, DWORD disposition);
bool IsDiskFile(HANDLE handle);
BOOL ReadOrWriteDiskFile(HANDLE handle, bool write, LPVOID buffer, DWORD length, LPDWORD bytes, LPOVERLAPPED overlapped);
}  // namespace pf

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags, HANDLE) {
    // A null name becomes an empty string, which DevicePath rejects, so the call goes to
    // CreateDiskFile with the null name.
    std::u16string path = pf::DevicePath(name ? std::u16string(name) : std::u16string());
    if (path.empty()) return pf::CreateDiskFile(name, access, share, disposition);  // a file of the C: drive
    pf::FileRecord* file = nullptr;
    // The overlapped flag is recorded on the open file. From then on, DeviceIoControl and
    // ReadOrWrite refuse that handle unless they are given an OVERLAPPED.
    NTSTATUS status = pf::CurrentKernel().Io().OpenFile(path, access, (flags & FILE_FLAG_OVERLAPPED) != 0,
                                                       pf::g_caller, &file);
    if (!NT_SUCCESS(status)) {
        pf::FailWithStatus(status);
        return INVALID_HANDLE_VALUE;
    }
    UserObject object;
    object.kind = UserObject::Kind::File;
    object.file = file;
    // The count starts at one. DuplicateHandle raises the same shared counter, so the original
    // handle and all of its duplicates count toward one file.
    object.fileRefs = std::make_shared<int>(1);
    pf::SetLastWin32Error(0);
    return UserHandles::Instance().Insert(object);
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
                   HANDLE templateFile) {
    std::u16string wide = pf::ToU16(name ? name : "");
    return CreateFileW(wide.c_str(), access, share, sa, disposition, flags, templateFile);
}

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD bytes,
                     LPOVERLAPPED overlapped) {
    pf::FileInUse file(device);
    if (!file) return FALSE;
    // An overlapped handle needs an OVERLAPPED, because the request's status block lives inside
    // it.
    if (file->overlapped && !overlapped) {
        pf::SetLastWin32Error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    IO_STATUS_BLOCK local{};
    IO_STATUS_BLOCK* result = &local;
    std::shared_ptr<KEVENT> event;
    if (file->overlapped) {
        // The OVERLAPPED's first two words are the request's status block.
        static_assert(sizeof(IO_STATUS_BLOCK) == 2 * sizeof(ULONG_PTR));
        result = reinterpret_cast<IO_STATUS_BLOCK*>(overlapped);
        // Internal is marked pending before the request is issued. GetOverlappedResult therefore
        // sees STATUS_PENDING until the completion overwrites the status.
        overlapped->Internal = ULONG_PTR(STATUS_PENDING);
        event = pf::EventOf(overlapped->hEvent);
    }
    NTSTATUS status =
        pf::CurrentKernel().Io().DeviceControl(file.get(), code, in, inSize, out, outSize, result, event.get(), event);
    // For a synchronous handle, an OVERLAPPED passed in still receives the count in InternalHigh,
    // copied from the local status block.
    return pf::Conclude(status, *result, bytes, file->overlapped ? nullptr : overlapped);
}

static BOOL ReadOrWrite(HANDLE handle, UCHAR major, LPVOID buffer, DWORD length, LPDWORD bytes, LPOVERLAPPED overlapped) {
    // Disk files never become IRPs; the write flag is derived from the major code.
    if (pf::IsDiskFile(handle)) return pf::ReadOrWriteDiskFile(handle, major == IRP_MJ_WRITE, buffer, length, bytes, overlapped);
    pf::FileInUse file(handle);
    if (!file) return FALSE;
    IO_STATUS_BLOCK local{};
    IO_STATUS_BLOCK* result = &local;
    std::shared_ptr<KEVENT> event;
    if (file->overlapped) {
        if (!overlapped) {
            pf::SetLastWin32Error(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        result = reinterpret_cast<IO_STATUS_BLOCK*>(overlapped);
        overlapped->Internal = ULONG_PTR(STATUS_PENDING);
        event = pf::EventOf(overlapped->hEvent);
    }
    NTSTATUS status = pf::CurrentKernel().Io().ReadWrite(file.get(), major, buffer, length, result, event.get(), event);
    // The OVERLAPPED is never passed here, so a synchronous handle reports its count only through
    // bytes.
    return pf::Conclude(status, *result, bytes, nullptr);
}

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD length, LPDWORD bytes, LPOVERLAPPED overlapped) {
    return ReadOrWrite(h, IRP_MJ_READ, buffer, length, bytes, overlapped);
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD length, LPDWORD bytes, LPOVERLAPPED overlapped) {
    // The const_cast is needed because the shared helper takes a non-const buffer; an IRP_MJ_WRITE
    // request is the one that consumes it.
    return ReadOrWrite(h, IRP_MJ_WRITE, const_cast<LPVOID>(buffer), length, bytes, overlapped);
}

BOOL GetOverlappedResult(HANDLE handle, LPOVERLAPPED overlapped, LPDWORD bytes, BOOL wait) {
    pf::FileInUse file(handle);
    if (!file) return FALSE;
    if (NTSTATUS(overlapped->Internal) == STATUS_PENDING) {
        if (!wait) {
            pf::SetLastWin32Error(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        std::shared_ptr<KEVENT> owner = pf::EventOf(overlapped->hEvent);
        // When the OVERLAPPED has no event, the wait falls back to the file's own event.
        PKEVENT event = owner ? owner.get() : &file->file.Event;
        // The completion writes Internal from another thread, hence the atomic_ref. The loop
        // repeats after each wake until this request's own status is no longer pending, since the
        // event can also be set for other reasons.
        while (NTSTATUS(std::atomic_ref<ULONG_PTR>(overlapped->Internal).load()) == STATUS_PENDING)
            KeWaitForSingleObject(event, UserRequest, UserMode, FALSE, nullptr);
    }
    const auto status = NTSTATUS(overlapped->Internal);
    if (bytes) *bytes = DWORD(overlapped->InternalHigh);
    return pf::FailWithStatus(status);
}

BOOL CancelIo(HANDLE handle) {
    pf::FileInUse file(handle);
    if (!file) return FALSE;
    // Returns TRUE whether or not any request was cancelled.
    pf::CurrentKernel().Io().CancelThreadRequests(file.get());
    return TRUE;
}

// This pseudo-handle is recognised by ProcessOf in the process calls and is never stored in the
// handle table.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

// Only the source handle and DUPLICATE_CLOSE_SOURCE matter; the process handles, access and
// inherit arguments are ignored.
BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD options) {
    UserObject object;
    if (!UserHandles::Instance().Get(source, &object)) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object.kind == UserObject::Kind::File) ++*object.fileRefs;
    *target = UserHandles::Instance().Insert(object);
    // The source is closed only after the copy is inserted, so the shared file count never drops
    // to zero in between.
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    UserObject object;
    // Remove takes the entry out, so closing the same handle a second time fails with
    // ERROR_INVALID_HANDLE.
    if (!UserHandles::Instance().Remove(handle, &object)) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    pf::CloseUserObject(object);
    return TRUE;
}
