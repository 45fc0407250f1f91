/*
 * Decides the filter's state from the stored switch, the platform flags and the source count of
 * destination 0; edition 0x5A21 expects 11 + 2 = 13 sources, and any other edition 10 + 2 = 12.
 */
#include "filter_in_effect.h"

#include "generic_mixer.h"

BOOL IsFilterInEffect(WORD wEdition, DWORD dwSensauraEnable, BOOL bWow64, BOOL bVista, CGenericMixer* pMixer) {
    if (!dwSensauraEnable || bWow64 || bVista || !pMixer || pMixer->GetDestinationCount() < 1) return FALSE;
    const int base = wEdition == 0x5A21 ? kQVK7BaseSources7_1 : kQVK7BaseSources5_1;
    return pMixer->GetSourceCount(0) == base + kQVK7FilterSources;
}
