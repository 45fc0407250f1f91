// The rate measurement's view of the wave miniport's record-0 DMA channel. The wave miniport does
// not offer its channels yet: until it does, the measurement has no buffer and measures nothing.
#include "card_hardware.h"

BOOLEAN GetWaveRecordDmaView(CWaveMiniport*, PHYSICAL_ADDRESS*, PULONG) { return FALSE; }
