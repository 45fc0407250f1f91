// CWaveMiniport: the WaveCyclic miniport behind the subdevice "Wave". It owns the card's four DMA
// channels (0 and 1 play, 2 and 3 record), describes the wave filter (render, capture and two
// bridge pins), checks and intersects wave formats, opens streams on the right DMA engine and keeps
// the speaker configuration Windows sets on its DAC node.
//
// The adapter object reaches it through SetWaveMiniport/GetWaveMiniport: the interrupt routine
// hands each period of a stream slot to the wave port (NotifySlot; slot 0 multichannel play, 1
// second play, 2 record from the ADC, 3 record from the digital input), and the ASIO engine, GSIF
// and the rate measurement use its DMA channels.
#pragma once

#include "adapter_core.h"
#include "dma_channel.h"
#include "portcls.h"

class CCardHardware;
class CWaveStream;

inline constexpr ULONG kWaveSlots = 4;
inline constexpr ULONG kWaveDmaChannels = 4;
inline constexpr ULONG kWavePins = 4;
inline constexpr ULONG kWaveNodes = 2;
inline constexpr ULONG kWaveRenderRates = 9;

class CWaveMiniport : public IMiniportWaveCyclic, public IPowerNotify, public CUnknown {
public:
    DECLARE_STD_UNKNOWN()
    explicit CWaveMiniport(PUNKNOWN OuterUnknown) : CUnknown(OuterUnknown) {}
    ~CWaveMiniport() override;

    // IMiniport
    NTSTATUS STDMETHODCALLTYPE GetDescription(PPCFILTER_DESCRIPTOR* Description) override;
    // IMiniportWaveCyclic
    NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTWAVECYCLIC Port) override;
    NTSTATUS STDMETHODCALLTYPE NewStream(PMINIPORTWAVECYCLICSTREAM* Stream, PUNKNOWN OuterUnknown, POOL_TYPE PoolType,
                                         ULONG Pin, BOOLEAN Capture, PKSDATAFORMAT DataFormat, PDMACHANNEL* DmaChannel,
                                         PSERVICEGROUP* ServiceGroup) override;
    NTSTATUS STDMETHODCALLTYPE DataRangeIntersection(ULONG PinId, PKSDATARANGE DataRange, PKSDATARANGE MatchingDataRange,
                                                     ULONG OutputBufferLength, PVOID ResultantFormat,
                                                     PULONG ResultantFormatLength) override;
    // IPowerNotify
    void STDMETHODCALLTYPE PowerChangeNotify(POWER_STATE PowerState) override;

    // Notifies the wave port for the stream in the slot, when one is open there (interrupt routine).
    virtual void NotifySlot(ULONG Slot);
    // DMA channel 0-3, or null (also for a channel whose initialisation failed).
    CContigDmaChannel* GetDmaChannel(ULONG Index) const { return Index < kWaveDmaChannels ? m_DmaChannels[Index] : nullptr; }
    // A stream is open in the slot (it has set up the slot's DMA engine, running or not).
    BOOLEAN SlotOpen(ULONG Slot) const { return Slot < kWaveSlots && m_StreamBySlot[Slot] != nullptr; }
    // The format rules of streams and their format changes; STATUS_INVALID_PARAMETER when broken.
    NTSTATUS CheckFormat(PKSDATAFORMAT Format, BOOLEAN Capture);
    // The card's hardware object; null before Init.
    CCardHardware* Hardware() const;
    PPORTWAVECYCLIC Port() const { return m_pPort; }
    IAdapterCore* Adapter() const { return m_pAdapter; }

    static NTSTATUS PropertyHandlerChannelConfig(PPCPROPERTY_REQUEST Request);

private:
    friend class CWaveStream;  // keeps its rate and notification interval here, and clears its slot
    void ClearSlot(ULONG Slot, CWaveStream* Stream);

    NTSTATUS CreateDmaChannels(PRESOURCELIST ResourceList);
    void BuildDescriptor();

    CWaveStream* m_StreamBySlot[kWaveSlots] = {};
    PPORTWAVECYCLIC m_pPort = nullptr;
    PADAPTERCORE m_pAdapter = nullptr;
    CContigDmaChannel* m_DmaChannels[kWaveDmaChannels] = {};
    ULONG m_dwPowerState = 0;
    USHORT m_wChannels = 0;
    ULONG m_dwMaxChannels = 0;
    ULONG m_dwPlayPairs = 0;
    ULONG m_dwNotifyMs = 0;
    ULONG m_dwStreamRate = 0;
    // The filter descriptor, per card: the render ranges carry the edition's channel count.
    KSDATARANGE_AUDIO m_RenderRanges[kWaveRenderRates] = {};
    PKSDATARANGE m_RenderRangeList[kWaveRenderRates] = {};
    PCPIN_DESCRIPTOR m_Pins[kWavePins] = {};
    PCFILTER_DESCRIPTOR m_Filter = {};
};
using PWAVEMINIPORT = CWaveMiniport*;

// The create function of the "Wave" subdevice's miniport.
NTSTATUS CreateWaveMiniport(PUNKNOWN* Unknown, REFCLSID ClassId, PUNKNOWN OuterUnknown, POOL_TYPE PoolType);
