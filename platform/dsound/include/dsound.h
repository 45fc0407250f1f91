// DirectSound for programs ("dsound.dll"): the device object, its primary and secondary buffers,
// the 3D listener and 3D buffers, the speaker configuration, and the device enumeration.
//
// Buffers are mixed in software on the machine: every playing secondary buffer's channels are placed
// by their channel mask (a mono 3D buffer by its position around the listener) on the speakers of
// the machine's speaker configuration, and the mix streams to the card's wave render pin, so what a
// program plays comes out of the card's outputs. Records that carry their size (dwSize) hold sizeof
// of the layer's own records.
#pragma once

#include "ksmedia.h"
#include "objbase.h"
#include "windef.h"

// --- Results ---
#define MAKE_DSHRESULT(code) MAKE_HRESULT(1, 0x878, code)
// Errors built by MAKE_DSHRESULT have severity 1 and facility 0x878. DSERR_ALLOCATED is therefore
// 0x80000000 | 0x08780000 | 10 = 0x8878000A, and FAILED() holds for it.
#define DS_OK S_OK
// Severity 0, so SUCCEEDED() holds: a success code that differs from DS_OK and should be tested
// with SUCCEEDED rather than compared with DS_OK.
#define DS_NO_VIRTUALIZATION MAKE_HRESULT(0, 0x878, 10)
#define DSERR_ALLOCATED MAKE_DSHRESULT(10)
#define DSERR_CONTROLUNAVAIL MAKE_DSHRESULT(30)
// Several errors reuse generic COM results rather than facility 0x878. A caller comparing against
// E_INVALIDARG, E_FAIL, E_OUTOFMEMORY, E_NOTIMPL, CLASS_E_NOAGGREGATION, E_NOINTERFACE or
// E_ACCESSDENIED therefore matches them too.
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL MAKE_DSHRESULT(50)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED MAKE_DSHRESULT(70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT MAKE_DSHRESULT(100)
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER MAKE_DSHRESULT(120)
#define DSERR_ALREADYINITIALIZED MAKE_DSHRESULT(130)
#define DSERR_NOAGGREGATION CLASS_E_NOAGGREGATION
#define DSERR_BUFFERLOST MAKE_DSHRESULT(150)
#define DSERR_OTHERAPPHASPRIO MAKE_DSHRESULT(160)
#define DSERR_UNINITIALIZED MAKE_DSHRESULT(170)
#define DSERR_NOINTERFACE E_NOINTERFACE
#define DSERR_ACCESSDENIED E_ACCESSDENIED

// --- Cooperative levels ---
#define DSSCL_NORMAL 0x00000001
// Levels are plain values 1 to 4, not bits: DSSCL_EXCLUSIVE (3) equals NORMAL | PRIORITY, so a
// level must be compared whole, never masked.
#define DSSCL_PRIORITY 0x00000002
#define DSSCL_EXCLUSIVE 0x00000003
#define DSSCL_WRITEPRIMARY 0x00000004

// --- Speaker configuration: (geometry << 16) | configuration ---
#define DSSPEAKER_DIRECTOUT 0x00000000
// Configurations are consecutive values 0 to 9 in the low byte and are compared whole.
// DSSPEAKER_7POINT1 (7) contains the bits of both STEREO (4) and QUAD (3), so bit tests would
// mislead.
#define DSSPEAKER_HEADPHONE 0x00000001
#define DSSPEAKER_MONO 0x00000002
#define DSSPEAKER_QUAD 0x00000003
#define DSSPEAKER_STEREO 0x00000004
#define DSSPEAKER_SURROUND 0x00000005
#define DSSPEAKER_5POINT1 0x00000006
#define DSSPEAKER_7POINT1 0x00000007
#define DSSPEAKER_7POINT1_SURROUND 0x00000008
#define DSSPEAKER_5POINT1_SURROUND 0x00000009
// Geometry values go in bits 16 to 23 of the combined value and lie between GEOMETRY_MIN (5) and
// GEOMETRY_MAX (0xB4 = 180); NARROW is 10 and WIDE is 20.
#define DSSPEAKER_GEOMETRY_MIN 0x00000005
#define DSSPEAKER_GEOMETRY_NARROW 0x0000000A
#define DSSPEAKER_GEOMETRY_WIDE 0x00000014
#define DSSPEAKER_GEOMETRY_MAX 0x000000B4
// Each part is cut to a byte first. DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_WIDE)
// = 4 | (0x14 << 16) = 0x00140004; DSSPEAKER_CONFIG gives back 4 and DSSPEAKER_GEOMETRY gives back
// 0x14.
#define DSSPEAKER_COMBINED(c, g) ((DWORD(BYTE(c))) | (DWORD(BYTE(g)) << 16))
#define DSSPEAKER_CONFIG(a) (BYTE(a))
#define DSSPEAKER_GEOMETRY(a) (BYTE((DWORD(a) >> 16) & 0x00FF))

// --- Buffer capabilities ---
#define DSBCAPS_PRIMARYBUFFER 0x00000001
// Buffer capability values are single bits and combine with |, unlike the cooperative levels and
// speaker configurations above.
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
#define DSBCAPS_CTRL3D 0x00000010
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100
#define DSBCAPS_CTRLFX 0x00000200
#define DSBCAPS_STICKYFOCUS 0x00004000
#define DSBCAPS_GLOBALFOCUS 0x00008000
// The flags from 0x10000 up need more than 16 bits, so a flag word must be kept as a full DWORD.
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000
#define DSBCAPS_MUTE3DATMAXDISTANCE 0x00020000
#define DSBCAPS_LOCDEFER 0x00040000

// DSBPLAY_LOOPING shares the value 1 with DSBSTATUS_PLAYING and DSBLOCK_FROMWRITECURSOR. Each
// group means something only in its own call's argument: Play's flags, GetStatus's result, Lock's
// flags.
#define DSBPLAY_LOOPING 0x00000001
// Status bits combine: a buffer that is playing and looping reads PLAYING | LOOPING = 5.
#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
#define DSBSTATUS_LOOPING 0x00000004
#define DSBSTATUS_LOCSOFTWARE 0x00000010
#define DSBLOCK_FROMWRITECURSOR 0x00000001
#define DSBLOCK_ENTIREBUFFER 0x00000002

// Buffer sizes in bytes run from 4 to 0x0FFFFFFF (268435455).
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF
// The frequency range accepted by SetFrequency-style values: 100 to 200000.
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 200000
// Volume runs from -10000 up to 0 at most; pan runs from -10000 to 10000, symmetric about 0.
#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBPAN_LEFT (-10000)
#define DSBPAN_RIGHT 10000

// Device capability bits for DSCAPS.dwFlags: the primary group sits in the low byte, and the
// secondary group starts at 0x100.
#define DSCAPS_PRIMARYMONO 0x00000001
#define DSCAPS_PRIMARYSTEREO 0x00000002
#define DSCAPS_PRIMARY8BIT 0x00000004
#define DSCAPS_PRIMARY16BIT 0x00000008
#define DSCAPS_CONTINUOUSRATE 0x00000010
#define DSCAPS_SECONDARYMONO 0x00000100
#define DSCAPS_SECONDARYSTEREO 0x00000200
#define DSCAPS_SECONDARY8BIT 0x00000400
#define DSCAPS_SECONDARY16BIT 0x00000800

// --- 3D ---
#define DS3D_IMMEDIATE 0x00000000
// The dwApply argument of every 3D setter takes one of these two; CommitDeferredSettings is the
// listener method that takes none.
#define DS3D_DEFERRED 0x00000001
// Plain values 0 to 2 for DS3DBUFFER.dwMode and SetMode, not bits.
#define DS3DMODE_NORMAL 0x00000000
#define DS3DMODE_HEADRELATIVE 0x00000001
#define DS3DMODE_DISABLE 0x00000002
// Defaults for the matching DS3DBUFFER and DS3DLISTENER fields. The float ones carry an f suffix,
// so they stay D3DVALUE (float) rather than double.
#define DS3D_DEFAULTMINDISTANCE 1.0f
#define DS3D_DEFAULTMAXDISTANCE 1000000000.0f
#define DS3D_DEFAULTDISTANCEFACTOR 1.0f
#define DS3D_DEFAULTROLLOFFFACTOR 1.0f
#define DS3D_DEFAULTDOPPLERFACTOR 1.0f
#define DS3D_DEFAULTCONEANGLE 360
#define DS3D_DEFAULTCONEOUTSIDEVOLUME 0

using D3DVALUE = float;
// The Get methods pass it by pointer; the Set methods take the same three floats as separate
// arguments.
struct D3DVECTOR {
    D3DVALUE x, y, z;
};
using LPD3DVECTOR = D3DVECTOR*;

// Twenty-four DWORD fields, so with 4-byte DWORDs sizeof(DSCAPS) is 96. It is filled through
// IDirectSound::GetCaps.
struct DSCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
    DWORD dwPrimaryBuffers;
    DWORD dwMaxHwMixingAllBuffers;
    DWORD dwMaxHwMixingStaticBuffers;
    DWORD dwMaxHwMixingStreamingBuffers;
    DWORD dwFreeHwMixingAllBuffers;
    DWORD dwFreeHwMixingStaticBuffers;
    DWORD dwFreeHwMixingStreamingBuffers;
    DWORD dwMaxHw3DAllBuffers;
    DWORD dwMaxHw3DStaticBuffers;
    DWORD dwMaxHw3DStreamingBuffers;
    DWORD dwFreeHw3DAllBuffers;
    DWORD dwFreeHw3DStaticBuffers;
    DWORD dwFreeHw3DStreamingBuffers;
    DWORD dwTotalHwMemBytes;
    DWORD dwFreeHwMemBytes;
    DWORD dwMaxContigFreeHwMemBytes;
    DWORD dwUnlockTransferRateHwBuffers;
    DWORD dwPlayCpuOverheadSwBuffers;
    DWORD dwReserved1;
    DWORD dwReserved2;
};
using LPDSCAPS = DSCAPS*;

