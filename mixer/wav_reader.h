// Reading a WAV file through the multimedia file I/O: its format record and its sound data, in
// pieces, from the start of the data chunk on.
#pragma once

#include "dsound.h"
#include "mmiscapi.h"

// Descends into the file's first chunk, which must be RIFF of form "WAVE", reads its "fmt " chunk
// (at least 16 bytes; a format other than PCM keeps its cbSize extra bytes) into a new record
// (delete[] as BYTE*) and ascends out of it. E_FAIL and no record on any failure.
HRESULT ReadWaveFormat(HMMIO mmio, MMCKINFO* riff, WAVEFORMATEX** format);

class CWavReader {
public:
    CWavReader() = default;
    virtual ~CWavReader();
    CWavReader(const CWavReader&) = delete;
    CWavReader& operator=(const CWavReader&) = delete;

    // Opens the file (a relative path from the current folder), reads its format and finds its
    // data. A data chunk that runs past the end of the file (a cut-off copy) is refused. E_FAIL
    // with the file closed on any failure.
    HRESULT Open(LPCWSTR path);
    // Back to the start of the sound data: the byte count left is the whole data chunk again.
    HRESULT Rewind();
    // Up to `size` bytes of sound data (no more than are left) into buffer; *read the count.
    HRESULT Read(UINT size, BYTE* buffer, UINT* read);
    void Close();

    WAVEFORMATEX* Format() const { return m_pwfx; }
    // Bytes of the data chunk (as the file gives it) and bytes still to read.
    DWORD DataSize() const { return m_dataSize; }
    DWORD BytesLeft() const { return m_ckData.cksize; }

private:
    WAVEFORMATEX* m_pwfx = nullptr;
    HMMIO m_hmmio = nullptr;
    MMCKINFO m_ckData{};
    MMCKINFO m_ckRiff{};
    DWORD m_dataSize = 0;
};
