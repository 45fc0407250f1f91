// The control device's requests: every code's size rule and Information, the reply bytes of the
// card controls, the ASIO engine's replies and ownership, and the held requests.
#include <map>
#include <mutex>
#include <thread>

#include "adapter.h"
#include "driver_fixture.h"
#include "pf/execution_times.h"
#include "wave_miniport.h"

namespace drivertest {
namespace {

struct SizeRule {
    ULONG code;
    DWORD minIn;
    DWORD minOut;
    DWORD information;
};

// Every request answered in the dispatcher (the held waits and the direct exchange have tests of
// their own).
const SizeRule kSizeRules[] = {
    {ICEAPI_GETCARDS, 0, 20, 20},
    {ICEAPI_GETCARDINFO, 136, 136, 136},
    {ICEAPI_OUTVOLUME, 136, 136, 136},
    {ICEAPI_OUTMUTE, 136, 136, 136},
    {ICEAPI_FRONTJACK, 136, 136, 136},
    {ICEAPI_SPDIFCONFIG, 136, 136, 136},
    {ICEAPI_SPDIFSOURCE, 136, 136, 136},
    {ICEAPI_DIGINSOURCE, 136, 136, 136},
    {ICEAPI_CLOCKSOURCE, 136, 136, 136},
    {ICEAPI_GETPEAKMETERS, 136, 80, 80},
    {ICEAPI_SAMPLERATE, 136, 136, 136},
    {ICEAPI_GETEXTSAMPLERATE, 136, 136, 136},
    {ICEAPI_OUT0SOURCE, 136, 136, 136},
    {ICEAPI_SRLOCKED, 136, 136, 136},
    {ICEAPI_LINEINSOURCE, 136, 136, 136},
    {ICEAPI_AC97WRITE, 4, 0, 0},
    {ICEAPI_GETREMOTECMD, 136, 136, 136},
    {ICEAPI_SENSAURAENABLE, 136, 136, 136},
    {ICEAPI_ASIO_SETLATENCY, 136, 0, 0},
    {ICEAPI_ASIO_GETLATENCY, 0, 4, 4},
    {ICEAPI_ASIO_GETMAXBLOCKSIZE, 0, 4, 4},
    {ICEAPI_ASIO_ACQUIRE, 136, 4, 4},
    {ICEAPI_ASIO_PREPARE, 0, 4, 4},
    {ICEAPI_ASIO_OUTPUTREADY, 136, 4, 4},
    {ICEAPI_ASIO_START, 136, 4, 4},
    {ICEAPI_ASIO_STOP, 0, 4, 4},
    {ICEAPI_ASIO_CANSAMPLERATE, 136, 4, 4},
    {ICEAPI_ASIO_GETSAMPLERATE, 0, 4, 4},
    {ICEAPI_ASIO_SETBLOCKSIZE, 136, 4, 4},
    {ICEAPI_ASIO_INIT_INPUTBUF, 136, 4, 4},
    {ICEAPI_ASIO_INIT_OUTPUTBUF, 136, 4, 4},
    {ICEAPI_ASIO_CLEARBUFFERS, 0, 4, 4},
    {ICEAPI_ASIO_SETSAMPLERATE, 136, 4, 4},
    {ICEAPI_ASIO_SETINTERNALCLOCK, 0, 4, 4},
    {ICEAPI_ASIO_RELEASE, 0, 4, 4},
    {ICEAPI_ASIO_GETMINBLOCKSIZE, 0, 4, 4},
};

class ControlDeviceTest : public DriverTest {};

TEST_F(ControlDeviceTest, EveryRequestKeepsItsSizeRuleAndInformation) {
    HANDLE h = Open();
    for (const SizeRule& rule : kSizeRules) {
        SCOPED_TRACE(testing::Message() << std::hex << rule.code);
        // A get of card 1, or an ASIO value every engine request accepts (a buffer size of the table).
        ICEAPI_REQUEST in = Request(1, 0, 1, 1024);
        UCHAR out[sizeof(ICEAPI_REQUEST)];
        DWORD bytes = 99;
        if (rule.minIn) {
            EXPECT_FALSE(Send(h, rule.code, &in, rule.minIn - 1, out, sizeof out, &bytes));
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        }
        if (rule.minOut) {
            EXPECT_FALSE(Send(h, rule.code, &in, sizeof in, out, rule.minOut - 1, &bytes));
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        }
        bytes = 99;
        EXPECT_TRUE(Send(h, rule.code, &in, rule.minIn ? rule.minIn : 0, out, rule.minOut, &bytes));
        EXPECT_EQ(bytes, rule.information);
    }
    // A code without a row.
    UCHAR out[136];
    EXPECT_FALSE(Send(h, IceApiBuffered(0x83F), nullptr, 0, out, sizeof out));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
    CloseHandle(h);
}

TEST_F(ControlDeviceTest, GetsChangeOnlyTheirValueBytes) {
    HANDLE h = Open();
    struct Case {
        ULONG code;
        ULONG selector;
        int valueBytes;   // bytes from offset 16 the reply may change
        ULONG expected;   // the value they hold
    } cases[] = {
        {ICEAPI_OUTMUTE, 1, 1, 0},            // front left not muted
        {ICEAPI_GETREMOTECMD, 0, 1, 0},
        {ICEAPI_OUTVOLUME, 0x40001, 2, 127},  // master left, no attenuation
        {ICEAPI_GETCARDINFO, 0, 2, SSID_LUMO},
        {ICEAPI_SAMPLERATE, 0, 4, 44100},
        {ICEAPI_SPDIFSOURCE, 0, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        ICEAPI_REQUEST sent = Request(1, 0, c.selector, 0xEEEEEEEE);
        ICEAPI_REQUEST reply = CardRequest(h, c.code, 1, 0, c.selector, 0xEEEEEEEE);
        const auto* a = reinterpret_cast<const UCHAR*>(&sent);
        const auto* b = reinterpret_cast<const UCHAR*>(&reply);
        for (size_t i = 0; i < sizeof sent; ++i) {
            const bool valueByte = i >= 16 && i < 16 + size_t(c.valueBytes);
            if (!valueByte) {
                EXPECT_EQ(a[i], b[i]) << "byte " << i;
            }
        }
        ULONG value = 0;
        std::memcpy(&value, b + 16, size_t(c.valueBytes));
        EXPECT_EQ(value, c.expected);
    }
    CloseHandle(h);
}

TEST_F(ControlDeviceTest, SetsReachTheCardAndTheSettings) {
    HANDLE h = Open();
    BOOL ok;
    CardRequest(h, ICEAPI_SAMPLERATE, 1, 1, 0, 48000, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CardRequest(h, ICEAPI_SAMPLERATE, 1, 0, 0, 0).Value, 48000u);
    CCardHardware* hw = CardFromNumber(1)->GetHardware();
    EXPECT_EQ(hw->m_dwDefaultRate, 48000u);
    CardRequest(h, ICEAPI_SAMPLERATE, 1, 1, 0, 12345, &ok);  // not a rate of the card
    EXPECT_FALSE(ok);
    EXPECT_EQ(hw->m_dwDefaultRate, 48000u);

    // The external rate answers a set as a get.
    EXPECT_EQ(CardRequest(h, ICEAPI_GETEXTSAMPLERATE, 1, 1, 0, 777).Value, hw->m_dwExternalRate);

    // The 3D-filter switch is a setting that waits for the next start.
    CardRequest(h, ICEAPI_SENSAURAENABLE, 1, 1, 0, 1, &ok);
    EXPECT_EQ(CardRequest(h, ICEAPI_SENSAURAENABLE, 1, 0, 0, 0).Value, 1u);

    // The AC'97 write reports success after it wrote.
    ULONG word = (0x02u << 16) | 0x0808;
    EXPECT_TRUE(Send(h, ICEAPI_AC97WRITE, &word, sizeof word, nullptr, 0));

    // A selector outside the level tables is refused (pairs 0-5, side bits 1-3).
    for (ULONG selector : {0x60001u, 0x40000u, 0x10004u, 0xFFFF0003u}) {
        for (ULONG code : {ICEAPI_OUTVOLUME, ICEAPI_OUTMUTE}) {
            CardRequest(h, code, 1, 1, selector, 5, &ok);
            EXPECT_FALSE(ok) << std::hex << selector;
        }
    }
    EXPECT_EQ(CardRequest(h, ICEAPI_OUTVOLUME, 1, 0, 0x40001, 0).Value & 0xFFFF, 127u);

    // A card number outside the list touches nothing.
    for (ULONG card : {0u, 2u, 5u, 0xFFFFFFFFu}) {
        CardRequest(h, ICEAPI_FRONTJACK, card, 1, 0, 1, &ok);
        EXPECT_FALSE(ok) << card;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    CloseHandle(h);
}

// A set outside its control's range is refused, and neither the driver's value nor the card changes
// (nor is there anything new to save).
TEST_F(ControlDeviceTest, SetsOutsideTheControlsRangeAreRefused) {
    HANDLE h = Open();
    auto* adapter = static_cast<CAdapterCore*>(CardFromNumber(1));
    struct Case {
        ULONG code;
        ULONG selector;
        ULONG value;
    } cases[] = {
        {ICEAPI_FRONTJACK, 0, 0xFFFFFFFF}, {ICEAPI_FRONTJACK, 0, 2},       {ICEAPI_SPDIFSOURCE, 0, 3},
        {ICEAPI_DIGINSOURCE, 0, 4},        {ICEAPI_LINEINSOURCE, 0, 4},    {ICEAPI_SRLOCKED, 0, 2},
        {ICEAPI_OUTMUTE, 0x40003, 2},      {ICEAPI_OUTMUTE, 1, 0xFF},      {ICEAPI_SPDIFCONFIG, 0, 0xFFFFFFFF},
        {ICEAPI_SPDIFCONFIG, 0, 0x20000},  {ICEAPI_SPDIFCONFIG, 0, 0x1000},
    };
    auto& card = machine.CardModel(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " value " << c.value);
        const ULONG before = CardRequest(h, c.code, 1, 0, c.selector, 0).Value;
        const ULONG status = card.Peek(pf::card::Bank::MultiTrack, 0x3C, 2);
        adapter->SaveSettings();
        BOOL ok;
        CardRequest(h, c.code, 1, 1, c.selector, c.value, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(CardRequest(h, c.code, 1, 0, c.selector, 0).Value, before);
        EXPECT_EQ(card.Peek(pf::card::Bank::MultiTrack, 0x3C, 2), status);
        EXPECT_FALSE(adapter->SettingsChanged());
    }
    // The values of the range are taken.
    for (const Case& c : {Case{ICEAPI_FRONTJACK, 0, 1}, Case{ICEAPI_LINEINSOURCE, 0, 3}, Case{ICEAPI_SPDIFCONFIG, 0, 0x10FFF}}) {
        BOOL ok;
        CardRequest(h, c.code, 1, 1, c.selector, c.value, &ok);
        EXPECT_TRUE(ok) << std::hex << c.code;
        EXPECT_EQ(CardRequest(h, c.code, 1, 0, c.selector, 0).Value, c.value);
    }
    CloseHandle(h);
}

// The card's S/PDIF channel-status word holds the configuration the driver reports, whatever was
// set before it.
TEST_F(ControlDeviceTest, TheSpdifStatusWordFollowsEachConfiguration) {
    CCardHardware* hw = CardFromNumber(1)->GetHardware();
    auto& card = machine.CardModel(0);
    hw->SetSpdifConfig(0xFFFFFFFF);  // as an unchecked restore once set it
    hw->SetSpdifConfig(0);
    EXPECT_EQ(hw->m_dwSpdifConfig, 0u);
    EXPECT_EQ(card.Peek(pf::card::Bank::MultiTrack, 0x3C, 2), 0u);
    hw->SetSpdifConfig(0x10005);
    hw->SetSpdifConfig(0x10002);
    EXPECT_EQ(card.Peek(pf::card::Bank::MultiTrack, 0x3C, 2), 0x0002u);
}

// Both ways back to the internal clock program the card with the rate the driver reports, which the
// external clock's measurement set meanwhile.
TEST_F(ControlDeviceTest, BackToTheInternalClockTheCardRunsAtTheReportedRate) {
    HANDLE h = Open();
    CCardHardware* hw = CardFromNumber(1)->GetHardware();
    auto& card = machine.CardModel(0);
    for (bool asio : {false, true}) {
        SCOPED_TRACE(asio ? "ICEAPI_ASIO_SETINTERNALCLOCK" : "ICEAPI_CLOCKSOURCE");
        BOOL ok;
        CardRequest(h, ICEAPI_SAMPLERATE, 1, 1, 0, 44100, &ok);
        ASSERT_TRUE(ok);
        CardRequest(h, ICEAPI_CLOCKSOURCE, 1, 1, 0, 1, &ok);
        hw->m_dwExternalRate = hw->m_dwCurrentRate = 48000;  // as the measurement leaves them
        if (asio) EXPECT_EQ(AsioRequest(h, ICEAPI_ASIO_SETINTERNALCLOCK), 1u);
        else CardRequest(h, ICEAPI_CLOCKSOURCE, 1, 1, 0, 0, &ok);
        EXPECT_EQ(CardRequest(h, ICEAPI_CLOCKSOURCE, 1, 0, 0, 0).Value, 0u);
        EXPECT_EQ(CardRequest(h, ICEAPI_SAMPLERATE, 1, 0, 0, 0).Value, 48000u);
        EXPECT_EQ(AsioRequest(h, ICEAPI_ASIO_GETSAMPLERATE), 48000u);
        EXPECT_EQ(card.Peek(pf::card::Bank::MultiTrack, 0x01, 1), 0u);
        EXPECT_EQ(card.SampleRate(), 48000u);
    }
    CloseHandle(h);
}

// Every stretch at DISPATCH_LEVEL or above that ends in the thread that made the watch while it
// lives, of any module: a request's own (the interrupt routine and the DPCs run in threads of
// their own, which the driver's figures below cover).
class StretchWatch {
public:
    StretchWatch() : thread_(std::this_thread::get_id()) {
        pf::SetExecutionObserver([this](pf::ExecutionKind kind, const std::string& driver, LONGLONG ticks) {
            if (kind != pf::ExecutionKind::Elevated || std::this_thread::get_id() != thread_) return;
            std::lock_guard lk(lock_);
            ++stretches_[driver];
            if (ticks > longest_) longest_ = ticks, longestBy_ = driver;
        });
    }
    ~StretchWatch() { pf::SetExecutionObserver(nullptr); }
    // The longest since the last call, with its module, and starts over.
    std::pair<LONGLONG, std::string> TakeLongest() {
        std::lock_guard lk(lock_);
        auto longest = std::make_pair(longest_, longestBy_);
        longest_ = 0;
        longestBy_.clear();
        return longest;
    }
    unsigned Stretches(const std::string& driver) {
        std::lock_guard lk(lock_);
        return stretches_[driver];
    }

private:
    const std::thread::id thread_;
    std::mutex lock_;
    LONGLONG longest_ = 0;
    std::string longestBy_;
    std::map<std::string, unsigned> stretches_;
};

// The control path holds no spin lock and raises no IRQL for longer than its register accesses:
// the requests that run the bit-banged buses (a line-input source set is two I/O-expander updates
// and a codec frame, a digital-input source set a receiver frame, a master level eight codec
// frames, the AC'97 write a latch sequence with 10 us steps) shift their bits at PASSIVE_LEVEL,
// so no stretch of any module outlasts a single half-bit stall while they run. The driver's
// figures, as the layer reports them, stay under 500 us of machine time.
TEST_F(ControlDeviceTest, ControlRequestsKeepTheDriverBelowDispatchLevelButBriefly) {
    HANDLE h = Open();
    pf::ResetExecutionTimes();
    StretchWatch watch;
    struct Set {
        ULONG code;
        ULONG selector;
        ULONG value;
    };
    const Set sets[] = {
        {ICEAPI_LINEINSOURCE, 0, 0}, {ICEAPI_LINEINSOURCE, 0, 1}, {ICEAPI_LINEINSOURCE, 0, 2},
        {ICEAPI_LINEINSOURCE, 0, 3}, {ICEAPI_DIGINSOURCE, 0, 2},  {ICEAPI_DIGINSOURCE, 0, 0},
        {ICEAPI_OUTVOLUME, 0x40003, 90}, {ICEAPI_OUTMUTE, 0x40003, 1}, {ICEAPI_OUTVOLUME, 0x50003, 20},
        {ICEAPI_FRONTJACK, 0, 1},   {ICEAPI_SPDIFSOURCE, 0, 1},  {ICEAPI_OUT0SOURCE, 0, 2},
        {ICEAPI_SAMPLERATE, 0, 96000},
    };
    constexpr LONGLONG kHalfBit = 30;  // 3 us, in 100 ns units
    for (const Set& set : sets) {
        SCOPED_TRACE(testing::Message() << std::hex << set.code << " " << set.selector << std::dec << " " << set.value);
        BOOL ok;
        CardRequest(h, set.code, 1, 1, set.selector, set.value, &ok);
        EXPECT_TRUE(ok);
        const auto [ticks, by] = watch.TakeLongest();
        EXPECT_LT(ticks, kHalfBit) << "in " << by;
    }
    EXPECT_EQ(machine.CardModel(0).SampleRate(), 96000u);
    ULONG word = (0x10u << 16) | 0x0404;
    Send(h, ICEAPI_AC97WRITE, &word, sizeof word, nullptr, 0);
    EXPECT_EQ(machine.CardModel(0).Ac97().Register(0x10), 0x0404u);
    EXPECT_LT(watch.TakeLongest().first, kHalfBit) << "the AC'97 write";
    Sleep(300);  // a poll-thread turn with its save
    const std::string self = pf::DriverOfCode(reinterpret_cast<const void*>(&DispatchDeviceControl));
    EXPECT_GT(watch.Stretches(self), 0u) << "the driver's own spin locks were measured";
    const pf::DriverExecutionTimes driver = pf::ExecutionTimesOf(self);
    EXPECT_LT(driver.longestElevated, 5000) << "100 ns units";
    EXPECT_LT(driver.longestIsr, 5000);
    EXPECT_LT(driver.longestDpc, 5000);
    CloseHandle(h);
}

// Every selector of the level and mute requests (pairs 0-5, sides 1-3) reaches its codec
// registers: its channels' registers, all eight channels for the master pair, the raw ADC gain
// registers for pair 5.
TEST_F(ControlDeviceTest, EveryLevelAndMuteSelectorReachesItsCodecRegisters) {
    HANDLE h = Open();
    pf::card::DacCodec& codec = machine.CardModel(0).Dac();
    constexpr UCHAR kLevel = 20;
    for (ULONG pair = 0; pair <= 5; ++pair) {
        for (ULONG sides = 1; sides <= 3; ++sides) {
            const ULONG selector = (pair << 16) | sides;
            SCOPED_TRACE(testing::Message() << "selector 0x" << std::hex << selector);
            std::vector<std::pair<unsigned, unsigned>> level, mute;
            if (pair == 4) {
                // The left master level enters every channel; the right one none of them.
                for (unsigned r = 0; r < 8; ++r) level.emplace_back(r, (sides & 1) ? 0x180 + kLevel : 0x1FF);
                for (unsigned r = 0; r < 8; ++r) mute.emplace_back(r, 0x100);
            } else {
                for (unsigned side = 0; side < 2; ++side) {
                    if (!(sides & (1u << side))) continue;
                    const unsigned reg = pair == 5 ? 25 + side : 2 * pair + side;
                    level.emplace_back(reg, pair == 5 ? kLevel : 0x180 + kLevel);
                    mute.emplace_back(reg, pair == 5 ? 0x20 | kLevel : 0x100);  // pair 5: mute bit and raw level
                }
            }
            // Levels as they were before, side by side, for the next selector.
            ULONG before[2];
            for (unsigned side = 0; side < 2; ++side)
                before[side] = CardRequest(h, ICEAPI_OUTVOLUME, 1, 0, (pair << 16) | (1u << side), 0).Value & 0xFF;
            struct Step {
                ULONG code, value;
                const std::vector<std::pair<unsigned, unsigned>>& expected;
            };
            BOOL ok = FALSE;
            for (const Step& step : {Step{ICEAPI_OUTVOLUME, kLevel, level}, Step{ICEAPI_OUTMUTE, 1, mute}}) {
                codec.ClearWrites();
                CardRequest(h, step.code, 1, 1, selector, step.value, &ok);
                EXPECT_TRUE(ok);
                std::vector<std::pair<unsigned, unsigned>> writes;
                for (const auto& w : codec.Writes()) writes.emplace_back(w.reg, w.value);
                EXPECT_EQ(writes, step.expected) << (step.code == ICEAPI_OUTVOLUME ? "level" : "mute");
            }
            CardRequest(h, ICEAPI_OUTMUTE, 1, 1, selector, 0, &ok);
            for (unsigned side = 0; side < 2; ++side)
                CardRequest(h, ICEAPI_OUTVOLUME, 1, 1, (pair << 16) | (1u << side), before[side], &ok);
        }
    }
    CloseHandle(h);
}

TEST_F(ControlDeviceTest, BufferSizeListIsCutToTheOutputBuffer) {
    HANDLE h = Open();
    struct Case {
        DWORD outBytes;
        DWORD information;
    } cases[] = {{48, 48}, {16, 16}, {64, 48}, {3, 0}};
    for (const Case& c : cases) {
        ULONG sizes[16];
        std::memset(sizes, 0xEE, sizeof sizes);
        DWORD bytes = 99;
        ASSERT_TRUE(Send(h, ICEAPI_ASIO_GETLATENCYLIST, nullptr, 0, sizes, c.outBytes, &bytes));
        EXPECT_EQ(bytes, c.information);
        for (DWORD i = 0; i < c.information / 4; ++i) EXPECT_EQ(sizes[i], AsioBufferSizes[i]);
        EXPECT_EQ(sizes[c.information / 4], 0xEEEEEEEEu);
    }
    EXPECT_EQ(AsioRequest(h, ICEAPI_ASIO_GETMINBLOCKSIZE), 192u);
    EXPECT_EQ(AsioRequest(h, ICEAPI_ASIO_GETLATENCY), 1024u);  // unset reads as 1024
    ICEAPI_REQUEST set = Request(0, 0, 0, 512);
    EXPECT_TRUE(Send(h, ICEAPI_ASIO_SETLATENCY, &set, sizeof set, nullptr, 0));
    EXPECT_EQ(AsioRequest(h, ICEAPI_ASIO_GETLATENCY), 512u);
    set.Value = 500;  // not in the table
    EXPECT_FALSE(Send(h, ICEAPI_ASIO_SETLATENCY, &set, sizeof set, nullptr, 0));
    EXPECT_EQ(AsioRequest(h, ICEAPI_ASIO_GETLATENCY), 512u);
    CloseHandle(h);
}

TEST_F(ControlDeviceTest, TheAsioEngineBelongsToTheHandleThatAcquiredIt) {
    HANDLE a = Open(), b = Open();
    EXPECT_EQ(AsioRequest(a, ICEAPI_ASIO_PREPARE), ICEAPI_ASIO_ERR_ENGINE);  // before acquiring
    EXPECT_EQ(AsioRequest(a, ICEAPI_ASIO_ACQUIRE, 1), 0u);
    EXPECT_TRUE(CardFromNumber(1)->GetHardware()->m_bAsioActive);
    EXPECT_EQ(AsioRequest(a, ICEAPI_ASIO_PREPARE), 0u);
    EXPECT_EQ(AsioRequest(a, ICEAPI_ASIO_INIT_OUTPUTBUF, 7), 0u);
    EXPECT_EQ(AsioRequest(a, ICEAPI_ASIO_INIT_OUTPUTBUF, 8), ICEAPI_ASIO_ERR_CHANNEL);
    // Another handle neither uses nor takes nor drops it.
    EXPECT_EQ(AsioRequest(b, ICEAPI_ASIO_PREPARE), ICEAPI_ASIO_ERR_ENGINE);
    EXPECT_EQ(AsioRequest(b, ICEAPI_ASIO_INIT_INPUTBUF, 0), ICEAPI_ASIO_ERR_CHANNEL);
    EXPECT_EQ(AsioRequest(b, ICEAPI_ASIO_ACQUIRE, 1), ICEAPI_ASIO_ERR_ENGINE);
    EXPECT_EQ(AsioRequest(b, ICEAPI_ASIO_RELEASE), ICEAPI_ASIO_ERR_ENGINE);
    // Refusals of the operation itself travel in the reply word too.
    EXPECT_EQ(AsioRequest(a, ICEAPI_ASIO_CANSAMPLERATE, 64000), ICEAPI_ASIO_ERR_SAMPLERATE);
    EXPECT_EQ(AsioRequest(a, ICEAPI_ASIO_CANSAMPLERATE, 48000), 0u);
    EXPECT_EQ(AsioRequest(a, ICEAPI_ASIO_SETBLOCKSIZE, 0), ICEAPI_ASIO_ERR_BLOCKSIZE);
    EXPECT_EQ(AsioRequest(a, ICEAPI_ASIO_SETINTERNALCLOCK), 1u);
    EXPECT_EQ(AsioRequest(a, ICEAPI_ASIO_GETSAMPLERATE), 44100u);

    // Closing the owner's handle releases the engine; then the other handle may acquire it.
    CloseHandle(a);
    EXPECT_FALSE(CardFromNumber(1)->GetHardware()->m_bAsioActive);
    EXPECT_EQ(AsioRequest(b, ICEAPI_ASIO_ACQUIRE, 1), 0u);
    EXPECT_EQ(AsioRequest(b, ICEAPI_ASIO_RELEASE), 0u);
    CloseHandle(b);
}

TEST_F(ControlDeviceTest, ExchangeChecksItsLengthAndRange) {
    HANDLE h = Open();
    auto* block = static_cast<UCHAR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 160 * 192));
    // Not acquired: nothing to exchange, the request succeeds.
    EXPECT_TRUE(Send(h, ICEAPI_ASIO_EXCHANGEBUFFERS, block, 16 * 192, nullptr, 64 * 192));
    // Acquired with no block size laid out: any length is refused.
    EXPECT_EQ(AsioRequest(h, ICEAPI_ASIO_ACQUIRE, 1), 0u);
    EXPECT_FALSE(Send(h, ICEAPI_ASIO_EXCHANGEBUFFERS, block, 16 * 192, nullptr, 64 * 192));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    HeapFree(GetProcessHeap(), 0, block);
    CloseHandle(h);
}

// The exchange with the driver's own wave miniport, whose DMA buffers give the engine its blocks.
class ExchangeTest : public DriverTest {
protected:
    void ChooseFactories() override {
        UseTestFactories();
        g_Factories.CreateWaveMiniport = CreateWaveMiniport;
    }
};

TEST_F(ExchangeTest, TheExchangeChecksItsLengthAndTheWholeBlock) {
    constexpr ULONG bs = 192;
    HANDLE h = Open();
    ASSERT_EQ(AsioRequest(h, ICEAPI_ASIO_ACQUIRE, 1), 0u);
    ASSERT_EQ(AsioRequest(h, ICEAPI_ASIO_SETBLOCKSIZE, bs), 0u);
    auto* block = static_cast<UCHAR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, IceApiSampleBlockBytes(bs)));
    auto* shortBlock = static_cast<UCHAR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 100 * bs));
    static UCHAR notUserMemory[160 * bs];
    struct Case {
        const char* what;
        void* block;
        DWORD length;
        DWORD error;  // 0: succeeds
    } cases[] = {
        {"the whole block", block, 16 * bs, 0},
        {"a length that is not 16 * bs", block, 16 * bs - 4, ERROR_INVALID_PARAMETER},
        {"a block shorter than 160 * bs", shortBlock, 16 * bs, ERROR_NOACCESS},
        {"memory that is not the program's", notUserMemory, 16 * bs, ERROR_NOACCESS},
        {"no block", nullptr, 16 * bs, ERROR_NOACCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BOOL ok = Send(h, ICEAPI_ASIO_EXCHANGEBUFFERS, c.block, c.length, nullptr, 64 * bs);
        EXPECT_EQ(ok, c.error == 0);
        if (!ok) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    AsioRequest(h, ICEAPI_ASIO_RELEASE);
    HeapFree(GetProcessHeap(), 0, shortBlock);
    HeapFree(GetProcessHeap(), 0, block);
    CloseHandle(h);
}

// --- Held requests ---

struct HeldWait {
    HANDLE file;
    OVERLAPPED ov{};
    HeldWait(HANDLE f) : file(f) { ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    ~HeldWait() { CloseHandle(ov.hEvent); }
    BOOL Issue(ULONG code) { return DeviceIoControl(file, code, nullptr, 0, nullptr, 0, nullptr, &ov); }
    NTSTATUS Result() {
        DWORD bytes;
        GetOverlappedResult(file, &ov, &bytes, TRUE);
        return NTSTATUS(ov.Internal);
    }
};

class HeldRequestTest : public DriverTest {
protected:
    HeldRequestTest() : DriverTest({SSID_TESSALY}) {}
};

TEST_F(HeldRequestTest, ASecondWaitCancelsBoth) {
    HANDLE h = Open(FILE_FLAG_OVERLAPPED);
    for (ULONG code : {ICEAPI_WAITREMOTECMD, ICEAPI_ASIO_WAITBUFFERSWITCH}) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        HeldWait first(h), second(h);
        EXPECT_FALSE(first.Issue(code));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
        EXPECT_FALSE(second.Issue(code));
        EXPECT_EQ(first.Result(), STATUS_CANCELLED);
        EXPECT_EQ(second.Result(), STATUS_CANCELLED);
    }
    CloseHandle(h);
}

TEST_F(HeldRequestTest, TheEndOfTheSendingThreadCancelsItsWait) {
    HANDLE h = Open(FILE_FLAG_OVERLAPPED);
    auto* wait = new HeldWait(h);
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        static_cast<HeldWait*>(p)->Issue(ICEAPI_WAITREMOTECMD);
        return 0;
    }, wait, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    EXPECT_EQ(NTSTATUS(wait->ov.Internal), STATUS_CANCELLED);
    EXPECT_EQ(g_Driver.HeldRemoteWait, nullptr);
    // The slot is free again: a new wait pends.
    HeldWait next(h);
    EXPECT_FALSE(next.Issue(ICEAPI_WAITREMOTECMD));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_IO_PENDING));
    CancelIo(h);
    EXPECT_EQ(next.Result(), STATUS_CANCELLED);
    delete wait;
    CloseHandle(thread);
    CloseHandle(h);
}

