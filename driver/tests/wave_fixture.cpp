/*
 * Builds the wave-test fixture: a one-card machine of the chosen edition, with the driver loaded
 * using the real topology and wave miniports. SetUp looks up the adapter in the card table, keeps
 * its hardware object and wave miniport, and takes a reference on the "Wave" port that TearDown
 * releases. The helpers build KS wave formats and predictable client samples whose card words the
 * tests can compute.
 */
#include "wave_fixture.h"

#include <cstring>

#include "card_table.h"
#include "driver_entry.h"
#include "pf/portcls_state.h"
#include "test_miniports.h"
#include "topology_miniport.h"
#include "windows.h"

namespace wavetest {

std::vector<UCHAR> MakeFormat(const Format& f) {
    KSDATAFORMAT_WAVEFORMATEXTENSIBLE format{};
    // 82 bytes is a KSDATAFORMAT (64) followed by a WAVEFORMATEX (18); the extensible form is
    // built in the same struct and cut to that size.
    const ULONG size = f.extensible ? sizeof(KSDATAFORMAT_WAVEFORMATEXTENSIBLE) : 82;
    format.DataFormat.FormatSize = size;
    format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    format.DataFormat.SubFormat = f.subFormat;
    format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    WAVEFORMATEX& wave = format.WaveFormatExt.Format;
    // An explicit tag wins; otherwise the tag is EXTENSIBLE or PCM depending on the format kind.
    wave.wFormatTag = f.tag ? f.tag : f.extensible ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    wave.nChannels = f.channels;
    wave.nSamplesPerSec = f.rate;
    wave.wBitsPerSample = f.bits;
    wave.nBlockAlign = USHORT(f.channels * f.bits / 8);
    wave.nAvgBytesPerSec = wave.nBlockAlign * f.rate;
    // 22 extra bytes follow the WAVEFORMATEX in the extensible form; the channel mask is left at
    // zero.
    wave.cbSize = f.extensible ? 22 : 0;
    format.DataFormat.SampleSize = wave.nBlockAlign;
    if (f.extensible) {
        format.WaveFormatExt.Samples.wValidBitsPerSample = f.bits;
        format.WaveFormatExt.SubFormat = f.subFormat;
    }
    const auto* bytes = reinterpret_cast<const UCHAR*>(&format);
    return std::vector<UCHAR>(bytes, bytes + size);
}

// For 16 bits, frame 0 on channel 1 gives (1 << 12) | 1 = 4097, negated to −4097 because the
// channel is odd; wider samples shift the value left by bits − 16.
LONG Sample(ULONG frame, ULONG channel, USHORT bits) {
    // A ramp per channel (never 0) with the channel number in the top bits, negative for odd channels.
    const LONG value = LONG((channel << 12) | (frame % 4095 + 1));
    const LONG scaled = bits == 8 ? LONG(channel * 16 + (frame & 0xF)) : value << (bits - 16);
    return (channel & 1) ? -scaled : scaled;
}

std::vector<UCHAR> Signal(ULONG frames, USHORT channels, USHORT bits, ULONG firstFrame) {
    const ULONG bytes = bits / 8;
    std::vector<UCHAR> data;
    data.reserve(SIZE_T(frames) * channels * bytes);
    for (ULONG f = firstFrame; f < firstFrame + frames; ++f)
        for (ULONG c = 0; c < channels; ++c) {
            ULONG v = ULONG(Sample(f, c, bits));
            // 8-bit PCM is unsigned, so the top bit of the low byte is flipped.
            if (bits == 8) v ^= 0x80;
            // Bytes are written low byte first.
            for (ULONG k = 0; k < bytes; ++k) data.push_back(UCHAR(v >> (8 * k)));
        }
    return data;
}

WaveTest::WaveTest(USHORT edition) : machine([edition] {
      pf::MachineOptions options;
      options.cards.resize(1);
      options.cards[0].edition = edition;
      return options;
  }()) {}

void WaveTest::SetUp() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    drivertest::UseTestFactories();
    g_Factories.CreateTopologyMiniport = CreateTopologyMiniport;
    g_Factories.CreateWaveMiniport = CreateWaveMiniport;
    ASSERT_EQ(machine.LoadCardDriver(DriverEntry, u"QV1724ht"), STATUS_SUCCESS);
    ASSERT_TRUE(machine.Card(0).started) << std::hex << machine.Card(0).startStatus;
    // The card table is locked only for the lookup; card number 1 is the machine's only card.
    LockCardTable();
    IAdapterCore* adapter = CardFromNumber(1);
    UnlockCardTable();
    ASSERT_NE(adapter, nullptr);
    hardware_ = adapter->GetHardware();
    miniport_ = adapter->GetWaveMiniport();
    ASSERT_NE(miniport_, nullptr);
    port_ = pf::portcls::ReferenceSubdevice(machine.Card(0).fdo, u"Wave");
    ASSERT_NE(port_, nullptr);
}

void WaveTest::TearDown() {
    // Releases the reference ReferenceSubdevice took in SetUp.
    if (port_) port_->Release();
    port_ = nullptr;
}

void WaveTest::SleepMs(ULONG ms) { Sleep(ms); }

NTSTATUS WaveTest::Open(ULONG pin, const Format& f, std::unique_ptr<pf::portcls::WavePin>* out) {
    auto bytes = MakeFormat(f);
    return pf::portcls::OpenWavePin(port_, pin, AsFormat(bytes), out);
}

}  // namespace wavetest
