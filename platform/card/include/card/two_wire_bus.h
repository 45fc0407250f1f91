// The two-wire bus on the serial data and clock lines, decoded bit by bit: START, STOP, address
// byte, acknowledge, data bytes, repeated START and reads. Whole bytes go to the addressed device;
// devices never see a line. Every transaction goes to the bus log with what was malformed about it.
#pragma once

#include <cstdint>
#include <vector>

namespace pf::card {

class TwoWireDevice {
public:
    virtual ~TwoWireDevice() = default;
    // The address byte the device answers, read bit clear.
    virtual std::uint8_t Address() const = 0;
    // Fitted and answering its address.
    virtual bool Present() const = 0;
    // A wedged device that keeps the data line low whatever the bus does.
    virtual bool HoldsDataLow() const = 0;

    // Addressed after a START; `read` is the address byte's bit 0.
    virtual void Begin(bool read) {}
    // A byte written by the host; true acknowledges it.
    virtual bool Write(std::uint8_t byte) = 0;
    // The next byte the device sends.
    virtual std::uint8_t Read() = 0;
    // STOP or repeated START after the device was addressed.
    virtual void End() {}
};

struct TwoWireFault {
    static constexpr std::uint8_t NoAck = 0x01;       // the address or a written byte was not acknowledged
    static constexpr std::uint8_t BrokenByte = 0x02;  // a START or STOP cut a byte or its acknowledge short
};

struct TwoWireTransaction {
    std::uint8_t address = 0;        // the address byte as sent (bit 0 set for a read)
    std::uint8_t addressBits = 0;    // bits of it that were clocked (8 unless broken)
    std::vector<std::uint8_t> data;  // bytes the host wrote, or the device sent
    std::uint8_t faults = 0;

    bool IsRead() const { return address & 1; }
    bool WellFormed() const { return faults == 0; }
};

class TwoWireBus {
public:
    void Attach(TwoWireDevice& device) { devices_.push_back(&device); }
    // Back to idle with the lines released; the log is kept.
    void Reset();

    // Called with the line levels after every change of either line.
    void Update(bool data, bool clock);
    // What the addressed device drives on the data line now: an acknowledge or a 0 bit of a read.
    bool PullsDataLow() const { return pullLow_; }

    const std::vector<TwoWireTransaction>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

private:
    enum class Phase {
        Idle,       // no transaction
        Address,    // receiving the address byte
        AckOut,     // between the 8th and 9th clock of a byte the host wrote: the device acknowledges
        Write,      // receiving a data byte
        Read,       // sending a data byte
        AckIn,      // between the 8th and 9th clock of a byte the device sent: the host acknowledges
        Ignore,     // not acknowledged: nothing more until STOP or START
    };

    void OnStart();
    void OnStop();
    void OnClockRise(bool data);
    void OnClockFall();
    void UndoConditionClock();
    void ByteReceived();
    void EndTransaction();
    bool InsideByte() const;
    TwoWireDevice* Find(std::uint8_t address) const;

    std::vector<TwoWireDevice*> devices_;
    std::vector<TwoWireTransaction> log_;
    TwoWireTransaction current_;
    TwoWireDevice* device_ = nullptr;  // addressed and acknowledged
    Phase phase_ = Phase::Idle;
    int bits_ = 0;
    std::uint8_t shift_ = 0;
    bool ack_ = false;           // what the device answers in the pending acknowledge slot
    bool readLoaded_ = false;    // the byte being sent was fetched from the device
    std::uint8_t readByte_ = 0;
    bool pullLow_ = false;
    bool riseCounted_ = false;   // the last clock rise shifted a bit that a START or STOP may take back
    bool data_ = true;
    bool clock_ = true;
};

}  // namespace pf::card
