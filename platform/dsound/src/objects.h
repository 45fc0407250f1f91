// DirectSound's COM objects: the device object, its buffers (primary and secondary), and the 3D
// interfaces a buffer hands out (the listener on a 3D primary buffer, the 3D buffer on a 3D
// secondary buffer), which share their buffer's reference count.
#pragma once

#include <atomic>
#include <memory>

#include "dsound.h"
#include "engine.h"

namespace pf::dsound {

// Declares the COM objects through which programs reach the sound engine. CDirectSound holds the
// shared Engine, the primary buffer's BufferState and the cooperative level. Each CSoundBuffer
// pairs a BufferState with the same Engine and keeps its creating device alive until its
// destructor releases it. C3DBuffer and CListener are embedded members of CSoundBuffer that reach
// it through outer_. The buffer's QueryInterface hands out the 3D buffer only for a 3D secondary
// buffer and the listener only for a 3D primary buffer, adding a reference to the buffer itself in
// both cases.
class CDirectSound;
class CSoundBuffer;

// The 3D buffer interface of a secondary buffer. It holds nothing but a reference to its buffer,
// so it lives exactly as long as the CSoundBuffer that embeds it.
class C3DBuffer final : public IDirectSound3DBuffer {
public:
    explicit C3DBuffer(CSoundBuffer& outer) : outer_(outer) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetAllParameters(LPDS3DBUFFER p) override;
    HRESULT STDMETHODCALLTYPE GetConeAngles(LPDWORD inside, LPDWORD outside) override;
    HRESULT STDMETHODCALLTYPE GetConeOrientation(D3DVECTOR* v) override;
    HRESULT STDMETHODCALLTYPE GetConeOutsideVolume(LONG* volume) override;
    HRESULT STDMETHODCALLTYPE GetMaxDistance(D3DVALUE* d) override;
    HRESULT STDMETHODCALLTYPE GetMinDistance(D3DVALUE* d) override;
    HRESULT STDMETHODCALLTYPE GetMode(LPDWORD mode) override;
    HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* v) override;
    HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* v) override;
    HRESULT STDMETHODCALLTYPE SetAllParameters(LPCDS3DBUFFER p, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetConeAngles(DWORD inside, DWORD outside, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetConeOutsideVolume(LONG volume, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetMaxDistance(D3DVALUE d, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetMinDistance(D3DVALUE d, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetMode(DWORD mode, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;

private:
    // Shared helper that the setters route through. It takes the method's name, up to three
    // values, the caller's apply flag and a callable that makes the change.
    template <class Change>
    HRESULT Apply(const char* method, float a, float b, float c, DWORD apply, Change change);
    // Shared helper for the getters, which hands the read to a callable.
    template <class Read>
    HRESULT Get(Read read);
    // A reference, not ownership. It stays valid because this object is a member of the buffer it
    // refers to.
    CSoundBuffer& outer_;
};

// The listener interface of a 3D primary buffer, built like C3DBuffer: it holds only a reference
// to its buffer and no state of its own.
class CListener final : public IDirectSound3DListener {
public:
    explicit CListener(CSoundBuffer& outer) : outer_(outer) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetAllParameters(LPDS3DLISTENER p) override;
    HRESULT STDMETHODCALLTYPE GetDistanceFactor(D3DVALUE* f) override;
    HRESULT STDMETHODCALLTYPE GetDopplerFactor(D3DVALUE* f) override;
    HRESULT STDMETHODCALLTYPE GetOrientation(D3DVECTOR* front, D3DVECTOR* top) override;
    HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* v) override;
    HRESULT STDMETHODCALLTYPE GetRolloffFactor(D3DVALUE* f) override;
    HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* v) override;
    HRESULT STDMETHODCALLTYPE SetAllParameters(LPCDS3DLISTENER p, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetDistanceFactor(D3DVALUE f, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetDopplerFactor(D3DVALUE f, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetOrientation(D3DVALUE xf, D3DVALUE yf, D3DVALUE zf, D3DVALUE xt, D3DVALUE yt, D3DVALUE zt,
                                             DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetRolloffFactor(D3DVALUE f, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) override;
    HRESULT STDMETHODCALLTYPE CommitDeferredSettings() override;

private:
    template <class Change>
    HRESULT Apply(const char* method, float a, float b, float c, DWORD apply, Change change);
    template <class Read>
    HRESULT Get(Read read);
    CSoundBuffer& outer_;
};

// One primary or secondary buffer. Its BufferState is shared through shared_ptr; a secondary
// buffer's state is taken off the engine in the destructor, and the primary buffer's state is also
// held by the device.
class CSoundBuffer final : public IDirectSoundBuffer {
public:
    // Takes over one reference to device, which the destructor releases after taking a secondary
    // buffer's state off the engine, so device must not be null.
    CSoundBuffer(CDirectSound* device, std::shared_ptr<Engine> engine, std::shared_ptr<BufferState> state);
    ~CSoundBuffer();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS caps) override;
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play, LPDWORD write) override;
    HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format, DWORD size, LPDWORD written) override;
    HRESULT STDMETHODCALLTYPE GetVolume(LONG* volume) override;
    HRESULT STDMETHODCALLTYPE GetPan(LONG* pan) override;
    HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD frequency) override;
    HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override;
    HRESULT STDMETHODCALLTYPE Initialize(IDirectSound* ds, LPCDSBUFFERDESC desc) override;
    HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* p1, LPDWORD n1, LPVOID* p2, LPDWORD n2,
                                   DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD position) override;
    HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) override;
    HRESULT STDMETHODCALLTYPE SetPan(LONG pan) override;
    HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID p1, DWORD n1, LPVOID p2, DWORD n2) override;
    HRESULT STDMETHODCALLTYPE Restore() override;

    // Give the embedded 3D interfaces and friends access to the shared engine and state. These
    // references are valid while the buffer lives, provided construction was given non-null
    // pointers.
    Engine& TheEngine() { return *engine_; }
    BufferState& State() { return *state_; }

private:
    friend class CDirectSound;
    // Starts at 1 for the creator. Release deletes the object when the count reaches 0, and the
    // embedded 3D interfaces go with it.
    std::atomic<ULONG> refs_{1};
    CDirectSound* device_;  // holds a reference
    std::shared_ptr<Engine> engine_;
    // Most reads and writes of its fields happen under engine_->Lock(); the flag checks before
    // locking are the exception.
    std::shared_ptr<BufferState> state_;
    // Both members exist for every buffer, but QueryInterface hands out at most one of them:
    // buffer3d_ for a 3D secondary buffer and listener_ for a 3D primary buffer.
    C3DBuffer buffer3d_{*this};
    CListener listener_{*this};
};

