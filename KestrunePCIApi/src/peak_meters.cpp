// Peak meters: the driver's raw peaks (0..255 each) converted to whole dB in the caller's buffer.
#include <algorithm>
#include <cmath>

#include "control_request.h"

using namespace qvkestruneht;

namespace {

constexpr int kSilenceDb = -144;  // the floor a raw 0 reads as

int PeakToDecibels(int raw) {
    if (raw <= 0) return kSilenceDb;  // 0, and anything that reads as negative, is silence
    if (raw >= 255) return 0;
    return int(20.0 * std::log10(raw * (1.0 / 255.0)));  // truncated toward zero
}

}  // namespace

ULONG CSndHw::GetPeakMeters(int* dB, int bytes) {
    if (!m_bValid || bytes < 0) return SNDHW_ERR_FAILED;
    ICEAPI_REQUEST request = MakeRequest(m_dwCardNumber, 0, 0, 0);
    ULONG returned = 0;
    if (!Send(m_hDevice, ICEAPI_GETPEAKMETERS, &request, sizeof request, dB, ULONG(bytes), &returned))
        return SNDHW_ERR_FAILED;
    // Only what the driver wrote holds peaks; the rest of the buffer is the caller's.
    const ULONG meters = std::min(returned, ULONG(bytes)) / sizeof(int);
    for (ULONG i = 0; i < meters; ++i) dB[i] = PeakToDecibels(dB[i]);
    return 0;
}