// Five DWORD fields (20 bytes), filled through IDirectSoundBuffer::GetCaps.
struct DSBCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwUnlockTransferRate;
    DWORD dwPlayCpuOverhead;
};
using LPDSBCAPS = DSBCAPS*;

// Passed to CreateSoundBuffer and IDirectSoundBuffer::Initialize. It holds a pointer to the format
// rather than the format itself, so its size does not depend on the format.
struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
    GUID guid3DAlgorithm;
};
using LPDSBUFFERDESC = DSBUFFERDESC*;
using LPCDSBUFFERDESC = const DSBUFFERDESC*;

// The whole parameter set of a 3D buffer, read and written together by GetAllParameters and
// SetAllParameters; the single setters change one field each.
struct DS3DBUFFER {
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    DWORD dwInsideConeAngle;
    DWORD dwOutsideConeAngle;
    D3DVECTOR vConeOrientation;
    LONG lConeOutsideVolume;
    D3DVALUE flMinDistance;
    D3DVALUE flMaxDistance;
    DWORD dwMode;
};
using LPDS3DBUFFER = DS3DBUFFER*;
using LPCDS3DBUFFER = const DS3DBUFFER*;

// The listener's whole parameter set. The orientation is two vectors, front and top, which
// SetOrientation takes as six floats.
struct DS3DLISTENER {
    DWORD dwSize;
    D3DVECTOR vPosition;
    D3DVECTOR vVelocity;
    D3DVECTOR vOrientFront;
    D3DVECTOR vOrientTop;
    D3DVALUE flDistanceFactor;
    D3DVALUE flRolloffFactor;
    D3DVALUE flDopplerFactor;
};
using LPDS3DLISTENER = DS3DLISTENER*;
using LPCDS3DLISTENER = const DS3DLISTENER*;

