/*
 * Builds zeroed request records and sends control requests synchronously with DeviceIoControl on
 * the given handle. SendRecord uses one record as both input and output buffer, so after a
 * successful call the driver's reply has overwritten the fields that were sent.
 */
#include "control_request.h"

#include <cstring>

namespace qvkestruneht {

ICEAPI_REQUEST MakeRequest(ULONG cardNumber, UCHAR setFlag, ULONG selector, ULONG value) {
    ICEAPI_REQUEST request;
    std::memset(&request, 0, sizeof request);  // the driver ignores the rest; send zeros, not stack bytes
    request.CardNumber = cardNumber;
    request.SetFlag = setFlag;
    request.Selector = selector;
    request.Value = value;
    return request;
}

bool Send(HANDLE device, ULONG code, void* in, ULONG inLen, void* out, ULONG outLen, ULONG* returned) {
    DWORD bytes = 0;
    // With no overlapped structure DeviceIoControl needs a byte-count pointer, so a local takes
    // the count when the caller passes none.
    BOOL ok = DeviceIoControl(device, code, in, inLen, out, outLen, returned ? returned : &bytes, nullptr);
    return ok != FALSE;
}

bool SendRecord(HANDLE device, ULONG code, ICEAPI_REQUEST* record) {
    // The same buffer is passed in and out, so the reply replaces the sent record in place.
    return Send(device, code, record, sizeof *record, record, sizeof *record);
}

}  // namespace qvkestruneht
