// ASIO sessions of a program against the driver's own wave miniport on a simulated card, on the
// machine clock: the whole request sequence of the ASIO driver for hundreds of periods with every
// output and input checked bit for bit at the card, the refusals of an engine the program does not
// hold, the exchange's checks, stopping and dropping a running engine, and a program that dies.
#include <algorithm>
#include <atomic>
#include <functional>

#include "asio_session_fixture.h"
#include "card_table.h"

namespace asiotest {
namespace {

TEST_F(KernelAsioSessionTest, TheTableOfSizesIsClippedForTheCardsDmaBuffers) {
    AsioSessionClient client;
    ASSERT_TRUE(client.Open());
    ULONG sizes[kAsioBufferSizeCount];
    DWORD bytes = 0;
    ASSERT_TRUE(DeviceIoControl(client.Device(), ICEAPI_ASIO_GETLATENCYLIST, nullptr, 0, sizes, sizeof sizes, &bytes,
                                nullptr));
    ASSERT_EQ(bytes, sizeof sizes);
    // 0xC000-byte play and record buffers: 768 frames a half at most.
    const ULONG expected[kAsioBufferSizeCount] = {192, 256, 336, 512, 0, 0, 0, 0, 0, 0, 0, 0};
    for (ULONG i = 0; i < kAsioBufferSizeCount; ++i) EXPECT_EQ(sizes[i], expected[i]) << i;
    EXPECT_EQ(client.Send(ICEAPI_ASIO_GETMAXBLOCKSIZE), 768u);
    EXPECT_EQ(client.Send(ICEAPI_ASIO_GETLATENCY), 512u);  // the unset 1024 does not fit

    // A cleared entry (800) and what it holds (0) are no buffer sizes.
    for (ULONG frames : {800u, 0u}) {
        ICEAPI_REQUEST set{};
        set.Value = frames;
        EXPECT_FALSE(DeviceIoControl(client.Device(), ICEAPI_ASIO_SETLATENCY, &set, sizeof set, nullptr, 0, nullptr,
                                     nullptr))
            << frames;
    }
    EXPECT_EQ(client.Send(ICEAPI_ASIO_GETLATENCY), 512u);

    // Block sizes: only the sizes of the table, none between or beyond them.
    ASSERT_EQ(client.Send(ICEAPI_ASIO_ACQUIRE, 1), 0u);
    const struct {
        ULONG frames;
        ULONG reply;
    } blocks[] = {
        {0, ICEAPI_ASIO_ERR_BLOCKSIZE},   {100, ICEAPI_ASIO_ERR_BLOCKSIZE}, {192, 0},
        {193, ICEAPI_ASIO_ERR_BLOCKSIZE}, {200, ICEAPI_ASIO_ERR_BLOCKSIZE}, {256, 0},
        {384, ICEAPI_ASIO_ERR_BLOCKSIZE}, {512, 0},
        {768, ICEAPI_ASIO_ERR_BLOCKSIZE},  // the largest the buffers hold, but no size of the table
        {800, ICEAPI_ASIO_ERR_BLOCKSIZE}, {2688, ICEAPI_ASIO_ERR_BLOCKSIZE}, {336, 0},
        {1, ICEAPI_ASIO_ERR_BLOCKSIZE},
    };
    for (const auto& b : blocks) {
        EXPECT_EQ(client.Send(ICEAPI_ASIO_SETBLOCKSIZE, b.frames), b.reply) << b.frames;
        if (b.reply == 0) {
            EXPECT_EQ(Engine().GetBlockSize(), b.frames);
        }
    }
    EXPECT_EQ(Engine().GetBlockSize(), 336u) << "a refused size keeps the one before";
}

struct SessionCase {
    ULONG bs;
    std::vector<ULONG> outputs;
    std::vector<ULONG> inputs;
    ULONG periods;
};
void PrintTo(const SessionCase& c, std::ostream* out) {
    *out << c.bs << " frames, " << c.outputs.size() << " outputs, " << c.inputs.size() << " inputs";
}

class KernelAsioSessionCaseTest : public KernelAsioSessionTest, public testing::WithParamInterface<SessionCase> {};

TEST_P(KernelAsioSessionCaseTest, EveryPeriodSwitchesOnceAndEverySampleArrives) {
    const SessionCase& c = GetParam();
    const ULONG bs = c.bs;
    AsioSessionClient client;
    OpenSession(client, bs, c.outputs, c.inputs);
    ASSERT_EQ(client.Start(ThreadEnd::OnStop, [&] {
        EXPECT_EQ(DmaRunning() & kAsioDmaBits, kAsioDmaBits);
        // The record engine started first and ran 384 words ahead; the play engine just started.
        const ULONG recordLeft = Card().Peek(Bank::MultiTrack, 0x24, 2);
        EXPECT_GE(4 * bs - 1 - recordLeft, 384u);
        EXPECT_LE(4 * bs - 1 - recordLeft, 386u);
        EXPECT_EQ(Card().Peek(Bank::MultiTrack, 0x14, 2), 16 * bs - 1);
    }), 0u);

    // Midway: the block size cannot change, and a stray second wait cancels itself and the held one.
    const ULONG midway = c.periods / 2;
    client.WaitForSwitches(midway);
    EXPECT_EQ(client.Send(ICEAPI_ASIO_SETBLOCKSIZE, 192), ICEAPI_ASIO_ERR_BLOCKSIZE);
    HANDLE stray = CreateFileA(ICEAPI_USER_NAME, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(DeviceIoControl(stray, ICEAPI_ASIO_WAITBUFFERSWITCH, nullptr, 0, nullptr, 0, nullptr, &ov));
    EXPECT_NE(GetLastError(), DWORD(ERROR_IO_PENDING));
    EXPECT_EQ(NTSTATUS(ov.Internal), STATUS_CANCELLED);
    CloseHandle(ov.hEvent);
    CloseHandle(stray);

    client.WaitForSwitches(c.periods);
    ASSERT_EQ(client.Stop(), 0u);
    EXPECT_EQ(client.Switches(), c.periods);
    EXPECT_EQ(client.LastWaitStatus(), STATUS_SUCCESS) << "the stop completes the held wait";
    EXPECT_EQ(client.WaitsCancelled(), 1u) << "the wait the stray one cancelled";
    EXPECT_EQ(client.WaitsCompletedAtOnce(), 0u);
    EXPECT_EQ(DmaRunning() & kAsioDmaBits, 0);

    ExpectOutputsCarryTheStream(bs, c.outputs, c.periods);
    ExpectInputsCarryTheRecording(client, c.inputs);

    // A stopped engine leaves the card's rate free again.
    EXPECT_EQ(client.Send(ICEAPI_ASIO_SETSAMPLERATE, 44100), 0u);
    EXPECT_EQ(Hw().m_dwCurrentRate, 44100u);
    EXPECT_EQ(client.Send(ICEAPI_ASIO_RELEASE), 0u);
    EXPECT_EQ(Hw().m_bAsioActive, 0);
}

INSTANTIATE_TEST_SUITE_P(BlockSizesAndChannels, KernelAsioSessionCaseTest,
                         testing::Values(SessionCase{192, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}, 300},
                                         SessionCase{256, {0, 1}, {0}, 250},
                                         SessionCase{336, {2, 5, 7}, {1}, 200},
                                         SessionCase{512, {0, 1, 2, 3, 4, 5, 6, 7}, {}, 120}));

// A control request that has found its card in the table and then lost its processor (to the poll
// thread saving settings, say) keeps the table for many periods: the session's waits, exchanges and
// other requests, which reach the first card's engine under a lock of their own, lose no period to
// it. A control request that runs on a card no longer holds the table at all.
DWORD WINAPI HoldTheCardTable(LPVOID stop) {
    while (!*static_cast<std::atomic<bool>*>(stop)) {
        LockCardTable();
        Sleep(30);
        UnlockCardTable();
    }
    return 0;
}

TEST_F(KernelAsioSessionTest, TheSessionLosesNoPeriodWhileAControlRequestHoldsTheCardTable) {
    constexpr ULONG kBs = 192, kPeriods = 250;
    AsioSessionClient client;
    OpenSession(client, kBs, kAllOutputs, {0, 1});
    std::atomic<bool> stop{false};
    HANDLE holder = CreateThread(nullptr, 0, HoldTheCardTable, &stop, 0, nullptr);
    ASSERT_NE(holder, nullptr);
    SleepMs(5);
    StartSession(client);
    client.WaitForSwitches(kPeriods);
    ASSERT_EQ(client.Stop(), 0u);
    stop = true;
    WaitForSingleObject(holder, INFINITE);
    CloseHandle(holder);

    EXPECT_EQ(client.Switches(), kPeriods);
    EXPECT_EQ(client.WaitsCompletedAtOnce(), 0u);
    ExpectOutputsCarryTheStream(kBs, kAllOutputs, kPeriods);
    ExpectInputsCarryTheRecording(client, {0, 1});
    EXPECT_EQ(client.Send(ICEAPI_ASIO_RELEASE), 0u);
}

TEST_F(KernelAsioSessionTest, AProgramThatDoesNotHoldTheEngineIsRefusedInTheReplyWord) {
    const struct {
        ULONG code;
        ULONG value;
        ULONG reply;
    } requests[] = {
        {ICEAPI_ASIO_PREPARE, 0, ICEAPI_ASIO_ERR_ENGINE},
        {ICEAPI_ASIO_OUTPUTREADY, 0, ICEAPI_ASIO_ERR_ENGINE},
        {ICEAPI_ASIO_START, 0, ICEAPI_ASIO_ERR_ENGINE},
        {ICEAPI_ASIO_STOP, 0, ICEAPI_ASIO_ERR_ENGINE},
        {ICEAPI_ASIO_SETSAMPLERATE, 32000, ICEAPI_ASIO_ERR_ENGINE},
        {ICEAPI_ASIO_INIT_INPUTBUF, 0, ICEAPI_ASIO_ERR_CHANNEL},
        {ICEAPI_ASIO_INIT_OUTPUTBUF, 0, ICEAPI_ASIO_ERR_CHANNEL},
        {ICEAPI_ASIO_CLEARBUFFERS, 0, ICEAPI_ASIO_ERR_CHANNEL},
        {ICEAPI_ASIO_RELEASE, 0, ICEAPI_ASIO_ERR_ENGINE},
    };
    AsioSessionClient stranger, owner;
    ASSERT_TRUE(stranger.Open());
    // First with nobody holding the engine, then while another program holds it ready to start.
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held by another program" : "held by nobody");
        if (held) {
            OpenSession(owner, 192, {0, 1}, {0});
            ASSERT_EQ(owner.Send(ICEAPI_ASIO_PREPARE), 0u);
        }
        const ULONG rate = Hw().m_dwCurrentRate;
        for (const auto& r : requests) {
            BOOL ok = FALSE;
            EXPECT_EQ(stranger.Send(r.code, r.value, &ok), r.reply) << std::hex << r.code;
            EXPECT_TRUE(ok) << "the request itself succeeds";
        }
        // The engine's set-up: free to set while nobody holds the engine, the owner's alone once
        // held (the block size would clear its channels, the clock flag would lie about the card).
        Hw().m_dwClockSource = 1;
        EXPECT_EQ(stranger.Send(ICEAPI_ASIO_SETINTERNALCLOCK), held ? ICEAPI_ASIO_ERR_ENGINE : 1u);
        EXPECT_EQ(Hw().m_dwClockSource, held ? 1u : 0u);
        Hw().m_dwClockSource = 0;
        EXPECT_EQ(stranger.Send(ICEAPI_ASIO_SETBLOCKSIZE, 256), held ? ICEAPI_ASIO_ERR_BLOCKSIZE : 0u);
        EXPECT_EQ(Engine().GetBlockSize(), held ? 192u : 256u);
        EXPECT_EQ(DmaRunning() & kAsioDmaBits, 0) << "nothing started";
        EXPECT_EQ(Hw().m_dwCurrentRate, rate);
        EXPECT_EQ(Hw().m_bAsioActive, held ? 1 : 0);
        EXPECT_EQ(stranger.Send(ICEAPI_ASIO_ACQUIRE, 1), held ? ICEAPI_ASIO_ERR_ENGINE : 0u);
        if (!held) {
            EXPECT_EQ(stranger.Send(ICEAPI_ASIO_RELEASE), 0u);
        }
    }
    // The owner's engine is as it left it: it starts and runs its periods.
    StartSession(owner);
    owner.WaitForSwitches(3);
    ASSERT_EQ(owner.Stop(), 0u);
    ExpectOutputsCarryTheStream(192, {0, 1}, 3);
}

TEST_F(KernelAsioSessionTest, AnExchangeThatFailsItsChecksTouchesNoBuffer) {
    constexpr ULONG bs = 256;
    AsioSessionClient client, stranger;
    OpenSession(client, 192, kAllOutputs, {0, 1});
    // A new block size: the layout and the length the exchange expects follow it.
    ASSERT_EQ(client.Send(ICEAPI_ASIO_SETBLOCKSIZE, bs), 0u);
    for (ULONG k : kAllOutputs) ASSERT_EQ(client.Send(ICEAPI_ASIO_INIT_OUTPUTBUF, k), 0u);
    auto* block = static_cast<PULONG>(HeapAlloc(GetProcessHeap(), 0, IceApiSampleBlockBytes(bs)));
    auto* almost = static_cast<PUCHAR>(HeapAlloc(GetProcessHeap(), 0, IceApiSampleBlockBytes(bs) - 4));
    for (ULONG i = 0; i < 40 * bs; ++i) block[i] = 0xA5000000 + i;
    std::memcpy(almost, block, IceApiSampleBlockBytes(bs) - 4);
    static ULONG kernelBlock[40 * bs];
    ASSERT_TRUE(stranger.Open());

    const std::vector<ULONG> before(PlayBuffer(), PlayBuffer() + 16 * bs);
    const struct {
        const char* what;
        HANDLE device;
        void* block;
        DWORD length;
        DWORD error;  // 0: succeeds (and copies nothing)
    } cases[] = {
        {"the length of the block size before", client.Device(), block, 16 * 192, ERROR_INVALID_PARAMETER},
        {"a block one word short", client.Device(), almost, 16 * bs, ERROR_NOACCESS},
        {"a block in kernel memory", client.Device(), kernelBlock, 16 * bs, ERROR_NOACCESS},
        {"a program that does not hold the engine", stranger.Device(), block, 16 * bs, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BOOL ok = DeviceIoControl(c.device, ICEAPI_ASIO_EXCHANGEBUFFERS, c.block, c.length, nullptr, 64 * bs,
                                        nullptr, nullptr);
        EXPECT_EQ(ok, c.error == 0);
        if (!ok) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_TRUE(std::equal(before.begin(), before.end(), PlayBuffer())) << "the play buffer is untouched";
        for (ULONG i = 0; i < 40 * bs; ++i) ASSERT_EQ(block[i], 0xA5000000 + i) << "block word " << i;
    }
    // The whole block of the owner: outputs 0-7 of half 0 go frame by frame into the play half that
    // the idle engine's count does not point into.
    const ULONG n = Card().Peek(Bank::MultiTrack, 0x14, 2);
    const ULONG freeHalf = ((n == 0xFFFF ? 0 : n + 1) & ~7u) < 8 * bs ? 0 : 1;
    ASSERT_TRUE(DeviceIoControl(client.Device(), ICEAPI_ASIO_EXCHANGEBUFFERS, block, 16 * bs, nullptr, 64 * bs, nullptr,
                                nullptr));
    for (ULONG j = 0; j < bs; ++j)
        for (ULONG k = 0; k < 8; ++k)
            ASSERT_EQ(PlayBuffer()[8 * bs * freeHalf + 8 * j + k], block[20 * bs + 2 * bs * k + j]) << j << " " << k;
    EXPECT_EQ(PlayBuffer()[8 * bs * (1 - freeHalf)], 0u) << "the other half is untouched";
    HeapFree(GetProcessHeap(), 0, almost);
    HeapFree(GetProcessHeap(), 0, block);
}

TEST_F(KernelAsioSessionTest, ABlockSizeSetWhileNotHeldIsLaidOutForTheNextSession) {
    // A session at 512 frames, then the size set to 192 between sessions, before the next acquire.
    {
        AsioSessionClient first;
        OpenSession(first, 512, {0}, {});
    }
    AsioSessionClient setter;
    ASSERT_TRUE(setter.Open());
    ASSERT_EQ(setter.Send(ICEAPI_ASIO_SETBLOCKSIZE, 192), 0u);
    setter.CloseHandles();

    // The next program takes that size as it stands and plays on it.
    AsioSessionClient client;
    ASSERT_TRUE(client.Open());
    ASSERT_EQ(client.Send(ICEAPI_ASIO_ACQUIRE, 1), 0u);
    std::fill(PlayBuffer(), PlayBuffer() + 16 * 192, 0u);
    ASSERT_EQ(client.CreateBuffers(192, {0, 1}, {0}, /*setBlockSize=*/false), 0u);
    StartSession(client);
    client.WaitForSwitches(20);
    ASSERT_EQ(client.Stop(), 0u);
    ExpectOutputsCarryTheStream(192, {0, 1}, 20);
    ExpectInputsCarryTheRecording(client, {0});
}

// Dropping a running engine, by release or by an acquire of 0, stops its DMA first and completes
// the held wait; its busy flags go with it, so the card's rate can change again.
TEST_F(KernelAsioSessionTest, DroppingARunningEngineStopsItFirst) {
    for (ULONG code : {ICEAPI_ASIO_RELEASE, ICEAPI_ASIO_ACQUIRE}) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        AsioSessionClient client;
        OpenSession(client, 256, {0, 1}, {0});
        StartSession(client);
        client.WaitForSwitches(10);
        EXPECT_EQ(client.Stop(code, 0), 0u);
        EXPECT_EQ(client.LastWaitStatus(), STATUS_SUCCESS);
        EXPECT_EQ(client.Switches(), 10u);
        ExpectEngineFree();
        ICEAPI_REQUEST rate{};
        rate.CardNumber = 1;
        rate.SetFlag = 1;
        rate.Value = 32000;
        EXPECT_TRUE(DeviceIoControl(client.Device(), ICEAPI_SAMPLERATE, &rate, sizeof rate, &rate, sizeof rate, nullptr,
                                    nullptr));
        EXPECT_EQ(Hw().m_dwCurrentRate, 32000u);
    }
}

// A program that dies: its handles closed while its wait is held, or its buffer thread gone with
// the wait held and then its handles closed. Either way the engine is free again and the card's
// wave audio plays.
struct DeathCase {
    const char* name;
    ThreadEnd end;
};
void PrintTo(const DeathCase& c, std::ostream* out) { *out << c.name; }

class KernelAsioClientDeathTest : public KernelAsioSessionTest, public testing::WithParamInterface<DeathCase> {};

TEST_P(KernelAsioClientDeathTest, TheEngineIsReleasedAndWaveAudioPlaysAgain) {
    AsioSessionClient client;
    OpenSession(client, 192, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1});
    StartSession(client, GetParam().end);
    client.WaitForSwitches(40);
    if (GetParam().end == ThreadEnd::HoldingWait) {
        client.JoinThread();
        EXPECT_EQ(client.HeldWaitStatus(), STATUS_CANCELLED) << "the thread's end cancels its wait";
        // The program still holds the engine; periods pass with nobody waiting.
        SleepMs(20);
        EXPECT_EQ(DmaRunning() & kAsioDmaBits, kAsioDmaBits);
        EXPECT_EQ(Hw().m_bAsioActive, 1);
    }
    client.CloseHandles();
    EXPECT_EQ(client.Switches(), 40u);
    ExpectEngineFree();
    ExpectWavePlays();
}

