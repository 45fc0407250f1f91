// The card's MIDI port: the MPU-401 model moved on the card's clock, its receive interrupt and the
// test inputs and captures.
#include "card/card.h"

namespace pf::card {

void Card::CatchUpMpu() {
    if (mpu_.CatchUp(MpuNow())) controller_.RaiseStatus(ctl::kIntMpuRx);
}

void Card::MidiIn(const std::vector<std::uint8_t>& bytes) {
    {
        Lock lk(*this);
        CatchUpMpu();
        mpu_.QueueInput(bytes, MpuNow(), clock_ == nullptr);
        CatchUpMpu();
        ScheduleMpu();
    }
    NotifyInterrupt();
}

std::vector<Mpu401::SentByte> Card::MidiOutTimed() {
    Lock lk(*this);
    CatchUpMpu();
    return mpu_.Sent();
}

std::vector<std::uint8_t> Card::MidiOut() {
    std::vector<std::uint8_t> bytes;
    for (const auto& sent : MidiOutTimed()) bytes.push_back(sent.value);
    return bytes;
}

void Card::ClearMidiOut() {
    Lock lk(*this);
    CatchUpMpu();
    mpu_.TakeSent();
}

void Card::SetMpuStuck(bool stuck) {
    Lock lk(*this);
    mpu_.SetStuck(stuck, MpuNow());
}

}  // namespace pf::card
