#include "card/record_engine.h"

#include "card/dma_buffer.h"

namespace pf::card {

void RecordEngine::Record(DmaEngine& regs, BusMemory* memory, std::uint64_t frames, const InputSignal& left,
                          const InputSignal& right, std::vector<std::uint64_t>& periodEnds) {
    DmaBuffer buffer(memory, regs);
    for (std::uint64_t f = 0; f < frames; ++f, ++frame_) {
        for (const InputSignal* input : {&left, &right}) {
            buffer.Write(regs.PositionWords(), *input ? (*input)(frame_) : 0);
            if (walk_.Step(regs)) periodEnds.push_back(f);
        }
    }
}

}  // namespace pf::card