// --- Interface ids: values the layer assigns, {D5A170nn-1724-4D53-8A6B-5D0C3E7F2A19} ---
#define PF_DSOUND_IID(name, n) \
    DEFINE_GUID_VALUE(name, 0xD5A17000 + (n), 0x1724, 0x4D53, 0x8A, 0x6B, 0x5D, 0x0C, 0x3E, 0x7F, 0x2A, 0x19)
// Data1 is 0xD5A17000 + n, and every other part is shared: IID_IDirectSound is {D5A17001-…} and
// IID_IKsPropertySet is {D5A17005-…}. A new id needs an n not already used here (0x01 to 0x05,
// 0x10).
PF_DSOUND_IID(IID_IDirectSound, 0x01);
PF_DSOUND_IID(IID_IDirectSoundBuffer, 0x02);
PF_DSOUND_IID(IID_IDirectSound3DListener, 0x03);
PF_DSOUND_IID(IID_IDirectSound3DBuffer, 0x04);
PF_DSOUND_IID(IID_IKsPropertySet, 0x05);
// The default playback device, as DirectSoundCreate takes it in place of a device's GUID.
PF_DSOUND_IID(DSDEVID_DefaultPlayback, 0x10);
DEFINE_GUID_VALUE(DS3DALG_DEFAULT, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);

