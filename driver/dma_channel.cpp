// CContigDmaChannel: the contiguous buffer, its client view, and the copies through the sample
// conversion.
#include "dma_channel.h"

#include "card_hardware.h"
#include "sample_convert.h"
#include "wave_miniport.h"

namespace {
constexpr ULONG kChannelTag = PoolTag("PcNw");
// SetFormat reads the wave format only when the format's FormatSize covers at least this many
// bytes.
constexpr ULONG kFormatHeadSize = 82;  // KSDATAFORMAT and WAVEFORMATEX
}  // namespace

NTSTATUS CContigDmaChannel::Create(CContigDmaChannel** channel) {
    *channel = new (NonPagedPool, kChannelTag) CContigDmaChannel();
    if (!*channel) return STATUS_INSUFFICIENT_RESOURCES;
    (*channel)->NonDelegatingAddRef();
    return STATUS_SUCCESS;
}

CContigDmaChannel::~CContigDmaChannel() { FreeBuffer(); }

// All three identifiers return the same IDmaChannel pointer with one reference added; any other
// identifier goes to CUnknown.
NTSTATUS CContigDmaChannel::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IDmaChannel || iid == IID_IContigDmaChannel) {
        *out = static_cast<IDmaChannel*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

NTSTATUS CContigDmaChannel::Init(CWaveMiniport* miniport, PPORTWAVECYCLIC, BOOLEAN record, ULONG index) {
    m_pBuffer = nullptr;
    m_pMiniport = miniport;
    m_dwIndex = index;
    m_bRecord = record ? 1 : 0;
    m_wBits = 32;
    m_dwBytesPerSample = 4;
    return STATUS_SUCCESS;
}

// Channel count and sample width change only for a long enough WAVEFORMATEX format, otherwise the
// earlier values stay; the transfer count is reset either way.
NTSTATUS CContigDmaChannel::SetFormat(BOOLEAN record, PKSDATAFORMAT format) {
    m_bRecord = record ? 1 : 0;
    if (format && format->Specifier == KSDATAFORMAT_SPECIFIER_WAVEFORMATEX && format->FormatSize >= kFormatHeadSize) {
        const WAVEFORMATEX& wave = reinterpret_cast<PKSDATAFORMAT_WAVEFORMATEX>(format)->WaveFormatEx;
        m_dwChannels = wave.nChannels;
        m_wBits = wave.wBitsPerSample;
        m_dwBytesPerSample = m_wBits / 8;
    }
    Reset();
    return STATUS_SUCCESS;
}

// Each client sample takes one 32-bit word, and a mono record stream takes two, e.g. 1000 client
// bytes of 16-bit samples give 500 samples, so 2000 buffer bytes, or 4000 for mono record; a
// partial sample is dropped.
ULONG CContigDmaChannel::ToBuffer(ULONG clientBytes) const {
    if (!m_dwBytesPerSample) return 0;
    const ULONG bytes = clientBytes / m_dwBytesPerSample * 4;
    return MonoRecord() ? bytes * 2 : bytes;
}

// The inverse of ToBuffer, e.g. 4000 buffer bytes of a mono 16-bit record stream give 2000 words,
// so 1000 client bytes.
ULONG CContigDmaChannel::ToClient(ULONG bufferBytes) const {
    const ULONG bytes = MonoRecord() ? bufferBytes / 2 : bufferBytes;
    return bytes * m_dwBytesPerSample / 4;
}

// Without a constraint the buffer must lie below 4 GiB physical; a size that converts to 0 bytes
// fails with STATUS_UNSUCCESSFUL.
NTSTATUS CContigDmaChannel::AllocateBuffer(ULONG size, PPHYSICAL_ADDRESS highest) {
    const ULONG bytes = ToBuffer(size);
    PHYSICAL_ADDRESS limit;
    limit.QuadPart = highest ? highest->QuadPart : 0xFFFFFFFFLL;
    m_pBuffer = bytes ? MmAllocateContiguousMemory(bytes, limit) : nullptr;
    if (!m_pBuffer) return STATUS_UNSUCCESSFUL;
    m_dwBufferSize = m_dwAllocatedSize = bytes;
    return STATUS_SUCCESS;
}

void CContigDmaChannel::FreeBuffer() {
    if (m_pBuffer) MmFreeContiguousMemory(m_pBuffer);
    m_pBuffer = nullptr;
    m_dwBufferSize = m_dwAllocatedSize = 0;
}

// Copies count bytes / 4, so the count comes back rounded down to a multiple of 4, e.g. 1002 bytes
// report 1000.
ULONG CContigDmaChannel::TransferCount() { return 4 * m_dwTransferCount; }
ULONG CContigDmaChannel::MaximumBufferSize() { return ToClient(m_dwAllocatedSize); }
ULONG CContigDmaChannel::AllocatedBufferSize() { return ToClient(m_dwAllocatedSize); }
ULONG CContigDmaChannel::BufferSize() { return ToClient(m_dwBufferSize); }

// A size above the allocation is clamped to the allocation.
void CContigDmaChannel::SetBufferSize(ULONG size) {
    const ULONG bytes = ToBuffer(size);
    m_dwBufferSize = bytes < m_dwAllocatedSize ? bytes : m_dwAllocatedSize;
}

PHYSICAL_ADDRESS CContigDmaChannel::PhysicalAddress() {
    if (!m_pBuffer) return PHYSICAL_ADDRESS{};
    return MmGetPhysicalAddress(m_pBuffer);
}

void CContigDmaChannel::CopyTo(PVOID destination, PVOID source, ULONG bytes) {
    // The count grows before the early returns, so it advances even when nothing is copied.
    m_dwTransferCount += bytes / 4;
    const ULONG b = m_dwBytesPerSample;
    if (!m_pBuffer || !b || !m_pMiniport) return;
    CCardHardware* hw = m_pMiniport->Hardware();
    const ULONG pairs = hw && hw->m_bPlayPairs ? hw->m_bPlayPairs : 1;
    const bool nonAudio = hw && hw->m_bSpdifNonAudio;
    // Destination lies inside this buffer; its offset in client bytes divided by the sample width
    // is the first word, e.g. offset 12 with 3-byte samples starts at word 4.
    const ULONG offset = ULONG(static_cast<PUCHAR>(destination) - static_cast<PUCHAR>(m_pBuffer));
    wave::PlayCopy copy{};
    copy.words = Words();
    copy.wordCount = m_dwBufferSize / 4;
    copy.firstWord = offset / b;
    copy.pairs = pairs;
    copy.reorder = !nonAudio;
    copy.bytesPerSample = b;
    // The front pair of the multichannel stream also goes to the S/PDIF engine's buffer.
    CContigDmaChannel* mirror = m_dwIndex == 0 && !nonAudio ? m_pMiniport->GetDmaChannel(1) : nullptr;
    if (mirror && mirror->m_pBuffer) {
        copy.mirror = mirror->Words();
        copy.mirrorWordCount = mirror->m_dwAllocatedSize / 4;
        // The mirror holds one pair for every frame of the stream's pairs, e.g. offset 120 with 3
        // pairs and 2-byte samples starts the mirror at word 20.
        copy.mirrorFirstWord = offset / pairs / b;
    }
    wave::CopyPlaySamples(copy, static_cast<const UCHAR*>(source), bytes);
}

void CContigDmaChannel::CopyFrom(PVOID destination, PVOID source, ULONG bytes) {
    m_dwTransferCount += bytes / 4;
    const ULONG b = m_dwBytesPerSample;
    if (!m_pBuffer || !b) return;
    const ULONG offset = ULONG(static_cast<PUCHAR>(source) - static_cast<PUCHAR>(m_pBuffer));
    wave::RecordCopy copy{};
    copy.words = Words();
    copy.wordCount = m_dwBufferSize / 4;
    copy.mono = MonoRecord();
    // A mono record sample spans two words, so offset 10 with 2-byte samples starts at word 10,
    // not 5.
    copy.firstWord = copy.mono ? offset / b * 2 : offset / b;
    copy.bytesPerSample = b;
    wave::CopyRecordSamples(copy, static_cast<PUCHAR>(destination), bytes);
}
