// PortCls's own view of its port objects: what every port class shares, reached from any of the
// port's interfaces through QueryInterface with IID_IPortClsPort (an identifier drivers never see).
#pragma once

#include "pf/portcls_state.h"
#include "portcls.h"

PF_PORTCLS_GUID(IID_IPortClsPort, 0x7F);

#include <vector>

namespace pf::portcls {

class EventOwner;

class PortBase : public CUnknown {
public:
    virtual PPORT AsPort() = 0;
    bool Initialised() const { return initialised_; }
    void Describe(PortInfo* info) const;
    // Drops what Init gave the port (the miniport, its interfaces, the adapter, the resources).
    // PortCls calls it when the subdevice goes away: a miniport holds its port, so only this
    // breaks the cycle between the two.
    void ReleaseChildren();

    // The filter the miniport describes (null before Init or when it describes none), and the
    // miniport's IUnknown that property handlers get as their major target.
    const PCFILTER_DESCRIPTOR* Filter() const { return filter_; }
    PUNKNOWN MiniportUnknown() const { return miniportUnknown_; }
    // The adapter device the port was registered on (null before Init).
    PDEVICE_OBJECT DeviceObject() const { return deviceObject_; }
    // Property requests to the filter are handled one at a time, under this mutex.
    KMUTEX& FilterLock() { return filterLock_; }
    // The categories the filter is listed under: the descriptor's, or the port class's.
    ULONG Categories(const GUID** categories) const;

    // The instances of a pin open now (KSPROPERTY_PIN_CINSTANCES); none for a port without pins.
    virtual ULONG InstanceCount(ULONG) { return 0; }
    // The format a pin proposes for a client's range (KSPROPERTY_PIN_DATAINTERSECTION); the caller
    // holds the filter's lock. STATUS_NO_MATCH when no range of the pin fits.
    virtual NTSTATUS Intersect(ULONG, const KSDATARANGE*, std::vector<UCHAR>*) { return STATUS_NO_MATCH; }

    // The events miniports listed (IPortEvents), signalled by GenerateEventList.
    void ListEvent(PKSEVENT_ENTRY entry);
    void UnlistEvent(PKSEVENT_ENTRY entry);
    void GenerateEvents(const GUID* set, ULONG id, bool pinEvent, ULONG pin, bool nodeEvent, ULONG node);

    // Device power, in the order PortCls keeps (dispatch.cpp): streams that run are paused before
    // the device leaves D0 and run again once it is back and told so; the miniport, and each open
    // stream that exposes IPowerNotify, hear of every change of the device's state.
    virtual void PauseRunningStreams() {}
    virtual void ResumePausedStreams() {}
    void NotifyPowerChange(POWER_STATE state);

protected:
    explicit PortBase(REFCLSID classId) : CUnknown(nullptr), classId_(classId), events_(*this) {
        KeInitializeMutex(&filterLock_, 0);
        KeInitializeSpinLock(&eventsLock_);
    }
    ~PortBase() override;

    NTSTATUS InitPort(PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN miniport, PUNKNOWN adapter,
                      PRESOURCELIST resources);
    // The miniport's own Init with this port, per port class.
    virtual NTSTATUS InitMiniport(PUNKNOWN miniport, PUNKNOWN adapter, PRESOURCELIST resources) = 0;
    // The filter categories of the port class, when the miniport's descriptor names none.
    virtual ULONG DefaultCategories(const GUID** categories) const = 0;
    NTSTATUS AnswerCommon(REFIID iid, PVOID* out);
    virtual void NotifyStreamsOfPowerChange(POWER_STATE) {}

    PSERVICEGROUP serviceGroup_ = nullptr;  // handed out by a DirectMusic miniport

private:
    // IPortEvents, answered by every port; its references are the port's.
    class PortEvents final : public IPortEvents {
    public:
        explicit PortEvents(PortBase& port) : port_(port) {}
        NTSTATUS STDMETHODCALLTYPE QueryInterface(REFIID iid, PVOID* out) override {
            return port_.NonDelegatingQueryInterface(iid, out);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return port_.NonDelegatingAddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return port_.NonDelegatingRelease(); }
        void STDMETHODCALLTYPE AddEventToEventList(PKSEVENT_ENTRY entry) override { port_.ListEvent(entry); }
        void STDMETHODCALLTYPE GenerateEventList(GUID* set, ULONG id, BOOL pinEvent, ULONG pin, BOOL nodeEvent,
                                                 ULONG node) override {
            port_.GenerateEvents(set, id, pinEvent != FALSE, pin, nodeEvent != FALSE, node);
        }

    private:
        PortBase& port_;
    };

    const GUID classId_;
    PortEvents events_;
    KSPIN_LOCK eventsLock_{};
    std::vector<PKSEVENT_ENTRY> listed_;
    bool initialised_ = false;
    PDEVICE_OBJECT deviceObject_ = nullptr;
    PUNKNOWN miniportUnknown_ = nullptr;
    PMINIPORT miniport_ = nullptr;
    PUNKNOWN adapter_ = nullptr;
    PRESOURCELIST resources_ = nullptr;
    const PCFILTER_DESCRIPTOR* filter_ = nullptr;
    KMUTEX filterLock_{};
};

// A WaveCyclic port (wavecyclic_port.cpp), without a reference; null without pool.
PortBase* NewWaveCyclicPort();

// The port behind an object's IUnknown, with one reference; null for an object that is no port.
PortBase* QueryPort(PUNKNOWN unknown);

}  // namespace pf::portcls
