// The kernel-streaming data format a wave pin is created with, from a client's WAVEFORMATEX (read
// as a WAVEFORMATEXTENSIBLE when its tag and cbSize say so): a KSDATAFORMAT followed by the record,
// FormatSize 82 or 104 bytes. Shared by the kernel-side and the user-mode wave clients.
#pragma once

#include <cstring>

#include "ksmedia.h"

namespace pf {

inline KSDATAFORMAT_WAVEFORMATEXTENSIBLE WaveDataFormat(const WAVEFORMATEX& format) {
    constexpr USHORT kExtensibleExtra = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    const bool extensible = format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= kExtensibleExtra;
    KSDATAFORMAT_WAVEFORMATEXTENSIBLE data{};
    data.DataFormat.FormatSize =
        extensible ? sizeof(KSDATAFORMAT_WAVEFORMATEXTENSIBLE) : sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX);
    data.DataFormat.SampleSize = format.nBlockAlign;
    data.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    data.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    if (extensible) {
        std::memcpy(&data.WaveFormatExt, &format, sizeof(WAVEFORMATEXTENSIBLE));
        data.DataFormat.SubFormat = data.WaveFormatExt.SubFormat;
    } else {
        std::memcpy(&data.WaveFormatExt.Format, &format, sizeof(WAVEFORMATEX));
        data.WaveFormatExt.Format.cbSize = 0;
        data.DataFormat.SubFormat =
            format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    }
    return data;
}

}  // namespace pf
