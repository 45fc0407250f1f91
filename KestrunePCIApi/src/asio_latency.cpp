// The ASIO buffer size: the driver's list of sizes, the current size and setting it. The driver
// reads only Value of these requests, so the rest of the record is zero.
#include <limits>

#include "control_request.h"

using namespace qvkestruneht;

ULONG CSndHw::GetAsioBufLatencyList(ULONG* sizes, ULONG count) {
    if (!m_bValid || count > std::numeric_limits<ULONG>::max() / sizeof(ULONG)) return SNDHW_ERR_FAILED;
    ICEAPI_REQUEST request = MakeRequest(0, 0, 0, 0);
    return Outcome(Send(m_hDevice, ICEAPI_ASIO_GETLATENCYLIST, &request, sizeof request, sizes,
                        ULONG(count * sizeof(ULONG))));
}

ULONG CSndHw::GetAsioBufLatency() {
    if (!m_bValid) return 0;
    ULONG frames = 0;
    if (!Send(m_hDevice, ICEAPI_ASIO_GETLATENCY, nullptr, 0, &frames, sizeof frames)) return 0;
    return frames;
}

ULONG CSndHw::SetAsioBufLatency(ULONG frames) {
    if (!m_bValid || frames == 0) return SNDHW_ERR_FAILED;  // 0 frames never reaches the driver
    ICEAPI_REQUEST request = MakeRequest(0, 0, 0, frames);
    return Outcome(Send(m_hDevice, ICEAPI_ASIO_SETLATENCY, &request, sizeof request, nullptr, 0));
}
