// DirectSound buffers: the data a program locks and fills, playing and stopping, positions, the
// primary buffer's format, and lost buffers.
#include <cstring>

#include "objects.h"
#include "state.h"

namespace pf::dsound {
namespace {

// The primary buffer's size for a program that writes it: a tenth of a second of its format.
DWORD PrimaryBytes(const WAVEFORMATEX& f) {
    // A zero block alignment counts as 1, so the division below cannot divide by zero.
    const DWORD align = f.nBlockAlign ? f.nBlockAlign : 1;
    // A tenth of a second, rounded down to whole blocks. For example, 48000 Hz 16-bit stereo has
    // 192000 bytes a second and 4-byte blocks, which gives 19200. A result of 0 becomes one block.
    const DWORD bytes = f.nAvgBytesPerSec / 10 / align * align;
    return bytes ? bytes : align;
}

}  // namespace

CSoundBuffer::CSoundBuffer(CDirectSound* device, std::shared_ptr<Engine> engine, std::shared_ptr<BufferState> state)
    : device_(device), engine_(std::move(engine)), state_(std::move(state)) {}

// A secondary buffer is stopped and taken off the engine under its lock before its state can go
// away. The primary buffer's state is left alone, and the device reference is released last.
CSoundBuffer::~CSoundBuffer() {
    if (!state_->primary) {
        std::lock_guard<std::mutex> guard(engine_->Lock());
        state_->playing = false;
        engine_->Remove(state_.get());
    }
    device_->Release();
}

HRESULT CSoundBuffer::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // 3D interfaces exist only for a buffer created with DSBCAPS_CTRL3D, and which one is offered
    // depends on primary versus secondary. Every interface returned counts against this buffer's
    // refs_.
    const bool is3D = (state_->flags & DSBCAPS_CTRL3D) != 0;
    if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer) {
        *ppv = static_cast<IDirectSoundBuffer*>(this);
    } else if (riid == IID_IDirectSound3DBuffer && is3D && !state_->primary) {
        *ppv = static_cast<IDirectSound3DBuffer*>(&buffer3d_);
    } else if (riid == IID_IDirectSound3DListener && is3D && state_->primary) {
        *ppv = static_cast<IDirectSound3DListener*>(&listener_);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CSoundBuffer::AddRef() { return ++refs_; }

ULONG CSoundBuffer::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT CSoundBuffer::GetCaps(LPDSBCAPS caps) {
    if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    caps->dwFlags = state_->flags;
    // The primary buffer's size comes from its format, because its data may still be empty until
    // Lock or Play allocates it.
    caps->dwBufferBytes = state_->primary ? PrimaryBytes(state_->format.Format) : DWORD(state_->data.size());
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
}

HRESULT CSoundBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
    std::lock_guard<std::mutex> guard(engine_->Lock());
    const DWORD align = state_->format.Format.nBlockAlign;
    const DWORD size = state_->primary ? PrimaryBytes(state_->format.Format) : DWORD(state_->data.size());
    // position counts frames in 16.16, so the whole frame times the block size gives bytes,
    // wrapped to the buffer. For example, position 0x30000 with 4-byte blocks is byte 12. An empty
    // buffer reports 0.
    const DWORD at = size ? DWORD((state_->position >> 16) * align % size) : 0;
    if (play) *play = at;
    // The mixer reads ahead of the play cursor by one block of 10 ms.
    if (write) *write = state_->playing && size ? (at + state_->format.Format.nAvgBytesPerSec / 100 / align * align) % size : at;
    return DS_OK;
}

HRESULT CSoundBuffer::GetFormat(WAVEFORMATEX* format, DWORD size, LPDWORD written) {
    std::lock_guard<std::mutex> guard(engine_->Lock());
    const WAVEFORMATEXTENSIBLE& f = state_->format;
    // The full size includes the cbSize bytes that follow the WAVEFORMATEX header, so an
    // extensible format is copied whole.
    const DWORD full = DWORD(sizeof(WAVEFORMATEX) + f.Format.cbSize);
    // A null format asks only for the size, and that case requires written.
    if (!format) {
        if (!written) return DSERR_INVALIDPARAM;
        *written = full;
        return DS_OK;
    }
    if (size < full) return DSERR_INVALIDPARAM;
    std::memcpy(format, &f, full);
    if (written) *written = full;
    return DS_OK;
}

