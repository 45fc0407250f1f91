/*
 * Checks that a driver's dispatch routine returns an answer that agrees with how it left its IRP
 * stack location, and bug-checks when they disagree. BeginDispatchAnswer resets the record on the
 * stack location before the routine runs. RecordDispatchAnswer stores the returned status, and
 * RecordLocationLeft stores the IRP's status and pending mark as the location is left. These two
 * can arrive in either order, so each sets one bit and whichever call comes second runs the check.
 */
#include "pf/irp_verifier.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "pf/bugcheck.h"
#include "pf/io_manager.h"

namespace pf {

namespace {

// These are bits of PlatformAnswerState: kReturned is set once the dispatch routine has returned,
// and kLeft once its stack location has been left.
constexpr LONG kReturned = 1;
constexpr LONG kLeft = 2;

// Formats eight upper-case hex digits, so 0x103 becomes "0x00000103"; the 16-byte buffer holds
// those ten characters and the terminator.
std::string Hex(ULONG v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

std::string MajorName(UCHAR major) {
    switch (major) {
    case IRP_MJ_CREATE: return "IRP_MJ_CREATE";
    case IRP_MJ_CLOSE: return "IRP_MJ_CLOSE";
    case IRP_MJ_READ: return "IRP_MJ_READ";
    case IRP_MJ_WRITE: return "IRP_MJ_WRITE";
    case IRP_MJ_DEVICE_CONTROL: return "IRP_MJ_DEVICE_CONTROL";
    case IRP_MJ_INTERNAL_DEVICE_CONTROL: return "IRP_MJ_INTERNAL_DEVICE_CONTROL";
    case IRP_MJ_CLEANUP: return "IRP_MJ_CLEANUP";
    case IRP_MJ_POWER: return "IRP_MJ_POWER";
    case IRP_MJ_PNP: return "IRP_MJ_PNP";
    // An unlisted code still gets a readable name, for example 0x1B gives "major function
    // 0x0000001B".
    default: return "major function " + Hex(major);
    }
}

std::string Routine(PIO_STACK_LOCATION stack) {
    PDEVICE_OBJECT device = stack->DeviceObject;
    // Falls back to "(unknown driver)" when the location has no device, or the device has no
    // driver object.
    std::string driver = device && device->DriverObject ? ToU8(FromUnicodeString(&device->DriverObject->DriverName))
                                                        : std::string("(unknown driver)");
    return "the " + MajorName(stack->MajorFunction) + " dispatch routine of " + driver;
}

void CheckAnswer(PIRP irp, PIO_STACK_LOCATION stack) {
    const NTSTATUS returned = std::atomic_ref(stack->PlatformReturnedStatus).load();
    const NTSTATUS left = stack->PlatformLeftStatus;
    const bool marked = stack->PlatformLeftPending;
    const auto p = reinterpret_cast<ULONG_PTR>(irp);
    // The first two checks compare the return value with the pending mark. The third applies only
    // to non-pending returns, which must equal the status recorded when the location was left:
    // returning 0x00000000 while the request completed with 0xC0000001 stops the machine.
    if (returned == STATUS_PENDING && !marked)
        BugCheck(DRIVER_VERIFIER_IOMANAGER_VIOLATION,
                 Routine(stack) + " returned STATUS_PENDING without marking the IRP pending (IoMarkIrpPending)",
                 kIoVerifierPendingNotMarked, p);
    if (returned != STATUS_PENDING && marked)
        BugCheck(DRIVER_VERIFIER_IOMANAGER_VIOLATION,
                 Routine(stack) + " marked the IRP pending but returned " + Hex(ULONG(returned)) +
                     " instead of STATUS_PENDING",
                 kIoVerifierMarkedNotPending, p, ULONG_PTR(ULONG(returned)));
    if (returned != STATUS_PENDING && returned != left)
        BugCheck(DRIVER_VERIFIER_IOMANAGER_VIOLATION,
                 Routine(stack) + " returned " + Hex(ULONG(returned)) + " but its request completed with " +
                     Hex(ULONG(left)),
                 kIoVerifierStatusMismatch, p, ULONG_PTR(ULONG(returned)), ULONG_PTR(ULONG(left)));
}

}  // namespace

// Must run before each dispatch, because the state goes back to 0 so that the next pair of records
// runs the check exactly once.
void BeginDispatchAnswer(PIO_STACK_LOCATION stack) {
    stack->PlatformLeftPending = FALSE;
    stack->PlatformLeftStatus = STATUS_PENDING;
    std::atomic_ref(stack->PlatformReturnedStatus).store(STATUS_PENDING);
    std::atomic_ref(stack->PlatformAnswerState).store(0);
}

void RecordDispatchAnswer(PIRP irp, PIO_STACK_LOCATION stack, NTSTATUS status) {
    std::atomic_ref(stack->PlatformReturnedStatus).store(status);
    // fetch_or returns the bits set before this call, so a kLeft already there means this call is
    // the second one.
    if (std::atomic_ref(stack->PlatformAnswerState).fetch_or(kReturned) & kLeft) CheckAnswer(irp, stack);
}

void RecordLocationLeft(PIRP irp, PIO_STACK_LOCATION stack) {
    stack->PlatformLeftStatus = irp->IoStatus.Status;
    // The SL_PENDING_RETURNED bit in Control is what counts as the IoMarkIrpPending mark.
    stack->PlatformLeftPending = (stack->Control & SL_PENDING_RETURNED) != 0;
    if (std::atomic_ref(stack->PlatformAnswerState).fetch_or(kLeft) & kReturned) CheckAnswer(irp, stack);
}

}  // namespace pf
