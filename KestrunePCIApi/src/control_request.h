// The control request as this library sends it: one zeroed ICEAPI_REQUEST with the named fields
// filled, sent synchronously on the shared handle.
#pragma once

#include "QVKestruneht.h"
#include "ice_api.h"

namespace qvkestruneht {

// Byte-wide controls pass their byte as the value: it lands in byte 16, bytes 17-19 stay zero.
ICEAPI_REQUEST MakeRequest(ULONG cardNumber, UCHAR setFlag, ULONG selector, ULONG value);

// The record as input and output (136 bytes each); true when DeviceIoControl succeeded.
bool SendRecord(HANDLE device, ULONG code, ICEAPI_REQUEST* record);
bool Send(HANDLE device, ULONG code, void* in, ULONG inLen, void* out, ULONG outLen, ULONG* returned = nullptr);

inline ULONG Outcome(bool succeeded) { return succeeded ? 0 : SNDHW_ERR_FAILED; }

}  // namespace qvkestruneht
