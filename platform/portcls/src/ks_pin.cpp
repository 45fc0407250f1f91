// Pin instances as file objects on a WaveCyclic filter. The requests are METHOD_NEITHER: the
// KSSTREAM_HEADER array and the data blocks it points to are the caller's own memory, probed (for a
// caller from user mode) before anything is taken from them. A render request's bytes go to the pin
// instance's queue at once and the request pends until the port has copied them into the cyclic
// buffer; a capture request pends until the port has recorded enough to fill its blocks. Each
// service of the stream (the service group's DPC) completes what is done; STOP, cancellation and
// the handle's cleanup complete the rest with STATUS_CANCELLED and drop their unplayed bytes.
#include "ks_pin.h"

#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "ks_events.h"
#include "ks_filter.h"
#include "ntos/mm.h"
#include "ntos/seh.h"
#include "pf/wave_pin.h"
#include "port.h"

namespace pf::portcls {

namespace {

constexpr ULONG kPinFileTag = PoolTag("PcPf");
// FsContext2 of a pin's file object; a filter's has its own marker (ks_filter.cpp).
char g_pinMarker;

NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// One data block of a capture request.
struct Block {
    PUCHAR data;
    ULONG extent;
    ULONG used;
    PKSSTREAM_HEADER header;  // where DataUsed goes back
};

struct StreamRequest {
    PIRP irp = nullptr;
    ULONGLONG from = 0, end = 0;  // render: the request's bytes in the queue's stream offsets
    std::vector<Block> blocks;    // capture
};

class PinFile {
public:
    // `port` stays valid while the pin instance holds it.
    PinFile(std::unique_ptr<WavePin> pin, bool capture, PortBase* port, ULONG pinId)
        : pin_(std::move(pin)), capture_(capture), port_(port), pinId_(pinId) {
        KeInitializeSpinLock(&lock_);
        KeInitializeMutex(&control_, 0);
        pin_->SetServiceCallback(&PinFile::Serviced, this);
    }
    ~PinFile() {
        // No service calls back into this record once it goes: a service under way finishes with
        // the callback it took before the pin instance closes.
        pin_->SetServiceCallback(nullptr, nullptr);
        KeFlushQueuedDpcs();
        events_.DisableAll(*port_);
        pin_.reset();  // the stream stops and leaves its service group first
    }
    PinFile(const PinFile&) = delete;
    PinFile& operator=(const PinFile&) = delete;

    static PinFile* Of(PFILE_OBJECT file) {
        return file && file->FsContext2 == &g_pinMarker ? static_cast<PinFile*>(file->FsContext) : nullptr;
    }

    NTSTATUS Property(PIRP irp) {
        return ServeProperty(irp, [this](PropertyCall& call) { return HandleProperty(call); });
    }
    NTSTATUS EnableEvent(PIRP irp) { return Complete(irp, events_.Enable(irp, *port_, pinId_, pin_->Stream()), 0); }
    NTSTATUS DisableEvent(PIRP irp) { return Complete(irp, events_.Disable(irp, *port_), 0); }
    NTSTATUS Stream(PIRP irp, bool write);
    void Cleanup() {
        KeWaitForSingleObject(&control_, Executive, KernelMode, FALSE, nullptr);
        pin_->SetState(KSSTATE_STOP);
        CancelAll();
        KeReleaseMutex(&control_, FALSE);
    }

private:
    static void Serviced(PVOID context) {
        auto* self = static_cast<PinFile*>(context);
        self->CompleteDone();
        if (self->events_.HasPositionEvents()) {
            KSAUDIO_POSITION position{};
            if (NT_SUCCESS(self->pin_->AudioPosition(&position))) self->events_.SignalPositions(position.PlayOffset);
        }
    }
    NTSTATUS HandleProperty(PropertyCall& call);
    NTSTATUS OwnProperty(PropertyCall& call);
    static void CancelRoutine(PDEVICE_OBJECT, PIRP irp);
    NTSTATUS SetState(ULONG value);
    NTSTATUS Pend(StreamRequest request, KIRQL irql);
    void CompleteDone();
    void CancelAll();
    void Finish(StreamRequest& request, NTSTATUS status);

