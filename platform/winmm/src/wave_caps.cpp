// The waveform devices' capabilities: one wave-out and one wave-in device per card whose wave
// filter is there (the same cards, in the same order, as the mixer devices), named as the card's
// mixer device; WAVE_MAPPER is the sound mapper that stands for them.
#include <algorithm>
#include <cstring>

#include "mixer_view.h"

namespace {

template <typename Record>
MMRESULT Caps(UINT_PTR id, Record* out, UINT size, bool render, Record full) {
    if (!out) return MMSYSERR_INVALPARAM;
    std::u16string name;
    if (id == WAVE_MAPPER) {
        if (pf::winmm::BuildMixerDevices().empty()) return MMSYSERR_BADDEVICEID;
        name = u"Microsoft Sound Mapper";
        full.wPid = render ? 2 : 3;  // the mapper's product ids
    } else {
        const auto devices = pf::winmm::BuildMixerDevices();
        if (id >= devices.size()) return MMSYSERR_BADDEVICEID;
        name = devices[id]->name;
        full.wPid = render ? 100 : 101;
    }
    full.wMid = 1;
    full.vDriverVersion = 0x0500;
    const std::size_t n = std::min<std::size_t>(name.size(), MAXPNAMELEN - 1);
    std::memcpy(full.szPname, name.data(), n * sizeof(WCHAR));
    full.dwFormats = 0x000FFFFF;  // every rate, mono and stereo, 8 and 16 bits
    full.wChannels = 2;
    std::memcpy(out, &full, std::min<std::size_t>(size, sizeof full));
    return MMSYSERR_NOERROR;
}

}  // namespace

UINT waveOutGetNumDevs() { return UINT(pf::winmm::BuildMixerDevices().size()); }
UINT waveInGetNumDevs() { return UINT(pf::winmm::BuildMixerDevices().size()); }

MMRESULT waveOutGetDevCapsW(UINT_PTR id, WAVEOUTCAPSW* out, UINT size) {
    WAVEOUTCAPSW full{};
    full.dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME | WAVECAPS_SAMPLEACCURATE;
    return Caps(id, out, size, true, full);
}

MMRESULT waveInGetDevCapsW(UINT_PTR id, WAVEINCAPSW* out, UINT size) { return Caps(id, out, size, false, WAVEINCAPSW{}); }
