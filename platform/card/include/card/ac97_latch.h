// The board's 8-bit latch in front of the AC'97 codec, decoded from the GPIO lines: data on lines
// 0-7; a latch line's falling edge captures the data as the register number (line 10), the value's
// low byte (line 9) or high byte (line 8); the rising edge of the strobe (line 11) writes the
// latched register. Like real latches it writes what is latched even when a step was left out, but
// logs that as malformed, and so is data that changes in the very step that closes its latch.
#pragma once

#include <cstdint>
#include <vector>

namespace pf::card {

class Ac97Codec;

struct Ac97LatchFault {
    static constexpr std::uint8_t MissingLatch = 0x01;  // a part not latched since the last strobe
    static constexpr std::uint8_t NoSetupTime = 0x02;   // data changed in the step that closed its latch
};

struct Ac97LatchWrite {
    std::uint8_t reg = 0;
    std::uint16_t value = 0;
    std::uint8_t faults = 0;
    bool accepted = false;  // the codec took it

    bool WellFormed() const { return faults == 0; }
};

class Ac97Latch {
public:
    explicit Ac97Latch(Ac97Codec& codec) : codec_(codec) {}

    // Latches cleared, lines as the pull-ups leave them (all high); the log is kept.
    void Reset();
    // Called with all line levels after every change.
    void Update(std::uint32_t levels);

    const std::vector<Ac97LatchWrite>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

private:
    // The three parts: register number, low byte, high byte.
    struct Part {
        std::uint8_t value = 0;
        bool fresh = false;        // latched since the last strobe
        std::uint8_t faults = 0;   // of its last capture
    };

    Ac97Codec& codec_;
    std::vector<Ac97LatchWrite> log_;
    std::uint32_t levels_ = 0x00FFFFFF;
    Part parts_[3];
};

}  // namespace pf::card
