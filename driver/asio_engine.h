// The ASIO kernel buffer engine of one adapter: it takes over the card's multichannel play DMA and
// the record DMA as two double buffers of one block each, wakes the client once per block through
// a held request, and copies between the DMA buffers and the client's sample block.
#pragma once

#include "adapter_core.h"
#include "ice_api.h"

// The driver-wide table of ASIO buffer sizes in frames; entries the DMA buffers cannot hold read 0.
inline constexpr ULONG kAsioBufferSizeCount = 12;
extern ULONG AsioBufferSizes[kAsioBufferSizeCount];

class CAsioEngine {
public:
    explicit CAsioEngine(IAdapterCore* adapter);
    virtual ~CAsioEngine();

    // Null when the pool has no room (noexcept, so that no constructor runs on a null block).
    static void* operator new(size_t size, POOL_TYPE pool, ULONG tag) noexcept;
    static void operator delete(void* block, POOL_TYPE pool, ULONG tag);
    static void operator delete(void* block);

    void ClipBufferSizes(IAdapterCore* adapter);
    ULONG GetMaxBlockSize() const { return m_MaxBlockSize; }
    // The engine belongs to the handle that acquired it; `owner` is that handle's file object.
    NTSTATUS AcquireAsio(UCHAR value, PFILE_OBJECT owner);
    bool IsAcquiredBy(PFILE_OBJECT file) const { return m_bAcquired == 1 && m_pOwner == file; }
    PFILE_OBJECT Owner() const { return m_pOwner; }
    NTSTATUS PrepareAsio();
    NTSTATUS AsioOutputReady(ULONG clientHalf);
    NTSTATUS StartAsio();
    NTSTATUS StopAsio();
    NTSTATUS CheckAsioRate(ULONG hz);
    NTSTATUS GetAsioRate(PULONG hz);
    NTSTATUS SetAsioRate(ULONG hz);
    NTSTATUS SetBlockSize(ULONG frames);
    ULONG GetBlockSize() const { return m_BlockSize; }
    NTSTATUS EnableOutput(ULONG channel);
    NTSTATUS EnableInput(ULONG channel);
    NTSTATUS ClearChannels();
    NTSTATUS SetInternalClock(PULONG reply);
    NTSTATUS GetAsioBufferSize(PULONG frames);
    NTSTATUS SetAsioBufferSize(ULONG frames);
    void RestoreBufferSize(ULONG frames) { m_BufferSize = frames; }
    // A size of the buffer-size table as it stands (a nonzero entry): the block and buffer sizes
    // the engine takes.
    static bool IsTableSize(ULONG frames);
    NTSTATUS ReleaseAsio();
    // The end of the owner's handle: the engine is released however it was taken.
    void ReleaseIfOwnedBy(PFILE_OBJECT file);
    // Copies between the client's sample block (already probed) and the DMA halves.
    NTSTATUS ExchangeAsioBuffers(PUCHAR block, ULONG inputLength);
    NTSTATUS WaitBufferSwitch(PIRP irp);
    void CompleteBufferSwitch();
    // Cancels the held wait when `file` sent it (the end of that handle).
    void CancelWaitOf(PFILE_OBJECT file);

private:
    static void CancelBufferSwitchWait(PDEVICE_OBJECT device, PIRP irp);
    // The DMA sizes and the four half addresses for the current block size; false (and no
    // addresses) when the wave miniport's buffers cannot hold two halves of it.
    bool LayOutHalves();

    CWaveMiniport* m_pWaveMiniport = nullptr;
    IAdapterCore* m_pAdapter;
    UCHAR m_bAcquired = 0;
    UCHAR m_bRunning = 0;
    UCHAR m_OutputEnable[ICEAPI_ASIO_OUTPUTS] = {};
    UCHAR m_InputEnable[ICEAPI_ASIO_INPUTS] = {};
    ULONG m_MaxBlockSize = 0;
    ULONG m_BlockSize = 0;
    ULONG m_BufferSize = 0;
    ULONG m_HalfFlag = 0;
    ULONG m_PlayDmaSize = 0;
    ULONG m_RecordDmaSize = 0;
    PULONG m_PlayHalf[2] = {};
    PULONG m_RecordHalf[2] = {};
    PIRP m_HeldWait = nullptr;
    PFILE_OBJECT m_pOwner = nullptr;
};