// The device object. Its buffers share engine_, and the primary buffer also shares primary_.
class CDirectSound final : public IDirectSound {
public:
    CDirectSound(std::shared_ptr<Engine> engine);
    ~CDirectSound();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer, LPUNKNOWN outer) override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS caps) override;
    HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD level) override;
    HRESULT STDMETHODCALLTYPE Compact() override;
    HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD config) override;
    HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD config) override;
    HRESULT STDMETHODCALLTYPE Initialize(const GUID* device) override;

    // Read by SetFormat on the primary buffer, which refuses any level below DSSCL_PRIORITY.
    DWORD Level() const { return level_; }

private:
    std::atomic<ULONG> refs_{1};
    std::shared_ptr<Engine> engine_;
    std::shared_ptr<BufferState> primary_;  // the device's primary buffer, shared by its objects
    // Atomic because buffers read it through Level() without the engine's lock. It starts at 0,
    // which is below DSSCL_PRIORITY.
    std::atomic<DWORD> level_{0};
};

// Checks a PCM format a buffer or the primary buffer takes: DS_OK, DSERR_BADFORMAT or
// DSERR_INVALIDPARAM; *out gets it as an extensible record.
HRESULT CheckFormat(const WAVEFORMATEX* format, WAVEFORMATEXTENSIBLE* out);

}  // namespace pf::dsound