// Declared ahead so that IDirectSound's methods can take IDirectSoundBuffer before its definition.
struct IDirectSoundBuffer;

// Programs call these through the virtual table. The order of the slots after IUnknown's three
// methods is therefore the binary interface, and methods here and in the interfaces below must not
// be reordered, inserted or removed.
struct IDirectSound : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC pcDSBufferDesc, IDirectSoundBuffer** ppDSBuffer,
                                                       LPUNKNOWN pUnkOuter) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS pDSCaps) = 0;
    virtual HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(IDirectSoundBuffer* pDSBufferOriginal,
                                                          IDirectSoundBuffer** ppDSBufferDuplicate) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND hwnd, DWORD dwLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compact() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD pdwSpeakerConfig) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD dwSpeakerConfig) = 0;
    virtual HRESULT STDMETHODCALLTYPE Initialize(const GUID* pcGuidDevice) = 0;
};
using LPDIRECTSOUND = IDirectSound*;

struct IDirectSoundBuffer : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS pDSBufferCaps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD pdwCurrentPlayCursor, LPDWORD pdwCurrentWriteCursor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* pwfxFormat, DWORD dwSizeAllocated, LPDWORD pdwSizeWritten) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVolume(LONG* plVolume) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPan(LONG* plPan) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD pdwFrequency) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD pdwStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE Initialize(IDirectSound* pDirectSound, LPCDSBUFFERDESC pcDSBufferDesc) = 0;
    // Two pointer and size pairs, so a locked range can come back as two pieces; Unlock takes the
    // same four values back.
    virtual HRESULT STDMETHODCALLTYPE Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppvAudioPtr1, LPDWORD pdwAudioBytes1,
                                          LPVOID* ppvAudioPtr2, LPDWORD pdwAudioBytes2, DWORD dwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD dwNewPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* pcfxFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVolume(LONG lVolume) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPan(LONG lPan) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFrequency(DWORD dwFrequency) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unlock(LPVOID pvAudioPtr1, DWORD dwAudioBytes1, LPVOID pvAudioPtr2,
                                            DWORD dwAudioBytes2) = 0;
    virtual HRESULT STDMETHODCALLTYPE Restore() = 0;
};
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;

