/*
 * Models a serial EEPROM. StartRead latches an address, and the next kBusyStatusReads busy polls
 * report busy, the last of them loading the byte. A stuck fault keeps it busy for good, and an
 * absent one reads 0xFF.
 */
#include "card/eeprom.h"

namespace pf::card {

EepromImage Eeprom::ImageFor(std::uint16_t subsystemId) {
    EepromImage image;
    // Unset bytes read 0xFF; both IDs are stored high byte first.
    image.fill(0xFF);
    image[0] = static_cast<std::uint8_t>(subsystemId >> 8);
    image[1] = static_cast<std::uint8_t>(subsystemId);
    image[2] = static_cast<std::uint8_t>(kSubsystemVendorId >> 8);
    image[3] = static_cast<std::uint8_t>(kSubsystemVendorId);
    image[4] = 1;
    return image;
}

void Eeprom::PowerOn() {
    busyReads_ = 0;
    data_ = 0;
}

void Eeprom::StartRead(std::uint8_t address) {
    address_ = address;
    busyReads_ = kBusyStatusReads;
    if (busyReads_ == 0) Complete();
}

bool Eeprom::ReadBusy() {
    if (fault_ == DeviceFault::Stuck) return true;
    if (busyReads_ == 0) return false;
    if (--busyReads_ == 0) Complete();
    return true;
}

void Eeprom::Complete() {
    data_ = fault_ == DeviceFault::Absent ? 0xFF : image_[address_];
    reads_.push_back({address_, data_});
}

}  // namespace pf::card
