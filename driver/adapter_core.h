// IAdapterCore: the adapter object of one card as every other piece of the driver reaches it. It
// owns the card's hardware object and ASIO engine, the interrupt connection, the DPCs, the poll
// thread, the GSIF context and the card's settings in the registry.
#pragma once

#include "portcls.h"

class CCardHardware;
class CAsioEngine;
class CWaveMiniport;
struct GsifContext;
struct IInterruptSync;

// {A26C5078-9D46-4B21-8C08-320227F01376}
DEFINE_GUID_VALUE(IID_IAdapterCore, 0xA26C5078, 0x9D46, 0x4B21, 0x8C, 0x08, 0x32, 0x02, 0x27, 0xF0, 0x13, 0x76);

struct IAdapterCore : public IUnknown {
    virtual NTSTATUS Init(IResourceList* ResourceList, PDEVICE_OBJECT DeviceObject) = 0;
    virtual USHORT GetMtPortBase() = 0;
    virtual NTSTATUS RestoreSettings() = 0;
    virtual NTSTATUS SaveSettings() = 0;
    virtual NTSTATUS GetChannelConfig(PULONG SpeakerMask, PUSHORT ChannelCount) = 0;
    virtual NTSTATUS SetChannelConfig(ULONG SpeakerMask) = 0;
    virtual NTSTATUS ReadSetting(PCWSTR ValueName, PULONG Value) = 0;
    virtual NTSTATUS WriteSetting(PCWSTR ValueName, ULONG Value) = 0;
    virtual CCardHardware* GetHardware() = 0;
    virtual CAsioEngine* GetAsioEngine() = 0;
    // Bracket multi-register sequences that must not interleave (DMA start and stop, locked
    // read-modify-writes, the AC'97 latch and receiver writes). Callers run at PASSIVE_LEVEL or
    // DISPATCH_LEVEL, never in the interrupt routine.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void SetSettingsDirty() = 0;
    virtual void SetWaveMiniport(CWaveMiniport* WaveMiniport) = 0;
    // Hold off the poll thread's turns (the rate measurement reads the wave miniport's record
    // channel) while a miniport goes away. PASSIVE_LEVEL only.
    virtual void HoldPollTurns() {}
    virtual void ResumePollTurns() {}
    virtual CWaveMiniport* GetWaveMiniport() = 0;
    virtual GsifContext* GetGsifContext() = 0;
    // What the hardware object needs beyond the operations above: the controller block's base and
    // the interrupt-sync object its codec writes and GPIO steps synchronise with.
    virtual USHORT GetCtrlPortBase() = 0;
    virtual IInterruptSync* GetInterruptSync() = 0;
};
using PADAPTERCORE = IAdapterCore*;

NTSTATUS CreateAdapterCore(PUNKNOWN* Unknown, REFCLSID ClassId, PUNKNOWN OuterUnknown, POOL_TYPE PoolType);