TEST_F(HeldRequestTest, ARemoteEventCompletesTheWaitAndTheByteCanBeRead) {
    HANDLE h = Open(FILE_FLAG_OVERLAPPED), sync = Open();
    HeldWait wait(h);
    EXPECT_FALSE(wait.Issue(ICEAPI_WAITREMOTECMD));
    machine.CardModel(0).InjectRemoteCommand(0x42);
    EXPECT_EQ(wait.Result(), STATUS_SUCCESS);
    EXPECT_EQ(CardRequest(sync, ICEAPI_GETREMOTECMD, 1, 0, 0, 0).Value & 0xFF, 0x42u);
    CloseHandle(sync);
    CloseHandle(h);
}

// Remote events racing CancelIo: every wait ends exactly once, completed or cancelled.
TEST_F(HeldRequestTest, EventCompletionRacingCancellationEndsEachWaitOnce) {
    HANDLE h = Open(FILE_FLAG_OVERLAPPED);
    int completed = 0, cancelled = 0;
    for (int round = 0; round < 100; ++round) {
        HeldWait wait(h);
        wait.Issue(ICEAPI_WAITREMOTECMD);
        machine.CardModel(0).InjectRemoteCommand(UCHAR(round));
        if (round % 2) CancelIo(h);
        NTSTATUS status = wait.Result();
        if (status == STATUS_SUCCESS) ++completed;
        else if (status == STATUS_CANCELLED) ++cancelled;
    }
    EXPECT_EQ(completed + cancelled, 100);
    EXPECT_GT(completed, 0);
    CloseHandle(h);
}

}  // namespace
}  // namespace drivertest
