// DirectSoundCreate and DirectSoundEnumerate: the primary sound driver (no GUID) first, then each
// card's device.
#include "api.h"

#include <string>

#include "card_devices.h"
#include "objects.h"
#include "pf/ansi.h"
#include "state.h"

namespace pf::dsound {
namespace {

// The name sent to the callback for the entry without a GUID. Create resolves that entry, a null
// GUID, to the first card CardDevices lists.
constexpr char16_t kPrimaryDriver[] = u"Primary Sound Driver";

}  // namespace

// Create clears *ds before checking anything else, so every failure after the pointer check leaves
// the caller a null pointer. Each success makes a new CDirectSound on the engine of the card
// found.
HRESULT Create(const GUID* device, LPDIRECTSOUND* ds, LPUNKNOWN outer) {
    if (!ds) return DSERR_INVALIDPARAM;
    *ds = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    CardDevice card;
    if (!FindCardDevice(device, &card)) return DSERR_NODRIVER;
    *ds = new CDirectSound(EngineFor(card));
    return DS_OK;
}

// With no cards, not even the primary driver entry is reported. A callback returning FALSE stops
// the walk, and the result is still DS_OK. With two cards the callback runs three times: once with
// a null GUID, then once with each card's render GUID in CardDevices order.
HRESULT EnumerateW(LPDSENUMCALLBACKW callback, LPVOID context) {
    if (!callback) return DSERR_INVALIDPARAM;
    const auto devices = CardDevices();
    if (devices.empty()) return DS_OK;
    if (!callback(nullptr, kPrimaryDriver, u"", context)) return DS_OK;
    for (const auto& d : devices) {
        // The callback takes a non-const GUID pointer, so the card's id is copied into a local
        // first. Capture ids are never enumerated here.
        GUID id = d.renderId;
        if (!callback(&id, kCardDescription, kCardModule, context)) break;
    }
    return DS_OK;
}

HRESULT EnumerateA(LPDSENUMCALLBACKA callback, LPVOID context) {
    if (!callback) return DSERR_INVALIDPARAM;
    const auto devices = CardDevices();
    if (devices.empty()) return DS_OK;
    if (!callback(nullptr, WideToAnsi(kPrimaryDriver).c_str(), "", context)) return DS_OK;
    // The ANSI strings are converted once, before the loop, and shared by every card's callback.
    const std::string description = WideToAnsi(kCardDescription), module = WideToAnsi(kCardModule);
    for (const auto& d : devices) {
        GUID id = d.renderId;
        if (!callback(&id, description.c_str(), module.c_str(), context)) break;
    }
    return DS_OK;
}

}  // namespace pf::dsound
