// The adapter driver with its own topology and wave miniports on a simulated PC, the card's "Wave"
// port, and helpers that build wave formats and client signals.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "card/card.h"
#include "card_hardware.h"
#include "pf/machine.h"
#include "pf/wave_pin.h"
#include "wave_miniport.h"

namespace wavetest {

// A KSDATAFORMAT with a WAVEFORMATEX (82 bytes) or a WAVEFORMATEXTENSIBLE (104 bytes).
struct Format {
    USHORT channels = 2;
    USHORT bits = 16;
    ULONG rate = 48000;
    bool extensible = false;
    USHORT tag = 0;  // 0: PCM, or EXTENSIBLE when extensible
    GUID subFormat = KSDATAFORMAT_SUBTYPE_PCM;
};
std::vector<UCHAR> MakeFormat(const Format& f);
inline PKSDATAFORMAT AsFormat(std::vector<UCHAR>& bytes) { return reinterpret_cast<PKSDATAFORMAT>(bytes.data()); }

// Client frames: sample (frame f, channel c) is Sample(f, c) in `bits` bits.
LONG Sample(ULONG frame, ULONG channel, USHORT bits);
std::vector<UCHAR> Signal(ULONG frames, USHORT channels, USHORT bits, ULONG firstFrame = 0);
// The card word of a client sample.
inline ULONG CardWord(ULONG frame, ULONG channel, USHORT bits) {
    return bits == 32 ? ULONG(Sample(frame, channel, bits)) : ULONG(Sample(frame, channel, bits)) << (32 - bits);
}

class WaveTest : public testing::Test {
protected:
    explicit WaveTest(USHORT edition = 0x5A21);
    void SetUp() override;
    void TearDown() override;

    pf::card::Card& Card() { return machine.CardModel(0); }
    CCardHardware& Hw() { return *hardware_; }
    CWaveMiniport& Miniport() { return *miniport_; }
    PUNKNOWN Port() { return port_; }
    void SleepMs(ULONG ms);
    NTSTATUS Open(ULONG pin, const Format& f, std::unique_ptr<pf::portcls::WavePin>* out);

    pf::Machine machine;

private:
    CCardHardware* hardware_ = nullptr;
    CWaveMiniport* miniport_ = nullptr;
    PUNKNOWN port_ = nullptr;
};

}  // namespace wavetest
