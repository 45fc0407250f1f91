// The library's own string table of error texts, by the ids kept in AsioIO::m_LastError.
#include "asio_io.h"

namespace {
struct ErrorText {
    ULONG id;
    const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {kAsioErrInternal, "ASIO Internal error"},
    {kAsioErrKernelDriverNotFound, "ASIO Kernel Driver not found"},
    {kAsioErrNotInitialized, "ASIO Driver not initialized"},
    {kAsioErrNone, "No Errors"},
    {kAsioErrKernel, "ASIO Kernel Error"},
};
}  // namespace

const char* AsioErrorText(ULONG id) {
    for (const ErrorText& e : kErrorTexts)
        if (e.id == id) return e.text;
    return "";  // an id without a text (0 before the first init) reads as an empty string
}
