// The DirectSound device object: cooperative level, buffer creation, capabilities and the speaker
// configuration.
#include <cstring>
#include <new>

#include "objects.h"
#include "speaker_config.h"
#include "state.h"

namespace pf::dsound {

// Builds a WAVEFORMATEXTENSIBLE from the caller's format. A plain PCM format copies only its
// WAVEFORMATEX part and gets cbSize 0. An extensible format needs cbSize of at least 22 and the
// PCM subtype, and is stored with cbSize 22. Unsupported kinds give DSERR_BADFORMAT, while
// inconsistent numbers give DSERR_INVALIDPARAM. For example, 44100 Hz, 16 bits and 2 channels
// needs nBlockAlign 4 and nAvgBytesPerSec 176400.
HRESULT CheckFormat(const WAVEFORMATEX* format, WAVEFORMATEXTENSIBLE* out) {
    if (!format) return DSERR_INVALIDPARAM;
    // With formats switched off, every non-null format is refused before it is examined.
    if (!FormatsAccepted()) return DSERR_BADFORMAT;
    *out = WAVEFORMATEXTENSIBLE{};
    std::memcpy(&out->Format, format, sizeof(WAVEFORMATEX));
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        if (format->cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
        std::memcpy(out, format, sizeof(WAVEFORMATEXTENSIBLE));
        if (!(out->SubFormat == KSDATAFORMAT_SUBTYPE_PCM)) return DSERR_BADFORMAT;
        // The valid bits may be fewer than the container's bits but never more.
        if (out->Samples.wValidBitsPerSample > format->wBitsPerSample) return DSERR_INVALIDPARAM;
        out->Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    } else if (format->wFormatTag == WAVE_FORMAT_PCM) {
        out->Format.cbSize = 0;
    } else {
        return DSERR_BADFORMAT;
    }
    const WAVEFORMATEX& f = out->Format;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16 && f.wBitsPerSample != 24 && f.wBitsPerSample != 32)
        return DSERR_BADFORMAT;
    if (f.nChannels < 1 || f.nChannels > 8) return DSERR_BADFORMAT;
    if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
    if (f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8) return DSERR_INVALIDPARAM;
    if (f.nAvgBytesPerSec != f.nSamplesPerSec * f.nBlockAlign) return DSERR_INVALIDPARAM;
    return DS_OK;
}

// Each device object has its own primary buffer state and registers it with the card's engine. The
// card's stored speaker configuration is pushed into the engine again at every creation.
CDirectSound::CDirectSound(std::shared_ptr<Engine> engine) : engine_(std::move(engine)) {
    primary_ = std::make_shared<BufferState>();
    primary_->owner = this;
    primary_->primary = true;
    primary_->flags = DSBCAPS_PRIMARYBUFFER;
    // The primary buffer's format until a program sets one: 22.05 kHz, 8 bits, stereo.
    WAVEFORMATEX& f = primary_->format.Format;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 22050;
    f.wBitsPerSample = 8;
    // Block align 2 is 2 channels of 1 byte each, and 44100 is 22050 × 2.
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = 44100;
    engine_->AddUser();
    std::lock_guard<std::mutex> guard(engine_->Lock());
    engine_->SetSpeakerConfig(ReadSpeakerConfig(engine_->Device().instance));
    engine_->Add(primary_);
}

// Under the lock, the object gives up write-primary if it held it and removes its primary buffer.
// Only after that does it drop its user count on the engine.
CDirectSound::~CDirectSound() {
    {
        std::lock_guard<std::mutex> guard(engine_->Lock());
        engine_->ReleaseWritePrimary(this);
        engine_->Remove(primary_.get());
    }
    engine_->RemoveUser();
}

HRESULT CDirectSound::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(riid == IID_IUnknown) && !(riid == IID_IDirectSound)) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IDirectSound*>(this);
    return S_OK;
}

ULONG CDirectSound::AddRef() { return ++refs_; }

