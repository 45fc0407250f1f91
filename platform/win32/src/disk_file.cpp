/*
 * Keeps a process-wide list of open host files with the access and share modes of each open, and
 * opens files the way CreateFile does. OpenDiskFile resolves the drive path, checks the
 * disposition, refuses an open that conflicts with any listed open of the same host file, then
 * opens the descriptor and adds a record. A DiskFile's destructor closes the descriptor and
 * removes its record, so a record lasts as long as the last shared owner of the file.
 * DiskFileInUse reads the same list to decide whether a delete may go ahead, and g_lock guards the
 * list.
 */
#include "disk_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

#include "pf/drive.h"
#include "winbase.h"

namespace pf {
namespace {

// The file pointer only identifies which record to erase when that DiskFile is destroyed.
struct OpenRecord {
    std::filesystem::path host;
    DWORD access, share;
    const DiskFile* file;
};

std::mutex g_lock;
std::vector<OpenRecord> g_opens;

// Checks both directions. Example: an existing open reading with FILE_SHARE_READ only, and a new
// open asking to write, conflict because the existing share lacks FILE_SHARE_WRITE. A new open
// that shares nothing also conflicts with any existing reader or writer.
bool Conflicts(const OpenRecord& open, DWORD access, DWORD share) {
    const bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
    const bool openReads = open.access & GENERIC_READ, openWrites = open.access & GENERIC_WRITE;
    return (reads && !(open.share & FILE_SHARE_READ)) || (writes && !(open.share & FILE_SHARE_WRITE)) ||
           (openReads && !(share & FILE_SHARE_READ)) || (openWrites && !(share & FILE_SHARE_WRITE));
}

}  // namespace

DiskFile::~DiskFile() {
    if (fd >= 0) close(fd);
    std::lock_guard lk(g_lock);
    std::erase_if(g_opens, [this](const OpenRecord& r) { return r.file == this; });
}

// A single open without FILE_SHARE_DELETE is enough to report the file as in use.
bool DiskFileInUse(const std::filesystem::path& host) {
    std::lock_guard lk(g_lock);
    for (const auto& open : g_opens)
        if (open.host == host && !(open.share & FILE_SHARE_DELETE)) return true;
    return false;
}

DWORD OpenDiskFile(const std::u16string& path, DWORD access, DWORD share, DWORD disposition,
                   std::shared_ptr<DiskFile>* out, bool* existed) {
    std::u16string full;
    std::filesystem::path host;
    if (DriveRoot().empty()) return ERROR_PATH_NOT_FOUND;
    if (DWORD error = ResolveDrivePath(path, &full, &host); error != ERROR_SUCCESS) return error;
    std::error_code ec;
    // A full path of three characters or fewer is the drive root "C:\", which cannot be opened as
    // a file.
    if (std::filesystem::is_directory(host, ec) || full.size() <= 3) return ERROR_ACCESS_DENIED;
    if (!std::filesystem::is_directory(host.parent_path(), ec)) return ERROR_PATH_NOT_FOUND;
    *existed = std::filesystem::exists(host, ec);
    switch (disposition) {
    case CREATE_NEW:
        if (*existed) return ERROR_FILE_EXISTS;
        break;
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
        if (!*existed) return ERROR_FILE_NOT_FOUND;
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: break;
    default: return ERROR_INVALID_PARAMETER;
    }
    // Widens GENERIC_ALL so the bit tests below and in Conflicts see read and write.
    if (access & GENERIC_ALL) access |= GENERIC_READ | GENERIC_WRITE;
    // The lock is held from the conflict scan through push_back, so two opens cannot both pass the
    // scan before either is listed.
    std::lock_guard lk(g_lock);
    for (const auto& open : g_opens)
        if (open.host == host && Conflicts(open, access, share)) return ERROR_SHARING_VIOLATION;
    int flags = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    // CREATE_NEW, CREATE_ALWAYS and OPEN_ALWAYS may create the file.
    if (disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING) flags |= O_CREAT;
    if (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) {
        // Truncating needs write access even if the file exists.
        if (!(access & GENERIC_WRITE)) return ERROR_ACCESS_DENIED;
        flags |= O_TRUNC;
    }
    const int fd = open(host.c_str(), flags | O_CLOEXEC, 0644);
    // Any failure other than EACCES is reported as path not found.
    if (fd < 0) return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
    auto file = std::make_shared<DiskFile>();
    file->fd = fd;
    file->host = host;
    file->access = access;
    file->share = share;
    g_opens.push_back({host, access, share, file.get()});
    *out = file;
    return ERROR_SUCCESS;
}

}  // namespace pf
