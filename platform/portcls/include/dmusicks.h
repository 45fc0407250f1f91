// DirectMusic in the kernel: the events MIDI streams carry, the stream interface (IMXF) through
// which a DirectMusic port and its miniport pass them, the port's event allocator and master
// clock, the DirectMusic port and miniport interfaces, and the music data formats and synthesizer
// properties of a MIDI filter.
#pragma once

#include "portcls.h"

// --- Identifiers (the layer's values; see portcls.h and ks.h for the schemes) ---
PF_PORTCLS_GUID(IID_IMXF, 0x1D);
PF_PORTCLS_GUID(IID_IAllocatorMXF, 0x1E);
PF_PORTCLS_GUID(IID_IMasterClock, 0x1F);
PF_PORTCLS_GUID(CLSID_MiniportDriverDMusUARTCapture, 0x2E);

PF_KS_GUID(KSDATAFORMAT_TYPE_MUSIC, 0x04, 0x40);
PF_KS_GUID(KSDATAFORMAT_SUBTYPE_MIDI, 0x04, 0x41);
PF_KS_GUID(KSDATAFORMAT_SUBTYPE_DIRECTMUSIC, 0x04, 0x42);
PF_KS_GUID(KSDATAFORMAT_SUBTYPE_MIDI_BUS, 0x04, 0x43);
PF_KS_GUID(KSMUSIC_TECHNOLOGY_PORT, 0x07, 0x01);
PF_KS_GUID(KSAUDFNAME_MIDI, 0x06, 0x40);
PF_KS_GUID(KSAUDFNAME_DMUSIC_MPU_OUT, 0x06, 0x41);
PF_KS_GUID(KSAUDFNAME_DMUSIC_MPU_IN, 0x06, 0x42);
PF_KS_GUID(KSPROPSETID_Synth, 0x01, 0x40);

// --- Events ---
// Time in 100 ns units.
using REFERENCE_TIME = LONGLONG;

// One MIDI event: up to sizeof(PBYTE) bytes inline, more through pbData, or (with
// DMUS_KEF_PACKAGE_EVENT) a chain of further events. Events of a list are linked through pNextEvt.
struct DMUS_KERNEL_EVENT {
    BYTE bReserved;
    BYTE cbStruct;
    USHORT cbEvent;         // bytes of data (0 for a package)
    USHORT usChannelGroup;  // 1 for the first group
    USHORT usFlags;
    REFERENCE_TIME ullPresTime100ns;
    ULONGLONG ullBytePosition;
    DMUS_KERNEL_EVENT* pNextEvt;
    union {
        BYTE abData[sizeof(PBYTE)];
        PBYTE pbData;
        DMUS_KERNEL_EVENT* peventChain;
    } uData;
};
using PDMUS_KERNEL_EVENT = DMUS_KERNEL_EVENT*;
static_assert(sizeof(DMUS_KERNEL_EVENT) == 40);

#define DMUS_KEF_EVENT_COMPLETE 0x0000
#define DMUS_KEF_EVENT_INCOMPLETE 0x0001  // more bytes of the same message follow in later events
#define DMUS_KEF_PACKAGE_EVENT 0x0002     // uData.peventChain holds the events

inline bool SHORT_EVT(const DMUS_KERNEL_EVENT* e) { return e->cbEvent <= sizeof(PBYTE); }
inline bool PACKAGE_EVT(const DMUS_KERNEL_EVENT* e) { return (e->usFlags & DMUS_KEF_PACKAGE_EVENT) != 0; }

enum DMUS_STREAM_TYPE {
    DMUS_STREAM_MIDI_INVALID = -1,
    DMUS_STREAM_MIDI_RENDER = 0,
    DMUS_STREAM_MIDI_CAPTURE,
    DMUS_STREAM_WAVE_SINK,
};

// --- Streams ---
// A stream of events. PutMessage takes a list; whoever it goes to owns the events from then on and
// gives them back to the allocator when done.
struct IMXF : IUnknown {
    virtual NTSTATUS STDMETHODCALLTYPE SetState(KSSTATE State) = 0;
    virtual NTSTATUS STDMETHODCALLTYPE PutMessage(PDMUS_KERNEL_EVENT Event) = 0;
    virtual NTSTATUS STDMETHODCALLTYPE ConnectOutput(IMXF* Sink) = 0;
    virtual NTSTATUS STDMETHODCALLTYPE DisconnectOutput(IMXF* Sink) = 0;
};
using PMXF = IMXF*;

