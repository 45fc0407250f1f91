// Opening a name relative to an open handle, as NtCreateFile does with a root directory: the I/O
// manager sends IRP_MJ_CREATE to the root's device with the root's file object as the related file
// object. Kernel-streaming pins are created this way on their filter (KsCreatePin).
#pragma once

#include <string>

#include "winbase.h"

namespace pf {

// The new handle, or INVALID_HANDLE_VALUE with the last error set. `name` is passed as it stands
// (it may carry binary data); FILE_FLAG_OVERLAPPED in `flags` makes the handle overlapped.
HANDLE CreateFileRelative(HANDLE root, const std::u16string& name, DWORD access, DWORD flags);

}  // namespace pf
