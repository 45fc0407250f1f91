/*
 * Finds the GSIF device interfaces, reads each interface's two DWORD values from its registry key,
 * and sends a PnP query-interface request down the device's stack to get the driver's GetInterface
 * function. GsifHost drives one stream: Open allocates a contiguous sample buffer below 4 GB for
 * each enabled pair and sends the open request; Start registers BufferSwitch and sends the start
 * request; WaitPeriods blocks until a given number of further buffer switches. Each switch records
 * its position and fills that half of every buffer with the next frames of the caller's signal.
 */
#include "testsupport/gsif_host.h"

#include <cstring>

#include "ntos/device_interface.h"
#include "pf/io_manager.h"
#include "pf/kernel.h"

namespace testsupport {

namespace {

// Negative means a relative wait in 100-ns units: 10,000,000 units are one second, so this is
// 100,000,000 units, or ten seconds.
constexpr LONGLONG kWaitLimit = -10'000'000LL * 10;  // ten seconds of machine time

// The count excludes any terminating null, and Buffer points into `s`, so `s` must outlive the
// result.
UNICODE_STRING Counted(std::u16string& s) {
    return UNICODE_STRING{USHORT(s.size() * sizeof(WCHAR)), USHORT(s.size() * sizeof(WCHAR)), s.data()};
}

// The buffer holds only the header and four bytes, so a longer value fails the query. A value that
// is not a 4-byte REG_DWORD gives 0 with STATUS_OBJECT_TYPE_MISMATCH.
ULONG ReadDword(HANDLE key, PCWSTR name, NTSTATUS* status) {
    UNICODE_STRING valueName;
    RtlInitUnicodeString(&valueName, name);
    UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + sizeof(ULONG)] = {};
    auto* info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer);
    ULONG length = 0;
    *status = ZwQueryValueKey(key, &valueName, KeyValuePartialInformation, info, sizeof buffer, &length);
    ULONG value = 0;
    if (NT_SUCCESS(*status) && info->Type == REG_DWORD && info->DataLength == sizeof value)
        std::memcpy(&value, info->Data, sizeof value);
    else if (NT_SUCCESS(*status))
        *status = STATUS_OBJECT_TYPE_MISMATCH;
    return value;
}

}  // namespace

std::vector<std::u16string> FindGsifInterfaces() {
    std::vector<std::u16string> links;
    PWSTR list = nullptr;
    if (!NT_SUCCESS(IoGetDeviceInterfaces(&GUID_DEVINTERFACE_GSIF, nullptr, 0, &list))) return links;
    // The list holds null-terminated names followed by an empty string, and the loop stops at that
    // empty string.
    for (PWSTR p = list; *p; p += wcslen16(p) + 1) links.emplace_back(p);
    ExFreePool(list);
    return links;
}

// The link is stored even when a read fails. A failure of the first read is returned; otherwise
// the result is the second read's status.
NTSTATUS ReadGsifValues(const std::u16string& link, GsifValues* values) {
    std::u16string name = link;
    UNICODE_STRING linkName = Counted(name);
    HANDLE key;
    NTSTATUS status = IoOpenDeviceInterfaceRegistryKey(&linkName, KEY_READ, &key);
    if (!NT_SUCCESS(status)) return status;
    NTSTATUS second;
    values->link = link;
    values->getInterface = ReadDword(key, GSIF_VALUE_GET_INTERFACE, &status);
    values->device = ReadDword(key, GSIF_VALUE_DEVICE, &second);
    ZwClose(key);
    return NT_SUCCESS(status) ? second : status;
}

namespace {
NTSTATUS SignalQueried(PDEVICE_OBJECT, PIRP, PVOID context) {
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    // Stopping completion here keeps the request valid, so it can be read and then freed with
    // IoFreeIrp.
    return STATUS_MORE_PROCESSING_REQUIRED;  // the request is the host's again, to free
}
}  // namespace

NTSTATUS GetGsifInterface(const GsifValues& values, GSIF_INTERFACE_INFO* info) {
    // The interface's device (the link's target, as IoGetDeviceObjectPointer finds it on Windows).
    PDEVICE_OBJECT device = pf::CurrentKernel().Io().Resolve(values.link, nullptr);
    if (!device) return STATUS_NOT_FOUND;
    PDEVICE_OBJECT top = IoGetAttachedDeviceReference(device);
    PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
    // A PnP request starts as STATUS_NOT_SUPPORTED, so a stack that ignores it leaves that status.
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = IRP_MJ_PNP;
    stack->MinorFunction = IRP_MN_QUERY_INTERFACE;
    GSIF_QUERY_INTERFACE gsif{};
    stack->Parameters.QueryInterface.InterfaceType = &GUID_DEVINTERFACE_GSIF;
    stack->Parameters.QueryInterface.Size = sizeof gsif;
    // The version is cut to 16 bits; versionFits keeps the request from being sent when that cut
    // changes the value (0x10001 would become 1).
    stack->Parameters.QueryInterface.Version = USHORT(values.getInterface);
    stack->Parameters.QueryInterface.Interface = &gsif.Header;
    stack->Parameters.QueryInterface.InterfaceSpecificData = nullptr;
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoSetCompletionRoutine(irp, SignalQueried, &done, TRUE, TRUE, TRUE);
    // A version that does not fit the 16-bit field is no version the driver hands out.
    const bool versionFits = values.getInterface <= 0xFFFF;
    NTSTATUS status = STATUS_NOT_SUPPORTED;
    if (versionFits) {
        IoCallDriver(top, irp);
        // The wait needs no timeout and ignores IoCallDriver's result, since the completion
        // routine sets `done` on success, error and cancel alike.
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        status = irp->IoStatus.Status;
    }
    IoFreeIrp(irp);
    ObDereferenceObject(top);
    if (!NT_SUCCESS(status) || !gsif.GetInterface) return STATUS_NOT_FOUND;
    const NTSTATUS answer = NTSTATUS(gsif.GetInterface(info, values.device));
    // Drops the reference the query took, after GetInterface has been called.
    gsif.Header.InterfaceDereference(gsif.Header.Context);
    return answer;
}

