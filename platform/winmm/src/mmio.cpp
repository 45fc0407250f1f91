// Multimedia file I/O over the machine's files (CreateFile, ReadFile, SetFilePointer). A buffered
// file keeps one buffer of the file's bytes: lBufOffset is the file offset of its first byte,
// pchNext the current position, pchEndRead the end of what was read into it. Reads and seeks
// inside the buffer move pchNext; anything else refills the buffer at the current position.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mmiscapi.h"
#include "winbase.h"

namespace {

struct MmioFile {
    static constexpr DWORD kMarker = 0x4F494D4D;  // "MMIO"
    DWORD marker = kMarker;
    HANDLE file = INVALID_HANDLE_VALUE;
    MMIOINFO info{};
    std::vector<char> buffer;  // the buffer MMIO_ALLOCBUF gave (else the caller's or none)
    LONG position = 0;         // unbuffered: the file position
};

MmioFile* FileOf(HMMIO h) {
    auto* f = reinterpret_cast<MmioFile*>(h);
    return f && f->marker == MmioFile::kMarker ? f : nullptr;
}

bool Buffered(const MmioFile& f) { return f.info.pchBuffer != nullptr && f.info.cchBuffer > 0; }

LONG Position(const MmioFile& f) {
    return Buffered(f) ? f.info.lBufOffset + LONG(f.info.pchNext - f.info.pchBuffer) : f.position;
}

LONG FileSize(const MmioFile& f) { return LONG(GetFileSize(f.file, nullptr)); }

// Fills the buffer from the file at `at`; false when the file cannot be read there.
bool Fill(MmioFile& f, LONG at) {
    if (SetFilePointer(f.file, at, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD got = 0;
    if (!ReadFile(f.file, f.info.pchBuffer, DWORD(f.info.cchBuffer), &got, nullptr)) return false;
    f.info.lBufOffset = at;
    f.info.pchNext = f.info.pchBuffer;
    f.info.pchEndRead = f.info.pchBuffer + got;
    f.info.pchEndWrite = f.info.pchBuffer + f.info.cchBuffer;
    f.info.lDiskOffset = at + LONG(got);
    return true;
}

LONG ReadAt(MmioFile& f, char* out, LONG count) {
    if (!Buffered(f)) {
        if (SetFilePointer(f.file, f.position, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return -1;
        DWORD got = 0;
        if (!ReadFile(f.file, out, DWORD(count), &got, nullptr)) return -1;
        f.position += LONG(got);
        return LONG(got);
    }
    LONG done = 0;
    while (done < count) {
        if (f.info.pchNext >= f.info.pchEndRead) {
            if (!Fill(f, Position(f))) return -1;
            if (f.info.pchEndRead == f.info.pchBuffer) break;  // the end of the file
        }
        const LONG n = std::min<LONG>(count - done, LONG(f.info.pchEndRead - f.info.pchNext));
        std::memcpy(out + done, f.info.pchNext, std::size_t(n));
        f.info.pchNext += n;
        done += n;
    }
    return done;
}

bool SeekTo(MmioFile& f, LONG at) {
    if (at < 0) return false;
    if (!Buffered(f)) {
        f.position = at;
        return true;
    }
    if (at >= f.info.lBufOffset && at <= f.info.lBufOffset + LONG(f.info.pchEndRead - f.info.pchBuffer)) {
        f.info.pchNext = f.info.pchBuffer + (at - f.info.lBufOffset);
        return true;
    }
    // Outside the buffer: empty it at the new position; the next read fills it there.
    f.info.lBufOffset = at;
    f.info.pchNext = f.info.pchEndRead = f.info.pchBuffer;
    return true;
}

bool ReadWord(MmioFile& f, DWORD* value) {
    char bytes[4];
    if (ReadAt(f, bytes, 4) != 4) return false;
    std::memcpy(value, bytes, 4);
    return true;
}

}  // namespace

HMMIO mmioOpenW(LPWSTR name, LPMMIOINFO given, DWORD flags) {
    auto fail = [&](UINT error) -> HMMIO {
        if (given) given->wErrorRet = error;
        return nullptr;
    };
    if (!name) return fail(MMIOERR_CANNOTOPEN);
    if (flags & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) return fail(MMIOERR_CANNOTOPEN);  // reading only
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fail(MMIOERR_FILENOTFOUND);
    if (flags & MMIO_EXIST) {
        CloseHandle(file);
        return reinterpret_cast<HMMIO>(TRUE);
    }
    auto* f = new MmioFile;
    f->file = file;
    if (given) {
        f->info.cchBuffer = given->cchBuffer;
        f->info.pchBuffer = given->pchBuffer;
        f->info.adwInfo[0] = given->adwInfo[0];
    }
    if (flags & MMIO_ALLOCBUF) {
        if (f->info.cchBuffer <= 0) f->info.cchBuffer = MMIO_DEFAULTBUFFER;
        f->buffer.resize(std::size_t(f->info.cchBuffer));
        f->info.pchBuffer = f->buffer.data();
    } else if (!f->info.pchBuffer) {
        f->info.cchBuffer = 0;
    }
    f->info.dwFlags = flags;
    f->info.pchNext = f->info.pchEndRead = f->info.pchBuffer;
    f->info.pchEndWrite = f->info.pchBuffer ? f->info.pchBuffer + f->info.cchBuffer : nullptr;
    f->info.hmmio = reinterpret_cast<HMMIO>(f);
    if (given) given->wErrorRet = 0;
    return reinterpret_cast<HMMIO>(f);
}

HMMIO mmioOpenA(LPSTR name, LPMMIOINFO given, DWORD flags) {
    if (!name) return mmioOpenW(nullptr, given, flags);
    std::u16string wide;
    for (const char* c = name; *c; ++c) wide.push_back(char16_t(static_cast<unsigned char>(*c)));
    return mmioOpenW(wide.data(), given, flags);
}

MMRESULT mmioClose(HMMIO h, UINT) {
    MmioFile* f = FileOf(h);
    if (!f) return MMSYSERR_INVALHANDLE;
    CloseHandle(f->file);
    f->marker = 0;
    delete f;
    return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO h, char* out, LONG count) {
    MmioFile* f = FileOf(h);
    if (!f || count < 0 || (!out && count)) return -1;
    return ReadAt(*f, out, count);
}

LONG mmioSeek(HMMIO h, LONG offset, int origin) {
    MmioFile* f = FileOf(h);
    if (!f) return -1;
    LONGLONG at = 0;
    switch (origin) {
    case SEEK_SET: at = offset; break;
    case SEEK_CUR: at = LONGLONG(Position(*f)) + offset; break;
    case SEEK_END: at = LONGLONG(FileSize(*f)) + offset; break;
    default: return -1;
    }
    if (at < 0 || at > 0x7FFFFFFF || !SeekTo(*f, LONG(at))) return -1;
    return LONG(at);
}

MMRESULT mmioGetInfo(HMMIO h, LPMMIOINFO out, UINT) {
    MmioFile* f = FileOf(h);
    if (!f) return MMSYSERR_INVALHANDLE;
    if (!out) return MMSYSERR_INVALPARAM;
    *out = f->info;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO h, const MMIOINFO* in, UINT) {
    MmioFile* f = FileOf(h);
    if (!f) return MMSYSERR_INVALHANDLE;
    if (!in) return MMSYSERR_INVALPARAM;
    // The caller moved through the buffer directly: its pchNext (inside what was read) is taken.
    if (Buffered(*f) && in->pchNext >= f->info.pchBuffer && in->pchNext <= f->info.pchEndRead) f->info.pchNext = in->pchNext;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO h, LPMMIOINFO info, UINT flags) {
    MmioFile* f = FileOf(h);
    if (!f) return MMSYSERR_INVALHANDLE;
    if (!Buffered(*f)) return MMIOERR_UNBUFFERED;
    if (flags != MMIO_READ) return MMSYSERR_INVALFLAG;  // the files are read only
    if (info && info->pchNext >= f->info.pchBuffer && info->pchNext <= f->info.pchEndRead) f->info.pchNext = info->pchNext;
    // The next buffer starts where the caller got to; at the end of the file it comes back empty
    // (pchNext == pchEndRead), which is how a reader sees the file end early.
    if (!Fill(*f, Position(*f))) return MMIOERR_CANNOTREAD;
    if (info) *info = f->info;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioDescend(HMMIO h, LPMMCKINFO ck, const MMCKINFO* parent, UINT flags) {
    MmioFile* f = FileOf(h);
    if (!f) return MMSYSERR_INVALHANDLE;
    if (!ck) return MMSYSERR_INVALPARAM;
    const UINT find = flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST);
    if ((flags & ~find) || (find && (find & (find - 1)))) return MMSYSERR_INVALFLAG;
    const FOURCC wantedId = find == MMIO_FINDRIFF ? FOURCC_RIFF : find == MMIO_FINDLIST ? FOURCC_LIST : ck->ckid;
    const FOURCC wantedType = ck->fccType;
    const LONGLONG end = parent ? LONGLONG(parent->dwDataOffset) + parent->cksize : LONGLONG(FileSize(*f));
    for (;;) {
        const LONG start = Position(*f);
        if (start + 8LL > end) return MMIOERR_CHUNKNOTFOUND;
        MMCKINFO found{};
        if (!ReadWord(*f, &found.ckid) || !ReadWord(*f, &found.cksize)) return MMIOERR_CHUNKNOTFOUND;
        found.dwDataOffset = DWORD(start + 8);
        const bool form = found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST;
        if (form && !ReadWord(*f, &found.fccType)) return MMIOERR_CHUNKNOTFOUND;
        const bool match = !find || (found.ckid == wantedId && (find == MMIO_FINDCHUNK || found.fccType == wantedType));
        if (match) {
            *ck = found;
            return MMSYSERR_NOERROR;
        }
        // Past this chunk and its pad byte to the next.
        const LONGLONG next = LONGLONG(found.dwDataOffset) + found.cksize + (found.cksize & 1);
        if (next > end || next > 0x7FFFFFFF || !SeekTo(*f, LONG(next))) return MMIOERR_CHUNKNOTFOUND;
    }
}

MMRESULT mmioAscend(HMMIO h, LPMMCKINFO ck, UINT) {
    MmioFile* f = FileOf(h);
    if (!f) return MMSYSERR_INVALHANDLE;
    if (!ck) return MMSYSERR_INVALPARAM;
    const LONGLONG next = LONGLONG(ck->dwDataOffset) + ck->cksize + (ck->cksize & 1);
    if (next > 0x7FFFFFFF || !SeekTo(*f, LONG(next))) return MMIOERR_CANNOTSEEK;
    return MMSYSERR_NOERROR;
}
