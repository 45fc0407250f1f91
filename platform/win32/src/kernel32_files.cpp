// Files of the C: drive: CreateFile on drive paths, reading and writing, the file pointer, deleting,
// attributes, folders and finding files; the Windows and system folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "disk_file.h"
#include "pf/ansi.h"
#include "pf/drive.h"
#include "pf/kernel.h"
#include "user_handles.h"
#include "winbase.h"

using pf::UserHandles;
using pf::UserObject;

namespace pf {
namespace {

// Returns null for unknown handles and for handles of other kinds, and callers take null as an
// invalid handle.
std::shared_ptr<DiskFile> DiskFileOf(HANDLE handle) {
    UserObject object;
    if (UserHandles::Instance().Get(handle, &object) && object.kind == UserObject::Kind::DiskFile) return object.diskFile;
    return nullptr;
}

FILETIME ToFileTime(std::filesystem::file_time_type time) {
    // Seconds since 1601 in 100 ns units, from the host's clock.
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::file_clock::to_sys(time).time_since_epoch())
                           .count();
    // Adds the count of 100 ns units from 1601 to 1970; the Unix epoch itself gives
    // 116444736000000000, which is then split into low and high 32-bit halves.
    const ULONGLONG ticks = ULONGLONG(since / 100) + 116444736000000000ULL;
    return {DWORD(ticks), DWORD(ticks >> 32)};
}

// Reports only directory, archive and read-only. A file is read-only when its owner write bit is
// clear, and a missing path or a failed status gives INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(const std::filesystem::path& host) {
    std::error_code ec;
    const auto status = std::filesystem::status(host, ec);
    if (ec || !std::filesystem::exists(status)) return INVALID_FILE_ATTRIBUTES;
    if (std::filesystem::is_directory(status)) return FILE_ATTRIBUTE_DIRECTORY;
    const bool readOnly = (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    return FILE_ATTRIBUTE_ARCHIVE | (readOnly ? FILE_ATTRIBUTE_READONLY : 0);
}

// Windows' wildcards, without case: '*' any run of characters, '?' one; "*.*" is everything.
bool Matches(const std::u16string& pattern, const std::u16string& name) {
    if (pattern == u"*.*" || pattern == u"*") return true;
    const std::u16string p = UpperFileName(pattern), n = UpperFileName(name);
    // star remembers the last '*' and mark the name position it has absorbed up to; on a mismatch
    // the '*' takes one more character. Example: "A*C" against "ABBC" retries 'C' at positions 1
    // and 2, then matches at 3.
    std::size_t pi = 0, ni = 0, star = std::u16string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
            ++pi, ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            star = pi++;
            mark = ni;
        } else if (star != std::u16string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && (p[pi] == u'*' || p[pi] == u'.')) ++pi;
    // Trailing '*' and '.' in the pattern may match nothing, so "README.*" matches "README".
    return pi == p.size();
}

// Every match is collected when FindFirstFileW runs, and next indexes the entry the following
// FindNextFileW returns. Changes to the folder after that are not seen.
struct FindState {
    std::vector<WIN32_FIND_DATAW> found;
    std::size_t next = 0;
};
std::mutex g_findLock;
std::map<ULONG_PTR, FindState> g_finds;
// Search handles are keys of g_finds and never entries of UserHandles. They step by 4, so the
// first is 0x7004.
ULONG_PTR g_nextFind = 0x7000;