// The object deletes itself when the count reaches zero.
ULONG CDirectSound::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT CDirectSound::CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer, LPUNKNOWN outer) {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    if (!desc || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    // Buffers cannot be created until SetCooperativeLevel has stored a nonzero level.
    if (level_ == 0) return DSERR_PRIOLEVELNEEDED;
    // A primary buffer takes no size or format. Every request wraps the same primary state in a
    // new CSoundBuffer, and its flags replace the stored ones. Each buffer handed out adds one
    // reference to the device.
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        {
            std::lock_guard<std::mutex> guard(engine_->Lock());
            primary_->flags = desc->dwFlags;
        }
        AddRef();
        *buffer = new CSoundBuffer(this, engine_, primary_);
        return DS_OK;
    }
    auto state = std::make_shared<BufferState>();
    const HRESULT checked = CheckFormat(desc->lpwfxFormat, &state->format);
    if (checked != DS_OK) return checked;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    if ((desc->dwFlags & DSBCAPS_CTRL3D) && state->format.Format.nChannels != 1) return DSERR_INVALIDPARAM;
    if ((desc->dwFlags & DSBCAPS_CTRL3D) && (desc->dwFlags & DSBCAPS_CTRLPAN)) return DSERR_INVALIDPARAM;
    const DWORD align = state->format.Format.nBlockAlign;
    // The size is rounded down to whole blocks: 1001 bytes at block 4 becomes 1000. A size under
    // one block becomes 0 and is rejected.
    const DWORD bytes = desc->dwBufferBytes / align * align;
    if (bytes == 0) return DSERR_INVALIDPARAM;
    try {
        // Silence is 0x80 for unsigned 8-bit samples and 0 for the rest.
        state->data.assign(bytes, state->format.Format.wBitsPerSample == 8 ? 0x80 : 0);
    } catch (const std::bad_alloc&) {
        return DSERR_OUTOFMEMORY;
    }
    state->owner = this;
    // DSBCAPS_LOCSOFTWARE is added unless hardware placement was asked for.
    state->flags = desc->dwFlags | ((desc->dwFlags & DSBCAPS_LOCHARDWARE) ? 0 : DSBCAPS_LOCSOFTWARE);
    state->params = state->deferred = Default3DBuffer();
    unsigned failures = 0;
    if (BuffersLost(&failures)) {
        state->lost = true;
        state->restoreFailures = failures;
    }
    {
        std::lock_guard<std::mutex> guard(engine_->Lock());
        // While another device object holds write-primary on this engine, new buffers start out
        // lost.
        if (engine_->WritePrimaryOwner() && engine_->WritePrimaryOwner() != this) state->lost = true;
        engine_->Add(state);
    }
    AddRef();
    *buffer = new CSoundBuffer(this, engine_, state);
    return DS_OK;
}

HRESULT CDirectSound::GetCaps(LPDSCAPS caps) {
    if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    // Only the fields set below are nonzero; the counts of hardware buffers and memory stay 0.
    std::memset(caps, 0, sizeof *caps);
    caps->dwSize = sizeof *caps;
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT |
                    DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
}

HRESULT CDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) {
    if (duplicate) *duplicate = nullptr;
    return DSERR_UNSUPPORTED;
}

HRESULT CDirectSound::SetCooperativeLevel(HWND hwnd, DWORD level) {
    // Levels from DSSCL_NORMAL to DSSCL_WRITEPRIMARY are allowed. Write-primary is exclusive per
    // engine, and choosing any lower level releases it if this object held it.
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    if (level == DSSCL_WRITEPRIMARY) {
        if (engine_->WritePrimaryOwner() && engine_->WritePrimaryOwner() != this) return DSERR_OTHERAPPHASPRIO;
        engine_->TakeWritePrimary(this);
    } else {
        engine_->ReleaseWritePrimary(this);
    }
    level_ = level;
    return DS_OK;
}

// Compaction has no effect here; only the cooperative level decides the result.
HRESULT CDirectSound::Compact() { return level_ >= DSSCL_PRIORITY ? DS_OK : DSERR_PRIOLEVELNEEDED; }

// Read from the card's stored setting, not from the value cached in the engine.
HRESULT CDirectSound::GetSpeakerConfig(LPDWORD config) {
    if (!config) return DSERR_INVALIDPARAM;
    *config = ReadSpeakerConfig(engine_->Device().instance);
    return DS_OK;
}

HRESULT CDirectSound::SetSpeakerConfig(DWORD config) {
    if (!SpeakerConfigAccepted(config)) return DSERR_INVALIDPARAM;
    // The store is written first, and the engine is updated only when that write succeeds.
    const HRESULT written = WriteSpeakerConfig(engine_->Device().instance, config);
    if (written != DS_OK) return written;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    engine_->SetSpeakerConfig(config);
    return DS_OK;
}

// Objects from Create are already initialized, so this call is always refused.
HRESULT CDirectSound::Initialize(const GUID*) { return DSERR_ALREADYINITIALIZED; }

}  // namespace pf::dsound
