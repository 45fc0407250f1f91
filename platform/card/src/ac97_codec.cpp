/*
 * Models the AC'97 codec's register file: power-on defaults, a reset line whose falling edge
 * reloads them, and register writes that are logged and then stored, or reload the defaults when
 * they target the reset register.
 */
#include "card/ac97_codec.h"

namespace pf::card {

void Ac97Codec::PowerOn() {
    regs_.fill(0);
    // Register numbers are byte addresses of 16-bit registers, so reg / 2 indexes the word array;
    // for example register 0x02 lands in regs_[1].
    auto set = [this](std::uint8_t reg, std::uint16_t value) { regs_[reg / 2] = value; };
    set(ac97::kMasterVolume, 0x8000);
    set(ac97::kHeadphoneVolume, 0x8000);
    set(ac97::kMonoVolume, 0x8000);
    set(ac97::kPhoneVolume, 0x8008);
    set(ac97::kMicVolume, 0x8008);
    set(ac97::kLineInVolume, 0x8808);
    set(ac97::kCdVolume, 0x8808);
    set(ac97::kVideoVolume, 0x8808);
    set(ac97::kAuxVolume, 0x8808);
    set(ac97::kPcmOutVolume, 0x8808);
    set(ac97::kRecordGain, 0x8000);
    set(ac97::kPowerStatus, 0x000F);  // every section ready
}

void Ac97Codec::SetResetLine(bool high) {
    // Defaults reload only on the high-to-low edge; further calls with the line low leave the
    // registers alone.
    if (!high && !resetLow_) PowerOn();
    resetLow_ = !high;
}

bool Ac97Codec::WriteRegister(std::uint8_t reg, std::uint16_t value) {
    // Refused writes are not logged here; odd numbers and numbers above 0x7E have no register.
    if (fault_ == DeviceFault::Absent || InReset() || reg > 0x7E || (reg & 1)) return false;
    writes_.push_back({reg, value});
    // Any value written to the reset register reloads the defaults instead of being stored.
    if (reg == ac97::kReset) PowerOn();
    else regs_[reg / 2] = value;
    return true;
}

}  // namespace pf::card
