// The GSIF requests one at a time: refused open records, a start without an open stream, SetConfig
// with bad or busy values, the channel mask, a host without a callback, and the wave path and the
// ASIO engine contending with GSIF for the card's play DMA.
#include <algorithm>
#include <cstring>
#include <functional>

#include "asio_engine.h"
#include "gsif_fixture.h"
#include "pf/portcls_state.h"
#include "pf/wave_pin.h"
#include "wave_fixture.h"
#include "windows.h"

namespace gsiftest {
namespace {

using pf::card::Output;
using testsupport::GsifHost;

// Every open in this file asks for this many bytes; the refused-open cases below shrink, grow or
// zero it.
constexpr ULONG kBufferBytes = 4096;
constexpr ULONG kFormat48k32 = GSIF_RATE_48000 | GSIF_FORMAT_32;

// Tags each sample with 2 * pair + channel + 1 in the top byte and the frame's low 24 bits below
// it. For example, pair 1, channel 0, frame 5 gives tag 3, so 0x03000005. The tag is at least 1,
// so a tagged sample is never 0 and Silent can tell it from silence.
ULONG Tagged(ULONG pair, ULONG channel, ULONGLONG frame) { return ((2 * pair + channel + 1) << 24) | ULONG(frame & 0xFFFFFF); }

// True when every played word is 0, and also for an empty vector, so an output that recorded
// nothing counts as silent.
bool Silent(const std::vector<std::uint32_t>& played) {
    return std::all_of(played.begin(), played.end(), [](std::uint32_t w) { return w == 0; });
}

// Every test here starts with card 0's GSIF interface as a host finds it; SetUp fails the test
// when there is none.
class GsifRequestTest : public GsifTest {
protected:
    void SetUp() override {
        GsifTest::SetUp();
        gsif = Interface();
        ASSERT_NE(gsif, nullptr);
    }
    IGsifInterface* gsif = nullptr;
};

TEST_F(GsifRequestTest, CapsNameTheEditionAndInfoAnswersVersionOne) {
    const struct {
        USHORT id;
        const char* name;
        ULONG channels;
    } cases[] = {{SSID_DRAVO, "Kestrune Dravo GSIF (1)", 6}, {SSID_LUMO, "Kestrune Lumo GSIF (1)", 8},
                 {SSID_TESSALY, "Kestrune Tessaly GSIF (1)", 8}, {0x1234, "Unknown GSIF (1)", 8}};
    // GETCAPS takes the edition from the hardware's subsystem id, so each case writes its id there
    // and the original is put back after the loop.
    CCardHardware& hw = Hw();
    const USHORT edition = hw.m_wSubsystemId;
    AsHost([&] {
        for (const auto& c : cases) {
            hw.m_wSubsystemId = c.id;
            GSIF_CAPS caps;
            // Filling with 0xEE shows which fields the request leaves unwritten.
            std::memset(&caps, 0xEE, sizeof caps);
            EXPECT_EQ(gsif->Request(GSIF_REQ_GETCAPS, 0, &caps), 0u);
            EXPECT_STREQ(caps.DeviceName, c.name);
            EXPECT_EQ(caps.Channels, c.channels) << c.name;
            EXPECT_EQ(caps.Rates, 0x1Fu);
            EXPECT_EQ(caps.Formats, 0x700u);
            EXPECT_EQ(caps.Flags, 6u);
            EXPECT_EQ(caps.MulticlientWord, 0xEEEEEEEEu);  // written only with Multiclient
            // The last channel word is written and the one past it keeps its fill, so exactly
            // Channels words are written.
            EXPECT_EQ(caps.ChannelWords[c.channels - 1], 0u);
            EXPECT_EQ(caps.ChannelWords[c.channels], 0xEEEEEEEEu);
        }
        GSIF_INFO info;
        std::memset(&info, 0xEE, sizeof info);
        EXPECT_EQ(gsif->Request(GSIF_REQ_GETINFO, 0, &info), 0u);
        EXPECT_EQ(info.Version, 1u);
        EXPECT_EQ(info.Reserved1, 0u);
        EXPECT_EQ(info.Reserved3, 0u);
        EXPECT_EQ(gsif->Request(GSIF_REQ_RESET, 0, nullptr), 0u);
        // A request code outside the named ones is also answered with 0.
        EXPECT_EQ(gsif->Request(0x2000, 0, nullptr), 0u);
    });
    hw.m_wSubsystemId = edition;
}

struct OpenCase {
    const char* name;
    std::function<void(GSIF_OPEN&, CCardHardware&)> change;
};

TEST_F(GsifRequestTest, OpenRefusesRecordsTheCardCannotPlayOrTheDriverMustNotRead) {
    const OpenCase cases[] = {
        {"unknown rate bit", [](GSIF_OPEN& r, CCardHardware&) { r.Format = 3 | GSIF_FORMAT_32; }},
        {"new rate while locked", [](GSIF_OPEN& r, CCardHardware& hw) { r.Format = GSIF_RATE_44100 | GSIF_FORMAT_32; hw.m_bRateLocked = 1; }},
        {"new rate on the external clock", [](GSIF_OPEN& r, CCardHardware& hw) { r.Format = GSIF_RATE_44100 | GSIF_FORMAT_32; hw.m_dwClockSource = 1; }},
        {"buffer larger than the play DMA", [](GSIF_OPEN& r, CCardHardware&) { r.BufferBytes = 16384; }},
        {"empty buffer", [](GSIF_OPEN& r, CCardHardware&) { r.BufferBytes = 0; }},
        {"halves of part frames", [](GSIF_OPEN& r, CCardHardware&) { r.BufferBytes = kBufferBytes - 8; }},
        {"address in no host buffer", [](GSIF_OPEN& r, CCardHardware&) { r.SampleAddress[0] = 0x1234; }},
        {"buffer running past the host's", [](GSIF_OPEN& r, CCardHardware&) { r.SampleAddress[1] += 8; }},
    };
    AsHost([&] {
        GsifHost host(gsif);
        // The open and close leave a record the driver accepted, so each case below differs from a
        // good record in the one field it changes.
        ASSERT_EQ(host.Open(kBufferBytes, kFormat48k32, 0x3, Tagged), 0u);
        ASSERT_EQ(host.Close(), 0u);
        CCardHardware& hw = Hw();
        for (const OpenCase& c : cases) {
            GSIF_OPEN record = host.Record();
            c.change(record, hw);
            EXPECT_EQ(host.Request(GSIF_REQ_OPEN, &record), GSIF_REFUSED) << c.name;
            // A refused open must leave the stream flag clear.
            EXPECT_FALSE(hw.m_bGsifOpen) << c.name;
            // The lock and the clock source are cleared after each case so they do not carry into
            // the next one.
            hw.m_bRateLocked = 0;
            hw.m_dwClockSource = 0;
        }
        // A new sample size is refused once and taken when the host repeats the same record.
        GSIF_OPEN record = host.Record();
        record.Format = GSIF_RATE_48000 | GSIF_FORMAT_16;
        EXPECT_EQ(host.Request(GSIF_REQ_OPEN, &record), GSIF_REFUSED);
        EXPECT_EQ(host.Request(GSIF_REQ_OPEN, &record), 0u);
        EXPECT_EQ(hw.m_dwGsifBytesPerSample, 2u);
        EXPECT_EQ(host.Close(), 0u);
    });
}

// A start is refused with no stream ever opened and again after one has been closed.
TEST_F(GsifRequestTest, StartNeedsAnOpenStream) {
    AsHost([&] {
        GsifHost host(gsif);
        EXPECT_EQ(host.Request(GSIF_REQ_START, nullptr), GSIF_REFUSED);
        ASSERT_EQ(host.Open(kBufferBytes, kFormat48k32, 0x1, Tagged), 0u);
        ASSERT_EQ(host.Close(), 0u);
        EXPECT_EQ(host.Request(GSIF_REQ_START, nullptr), GSIF_REFUSED);
    });
    EXPECT_FALSE(Hw().m_bGsifRunning);
    // Bit 0 of this MultiTrack byte is also checked clear in the other tests once a stream has
    // stopped or been closed.
    EXPECT_EQ(machine.CardModel(0).Peek(pf::card::Bank::MultiTrack, 0x18, 1) & 0x01, 0u);
}

// One SetConfig call, with ASIO acquired around it or not, and the status it must return.
struct ConfigCase {
    const char* name;
    GSIF_CONFIG config;
    bool asioAcquired;
    NTSTATUS expected;
};

TEST_F(GsifRequestTest, SetConfigRefusesBadValuesAndChangesWhileTheCardIsBusy) {
    // These values are set first; with ASIO acquired, handing the same values back passes, while a
    // changed buffer size or dropping multiclient is refused.
    const GSIF_CONFIG stored = {0, 1, 0x3FF, 1, 2};
    const ConfigCase cases[] = {
        {"buffer size code 3", {0, 1, 0x3, 3, 4}, false, GSIF_STATUS_BAD_CONFIG},
        {"3 bytes per sample", {0, 1, 0x3, 0, 3}, false, GSIF_STATUS_BAD_CONFIG},
        {"the stored values with ASIO acquired", stored, true, STATUS_SUCCESS},
        {"a new buffer size with ASIO acquired", {0, 1, 0x3FF, 2, 2}, true, STATUS_INVALID_DEVICE_REQUEST},
        {"no multiclient with ASIO acquired", {0, 0, 0, 0, 0}, true, STATUS_INVALID_DEVICE_REQUEST},
    };
    CAsioEngine& asio = *Hw().m_pAdapter->GetAsioEngine();
    // Its address serves only as the owner handle ASIO is acquired with.
    int owner = 0;
    AsHost([&] {
        GSIF_CONFIG config = stored;
        ASSERT_EQ(gsif->SetConfig(&config), STATUS_SUCCESS);
        for (const ConfigCase& c : cases) {
            if (c.asioAcquired) {
                ASSERT_EQ(asio.AcquireAsio(1, reinterpret_cast<PFILE_OBJECT>(&owner)), STATUS_SUCCESS);
            }
            config = c.config;
            EXPECT_EQ(gsif->SetConfig(&config), c.expected) << c.name;
            // The same owner handle is passed with 0 after each call, so every case that acquires
            // ASIO starts from the same state.
            if (c.asioAcquired) asio.AcquireAsio(0, reinterpret_cast<PFILE_OBJECT>(&owner));
        }
        // The stored values: 512 frames of 2 bytes, so the buffer is 1024 frames (8192 bytes).
        config = stored;
        EXPECT_EQ(gsif->GetBufferFrames(&config), 1024u);
        GSIF_CAPS caps{};
        EXPECT_EQ(gsif->Request(GSIF_REQ_GETCAPS, 0, &caps), 0u);
        EXPECT_EQ(caps.BufferBytes, 8192u);
        EXPECT_EQ(caps.Formats, 0x100u);
        EXPECT_EQ(caps.Flags, 7u);
        GSIF_BUFFER_SIZE size{};
        EXPECT_EQ(gsif->Request(GSIF_REQ_GETBUFFERSIZE, 0, &size), 0u);
        EXPECT_EQ(size.Frames, 1024u);
    });
}

// The host opens pairs 0 and 1 (mask 0x3) while the configured mask holds pairs 0 and 2, so only
// pair 0, the front outputs, may carry sound.
TEST_F(GsifRequestTest, OnlyOpenPairsInTheChannelMaskPlay) {
    AsHost([&] {
        // Pair 0 is in the mask, pair 1 is open but not in it, pair 2 is in it but not open.
        GSIF_CONFIG config = {0, 1, 0x011, 0, 4};
        ASSERT_EQ(gsif->SetConfig(&config), STATUS_SUCCESS);
        GsifHost host(gsif);
        ASSERT_EQ(host.Open(kBufferBytes, kFormat48k32, 0x3, Tagged), 0u);
        ASSERT_EQ(host.Start(), 0u);
        ASSERT_EQ(host.WaitPeriods(8), STATUS_SUCCESS);
        host.Stop();
        host.Close();
    });
    pf::card::Card& card = machine.CardModel(0);
    // Tagged samples are never 0, so any non-zero word proves pair 0 was played.
    EXPECT_FALSE(Silent(card.PlayedSamples(Output::FrontLeft)));
    EXPECT_FALSE(Silent(card.PlayedSamples(Output::FrontRight)));
    for (Output o : {Output::RearLeft, Output::RearRight, Output::Center, Output::Lfe})
        EXPECT_TRUE(Silent(card.PlayedSamples(o))) << int(o);
}

TEST_F(GsifRequestTest, AStreamWithoutACallbackRunsAndTheWavePathWaitsForItsClose) {
    PUNKNOWN port = pf::portcls::ReferenceSubdevice(machine.Card(0).fdo, u"Wave");
    ASSERT_NE(port, nullptr);
    auto format = wavetest::MakeFormat({});
    // The render pin on pin 2 is opened before the host exists and is never run, to show that an
    // idle render pin already holds the play engine.
    std::unique_ptr<pf::portcls::WavePin> pin;
    ASSERT_EQ(pf::portcls::OpenWavePin(port, 2, wavetest::AsFormat(format), &pin), STATUS_SUCCESS);
    GsifHost* host = nullptr;
    AsHost([&] {
        // The host is heap-allocated because it must outlive this AsHost call and stay open across
        // the pin's reset and the checks made outside the host thread.
        host = new GsifHost(gsif);
        // An open render pin holds the play engine, idle or not.
        EXPECT_EQ(host->Open(kBufferBytes, kFormat48k32, 0x1, Tagged), GSIF_REFUSED);
    });
    pin.reset();
    AsHost([&] {
        ASSERT_EQ(host->Open(kBufferBytes, kFormat48k32, 0x1, Tagged), 0u);
        // Clearing the callback means nobody refills the buffer; the stream must still run on its
        // own.
        gsif->SetCallback(0, nullptr, nullptr);
        ASSERT_EQ(host->Request(GSIF_REQ_START, nullptr), 0u);
    });
    ASSERT_NE(host, nullptr);
    const ULONGLONG before = machine.CardModel(0).PlayedSamples(Output::FrontLeft).size();
    Sleep(30);  // periods pass with nobody to call
    // At 48 kHz, 30 ms is about 1440 frames, so more than 1000 new FrontLeft samples leaves room
    // for timer slack while still showing the periods went on.
    EXPECT_GT(machine.CardModel(0).PlayedSamples(Output::FrontLeft).size(), before + 1000);
    // While a GSIF stream is open the play engine is not the wave path's.
    EXPECT_EQ(pf::portcls::OpenWavePin(port, 2, wavetest::AsFormat(format), &pin), STATUS_UNSUCCESSFUL);
    AsHost([&] {
        // Close is called without a Stop first; the byte checked after it must show the engine
        // stopped anyway.
        EXPECT_EQ(host->Close(), 0u);  // a running stream stops with its close
        delete host;
    });
    EXPECT_EQ(machine.CardModel(0).Peek(pf::card::Bank::MultiTrack, 0x18, 1) & 0x01, 0u);
    // Once GSIF has let go, the wave path gets the play engine back and can run and stop a pin on
    // it.
    ASSERT_EQ(pf::portcls::OpenWavePin(port, 2, wavetest::AsFormat(format), &pin), STATUS_SUCCESS);
    EXPECT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    EXPECT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    pin.reset();
    // Balances the reference taken by ReferenceSubdevice at the start.
    port->Release();
}

}  // namespace
}  // namespace gsiftest
