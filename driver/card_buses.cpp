// CCardHardware: the buses run over the GPIO lines (two-wire, the codec's and the receiver's
// serial write interfaces, the AC'97 latch) and the controller's EEPROM port.
#include "card_hardware.h"

#include "card_registers.h"

using namespace hwregs;

namespace {
// The EEPROM port answers within a few status reads; a port still busy after this many has no
// EEPROM behind it that will ever answer.
constexpr ULONG kEepromPollLimit = 10000;
// Status reads after each byte, which the EEPROM needs before the next read starts.
constexpr ULONG kEepromSettleReads = 15000;
constexpr ULONG kSerialHalfBit = 3;  // microseconds
constexpr ULONG kLatchStep = 10;     // microseconds
}  // namespace

// --- Two-wire bus (lines 17 data-line driver enable, 18 data, 19 clock) ---

void CCardHardware::TwSetDataDirection(BOOLEAN Drive) {
    if (Drive) {
        WriteRegister(CARD_BANK_CONTROLLER, ctl::kGpioDirectionHigh, gpio::kDirectionDriving, 1);
        SetLine(gpio::kDataEnable, TRUE);
    } else {
        SetLine(gpio::kDataEnable, FALSE);
        WriteRegister(CARD_BANK_CONTROLLER, ctl::kGpioDirectionHigh, gpio::kDirectionListening, 1);
    }
}

BOOLEAN CCardHardware::TwReadData() {
    TwSetDataDirection(FALSE);
    return (ReadRegister(CARD_BANK_CONTROLLER, ctl::kGpioDataHigh, 1) >> (gpio::kSerialData - 16)) & 1;
}

void CCardHardware::TwDriveData(BOOLEAN Bit) {
    TwSetDataDirection(TRUE);
    SetLine(gpio::kSerialData, Bit);
}

void CCardHardware::TwSetLines(BOOLEAN Data, BOOLEAN Clock, ULONG Delay) {
    TwDriveData(Data);
    SetLine(gpio::kSerialClock, Clock);
    if (Delay) KeStallExecutionProcessor(Delay);
}

void CCardHardware::TwStart(ULONG Delay) {
    TwSetLines(1, 1, Delay);
    TwSetLines(0, 1, Delay);
}

void CCardHardware::TwStop(ULONG Delay) {
    TwSetLines(0, 1, Delay);
    TwSetLines(1, 1, Delay);
}

BOOLEAN CCardHardware::TwSendByte(UCHAR Byte, ULONG Delay, BOOLEAN LastData) {
    for (int i = 7; i >= 0; --i) {
        const BOOLEAN bit = (Byte >> i) & 1;
        TwSetLines(bit, 0, Delay);
        TwSetLines(bit, 1, Delay);
        TwSetLines(bit, 0, Delay);
    }
    // Release the data line for the device's acknowledge and clock it in.
    TwSetLines(1, 0, Delay);
    TwSetDataDirection(FALSE);
    TwSetLines(1, 1, Delay);
    const BOOLEAN acknowledged = !TwReadData();
    TwSetLines(LastData, 0, Delay);
    return acknowledged;
}

UCHAR CCardHardware::TwReceiveByte(BOOLEAN Nack, ULONG Delay) {
    UCHAR byte = 0;
    for (int i = 0; i < 8; ++i) {
        TwSetLines(1, 0, Delay);
        TwSetLines(1, 1, Delay);
        byte = UCHAR(byte << 1 | TwReadData());
    }
    TwSetLines(Nack, 0, Delay);
    TwSetLines(Nack, 1, Delay);
    TwSetLines(Nack, 0, Delay);
    return byte;
}

BOOLEAN CCardHardware::TwWriteLocked(UCHAR Address, const UCHAR* Data, ULONG Count, ULONG Delay) {
    TwStart(Delay);
    BOOLEAN acknowledged = TwSendByte(Address, Delay, 0);
    ULONG sent = 0;
    while (acknowledged && sent < Count) acknowledged = TwSendByte(Data[sent++], Delay, 0);
    TwStop(Delay);
    return acknowledged && sent == Count;
}

BOOLEAN CCardHardware::TwWrite(UCHAR Address, const UCHAR* Data, ULONG Count, ULONG Delay) {
    AcquireSerialBus();
    const BOOLEAN result = TwWriteLocked(Address, Data, Count, Delay);
    ReleaseSerialBus();
    return result;
}

UCHAR CCardHardware::TwRead(UCHAR Address, PUCHAR Buffer, ULONG Count, ULONG Delay) {
    AcquireSerialBus();
    TwStart(Delay);
    if (!TwSendByte(UCHAR(Address | 1), Delay, 0)) {
        TwStop(Delay);
        ReleaseSerialBus();
        return 0xFF;
    }
    for (ULONG i = 0; i < Count; ++i) Buffer[i] = TwReceiveByte(i + 1 == Count, Delay);
    TwStop(Delay);
    ReleaseSerialBus();
    return 1;
}

