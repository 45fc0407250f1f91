// The adapter driver with its own wave miniport on a simulated card, once the rate measurement's
// calibration is done, and the checks of an ASIO session's outputs and inputs at the card.
#pragma once

#include <algorithm>
#include <functional>

#include "asio_engine.h"
#include "asio_session_client.h"
#include "pf/wave_client.h"
#include "wave_fixture.h"

namespace asiotest {

using pf::card::Bank;
using pf::card::DmaChannel;
using pf::card::Input;
using pf::card::Output;
using ThreadEnd = AsioSessionClient::ThreadEnd;

constexpr ULONG kAsioRate = 48000;
const std::vector<ULONG> kAllOutputs = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr UCHAR kAsioDmaBits = 0x03;  // multichannel play and record

class KernelAsioSessionTest : public wavetest::WaveTest {
protected:
    void SetUp() override {
        WaveTest::SetUp();
        if (HasFatalFailure()) return;
        // The rate measurement calibrates on the record engine over its first windows after start;
        // sessions begin once it is done.
        for (int i = 0; i < 20 && Hw().m_bCalibrating; ++i) SleepMs(250);
        ASSERT_EQ(Hw().m_bCalibrating, 0);
        Card().SetInputSignal(Input::AdcLeft, [](std::uint64_t n) { return InWord(0, ULONG(n)); });
        Card().SetInputSignal(Input::AdcRight, [](std::uint64_t n) { return InWord(1, ULONG(n)); });
        Card().ClearPlayedSamples();
    }

    CAsioEngine& Engine() { return *Hw().m_pAdapter->GetAsioEngine(); }
    UCHAR DmaRunning() { return UCHAR(Card().Peek(Bank::MultiTrack, 0x18, 1)); }
    PULONG PlayBuffer() { return Miniport().GetDmaChannel(0)->Words(); }

    // The ASIO driver's init, rate set and createBuffers: every reply word must be 0.
    void OpenSession(AsioSessionClient& client, ULONG bs, const std::vector<ULONG>& outputs,
                     const std::vector<ULONG>& inputs) {
        ASSERT_TRUE(client.Open());
        ASSERT_EQ(client.Send(ICEAPI_ASIO_ACQUIRE, 1), 0u);
        EXPECT_EQ(client.Send(ICEAPI_ASIO_GETMAXBLOCKSIZE), 768u);
        ICEAPI_REQUEST card{};  // the edition, for the channel tables
        ASSERT_TRUE(DeviceIoControl(client.Device(), ICEAPI_GETCARDINFO, &card, sizeof card, &card, sizeof card,
                                    nullptr, nullptr));
        EXPECT_EQ(card.Value & 0xFFFF, ULONG(SSID_LUMO));
        EXPECT_EQ(client.Send(ICEAPI_ASIO_GETLATENCY), 512u);
        EXPECT_EQ(client.Send(ICEAPI_ASIO_GETMINBLOCKSIZE), 192u);
        EXPECT_EQ(client.Send(ICEAPI_ASIO_CANSAMPLERATE, kAsioRate), 0u);
        ASSERT_EQ(client.Send(ICEAPI_ASIO_SETSAMPLERATE, kAsioRate), 0u);
        EXPECT_EQ(client.Send(ICEAPI_ASIO_GETSAMPLERATE), kAsioRate);
        ASSERT_EQ(client.CreateBuffers(bs, outputs, inputs), 0u);
    }
    void StartSession(AsioSessionClient& client, ThreadEnd end = ThreadEnd::OnStop) {
        ASSERT_EQ(client.Start(end, [] {}), 0u);
    }

    // After `periods` periods of a session: each enabled output played one period of silence (the
    // buffer zeroed by the block size) and then the host's stream from its first frame, with no
    // frame lost or repeated and no period the card found unrefilled; the others played silence.
    void ExpectOutputsCarryTheStream(ULONG bs, const std::vector<ULONG>& outputs, ULONG periods) {
        for (ULONG k = 0; k < 8; ++k) {
            SCOPED_TRACE(testing::Message() << "output " << k);
            const auto played = Card().PlayedSamples(Output(k));
            ASSERT_EQ(played.size() / bs, periods) << "periods the play engine moved";
            const bool enabled = std::find(outputs.begin(), outputs.end(), k) != outputs.end();
            for (ULONG f = 0; f < periods * bs; ++f) {
                const ULONG expected = enabled && f >= bs ? OutWord(k, f - bs) : 0;
                ASSERT_EQ(played[f], expected) << "frame " << f;
            }
        }
        EXPECT_EQ(Card().Underruns(DmaChannel::MultiChannelPlay), 0u);
    }

