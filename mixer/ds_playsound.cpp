/*
 * Plays the test sound on one speaker at a time through DirectSound. A table maps each test
 * button's bit to a speaker's channel mask and, for the four corner speakers, a 3D position.
 * Opening picks the device and reads its speaker configuration through a short-lived DirectSound
 * object, and LoadSound reads the sound. The first Play creates DirectSound, the primary buffer
 * and the speaker buffers, each filled with the whole sound; when the play count is back at zero
 * all of them are released again. COM is joined once and left in Close.
 */
#include "ds_playsound.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "objbase.h"
#include "winbase.h"

namespace {

// One row per speaker; the row's index is the buffer's index in m_pBuffers and m_bPlaying.
struct Speaker {
    DWORD select;      // the test button's bit
    DWORD mask;        // the buffer's channel mask
    DWORD vistaMask;   // ... on Windows Vista
    bool placed;       // has a buffer in 3D mode
    D3DVECTOR position;
};

// Only the first four rows get a buffer in 3D mode: front ones at z 1, back ones at z -1, x -1 on
// the left and 1 on the right. The centre, low-frequency and last two rows then have no buffer, so
// their Play fails.
constexpr Speaker kSpeakerTable[CDSPlaysound::kSpeakers] = {
    {0x1, SPEAKER_FRONT_LEFT, SPEAKER_FRONT_LEFT, true, {-1, 0, 1}},
    {0x2, SPEAKER_FRONT_RIGHT, SPEAKER_FRONT_RIGHT, true, {1, 0, 1}},
    {0x10, SPEAKER_BACK_LEFT, SPEAKER_BACK_LEFT, true, {-1, 0, -1}},
    {0x20, SPEAKER_BACK_RIGHT, SPEAKER_BACK_RIGHT, true, {1, 0, -1}},
    {0x4, SPEAKER_FRONT_CENTER, SPEAKER_FRONT_CENTER, false, {}},
    {0x8, SPEAKER_LOW_FREQUENCY, SPEAKER_LOW_FREQUENCY, false, {}},
    {0x40, SPEAKER_FRONT_LEFT_OF_CENTER, SPEAKER_SIDE_LEFT, false, {}},
    {0x80, SPEAKER_FRONT_RIGHT_OF_CENTER, SPEAKER_SIDE_RIGHT, false, {}},
};

// Only an exact single bit selects a row: 0x10 gives index 2, while 0x3 or 0 gives -1.
int IndexOf(DWORD mask) {
    for (int i = 0; i < CDSPlaysound::kSpeakers; ++i)
        if (kSpeakerTable[i].select == mask) return i;
    return -1;
}

// A lost buffer's Restore is tried this often, 10 ms apart, before the play gives up.
constexpr int kRestoreAttempts = 50;

// Nulling after the release makes a second call on the same pointer do nothing.
template <class T>
void SafeRelease(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// For 44100 Hz and 16 bits this gives a block align of 2 bytes and 88200 bytes a second; cbSize
// stays zero.
WAVEFORMATEX MonoPcm(DWORD rate, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = WORD(bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// The extension carries the channel mask that ties a buffer to one speaker; one 16-bit channel
// gives a block align of 2, and cbSize counts the fields after WAVEFORMATEX.
WAVEFORMATEXTENSIBLE Extensible(WORD channels, DWORD rate, WORD bits, DWORD mask) {
    WAVEFORMATEXTENSIBLE f{};
    f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.Format.nChannels = channels;
    f.Format.nSamplesPerSec = rate;
    f.Format.wBitsPerSample = bits;
    f.Format.nBlockAlign = WORD(channels * bits / 8);
    f.Format.nAvgBytesPerSec = rate * f.Format.nBlockAlign;
    f.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    f.Samples.wValidBitsPerSample = bits;
    f.dwChannelMask = mask;
    f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return f;
}

// Copies at most count - 1 characters and always ends the text; a null source gives an empty one.
// count must be at least 1.
void CopyCut(WCHAR* to, std::size_t count, LPCWSTR from) {
    std::size_t n = 0;
    if (from)
        for (; n + 1 < count && from[n]; ++n) to[n] = from[n];
    to[n] = 0;
}

// A name with no backslash, slash or colon; the empty text is not one.
bool IsBareName(LPCWSTR path) {
    for (LPCWSTR p = path; *p; ++p)
        if (*p == u'\\' || *p == u'/' || *p == u':') return false;
    return *path != 0;
}

// The program's own folder with the file name, or empty when it is not known.
std::u16string BesideProgram(LPCWSTR name) {
    WCHAR module[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
    // A result of MAX_PATH or more means the path was cut, which also counts as unknown.
    if (n == 0 || n >= MAX_PATH) return {};
    std::u16string path(module, n);
    const std::size_t slash = path.find_last_of(u'\\');
    if (slash == std::u16string::npos) return {};
    // For C:\Mixer\mixer.exe and test.wav this gives C:\Mixer\test.wav.
    return path.substr(0, slash + 1) + name;
}

// Each speaker buffer is exactly as long as the data, so the data size has to lie within
// DirectSound's buffer size range too.
bool IsTestSoundFormat(const WAVEFORMATEX& f, DWORD dataSize) {
    return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels == 1 && f.nSamplesPerSec == CDSPlaysound::kRate &&
           f.wBitsPerSample == CDSPlaysound::kBits && f.nBlockAlign == CDSPlaysound::kBits / 8 &&
           dataSize >= DSBSIZE_MIN && dataSize <= DSBSIZE_MAX;
}

}  // namespace

CDSPlaysound::CDSPlaysound() = default;

CDSPlaysound::~CDSPlaysound() { Close(); }

const tagDSOUND_INFO* CDSPlaysound::Device(int index) const {
    return index >= 0 && std::size_t(index) < m_Devices.size() ? m_Devices[index] : nullptr;
}

// S_OK and S_FALSE both need a CoUninitialize, which Close makes while m_bComCounted is set; once
// counted, further calls do nothing.
HRESULT CDSPlaysound::InitCom() {
    if (m_bComCounted) return S_OK;
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (hr == S_OK || hr == S_FALSE) {
        m_bComCounted = TRUE;
        return S_OK;
    }
    // The thread is in the other apartment already: COM is there, but this call added nothing
    // that a CoUninitialize would have to balance.
    if (hr == RPC_E_CHANGED_MODE) return S_OK;
    return hr;
}

// DirectSoundEnumerateW's callback. The primary sound driver comes without a GUID and keeps the
// zero one, and TRUE asks for the next device. Each entry belongs to the list until ClearDevices
// deletes it.
BOOL CDSPlaysound::AddDevice(GUID* guid, LPCWSTR description, LPCWSTR module, LPVOID context) {
    auto* self = static_cast<CDSPlaysound*>(context);
    auto* info = new tagDSOUND_INFO{};
    CopyCut(info->szDescription, 128, description);
    CopyCut(info->szModule, 128, module);
    if (guid) info->guidDevice = *guid;
    self->m_Devices.push_back(info);
    ++self->m_nDevices;
    return TRUE;
}

void CDSPlaysound::ClearDevices() {
    for (tagDSOUND_INFO* info : m_Devices) delete info;
    m_Devices.clear();
    m_nDevices = 0;
}

// A DirectSound object made only to read the configuration and let go at once; a failed read keeps
// the previous value. m_nChannels becomes kSpeakers whenever the object could be made.
HRESULT CDSPlaysound::ReadSpeakerConfig() {
    IDirectSound* ds = nullptr;
    const HRESULT hr = DirectSoundCreate(m_guidDevice == GUID{} ? nullptr : &m_guidDevice, &ds, nullptr);
    if (FAILED(hr)) return hr;
    DWORD config = 0;
    if (SUCCEEDED(ds->GetSpeakerConfig(&config))) m_dwSpeakerConfig = config;
    ds->Release();
    m_nChannels = kSpeakers;
    return hr;
}

HRESULT CDSPlaysound::OpenByName(HWND window, LPCWSTR name) {
    if (const HRESULT hr = InitCom(); FAILED(hr)) return hr;
    m_hWnd = window;
    ClearDevices();
    m_guidDevice = GUID{};
    // The enumeration's own result is not checked: an empty list leaves the default device.
    DirectSoundEnumerateW(&CDSPlaysound::AddDevice, this);
    if (name && *name) {
        const std::u16string_view wanted(name);
        // The loop does not stop at a match, so the last device whose description contains name
        // (case-sensitive) wins.
        for (const tagDSOUND_INFO* info : m_Devices)
            if (std::u16string_view(info->szDescription).find(wanted) != std::u16string_view::npos)
                m_guidDevice = info->guidDevice;
    }
    return ReadSpeakerConfig();
}

HRESULT CDSPlaysound::OpenByGuid(HWND window, const GUID* device) {
    if (const HRESULT hr = InitCom(); FAILED(hr)) return hr;
    m_hWnd = window;
    m_guidDevice = device ? *device : GUID{};
    return ReadSpeakerConfig();
}

HRESULT CDSPlaysound::LoadSound(LPCWSTR path) {
    ReleaseBuffers();  // the buffers hold the previous sound
    delete m_pSound;
    m_pSound = nullptr;
    // Called without a path, the previous sound is already gone and none is loaded.
    if (!path || !*path) return E_FAIL;
    auto* sound = new CWavReader;
    HRESULT hr = E_FAIL;
    // A bare name is opened beside the program when a file is there; otherwise it is opened as
    // given, relative to the current folder.
    if (IsBareName(path)) {
        const std::u16string beside = BesideProgram(path);
        if (!beside.empty() && GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES) hr = sound->Open(beside.c_str());
        else hr = sound->Open(path);
    } else {
        hr = sound->Open(path);
    }
    // A file that opens but has another format is refused too, and the reader is deleted below.
    if (SUCCEEDED(hr) && !IsTestSoundFormat(*sound->Format(), sound->DataSize())) hr = DSERR_BADFORMAT;
    if (FAILED(hr)) {
        delete sound;
        return hr;
    }
    m_pSound = sound;
    return S_OK;
}

// Tries the multichannel way first. Only when the primary buffer refuses that format is it made
// again with 3D control and m_b3DMode set, which CreateSpeakerBuffers follows.
HRESULT CDSPlaysound::CreatePrimary() {
    SafeRelease(m_pPrimary);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    desc.guid3DAlgorithm = DS3DALG_DEFAULT;
    HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &m_pPrimary, nullptr);
    if (FAILED(hr)) {
        m_pPrimary = nullptr;
        return hr;
    }
    const WAVEFORMATEXTENSIBLE multichannel = Extensible(1, kRate, kBits, SPEAKER_FRONT_LEFT);
    if (SUCCEEDED(m_pPrimary->SetFormat(&multichannel.Format))) {
        m_b3DMode = FALSE;
        return S_OK;
    }
    // The device takes no multichannel format: the speakers are placed around the listener.
    m_b3DMode = TRUE;
    SafeRelease(m_pPrimary);
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    hr = m_pDS->CreateSoundBuffer(&desc, &m_pPrimary, nullptr);
    if (FAILED(hr)) {
        m_pPrimary = nullptr;
        return hr;
    }
    WAVEFORMATEXTENSIBLE current{};
    DWORD written = 0;
    m_pPrimary->GetFormat(&current.Format, sizeof current, &written);
    const WAVEFORMATEX mono = MonoPcm(kRate, kBits);
    // In the 3D case the result is this SetFormat's.
    return m_pPrimary->SetFormat(&mono);
}

// Needs m_pSound and, in 3D mode, m_pPrimary. On failure the buffers made so far stay for the
// caller's ReleaseAll.
HRESULT CDSPlaysound::CreateSpeakerBuffers() {
    for (auto& b : m_pBuffers) SafeRelease(b);
    m_dwDataSize = m_pSound->DataSize();
    const WAVEFORMATEX& sound = *m_pSound->Format();
    if (!m_b3DMode) {
        // Every row gets a buffer in the sound's format with its own mask; with SetVista on, the
        // last two rows use the side masks.
        for (int i = 0; i < kSpeakers; ++i) {
            const Speaker& s = kSpeakerTable[i];
            WAVEFORMATEXTENSIBLE format =
                Extensible(sound.nChannels, sound.nSamplesPerSec, sound.wBitsPerSample, m_bVista ? s.vistaMask : s.mask);
            DSBUFFERDESC desc{};
            desc.dwSize = sizeof desc;
            // DSBCAPS_STICKYFOCUS keeps the buffer audible while another window has the focus.
            desc.dwFlags = DSBCAPS_LOCSOFTWARE | DSBCAPS_STICKYFOCUS;
            desc.dwBufferBytes = m_dwDataSize;
            desc.lpwfxFormat = &format.Format;
            if (const HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &m_pBuffers[i], nullptr); FAILED(hr)) {
                m_pBuffers[i] = nullptr;
                return hr;
            }
        }
        return S_OK;
    }

    WAVEFORMATEX mono = MonoPcm(sound.nSamplesPerSec, sound.wBitsPerSample);
    IDirectSound3DListener* listener = nullptr;
    HRESULT hr = m_pPrimary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener));
    if (FAILED(hr)) return hr;
    // The listener sits at the origin; DS3D_DEFERRED holds every change until
    // CommitDeferredSettings below applies them all at once.
    listener->SetPosition(0, 0, 0, DS3D_DEFERRED);
    for (int i = 0; i < kSpeakers && SUCCEEDED(hr); ++i) {
        const Speaker& s = kSpeakerTable[i];
        // Rows without a position keep a null buffer, which PlayBuffer answers with E_FAIL and
        // Prepare's fill loop skips.
        if (!s.placed) continue;
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof desc;
        // Minimum and maximum distance are one: every speaker is heard at full level from its
        // direction, so no buffer is muted for its distance.
        desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRL3D | DSBCAPS_STICKYFOCUS;
        desc.dwBufferBytes = m_dwDataSize;
        desc.lpwfxFormat = &mono;
        desc.guid3DAlgorithm = DS3DALG_DEFAULT;
        hr = m_pDS->CreateSoundBuffer(&desc, &m_pBuffers[i], nullptr);
        if (FAILED(hr)) {
            m_pBuffers[i] = nullptr;
            break;
        }
        IDirectSound3DBuffer* placed = nullptr;
        hr = m_pBuffers[i]->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&placed));
        if (FAILED(hr)) break;
        placed->SetPosition(s.position.x, s.position.y, s.position.z, DS3D_DEFERRED);
        placed->SetMode(DS3DMODE_NORMAL, DS3D_DEFERRED);
        placed->SetMinDistance(1, DS3D_DEFERRED);
        placed->SetMaxDistance(1, DS3D_DEFERRED);
        placed->Release();
    }
    if (SUCCEEDED(hr)) hr = listener->CommitDeferredSettings();
    listener->Release();
    return hr;
}