void CCardHardware::UpdateIoExpander() {
    // Both writes and the state they carry under one hold of the bus, so that two updates cannot
    // leave the expander with the older state.
    AcquireSerialBus();
    UCHAR bits = 0;
    if (m_dwLineInSource >= 1 && m_dwLineInSource <= 3) bits |= UCHAR(m_dwLineInSource);
    if (m_dwDigInSource == 0) bits |= 0x04;
    if (m_dwRecordSlot == 2) bits |= 0x08;
    const UCHAR allOutputs[2] = {dev::kExpanderConfiguration, 0};
    const UCHAR pins[2] = {dev::kExpanderOutput, bits};
    TwWriteLocked(dev::kIoExpander, allOutputs, 2, dev::kExpanderDelay);
    TwWriteLocked(dev::kIoExpander, pins, 2, dev::kExpanderDelay);
    ReleaseSerialBus();
}

void CCardHardware::ReadRemoteByte() {
    TwRead(dev::kRemoteControl, &m_bRemoteCmd, 1, dev::kRemoteDelay);
    SetLine(gpio::kRemoteEnable, TRUE);
}

// --- Serial write interfaces (chip select, data on line 18, clock on line 19) ---

// One frame, most significant bit first. The caller holds the serial-bus lock and runs at
// PASSIVE_LEVEL: each line change is one GPIO write under the interrupt-sync lock (the interrupt
// routine drives line 13 through the same shadow), and the half-bit stalls run with no lock that
// raises the IRQL, so a frame keeps no processor from its threads, DPCs or interrupts.
void CCardHardware::ShiftSerialFrame(int SelectLine, ULONG Word, ULONG Bits) {
    SetLine(gpio::kSerialClock, FALSE);
    TwDriveData(0);
    SetLine(SelectLine, FALSE);
    for (ULONG i = 0; i < Bits; ++i) {
        SetLine(gpio::kSerialClock, FALSE);
        KeStallExecutionProcessor(kSerialHalfBit);
        SetLine(gpio::kSerialData, (Word >> (Bits - 1 - i)) & 1);
        KeStallExecutionProcessor(kSerialHalfBit);
        SetLine(gpio::kSerialClock, TRUE);
    }
    SetLine(gpio::kSerialClock, FALSE);
    SetLine(SelectLine, TRUE);
}

void CCardHardware::CodecWrite(UCHAR Register, USHORT Value) {
    const ULONG bits = (ULONG(Register) << 9) + Value;
    AcquireSerialBus();
    ShiftSerialFrame(gpio::kDacSelect, bits & 0xFFFF, 16);
    ReleaseSerialBus();
}

void CCardHardware::ReceiverWrite(UCHAR Register, UCHAR Value, BOOLEAN ShortWord) {
    const ULONG word = dev::kReceiverCommand << 16 | ULONG(Register) << 8 | Value;
    AcquireSerialBus();
    // A short word leaves the command byte out.
    ShiftSerialFrame(gpio::kReceiverSelect, ShortWord ? word & 0xFFFF : word, ShortWord ? 16 : 24);
    ReleaseSerialBus();
}

// --- AC'97 latch (data on lines 0-7, latches on 8-10, strobe on 11) ---

void CCardHardware::Ac97Write(UCHAR Register, USHORT Value) {
    auto step = [this](ULONG value, ULONG mask) {
        KeStallExecutionProcessor(kLatchStep);
        WriteGpio(value, mask);
    };
    auto latch = [&](int line) {
        step(gpio::Bit(line), gpio::Bit(line));
        step(0, gpio::Bit(line));
    };
    // The latches hang on lines that only bus frames drive: the serial-bus lock keeps the steps
    // together, at PASSIVE_LEVEL through the 10 us stalls.
    AcquireSerialBus();
    step(0, gpio::kAc97LatchLines);
    step(Register, gpio::kAc97DataLines);
    latch(gpio::kAc97LatchRegister);
    step(Value & 0xFF, gpio::kAc97DataLines);
    latch(gpio::kAc97LatchLow);
    step(Value >> 8, gpio::kAc97DataLines);
    latch(gpio::kAc97LatchHigh);
    step(gpio::Bit(gpio::kAc97Strobe), gpio::Bit(gpio::kAc97Strobe));
    WriteGpio(0, gpio::Bit(gpio::kAc97Strobe));
    ReleaseSerialBus();
}

// --- EEPROM port ---

BOOLEAN CCardHardware::WaitEepromIdle() {
    for (ULONG i = 0; i < kEepromPollLimit; ++i)
        if (!(ReadRegister(CARD_BANK_CONTROLLER, ctl::kEepromStatus, 1) & ctl::kEepromBusy)) return TRUE;
    return FALSE;
}

UCHAR CCardHardware::ReadEeprom(UCHAR Address) {
    if (!WaitEepromIdle()) return 0xFF;
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kEepromAddress, Address, 1);
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kEepromDevice, ctl::kEepromReadCommand, 1);
    if (!WaitEepromIdle()) return 0xFF;
    const UCHAR value = UCHAR(ReadRegister(CARD_BANK_CONTROLLER, ctl::kEepromData, 1));
    for (ULONG i = 0; i < kEepromSettleReads; ++i) ReadRegister(CARD_BANK_CONTROLLER, ctl::kEepromStatus, 1);
    return value;
}
