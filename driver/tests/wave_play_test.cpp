// Playback and recording through the wave port, the driver's wave miniport and the card's DMA
// engines: bit-exact samples on the right outputs, the S/PDIF copy, underrun silence, pause and
// resume, and recording from both record engines.
#include <algorithm>

#include "pf/pci_bus.h"
#include "pf/plug_and_play.h"
#include "pf/shared_line_device.h"
#include "pf/wave_client.h"
#include "wave_fixture.h"
#include "wave_stream.h"

namespace wavetest {
namespace {

using pf::card::Input;
using pf::card::Output;
using pf::portcls::WavePin;

// Exercises the wave miniport end to end against the simulated card. Each test opens a render or
// capture pin through the fixture's Open or through a WaveClient, queues a generated Signal, runs
// the pin for a computed time and stops it. It then compares each output's played words with
// CardWord for the channel routed there, or compares the recorded bytes with the input signal set
// on the card. Play bundles the render sequence; ExpectChannel and ExpectSilent check outputs.
// Card() and Hw() expose shared state that tests set before opening a stream and read after
// stopping it.
constexpr ULONG kRate = 48000;
// Pin indexes handed to Open for the render and capture pins.
constexpr ULONG kRender = 2;
constexpr ULONG kCapture = 0;
// Where client channel c of a 6- or 8-channel stream plays.
constexpr Output kMultichannelOutputs[] = {Output::FrontLeft, Output::FrontRight, Output::Center,   Output::Lfe,
                                           Output::RearLeft,  Output::RearRight,  Output::BackLeft, Output::BackRight};
// Order used for stereo and quad streams; it is also the full list of analog outputs that the
// silence checks walk.
constexpr Output kAllOutputs[] = {Output::FrontLeft, Output::FrontRight, Output::RearLeft, Output::RearRight,
                                  Output::Center,    Output::Lfe,        Output::BackLeft, Output::BackRight};

// channel must be below channels, because it indexes an eight-entry table; for example (4, 2)
// gives RearLeft while (6, 2) gives Center.
Output OutputOf(USHORT channels, ULONG channel) {
    if (channels <= 4) return kAllOutputs[channel];  // stereo and quad keep the card's order
    return kMultichannelOutputs[channel];
}

// Truncating milliseconds: 9000 frames give 9000000 / 48000 = 187, and frames * 1000 must fit in a
// ULONG.
ULONG FramesMs(ULONG frames) { return frames * 1000 / kRate; }

// Adds the play-and-check helpers on top of the WaveTest fixture, which supplies Open, Card, Hw,
// Signal and CardWord.
class WavePlayTest : public WaveTest {
protected:
    void SetUp() override {
        WaveTest::SetUp();
        // As after the first stop of any stream since load: Silence clears the buffer.
        g_bSilenceHold = FALSE;
    }

    // Plays `frames` frames of the signal and then `extraMs` of nothing, and stops.
    void Play(const Format& f, ULONG frames, ULONG extraMs) {
        std::unique_ptr<WavePin> pin;
        ASSERT_EQ(Open(kRender, f, &pin), STATUS_SUCCESS);
        // Signal returns interleaved bytes, so its size counts bytes and not frames.
        const auto data = Signal(frames, f.channels, f.bits);
        // The whole signal is queued before RUN, so the service loop never waits for the client
        // during playback.
        ASSERT_EQ(pin->Write(data.data(), ULONG(data.size())), data.size());
        ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
        // Checked right after RUN, because the rate is programmed when the stream starts and may
        // change again after stop.
        EXPECT_EQ(Card().SampleRate(), f.rate);
        // The sleep covers the signal plus extraMs of underrun; 9000 frames with 80 extra give 187
        // + 80 = 267 ms.
        SleepMs(FramesMs(frames) + extraMs);
        ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
        // Zero pending bytes shows the port consumed every written byte before the stop.
        EXPECT_EQ(pin->Pending(), 0u);
    }

