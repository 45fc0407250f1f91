// A chip-selected serial write interface on the shared data and clock lines: while the select
// line is low, each rising clock edge shifts in one data bit, most significant first; the rising
// select line ends the frame and hands the shift register to the device. A frame of the
// interface's exact length is well-formed. A longer one leaves its last bits in the shift register
// and the device takes those, as shift-register interfaces do; a shorter one, or one whose data
// changed while the clock was high, is dropped. All three are logged as malformed.
#pragma once

#include <cstdint>
#include <vector>

namespace pf::card {

class SerialFrameSink {
public:
    virtual ~SerialFrameSink() = default;
    // A well-formed frame; true when the device took it.
    virtual bool ReceiveFrame(std::uint32_t word) = 0;
};

struct SerialFault {
    static constexpr std::uint8_t TooFewBits = 0x01;
    static constexpr std::uint8_t ExtraBits = 0x02;
    static constexpr std::uint8_t DataChangedWhileClockHigh = 0x04;
};

struct SerialFrame {
    std::uint8_t bits = 0;   // rising clock edges while selected
    std::uint32_t word = 0;  // the last 32 bits shifted in
    std::uint8_t faults = 0;
    bool accepted = false;   // the device took it

    bool WellFormed() const { return faults == 0; }
};

class SerialFrameDecoder {
public:
    SerialFrameDecoder(unsigned frameBits, SerialFrameSink& sink) : frameBits_(frameBits), sink_(sink) {}

    // Idle lines (all high, as the pull-ups leave them); the log is kept.
    void Reset();
    // Called with the line levels after every change; `select` is the chip-select level.
    void Update(bool select, bool data, bool clock);

    const std::vector<SerialFrame>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

private:
    void EndFrame();

    unsigned frameBits_;
    SerialFrameSink& sink_;
    std::vector<SerialFrame> log_;
    SerialFrame current_;
    unsigned bits_ = 0;
    bool select_ = true;
    bool data_ = true;
    bool clock_ = true;
};

}  // namespace pf::card
