// ASIO hosts that go away mid-session, over and over: one whose buffer thread ends while its
// period wait is held (the wait is cancelled; the process then closes its handles), and one whose
// handles close while the wait is held and the engine runs. Each time the engine must be released:
// a wave stream is refused while a host holds the engine and plays bit-exact once it is gone, and
// the next host acquires the engine at once.
#include "stress_fixture.h"

namespace stresstest {
namespace {

constexpr unsigned kRounds = 10;
constexpr ULONG kFrames = 4800;  // 100 ms of the signal

class StressAsioHostTest : public StressTest {};

struct Session {
    AsioHost* host;
    bool started = false;
    bool held = false;
};

// The host's buffer thread: starts the engine, runs some periods, holds one more wait and ends.
DWORD WINAPI BufferThreadThatEnds(LPVOID p) {
    auto* s = static_cast<Session*>(p);
    s->started = s->host->Start();
    for (int period = 0; s->started && period < 3; ++period) s->started = s->host->WaitPeriod() && s->host->Exchange();
    s->held = s->host->HoldWait();
    return 0;  // the thread's end cancels the held wait
}

TEST_F(StressAsioHostTest, AHostThatGoesAwayMidSessionReleasesTheEngine) {
    unsigned long long operations = 0;
    for (unsigned round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        {
            AsioHost host(256);
            if (round % 2 == 0) {
                // The buffer thread ends with its wait held; the handles close with the process.
                Session session{&host};
                HANDLE thread = CreateThread(nullptr, 0, BufferThreadThatEnds, &session, 0, nullptr);
                ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
                CloseHandle(thread);
                ASSERT_TRUE(session.started);
                ASSERT_TRUE(session.held);
            } else {
                // The handles close while the engine runs and the wait is held.
                ASSERT_TRUE(host.Start());
                ASSERT_TRUE(host.WaitPeriod());
                ASSERT_TRUE(host.Exchange());
                ASSERT_TRUE(host.HoldWait());
            }
            std::unique_ptr<pf::portcls::WavePin> refused;
            EXPECT_FALSE(NT_SUCCESS(Play(0, kFrames, &refused))) << "a stream while the host holds the engine";
            refused.reset();
            operations += host.Operations() + 1;
        }  // the host's handles close here

        machine.CardModel(0).ClearPlayedSamples();
        std::unique_ptr<pf::portcls::WavePin> stream;
        ASSERT_EQ(Play(0, kFrames, &stream), STATUS_SUCCESS);
        Sleep(kFrames * 1000 / kRate + 40);
        ASSERT_EQ(stream->SetState(KSSTATE_STOP), STATUS_SUCCESS);
        stream.reset();
        ExpectPlayed(0, kFrames);
        operations += 2;
    }
    // And the engine is free for the next host.
    AsioHost next(192);
    EXPECT_TRUE(next.Start());
    EXPECT_TRUE(next.Stop());
    Report("ASIO hosts ending mid-session", operations + next.Operations());
}

}  // namespace
}  // namespace stresstest