// Reads the whole sound each time and rewinds the reader, so the next buffer reads it from the
// start; a short read fails. The lock can come back in two parts: the first part takes the start
// of the data and the second the rest.
HRESULT CDSPlaysound::FillBuffer(IDirectSoundBuffer* buffer) {
    BYTE* data = new (std::nothrow) BYTE[m_dwDataSize];
    if (!data) return E_OUTOFMEMORY;
    UINT read = 0;
    HRESULT hr = m_pSound->Read(m_dwDataSize, data, &read);
    m_pSound->Rewind();
    if (SUCCEEDED(hr) && read != m_dwDataSize) hr = E_FAIL;
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (SUCCEEDED(hr)) hr = buffer->Lock(0, m_dwDataSize, &p1, &n1, &p2, &n2, 0);
    // A lost buffer is restored and locked once more before giving up.
    if (hr == DSERR_BUFFERLOST) {
        hr = RestoreBuffer(buffer);
        if (SUCCEEDED(hr)) hr = buffer->Lock(0, m_dwDataSize, &p1, &n1, &p2, &n2, 0);
    }
    if (SUCCEEDED(hr)) {
        std::memcpy(p1, data, std::min<DWORD>(n1, m_dwDataSize));
        // With 1000 bytes locked as 600 and 400, the second part gets bytes 600 to 999.
        if (p2 && n1 < m_dwDataSize) std::memcpy(p2, data + n1, std::min<DWORD>(n2, m_dwDataSize - n1));
        hr = buffer->Unlock(p1, n1, p2, n2);
    }
    delete[] data;
    return hr;
}

