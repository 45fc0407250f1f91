// The simulated PC the harnesses drive: one card of each edition, started by the adapter driver
// with its own adapter object, topology and wave miniports (a stand-in for the MIDI miniport).
// Built once on the fuzzer's thread, which the machine attaches as its main thread, and kept for
// the whole run; at exit it is stopped, so the driver's unload leak checks run over every input.
#pragma once

#include <string>

#include "wdm.h"

namespace fuzz {

inline constexpr unsigned kCards = 3;

// Builds the machine on first use; aborts when a card does not start.
void StartMachine();
// The path that opens the topology filter of the card in `slot` with CreateFileW.
const std::u16string& TopologyFilterPath(unsigned slot);
// The same for the card's wave filter.
const std::u16string& WaveFilterPath(unsigned slot);
// The adapter device of the card in `slot` (for the kernel-side wave client).
PDEVICE_OBJECT AdapterDevice(unsigned slot);
// True when the environment variable `name` (a harness's switch) starts with "1".
bool EnvFlag(const char* name);

}  // namespace fuzz
