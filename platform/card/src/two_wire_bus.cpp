#include "card/two_wire_bus.h"

namespace pf::card {

void TwoWireBus::Reset() {
    phase_ = Phase::Idle;
    device_ = nullptr;
    current_ = {};
    bits_ = 0;
    shift_ = 0;
    readLoaded_ = false;
    riseCounted_ = false;
    pullLow_ = false;
    data_ = true;
    clock_ = true;
}

void TwoWireBus::Update(bool data, bool clock) {
    if (clock == clock_) {
        // With the clock high a falling data line is a START and a rising one a STOP; with the clock
        // low the data line may change freely.
        if (clock && data != data_) {
            data_ = data;
            UndoConditionClock();
            if (data) OnStop(); else OnStart();
        }
        data_ = data;
        return;
    }
    data_ = data;
    clock_ = clock;
    riseCounted_ = false;
    if (clock) OnClockRise(data); else OnClockFall();
}

void TwoWireBus::UndoConditionClock() {
    // The clock rise before a START or STOP belongs to the condition, not to a byte.
    if (!riseCounted_) return;
    riseCounted_ = false;
    --bits_;
    shift_ = static_cast<std::uint8_t>(shift_ >> 1);
    if (phase_ == Phase::Address) current_.addressBits = static_cast<std::uint8_t>(bits_);
}

bool TwoWireBus::InsideByte() const {
    switch (phase_) {
    case Phase::Address:
    case Phase::Write: return bits_ != 0;
    case Phase::AckOut:
    case Phase::AckIn:
    case Phase::Read: return true;  // a read is cut short unless the host ended it with a NACK
    case Phase::Idle:
    case Phase::Ignore: return false;
    }
    return false;
}

void TwoWireBus::EndTransaction() {
    if (InsideByte()) current_.faults |= TwoWireFault::BrokenByte;
    if (device_) device_->End();
    // A START directly followed by STOP or START carried nothing: not a transaction.
    if (current_.addressBits != 0) log_.push_back(current_);
    current_ = {};
    device_ = nullptr;
    phase_ = Phase::Idle;
    pullLow_ = false;
}

void TwoWireBus::OnStart() {
    if (phase_ != Phase::Idle) EndTransaction();  // repeated START
    phase_ = Phase::Address;
    bits_ = 0;
    shift_ = 0;
}

void TwoWireBus::OnStop() {
    if (phase_ != Phase::Idle) EndTransaction();
}

TwoWireDevice* TwoWireBus::Find(std::uint8_t address) const {
    for (TwoWireDevice* d : devices_)
        if (d->Present() && d->Address() == (address & 0xFE)) return d;
    return nullptr;
}

void TwoWireBus::ByteReceived() {
    if (phase_ == Phase::Address) {
        current_.address = shift_;
        device_ = Find(shift_);
        if (device_) device_->Begin(shift_ & 1);
        ack_ = device_ != nullptr;
    } else {
        current_.data.push_back(shift_);
        ack_ = device_->Write(shift_);
    }
    phase_ = Phase::AckOut;
}

void TwoWireBus::OnClockRise(bool data) {
    switch (phase_) {
    case Phase::Idle:
    case Phase::Ignore: return;
    case Phase::Address:
    case Phase::Write:
        shift_ = static_cast<std::uint8_t>((shift_ << 1) | (data ? 1 : 0));
        ++bits_;
        if (phase_ == Phase::Address) current_.addressBits = static_cast<std::uint8_t>(bits_);
        if (bits_ == 8) ByteReceived();
        else riseCounted_ = true;
        return;
    case Phase::AckOut:
        // Acknowledged when the addressed device answered and the line shows it.
        bits_ = 0;
        shift_ = 0;
        if (data || !ack_ || !device_) {
            current_.faults |= TwoWireFault::NoAck;
            if (device_) device_->End();
            device_ = nullptr;
            phase_ = Phase::Ignore;
        } else if (current_.IsRead()) {
            phase_ = Phase::Read;
            readLoaded_ = false;
        } else {
            phase_ = Phase::Write;
        }
        return;
    case Phase::Read:
        if (++bits_ == 8) phase_ = Phase::AckIn;
        else riseCounted_ = true;
        return;
    case Phase::AckIn:
        // The host acknowledges to ask for another byte, or ends the read with a NACK.
        bits_ = 0;
        if (data) {
            phase_ = Phase::Ignore;
        } else {
            phase_ = Phase::Read;
            readLoaded_ = false;
        }
        return;
    }
}

void TwoWireBus::OnClockFall() {
    // The device changes the data line only while the clock is low.
    switch (phase_) {
    case Phase::AckOut: pullLow_ = ack_; return;
    case Phase::Read:
        if (!readLoaded_) {
            readByte_ = device_->Read();
            current_.data.push_back(readByte_);
            readLoaded_ = true;
        }
        pullLow_ = !((readByte_ >> (7 - bits_)) & 1);
        return;
    default: pullLow_ = false; return;
    }
}

}  // namespace pf::card
