// WaveClient: finds the filter's streaming pin of a direction and wraps the client's wave format in
// the kernel-streaming data format the pin is created with.
#include "pf/wave_client.h"

#include "ks_filter.h"
#include "pf/portcls_state.h"
#include "pf/wave_data_format.h"
#include "port.h"

namespace pf::portcls {

NTSTATUS WaveClient::Open(PDEVICE_OBJECT adapterDevice, const std::u16string& subdevice) {
    Close();
    port_ = ReferenceSubdevice(adapterDevice, subdevice);
    return port_ ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND;
}

void WaveClient::Close() {
    if (port_) port_->Release();
    port_ = nullptr;
}

NTSTATUS WaveClient::CreatePin(bool capture, const WAVEFORMATEX* format, std::unique_ptr<WavePin>* pin) {
    pin->reset();
    if (!port_ || !format) return STATUS_INVALID_PARAMETER;
    KSDATAFORMAT_WAVEFORMATEXTENSIBLE data = WaveDataFormat(*format);
    // The pin that streams in the direction: a sink pin whose data flows the client's way.
    PortBase* port = QueryPort(port_);
    if (!port) return STATUS_INVALID_PARAMETER;
    const PCFILTER_DESCRIPTOR* filter = port->Filter();
    const KSPIN_DATAFLOW flow = capture ? KSPIN_DATAFLOW_OUT : KSPIN_DATAFLOW_IN;
    ULONG pinId = ULONG(-1);
    for (ULONG p = 0; filter && p < filter->PinCount && pinId == ULONG(-1); ++p) {
        const KSPIN_DESCRIPTOR& ks = PinAt(*filter, p).KsPinDescriptor;
        if (ks.DataFlow == flow && ks.Communication == KSPIN_COMMUNICATION_SINK) pinId = p;
    }
    port->NonDelegatingRelease();
    if (pinId == ULONG(-1)) return STATUS_NOT_FOUND;
    return OpenWavePin(port_, pinId, &data.DataFormat, pin);
}

}  // namespace pf::portcls
