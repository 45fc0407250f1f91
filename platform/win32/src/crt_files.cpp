// The run-time library's files (crt_stdio.h): a FILE over a drive file, with text mode's
// translation done below the stream so that the stream's position is the file's.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "crt_stdio.h"
#include "disk_file.h"
#include "pf/ansi.h"
#include "winbase.h"

namespace pf {
namespace {

// The cookie behind each stream. It holds a share of the drive file and the mode's text and append
// choices, and Close deletes it.
struct CrtFile {
    std::shared_ptr<DiskFile> file;
    bool text = true;
    bool append = false;
};

int Fd(void* cookie) { return static_cast<CrtFile*>(cookie)->file->fd; }

// Reads CR-LF as LF up to a Ctrl-Z; the file position ends after the last byte used, so a CR
// whose LF was not read yet is looked at again by the next read.
ssize_t ReadText(int fd, char* out, std::size_t size) {
    // The start position is kept so the file can be placed just after the bytes actually used.
    const off_t start = lseek(fd, 0, SEEK_CUR);
    std::string raw(size, '\0');
    const ssize_t got = read(fd, raw.data(), size);
    // An error or end of file is passed through as read returned it.
    if (got <= 0) return got;
    std::size_t used = 0, n = 0;
    while (used < std::size_t(got)) {
        const char c = raw[used];
        // Ctrl-Z and the bytes after it stay unused in the file. The next read starts at the
        // Ctrl-Z and returns 0, which the stream takes as end of file.
        if (c == 0x1A) break;
        if (c == '\r') {
            char next = 0;
            // A CR at the end of the chunk peeks at the next file byte with pread, which leaves
            // the position alone. A CR followed by anything but LF is kept as it is.
            const bool hasNext = used + 1 < std::size_t(got) ? (next = raw[used + 1], true)
                                                              : pread(fd, &next, 1, start + off_t(used) + 1) == 1;
            if (hasNext && next == '\n') {
                out[n++] = '\n';
                used += 2;
                continue;
            }
        }
        out[n++] = c;
        ++used;
    }
    lseek(fd, start + off_t(used), SEEK_SET);
    return ssize_t(n);
}

ssize_t Read(void* cookie, char* out, std::size_t size) {
    auto* crt = static_cast<CrtFile*>(cookie);
    // Reads on a file opened without GENERIC_READ fail with EBADF.
    if (!(crt->file->access & GENERIC_READ)) {
        errno = EBADF;
        return -1;
    }
    return crt->text ? ReadText(crt->file->fd, out, size) : read(crt->file->fd, out, size);
}

ssize_t Write(void* cookie, const char* data, std::size_t size) {
    auto* crt = static_cast<CrtFile*>(cookie);
    if (!(crt->file->access & GENERIC_WRITE)) {
        errno = EBADF;
        return -1;
    }
    // Append mode moves to the end before every write, so writes land at the end even after a
    // seek.
    if (crt->append) lseek(crt->file->fd, 0, SEEK_END);
    std::string bytes;
    if (crt->text) {
        for (std::size_t i = 0; i < size; ++i) {
            // Text mode writes each LF as CR-LF.
            if (data[i] == '\n') bytes += '\r';
            bytes += data[i];
        }
    } else {
        bytes.assign(data, size);
    }
    if (::write(crt->file->fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) return -1;
    // The return value is the caller's size, not the bytes written, so the stream's count stays in
    // its own units. A short write counts as failure.
    return ssize_t(size);
}

// Moves the descriptor itself and hands the new offset back, as fopencookie expects.
int Seek(void* cookie, off64_t* position, int whence) {
    const off_t at = lseek(Fd(cookie), *position, whence);
    if (at < 0) return -1;
    *position = at;
    return 0;
}

int Close(void* cookie) {
    delete static_cast<CrtFile*>(cookie);
    return 0;
}

// Any error not listed here becomes EINVAL.
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    default: return EINVAL;
    }
}

FILE* Open(const std::u16string& name, const std::string& mode) {
    if (name.empty()) {
        errno = EINVAL;
        return nullptr;
    }
    DWORD access = 0, disposition = 0;
    auto crt = std::make_unique<CrtFile>();
    // The first mode letter picks access and disposition: "r" needs an existing file, "w" creates
    // or truncates one, and "a" opens or creates one and appends.
    switch (mode.empty() ? 0 : mode[0]) {
    case 'r': access = GENERIC_READ, disposition = OPEN_EXISTING; break;
    case 'w': access = GENERIC_WRITE, disposition = CREATE_ALWAYS; break;
    case 'a': access = GENERIC_WRITE, disposition = OPEN_ALWAYS, crt->append = true; break;
    default: errno = EINVAL; return nullptr;
    }
    for (char c : mode.substr(1)) {
        // '+' gives read and write whatever the first letter was. 't' is accepted as the default,
        // and any other letter fails with EINVAL; "rb+" is read-write binary.
        if (c == '+') access = GENERIC_READ | GENERIC_WRITE;
        else if (c == 'b') crt->text = false;
        else if (c != 't') {
            errno = EINVAL;
            return nullptr;
        }
    }
    bool existed = false;
    // Read and write sharing are both granted, so this open does not refuse other opens of the
    // same file.
    const DWORD error = OpenDiskFile(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, disposition, &crt->file, &existed);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        errno = ErrnoOf(error);
        return nullptr;
    }
    // The text choice is copied before release, because crt no longer points at the cookie
    // afterwards.
    const bool text = crt->text;
    FILE* stream = fopencookie(crt.release(), mode.c_str(), {Read, Write, Seek, Close});
    // Text mode reads byte by byte below the stream, so the stream's position stays the file's.
    if (stream && text) setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

std::string Narrow(const WCHAR* s) {
    std::string out;
    // A mode must be ASCII. Any other unit becomes '?', and Open rejects it as a mode letter.
    for (; s && *s; ++s) out += *s < 0x80 ? char(*s) : '?';
    return out;
}

}  // namespace
}  // namespace pf

FILE* _wfopen(const WCHAR* filename, const WCHAR* mode) {
    if (!filename || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    return pf::Open(filename, pf::Narrow(mode));
}

FILE* pf_fopen(const char* filename, const char* mode) {
    if (!filename || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    // The 8-bit file name is read as Windows-1252.
    return pf::Open(pf::AnsiToWide(std::string_view(filename)), mode);
}
