/*
 * Translates a kernel NTSTATUS into the Win32 error code a user-mode caller would see. Codes are
 * compared exactly, so any status not listed, whether success, warning or error, gets the one
 * fallback value.
 */
#include "pf/ntstatus_map.h"

#include "ntstatus.h"

namespace pf {

// Several statuses share one result, so the mapping cannot be reversed to recover the status.
ULONG NtStatusToWin32Error(NTSTATUS status) {
    switch (status) {
    case STATUS_SUCCESS: return 0;                       // ERROR_SUCCESS
    // STATUS_PENDING is not a failure, yet it maps to a non-zero code, so callers that test for
    // zero must treat it apart.
    case STATUS_PENDING: return 997;                     // ERROR_IO_PENDING
    case STATUS_TIMEOUT: return 1460;                    // ERROR_TIMEOUT
    // STATUS_BUFFER_OVERFLOW is a warning where data was still returned, so it maps to a more-data
    // code rather than an overflow error.
    case STATUS_BUFFER_OVERFLOW: return 234;             // ERROR_MORE_DATA
    case STATUS_NO_MORE_ENTRIES: return 259;             // ERROR_NO_MORE_ITEMS
    case STATUS_UNSUCCESSFUL: return 31;                 // ERROR_GEN_FAILURE
    // Both an unimplemented routine and a request the device rejects give the same
    // invalid-function code.
    case STATUS_NOT_IMPLEMENTED: return 1;               // ERROR_INVALID_FUNCTION
    case STATUS_INVALID_DEVICE_REQUEST: return 1;        // ERROR_INVALID_FUNCTION
    case STATUS_ACCESS_VIOLATION: return 998;            // ERROR_NOACCESS
    case STATUS_DATATYPE_MISALIGNMENT: return 998;       // ERROR_NOACCESS
    case STATUS_INVALID_HANDLE: return 6;                // ERROR_INVALID_HANDLE
    case STATUS_INVALID_PARAMETER: return 87;            // ERROR_INVALID_PARAMETER
    // A missing device and a missing object name look alike to the caller: both map to
    // file-not-found.
    case STATUS_NO_SUCH_DEVICE: return 2;                 // ERROR_FILE_NOT_FOUND
    case STATUS_NO_MEMORY: return 8;                     // ERROR_NOT_ENOUGH_MEMORY
    case STATUS_INSUFFICIENT_RESOURCES: return 1450;     // ERROR_NO_SYSTEM_RESOURCES
    case STATUS_ACCESS_DENIED: return 5;                 // ERROR_ACCESS_DENIED
    case STATUS_BUFFER_TOO_SMALL: return 122;            // ERROR_INSUFFICIENT_BUFFER
    // A wrong object type and a closed file are both reported as a bad handle, like
    // STATUS_INVALID_HANDLE.
    case STATUS_OBJECT_TYPE_MISMATCH: return 6;          // ERROR_INVALID_HANDLE
    case STATUS_OBJECT_NAME_INVALID: return 123;         // ERROR_INVALID_NAME
    case STATUS_OBJECT_NAME_NOT_FOUND: return 2;         // ERROR_FILE_NOT_FOUND
    case STATUS_OBJECT_NAME_COLLISION: return 183;       // ERROR_ALREADY_EXISTS
    case STATUS_OBJECT_PATH_NOT_FOUND: return 3;         // ERROR_PATH_NOT_FOUND
    case STATUS_CANCELLED: return 995;                   // ERROR_OPERATION_ABORTED
    case STATUS_FILE_CLOSED: return 6;                   // ERROR_INVALID_HANDLE
    case STATUS_DEVICE_NOT_READY: return 21;             // ERROR_NOT_READY
    case STATUS_IO_DEVICE_ERROR: return 1117;            // ERROR_IO_DEVICE
    case STATUS_NOT_SUPPORTED: return 50;                // ERROR_NOT_SUPPORTED
    case STATUS_INVALID_DEVICE_STATE: return 22;         // ERROR_BAD_COMMAND
    case STATUS_DEVICE_BUSY: return 170;                 // ERROR_BUSY
    case STATUS_NOT_FOUND: return 1168;                  // ERROR_NOT_FOUND
    case STATUS_NO_MATCH: return 1169;                   // ERROR_NO_MATCH
    case STATUS_INVALID_BUFFER_SIZE: return 1784;        // ERROR_INVALID_USER_BUFFER
    case STATUS_END_OF_FILE: return 38;                  // ERROR_HANDLE_EOF
    case STATUS_KEY_DELETED: return 1018;                // ERROR_KEY_DELETED
    // Every unlisted status lands here, so the caller cannot tell which one it was.
    default: return 317;                                 // ERROR_MR_MID_NOT_FOUND: no mapping
    }
}

}  // namespace pf
