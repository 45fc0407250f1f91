// The held-request test driver as a driver module of its own, loaded by name like a real driver.
#include "testsupport/held_request_driver.h"

extern "C" __attribute__((visibility("default"))) NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) {
    return testsupport::HeldRequestDriverEntry(driver, path);
}
