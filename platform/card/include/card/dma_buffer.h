// One engine's buffer in bus memory, mapped once for a batch of frames. Where the buffer is not
// wholly mapped each word is looked up on its own; a word that maps nowhere reads 0 and takes no
// write, as a bus cycle that no memory answers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "card/bus_memory.h"
#include "card/dma_engine.h"

namespace pf::card {

class DmaBuffer {
public:
    DmaBuffer(BusMemory* memory, const DmaEngine& regs)
        : memory_(memory), base_(regs.BaseAddress()), words_(regs.BufferWords()),
          host_(memory ? memory->Map(base_, std::size_t{words_} * 4) : nullptr) {}

    std::uint32_t Words() const { return words_; }
    std::uint32_t Read(std::uint32_t index) const {
        std::uint32_t word = 0;
        if (host_) {
            const std::uint8_t* p = host_ + std::size_t{index} * 4;
            return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        }
        ReadBusWord(memory_, Address(index), word);
        return word;
    }
    // Words [index, index + count) of the buffer, which holds them all.
    void Read(std::uint32_t index, std::uint32_t count, std::uint32_t* words) const {
        if (host_ && std::endian::native == std::endian::little) {
            std::memcpy(words, host_ + std::size_t{index} * 4, std::size_t{count} * 4);
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i) words[i] = Read(index + i);
    }
    void Write(std::uint32_t index, std::uint32_t count, const std::uint32_t* words) {
        if (host_ && std::endian::native == std::endian::little) {
            std::memcpy(host_ + std::size_t{index} * 4, words, std::size_t{count} * 4);
            return;
        }
        for (std::uint32_t i = 0; i < count; ++i) Write(index + i, words[i]);
    }
    void Write(std::uint32_t index, std::uint32_t word) {
        if (!host_) {
            WriteBusWord(memory_, Address(index), word);
            return;
        }
        std::uint8_t* p = host_ + std::size_t{index} * 4;
        for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }

private:
    std::uint64_t Address(std::uint32_t index) const { return base_ + std::uint64_t{index} * 4; }

    BusMemory* memory_;
    std::uint64_t base_;
    std::uint32_t words_;
    std::uint8_t* host_;
};

}  // namespace pf::card
