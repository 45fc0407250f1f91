// DirectSound's machine-wide state: the switches of pf/dsound_switches.h, the test views, and the
// one engine per card that every program's DirectSound objects share. All of it returns to its
// start when the machine stops.
#pragma once

#include <memory>
#include <mutex>

#include "pf/dsound_switches.h"

namespace pf::dsound {

class Engine;
struct CardDevice;

bool SevenPointOneAccepted();
bool ExtensibleFormatAccepted();
bool FormatsAccepted();
// The lost-buffer injection as it stands: whether buffers are lost now, and the failing restores.
bool BuffersLost(unsigned* restoreFailures);
std::vector<ExtraDevice> ExtraDevices();
void Record3D(const char* method, float a, float b, float c, DWORD apply);
void CountMixedBlock();
void PrivateObjectCreated();
void PrivateObjectDestroyed();
void ModuleFreed();

// The card's engine, made on first use.
std::shared_ptr<Engine> EngineFor(const CardDevice& device);

}  // namespace pf::dsound
