// The speaker test player: one DirectSound secondary buffer per speaker, each tagged with that
// speaker's channel mask (or, on a device that takes no multichannel format, placed around the
// listener in 3D), filled with the test sound and played while a speaker's test button is down.
// DirectSound is held only while a test sound plays. It also carries DirectSound's speaker
// configuration for the Speaker page and the settings file.
#pragma once

#include <vector>

#include "dsound.h"
#include "wav_reader.h"

// One DirectSound device of the player's list.
struct tagDSOUND_INFO {
    WCHAR szDescription[128];
    WCHAR szModule[128];
    GUID guidDevice;  // zero for the primary sound driver
};

class CDSPlaysound {
public:
    // Speaker buffers, in the order of the masks that select them.
    static constexpr int kSpeakers = 8;
    // The test sound's format: the primary buffer's, and the only one LoadSound takes.
    static constexpr DWORD kRate = 44100;
    static constexpr WORD kBits = 16;

    CDSPlaysound();
    virtual ~CDSPlaysound();
    CDSPlaysound(const CDSPlaysound&) = delete;
    CDSPlaysound& operator=(const CDSPlaysound&) = delete;

    // Lists DirectSound's devices, takes the last whose description contains name (the default
    // device without a name or a match), and reads its speaker configuration. The result of
    // DirectSoundCreate, or of COM's initialisation when that failed.
    HRESULT OpenByName(HWND window, LPCWSTR name);
    // The same on a device known by its GUID, without the device list.
    HRESULT OpenByGuid(HWND window, const GUID* device);
    // Loads the test sound. A bare file name is looked for beside the program first, then in the
    // current folder. E_FAIL when no such WAV file opens, DSERR_BADFORMAT when the file is not a
    // mono 16-bit 44.1 kHz PCM sound; either way no sound is loaded.
    HRESULT LoadSound(LPCWSTR path);
    // Starts the speaker buffer of the mask (the first play creates DirectSound and every buffer).
    HRESULT Play(DWORD mask, BOOL loop);
    // Stops it; the stop of the last playing buffer releases DirectSound.
    HRESULT Stop(DWORD mask, BOOL rewind);
    BOOL IsPlaying(DWORD mask);
    // Sets DirectSound's speaker configuration (buffers released first, and after when asked).
    HRESULT SetSpeakerConfig(DWORD config, BOOL release);
    // The live configuration from DirectSound while it is held, or the one last read or set.
    HRESULT GetSpeakerConfig(DWORD* config, BOOL live);
    void ReleaseBuffers();
    void Close();

    // On Windows Vista the two back speakers of the 7.1 set are the side speakers.
    void SetVista(BOOL vista) { m_bVista = vista; }

    int PlayCount() const { return m_nPlaying; }
    BOOL HasDirectSound() const { return m_pDS != nullptr; }
    BOOL Is3DMode() const { return m_b3DMode; }
    BOOL HasSound() const { return m_pSound != nullptr; }
    int ChannelCount() const { return m_nChannels; }
    const GUID& DeviceGuid() const { return m_guidDevice; }
    int DeviceCount() const { return m_nDevices; }
    const tagDSOUND_INFO* Device(int index) const;

private:
    HRESULT InitCom();
    HRESULT ReadSpeakerConfig();
    HRESULT Prepare(BOOL buffers);
    HRESULT CreatePrimary();
    HRESULT CreateSpeakerBuffers();
    HRESULT FillBuffer(IDirectSoundBuffer* buffer);
    HRESULT PlayBuffer(int index, BOOL loop);
    HRESULT RestoreBuffer(IDirectSoundBuffer* buffer);
    void ReleaseAll();
    void ClearDevices();
    static BOOL AddDevice(GUID* guid, LPCWSTR description, LPCWSTR module, LPVOID context);

    DWORD m_dwSpeakerConfig = 0;
    int m_nPlaying = 0;
    IDirectSound* m_pDS = nullptr;
    IDirectSoundBuffer* m_pPrimary = nullptr;
    IDirectSoundBuffer* m_pBuffers[kSpeakers] = {};
    BOOL m_bPlaying[kSpeakers] = {};
    CWavReader* m_pSound = nullptr;
    HWND m_hWnd = nullptr;
    GUID m_guidDevice{};
    DWORD m_dwDataSize = 0;
    std::vector<tagDSOUND_INFO*> m_Devices;
    int m_nDevices = 0;
    BOOL m_bComCounted = FALSE;
    int m_nChannels = 0;
    BOOL m_b3DMode = FALSE;
    BOOL m_bVista = FALSE;
};
