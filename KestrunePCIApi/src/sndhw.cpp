// A card: its information request, and the get/set requests that carry a value.
#include "control_request.h"

using namespace qvkestruneht;

namespace {

// One get/set on the card. The reply's value comes back only from a get that succeeded.
bool GetSet(const CSndHw& card, ULONG code, ULONG selector, ULONG* value, UCHAR bSet) {
    ICEAPI_REQUEST request = MakeRequest(card.m_dwCardNumber, bSet, selector, *value);
    bool ok = SendRecord(card.m_hDevice, code, &request);
    if (ok && bSet == 0) *value = request.Value;
    return ok;
}

ULONG GetSetByte(const CSndHw& card, ULONG code, ULONG selector, UCHAR* value, UCHAR bSet) {
    if (!card.m_bValid) return SNDHW_ERR_FAILED;
    ULONG wide = *value;
    bool ok = GetSet(card, code, selector, &wide, bSet);
    *value = UCHAR(wide);  // unchanged unless a get succeeded
    return Outcome(ok);
}

}  // namespace

CSndHw::CSndHw(void* hDevice, ULONG cardNumber)
    : m_hDevice(hDevice), m_dwCardNumber(cardNumber), m_bValid(FALSE), m_wSSID(0) {
    if (hDevice == INVALID_HANDLE_VALUE) return;
    ICEAPI_REQUEST request = MakeRequest(cardNumber, 0, 0, 0);
    if (!SendRecord(m_hDevice, ICEAPI_GETCARDINFO, &request)) return;
    m_bValid = TRUE;
    m_wSSID = USHORT(request.Value);  // the edition is the low 16 bits
}

CSndHw::CSndHw(const CSndHw& other) = default;
CSndHw::~CSndHw() = default;
CSndHw& CSndHw::operator=(const CSndHw& other) = default;

USHORT CSndHw::GetSSID() { return m_wSSID; }

ULONG CSndHw::GetSetParam(ULONG code, ULONG* value, UCHAR bSet) {
    if (!m_bValid) return SNDHW_ERR_FAILED;
    return Outcome(GetSet(*this, code, 0, value, bSet));
}

ULONG CSndHw::GetSetParam(ULONG code, UCHAR* value, UCHAR bSet) { return GetSetByte(*this, code, 0, value, bSet); }

ULONG CSndHw::GetSetOutVolume(ULONG selector, UCHAR* value, UCHAR bSet) {
    return GetSetByte(*this, ICEAPI_OUTVOLUME, selector, value, bSet);
}

ULONG CSndHw::GetSetOutMute(ULONG selector, UCHAR* value, UCHAR bSet) {
    return GetSetByte(*this, ICEAPI_OUTMUTE, selector, value, bSet);
}

ULONG CSndHw::GetExtSampleRate(ULONG* hz) {
    if (!m_bValid) return SNDHW_ERR_FAILED;
    ICEAPI_REQUEST request = MakeRequest(m_dwCardNumber, 0, 0, *hz);
    bool ok = SendRecord(m_hDevice, ICEAPI_GETEXTSAMPLERATE, &request);
    *hz = request.Value;  // whatever the outcome; after an error the record still holds what was sent
    return Outcome(ok);
}

ULONG CSndHw::GetRemoteCmd(UCHAR* cmd) { return GetSetParam(ICEAPI_GETREMOTECMD, cmd, 0); }

ULONG CSndHw::SendDriverMessage(ULONG code, void* in, ULONG inLen, void* out, ULONG outLen, ULONG* returned) {
    if (!m_bValid) return SNDHW_ERR_FAILED;
    return Outcome(Send(m_hDevice, code, in, inLen, out, outLen, returned));
}