    // The output played the signal's channel from its first word, then only silence.
    void ExpectChannel(Output output, USHORT bits, ULONG channel, ULONG frames) {
        // One word per frame the card played on this output, counted since the last
        // ClearPlayedSamples.
        const auto played = Card().PlayedSamples(output);
        ASSERT_GE(played.size(), frames) << "output " << int(output);
        for (ULONG f = 0; f < frames; ++f)
            ASSERT_EQ(played[f], CardWord(f, channel, bits)) << "output " << int(output) << " frame " << f;
        // Everything after the signal must be zero; the first nonzero word marks stale buffer
        // contents replayed after the data ran out.
        const auto firstNoise = std::find_if(played.begin() + frames, played.end(), [](ULONG w) { return w != 0; });
        EXPECT_EQ(firstNoise, played.end()) << "output " << int(output) << " plays stale data at frame "
                                            << (firstNoise - played.begin());
    }
    // Passes as well when the output played nothing, since all_of over an empty vector is true.
    void ExpectSilent(Output output) {
        const auto played = Card().PlayedSamples(output);
        EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](ULONG w) { return w == 0; })) << "output " << int(output);
    }
};

// One playback format: channel count, sample width, and whether the extensible header is used.
struct PlayCase {
    USHORT channels;
    USHORT bits;
    bool extensible;
};