// The host closes its stream before it goes (the driver reads these buffers while it is open).
GsifHost::~GsifHost() { FreeBuffers(); }

void GsifHost::FreeBuffers() {
    for (auto& buffer : buffers_) {
        if (buffer) MmFreeContiguousMemory(buffer);
        buffer = nullptr;
    }
}

ULONG GsifHost::Open(ULONG bufferBytes, ULONG format, ULONG pairMask, GsifSignal signal) {
    FreeBuffers();
    signal_ = std::move(signal);
    bufferBytes_ = bufferBytes;
    // When bits 8–15 of `format` equal 1, samples are 2 bytes; any other value gives 4.
    bytesPerSample_ = ((format >> 8) & 0xFF) == 0x01 ? 2 : 4;
    std::memset(&record_, 0, sizeof record_);
    PHYSICAL_ADDRESS below4G;
    below4G.QuadPart = 0xFFFFFFFF;
    for (ULONG i = 0; i < 4; ++i) {
        nextFrame_[i] = 0;
        if (!(pairMask & (1u << i))) continue;
        // Silence until the first callback asks for samples.
        buffers_[i] = MmAllocateContiguousMemory(bufferBytes, below4G);
        // Buffers allocated before a failure stay until the next Open or the destructor frees
        // them.
        if (!buffers_[i]) return GSIF_REFUSED;
        record_.PairEnable[i] = 1;
        // Only the low 32 bits of the physical address go into the record, which is why the
        // buffers are allocated below 4 GB.
        record_.SampleAddress[i] = MmGetPhysicalAddress(buffers_[i]).LowPart;
    }
    record_.BufferBytes = bufferBytes;
    record_.Format = format;
    ULONG result = Request(GSIF_REQ_OPEN, &record_);
    // A refusal is retried once with the same record.
    if (result == GSIF_REFUSED) result = Request(GSIF_REQ_OPEN, &record_);
    return result;
}

ULONG GsifHost::Start() {
    KeInitializeEvent(&periodsDone_, NotificationEvent, FALSE);
    positions_.clear();
    // Reserves room so the first 4096 positions recorded in BufferSwitch need no reallocation.
    positions_.reserve(4096);
    // The callback is set before the start request, so the first buffer switch is recorded.
    gsif_->SetCallback(0, BufferSwitch, this);
    return Request(GSIF_REQ_START, nullptr);
}

NTSTATUS GsifHost::WaitPeriods(ULONG count) {
    KeClearEvent(&periodsDone_);
    // The target counts from the positions recorded so far: with 10 recorded, count 3 waits for
    // the 13th. The result is STATUS_TIMEOUT after ten seconds.
    wanted_ = ULONG(positions_.size()) + count;
    LARGE_INTEGER limit;
    limit.QuadPart = kWaitLimit;
    return KeWaitForSingleObject(&periodsDone_, Executive, KernelMode, FALSE, &limit);
}

void GsifHost::BufferSwitch(ULONG position, PVOID context) {
    auto* host = static_cast<GsifHost*>(context);
    host->positions_.push_back(position);
    host->Fill(position);
    // wanted_ of 0 means no WaitPeriods has set a target yet, so nothing is signalled.
    if (host->wanted_ && host->positions_.size() >= host->wanted_) KeSetEvent(&host->periodsDone_, 0, FALSE);
}

void GsifHost::Fill(ULONG position) {
    // The half at `position` gets the next frames of each pair's signal.
    const ULONG bps = bytesPerSample_;
    // A half holds bufferBytes / (4 × bps) stereo frames. With 4096 bytes and bps 4, a half is 256
    // of 512 frames, and position 2048 gives first = 256, so frames 256–511 are written. The
    // second bound keeps a late position from writing past the buffer's end.
    const ULONG frames = bufferBytes_ / (4 * bps);
    const ULONG first = position / (2 * bps);
    for (ULONG i = 0; i < 4; ++i) {
        if (!buffers_[i] || !signal_) continue;
        for (ULONG f = first; f < first + frames && f < bufferBytes_ / (2 * bps); ++f) {
            const ULONGLONG frame = nextFrame_[i]++;
            for (ULONG c = 0; c < 2; ++c) {
                const ULONG value = signal_(i, c, frame);
                // Samples are interleaved, with channel c of frame f at index 2f + c; nextFrame_
                // carries each pair's signal on across halves.
                if (bps == 2) static_cast<USHORT*>(buffers_[i])[2 * f + c] = USHORT(value);
                else static_cast<ULONG*>(buffers_[i])[2 * f + c] = value;
            }
        }
    }
}

}  // namespace testsupport