HRESULT CSoundBuffer::GetVolume(LONG* volume) {
    if (!volume) return DSERR_INVALIDPARAM;
    if (!(state_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    *volume = state_->volume;
    return DS_OK;
}

HRESULT CSoundBuffer::GetPan(LONG* pan) {
    if (!pan) return DSERR_INVALIDPARAM;
    if (!(state_->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    *pan = state_->pan;
    return DS_OK;
}

HRESULT CSoundBuffer::GetFrequency(LPDWORD frequency) {
    if (!frequency) return DSERR_INVALIDPARAM;
    if (!(state_->flags & DSBCAPS_CTRLFREQUENCY) || state_->primary) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    *frequency = state_->frequency ? state_->frequency : state_->format.Format.nSamplesPerSec;
    return DS_OK;
}

HRESULT CSoundBuffer::GetStatus(LPDWORD status) {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    *status = 0;
    if (state_->lost) *status |= DSBSTATUS_BUFFERLOST;
    if (state_->playing) *status |= DSBSTATUS_PLAYING | (state_->looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

HRESULT CSoundBuffer::Initialize(IDirectSound*, LPCDSBUFFERDESC) { return DSERR_ALREADYINITIALIZED; }

HRESULT CSoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* p1, LPDWORD n1, LPVOID* p2, LPDWORD n2, DWORD flags) {
    if (!p1 || !n1) return DSERR_INVALIDPARAM;
    *p1 = nullptr;
    *n1 = 0;
    if (p2) *p2 = nullptr;
    if (n2) *n2 = 0;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    if (state_->primary) {
        // Only the program that owns writing of the primary buffer may lock it.
        if (engine_->WritePrimaryOwner() != state_->owner) return DSERR_PRIOLEVELNEEDED;
        // The primary data is allocated on the first lock, and again after SetFormat has cleared
        // it. Silence is 0x80 for unsigned 8-bit samples and 0 otherwise.
        if (state_->data.size() != PrimaryBytes(state_->format.Format))
            state_->data.assign(PrimaryBytes(state_->format.Format), state_->format.Format.wBitsPerSample == 8 ? 0x80 : 0);
    }
    if (state_->lost) return DSERR_BUFFERLOST;
    const DWORD size = DWORD(state_->data.size());
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    } else if (flags & DSBLOCK_FROMWRITECURSOR) {
        const DWORD align = state_->format.Format.nBlockAlign;
        const DWORD at = DWORD((state_->position >> 16) * align % size);
        // Uses the same cursor arithmetic as the write cursor in GetCurrentPosition.
        offset = state_->playing ? (at + state_->format.Format.nAvgBytesPerSec / 100 / align * align) % size : at;
    }
    // bytes may equal the whole size even from a non-zero offset, in which case the lock wraps to
    // the start.
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // For example, size 1000, offset 800 and bytes 500 give 200 bytes from offset 800 and 300 from
    // the start. Without p2 and n2 the caller gets only the first part.
    const DWORD first = std::min(bytes, size - offset);
    *p1 = state_->data.data() + offset;
    *n1 = first;
    if (first < bytes && p2 && n2) {
        *p2 = state_->data.data();
        *n2 = bytes - first;
    }
    return DS_OK;
}

HRESULT CSoundBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
    // Only the low byte of flags may be set.
    if (reserved != 0 || (flags & ~DWORD(0xFF))) return DSERR_INVALIDPARAM;
    {
        std::lock_guard<std::mutex> guard(engine_->Lock());
        if (state_->primary) {
            // Only a program that writes the primary buffer plays it, always looping.
            if (engine_->WritePrimaryOwner() != state_->owner) return DS_OK;
            if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
            if (state_->data.empty()) state_->data.assign(PrimaryBytes(state_->format.Format), 0);
        }
        if (state_->lost) return DSERR_BUFFERLOST;
        state_->playing = true;
        state_->looping = (flags & DSBPLAY_LOOPING) != 0;
    }
    // Called after the lock is released; only the state change is made under the lock.
    engine_->EnsureRunning();
    return DS_OK;
}

HRESULT CSoundBuffer::SetCurrentPosition(DWORD position) {
    std::lock_guard<std::mutex> guard(engine_->Lock());
    if (state_->primary) return DSERR_INVALIDCALL;
    if (position >= state_->data.size()) return DSERR_INVALIDPARAM;
    // Rounded down to a whole frame: 1002 with 4-byte blocks becomes frame 250, stored as 250 <<
    // 16.
    state_->position = std::uint64_t(position / state_->format.Format.nBlockAlign) << 16;
    return DS_OK;
}

HRESULT CSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    // Only the primary buffer has a settable format, and only at DSSCL_PRIORITY or above.
    if (!state_->primary) return DSERR_INVALIDCALL;
    if (device_->Level() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    WAVEFORMATEXTENSIBLE checked;
    const HRESULT result = CheckFormat(format, &checked);
    if (result != DS_OK) return result;
    // An extensible format can pass CheckFormat and still be refused unless
    // ExtensibleFormatAccepted allows it.
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && !ExtensibleFormatAccepted()) return DSERR_BADFORMAT;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    state_->format = checked;
    // Clearing the data makes the next Lock or Play reallocate it at the new format's size, and
    // the cursor restarts at 0.
    state_->data.clear();
    state_->position = 0;
    return DS_OK;
}

HRESULT CSoundBuffer::SetVolume(LONG volume) {
    if (!(state_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    state_->volume = volume;
    return DS_OK;
}

HRESULT CSoundBuffer::SetPan(LONG pan) {
    if (!(state_->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    state_->pan = pan;
    return DS_OK;
}

HRESULT CSoundBuffer::SetFrequency(DWORD frequency) {
    if (!(state_->flags & DSBCAPS_CTRLFREQUENCY) || state_->primary) return DSERR_CONTROLUNAVAIL;
    // 0 is accepted and brings back the format's own rate, as GetFrequency reports it.
    if (frequency != 0 && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(engine_->Lock());
    state_->frequency = frequency;
    return DS_OK;
}

HRESULT CSoundBuffer::Stop() {
    std::lock_guard<std::mutex> guard(engine_->Lock());
    state_->playing = false;
    return DS_OK;
}

// Programs write the data in place through the pointers from Lock, so Unlock only checks that each
// part lies inside the buffer.
HRESULT CSoundBuffer::Unlock(LPVOID p1, DWORD n1, LPVOID p2, DWORD n2) {
    std::lock_guard<std::mutex> guard(engine_->Lock());
    const BYTE* begin = state_->data.data();
    const BYTE* end = begin + state_->data.size();
    auto inside = [&](LPVOID p, DWORD n) {
        const auto* b = static_cast<const BYTE*>(p);
        // b equal to end is allowed, for an empty part at the very end.
        return b >= begin && b <= end && n <= DWORD(end - b);
    };
    // A non-zero count for the second part without its pointer is rejected.
    if (!p1 || !inside(p1, n1) || (p2 && !inside(p2, n2)) || (!p2 && n2)) return DSERR_INVALIDPARAM;
    return DS_OK;
}

// Checks run in order. A buffer that is not lost succeeds at once. A vanished device, or another
// program owning the primary buffer for writing, keeps it lost. Otherwise each pending
// restoreFailures makes one more call fail before the buffer is restored.
HRESULT CSoundBuffer::Restore() {
    std::lock_guard<std::mutex> guard(engine_->Lock());
    if (!state_->lost) return DS_OK;
    if (engine_->Gone()) return DSERR_BUFFERLOST;  // a device that is no longer there restores nothing
    if (engine_->WritePrimaryOwner() && engine_->WritePrimaryOwner() != state_->owner) return DSERR_BUFFERLOST;
    if (state_->restoreFailures) {
        --state_->restoreFailures;
        return DSERR_BUFFERLOST;
    }
    state_->lost = false;
    return DS_OK;
}

}  // namespace pf::dsound
