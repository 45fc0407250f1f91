// CContigDmaChannel: the driver's own DMA channel on physically contiguous memory, which the wave
// port uses as a stream's cyclic buffer. The card reads and writes 32-bit words; the channel speaks
// to the port in the client's bytes (sizes, positions, transfer count) and converts every sample on
// CopyTo and CopyFrom. Channels 0 and 1 play (1 also holds the S/PDIF mirror of a slot-0 stream),
// 2 and 3 record.
#pragma once

#include "portcls.h"

class CWaveMiniport;

// The driver's second identifier of its DMA channels: {245AE964-49C8-11D2-95D7-00C04FB921D5}.
DEFINE_GUID_VALUE(IID_IContigDmaChannel, 0x245AE964, 0x49C8, 0x11D2, 0x95, 0xD7, 0x00, 0xC0, 0x4F, 0xB9, 0x21, 0xD5);

class CContigDmaChannel : public IDmaChannel, public CUnknown {
public:
    DECLARE_STD_UNKNOWN()
    CContigDmaChannel() : CUnknown(nullptr) {}
    ~CContigDmaChannel() override;

    // From non-paged pool, zeroed, one reference; STATUS_INSUFFICIENT_RESOURCES without pool.
    static NTSTATUS Create(CContigDmaChannel** Channel);

    // IDmaChannel
    NTSTATUS STDMETHODCALLTYPE AllocateBuffer(ULONG BufferSize, PPHYSICAL_ADDRESS PhysicalAddressConstraint) override;
    void STDMETHODCALLTYPE FreeBuffer() override;
    ULONG STDMETHODCALLTYPE TransferCount() override;
    ULONG STDMETHODCALLTYPE MaximumBufferSize() override;
    ULONG STDMETHODCALLTYPE AllocatedBufferSize() override;
    ULONG STDMETHODCALLTYPE BufferSize() override;
    void STDMETHODCALLTYPE SetBufferSize(ULONG BufferSize) override;
    PVOID STDMETHODCALLTYPE SystemAddress() override { return m_pBuffer; }
    PHYSICAL_ADDRESS STDMETHODCALLTYPE PhysicalAddress() override;
    PADAPTER_OBJECT STDMETHODCALLTYPE GetAdapterObject() override { return nullptr; }
    void STDMETHODCALLTYPE CopyTo(PVOID Destination, PVOID Source, ULONG ByteCount) override;
    void STDMETHODCALLTYPE CopyFrom(PVOID Destination, PVOID Source, ULONG ByteCount) override;

    // The channel's own steps.
    NTSTATUS SetFormat(BOOLEAN Record, PKSDATAFORMAT Format);
    NTSTATUS Init(CWaveMiniport* Miniport, PPORTWAVECYCLIC Port, BOOLEAN Record, ULONG Index);
    void Reset() { m_dwTransferCount = 0; }

    // The buffer in the card's view (bytes of 32-bit words).
    PULONG Words() const { return static_cast<PULONG>(m_pBuffer); }
    ULONG BufferBytes() const { return m_dwBufferSize; }
    ULONG AllocatedBytes() const { return m_dwAllocatedSize; }
    ULONG Channels() const { return m_dwChannels; }
    ULONG BytesPerSample() const { return m_dwBytesPerSample; }

private:
    bool MonoRecord() const { return m_bRecord && m_dwChannels == 1; }
    // Client bytes to buffer bytes and back.
    ULONG ToBuffer(ULONG clientBytes) const;
    ULONG ToClient(ULONG bufferBytes) const;

    CWaveMiniport* m_pMiniport = nullptr;
    ULONG m_dwTransferCount = 0;
    ULONG m_dwIndex = 0;
    UCHAR m_bRecord = 0;
    ULONG m_dwChannels = 0;
    USHORT m_wBits = 32;
    ULONG m_dwBytesPerSample = 4;
    PVOID m_pBuffer = nullptr;
    ULONG m_dwBufferSize = 0;
    ULONG m_dwAllocatedSize = 0;
};
using PCONTIGDMACHANNEL = CContigDmaChannel*;
