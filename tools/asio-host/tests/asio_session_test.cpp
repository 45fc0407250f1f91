// The host's session on a simulated PC with the adapter driver and the ASIO driver, on the virtual
// clock: the figures it reports, the signal on the card's outputs and the WAV files.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "QVKestruneht.h"
#include "asio_session.h"
#include "card/card.h"
#include "pf/asio_install.h"
#include "pf/machine.h"
#include "test_signal.h"
#include "windows.h"

namespace {

pf::MachineOptions OneCard(USHORT edition, bool loopbackCable = false) {
    pf::MachineOptions options;
    pf::CardOptions card;
    card.edition = edition;
    card.model.loopbackCable = loopbackCable;
    options.cards.push_back(card);
    return options;
}

class AsioSessionTest : public testing::TestWithParam<USHORT> {
protected:
    void SetUp() override {
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_TRUE(machine.Card(0).started);
        ASSERT_EQ(pf::InstallAsioDriver({u"{42996DF8-0680-4837-AAC3-4724BEA2F159}", u"QVAsioht.dll", u"QVK7 Asio",
                                         u"QVK7 Asio"}),
                  ERROR_SUCCESS);
        // For its first ten 250 ms windows the adapter calibrates its rate measurement and holds
        // the card at 44.1 kHz in each window that opens while no client runs, also over a rate
        // set just before; the sessions here start after it.
        Sleep(2600);
    }
    pf::Machine machine{OneCard(GetParam())};
};

TEST_P(AsioSessionTest, TheSignalReachesEveryOutputAndTheFiguresAddUp) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kestrune-asio-session-" + std::to_string(getpid()) + "-" + std::to_string(GetParam()));
    std::filesystem::remove_all(folder);
    AsioSessionOptions options;
    options.bufferSize = 256;
    options.seconds = 0.25;
    options.wavFolder = folder;
    const AsioSessionReport r = RunAsioSession(machine, options);
    ASSERT_TRUE(r.ok) << r.error;
    const long bs = 256;
    const int outputs = GetParam() == 0x5A23 ? 6 : 8;
    EXPECT_EQ(r.bufferSize, bs);
    EXPECT_EQ(r.sampleRate, 48000);
    EXPECT_EQ(r.outputLatency, 2 * bs);
    EXPECT_EQ(r.inputLatency, 2 * bs + 192);
    EXPECT_EQ(r.periods, (12000 + bs - 1) / bs);
    EXPECT_EQ(r.periodsMissed, 0);
    ASSERT_EQ(r.callbackIntervals.size(), std::size_t(r.periods - 1));
    // One switch per block of the card's clock, late by less than a quarter block at most.
    double sinceFirst = 0;
    for (std::size_t i = 0; i < r.callbackIntervals.size(); ++i) {
        sinceFirst += r.callbackIntervals[i];
        EXPECT_NEAR(sinceFirst, double(i + 1) * bs / 48000, 0.25 * bs / 48000) << i;
    }
    EXPECT_EQ(r.markerFrame, 4800);
    EXPECT_EQ(r.resetRequests, 0);
    ASSERT_EQ(r.inputs.size(), 2u);
    EXPECT_EQ(r.inputs[0].size(), std::size_t(r.periods * bs));

