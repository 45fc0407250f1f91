/*
 * Holds the multitrack register window: a flat byte array with seven DMA engines, the interrupt
 * status and the peak meters laid over it. ReadByte and WriteByte route each offset to the engine
 * that owns it or to the status and meter registers, and otherwise to the array. BusReadByte is
 * the host's read, which also clears a meter once it has been read.
 */
#include "card/multitrack_block.h"

namespace pf::card {

namespace {
// Stereo engines share one layout, with size and period at fixed offsets from their address.
DmaEngine StereoEngine(std::uint8_t address, std::uint8_t startBit) {
    return DmaEngine(address, static_cast<std::uint8_t>(address + mt::kStereoPlaySize),
                     static_cast<std::uint8_t>(address + mt::kStereoPlayPeriod), startBit);
}
}  // namespace

MultiTrackBlock::MultiTrackBlock()
    : engines_{DmaEngine(mt::kPlayAddress, mt::kPlaySize, mt::kPlayPeriod, mt::kDmaPlay),
               DmaEngine(mt::kRecordAddress, mt::kRecordSize, mt::kRecordPeriod, mt::kDmaRecord),
               DmaEngine(mt::kDigitalRecordAddress, mt::kDigitalRecordSize, mt::kDigitalRecordPeriod, mt::kDmaDigitalRecord),
               DmaEngine(mt::kSpdifPlayAddress, mt::kSpdifPlaySize, mt::kSpdifPlayPeriod, mt::kDmaSpdifPlay),
               StereoEngine(mt::kStereoPlay1Address, mt::kDmaStereoPlay1),
               StereoEngine(mt::kStereoPlay2Address, mt::kDmaStereoPlay2),
               StereoEngine(mt::kStereoPlay3Address, mt::kDmaStereoPlay3)} {
    Reset();
}

void MultiTrackBlock::Reset() {
    regs_.fill(0);
    // All interrupts start masked.
    regs_[mt::kInterruptMask] = 0xFF;
    for (DmaEngine& e : engines_) e.Reset();
    meters_.fill(0);
    status_ = 0;
}

void MultiTrackBlock::SetPeakMeter(unsigned index, std::uint8_t value) {
    if (index < meters_.size()) meters_[index] = value;
}

unsigned MultiTrackBlock::MeterOf(Output output) {
    const auto o = static_cast<unsigned>(output);
    // Outputs before Stereo1Left use their own number as meter; the stereo pairs start at meter
    // 14, so Stereo1Right, one past Stereo1Left, uses meter 15.
    return o < static_cast<unsigned>(Output::Stereo1Left) ? o : 14 + (o - static_cast<unsigned>(Output::Stereo1Left));
}

std::uint8_t MultiTrackBlock::BusReadByte(unsigned offset) {
    const std::uint8_t value = ReadByte(offset);
    // Reading a peak resets it, so the next read shows the peak since this one.
    if (offset == mt::kPeakValue && regs_[mt::kPeakIndex] < meters_.size()) meters_[regs_[mt::kPeakIndex]] = 0;
    return value;
}

std::uint8_t MultiTrackBlock::ReadByte(unsigned offset) const {
    if (offset == mt::kInterruptStatus) return status_;
    if (offset == mt::kPeakValue) {
        const unsigned index = regs_[mt::kPeakIndex];
        return index < meters_.size() ? meters_[index] : 0;
    }
    // Engine offsets are served before the array, so the array's bytes at those offsets are never
    // read.
    for (const DmaEngine& e : engines_)
        if (e.Owns(offset)) return e.ReadByte(offset);
    return regs_[offset];
}

void MultiTrackBlock::WriteByte(unsigned offset, std::uint8_t value) {
    if (offset == mt::kInterruptStatus) {
        // Write-one-to-clear: writing 0x02 to a status of 0x03 leaves 0x01.
        status_ &= static_cast<std::uint8_t>(~value);
        return;
    }
    if (offset == mt::kPeakValue) return;  // read-only
    for (DmaEngine& e : engines_)
        if (e.Owns(offset)) {
            e.WriteByte(offset, value);
            return;
        }
    regs_[offset] = value;
}

}  // namespace pf::card
