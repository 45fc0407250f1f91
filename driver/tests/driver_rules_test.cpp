// The driver's own rules around its card table and control device: a fifth card gets no slot, the
// control device admits only the identities its descriptor names, and a card that goes away is
// quieted and leaves nothing behind.
#include "driver_fixture.h"
#include "pf/io_manager.h"

namespace drivertest {
namespace {

TEST(CardTableTest, AFifthCardGetsNoSlotAndNothingIsWrittenPastTheTable) {
    pf::Machine machine({});  // the table's locks are kernel mutexes: a machine must run
    InitCardTable();
    auto* fake = reinterpret_cast<IAdapterCore*>(std::uintptr_t(0x1000));
    for (ULONG i = 0; i < ICEAPI_MAX_CARDS; ++i) EXPECT_TRUE(EnterCard(fake + i));
    EXPECT_FALSE(EnterCard(fake + 4));
    EXPECT_EQ(g_Driver.CardCount, ICEAPI_MAX_CARDS);
    EXPECT_EQ(g_Driver.FirstCard, fake);
    // A card leaving takes its number with it; the others keep theirs, and the first card is the
    // lowest number left.
    RemoveCard(fake);
    EXPECT_EQ(CardFromNumber(1), nullptr);
    EXPECT_EQ(CardFromNumber(2), fake + 1);
    EXPECT_EQ(CardFromNumber(4), fake + 3);
    EXPECT_EQ(g_Driver.FirstCard, fake + 1);
    EXPECT_FALSE(EnterCard(fake + 5)) << "a number given once is not given again while cards are present";
    for (ULONG i = 1; i < ICEAPI_MAX_CARDS; ++i) RemoveCard(fake + i);
    EXPECT_EQ(g_Driver.CardCount, 0u);
    EXPECT_EQ(g_Driver.FirstCard, nullptr);
    // Once every card has left, the numbers start again from 1.
    EXPECT_TRUE(EnterCard(fake + 6));
    EXPECT_EQ(CardFromNumber(1), fake + 6);
    EXPECT_EQ(g_Driver.FirstCard, fake + 6);
    RemoveCard(fake + 6);
}

class DriverRulesTest : public DriverTest {};

TEST_F(DriverRulesTest, TheControlDeviceAdmitsTheIdentitiesItsDescriptorNames) {
    struct Case {
        pf::Caller caller;
        DWORD access;
        bool opens;
    } cases[] = {
        {pf::Caller::InteractiveUser, GENERIC_READ | GENERIC_WRITE, true},
        {pf::Caller::Administrator, GENERIC_ALL, true},
        {pf::Caller::System, GENERIC_ALL, true},
        {pf::Caller::InteractiveUser, GENERIC_ALL, false},
        {pf::Caller::Network, GENERIC_READ, false},
    };
    for (const Case& c : cases) {
        pf::SetProgramCaller(c.caller);
        HANDLE h = CreateFileA(ICEAPI_USER_NAME, c.access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << int(c.caller) << " " << std::hex << c.access;
        if (h == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        } else {
            CloseHandle(h);
        }
    }
    pf::SetProgramCaller(pf::Caller::InteractiveUser);
}

TEST_F(DriverRulesTest, ACardThatGoesAwayIsQuietedAndLeavesNoSlot) {
    pf::card::Card& card = machine.CardModel(0);
    card.Ports().Clear();
    machine.RemoveCardDevices();
    EXPECT_EQ(g_Driver.CardCount, 0u);
    EXPECT_EQ(g_Driver.FirstCard, nullptr);
    using pf::card::Bank;
    struct Quiet {
        Bank bank;
        std::uint32_t offset;
        std::uint32_t value;
    } quiet[] = {{Bank::MultiTrack, 0x03, 0xFF}, {Bank::MultiTrack, 0x18, 0x00}, {Bank::MultiTrack, 0x1A, 0xF7},
                 {Bank::Controller, 0x01, 0xFE}, {Bank::Controller, 0x02, 0xB0}};
    for (const Quiet& q : quiet) {
        auto writes = card.Ports().WritesTo(q.bank, q.offset);
        ASSERT_FALSE(writes.empty()) << std::hex << q.offset;
        EXPECT_EQ(writes.back(), q.value) << std::hex << q.offset;
    }
    // The unload that follows checks that no pool is left.
}

}  // namespace
}  // namespace drivertest
