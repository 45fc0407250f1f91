// The rate measurement's view of the wave miniport's record-0 DMA channel.
#include "card_hardware.h"
#include "wave_miniport.h"

BOOLEAN GetWaveRecordDmaView(CWaveMiniport* miniport, PHYSICAL_ADDRESS* address, PULONG bytes) {
    CContigDmaChannel* channel = miniport ? miniport->GetDmaChannel(2) : nullptr;
    if (!channel || !channel->SystemAddress()) return FALSE;
    *address = channel->PhysicalAddress();
    *bytes = channel->AllocatedBufferSize();
    return TRUE;
}

BOOLEAN WaveRecordStreamOpen(CWaveMiniport* miniport) { return miniport && miniport->SlotOpen(2); }
