// Relative opens: IRP_MJ_CREATE on the root handle's device, with the root's file object related.
#include "pf/relative_open.h"

#include "pf/kernel.h"
#include "user_handles.h"

namespace pf {

HANDLE CreateFileRelative(HANDLE root, const std::u16string& name, DWORD access, DWORD flags) {
    FileInUse rootFile(root);
    if (!rootFile) return INVALID_HANDLE_VALUE;
    FileRecord* file = nullptr;
    const NTSTATUS status =
        CurrentKernel().Io().OpenRelativeFile(rootFile.get(), name, access, (flags & FILE_FLAG_OVERLAPPED) != 0, &file);
    if (!NT_SUCCESS(status)) {
        FailWithStatus(status);
        return INVALID_HANDLE_VALUE;
    }
    UserObject object;
    object.kind = UserObject::Kind::File;
    object.file = file;
    object.fileRefs = std::make_shared<int>(1);
    SetLastWin32Error(0);
    return UserHandles::Instance().Insert(object);
}

}  // namespace pf
