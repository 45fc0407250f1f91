// An open file of the C: drive behind a handle, with the share modes of its opens.
#pragma once

#include <filesystem>
#include <string>

#include "ntdef.h"

namespace pf {

struct DiskFile {
    int fd = -1;
    std::filesystem::path host;
    DWORD access = 0;  // GENERIC_READ / GENERIC_WRITE as granted
    DWORD share = 0;
    ~DiskFile();
};

// Opens a drive file as CreateFile does (disposition, access, share modes). ERROR_SUCCESS or the
// error; `existed` tells whether the file was there (CREATE_ALWAYS / OPEN_ALWAYS report it).
DWORD OpenDiskFile(const std::u16string& path, DWORD access, DWORD share, DWORD disposition,
                   std::shared_ptr<DiskFile>* file, bool* existed);
// True when an open of the file does not allow it to be deleted.
bool DiskFileInUse(const std::filesystem::path& host);

}  // namespace pf