HRESULT CDSPlaysound::Prepare(BOOL buffers) {
    // DirectSound held without buffers (a speaker configuration set without the release) gets
    // its buffers when a play asks for them.
    if (m_pDS && (!buffers || m_pPrimary)) return S_OK;
    HRESULT hr = S_OK;
    // Otherwise DirectSound is made when missing; with buffers FALSE that is all.
    if (!m_pDS) hr = DirectSoundCreate(m_guidDevice == GUID{} ? nullptr : &m_guidDevice, &m_pDS, nullptr);
    if (FAILED(hr)) {
        m_pDS = nullptr;
        return hr;
    }
    if (!buffers) return hr;
    // Without a sound there is nothing to fill, and DirectSound is let go as well.
    if (!m_pSound) {
        ReleaseAll();
        return E_FAIL;
    }
    // The priority level is what lets CreatePrimary set the primary buffer's format.
    hr = m_pDS->SetCooperativeLevel(m_hWnd, DSSCL_PRIORITY);
    if (SUCCEEDED(hr)) hr = CreatePrimary();
    if (SUCCEEDED(hr)) hr = CreateSpeakerBuffers();
    for (int i = 0; i < kSpeakers && SUCCEEDED(hr); ++i)
        if (m_pBuffers[i]) hr = FillBuffer(m_pBuffers[i]);
    // Any failing step releases everything, so the next Play starts again from nothing.
    if (FAILED(hr)) ReleaseAll();
    return hr;
}

