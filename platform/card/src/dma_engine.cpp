/*
 * Holds one DMA engine's registers as byte windows: a 4-byte address, a 2-byte size and a 2-byte
 * period, at offsets given at construction. Reads show the current position and the remaining
 * count. Address or size writes set the base values and move the current ones back to them.
 */
#include "card/dma_engine.h"

namespace pf::card {

namespace {
template <typename T>
void SetByte(T& word, unsigned index, std::uint8_t value) {
    // Index 2 gives shift 16, so only bits 16 to 23 of the word change.
    const unsigned shift = 8 * index;
    word = static_cast<T>((word & ~(T{0xFF} << shift)) | (T{value} << shift));
}
}  // namespace

void DmaEngine::Reset() {
    baseAddress_ = currentAddress_ = 0;
    baseCount_ = remaining_ = period_ = 0;
}

bool DmaEngine::Owns(unsigned offset) const {
    return (offset >= addressReg_ && offset < addressReg_ + 4u) || (offset >= sizeReg_ && offset < sizeReg_ + 2u) ||
           (offset >= periodReg_ && offset < periodReg_ + 2u);
}

std::uint8_t DmaEngine::ReadByte(unsigned offset) const {
    if (offset >= addressReg_ && offset < addressReg_ + 4u) return Byte(currentAddress_, offset - addressReg_);
    if (offset >= sizeReg_ && offset < sizeReg_ + 2u) return Byte(remaining_, offset - sizeReg_);
    return Byte(period_, offset - periodReg_);
}

void DmaEngine::WriteByte(unsigned offset, std::uint8_t value) {
    // A period write leaves the walk where it is.
    if (offset >= periodReg_ && offset < periodReg_ + 2u) {
        SetByte(period_, offset - periodReg_, value);
        return;
    }
    if (offset >= addressReg_ && offset < addressReg_ + 4u) SetByte(baseAddress_, offset - addressReg_, value);
    else SetByte(baseCount_, offset - sizeReg_, value);
    // Any address or size byte restarts the walk from the new base with the full count.
    currentAddress_ = baseAddress_;
    remaining_ = baseCount_;
}

}  // namespace pf::card
