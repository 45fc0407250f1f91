/*
 * Serves a test control device. The entry point installs the dispatch routines and creates the
 * device and its symbolic link. Each device-control request is first recorded with its input
 * bytes, then answered by Reply from the configured DriverReplies, and can then be turned into the
 * configured failure status. All of this state lives in one global that each driver load resets.
 * Create and close requests move an open-file counter, which lets tests see whether handles were
 * closed.
 */
#include "control_test_driver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "wdm.h"

namespace apitest {

namespace {

// Shared by the dispatch routines and the test accessors. The tests touch it only between
// requests.
struct DriverState {
    PDEVICE_OBJECT device = nullptr;
    DriverReplies replies;
    std::vector<RecordedRequest> requests;
    ULONG openFiles = 0;
};
DriverState g_state;

NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS DispatchCreate(PDEVICE_OBJECT, PIRP irp) {
    // Counts one open per file object created on the device.
    ++g_state.openFiles;
    return Complete(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchClose(PDEVICE_OBJECT, PIRP irp) {
    // Only IRP_MJ_CLOSE lowers the count. It comes once the last handle and reference to the file
    // object are gone, so duplicated handles keep a file counted.
    --g_state.openFiles;
    return Complete(irp, STATUS_SUCCESS, 0);
}

// Cleanup leaves the count alone, since close follows it.
NTSTATUS DispatchCleanup(PDEVICE_OBJECT, PIRP irp) { return Complete(irp, STATUS_SUCCESS, 0); }

void PutUlong(UCHAR* buffer, ULONG offset, ULONG value) { std::memcpy(buffer + offset, &value, sizeof value); }

// Writes the reply into the system buffer and returns its Information, or a failure status.
NTSTATUS Reply(ULONG code, UCHAR* buffer, ULONG in, ULONG out, ULONG_PTR* information) {
    const DriverReplies& r = g_state.replies;
    *information = 0;
    switch (code) {
    // Count is reported as configured, even above the limit, but only the first ICEAPI_MAX_CARDS
    // numbers are filled in. A cardCount of 5 therefore gives Count 5 with four numbers.
    case ICEAPI_GETCARDS: {
        if (out < sizeof(ICEAPI_CARDLIST)) return STATUS_BUFFER_TOO_SMALL;
        ICEAPI_CARDLIST list{};
        list.Count = r.cardCount;
        for (ULONG i = 0; i < std::min(r.cardCount, ICEAPI_MAX_CARDS); ++i) list.CardNumber[i] = r.cardNumbers[i];
        std::memcpy(buffer, &list, sizeof list);
        *information = sizeof list;
        return STATUS_SUCCESS;
    }
    case ICEAPI_GETCARDINFO: {
        if (in < sizeof(ICEAPI_REQUEST) || out < sizeof(ICEAPI_REQUEST)) return STATUS_BUFFER_TOO_SMALL;
        ULONG card;
        std::memcpy(&card, buffer, sizeof card);
        // The card number is the record's first four bytes. The bit test is guarded below 32
        // because a wider shift of a ULONG is undefined.
        if (card < 32 && (r.failingCardInfo >> card) & 1) return STATUS_UNSUCCESSFUL;
        // The table is indexed modulo 16, so card 17 reads entry 1. A zero entry answers
        // SSID_LUMO.
        USHORT ssid = r.ssidOfCard[card % 16] ? r.ssidOfCard[card % 16] : USHORT(SSID_LUMO);
        // The high bits are ORed in so that only a client that keeps the low 16 bits gets the
        // edition back.
        PutUlong(buffer, offsetof(ICEAPI_REQUEST, Value), kCardInfoHighBits | ssid);
        *information = sizeof(ICEAPI_REQUEST);
        return STATUS_SUCCESS;
    }
    case ICEAPI_GETPEAKMETERS: {
        // The copy is limited by the output buffer, the configured byte count and the peaks array,
        // whichever is smallest.
        ULONG bytes = std::min({out, r.peakBytes, ULONG(sizeof r.peaks)});
        std::memcpy(buffer, r.peaks, bytes);
        *information = bytes;
        return STATUS_SUCCESS;
    }
    case ICEAPI_ASIO_GETLATENCYLIST: {
        // At most 12 sizes, and only whole ULONGs that fit. A 20-byte output gets five entries.
        ULONG entries = std::min(out / ULONG(sizeof(ULONG)), 12u);
        std::memcpy(buffer, r.latencies, entries * sizeof(ULONG));
        *information = entries * sizeof(ULONG);
        return STATUS_SUCCESS;
    }
    // The current ASIO size goes back as a bare word, not as a record.
    case ICEAPI_ASIO_GETLATENCY:
        if (out < sizeof(ULONG)) return STATUS_BUFFER_TOO_SMALL;
        PutUlong(buffer, 0, r.value);
        *information = sizeof(ULONG);
        return STATUS_SUCCESS;
    default:
        // A record reply: what was sent (the rest of the reply zeroed, as it reports all of it),
        // with the configured Value.
        if (out > in) std::memset(buffer + in, 0, out - in);
        // Value is written only when the output buffer reaches past its offset, so short outputs
        // are never overrun.
        if (out >= offsetof(ICEAPI_REQUEST, Value) + sizeof(ULONG)) PutUlong(buffer, offsetof(ICEAPI_REQUEST, Value), r.value);
        *information = out;
        return STATUS_SUCCESS;
    }
}

NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT, PIRP irp) {
    const auto& p = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl;
    auto* buffer = static_cast<UCHAR*>(irp->AssociatedIrp.SystemBuffer);
    // The request is recorded before it is answered, so failing requests also appear in the log.
    // With no system buffer, only the code and lengths are kept.
    RecordedRequest request{p.IoControlCode, p.InputBufferLength, p.OutputBufferLength, {}};
    if (buffer) request.input.assign(buffer, buffer + p.InputBufferLength);
    g_state.requests.push_back(std::move(request));

    ULONG_PTR information = 0;
    NTSTATUS status = Reply(p.IoControlCode, buffer, p.InputBufferLength, p.OutputBufferLength, &information);
    // The forced failure replaces only a successful reply. The reply has already been written to
    // the buffer by then.
    if (NT_SUCCESS(status) && p.IoControlCode == g_state.replies.failingCode) status = g_state.replies.failStatus;
    // NT_ERROR is false for warning statuses, so those keep their Information and the reply bytes
    // are still returned.
    return Complete(irp, status, NT_ERROR(status) ? 0 : information);
}

// The link is removed before the device it names.
void Unload(PDRIVER_OBJECT) {
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, ICEAPI_LINK_NAME);
    IoDeleteSymbolicLink(&link);
    IoDeleteDevice(g_state.device);
    g_state.device = nullptr;
}

}  // namespace

// Resets replies, log and counter, so each load starts from the defaults in DriverReplies.
NTSTATUS TestDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    g_state.replies = {};
    g_state.requests.clear();
    g_state.openFiles = 0;
    driver->MajorFunction[IRP_MJ_CREATE] = DispatchCreate;
    driver->MajorFunction[IRP_MJ_CLOSE] = DispatchClose;
    driver->MajorFunction[IRP_MJ_CLEANUP] = DispatchCleanup;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
    driver->DriverUnload = Unload;
    UNICODE_STRING name, link;
    RtlInitUnicodeString(&name, ICEAPI_DEVICE_NAME);
    RtlInitUnicodeString(&link, ICEAPI_LINK_NAME);
    NTSTATUS status = IoCreateDevice(driver, 0, &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &g_state.device);
    if (!NT_SUCCESS(status)) return status;
    status = IoCreateSymbolicLink(&link, &name);
    // If the link cannot be made, the device is deleted and the link's failure status is returned,
    // which fails the load.
    if (!NT_SUCCESS(status)) IoDeleteDevice(g_state.device);
    return status;
}

DriverReplies& TestDriverReplies() { return g_state.replies; }

// Hands over the log and leaves it empty, so each call returns only newer requests.
std::vector<RecordedRequest> TakeTestDriverRequests() { return std::exchange(g_state.requests, {}); }

ULONG TestDriverOpenFiles() { return g_state.openFiles; }

}  // namespace apitest