// The port's events. GetMessage hands out one zeroed event (STATUS_INSUFFICIENT_RESOURCES when
// none is left); PutMessage takes a list back, package chains included.
struct IAllocatorMXF : IMXF {
    virtual NTSTATUS STDMETHODCALLTYPE GetMessage(PDMUS_KERNEL_EVENT* Event) = 0;
    virtual USHORT STDMETHODCALLTYPE GetBufferSize() = 0;
};
using PALLOCATORMXF = IAllocatorMXF*;

// The port's time base for presentation and capture times.
struct IMasterClock : IUnknown {
    virtual NTSTATUS STDMETHODCALLTYPE GetTime(REFERENCE_TIME* Time) = 0;
};
using PMASTERCLOCK = IMasterClock*;

// --- Port and miniport ---
struct IPortDMus : IPort {
    // From the interrupt routine: the group's DPC then runs the miniport's Service and pulls the
    // events of the capture streams.
    virtual void STDMETHODCALLTYPE Notify(PSERVICEGROUP ServiceGroup) = 0;
    // Makes the port a member of the group, so that Notify with it reaches the port.
    virtual void STDMETHODCALLTYPE RegisterServiceGroup(PSERVICEGROUP ServiceGroup) = 0;
};
using PPORTDMUS = IPortDMus*;

struct IMiniportDMus : IMiniport {
    // STATUS_NOT_IMPLEMENTED leaves the intersection to the port.
    virtual NTSTATUS STDMETHODCALLTYPE DataRangeIntersection(ULONG PinId, PKSDATARANGE DataRange,
                                                             PKSDATARANGE MatchingDataRange, ULONG OutputBufferLength,
                                                             PVOID ResultantFormat, PULONG ResultantFormatLength) = 0;
    // The miniport may hand out a service group that the port then holds a reference to.
    virtual NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTDMUS Port,
                                            PSERVICEGROUP* ServiceGroup) = 0;
    // Called from the service group's DPC before the port pulls captured events.
    virtual void STDMETHODCALLTYPE Service() = 0;
    // A stream on a pin: the miniport's IMXF (one reference for the port), the service group the
    // port joins for it (or null), with the port's allocator and master clock.
    virtual NTSTATUS STDMETHODCALLTYPE NewStream(PMXF* MXF, PUNKNOWN OuterUnknown, POOL_TYPE PoolType, ULONG PinID,
                                                 DMUS_STREAM_TYPE StreamType, PKSDATAFORMAT DataFormat,
                                                 PSERVICEGROUP* ServiceGroup, PALLOCATORMXF AllocatorMXF,
                                                 PMASTERCLOCK MasterClock, PULONGLONG SchedulePreFetch) = 0;
};
using PMINIPORTDMUS = IMiniportDMus*;

// 100 ns units since Since (a KeQueryInterruptTime value).
ULONGLONG PcGetTimeInterval(ULONGLONG Since);

// --- Music data ranges ---
struct KSDATARANGE_MUSIC {
    KSDATARANGE DataRange;
    GUID Technology;
    ULONG Channels;
    ULONG Notes;
    ULONG ChannelMask;
};
using PKSDATARANGE_MUSIC = KSDATARANGE_MUSIC*;
static_assert(sizeof(KSDATARANGE_MUSIC) == 96);

// --- Synthesizer properties (KSPROPSETID_Synth) ---
enum KSPROPERTY_SYNTH {
    KSPROPERTY_SYNTH_VOLUME = 0,
    KSPROPERTY_SYNTH_VOLUMEBOOST,
    KSPROPERTY_SYNTH_CAPS,
    KSPROPERTY_SYNTH_PORTPARAMETERS,
    KSPROPERTY_SYNTH_CHANNELGROUPS,
    KSPROPERTY_SYNTH_VOICEPRIORITY,
    KSPROPERTY_SYNTH_LATENCYCLOCK,
};

#define SYNTH_PC_EXTERNAL 0x00000002
#define SYNTH_PORTPARAMS_CHANNELGROUPS 0x00000002

struct SYNTHCAPS {
    GUID Guid;
    DWORD dwFlags;
    DWORD dwMemorySize;
    DWORD dwMaxChannelGroups;
    DWORD dwMaxVoices;
    DWORD dwMaxAudioChannels;
    DWORD dwEffectFlags;
    WCHAR Description[128];
};
static_assert(sizeof(SYNTHCAPS) == 296);

struct SYNTH_PORTPARAMS {
    DWORD ValidParams;
    DWORD Voices;
    DWORD ChannelGroups;
    DWORD AudioChannels;
    DWORD SampleRate;
    DWORD EffectsFlags;
    DWORD Share;
};
static_assert(sizeof(SYNTH_PORTPARAMS) == 28);