// Up to 50 tries 10 ms apart, about half a second at most. The last result comes back, which is
// DSERR_BUFFERLOST when every try found the buffer lost.
HRESULT CDSPlaysound::RestoreBuffer(IDirectSoundBuffer* buffer) {
    HRESULT hr = DSERR_BUFFERLOST;
    for (int attempt = 0; attempt < kRestoreAttempts; ++attempt) {
        hr = buffer->Restore();
        if (hr != DSERR_BUFFERLOST) break;
        Sleep(10);
    }
    return hr;
}

// A lost buffer is restored and filled again before the play; a second round covers a loss between
// the status test and Play.
HRESULT CDSPlaysound::PlayBuffer(int index, BOOL loop) {
    IDirectSoundBuffer* buffer = m_pBuffers[index];
    if (!buffer) return E_FAIL;
    HRESULT hr = S_OK;
    for (int round = 0; round < 2; ++round) {
        DWORD status = 0;
        hr = buffer->GetStatus(&status);
        if (FAILED(hr)) return hr;
        if (status & DSBSTATUS_BUFFERLOST) {
            hr = RestoreBuffer(buffer);
            if (SUCCEEDED(hr)) hr = FillBuffer(buffer);
            if (FAILED(hr)) return hr;
        }
        hr = buffer->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
        if (hr != DSERR_BUFFERLOST) break;  // lost again between the test and the play: once more
    }
    return hr;
}