    // Each input half the host got from its second switch on holds the next bs recorded frames of
    // the enabled input, starting at a half of the record buffer; disabled inputs stay zero.
    static void ExpectInputsCarryTheRecording(const AsioSessionClient& client, const std::vector<ULONG>& inputs) {
        const ULONG bs = client.BlockSize();
        const auto& recorded = client.Recorded();
        ASSERT_GE(recorded.size(), 2u);
        for (ULONG c = 0; c < 2; ++c) {
            SCOPED_TRACE(testing::Message() << "input " << c);
            const bool enabled = std::find(inputs.begin(), inputs.end(), c) != inputs.end();
            const ULONG first = (recorded[1][c][0] & 0x0FFFFFFF) - 1;  // the record frame of the first word
            if (enabled) {
                EXPECT_EQ(first % bs, 0u);
            }
            for (size_t m = 1; m < recorded.size(); ++m)
                for (ULONG j = 0; j < bs; ++j)
                    ASSERT_EQ(recorded[m][c][j], enabled ? InWord(c, first + ULONG(m - 1) * bs + j) : 0u)
                        << "switch " << m + 1 << " word " << j;
        }
    }

    // The card's wave audio through the wave filter: eight channels at 44100 Hz, a rate the card
    // only takes while no engine holds its DMA, come out of the multichannel outputs bit for bit.
    // `midway` runs while the stream plays.
    void ExpectWavePlays(const std::function<void()>& midway = [] {}) {
        constexpr ULONG kRate = 44100, kFrames = 3000;
        pf::portcls::WaveClient client;
        ASSERT_EQ(client.Open(machine.Card(0).fdo), STATUS_SUCCESS);
        WAVEFORMATEXTENSIBLE format{};
        format.Format = {WAVE_FORMAT_EXTENSIBLE, 8, kRate, 16 * kRate, 16, 16, 22};
        format.Samples.wValidBitsPerSample = 16;
        format.dwChannelMask = 0x63F;
        format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        std::unique_ptr<pf::portcls::WavePin> render;
        ASSERT_EQ(client.CreatePin(false, &format.Format, &render), STATUS_SUCCESS);
        const auto data = wavetest::Signal(kFrames, 8, 16);
        render->Write(data.data(), ULONG(data.size()));
        Card().ClearPlayedSamples();
        ASSERT_EQ(render->SetState(KSSTATE_RUN), STATUS_SUCCESS);
        EXPECT_EQ(Card().SampleRate(), kRate);
        SleepMs(kFrames * 500 / kRate);
        midway();
        SleepMs(kFrames * 500 / kRate + 40);
        ASSERT_EQ(render->SetState(KSSTATE_STOP), STATUS_SUCCESS);
        // Client channels 0-7 as the card's multichannel outputs carry them.
        constexpr Output kWaveOutputs[] = {Output::FrontLeft, Output::FrontRight, Output::Center,   Output::Lfe,
                                           Output::RearLeft,  Output::RearRight,  Output::BackLeft, Output::BackRight};
        for (ULONG ch = 0; ch < 8; ++ch) {
            const auto played = Card().PlayedSamples(kWaveOutputs[ch]);
            ASSERT_GE(played.size(), kFrames) << "channel " << ch;
            for (ULONG f = 0; f < kFrames; ++f)
                ASSERT_EQ(played[f], wavetest::CardWord(f, ch, 16)) << "channel " << ch << " frame " << f;
        }
    }

    // The engine and the card as no client has them.
    void ExpectEngineFree() {
        EXPECT_EQ(DmaRunning() & kAsioDmaBits, 0) << "the engine's DMA stopped";
        EXPECT_EQ(Hw().m_bAsioActive, 0);
        EXPECT_EQ(Hw().m_bPlayBusy, 0);
        EXPECT_EQ(Hw().m_bRecordBusy, 0);
        AsioSessionClient next;
        ASSERT_TRUE(next.Open());
        EXPECT_EQ(next.Send(ICEAPI_ASIO_ACQUIRE, 1), 0u) << "another program can take the engine";
        EXPECT_EQ(next.Send(ICEAPI_ASIO_RELEASE), 0u);
    }
};

}  // namespace asiotest
