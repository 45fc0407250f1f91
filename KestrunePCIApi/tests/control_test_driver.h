// A stand-in for the adapter driver's control device, for the library's tests: it creates
// "\Device\QVK7Cntrl" (link "\DosDevices\QVK7Cntrl"), records every request and answers with the
// replies the test configured. Tests configure it between requests from the machine's main thread.
#pragma once

#include <vector>

#include "ice_api.h"
#include "ntos/io.h"

namespace apitest {

struct RecordedRequest {
    ULONG code;
    ULONG inputLength;
    ULONG outputLength;
    std::vector<UCHAR> input;  // the bytes the client sent
};

struct DriverReplies {
    ULONG cardCount = 1;  // Count of the card list; above four, four numbers are listed
    ULONG cardNumbers[ICEAPI_MAX_CARDS] = {1, 2, 3, 4};
    USHORT ssidOfCard[16] = {};  // the card-information reply, by card number (0: SSID_LUMO)
    ULONG failingCardInfo = 0;   // bit n: the card-information request of card n fails
    ULONG value = 0;             // Value of every other record reply, and the ASIO reply word
    ULONG peaks[20] = {};
    ULONG peakBytes = sizeof(ICEAPI_PEAKMETERS);  // Information of the peak-meter reply (at most the output)
    ULONG latencies[12] = {192, 256, 336, 512, 800, 1024, 1344, 1450, 1600, 1800, 2048, 2688};
    // Requests with this code complete with failStatus; a warning status still copies the reply back.
    ULONG failingCode = 0;
    NTSTATUS failStatus = STATUS_UNSUCCESSFUL;
};

// The card-information reply carries this in bytes 18-19, so a client must take the low 16 bits.
inline constexpr ULONG kCardInfoHighBits = 0xA5A50000;

NTSTATUS TestDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

DriverReplies& TestDriverReplies();
// The requests since the last call, oldest first.
std::vector<RecordedRequest> TakeTestDriverRequests();
// File objects opened on the device and not yet closed.
ULONG TestDriverOpenFiles();

}  // namespace apitest