// m_bPlaying counts each speaker once, so playing a speaker that already plays leaves m_nPlaying
// unchanged. When the first play fails, the count stays zero and what Prepare made is released
// again.
HRESULT CDSPlaysound::Play(DWORD mask, BOOL loop) {
    const int index = IndexOf(mask);
    if (index < 0) return E_INVALIDARG;
    if (m_nPlaying == 0) {
        if (const HRESULT hr = Prepare(TRUE); FAILED(hr)) return hr;
    }
    const HRESULT hr = PlayBuffer(index, loop);
    if (SUCCEEDED(hr) && !m_bPlaying[index]) {
        m_bPlaying[index] = TRUE;
        ++m_nPlaying;
    }
    if (m_nPlaying == 0) ReleaseBuffers();  // nothing plays: DirectSound is not kept
    return hr;
}

// The speaker counts as stopped even when Stop fails. E_FAIL when its buffer does not exist: in 3D
// mode for the unplaced rows, or after everything was released.
HRESULT CDSPlaysound::Stop(DWORD mask, BOOL rewind) {
    const int index = IndexOf(mask);
    if (index < 0 || !m_pBuffers[index]) return E_FAIL;
    const HRESULT hr = m_pBuffers[index]->Stop();
    if (rewind) m_pBuffers[index]->SetCurrentPosition(0);
    if (m_bPlaying[index]) {
        m_bPlaying[index] = FALSE;
        --m_nPlaying;
    }
    if (m_nPlaying == 0) ReleaseBuffers();
    return hr;
}

