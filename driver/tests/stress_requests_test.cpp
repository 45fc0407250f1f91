// Many programs at once on the control device: threads that set and read back output levels on
// both cards, while card 2 plays a wave stream and an ASIO host starts and stops sessions on
// card 1's engine over and over. Every reply must be the one its own request asked for, the
// stream must play bit-exact, and the unload at the end finds nothing left behind.
#include <atomic>

#include "stress_fixture.h"

namespace stresstest {
namespace {

constexpr unsigned kRequestThreads = 8;
constexpr unsigned kRounds = 300;
constexpr unsigned kSessions = 20;
constexpr unsigned kPeriodsPerSession = 6;
constexpr ULONG kFrames = 48000;  // a second of the signal

class StressRequestsTest : public StressTest {
protected:
    StressRequestsTest() : StressTest({SSID_LUMO, SSID_LUMO}) {}
};

struct RequestThread {
    unsigned index;
    std::atomic<unsigned long long>* operations;
    std::atomic<unsigned>* mismatches;
};

// Each thread owns one output pair of one card: nothing else sets it, so every get reads back the
// value the thread set last.
DWORD WINAPI SetAndGet(LPVOID p) {
    auto* t = static_cast<RequestThread*>(p);
    HANDLE h = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const ULONG card = 1 + t->index % 2;
    const ULONG selector = ((t->index / 2) << 16) | 1;
    for (unsigned round = 0; round < kRounds; ++round) {
        const ULONG value = (t->index * 31 + round * 7) % 128;
        ICEAPI_REQUEST set{};
        set.CardNumber = card;
        set.SetFlag = 1;
        set.Selector = selector;
        set.Value = value;
        ICEAPI_REQUEST reply = set;
        DWORD bytes = 0;
        if (!DeviceIoControl(h, ICEAPI_OUTVOLUME, &set, sizeof set, &reply, sizeof reply, &bytes, nullptr)) ++*t->mismatches;
        ICEAPI_REQUEST get = set;
        get.SetFlag = 0;
        get.Value = ~0u;  // a level is a word: the get writes the low two bytes
        if (!DeviceIoControl(h, ICEAPI_OUTVOLUME, &get, sizeof get, &get, sizeof get, &bytes, nullptr) ||
            get.Value != (0xFFFF0000u | value))
            ++*t->mismatches;
        *t->operations += 2;
        Sleep(1 + round % 3);  // lets the clock, the stream and the ASIO host move in between
    }
    CloseHandle(h);
    return 0;
}

struct AsioThread {
    unsigned sessions = 0;
    unsigned failures = 0;
    unsigned long long operations = 0;
};

DWORD WINAPI AsioSessions(LPVOID p) {
    auto* t = static_cast<AsioThread*>(p);
    AsioHost host(192);
    for (unsigned s = 0; s < kSessions; ++s) {
        bool ok = host.Start();
        for (unsigned period = 0; ok && period < kPeriodsPerSession; ++period) ok = host.WaitPeriod() && host.Exchange();
        ok = host.Stop() && ok;
        if (ok) ++t->sessions;
        else ++t->failures;
        Sleep(3);
    }
    host.Close();
    t->operations = host.Operations();
    return 0;
}

TEST_F(StressRequestsTest, GetsAndSetsWhileAStreamPlaysAndAsioSessionsComeAndGo) {
    std::unique_ptr<pf::portcls::WavePin> stream;
    ASSERT_EQ(Play(1, kFrames, &stream), STATUS_SUCCESS);

    std::atomic<unsigned long long> operations{0};
    std::atomic<unsigned> mismatches{0};
    std::vector<RequestThread> requests(kRequestThreads);
    std::vector<HANDLE> threads;
    for (unsigned i = 0; i < kRequestThreads; ++i) {
        requests[i] = {i, &operations, &mismatches};
        threads.push_back(CreateThread(nullptr, 0, SetAndGet, &requests[i], 0, nullptr));
    }
    AsioThread asio;
    threads.push_back(CreateThread(nullptr, 0, AsioSessions, &asio, 0, nullptr));
    ASSERT_EQ(WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE t : threads) CloseHandle(t);

    EXPECT_EQ(mismatches.load(), 0u);
    EXPECT_EQ(asio.failures, 0u);
    EXPECT_EQ(asio.sessions, kSessions);
    Sleep(kFrames * 1000 / kRate);  // the rest of the signal
    ASSERT_EQ(stream->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    stream.reset();
    ExpectPlayed(1, kFrames);
    Report("control requests with a stream and ASIO sessions", operations.load() + asio.operations);
}

}  // namespace
}  // namespace stresstest
