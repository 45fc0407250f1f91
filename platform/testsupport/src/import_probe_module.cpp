// A driver module that calls a routine of the layer's own that Windows does not have (the layer's
// bug-check helper instead of KeBugCheckEx): the import check of the build must refuse it.
#include "pf/bugcheck.h"
#include "wdm.h"

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT, PUNICODE_STRING registryPath) {
    if (!registryPath) pf::BugCheck(MANUALLY_INITIATED_CRASH, "no registry path");
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    return STATUS_SUCCESS;
}