TEST_F(WavePlayTest, SignalsComeOutOfTheRightOutputsBitForBit) {
    // Covers plain and extensible stereo, quad, six and eight channels, at both 16 and 24 bits.
    const PlayCase cases[] = {{2, 16, false}, {2, 24, true}, {4, 16, true}, {6, 16, true}, {6, 24, true}, {8, 24, true}, {8, 16, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        // Cleared per case, so words from the previous format cannot satisfy or break this case's
        // checks.
        Card().ClearPlayedSamples();
        Format f;
        f.channels = c.channels;
        f.bits = c.bits;
        f.extensible = c.extensible;
        // Longer than the buffer, so the service loop refills it across the wrap.
        const ULONG frames = 9000;
        // The 80 ms after the signal give ExpectChannel a run of underrun words to check for
        // silence.
        Play(f, frames, 80);
        for (ULONG ch = 0; ch < c.channels; ++ch) ExpectChannel(OutputOf(c.channels, ch), c.bits, ch, frames);
        // Every output no client channel maps to must stay silent; a six-channel case leaves
        // BackLeft and BackRight unused.
        for (Output o : kAllOutputs) {
            bool used = false;
            for (ULONG ch = 0; ch < c.channels; ++ch) used |= OutputOf(c.channels, ch) == o;
            if (!used) ExpectSilent(o);
        }
        ExpectSilent(Output::SpdifLeft);  // no S/PDIF copy
    }
}

// A second device on the card's interrupt line: the card's routine runs for each of its interrupts,
// finds nothing of the card's and leaves the card alone, while the card's own periods go on.
TEST_F(WavePlayTest, InterruptsOfAnotherDeviceOnTheLineAreLeftToItsDriver) {
    // Attaches a second device on slot 0's interrupt line.
    pf::SharedLineDevice& other = machine.AddSharedLineDevice(0);
    // Clears the port access log, so only accesses made while the other device raises are counted.
    Card().Ports().Clear();
    constexpr ULONG kIdleRaises = 20;
    for (ULONG i = 0; i < kIdleRaises; ++i) {
        other.Raise();
        SleepMs(1);
    }
    // The other device's own driver served each of its raises.
    EXPECT_EQ(other.Serviced(), kIdleRaises);
    ULONG statusReads = 0, acknowledges = 0;
    for (const auto& a : Card().Ports().Entries()) {
        // Controller offset 0x02 is read as the status register; a write there or to MultiTrack
        // offset 0x00 counts as an acknowledge.
        const bool controllerStatus = a.bank == pf::card::Bank::Controller && a.offset == 0x02;
        const bool dmaStatus = a.bank == pf::card::Bank::MultiTrack && a.offset == 0x00;
        if (controllerStatus && !a.write) ++statusReads;
        if ((controllerStatus || dmaStatus) && a.write) ++acknowledges;
    }
    EXPECT_GE(statusReads, kIdleRaises);  // the card's routine ran for each
    EXPECT_EQ(acknowledges, 0u);           // and acknowledged nothing

    // While a stream plays, both devices' interrupts are served and the samples play bit for bit.
    Card().ClearPlayedSamples();
    Format f;
    std::unique_ptr<WavePin> pin;
    ASSERT_EQ(Open(kRender, f, &pin), STATUS_SUCCESS);
    const ULONG frames = 9000;
    const auto data = Signal(frames, f.channels, f.bits);
    ASSERT_EQ(pin->Write(data.data(), ULONG(data.size())), data.size());
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // 150 raises with 2 ms sleeps last at least 300 ms, longer than the 187 ms signal, so the
    // trailing silence is checked too.
    constexpr ULONG kPlayingRaises = 150;
    for (ULONG i = 0; i < kPlayingRaises; ++i) {
        other.Raise();
        SleepMs(2);
    }
    ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(other.Serviced(), kIdleRaises + kPlayingRaises);
    // No interrupt on the card's vector was left unclaimed by both routines.
    EXPECT_EQ(machine.Kern().Interrupts().UnclaimedCount(pf::SlotResources(0).interruptVector), 0u);
    ExpectChannel(Output::FrontLeft, f.bits, 0, frames);
    ExpectChannel(Output::FrontRight, f.bits, 1, frames);
}

TEST_F(WavePlayTest, TheSpdifCopyCarriesTheFrontPair) {
    // Set before Open, so the stream is programmed with the copy enabled.
    Hw().m_bSpdifCopy = 1;
    Format f;
    f.channels = 6;
    f.extensible = true;
    // 7000 frames play for 145 ms, and the following 60 ms are checked for silence.
    const ULONG frames = 7000;
    Play(f, frames, 60);
    // The S/PDIF pair carries channels 0 and 1 of the six-channel stream, word for word the same
    // as the front pair.
    ExpectChannel(Output::SpdifLeft, 16, 0, frames);
    ExpectChannel(Output::SpdifRight, 16, 1, frames);
    ExpectChannel(Output::FrontLeft, 16, 0, frames);
    ExpectChannel(Output::Center, 16, 2, frames);
}

TEST_F(WavePlayTest, AnUnderrunPlaysSilenceNotWhatPlayedBefore) {
    Format f;
    // 8000 frames play for 166 ms; the 400 ms that follow are all underrun, and any nonzero word
    // in them fails ExpectChannel.
    const ULONG frames = 8000;  // more than the buffer holds, so the stale half would be the signal's
    Play(f, frames, 400);
    ExpectChannel(Output::FrontLeft, 16, 0, frames);
    ExpectChannel(Output::FrontRight, 16, 1, frames);
}

TEST_F(WavePlayTest, PauseHoldsThePositionAndResumePlaysOn) {
    Format f;
    std::unique_ptr<WavePin> pin;
    ASSERT_EQ(Open(kRender, f, &pin), STATUS_SUCCESS);
    // 12000 frames are 250 ms, so the pause after 60 ms falls well inside the signal.
    const ULONG frames = 12000;
    const auto data = Signal(frames, 2, 16);
    pin->Write(data.data(), ULONG(data.size()));
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    SleepMs(60);
    ASSERT_EQ(pin->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    ULONG before = 0, after = 0;
    ASSERT_EQ(pin->Position(&before), STATUS_SUCCESS);
    // Taken while paused, so both the position and the played count must stay fixed for the next
    // 100 ms.
    const auto playedBefore = Card().PlayedSamples(Output::FrontLeft).size();
    SleepMs(100);
    ASSERT_EQ(pin->Position(&after), STATUS_SUCCESS);
    EXPECT_EQ(after, before);
    // A nonzero position shows the stream really advanced before the pause.
    EXPECT_NE(before, 0u);
    EXPECT_EQ(Card().PlayedSamples(Output::FrontLeft).size(), playedBefore);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // Sleeps the full signal length again, although part of it played before the pause.
    SleepMs(FramesMs(frames) + 60);
    ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    // The played words must run on without a gap, because the pause added no words to the output.
    ExpectChannel(Output::FrontLeft, 16, 0, frames);
    ExpectChannel(Output::FrontRight, 16, 1, frames);
}

TEST_F(WavePlayTest, AStoppedStreamReportsPositionZeroAndTheCardReturnsToItsDefaultRate) {
    Format f;
    std::unique_ptr<WavePin> pin;
    ASSERT_EQ(Open(kRender, f, &pin), STATUS_SUCCESS);
    // Preset to a nonzero value, so the zero check shows Position itself wrote 0.
    ULONG position = 1;
    ASSERT_EQ(pin->Position(&position), STATUS_SUCCESS);
    EXPECT_EQ(position, 0u);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    SleepMs(30);
    ASSERT_EQ(pin->Position(&position), STATUS_SUCCESS);
    EXPECT_GT(position, 0u);
    ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    ASSERT_EQ(pin->Position(&position), STATUS_SUCCESS);
    EXPECT_EQ(position, 0u);
    // After the stop the card runs at Hw().m_dwDefaultRate again, not at the stream's rate.
    EXPECT_EQ(Card().SampleRate(), Hw().m_dwDefaultRate);
}

TEST_F(WavePlayTest, AFormatChangeIsRefusedWhileTheStreamRuns) {
    Format f;
    std::unique_ptr<WavePin> pin;
    ASSERT_EQ(Open(kRender, f, &pin), STATUS_SUCCESS);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    Format other = f;
    other.rate = 44100;
    auto bytes = MakeFormat(other);
    // A running stream refuses with STATUS_INVALID_DEVICE_STATE, before the rate is even
    // considered.
    EXPECT_EQ(pin->SetFormat(AsFormat(bytes)), STATUS_INVALID_DEVICE_STATE);
    ASSERT_EQ(pin->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    EXPECT_EQ(pin->SetFormat(AsFormat(bytes)), STATUS_INVALID_PARAMETER);  // the card plays on at 48000
    ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    // Once stopped, the 44100 format is accepted.
    EXPECT_EQ(pin->SetFormat(AsFormat(bytes)), STATUS_SUCCESS);
}

TEST_F(WavePlayTest, AStoppedStreamTakesANewSampleWidth) {
    Format f;
    std::unique_ptr<WavePin> pin;
    ASSERT_EQ(Open(kRender, f, &pin), STATUS_SUCCESS);
    Format wide = f;
    wide.bits = 24;
    auto bytes = MakeFormat(wide);
    ASSERT_EQ(pin->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    // Paused still counts as not stopped for a width change.
    EXPECT_EQ(pin->SetFormat(AsFormat(bytes)), STATUS_INVALID_DEVICE_STATE);
    ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    ASSERT_EQ(pin->SetFormat(AsFormat(bytes)), STATUS_SUCCESS);
    const ULONG frames = 9000;
    // The signal is regenerated at 24 bits to match the new format.
    const auto data = Signal(frames, 2, 24);
    pin->Write(data.data(), ULONG(data.size()));
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    SleepMs(FramesMs(frames) + 80);
    ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    ExpectChannel(Output::FrontLeft, 24, 0, frames);
    ExpectChannel(Output::FrontRight, 24, 1, frames);
}

TEST_F(WavePlayTest, AStoppedStreamTakesANewChannelCountOrRefusesIt) {
    std::unique_ptr<WavePin> pin;
    ASSERT_EQ(Open(kRender, {}, &pin), STATUS_SUCCESS);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    // Windows sets the speakers, then the stopped stream takes their channel count and plays every
    // channel in place; a mono format (which no render stream opens with) is refused.
    PCPROPERTY_REQUEST request{};
    // Speaker mask handed to the channel config property; the same request is reused later with a
    // new value in mask.
    ULONG mask = 0x3F;
    // The handler is called directly with a hand-built SET request on node 1.
    request.MajorTarget = static_cast<IMiniportWaveCyclic*>(&Miniport());
    request.Node = 1;
    request.Verb = KSPROPERTY_TYPE_SET;
    request.Value = &mask;
    request.ValueSize = sizeof mask;
    ASSERT_EQ(CWaveMiniport::PropertyHandlerChannelConfig(&request), STATUS_SUCCESS);
    Format six;
    six.channels = 6;
    six.extensible = true;
    auto bytes = MakeFormat(six);
    ASSERT_EQ(pin->SetFormat(AsFormat(bytes)), STATUS_SUCCESS);
    // MultiTrack byte 0x19 reads 1 once the six-channel format is set.
    EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, 0x19, 1), 1u) << "six-channel frames";
    Format mono;
    mono.channels = 1;
    auto monoBytes = MakeFormat(mono);
    // The rejected mono format leaves the six-channel setup in place, so the following playback
    // still uses six channels.
    EXPECT_EQ(pin->SetFormat(AsFormat(monoBytes)), STATUS_INVALID_PARAMETER);
    const ULONG frames = 6000;
    const auto data = Signal(frames, 6, 16);
    pin->Write(data.data(), ULONG(data.size()));
    // Cleared after Write, so only this run's output is checked.
    Card().ClearPlayedSamples();
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    SleepMs(FramesMs(frames) + 80);
    ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    for (ULONG c = 0; c < 6; ++c) ExpectChannel(OutputOf(6, c), 16, c, frames);
    // The two outputs past channel 5 stay silent.
    ExpectSilent(Output::BackLeft);
    ExpectSilent(Output::BackRight);
    // And back to stereo: two-channel frames again.
    mask = 0x3;
    ASSERT_EQ(CWaveMiniport::PropertyHandlerChannelConfig(&request), STATUS_SUCCESS);
    bytes = MakeFormat({});
    ASSERT_EQ(pin->SetFormat(AsFormat(bytes)), STATUS_SUCCESS);
    // Stereo frames bring byte 0x19 back to 3.
    EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, 0x19, 1), 3u);
    const auto stereo = Signal(frames, 2, 16);
    pin->Write(stereo.data(), ULONG(stereo.size()));
    Card().ClearPlayedSamples();
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    SleepMs(FramesMs(frames) + 80);
    ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    ExpectChannel(Output::FrontLeft, 16, 0, frames);
    ExpectChannel(Output::FrontRight, 16, 1, frames);
}

