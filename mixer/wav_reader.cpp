/*
 * Reads RIFF WAVE files through the mmio API. ReadWaveFormat descends into the RIFF chunk and
 * copies its format chunk into a heap block. CWavReader opens a file, keeps that format in m_pwfx,
 * and positions on the data chunk for sequential reads. Read counts down the data left in
 * m_ckData.cksize and Rewind restores it. Close frees the handle and the format block, and runs
 * from the destructor and when Open fails.
 */
#include "wav_reader.h"

#include <cstring>

namespace {

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

// The first 16 bytes of a "fmt " chunk: WAVEFORMATEX without cbSize.
constexpr LONG kPcmFormatBytes = 16;

}  // namespace

HRESULT ReadWaveFormat(HMMIO mmio, MMCKINFO* riff, WAVEFORMATEX** format) {
    if (!mmio || !riff || !format) return E_FAIL;
    *format = nullptr;
    if (mmioDescend(mmio, riff, nullptr, 0) != MMSYSERR_NOERROR) return E_FAIL;
    if (riff->ckid != FOURCC_RIFF || riff->fccType != kWave) return E_FAIL;

    MMCKINFO fmt{};
    fmt.ckid = kFmt;
    if (mmioDescend(mmio, &fmt, riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
    // A format chunk shorter than the 16-byte PCM head is rejected before anything is read.
    if (fmt.cksize < DWORD(kPcmFormatBytes)) return E_FAIL;
    WAVEFORMATEX head{};
    if (mmioRead(mmio, reinterpret_cast<char*>(&head), kPcmFormatBytes) != kPcmFormatBytes) return E_FAIL;

    BYTE* block = nullptr;
    // PCM gets a full WAVEFORMATEX with cbSize forced to 0. Other tags read the two-byte extra
    // count after the head and append that many bytes, so an extra of 22 gives a block of
    // sizeof(WAVEFORMATEX) + 22.
    if (head.wFormatTag == WAVE_FORMAT_PCM) {
        block = new BYTE[sizeof(WAVEFORMATEX)];
        head.cbSize = 0;
        std::memcpy(block, &head, sizeof head);
    } else {
        WORD extra = 0;
        if (mmioRead(mmio, reinterpret_cast<char*>(&extra), sizeof extra) != LONG(sizeof extra)) return E_FAIL;
        block = new BYTE[sizeof(WAVEFORMATEX) + extra];
        head.cbSize = extra;
        std::memcpy(block, &head, sizeof head);
        if (extra && mmioRead(mmio, reinterpret_cast<char*>(block + sizeof head), extra) != LONG(extra)) {
            delete[] block;
            return E_FAIL;
        }
    }
    if (mmioAscend(mmio, &fmt, 0) != MMSYSERR_NOERROR) {
        delete[] block;
        return E_FAIL;
    }
    *format = reinterpret_cast<WAVEFORMATEX*>(block);
    return S_OK;
}

CWavReader::~CWavReader() { Close(); }

HRESULT CWavReader::Open(LPCWSTR path) {
    Close();
    m_hmmio = mmioOpenW(const_cast<LPWSTR>(path), nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!m_hmmio) return E_FAIL;
    HRESULT hr = ReadWaveFormat(m_hmmio, &m_ckRiff, &m_pwfx);
    if (SUCCEEDED(hr)) hr = Rewind();
    // Rewind has found the data chunk. Seeking to the end checks that the chunk fits in the file,
    // and a second Rewind restores the position that seek moved.
    if (SUCCEEDED(hr)) {
        // The whole data chunk must be in the file.
        const LONG fileSize = mmioSeek(m_hmmio, 0, SEEK_END);
        if (fileSize < 0 || LONGLONG(m_ckData.dwDataOffset) + m_ckData.cksize > fileSize) hr = E_FAIL;
        else hr = Rewind();
    }
    if (FAILED(hr)) Close();
    return hr;
}

HRESULT CWavReader::Rewind() {
    if (!m_hmmio) return E_FAIL;
    // Skips the form type after the RIFF header, so the search starts at the first subchunk.
    if (mmioSeek(m_hmmio, LONG(m_ckRiff.dwDataOffset + sizeof(FOURCC)), SEEK_SET) < 0) return E_FAIL;
    m_ckData = MMCKINFO{};
    m_ckData.ckid = kData;
    if (mmioDescend(m_hmmio, &m_ckData, &m_ckRiff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return E_FAIL;
    m_dataSize = m_ckData.cksize;
    return S_OK;
}

HRESULT CWavReader::Read(UINT size, BYTE* buffer, UINT* read) {
    if (!read) return E_FAIL;
    *read = 0;
    if (!m_hmmio || (!buffer && size)) return E_FAIL;
    MMIOINFO info{};
    if (mmioGetInfo(m_hmmio, &info, 0) != MMSYSERR_NOERROR) return E_FAIL;
    // Reads are clamped to the bytes left in the chunk, so at its end Read succeeds with *read set
    // to 0.
    const UINT count = size < m_ckData.cksize ? size : UINT(m_ckData.cksize);
    m_ckData.cksize -= count;
    for (UINT i = 0; i < count; ++i) {
        if (info.pchNext == info.pchEndRead) {
            if (mmioAdvance(m_hmmio, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead)
                return E_FAIL;
        }
        buffer[i] = BYTE(*info.pchNext++);
    }
    // Hands the advanced buffer pointer back so the next mmio call continues from it.
    if (mmioSetInfo(m_hmmio, &info, 0) != MMSYSERR_NOERROR) return E_FAIL;
    *read = count;
    return S_OK;
}

void CWavReader::Close() {
    if (m_hmmio) mmioClose(m_hmmio, 0);
    m_hmmio = nullptr;
    delete[] reinterpret_cast<BYTE*>(m_pwfx);
    m_pwfx = nullptr;
    m_dataSize = 0;
    m_ckData = MMCKINFO{};
}
