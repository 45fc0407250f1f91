// The card's serial EEPROM behind the controller's EEPROM port (controller 0x10-0x13).
//
// Content (256 bytes): 0x00 subsystem id, high byte; 0x01 subsystem id, low byte; 0x02-0x03 the
// subsystem vendor id, high byte first; 0x04 the layout version (1); every other byte erased (0xFF).
//
// The port: writing device address 0xA0 starts a read of the byte address held in 0x11. The busy
// bit (status bit 0) then stays set for the next kBusyStatusReads reads of the status register, after
// which the data register holds the byte. Other device addresses start nothing. The data register
// is read-only here: the card never writes its EEPROM.
// Absent: reads complete with 0xFF (nobody drives the bus). Stuck: the busy bit never clears.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "card/device_fault.h"

namespace pf::card {

using EepromImage = std::array<std::uint8_t, 256>;

class Eeprom {
public:
    static constexpr unsigned kBusyStatusReads = 2;
    static constexpr std::uint16_t kSubsystemVendorId = 0x1D6E;

    struct ReadRecord {
        std::uint8_t address;
        std::uint8_t data;
        bool operator==(const ReadRecord&) const = default;
    };

    static EepromImage ImageFor(std::uint16_t subsystemId);

    explicit Eeprom(const EepromImage& image) : image_(image) {}
    void SetFault(DeviceFault fault) { fault_ = fault; }
    DeviceFault Fault() const { return fault_; }
    // Power-on: idle port, data register 0; the content stays.
    void PowerOn();

    void StartRead(std::uint8_t address);
    // One read of the status register: the busy bit, counting down the read in progress.
    bool ReadBusy();
    bool Busy() const { return fault_ == DeviceFault::Stuck || busyReads_ != 0; }
    std::uint8_t Data() const { return data_; }

    const EepromImage& Image() const { return image_; }
    const std::vector<ReadRecord>& Reads() const { return reads_; }
    void ClearReads() { reads_.clear(); }

private:
    void Complete();

    EepromImage image_;
    std::vector<ReadRecord> reads_;
    DeviceFault fault_ = DeviceFault::None;
    unsigned busyReads_ = 0;
    std::uint8_t address_ = 0;
    std::uint8_t data_ = 0;
};

}  // namespace pf::card