// Starts from a zeroed structure and copies at most MAX_PATH - 1 characters, so cFileName stays
// terminated. All three times come from the last write time, and the size is filled only for
// files.
void Fill(WIN32_FIND_DATAW* data, const std::u16string& name, const std::filesystem::path& host) {
    *data = {};
    data->dwFileAttributes = AttributesOf(host);
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(host, ec);
    if (!ec) data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime = ToFileTime(written);
    if (!(data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const auto size = std::filesystem::file_size(host, ec);
        if (!ec) {
            data->nFileSizeLow = DWORD(size);
            data->nFileSizeHigh = DWORD(size >> 32);
        }
    }
    const std::size_t n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    std::copy_n(name.begin(), n, data->cFileName);
}

// The fixed members before cFileName are copied byte for byte, since the A and W structures lay
// them out alike. The name is converted to ANSI, and the short name is left empty.
void ToAnsi(const WIN32_FIND_DATAW& wide, WIN32_FIND_DATAA* data) {
    std::memcpy(data, &wide, offsetof(WIN32_FIND_DATAW, cFileName));
    const std::string name = WideToAnsi(wide.cFileName);
    std::memset(data->cFileName, 0, sizeof data->cFileName);
    std::memcpy(data->cFileName, name.data(), std::min<std::size_t>(name.size(), MAX_PATH - 1));
    std::memset(data->cAlternateFileName, 0, sizeof data->cAlternateFileName);
}

// Follows the Windows convention. If the buffer is null or has no room for the terminator, the
// call returns the size needed including it; otherwise it copies and returns the length without
// it. Example: "C:\WINDOWS" is 10 long, so size 10 returns 11 and size 11 copies and returns 10.
template <class Char>
DWORD CopyPath(const std::u16string& path, Char* buffer, UINT size) {
    const std::basic_string<Char> text = [&] {
        if constexpr (sizeof(Char) == 1) return WideToAnsi(path);
        else return path;
    }();
    if (!buffer || size <= text.size()) return UINT(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return UINT(text.size());
}

std::u16string Wide(LPCSTR s) { return AnsiToWide(s ? s : ""); }

}  // namespace

// A null name becomes an empty path, which FullWindowsPath refuses. The handle shares ownership of
// the DiskFile, so its open record lasts until the handle's object is dropped.
HANDLE CreateDiskFile(LPCWSTR name, DWORD access, DWORD share, DWORD disposition) {
    std::shared_ptr<DiskFile> file;
    bool existed = false;
    const DWORD error = OpenDiskFile(name ? name : u"", access, share, disposition, &file, &existed);
    if (error != ERROR_SUCCESS) {
        SetLastWin32Error(error);
        return INVALID_HANDLE_VALUE;
    }
    UserObject object;
    object.kind = UserObject::Kind::DiskFile;
    object.diskFile = file;
    HANDLE handle = UserHandles::Instance().Insert(object);
    // ERROR_ALREADY_EXISTS on success tells CREATE_ALWAYS and OPEN_ALWAYS callers that an existing
    // file was opened.
    SetLastWin32Error(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                            : ERROR_SUCCESS);
    return handle;
}

bool IsDiskFile(HANDLE handle) { return DiskFileOf(handle) != nullptr; }

// Expects a handle for which IsDiskFile holds.
BOOL ReadOrWriteDiskFile(HANDLE handle, bool write, LPVOID buffer, DWORD length, LPDWORD bytes, LPOVERLAPPED overlapped) {
    std::shared_ptr<DiskFile> file = DiskFileOf(handle);
    if (bytes) *bytes = 0;
    if (!(file->access & (write ? GENERIC_WRITE : GENERIC_READ))) {
        SetLastWin32Error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ssize_t done;
    // The overlapped offset joins two 32-bit halves. After the positional transfer the file
    // pointer is moved to its end, so later calls without an offset continue from there.
    if (overlapped) {
        const off_t at = off_t(overlapped->Offset) | (off_t(overlapped->OffsetHigh) << 32);
        done = write ? pwrite(file->fd, buffer, length, at) : pread(file->fd, buffer, length, at);
        if (done >= 0) lseek(file->fd, at + done, SEEK_SET);
    } else {
        done = write ? ::write(file->fd, buffer, length) : ::read(file->fd, buffer, length);
    }
    if (done < 0) {
        SetLastWin32Error(write ? ERROR_WRITE_FAULT : ERROR_READ_FAULT);
        return FALSE;
    }
    if (bytes) *bytes = DWORD(done);
    if (overlapped) overlapped->InternalHigh = ULONG_PTR(done);
    SetLastWin32Error(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace pf

// Without distanceHigh the distance is a signed 32-bit value. With it, the two halves form one
// 64-bit move: -1 and -1 give a move of -1. Any method other than FILE_BEGIN and FILE_CURRENT is
// treated as FILE_END, and the new position comes back as a low half returned plus a high half
// written back.
DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method) {
    auto file = pf::DiskFileOf(handle);
    if (!file) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    const LONGLONG move = distanceHigh ? (LONGLONG(*distanceHigh) << 32) | DWORD(distance) : LONGLONG(distance);
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    // The base is 0 for FILE_BEGIN and otherwise the current position or the end, read through
    // lseek.
    const off_t base = whence == SEEK_SET ? 0 : lseek(file->fd, 0, whence);
    if (base + move < 0) {
        pf::SetLastWin32Error(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    const off_t at = lseek(file->fd, base + move, SEEK_SET);
    if (distanceHigh) *distanceHigh = LONG(at >> 32);
    pf::SetLastWin32Error(ERROR_SUCCESS);
    return DWORD(at);
}

// Returns the low 32 bits, and writes the high half only when sizeHigh is given.
DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    auto file = pf::DiskFileOf(handle);
    struct stat info {};
    if (!file || fstat(file->fd, &info) != 0) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (sizeHigh) *sizeHigh = DWORD(ULONGLONG(info.st_size) >> 32);
    pf::SetLastWin32Error(ERROR_SUCCESS);
    return DWORD(info.st_size);
}

// Cuts or extends the file to the current file pointer. It needs write access, and any failure is
// reported as access denied.
BOOL SetEndOfFile(HANDLE handle) {
    auto file = pf::DiskFileOf(handle);
    if (!file) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(file->access & GENERIC_WRITE) || ftruncate(file->fd, lseek(file->fd, 0, SEEK_CUR)) != 0) {
        pf::SetLastWin32Error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

// Writes go straight to the descriptor, so this only checks that the handle is a disk file.
BOOL FlushFileBuffers(HANDLE handle) {
    if (pf::DiskFileOf(handle)) return TRUE;
    pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
    return FALSE;
}

// Checks in order that the path resolves, that the file exists and a drive root is set, that it is
// not a directory or read-only, and that no open without FILE_SHARE_DELETE holds it.
BOOL DeleteFileW(LPCWSTR name) {
    std::u16string full;
    std::filesystem::path host;
    if (DWORD error = pf::ResolveDrivePath(name ? name : u"", &full, &host); error != ERROR_SUCCESS) {
        pf::SetLastWin32Error(error);
        return FALSE;
    }
    const DWORD attributes = pf::AttributesOf(host);
    if (attributes == INVALID_FILE_ATTRIBUTES || pf::DriveRoot().empty()) {
        pf::SetLastWin32Error(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
        pf::SetLastWin32Error(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (pf::DiskFileInUse(host)) {
        pf::SetLastWin32Error(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    std::error_code ec;
    std::filesystem::remove(host, ec);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR name) { return DeleteFileW(name ? pf::Wide(name).c_str() : nullptr); }

// With no drive root, every path reports file not found.
DWORD GetFileAttributesW(LPCWSTR name) {
    std::u16string full;
    std::filesystem::path host;
    if (DWORD error = pf::ResolveDrivePath(name ? name : u"", &full, &host); error != ERROR_SUCCESS) {
        pf::SetLastWin32Error(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    const DWORD attributes = pf::DriveRoot().empty() ? INVALID_FILE_ATTRIBUTES : pf::AttributesOf(host);
    pf::SetLastWin32Error(attributes == INVALID_FILE_ATTRIBUTES ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
    return attributes;
}

DWORD GetFileAttributesA(LPCSTR name) { return GetFileAttributesW(name ? pf::Wide(name).c_str() : nullptr); }

// Only the last name is created, and its parent folder must already exist.
BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES) {
    std::u16string full;
    std::filesystem::path host;
    if (DWORD error = pf::ResolveDrivePath(name ? name : u"", &full, &host); error != ERROR_SUCCESS) {
        pf::SetLastWin32Error(error);
        return FALSE;
    }
    std::error_code ec;
    if (pf::DriveRoot().empty() || !std::filesystem::is_directory(host.parent_path(), ec)) {
        pf::SetLastWin32Error(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (std::filesystem::exists(host, ec)) {
        pf::SetLastWin32Error(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    std::filesystem::create_directory(host, ec);
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES sa) {
    return CreateDirectoryW(name ? pf::Wide(name).c_str() : nullptr, sa);
}

// The root "C:\" (three characters) is refused with access denied, and a folder that is not empty
// is refused as well.
BOOL RemoveDirectoryW(LPCWSTR name) {
    std::u16string full;
    std::filesystem::path host;
    if (DWORD error = pf::ResolveDrivePath(name ? name : u"", &full, &host); error != ERROR_SUCCESS) {
        pf::SetLastWin32Error(error);
        return FALSE;
    }
    std::error_code ec;
    if (pf::DriveRoot().empty() || !std::filesystem::is_directory(host, ec) || full.size() <= 3) {
        pf::SetLastWin32Error(full.size() <= 3 ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!std::filesystem::is_empty(host, ec)) {
        pf::SetLastWin32Error(ERROR_DIR_NOT_EMPTY);
        return FALSE;
    }
    std::filesystem::remove(host, ec);
    return TRUE;
}

// The pattern is resolved with wildcards allowed in the last name and split at the last backslash.
// "C:\A\*.txt" gives folder "C:\A" and name "*.txt", and a slash at index 2 keeps the folder as
// "C:\". The folder's host path comes from HostPath on the unredirected name.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    std::u16string full;
    std::filesystem::path ignored;
    if (DWORD error = pf::ResolveDrivePath(pattern ? pattern : u"", &full, &ignored, true); error != ERROR_SUCCESS) {
        pf::SetLastWin32Error(error);
        return INVALID_HANDLE_VALUE;
    }
    const std::size_t slash = full.find_last_of(u'\\');
    const std::u16string folder = full.substr(0, slash == 2 ? 3 : slash), name = full.substr(slash + 1);
    const std::filesystem::path host = pf::HostPath(folder);
    std::error_code ec;
    if (pf::DriveRoot().empty() || !std::filesystem::is_directory(host, ec)) {
        pf::SetLastWin32Error(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // "." and ".." are offered only below the root and come first; the host entries follow, sorted
    // by upper-cased name.
    pf::FindState state;
    if (folder.size() > 3)
        for (const char16_t* dots : {u".", u".."})
            if (pf::Matches(name, dots)) pf::Fill(&state.found.emplace_back(), dots, host);
    std::vector<std::pair<std::u16string, std::filesystem::path>> entries;
    for (const auto& entry : std::filesystem::directory_iterator(host, ec)) {
        const std::u16string entryName = pf::WindowsName(entry.path().filename().string());
        if (pf::Matches(name, entryName)) entries.emplace_back(entryName, entry.path());
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return pf::UpperFileName(a.first) < pf::UpperFileName(b.first); });
    for (const auto& [entryName, path] : entries) pf::Fill(&state.found.emplace_back(), entryName, path);
    if (state.found.empty()) {
        pf::SetLastWin32Error(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = state.found[0];
    // The first entry is returned here, so FindNextFileW starts at index 1.
    state.next = 1;
    std::lock_guard lk(pf::g_findLock);
    const ULONG_PTR handle = pf::g_nextFind += 4;
    pf::g_finds[handle] = std::move(state);
    pf::SetLastWin32Error(ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(handle);
}

// At the end the state stays in g_finds and each call reports ERROR_NO_MORE_FILES until FindClose
// erases it.
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
    std::lock_guard lk(pf::g_findLock);
    auto it = pf::g_finds.find(reinterpret_cast<ULONG_PTR>(find));
    if (it == pf::g_finds.end()) {
        pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (it->second.next >= it->second.found.size()) {
        pf::SetLastWin32Error(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = it->second.found[it->second.next++];
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    std::lock_guard lk(pf::g_findLock);
    if (pf::g_finds.erase(reinterpret_cast<ULONG_PTR>(find))) return TRUE;
    pf::SetLastWin32Error(ERROR_INVALID_HANDLE);
    return FALSE;
}

// The caller's data is converted only when the search found something.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    WIN32_FIND_DATAW wide;
    HANDLE find = FindFirstFileW(pattern ? pf::Wide(pattern).c_str() : nullptr, &wide);
    if (find != INVALID_HANDLE_VALUE) pf::ToAnsi(wide, data);
    return find;
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    WIN32_FIND_DATAW wide;
    if (!FindNextFileW(find, &wide)) return FALSE;
    pf::ToAnsi(wide, data);
    return TRUE;
}

// Wildcards are allowed so a pattern still resolves. filePart points into the caller's buffer just
// after the last backslash, is null for the root, and is set only when the path was copied.
DWORD GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
    std::u16string full;
    if (DWORD error = pf::ResolveDrivePath(name ? name : u"", &full, nullptr, true); error != ERROR_SUCCESS) {
        pf::SetLastWin32Error(error);
        return 0;
    }
    const DWORD n = pf::CopyPath(full, buffer, size);
    if (filePart && n < size) *filePart = full.size() > 3 ? buffer + full.find_last_of(u'\\') + 1 : nullptr;
    return n;
}

// The Windows folder is fixed. The system folder is given as "system32", and the A forms return
// the same text converted to ANSI.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) { return pf::CopyPath(u"C:\\WINDOWS", buffer, size); }
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return pf::CopyPath(u"C:\\WINDOWS", buffer, size); }
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) { return pf::CopyPath(u"C:\\WINDOWS\\system32", buffer, size); }
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return pf::CopyPath(u"C:\\WINDOWS\\system32", buffer, size); }
