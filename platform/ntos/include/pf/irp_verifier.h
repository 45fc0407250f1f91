// The I/O verifier's rules on a dispatch routine's answer. A dispatch routine that returns
// STATUS_PENDING must have marked its stack location pending (IoMarkIrpPending); one that marks
// it must return STATUS_PENDING; one that returns another status must return the status its
// request completed with. The answer and the completion meet in either order: the completion may
// pass the location before the dispatch routine returns (completed in place, or from another
// thread) or long after (a held request, or an upper driver whose completion routine marks the IRP
// pending); whichever comes second checks the pair, so a correct driver is never flagged.
#pragma once

#include "ntos/io.h"

namespace pf {

// Sub-codes of DRIVER_VERIFIER_IOMANAGER_VIOLATION (its first parameter) the layer raises.
inline constexpr ULONG kIoVerifierPendingNotMarked = 0x200;
inline constexpr ULONG kIoVerifierMarkedNotPending = 0x201;
inline constexpr ULONG kIoVerifierStatusMismatch = 0x202;

// IoCallDriver, before the dispatch routine runs at `stack`.
void BeginDispatchAnswer(PIO_STACK_LOCATION stack);
// IoCallDriver, after the dispatch routine at `stack` returned `status`.
void RecordDispatchAnswer(PIRP irp, PIO_STACK_LOCATION stack, NTSTATUS status);
// IoCompleteRequest, as the completion leaves `stack` (before the completion routine stored there).
void RecordLocationLeft(PIRP irp, PIO_STACK_LOCATION stack);

}  // namespace pf
