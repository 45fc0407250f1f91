// The card's DMA on the machine's bus: a cycle to an address that no memory maps is a bus fault
// that stops the machine, naming the card and the address.
#include <gtest/gtest.h>

#include "card/registers.h"
#include "pf/machine.h"
#include "windows.h"

namespace {

namespace mt = pf::card::mt;
using pf::card::Bank;

TEST(CardBusTest, ADmaEngineOnAnAddressNothingMapsIsABusFault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            pf::MachineOptions options;
            options.cards.resize(1);
            pf::Machine machine(options);
            pf::card::Card& card = machine.CardModel(0);
            // A play buffer at 15 MB, which no driver allocated.
            card.Write(Bank::MultiTrack, mt::kPlayAddress, 4, 0x00F00000);
            card.Write(Bank::MultiTrack, mt::kPlaySize, 2, 0x00FF);
            card.Write(Bank::MultiTrack, mt::kPlayPeriod, 2, 0x007F);
            card.Write(Bank::MultiTrack, mt::kDmaStart, 1, mt::kDmaPlay);
            Sleep(20);
        },
        "bus fault: the card in slot 0 read bus address 0xF00000 by DMA, which no memory maps");
}

}  // namespace
