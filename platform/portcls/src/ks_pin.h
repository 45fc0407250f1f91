// Pin instances as file objects: IRP_MJ_CREATE relative to a filter's file object creates one (the
// request KsCreatePin sends), and the pin's handle then takes the connection state as a property and
// the stream's data as IOCTL_KS_WRITE_STREAM / IOCTL_KS_READ_STREAM requests, which pend until the
// port has played or recorded their bytes.
#pragma once

#include "portcls.h"

namespace pf::portcls {

// The file object of IRP_MJ_CREATE is a pin on its related filter: parses the KSPIN_CONNECT and data
// format from the file name and opens the pin instance. Completes the request.
NTSTATUS CreatePin(PIRP irp);
bool IsPinFile(PFILE_OBJECT file);
// IOCTL_KS_PROPERTY (KSPROPSETID_Connection), IOCTL_KS_WRITE_STREAM, IOCTL_KS_READ_STREAM on a pin.
// Completes the request or leaves it pending.
NTSTATUS DispatchPinControl(PIRP irp);
// IRP_MJ_CLEANUP: the stream stops and every pending request completes cancelled.
void CleanupPin(PFILE_OBJECT file);
// IRP_MJ_CLOSE: the pin instance, its stream and the record go.
void ClosePin(PFILE_OBJECT file);

}  // namespace pf::portcls