INSTANTIATE_TEST_SUITE_P(Deaths, KernelAsioClientDeathTest,
                         testing::Values(DeathCase{"handles closed with the wait held", ThreadEnd::OnStop},
                                         DeathCase{"thread ended with the wait held", ThreadEnd::HoldingWait}),
                         [](const auto& info) { return info.index == 0 ? "HandlesClosed" : "ThreadEnded"; });

// A host that looks at the driver (init and exit: acquire and release, no start) while the card
// plays wave audio on the multichannel DMA: the stream plays on undisturbed.
TEST_F(KernelAsioSessionTest, AnEngineRefusedWhileAWaveStreamPlaysLeavesTheStreamAlone) {
    ExpectWavePlays([this] {
        for (ULONG drop : {ICEAPI_ASIO_RELEASE, ICEAPI_ASIO_STOP}) {
            AsioSessionClient probe;
            ASSERT_TRUE(probe.Open());
            EXPECT_EQ(probe.Send(ICEAPI_ASIO_ACQUIRE, 1), ICEAPI_ASIO_ERR_ENGINE) << "the stream holds the play engine";
            EXPECT_EQ(probe.Send(drop), ICEAPI_ASIO_ERR_ENGINE);
        }
        EXPECT_EQ(Hw().m_bAsioActive, 0);
        EXPECT_EQ(Hw().m_bPlayBusy, 1) << "the stream's busy flag stays";
    });
    ExpectEngineFree();
}

TEST_F(KernelAsioSessionTest, AnEngineTakenWithAnotherValueIsDroppedWithItsHandle) {
    AsioSessionClient client;
    ASSERT_TRUE(client.Open());
    ASSERT_EQ(client.Send(ICEAPI_ASIO_ACQUIRE, 2), 0u);
    EXPECT_EQ(client.Send(ICEAPI_ASIO_PREPARE), ICEAPI_ASIO_ERR_ENGINE) << "only 1 is a value the operations take";
    client.CloseHandles();
    ExpectEngineFree();
}

}  // namespace
}  // namespace asiotest