BOOL CDSPlaysound::IsPlaying(DWORD mask) {
    const int index = IndexOf(mask);
    if (index < 0 || !m_pBuffers[index]) return FALSE;
    DWORD status = 0;
    return SUCCEEDED(m_pBuffers[index]->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

// Releases first, so the configuration is set on a DirectSound without buffers; m_dwSpeakerConfig
// changes only when DirectSound takes the value. Without release, DirectSound stays held until a
// Play's Prepare adds the buffers or ReleaseBuffers lets it go.
HRESULT CDSPlaysound::SetSpeakerConfig(DWORD config, BOOL release) {
    ReleaseBuffers();
    HRESULT hr = Prepare(FALSE);
    if (FAILED(hr)) return hr;
    hr = m_pDS->SetSpeakerConfig(config);
    if (SUCCEEDED(hr)) m_dwSpeakerConfig = config;
    if (release) ReleaseBuffers();
    return hr;
}

// With live set and no DirectSound held, the result is E_FAIL and config is left untouched.
HRESULT CDSPlaysound::GetSpeakerConfig(DWORD* config, BOOL live) {
    if (!config) return E_POINTER;
    if (live) return m_pDS ? m_pDS->GetSpeakerConfig(config) : E_FAIL;
    *config = m_dwSpeakerConfig;
    return S_OK;
}

// Playing buffers are stopped and rewound before release. The buffers go before the primary buffer
// and the DirectSound object that made them.
void CDSPlaysound::ReleaseAll() {
    for (int i = 0; i < kSpeakers; ++i) {
        if (m_pBuffers[i] && m_bPlaying[i]) {
            m_pBuffers[i]->Stop();
            m_pBuffers[i]->SetCurrentPosition(0);
        }
        SafeRelease(m_pBuffers[i]);
        m_bPlaying[i] = FALSE;
    }
    SafeRelease(m_pPrimary);
    SafeRelease(m_pDS);
    m_nPlaying = 0;
}

// Releases everything, DirectSound included, but only while DirectSound is held.
void CDSPlaysound::ReleaseBuffers() {
    if (m_pDS) ReleaseAll();
}

// COM is left last, after every DirectSound object is gone. The fields return to their starting
// values, and InitCom joins COM again on the next open.
void CDSPlaysound::Close() {
    delete m_pSound;
    m_pSound = nullptr;
    ReleaseAll();
    ClearDevices();
    if (m_bComCounted) CoUninitialize();
    m_bComCounted = FALSE;
    m_hWnd = nullptr;
    m_guidDevice = GUID{};
    m_dwSpeakerConfig = 0;
    m_dwDataSize = 0;
    m_nChannels = 0;
    m_b3DMode = FALSE;
}
