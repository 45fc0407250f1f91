// CTopologyMiniport: the miniport behind the subdevice "Topology". It describes the card's mixer
// as a kernel-streaming filter (pins, volume, mute, sum and multiplexer nodes and their connections,
// chosen by the edition) and answers the audio properties of those nodes through the hardware
// object's level and source operations. Windows builds the card's mixer device from this filter, so
// its pin and node numbers, types and names are an interface.
#pragma once

#include "adapter_core.h"
#include "portcls.h"

class CCardHardware;

inline constexpr ULONG kTopologyMaxPins = 15;
inline constexpr ULONG kTopologyMaxNodes = 31;
inline constexpr ULONG kTopologyCacheNodes = 38;

// A node's last set value per channel, in 1/65536 dB.
struct TOPOLOGY_NODE_CACHE {
    LONG Left;
    LONG Right;
    UCHAR LeftValid;
    UCHAR RightValid;
};

class CTopologyMiniport : public IMiniportTopology, public CUnknown {
public:
    DECLARE_STD_UNKNOWN()
    explicit CTopologyMiniport(PUNKNOWN OuterUnknown) : CUnknown(OuterUnknown) {}
    ~CTopologyMiniport() override;

    // IMiniport
    NTSTATUS STDMETHODCALLTYPE GetDescription(PPCFILTER_DESCRIPTOR* Description) override;
    NTSTATUS STDMETHODCALLTYPE DataRangeIntersection(ULONG PinId, PKSDATARANGE DataRange, PKSDATARANGE MatchingDataRange,
                                                     ULONG OutputBufferLength, PVOID ResultantFormat,
                                                     PULONG ResultantFormatLength);
    // IMiniportTopology
    NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTTOPOLOGY Port) override;

    // Property handlers of the node automation tables (topology_tables.h).
    static NTSTATUS PropertyHandlerVolume(PPCPROPERTY_REQUEST Request);
    static NTSTATUS PropertyHandlerMute(PPCPROPERTY_REQUEST Request);
    static NTSTATUS PropertyHandlerMux(PPCPROPERTY_REQUEST Request);
    static NTSTATUS PropertyHandlerCpuResources(PPCPROPERTY_REQUEST Request);

private:
    CCardHardware* Hardware() const;
    NTSTATUS GetVolume(ULONG Node, LONG Channel, PLONG Value);
    NTSTATUS SetVolume(ULONG Node, LONG Channel, LONG Value);
    NTSTATUS GetMute(ULONG Node, PULONG Value);
    NTSTATUS SetMute(ULONG Node, LONG Channel, UCHAR Mute);
    BOOLEAN IsTessaly() const;
    // The record source is one of the multiplexer's inputs on this edition.
    BOOLEAN MuxHasInput(ULONG Source) const;

    PADAPTERCORE m_pAdapter = nullptr;
    PPORTTOPOLOGY m_pPort = nullptr;
    TOPOLOGY_NODE_CACHE m_NodeCache[kTopologyCacheNodes];
    PCPIN_DESCRIPTOR m_Pins[kTopologyMaxPins];
    PCNODE_DESCRIPTOR m_Nodes[kTopologyMaxNodes];
    PCFILTER_DESCRIPTOR m_Filter;
};
using PTOPOLOGYMINIPORT = CTopologyMiniport*;

// The create function of the "Topology" subdevice's miniport.
NTSTATUS CreateTopologyMiniport(PUNKNOWN* Unknown, REFCLSID ClassId, PUNKNOWN OuterUnknown, POOL_TYPE PoolType);