// Every setter takes dwApply, DS3D_IMMEDIATE or DS3D_DEFERRED; CommitDeferredSettings takes none.
struct IDirectSound3DListener : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetAllParameters(LPDS3DLISTENER pListener) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDistanceFactor(D3DVALUE* pflDistanceFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDopplerFactor(D3DVALUE* pflDopplerFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOrientation(D3DVECTOR* pvOrientFront, D3DVECTOR* pvOrientTop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* pvPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRolloffFactor(D3DVALUE* pflRolloffFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* pvVelocity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllParameters(LPCDS3DLISTENER pcListener, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDistanceFactor(D3DVALUE flDistanceFactor, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDopplerFactor(D3DVALUE flDopplerFactor, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOrientation(D3DVALUE xFront, D3DVALUE yFront, D3DVALUE zFront, D3DVALUE xTop,
                                                    D3DVALUE yTop, D3DVALUE zTop, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRolloffFactor(D3DVALUE flRolloffFactor, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE CommitDeferredSettings() = 0;
};
using LPDIRECTSOUND3DLISTENER = IDirectSound3DListener*;

// Same pattern as the listener: a getter and a setter per field, plus GetAllParameters and
// SetAllParameters over DS3DBUFFER, and every setter takes dwApply.
struct IDirectSound3DBuffer : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetAllParameters(LPDS3DBUFFER pDs3dBuffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConeAngles(LPDWORD pdwInsideConeAngle, LPDWORD pdwOutsideConeAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConeOrientation(D3DVECTOR* pvOrientation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConeOutsideVolume(LONG* plConeOutsideVolume) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxDistance(D3DVALUE* pflMaxDistance) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMinDistance(D3DVALUE* pflMinDistance) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMode(LPDWORD pdwMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPosition(D3DVECTOR* pvPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVelocity(D3DVECTOR* pvVelocity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllParameters(LPCDS3DBUFFER pcDs3dBuffer, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConeAngles(DWORD dwInsideConeAngle, DWORD dwOutsideConeAngle, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConeOutsideVolume(LONG lConeOutsideVolume, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaxDistance(D3DVALUE flMaxDistance, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMinDistance(D3DVALUE flMinDistance, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMode(DWORD dwMode, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD dwApply) = 0;
};
using LPDIRECTSOUND3DBUFFER = IDirectSound3DBuffer*;

// The property set interface the private device class hands out.
#define KSPROPERTY_SUPPORT_GET 0x00000001
// Bits in QuerySupport's pulTypeSupport result; 3 means both get and set.
#define KSPROPERTY_SUPPORT_SET 0x00000002
// Get reports the bytes it wrote through pulBytesReturned; Set has no such output. In both, the
// instance data comes before the property data.
struct IKsPropertySet : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Get(REFGUID rguidPropSet, ULONG ulId, LPVOID pInstanceData, ULONG ulInstanceLength,
                                         LPVOID pPropertyData, ULONG ulDataLength, PULONG pulBytesReturned) = 0;
    virtual HRESULT STDMETHODCALLTYPE Set(REFGUID rguidPropSet, ULONG ulId, LPVOID pInstanceData, ULONG ulInstanceLength,
                                         LPVOID pPropertyData, ULONG ulDataLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE QuerySupport(REFGUID rguidPropSet, ULONG ulId, PULONG pulTypeSupport) = 0;
};
using LPKSPROPERTYSET = IKsPropertySet*;

// The enumeration's callbacks: device GUID (null for the primary sound driver), description,
// module; TRUE continues.
using LPDSENUMCALLBACKW = BOOL (*)(GUID* lpGuid, LPCWSTR lpcstrDescription, LPCWSTR lpcstrModule, LPVOID lpContext);
using LPDSENUMCALLBACKA = BOOL (*)(GUID* lpGuid, LPCSTR lpcstrDescription, LPCSTR lpcstrModule, LPVOID lpContext);

extern "C" {
// Declared extern "C" so the names are unmangled and a program can find them by plain name, for
// example through GetProcAddress.
HRESULT DirectSoundCreate(const GUID* pcGuidDevice, LPDIRECTSOUND* ppDS, LPUNKNOWN pUnkOuter);
HRESULT DirectSoundEnumerateW(LPDSENUMCALLBACKW pDSEnumCallback, LPVOID pContext);
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA pDSEnumCallback, LPVOID pContext);
}

#ifdef UNICODE
// Chosen by UNICODE: without it, DirectSoundEnumerate names the A variant, whose callback takes
// char strings.
#define DirectSoundEnumerate DirectSoundEnumerateW
#else
#define DirectSoundEnumerate DirectSoundEnumerateA
#endif
