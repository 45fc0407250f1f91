// The per-control requests: the value form of GetSetParam with a fixed code. Only the low byte of
// bSet is sent (and decides between get and set).
#include "control_request.h"

ULONG CSndHw::GetSetSPDIFSource(ULONG* value, int bSet) { return GetSetParam(ICEAPI_SPDIFSOURCE, value, UCHAR(bSet)); }
ULONG CSndHw::GetSetOut0Source(ULONG* value, int bSet) { return GetSetParam(ICEAPI_OUT0SOURCE, value, UCHAR(bSet)); }
ULONG CSndHw::GetSetLineInSource(ULONG* value, int bSet) {
    return GetSetParam(ICEAPI_LINEINSOURCE, value, UCHAR(bSet));
}
ULONG CSndHw::GetSetSPDIFConfig(ULONG* value, int bSet) { return GetSetParam(ICEAPI_SPDIFCONFIG, value, UCHAR(bSet)); }
ULONG CSndHw::GetSetFrontjack(ULONG* value, int bSet) { return GetSetParam(ICEAPI_FRONTJACK, value, UCHAR(bSet)); }
ULONG CSndHw::GetSetSampleRate(ULONG* value, UCHAR bSet) { return GetSetParam(ICEAPI_SAMPLERATE, value, bSet); }
ULONG CSndHw::GetSetClockSource(ULONG* value, UCHAR bSet) { return GetSetParam(ICEAPI_CLOCKSOURCE, value, bSet); }
ULONG CSndHw::GetSetDigInSource(ULONG* value, UCHAR bSet) { return GetSetParam(ICEAPI_DIGINSOURCE, value, bSet); }
ULONG CSndHw::GetSetEnableSensaura(ULONG* value, UCHAR bSet) {
    return GetSetParam(ICEAPI_SENSAURAENABLE, value, bSet);
}
ULONG CSndHw::GetSetSRLocked(ULONG* value, UCHAR bSet) { return GetSetParam(ICEAPI_SRLOCKED, value, bSet); }
