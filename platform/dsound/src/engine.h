// One card's DirectSound engine, shared by every DirectSound object on the machine that opened the
// card: the buffers that exist, the 3D listener, the program that writes the primary buffer, and
// the mixer thread that mixes the playing buffers and streams them to the card's wave render pin.
// The thread runs while something plays and for a play-out time after, then closes the pin.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "card_devices.h"
#include "dsound.h"
#include "mixer.h"
#include "winbase.h"

namespace pf::dsound {

// A buffer as the engine holds it; every field is guarded by the engine's lock.
struct BufferState {
    const void* owner = nullptr;  // the DirectSound object that made it
    DWORD flags = 0;
    WAVEFORMATEXTENSIBLE format{};
    std::vector<BYTE> data;
    bool playing = false, looping = false;
    std::uint64_t position = 0;  // frames, 16.16
    LONG volume = 0, pan = 0;
    DWORD frequency = 0;  // 0: the format's rate
    DS3DBUFFER params{}, deferred{};
    bool hasDeferred = false;
    bool lost = false;
    unsigned restoreFailures = 0;
    bool primary = false;
};

class Engine : public std::enable_shared_from_this<Engine> {
public:
    explicit Engine(const CardDevice& device);
    const CardDevice& Device() const { return device_; }
    std::mutex& Lock() { return lock_; }

    // Under the lock.
    void Add(const std::shared_ptr<BufferState>& buffer);
    void Remove(const BufferState* buffer);
    DS3DLISTENER& Listener() { return listener_; }
    DS3DLISTENER& DeferredListener() { return deferredListener_; }
    bool& ListenerDeferred() { return listenerDeferred_; }
    // Applies every deferred 3D setting (the listener's and the buffers').
    void CommitDeferred();
    DWORD SpeakerConfig() const { return speakerConfig_; }
    void SetSpeakerConfig(DWORD config) { speakerConfig_ = config; }
    const void* WritePrimaryOwner() const { return writePrimary_; }
    // The owner takes the device for writing its primary buffer: every other object's buffers are
    // lost.
    void TakeWritePrimary(const void* owner);
    void ReleaseWritePrimary(const void* owner);
    // Every secondary buffer is lost; each one's Restore fails `restoreFailures` times first.
    void LoseAll(unsigned restoreFailures);

    // Starts the mixer thread when it is not running (call without the lock).
    void EnsureRunning();
    // The DirectSound objects on the engine: when the last one goes, the mixer thread stops and
    // the pin closes before the call returns (call without the lock).
    void AddUser();
    void RemoveUser();
    int CardChannels() const { return cardChannels_; }
    // The card left the machine: its stream ends and every buffer is lost for good.
    void DeviceGone();
    bool Gone() const { return gone_; }

    // One block of the mix: every playing buffer's frames added into `mix`; false when nothing
    // plays. Under the lock.
    bool MixBlock(std::int32_t* mix, int frames);
    // The Wave line's per-channel gains (Q15) for the card's channels.
    void WaveLineGains(std::int32_t* gains) const;

private:
    static DWORD ThreadEntry(LPVOID parameter);
    void Run();

    CardDevice device_;
    std::mutex lock_;
    std::vector<std::shared_ptr<BufferState>> buffers_;
    DS3DLISTENER listener_{}, deferredListener_{};
    bool listenerDeferred_ = false;
    DWORD speakerConfig_ = 0;
    const void* writePrimary_ = nullptr;
    bool running_ = false;
    bool stopping_ = false;
    bool gone_ = false;
    int users_ = 0;
    HANDLE thread_ = nullptr;
    int cardChannels_ = 8;
};

DS3DLISTENER DefaultListener();
DS3DBUFFER Default3DBuffer();

}  // namespace pf::dsound
