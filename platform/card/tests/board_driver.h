// The driver side of the card's buses, for the tests: a GPIO shadow written through the data
// registers and the bit-banged bus routines built on it, step for step as the driver runs them
// (without the stalls, which the card does not time).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "card/card.h"

namespace pf::card::test {

class BoardDriver {
public:
    explicit BoardDriver(Card& card) : card_(card) {}

    std::uint32_t Read(Bank bank, std::uint32_t offset, unsigned width = 1) { return card_.Read(bank, offset, width); }
    void Write(Bank bank, std::uint32_t offset, std::uint32_t value, unsigned width = 1) { card_.Write(bank, offset, width, value); }

    // Lines set in `mask` take their bit from `value`; both data registers are written from the shadow.
    void WriteGpio(std::uint32_t value, std::uint32_t mask) {
        shadow_ = (shadow_ & ~mask) | (value & mask);
        Write(Bank::Controller, ctl::kGpioData, shadow_ & 0xFFFF, 2);
        Write(Bank::Controller, ctl::kGpioDataHigh, (shadow_ >> 16) & 0xFF);
    }
    void SetLine(int n, bool high) { WriteGpio(high ? LineBit(n) : 0, LineBit(n)); }

    void InitGpio() {
        Write(Bank::Controller, ctl::kGpioWriteMask, 0, 2);
        Write(Bank::Controller, ctl::kGpioWriteMaskHigh, 0);
        Write(Bank::Controller, ctl::kGpioDirection, card_.GetEdition() == Edition::Tessaly ? 0xFFDFBFFF : 0xFFDFFFFF, 4);
        SetLine(line::kAc97Reset, true);
        SetLine(line::kAc97Reset, false);
        SetLine(line::kAc97Reset, true);
        SetLine(line::kRemoteEnable, true);
    }

    // The lines as the driver leaves them after its start: GPIO set up, both chip selects high and
    // the DAC/ADC codec out of reset.
    void InitLines() {
        InitGpio();
        SetLine(line::kDacSelect, true);
        SetLine(line::kReceiverSelect, true);
        SetLine(line::kDacReset, true);
    }

    // Two-wire bus.
    void TwSetDataDirection(bool drive) {
        if (drive) {
            Write(Bank::Controller, ctl::kGpioDirection + 2, 0xDF);
            SetLine(line::kDataEnable, true);
        } else {
            SetLine(line::kDataEnable, false);
            Write(Bank::Controller, ctl::kGpioDirection + 2, 0xDB);
        }
    }
    bool TwReadData() {
        TwSetDataDirection(false);
        return (Read(Bank::Controller, ctl::kGpioDataHigh) >> 2) & 1;
    }
    void TwDriveData(bool bit) {
        TwSetDataDirection(true);
        SetLine(line::kSerialData, bit);
    }
    void TwSetLines(bool data, bool clock) {
        TwDriveData(data);
        SetLine(line::kSerialClock, clock);
    }
    void TwStart() { TwSetLines(1, 1); TwSetLines(0, 1); }
    void TwStop() { TwSetLines(0, 1); TwSetLines(1, 1); }
    bool TwSendByte(std::uint8_t byte) {
        for (int i = 7; i >= 0; --i) {
            const bool bit = (byte >> i) & 1;
            TwSetLines(bit, 0);
            TwSetLines(bit, 1);
            TwSetLines(bit, 0);
        }
        TwSetLines(1, 0);
        TwSetDataDirection(false);
        TwSetLines(1, 1);
        const bool acked = !TwReadData();
        TwSetLines(0, 0);
        return acked;
    }
    std::uint8_t TwReceiveByte(bool nack) {
        std::uint8_t byte = 0;
        for (int i = 0; i < 8; ++i) {
            TwSetLines(1, 0);
            TwSetLines(1, 1);
            byte = static_cast<std::uint8_t>(byte << 1 | (TwReadData() ? 1 : 0));
        }
        TwSetLines(nack, 0);
        TwSetLines(nack, 1);
        TwSetLines(nack, 0);
        return byte;
    }
    bool TwWrite(std::uint8_t address, const std::vector<std::uint8_t>& data) {
        TwStart();
        bool acked = TwSendByte(address);
        std::size_t sent = 0;
        while (acked && sent < data.size()) acked = TwSendByte(data[sent++]);
        TwStop();
        return acked && sent == data.size();
    }
    // 1 with the bytes in `buffer`, or 0xFF when the address was not acknowledged.
    std::uint8_t TwRead(std::uint8_t address, std::uint8_t* buffer, int count) {
        TwStart();
        if (!TwSendByte(address | 1)) {
            TwStop();
            return 0xFF;
        }
        for (int i = 0; i < count; ++i) buffer[i] = TwReceiveByte(i == count - 1);
        TwStop();
        return 1;
    }

    // Serial write interfaces: the DAC/ADC codec (16 bits) and the S/PDIF receiver (24 bits).
    void SerialWrite(int select, std::uint64_t word, int bits) {
        SetLine(line::kSerialClock, false);
        TwDriveData(0);
        SetLine(select, false);
        for (int i = bits - 1; i >= 0; --i) {
            SetLine(line::kSerialClock, false);
            SetLine(line::kSerialData, (word >> i) & 1);
            SetLine(line::kSerialClock, true);
        }
        SetLine(line::kSerialClock, false);
        SetLine(select, true);
    }
    void CodecWrite(std::uint8_t reg, std::uint16_t value) { SerialWrite(line::kDacSelect, std::uint32_t{reg} << 9 | value, 16); }
    void ReceiverWrite(std::uint8_t reg, std::uint8_t value) {
        SerialWrite(line::kReceiverSelect, 0x20u << 16 | std::uint32_t{reg} << 8 | value, 24);
    }

    // The AC'97 latch.
    void Ac97Write(std::uint8_t reg, std::uint16_t value) {
        WriteGpio(0, 0xF00);
        WriteGpio(reg, 0xFF);
        Pulse(line::kAc97LatchRegister);
        WriteGpio(value & 0xFF, 0xFF);
        Pulse(line::kAc97LatchLow);
        WriteGpio(value >> 8, 0xFF);
        Pulse(line::kAc97LatchHigh);
        Pulse(line::kAc97Strobe);
    }
    void Pulse(int n) {
        SetLine(n, true);
        SetLine(n, false);
    }

    // The EEPROM port, with a bound on the busy waits; nothing when the port stays busy.
    std::optional<std::uint8_t> ReadEeprom(std::uint8_t address, int maxPolls = 100) {
        if (!WaitEepromIdle(maxPolls)) return std::nullopt;
        Write(Bank::Controller, ctl::kEepromAddress, address);
        Write(Bank::Controller, ctl::kEepromDevice, ctl::kEepromReadCommand);
        if (!WaitEepromIdle(maxPolls)) return std::nullopt;
        return static_cast<std::uint8_t>(Read(Bank::Controller, ctl::kEepromData));
    }
    bool WaitEepromIdle(int maxPolls) {
        for (int i = 0; i < maxPolls; ++i)
            if (!(Read(Bank::Controller, ctl::kEepromStatus) & ctl::kEepromBusy)) return true;
        return false;
    }

    std::uint32_t Shadow() const { return shadow_; }

private:
    Card& card_;
    std::uint32_t shadow_ = 0;
};

}  // namespace pf::card::test
