// The card's wave filter as an application's playback and recording reach it: open an adapter's
// "Wave" subdevice, create its render or capture pin with a WAVEFORMATEX (a WAVEFORMATEXTENSIBLE
// when cbSize says so), then write or read samples and run, pause and stop the pin (WavePin).
#pragma once

#include <memory>
#include <string>

#include "pf/wave_pin.h"

namespace pf::portcls {

class WaveClient {
public:
    WaveClient() = default;
    ~WaveClient() { Close(); }
    WaveClient(const WaveClient&) = delete;
    WaveClient& operator=(const WaveClient&) = delete;

    // The subdevice of an adapter device; STATUS_OBJECT_NAME_NOT_FOUND when there is none.
    NTSTATUS Open(PDEVICE_OBJECT adapterDevice, const std::u16string& subdevice = u"Wave");
    void Close();
    bool IsOpen() const { return port_ != nullptr; }

    // The filter's streaming pin of the direction (data into the filter for render, out of it for
    // capture) in the format; the pin closes when the pointer goes.
    NTSTATUS CreatePin(bool capture, const WAVEFORMATEX* format, std::unique_ptr<WavePin>* pin);

private:
    PUNKNOWN port_ = nullptr;
};

}  // namespace pf::portcls
