// DirectSound's machine-wide state (state.h), reset when the machine stops.
#include "state.h"

#include <map>

#include "card_devices.h"
#include "engine.h"
#include "pf/io_manager.h"
#include "pf/machine_hooks.h"
#include "winreg.h"

namespace pf::dsound {
namespace {

// The machine-wide values that Reset restores by assigning a fresh State: the three format
// switches start accepted, buffer losing is off, the lists and counters are empty, and no engines
// exist. The engine map is keyed by the card's lowercased interface prefix (see EngineFor).
struct State {
    bool sevenPointOne = true;
    bool extensible = true;
    bool formats = true;
    bool losing = false;
    unsigned restoreFailures = 0;
    std::vector<ExtraDevice> extras;
    std::vector<Call3D> calls;
    std::size_t privateObjects = 0;
    std::size_t freedWhileAlive = 0;
    std::size_t mixedBlocks = 0;
    std::map<std::u16string, std::shared_ptr<Engine>> engines;  // by the card's interface prefix
};

// Guards every field of State. Code that must call into engines copies their shared_ptrs under
// this lock and releases it before taking an engine's own Lock(), so in this file g_lock is never
// held while an engine lock is taken.
std::mutex g_lock;

void Reset();
void DeviceNodesChanged();

// Whether the state was ever made: a program that links DirectSound and never uses it unloads the
// module at its exit, after the machine's hook lists are gone, and must not make it then.
bool g_stateMade = false;

// The function-local statics make the State and register both machine hooks exactly once, on the
// first call from any thread. Callers outside Reset hold g_lock, so the State and the g_stateMade
// flag are only read or written under it.
State& TheState() {
    static State state;
    static const bool hooked = [] {
        g_stateMade = true;
        RegisterMachineStopHook(&Reset);
        RegisterDeviceNodesChangedHook(&DeviceNodesChanged);
        return true;
    }();
    (void)hooked;
    return state;
}

// The engines are swapped into a local map before State is reset, so their shared_ptrs are dropped
// only when this function returns, after the guard is released. Any Engine destructor therefore
// runs without g_lock held.
void Reset() {
    std::map<std::u16string, std::shared_ptr<Engine>> engines;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        State& s = TheState();
        engines.swap(s.engines);
        s = State{};
    }
}

// A card that left the machine (its device node no longer present: no volatile "Control" key)
// takes its engine's stream and buffers with it.
void DeviceNodesChanged() {
    // The engines are collected under g_lock, then each card is probed in the registry with g_lock
    // released, so a slow registry call never blocks the other state functions.
    std::vector<std::shared_ptr<Engine>> engines;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        for (auto& [key, engine] : TheState().engines) engines.push_back(engine);
    }
    for (auto& engine : engines) {
        const std::u16string control = u"SYSTEM\\CurrentControlSet\\Enum\\" + engine->Device().instance + u"\\Control";
        HKEY key = nullptr;
        // An openable Control key means the device node is still present, so its engine is kept
        // untouched.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, control.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            continue;
        }
        // DeviceGone runs under the engine's own lock, which is the same lock LoseBuffers takes
        // before calling into an engine.
        std::lock_guard<std::mutex> guard(engine->Lock());
        engine->DeviceGone();
    }
}

}  // namespace

void SetSevenPointOneAccepted(bool accepted) {
    std::lock_guard<std::mutex> guard(g_lock);
    TheState().sevenPointOne = accepted;
}

void SetExtensibleFormatAccepted(bool accepted) {
    std::lock_guard<std::mutex> guard(g_lock);
    TheState().extensible = accepted;
}

bool SevenPointOneAccepted() {
    std::lock_guard<std::mutex> guard(g_lock);
    return TheState().sevenPointOne;
}

void SetFormatsAccepted(bool accepted) {
    std::lock_guard<std::mutex> guard(g_lock);
    TheState().formats = accepted;
}

bool FormatsAccepted() {
    std::lock_guard<std::mutex> guard(g_lock);
    return TheState().formats;
}

bool ExtensibleFormatAccepted() {
    std::lock_guard<std::mutex> guard(g_lock);
    return TheState().extensible;
}

// Losing is recorded in two places. The flags cover buffers made later, which BuffersLost reports,
// and each existing engine is told at once through LoseAll with the same failure count.
void LoseBuffers(unsigned restoreFailures) {
    std::vector<std::shared_ptr<Engine>> engines;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        TheState().losing = true;
        TheState().restoreFailures = restoreFailures;
        for (auto& [key, engine] : TheState().engines) engines.push_back(engine);
    }
    for (auto& engine : engines) {
        std::lock_guard<std::mutex> guard(engine->Lock());
        engine->LoseAll(restoreFailures);
    }
}

void StopLosingBuffers() {
    std::lock_guard<std::mutex> guard(g_lock);
    TheState().losing = false;
}

// restoreFailures must not be null. The stored count is written even when losing is off, so
// callers should check the return value first.
bool BuffersLost(unsigned* restoreFailures) {
    std::lock_guard<std::mutex> guard(g_lock);
    *restoreFailures = TheState().restoreFailures;
    return TheState().losing;
}

void AddExtraDevice(const ExtraDevice& device) {
    std::lock_guard<std::mutex> guard(g_lock);
    TheState().extras.push_back(device);
}

std::vector<ExtraDevice> ExtraDevices() {
    std::lock_guard<std::mutex> guard(g_lock);
    return TheState().extras;
}

void Record3D(const char* method, float a, float b, float c, DWORD apply) {
    std::lock_guard<std::mutex> guard(g_lock);
    Call3D call;
    call.method = method;
    call.values[0] = a;
    call.values[1] = b;
    call.values[2] = c;
    call.apply = apply;
    TheState().calls.push_back(call);
}

std::vector<Call3D> Calls3D() {
    std::lock_guard<std::mutex> guard(g_lock);
    return TheState().calls;
}

void CountMixedBlock() {
    std::lock_guard<std::mutex> guard(g_lock);
    ++TheState().mixedBlocks;
}

std::size_t MixedBlockCount() {
    std::lock_guard<std::mutex> guard(g_lock);
    return TheState().mixedBlocks;
}

void PrivateObjectCreated() {
    std::lock_guard<std::mutex> guard(g_lock);
    ++TheState().privateObjects;
}

void PrivateObjectDestroyed() {
    std::lock_guard<std::mutex> guard(g_lock);
    // The count never goes below zero, so a destroy with no matching create leaves it at 0.
    if (TheState().privateObjects) --TheState().privateObjects;
}

// ModuleFreed counts a module free while private objects are still alive. The g_stateMade check
// returns before TheState is called, so a free at program exit never creates the state or
// registers hooks after the machine's hook lists are gone.
void ModuleFreed() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_stateMade) return;
    if (TheState().privateObjects) ++TheState().freedWhileAlive;
}

std::size_t PrivateObjectCount() {
    std::lock_guard<std::mutex> guard(g_lock);
    return TheState().privateObjects;
}

std::size_t FreedWhilePrivateObjectsAlive() {
    std::lock_guard<std::mutex> guard(g_lock);
    return TheState().freedWhileAlive;
}

// The prefix is lowercased, so prefixes that differ only in case share one engine. operator[]
// inserts an empty pointer on the first lookup, and that pointer is then filled with a new Engine
// while g_lock is still held, so two threads cannot create two engines for one card.
std::shared_ptr<Engine> EngineFor(const CardDevice& device) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto& engine = TheState().engines[Lower(device.prefix)];
    if (!engine) engine = std::make_shared<Engine>(device);
    return engine;
}

}  // namespace pf::dsound