    std::unique_ptr<WavePin> pin_;
    const bool capture_;
    PortBase* port_;
    const ULONG pinId_;
    EventOwner events_;
    KSPIN_LOCK lock_{};  // the pending requests
    KMUTEX control_{};   // property requests and cleanup, one at a time
    std::deque<StreamRequest> pending_;
};

// The miniport's items first (the pin's table, or a node's), then what the port answers itself.
NTSTATUS PinFile::HandleProperty(PropertyCall& call) {
    KeWaitForSingleObject(&port_->FilterLock(), Executive, KernelMode, FALSE, nullptr);
    const NTSTATUS status = HandlePinAutomationProperty(*port_, pinId_, pin_->Stream(), call);
    KeReleaseMutex(&port_->FilterLock(), FALSE);
    if (status != STATUS_NOT_FOUND) return status;
    return OwnProperty(call);
}

// The connection's state and data format, and the stream's position.
NTSTATUS PinFile::OwnProperty(PropertyCall& call) {
    const auto& property = *reinterpret_cast<const KSPROPERTY*>(call.input);
    const ULONG verb = VerbOf(property);
    const bool state = property.Set == KSPROPSETID_Connection && property.Id == KSPROPERTY_CONNECTION_STATE;
    const bool format = property.Set == KSPROPSETID_Connection && property.Id == KSPROPERTY_CONNECTION_DATAFORMAT;
    const bool position = property.Set == KSPROPSETID_Audio && property.Id == KSPROPERTY_AUDIO_POSITION;
    if (!state && !format && !position) return STATUS_NOT_FOUND;
    const ULONG allowed = position ? KSPROPERTY_TYPE_GET : KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET;
    if (verb == KSPROPERTY_TYPE_BASICSUPPORT) return DefaultBasicSupport(call, allowed);
    if (!(verb & allowed)) return STATUS_INVALID_DEVICE_REQUEST;
    if (position) {
        KSAUDIO_POSITION offsets{};
        const NTSTATUS status = pin_->AudioPosition(&offsets);
        if (!NT_SUCCESS(status)) return status;
        return ReplyProperty(call, &offsets, sizeof offsets);
    }
    if (state) {
        if (call.valueLength < sizeof(ULONG)) return STATUS_BUFFER_TOO_SMALL;
        if (verb == KSPROPERTY_TYPE_SET) return SetState(*static_cast<const ULONG*>(call.value));
        const ULONG now = ULONG(pin_->State());
        return ReplyProperty(call, &now, sizeof now);
    }
    if (verb == KSPROPERTY_TYPE_GET) {
        const std::vector<UCHAR> now = pin_->Format();
        return ReplyProperty(call, now.data(), ULONG(now.size()));
    }
    // A new format: a whole KSDATAFORMAT in the value, read in aligned storage.
    KSDATAFORMAT head;
    if (call.valueLength < sizeof head) return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(&head, call.value, sizeof head);
    if (head.FormatSize < sizeof head || head.FormatSize > call.valueLength) return STATUS_INVALID_PARAMETER;
    std::vector<LONGLONG> copy((head.FormatSize + sizeof(LONGLONG) - 1) / sizeof(LONGLONG));
    std::memcpy(copy.data(), call.value, head.FormatSize);
    KeWaitForSingleObject(&control_, Executive, KernelMode, FALSE, nullptr);
    const NTSTATUS status = pin_->SetFormat(reinterpret_cast<const KSDATAFORMAT*>(copy.data()));
    KeReleaseMutex(&control_, FALSE);
    return status;
}

NTSTATUS PinFile::SetState(ULONG value) {
    if (value > KSSTATE_RUN) return STATUS_INVALID_PARAMETER;
    KeWaitForSingleObject(&control_, Executive, KernelMode, FALSE, nullptr);
    const NTSTATUS status = pin_->SetState(KSSTATE(value));
    // A stopped pin gives back what it holds, as its queue starts over.
    if (NT_SUCCESS(status) && value == KSSTATE_STOP) CancelAll();
    KeReleaseMutex(&control_, FALSE);
    return status;
}

NTSTATUS PinFile::Stream(PIRP irp, bool write) {
    if (write == capture_) return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const ULONG length = stack->Parameters.DeviceIoControl.OutputBufferLength;
    auto* headers = static_cast<PUCHAR>(irp->UserBuffer);
    if (!headers || length < sizeof(KSSTREAM_HEADER)) return Complete(irp, STATUS_INVALID_BUFFER_SIZE, 0);
    const bool fromUser = irp->RequestorMode != KernelMode;

    // Each header is read once; the probes and the copies use that copy.
    std::vector<KSSTREAM_HEADER> copies;
    std::vector<PKSSTREAM_HEADER> places;
    __try {
        if (fromUser) {
            if (write) ProbeForRead(headers, length, 1);
            else ProbeForWrite(headers, length, 1);
        }
        for (ULONG at = 0; at < length;) {
            if (length - at < sizeof(KSSTREAM_HEADER)) return Complete(irp, STATUS_INVALID_BUFFER_SIZE, 0);
            KSSTREAM_HEADER header;
            std::memcpy(&header, headers + at, sizeof header);
            if (header.Size < sizeof header || header.Size > length - at) return Complete(irp, STATUS_INVALID_PARAMETER, 0);
            const ULONG bytes = write ? header.DataUsed : header.FrameExtent;
            if (bytes && !header.Data) return Complete(irp, STATUS_INVALID_PARAMETER, 0);
            if (fromUser && bytes) {
                if (write) ProbeForRead(header.Data, bytes, 1);
                else ProbeForWrite(header.Data, bytes, 1);
            }
            copies.push_back(header);
            places.push_back(reinterpret_cast<PKSSTREAM_HEADER>(headers + at));
            at += header.Size;
        }
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        return Complete(irp, GetExceptionCode(), 0);
    }

    StreamRequest request;
    request.irp = irp;
    KIRQL irql;
    if (write) {
        KeAcquireSpinLock(&lock_, &irql);
        request.from = pin_->QueuedEnd();
        for (const auto& header : copies)
            if (header.DataUsed) pin_->Write(header.Data, header.DataUsed);
        request.end = pin_->QueuedEnd();
        if (request.end == request.from) {
            KeReleaseSpinLock(&lock_, irql);
            return Complete(irp, STATUS_SUCCESS, length);
        }
        return Pend(std::move(request), irql);
    }
    for (std::size_t i = 0; i < copies.size(); ++i)
        request.blocks.push_back({static_cast<PUCHAR>(copies[i].Data), copies[i].FrameExtent, 0, places[i]});
    KeAcquireSpinLock(&lock_, &irql);
    const NTSTATUS status = Pend(std::move(request), irql);
    CompleteDone();  // what is recorded already fills it
    return status;
}

// Holds the request with its cancel routine; the caller holds the lock, which this releases.
NTSTATUS PinFile::Pend(StreamRequest request, KIRQL irql) {
    PIRP irp = request.irp;
    IoSetCancelRoutine(irp, &PinFile::CancelRoutine);
    if (irp->Cancel && IoSetCancelRoutine(irp, nullptr)) {
        if (!capture_) pin_->Unqueue(request.from, ULONG(request.end - request.from));  // the newest bytes
        KeReleaseSpinLock(&lock_, irql);
        Finish(request, STATUS_CANCELLED);
        return STATUS_CANCELLED;
    }
    IoMarkIrpPending(irp);
    pending_.push_back(std::move(request));
    KeReleaseSpinLock(&lock_, irql);
    return STATUS_PENDING;
}

// Completes, in order, the requests whose bytes the port has played (render) or that recorded bytes
// fill (capture). A request whose cancel routine already runs is left to it.
void PinFile::CompleteDone() {
    std::vector<StreamRequest> done;
    KIRQL irql;
    KeAcquireSpinLock(&lock_, &irql);
    const ULONGLONG copied = pin_->BytesCopied();
    while (!pending_.empty()) {
        StreamRequest& request = pending_.front();
        if (capture_) {
            bool full = true;
            for (Block& block : request.blocks) {
                if (block.used < block.extent) block.used += pin_->Read(block.data + block.used, block.extent - block.used);
                full = full && block.used == block.extent;
            }
            if (!full) break;
        } else if (request.end > copied) {
            break;
        }
        if (!IoSetCancelRoutine(request.irp, nullptr)) break;
        done.push_back(std::move(request));
        pending_.pop_front();
    }
    KeReleaseSpinLock(&lock_, irql);
    for (StreamRequest& request : done) Finish(request, STATUS_SUCCESS);
}

void PinFile::CancelAll() {
    std::vector<StreamRequest> cancelled;
    KIRQL irql;
    KeAcquireSpinLock(&lock_, &irql);
    std::deque<StreamRequest> kept;  // those whose cancel routine already runs
    for (StreamRequest& request : pending_) {
        if (IoSetCancelRoutine(request.irp, nullptr)) cancelled.push_back(std::move(request));
        else kept.push_back(std::move(request));
    }
    pending_.swap(kept);
    pin_->Discard();
    KeReleaseSpinLock(&lock_, irql);
    for (StreamRequest& request : cancelled) Finish(request, STATUS_CANCELLED);
}

void PinFile::CancelRoutine(PDEVICE_OBJECT, PIRP irp) {
    IoReleaseCancelSpinLock(irp->CancelIrql);
    PinFile* self = Of(IoGetCurrentIrpStackLocation(irp)->FileObject);
    if (!self) return;
    KIRQL irql;
    KeAcquireSpinLock(&self->lock_, &irql);
    auto it = self->pending_.begin();
    while (it != self->pending_.end() && it->irp != irp) ++it;
    if (it == self->pending_.end()) {
        KeReleaseSpinLock(&self->lock_, irql);
        return;
    }
    StreamRequest request = std::move(*it);
    it = self->pending_.erase(it);
    if (!self->capture_) {
        // Its bytes that have not played leave the queue; the later requests' bytes move down.
        const ULONG dropped = self->pin_->Unqueue(request.from, ULONG(request.end - request.from));
        for (; it != self->pending_.end(); ++it) {
            it->from -= dropped;
            it->end -= dropped;
        }
    }
    KeReleaseSpinLock(&self->lock_, irql);
    self->Finish(request, STATUS_CANCELLED);
}

// A capture request reports each block's bytes in its header's DataUsed, cancelled or not (the
// headers were probed for writing when the request came).
void PinFile::Finish(StreamRequest& request, NTSTATUS status) {
    PIRP irp = request.irp;
    for (const Block& block : request.blocks) block.header->DataUsed = block.used;
    const ULONG length = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.OutputBufferLength;
    Complete(irp, status, NT_SUCCESS(status) ? length : 0);
}

}  // namespace

bool IsPinFile(PFILE_OBJECT file) { return PinFile::Of(file) != nullptr; }

NTSTATUS CreatePin(PIRP irp) {
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    PUNKNOWN port = FilterPortOf(file->RelatedFileObject);
    if (!port) return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    // "<KSSTRING_Pin>\" and then the KSPIN_CONNECT with its data format, as bytes.
    const std::u16string prefix = GuidText(KSNAME_Pin) + u"\\";
    const ULONG nameBytes = file->FileName.Length;
    const ULONG prefixBytes = ULONG(prefix.size() * sizeof(WCHAR));
    if (nameBytes < prefixBytes ||
        wcsicmp16(std::u16string(file->FileName.Buffer, prefix.size()).c_str(), prefix.c_str()) != 0)
        return Complete(irp, STATUS_OBJECT_NAME_NOT_FOUND, 0);
    const auto* bytes = reinterpret_cast<const UCHAR*>(file->FileName.Buffer) + prefixBytes;
    const ULONG size = nameBytes - prefixBytes;
    KSPIN_CONNECT connect;
    KSDATAFORMAT head;
    if (size < sizeof connect + sizeof head) return Complete(irp, STATUS_INVALID_BUFFER_SIZE, 0);
    std::memcpy(&connect, bytes, sizeof connect);
    std::memcpy(&head, bytes + sizeof connect, sizeof head);
    if (head.FormatSize < sizeof head || head.FormatSize > size - sizeof connect)
        return Complete(irp, STATUS_INVALID_BUFFER_SIZE, 0);
    if (connect.Interface.Set != KSINTERFACESETID_Standard || connect.Interface.Id != KSINTERFACE_STANDARD_STREAMING ||
        connect.Medium.Set != KSMEDIUMSETID_Standard || connect.Medium.Id != KSMEDIUM_TYPE_ANYINSTANCE)
        return Complete(irp, STATUS_NO_MATCH, 0);
    if (connect.PinToHandle) return Complete(irp, STATUS_INVALID_PARAMETER, 0);  // sink pins only
    std::vector<LONGLONG> format((head.FormatSize + sizeof(LONGLONG) - 1) / sizeof(LONGLONG));
    std::memcpy(format.data(), bytes + sizeof connect, head.FormatSize);

    std::unique_ptr<WavePin> pin;
    NTSTATUS status = OpenWavePin(port, connect.PinId, reinterpret_cast<const KSDATAFORMAT*>(format.data()), &pin);
    if (!NT_SUCCESS(status)) return Complete(irp, status, 0);
    // The open pin holds the port; so does the filter's file object the pin's was created on.
    PortBase* base = QueryPort(port);
    const bool capture = PinAt(*base->Filter(), connect.PinId).KsPinDescriptor.DataFlow == KSPIN_DATAFLOW_OUT;
    base->NonDelegatingRelease();
    void* memory = ExAllocatePoolWithTag(NonPagedPool, sizeof(PinFile), kPinFileTag);
    if (!memory) return Complete(irp, STATUS_INSUFFICIENT_RESOURCES, 0);  // the pin closes with `pin`
    file->FsContext = new (memory) PinFile(std::move(pin), capture, base, connect.PinId);
    file->FsContext2 = &g_pinMarker;
    return Complete(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchPinControl(PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    PinFile* pin = PinFile::Of(stack->FileObject);
    if (!pin) return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_KS_PROPERTY:
        return pin->Property(irp);
    case IOCTL_KS_WRITE_STREAM:
        return pin->Stream(irp, true);
    case IOCTL_KS_READ_STREAM:
        return pin->Stream(irp, false);
    case IOCTL_KS_ENABLE_EVENT:
        return pin->EnableEvent(irp);
    case IOCTL_KS_DISABLE_EVENT:
        return pin->DisableEvent(irp);
    default:
        return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

void CleanupPin(PFILE_OBJECT file) {
    if (PinFile* pin = PinFile::Of(file)) pin->Cleanup();
}

void ClosePin(PFILE_OBJECT file) {
    PinFile* pin = PinFile::Of(file);
    if (!pin) return;
    file->FsContext = nullptr;
    file->FsContext2 = nullptr;
    pin->~PinFile();
    ExFreePoolWithTag(pin, kPinFileTag);
}

}  // namespace pf::portcls
