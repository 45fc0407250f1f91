// A small driver for tests of the I/O path: its device "\Device\PfTest" (link "PfTest") holds
// requests, completes them on request, echoes buffers, fails with a chosen status, and probes
// neither-buffered user buffers.
#pragma once

#include "ntos/io.h"

namespace testsupport {

inline constexpr ULONG kTestDeviceType = 0x8123;
// Held until IOCTL_TEST_COMPLETE_HELD, cancelled, or the cleanup of its handle; at most 64 held at once.
inline constexpr ULONG IOCTL_TEST_HOLD = CTL_CODE(kTestDeviceType, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Completes every held request with STATUS_SUCCESS; returns the count in a ULONG.
inline constexpr ULONG IOCTL_TEST_COMPLETE_HELD = CTL_CODE(kTestDeviceType, 0x802, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Input: ULONG status, ULONG information. Fills the output with 0xAB and completes with them.
inline constexpr ULONG IOCTL_TEST_STATUS = CTL_CODE(kTestDeviceType, 0x803, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Neither-buffered: probes and sums the input bytes inside the exception macros; output ULONG.
inline constexpr ULONG IOCTL_TEST_PROBE_SUM = CTL_CODE(kTestDeviceType, 0x804, METHOD_NEITHER, FILE_ANY_ACCESS);
// Needs write access on the handle.
inline constexpr ULONG IOCTL_TEST_WRITE_ACCESS = CTL_CODE(kTestDeviceType, 0x805, METHOD_BUFFERED, FILE_WRITE_ACCESS);
// Completes the request twice (a driver bug the layer must catch).
inline constexpr ULONG IOCTL_TEST_COMPLETE_TWICE = CTL_CODE(kTestDeviceType, 0x806, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Allocates pool it never frees (a leak the unload check must catch).
inline constexpr ULONG IOCTL_TEST_LEAK_POOL = CTL_CODE(kTestDeviceType, 0x807, METHOD_BUFFERED, FILE_ANY_ACCESS);

// Completes every held request as IOCTL_TEST_COMPLETE_HELD does, but takes each from its cancel
// routine with IoSetCancelRoutine alone, without the cancel spin lock (a correct driver's way).
inline constexpr ULONG IOCTL_TEST_COMPLETE_HELD_LOCKLESS =
    CTL_CODE(kTestDeviceType, 0x808, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Input: a TestMisanswer. The dispatch routine breaks one rule of a dispatch routine's answer.
inline constexpr ULONG IOCTL_TEST_MISANSWER = CTL_CODE(kTestDeviceType, 0x809, METHOD_BUFFERED, FILE_ANY_ACCESS);
enum TestMisanswer : ULONG {
    kPendingWithoutMark = 1,    // completes the request, returns STATUS_PENDING, never marks it
    kMarkedButNotPending = 2,   // marks it pending, completes it, returns STATUS_SUCCESS
    kOtherThanCompleted = 3,    // completes it with STATUS_SUCCESS, returns STATUS_UNSUCCESSFUL
};
// Writes nothing and reports the whole output buffer as written.
inline constexpr ULONG IOCTL_TEST_REPORT_UNWRITTEN =
    CTL_CODE(kTestDeviceType, 0x80A, METHOD_BUFFERED, FILE_ANY_ACCESS);
// Direct output: the input is a byte that the driver writes over the MDL's whole buffer; the
// information is the byte count the MDL describes.
inline constexpr ULONG IOCTL_TEST_DIRECT_FILL = CTL_CODE(kTestDeviceType, 0x80B, METHOD_OUT_DIRECT, FILE_ANY_ACCESS);
// Direct input: the information is the sum of the bytes of the buffer the MDL describes.
inline constexpr ULONG IOCTL_TEST_DIRECT_SUM = CTL_CODE(kTestDeviceType, 0x80C, METHOD_IN_DIRECT, FILE_ANY_ACCESS);

NTSTATUS HeldRequestDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

// How many requests the driver completed, cancelled and still holds.
struct HeldRequestCounts {
    ULONG completed;
    ULONG cancelled;
    ULONG held;
};
HeldRequestCounts HeldRequestDriverCounts();

}  // namespace testsupport