    // Each output plays its tone bit-exact, `latency` frames after the position the host wrote it
    // at, as the driver reports: after one block of silence, the two blocks the host primed its
    // buffers with, then every block it wrote in its buffer switches.
    const long latency = r.measuredOutputLatency;
    EXPECT_EQ(latency, r.outputLatency);
    EXPECT_EQ(r.measuredRoundTrip, -1) << "no cable: the marker never comes back";
    TestSignal signal(48000, std::uint64_t(r.markerFrame));
    ASSERT_EQ(r.wavFiles.size(), std::size_t(outputs));
    for (int k = 0; k < outputs; ++k) {
        SCOPED_TRACE(k);
        const std::vector<std::uint32_t> played = machine.CardModel(0).PlayedSamples(pf::card::Output(k));
        ASSERT_GT(played.size(), std::size_t(latency + 4 * bs));
        for (long n = 0; n < long(played.size()); ++n)
            ASSERT_EQ(played[n], n < bs ? 0u : signal.Word(k, n - latency)) << n;
        // RIFF header of 44 bytes and one 32-bit word per played frame.
        EXPECT_EQ(std::filesystem::file_size(r.wavFiles[k]), 44 + 4 * played.size());
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Editions, AsioSessionTest, testing::Values(USHORT(0x5A21), USHORT(0x5A23)));

TEST_P(AsioSessionTest, ARefusedBufferSizeFailsAndTheNextSessionRunsAtThePreferredSize) {
    AsioSessionOptions options;
    options.seconds = 0.1;
    AsioSessionReport r;
    // Above the largest block, below the smallest size, off the sizes: the driver's refusal is the
    // session's answer.
    for (long size : {4000L, 1L, 193L, 250L}) {
        options.bufferSize = size;
        r = RunAsioSession(machine, options);
        EXPECT_FALSE(r.ok);
        const std::string step = "createBuffers(" + std::to_string(size) + " frames) failed (ASE_InvalidParameter";
        EXPECT_NE(r.error.find(step), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("ASIO Internal error"), std::string::npos) << r.error;
    }

    options.bufferSize = 0;
    r = RunAsioSession(machine, options);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bufferSize, 512);  // the buffer size setting's 1024, clipped to what the DMA buffers hold
    EXPECT_EQ(r.periods, (4800 + 511) / 512);
    EXPECT_EQ(r.periodsMissed, 0);
}

// A program sets another ASIO buffer size while the session plays: the ASIO driver asks the host
// to reset, and the host recreates its buffers at the new size and plays the rest of its time.
TEST_P(AsioSessionTest, AResetRequestRecreatesTheBuffersAtTheNewSizeAndTheSessionPlaysOn) {
    struct Changer {
        static DWORD WINAPI Run(LPVOID) {
            Sleep(300);
            CQVk7Api api;
            if (!api.InitializeDriver() || !api.m_pSndHw[0]) return 1;
            return api.m_pSndHw[0]->SetAsioBufLatency(256);
        }
    };
    HANDLE changer = CreateThread(nullptr, 0, Changer::Run, nullptr, 0, nullptr);
    AsioSessionOptions options;
    options.seconds = 1.5;
    const AsioSessionReport r = RunAsioSession(machine, options);
    WaitForSingleObject(changer, INFINITE);
    DWORD changed = 1;
    GetExitCodeThread(changer, &changed);
    CloseHandle(changer);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(r.resetRequests, 1);
    EXPECT_EQ(r.bufferSizes, (std::vector<long>{512, 256}));
    EXPECT_EQ(r.bufferSize, 256);
    EXPECT_EQ(r.outputLatency, 2 * 256);
    // The whole time was played: the periods of both sizes add up to at least 1.5 s.
    EXPECT_GE(r.machineSeconds, 1.5);
    EXPECT_LT(r.machineSeconds, 2.0);
}

// With a cable from output 1 to input 1 the marker comes back on the host's input 1: the round
// trip equals the input and output latencies the driver reports, at every buffer size of the
// card's table and every rate, and the output part is the one measured at the card.
TEST(AsioLoopbackTest, TheRoundTripEqualsTheReportedLatenciesAtEverySizeAndRate) {
    pf::Machine machine{OneCard(0x5A21, true)};
    ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    ASSERT_EQ(pf::InstallAsioDriver({u"{42996DF8-0680-4837-AAC3-4724BEA2F159}", u"QVAsioht.dll", u"QVK7 Asio",
                                     u"QVK7 Asio"}),
              ERROR_SUCCESS);
    Sleep(2600);  // past the rate measurement's calibration
    for (long bs : {192L, 256L, 336L, 512L}) {
        for (double rate : {44100.0, 48000.0, 96000.0}) {
            SCOPED_TRACE(testing::Message() << bs << " frames at " << rate << " Hz");
            AsioSessionOptions options;
            options.bufferSize = bs;
            options.sampleRate = rate;
            options.seconds = 0.1 + 6.0 * bs / rate;  // the marker at a quarter, and its way back
            const AsioSessionReport r = RunAsioSession(machine, options);
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.periodsMissed, 0);
            ASSERT_GE(r.measuredRoundTrip, 0) << "the marker came back on input 1";
            EXPECT_EQ(r.measuredRoundTrip, r.inputLatency + r.outputLatency);
            EXPECT_EQ(r.measuredOutputLatency, r.outputLatency);
            EXPECT_EQ(r.measuredInputLatency, r.inputLatency);
        }
    }
}

}  // namespace
