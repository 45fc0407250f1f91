// Whether the 3D filter is in effect on the card's mixer: the stored switch is on and the mixer
// shows the filter's two lines after the synthesizer (12 sources on destination 0 of the 5.1
// edition, 13 on the 7.1 edition, instead of 10 and 11); never under WOW64 or on Vista, where the
// filter does not run. The stored switch alone drives only the switch's own check box.
#pragma once

#include "windef.h"

class CGenericMixer;

// The sources destination 0 of the card's mixer has without the 3D filter's lines.
inline constexpr int kQVK7BaseSources5_1 = 10;
inline constexpr int kQVK7BaseSources7_1 = 11;
inline constexpr int kQVK7FilterSources = 2;

BOOL IsFilterInEffect(WORD wEdition, DWORD dwSensauraEnable, BOOL bWow64, BOOL bVista, CGenericMixer* pMixer);