TEST_F(WavePlayTest, BackAtFullPowerARunningStreamIsReprogrammedAndPlaysOn) {
    Format f;
    std::unique_ptr<WavePin> pin;
    ASSERT_EQ(Open(kRender, f, &pin), STATUS_SUCCESS);
    ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    SleepMs(20);
    POWER_STATE state;
    state.DeviceState = PowerDeviceD3;
    // The miniport is notified directly, without PortCls pausing the stream first.
    Miniport().PowerChangeNotify(state);
    // The card lost its registers meanwhile.
    Card().Write(pf::card::Bank::MultiTrack, 0x18, 1, 0);
    Card().Write(pf::card::Bank::MultiTrack, 0x10, 4, 0);
    state.DeviceState = PowerDeviceD0;
    Miniport().PowerChangeNotify(state);
    // After the return to D0, the engine bit is set again in byte 0x18, which the next test names
    // kStart.
    EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, 0x18, 1) & 0x01, 0x01u);
    // The engine's base is reprogrammed to the low part of DMA channel 0's physical address.
    EXPECT_EQ(Card().Dma(pf::card::DmaChannel::MultiChannelPlay).BaseAddress(),
              Miniport().GetDmaChannel(0)->PhysicalAddress().LowPart);
    ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
}

// The device's own power requests: PortCls pauses the running stream before the card loses power,
// and once it is back (the adapter has restored the card, the miniport has reprogrammed the
// stream's engine) runs it again, so the stream plays on.
TEST_F(WavePlayTest, APowerCycleOfTheDevicePausesTheRunningStreamAndRunsItAgainAfterwards) {
    pf::portcls::WaveClient client;
    ASSERT_EQ(client.Open(machine.Card(0).fdo), STATUS_SUCCESS);
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = 8;
    format.Format.nSamplesPerSec = kRate;
    format.Format.wBitsPerSample = 16;
    // Eight 16-bit channels give 16-byte frames and 16 * 48000 = 768000 bytes per second; cbSize
    // 22 is the extensible extension's size.
    format.Format.nBlockAlign = 16;
    format.Format.nAvgBytesPerSec = 16 * kRate;
    format.Format.cbSize = 22;
    format.Samples.wValidBitsPerSample = 16;
    format.dwChannelMask = 0x63F;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    std::unique_ptr<WavePin> render;
    ASSERT_EQ(client.CreatePin(false, &format.Format, &render), STATUS_SUCCESS);
    // 4800 frames are 100 ms; the stream is powered down 25 ms in.
    const ULONG frames = 4800;
    const auto data = Signal(frames, 8, 16);
    render->Write(data.data(), ULONG(data.size()));
    ASSERT_EQ(render->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    SleepMs(FramesMs(frames) / 4);
    auto& engine = Card().Dma(pf::card::DmaChannel::MultiChannelPlay);
    // Saved so the base can be compared after power returns.
    const auto base = engine.BaseAddress();
    constexpr ULONG kStart = 0x18, kPause = 0x1B, kEngineBit = 0x01;

    // A device power request sent to the FDO, unlike the previous test's direct notify, makes
    // PortCls pause the pin and set the engine's pause bit.
    ASSERT_EQ(pf::SendDevicePowerRequest(machine.Card(0).fdo, IRP_MN_SET_POWER, PowerDeviceD3), STATUS_SUCCESS);
    EXPECT_EQ(render->State(), KSSTATE_PAUSE);
    EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, kPause, 1) & kEngineBit, kEngineBit);
    // Powered off, the card forgot its engine's registers.
    Card().Write(pf::card::Bank::MultiTrack, kStart, 1, 0);
    Card().Write(pf::card::Bank::MultiTrack, 0x10, 4, 0);
    // 50 ms pass with the card powered off.
    SleepMs(50);

    ASSERT_EQ(pf::SendDevicePowerRequest(machine.Card(0).fdo, IRP_MN_SET_POWER, PowerDeviceD0), STATUS_SUCCESS);
    EXPECT_EQ(render->State(), KSSTATE_RUN);
    EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, kStart, 1) & kEngineBit, kEngineBit);
    EXPECT_EQ(Card().Peek(pf::card::Bank::MultiTrack, kPause, 1) & kEngineBit, 0u);
    // The engine is reprogrammed with the same base it had before the power cycle.
    EXPECT_EQ(engine.BaseAddress(), base);
    // Sampled after resume; 25 ms later both the DMA address and the port's copied byte count must
    // have moved.
    const auto address = engine.CurrentAddress();
    const ULONGLONG copied = render->BytesCopied();
    SleepMs(FramesMs(frames) / 4);
    EXPECT_NE(engine.CurrentAddress(), address);  // the engine walks its buffer again
    EXPECT_GT(render->BytesCopied(), copied);     // and the port feeds it
    ASSERT_EQ(render->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    render.reset();
    client.Close();
}

