// The EEPROM port and the edition id it yields.
#include <gtest/gtest.h>

#include "board_driver.h"

namespace pf::card::test {
namespace {

// Returns nullopt if either read times out on a busy port; otherwise byte 0 is the high byte. An
// absent EEPROM gives 0xFFFF here, as BrokenEeprom expects.
std::optional<std::uint16_t> ReadEditionId(BoardDriver& driver) {
    const auto high = driver.ReadEeprom(0);
    const auto low = driver.ReadEeprom(1);
    if (!high || !low) return std::nullopt;
    return static_cast<std::uint16_t>(*high << 8 | *low);
}

TEST(CardEeprom, EditionIdIsTheFirstTwoBytesHighFirst) {
    for (Edition edition : {Edition::Dravo, Edition::Lumo, Edition::Tessaly}) {
        Card card({.edition = edition});
        BoardDriver driver(card);
        EXPECT_EQ(ReadEditionId(driver), static_cast<std::uint16_t>(edition));
        EXPECT_EQ(card.SubsystemId(), static_cast<std::uint16_t>(edition));
        EXPECT_EQ(card.SubsystemVendorId(), 0x1D6E);
        // The ROM should log exactly two reads: address 0 returning 0x5A, then address 1 returning
        // the edition's low byte.
        EXPECT_EQ(card.Rom().Reads(), (std::vector<Eeprom::ReadRecord>{{0, 0x5A}, {1, static_cast<std::uint8_t>(edition)}}));
    }
}

TEST(CardEeprom, BusyBitCoversTheRead) {
    EepromImage image{};
    image[0x37] = 0xC3;
    Card card({.eepromImage = image});
    card.Write(Bank::Controller, ctl::kEepromAddress, 1, 0x37);
    // 0xA2 is not the read command, so no read starts and the status reads 0, not busy.
    card.Write(Bank::Controller, ctl::kEepromDevice, 1, 0xA2);  // not a read
    EXPECT_EQ(card.Read(Bank::Controller, ctl::kEepromStatus, 1), 0u);

    // Both registers in one access: the read takes the byte address the access wrote.
    card.Write(Bank::Controller, ctl::kEepromDevice, 2, 0x37A0);
    std::vector<std::uint32_t> status;
    for (int i = 0; i < 4; ++i) status.push_back(card.Read(Bank::Controller, ctl::kEepromStatus, 1));
    // The busy bit stays set for two status reads and is clear from the third; only then is the
    // data valid.
    EXPECT_EQ(status, (std::vector<std::uint32_t>{1, 1, 0, 0}));
    EXPECT_EQ(card.Read(Bank::Controller, ctl::kEepromData, 1), 0xC3u);
}

TEST(CardEeprom, BrokenEeprom) {
    Card absent({.eeprom = DeviceFault::Absent});
    BoardDriver a(absent);
    EXPECT_EQ(ReadEditionId(a), 0xFFFF);
    EXPECT_EQ(absent.SubsystemId(), 0xFFFF);

    Card stuck({.eeprom = DeviceFault::Stuck});
    BoardDriver s(stuck);
    // With a stuck port, the busy bit never clears, so ReadEeprom gives nullopt after its bounded
    // polls.
    EXPECT_EQ(s.ReadEeprom(0), std::nullopt);
}

}  // namespace
}  // namespace pf::card::test
