// The wave miniport as the adapter object reaches it: the interrupt routine hands each period of a
// stream slot to the wave port through it (slot 0 multichannel play, 1 second play, 2 record from
// the ADC, 3 record from the digital input).
#pragma once

#include "portcls.h"

class CWaveMiniport {
public:
    // Notifies the wave port for the stream in the slot, when one is open there.
    virtual void NotifySlot(ULONG slot) = 0;

protected:
    ~CWaveMiniport() = default;
};