TEST_F(WavePlayTest, AWaveClientPlaysAndRecordsThroughTheCardsWaveFilter) {
    pf::portcls::WaveClient client;
    ASSERT_EQ(client.Open(machine.Card(0).fdo), STATUS_SUCCESS);
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = 8;
    format.Format.nSamplesPerSec = kRate;
    format.Format.wBitsPerSample = 16;
    format.Format.nBlockAlign = 16;
    format.Format.nAvgBytesPerSec = 16 * kRate;
    format.Format.cbSize = 22;
    format.Samples.wValidBitsPerSample = 16;
    format.dwChannelMask = 0x63F;
    format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    std::unique_ptr<WavePin> render;
    ASSERT_EQ(client.CreatePin(false, &format.Format, &render), STATUS_SUCCESS);
    const ULONG frames = 5000;
    const auto data = Signal(frames, 8, 16);
    render->Write(data.data(), ULONG(data.size()));
    ASSERT_EQ(render->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    // 5000 frames are 104 ms; the stream is paused at 52 ms and run again at once.
    SleepMs(FramesMs(frames) / 2);
    ASSERT_EQ(render->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    ASSERT_EQ(render->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    SleepMs(FramesMs(frames) + 60);
    ASSERT_EQ(render->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    render.reset();
    // All eight outputs must be bit-exact in spite of the pause and resume.
    for (ULONG ch = 0; ch < 8; ++ch) ExpectChannel(OutputOf(8, ch), 16, ch, frames);

    // Aggregate order: tag, channels, rate, 4 * 48000 bytes per second, block align 4, 16 bits,
    // cbSize 0.
    WAVEFORMATEX stereo{WAVE_FORMAT_PCM, 2, kRate, 4 * kRate, 4, 16, 0};
    // Input word n << 16 puts n in the top 16 bits, so 16-bit recording yields USHORT(n) for frame
    // n.
    Card().SetInputSignal(Input::AdcLeft, [](std::uint64_t n) { return ULONG(n) << 16; });
    std::unique_ptr<WavePin> capture;
    ASSERT_EQ(client.CreatePin(true, &stereo, &capture), STATUS_SUCCESS);
    ASSERT_EQ(capture->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    SleepMs(100);
    ASSERT_EQ(capture->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    // Pending counts bytes, so halving it gives the number of 16-bit samples.
    std::vector<USHORT> recorded(capture->Pending() / 2);
    capture->Read(recorded.data(), ULONG(recorded.size() * 2));
    // More than 2 * 48000 / 20 = 4800 samples, which is 2400 frames or 50 ms of the 100 ms run.
    ASSERT_GT(recorded.size(), 2 * kRate / 20);
    // Left samples sit at even indexes and must count up from 0, so no frame was lost or repeated
    // from the first one recorded.
    for (ULONG n = 0; n < recorded.size() / 2; ++n) ASSERT_EQ(recorded[2 * n], USHORT(n)) << n;
    capture.reset();
    client.Close();
}

// One recording case: digital input or ADC, channel count, and sample width.
struct RecordCase {
    bool digital;
    USHORT channels;
    USHORT bits;
};

TEST_F(WavePlayTest, RecordingReturnsTheInputSignal) {
    // Covers both record engines, mono down-mixing, and the 8-, 16-, 24- and 32-bit widths.
    const RecordCase cases[] = {{false, 2, 16}, {false, 2, 24}, {true, 2, 16}, {false, 1, 16}, {false, 2, 8}, {true, 2, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.digital ? "digital " : "ADC ") << c.channels << " channels, " << c.bits << " bits");
        // Set before Open, so the capture stream is programmed for the chosen engine.
        Hw().m_bDigitalRecord = c.digital ? 1 : 0;
        const Input left = c.digital ? Input::DigitalLeft : Input::AdcLeft;
        const Input right = c.digital ? Input::DigitalRight : Input::AdcRight;
        // Each input plays the full 32-bit CardWord of its channel, so every width can be derived
        // from the same word.
        Card().SetInputSignal(left, [](std::uint64_t n) { return CardWord(ULONG(n), 0, 32); });
        Card().SetInputSignal(right, [](std::uint64_t n) { return CardWord(ULONG(n), 1, 32); });
        Format f;
        f.channels = c.channels;
        f.bits = c.bits;
        std::unique_ptr<WavePin> pin;
        ASSERT_EQ(Open(kCapture, f, &pin), STATUS_SUCCESS);
        ASSERT_EQ(pin->SetState(KSSTATE_RUN), STATUS_SUCCESS);
        SleepMs(250);
        ASSERT_EQ(pin->SetState(KSSTATE_STOP), STATUS_SUCCESS);
        const ULONG b = c.bits / 8;
        std::vector<UCHAR> recorded(pin->Pending());
        // Trimmed to the bytes Read actually returned.
        recorded.resize(pin->Read(recorded.data(), ULONG(recorded.size())));
        const ULONG frames = ULONG(recorded.size() / (b * c.channels));
        // More than 4800 frames, which is 100 ms of the 250 ms run.
        ASSERT_GT(frames, kRate / 10);
        for (ULONG n = 0; n < frames; ++n) {
            for (ULONG ch = 0; ch < c.channels; ++ch) {
                const LONG l = LONG(CardWord(n, 0, 32)), r = LONG(CardWord(n, 1, 32));
                // Mono is the mean of left and right, with each halved before adding so the sum
                // stays in LONG range.
                const LONG word = c.channels == 1 ? l / 2 + r / 2 : ch == 0 ? l : r;
                // Keeps the top b bytes: 16-bit shifts by 16, 24-bit by 8, 8-bit by 24, and 32-bit
                // is kept whole.
                ULONG expected = b == 4 ? ULONG(word) : ULONG(word >> (32 - 8 * b));
                // 8-bit PCM is unsigned, so 0x80 is added; a top byte of 0xFF (−1) becomes 0x7F
                // once masked.
                if (b == 1) expected += 0x80;
                ULONG got = 0;
                // Rebuilds a sample from its b bytes with the least significant byte first.
                for (ULONG k = 0; k < b; ++k) got |= ULONG(recorded[(SIZE_T(n) * c.channels + ch) * b + k]) << (8 * k);
                // Masked to b bytes, so the carry from the 8-bit offset and the sign bits above
                // the sample width are dropped.
                ASSERT_EQ(got, expected & (b == 4 ? 0xFFFFFFFFu : (1u << (8 * b)) - 1)) << "frame " << n << " channel " << ch;
            }
        }
    }
}

}  // namespace
}  // namespace wavetest
