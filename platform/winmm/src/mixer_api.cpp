// winmm's mixer API over the mixer devices of the present cards (mixer_view.h). Device ids are
// the cards' order at the time of the call; a handle keeps the device it opened, goes dead when its
// card is gone, and tells its callback window of every change made through any handle.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "mixer_view.h"
#include "winuser.h"

namespace pf::winmm {
namespace {

// Answers winmm's mixer calls by resolving each one to a MixerDevice from a fresh build of the
// present cards, or to the device a handle kept from its open, and then reads that device's line
// and control tables or moves values through ReadControl and WriteControl. Handles are heap
// MixerHandle objects kept in one global list, and a value counts as a handle only if it is found
// in that list. Each entry point that touches handles or builds devices holds the recursive g_lock
// for the whole call. A set made through a handle remembers what was set and what the device read
// back right after. A later read through the same handle returns the set value for as long as the
// device still reads the same. Each set posts MM_MIXM_CONTROL_CHANGE to every live handle on the
// same card that has a callback window.
struct Remembered {
    std::vector<LONG> set;   // what this handle set
    std::vector<LONG> read;  // what the device answered right after
};

// The object an HMIXER points to. It is created by mixerOpen, lives in Handles() and is freed only
// by mixerClose.
struct MixerHandle {
    // mixerClose zeroes this before freeing the handle. Lookups go by list membership, not by this
    // field.
    static constexpr DWORD kMarker = 0x4D584844;  // "MXHD"
    DWORD marker = kMarker;
    // The device as built at open time. Every later BuildMixerDevices call makes new objects, so
    // the line and control ids a caller learned through this handle keep naming this build's
    // tables.
    std::shared_ptr<MixerDevice> device;
    // Null for CALLBACK_NULL, and also for CALLBACK_WINDOW with a null window. In both cases no
    // change messages are posted to this handle.
    HWND callback = nullptr;
    // Set by Resolve the first time the card's topology filter fails to open, and never cleared. A
    // handle whose card has come back still answers MMSYSERR_NODRIVER until it is closed.
    bool dead = false;
    // Keyed by control id. An entry is written only after a successful set and a successful
    // read-back through this handle.
    std::map<DWORD, Remembered> remembered;
};

// Held by every public entry point across handle lookup, device builds and control access. Resolve
// and the other helpers in this file take no lock of their own.
std::recursive_mutex g_lock;
// The result mixerOpen gives after its argument checks pass; MMSYSERR_NOERROR means opens go
// ahead.
UINT g_openFailure = MMSYSERR_NOERROR;
// A function-local static, so the list exists before its first use from any entry point.
std::vector<MixerHandle*>& Handles() {
    static std::vector<MixerHandle*> handles;
    return handles;
}

// Finds the handle by comparing pointer values, so a value that was never returned by mixerOpen,
// or was already closed, gives null without being dereferenced.
MixerHandle* HandleOf(HMIXER h) {
    auto& all = Handles();
    auto it = std::find(all.begin(), all.end(), reinterpret_cast<MixerHandle*>(h));
    return it == all.end() ? nullptr : *it;
}

// What a call names: a handle (MIXER_OBJECTF_HMIXER) or a device id (the other object kinds; a wave
// device's id is its card's, one wave device and one mixer device per card).
MMRESULT Resolve(HMIXEROBJ object, DWORD flags, std::shared_ptr<MixerDevice>* device, MixerHandle** handle = nullptr) {
    // Cleared first so that every error path leaves the caller's handle pointer null.
    if (handle) *handle = nullptr;
    const DWORD kind = flags & MIXER_OBJECTF_TYPEMASK;
    // Any handle kind sets this bit. Only HMIXER handles are accepted; wave handles and the like
    // give MMSYSERR_INVALHANDLE.
    if (kind & MIXER_OBJECTF_HANDLE) {
        if (kind != MIXER_OBJECTF_HMIXER) return MMSYSERR_INVALHANDLE;
        MixerHandle* h = HandleOf(reinterpret_cast<HMIXER>(object));
        if (!h) return MMSYSERR_INVALHANDLE;
        // Presence is checked on every call through a handle, so the first call after the card
        // leaves makes the handle dead.
        if (!h->dead && !MixerDevicePresent(*h->device)) h->dead = true;
        if (h->dead) return MMSYSERR_NODRIVER;
        *device = h->device;
        if (handle) *handle = h;
        return MMSYSERR_NOERROR;
    }
    // A wave device id resolves the same way as a mixer id, because each card has one of each at
    // the same index.
    if (kind != MIXER_OBJECTF_MIXER && kind != MIXER_OBJECTF_WAVEOUT && kind != MIXER_OBJECTF_WAVEIN)
        return MMSYSERR_INVALFLAG;
    // For id kinds the object value is the index itself.
    const UINT_PTR id = reinterpret_cast<UINT_PTR>(object);
    // Each id lookup rebuilds every card's device, so an index names the card at that position at
    // the time of this call. With two cards, id 2 gives MMSYSERR_BADDEVICEID.
    auto devices = BuildMixerDevices();
    if (id >= devices.size()) return MMSYSERR_BADDEVICEID;
    *device = devices[id];
    return MMSYSERR_NOERROR;
}

// Copies at most N-1 characters and zero-fills the rest. A 20-character name in a 16-character
// field keeps 15 characters plus the terminator.
template <std::size_t N>
void CopyName(WCHAR (&out)[N], const std::u16string& text) {
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(out, text.data(), n * sizeof(WCHAR));
    std::fill(out + n, out + N, WCHAR(0));
}
template <std::size_t N>
void CopyName(CHAR (&out)[N], const std::u16string& text) {
    const std::size_t n = std::min(text.size(), N - 1);
    // Characters below 0x100 are narrowed byte for byte. Any other character becomes '?'.
    for (std::size_t i = 0; i < n; ++i) out[i] = text[i] < 0x100 ? CHAR(text[i]) : '?';
    std::fill(out + n, out + N, CHAR(0));
}

// Fills a full caps structure and copies only its first `size` bytes, so a caller with a shorter
// structure gets a prefix. A size of 0 copies nothing and still succeeds.
template <typename Caps>
MMRESULT GetCaps(UINT_PTR id, Caps* caps, UINT size) {
    if (!caps) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    std::shared_ptr<MixerDevice> device;
    // A value that is one of our handles names its device, as Windows allows.
    MixerHandle* h = HandleOf(reinterpret_cast<HMIXER>(id));
    // The handle test comes first so that a registered handle value is not read as a device index.
    const MMRESULT r = h ? Resolve(reinterpret_cast<HMIXEROBJ>(id), MIXER_OBJECTF_HMIXER, &device)
                         : Resolve(reinterpret_cast<HMIXEROBJ>(id), MIXER_OBJECTF_MIXER, &device);
    if (r != MMSYSERR_NOERROR) return r;
    Caps full{};
    full.wMid = device->mid;
    full.wPid = device->pid;
    full.vDriverVersion = device->version;
    CopyName(full.szPname, device->name);
    full.fdwSupport = 0;
    full.cDestinations = DWORD(device->destinations.size());
    std::memcpy(caps, &full, std::min<std::size_t>(size, sizeof full));
    return MMSYSERR_NOERROR;
}

// Rebuilds the caller's structure from the line, keeping only the cbStruct and dwUser the caller
// put in.
template <typename Line>
void FillLine(const MixerDevice& device, const MixerLineInfo& l, Line* out) {
    const DWORD size = out->cbStruct;
    const DWORD_PTR user = out->dwUser;
    Line full{};
    full.cbStruct = size;
    full.dwUser = user;
    full.dwDestination = l.destination;
    // Destinations report source index 0. Sources report their position in their destination's
    // list.
    full.dwSource = l.isSource ? l.source : 0;
    full.dwLineID = l.id;
    full.fdwLine = MIXERLINE_LINEF_ACTIVE | (l.isSource ? MIXERLINE_LINEF_SOURCE : 0);
    full.dwComponentType = l.componentType;
    full.cChannels = l.channels;
    // Only destinations report connections: the count of their sources, virtual lines included.
    full.cConnections = l.isSource ? 0 : l.connections;
    full.cControls = DWORD(l.controls.size());
    CopyName(full.szShortName, l.name);
    CopyName(full.szName, l.name);
    full.Target.dwType = l.targetType;
    full.Target.dwDeviceID = 0;
    full.Target.wMid = device.mid;
    full.Target.wPid = device.pid;
    full.Target.vDriverVersion = device.version;
    // Lines with no target type, such as SW Synth and the card's own inputs, get an empty target
    // name.
    if (l.targetType != MIXERLINE_TARGETTYPE_UNDEFINED) CopyName(full.Target.szPname, device.name);
    *out = full;
}

// Only query bits and object-kind bits are accepted, and any query value beyond TARGETTYPE is
// rejected. cbStruct must match the structure exactly.
template <typename Line>
MMRESULT GetLineInfo(HMIXEROBJ object, Line* line, DWORD flags) {
    const DWORD query = flags & MIXER_GETLINEINFOF_QUERYMASK;
    if ((flags & ~(MIXER_GETLINEINFOF_QUERYMASK | MIXER_OBJECTF_TYPEMASK)) || query > MIXER_GETLINEINFOF_TARGETTYPE)
        return MMSYSERR_INVALFLAG;
    if (!line || line->cbStruct != sizeof(Line)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    std::shared_ptr<MixerDevice> device;
    if (MMRESULT r = Resolve(object, flags, &device); r != MMSYSERR_NOERROR) return r;
    const MixerLineInfo* found = nullptr;
    switch (query) {
    case MIXER_GETLINEINFOF_DESTINATION:
        if (line->dwDestination >= device->destinations.size()) return MIXERR_INVALLINE;
        found = &device->destinations[line->dwDestination];
        break;
    // Both indices are checked before indexing. dwSource counts within the named destination's
    // source list.
    case MIXER_GETLINEINFOF_SOURCE:
        if (line->dwDestination >= device->destinations.size() ||
            line->dwSource >= device->sources[line->dwDestination].size())
            return MIXERR_INVALLINE;
        found = &device->sources[line->dwDestination][line->dwSource];
        break;
    case MIXER_GETLINEINFOF_LINEID:
        found = device->Line(line->dwLineID);
        if (!found) return MIXERR_INVALLINE;
        break;
    // Scans each destination and then its sources, in build order, and stops at the first
    // component type that matches.
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        for (std::size_t d = 0; d < device->destinations.size() && !found; ++d) {
            if (device->destinations[d].componentType == line->dwComponentType) found = &device->destinations[d];
            for (const auto& s : device->sources[d])
                if (!found && s.componentType == line->dwComponentType) found = &s;
        }
        if (!found) return MIXERR_INVALLINE;
        break;
    // The TARGETTYPE query compares only destinations, and the first one with the asked target
    // type wins.
    default:
        for (std::size_t d = 0; d < device->destinations.size() && !found; ++d)
            if (device->destinations[d].targetType == line->Target.dwType) found = &device->destinations[d];
        if (!found) return MIXERR_INVALLINE;
        break;
    }
    FillLine(*device, *found, line);
    return MMSYSERR_NOERROR;
}

// Bounds depend on the control kind. Volume runs 0..65535 with the node's step count, mute runs
// 0..1 in 2 steps, and a mux with 4 items runs 0..3 in 4 steps.
template <typename Control>
void FillControl(const MixerControlInfo& c, Control* out) {
    Control full{};
    full.cbStruct = sizeof(Control);
    full.dwControlID = c.id;
    full.dwControlType = c.type;
    full.fdwControl = c.flags;
    full.cMultipleItems = c.items;
    CopyName(full.szShortName, c.name);
    CopyName(full.szName, c.name);
    if (c.type == MIXERCONTROL_CONTROLTYPE_VOLUME) {
        full.Bounds.dwMinimum = 0;
        full.Bounds.dwMaximum = 65535;
        full.Metrics.cSteps = c.steps;
    } else {
        full.Bounds.dwMinimum = 0;
        full.Bounds.dwMaximum = c.type == MIXERCONTROL_CONTROLTYPE_MUX ? c.items - 1 : 1;
        full.Metrics.cSteps = c.type == MIXERCONTROL_CONTROLTYPE_MUX ? c.items : 2;
    }
    *out = full;
}

// Both the outer structure and the per-control structure sizes must match exactly, and the control
// array must be given.
template <typename Controls, typename Control>
MMRESULT GetLineControls(HMIXEROBJ object, Controls* request, DWORD flags) {
    const DWORD query = flags & MIXER_GETLINECONTROLSF_QUERYMASK;
    if ((flags & ~(MIXER_GETLINECONTROLSF_QUERYMASK | MIXER_OBJECTF_TYPEMASK)) || query > MIXER_GETLINECONTROLSF_ONEBYTYPE)
        return MMSYSERR_INVALFLAG;
    if (!request || request->cbStruct != sizeof(Controls) || request->cbmxctrl != sizeof(Control) || !request->pamxctrl)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    std::shared_ptr<MixerDevice> device;
    if (MMRESULT r = Resolve(object, flags, &device); r != MMSYSERR_NOERROR) return r;
    // Looks a control up by id alone and reports back the id of the line that owns it.
    if (query == MIXER_GETLINECONTROLSF_ONEBYID) {
        if (request->dwControlID >= device->controls.size()) return MIXERR_INVALCONTROL;
        const MixerLineInfo* line = device->LineOfControl(request->dwControlID);
        if (!line) return MIXERR_INVALCONTROL;
        request->dwLineID = line->id;
        FillControl(device->controls[request->dwControlID], request->pamxctrl);
        return MMSYSERR_NOERROR;
    }
    const MixerLineInfo* line = device->Line(request->dwLineID);
    if (!line) return MIXERR_INVALLINE;
    if (query == MIXER_GETLINECONTROLSF_ALL) {
        // The caller must size the array to exactly the line's control count, and a line with no
        // controls gives MMSYSERR_INVALPARAM.
        if (request->cControls != line->controls.size() || line->controls.empty()) return MMSYSERR_INVALPARAM;
        for (std::size_t i = 0; i < line->controls.size(); ++i)
            FillControl(device->controls[line->controls[i]], &request->pamxctrl[i]);
        return MMSYSERR_NOERROR;
    }
    // The ONEBYTYPE query returns the first control of the asked type in the line's control order.
    for (std::size_t index : line->controls)
        if (device->controls[index].type == request->dwControlType) {
            FillControl(device->controls[index], request->pamxctrl);
            return MMSYSERR_NOERROR;
        }
    return MIXERR_INVALCONTROL;
}

// The details block's shape for a control: records per channel and item.
MMRESULT CheckDetails(const MixerControlInfo& c, const MIXERCONTROLDETAILS* d, std::size_t recordSize, std::size_t* records) {
    if (d->cbDetails != recordSize || !d->paDetails) return MMSYSERR_INVALPARAM;
    if (d->cChannels != 1 && d->cChannels != c.channels) return MMSYSERR_INVALPARAM;
    const bool multiple = c.flags & MIXERCONTROL_CONTROLF_MULTIPLE;
    if (multiple ? d->cMultipleItems != c.items : d->cMultipleItems != 0) return MMSYSERR_INVALPARAM;
    *records = std::size_t(d->cChannels) * (multiple ? c.items : 1);
    return MMSYSERR_NOERROR;
}

// Answers value reads and list-text reads. The ListText type picks the wide or narrow item
// structure.
template <typename ListText>
MMRESULT GetDetails(HMIXEROBJ object, MIXERCONTROLDETAILS* d, DWORD flags) {
    const DWORD query = flags & MIXER_GETCONTROLDETAILSF_QUERYMASK;
    if ((flags & ~(MIXER_GETCONTROLDETAILSF_QUERYMASK | MIXER_OBJECTF_TYPEMASK)) || query > MIXER_GETCONTROLDETAILSF_LISTTEXT)
        return MMSYSERR_INVALFLAG;
    if (!d || d->cbStruct != sizeof(MIXERCONTROLDETAILS)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    std::shared_ptr<MixerDevice> device;
    MixerHandle* handle = nullptr;
    if (MMRESULT r = Resolve(object, flags, &device, &handle); r != MMSYSERR_NOERROR) return r;
    if (d->dwControlID >= device->controls.size()) return MIXERR_INVALCONTROL;
    const MixerControlInfo& c = device->controls[d->dwControlID];
    std::size_t records = 0;
    // List text is only for multiple (mux) controls. Item i carries the source line's id in
    // dwParam1 and its component type in dwParam2, in the same order as the mux's values.
    if (query == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
        if (!(c.flags & MIXERCONTROL_CONTROLF_MULTIPLE)) return MMSYSERR_INVALPARAM;
        if (MMRESULT r = CheckDetails(c, d, sizeof(ListText), &records); r != MMSYSERR_NOERROR) return r;
        auto* out = static_cast<ListText*>(d->paDetails);
        for (std::size_t i = 0; i < c.items; ++i) {
            ListText item{};
            const MixerLineInfo* line = device->Line(c.muxLines[i]);
            item.dwParam1 = c.muxLines[i];
            item.dwParam2 = line ? line->componentType : 0;
            if (line) CopyName(item.szName, line->name);
            out[i] = item;
        }
        return MMSYSERR_NOERROR;
    }
    if (MMRESULT r = CheckDetails(c, d, sizeof(MIXERCONTROLDETAILS_UNSIGNED), &records); r != MMSYSERR_NOERROR) return r;
    std::vector<LONG> values;
    // Values come from the device in the control's own layout: one per channel for volume, one for
    // mute, and one flag per item for a mux.
    if (MMRESULT r = ReadControl(*device, c, &values); r != MMSYSERR_NOERROR) return r;
    if (handle) {
        // While the node still holds what this handle set, the value set comes back unrounded.
        auto it = handle->remembered.find(c.id);
        // On a node with 10 steps, setting 30000 lands on the step that reads back as 32768. While
        // the node still reads 32768, this handle sees 30000 again. A change from elsewhere breaks
        // the match, and the device's value is shown instead.
        if (it != handle->remembered.end() && it->second.read == values) values = it->second.set;
    }
    auto* out = static_cast<LONG*>(d->paDetails);
    if (c.flags & MIXERCONTROL_CONTROLF_MULTIPLE) {
        // records is cChannels × items, and the index wraps so each channel repeats the item
        // flags.
        for (std::size_t i = 0; i < records; ++i) out[i] = values[i % values.size()];
    } else if (d->cChannels == 1 && values.size() > 1) {
        // A one-channel read of a stereo control gives the louder side: channels at 30000 and
        // 50000 read as 50000.
        out[0] = std::max(values[0], values[1]);
    } else {
        // Channel i takes value i. An index past the last value reuses the last one.
        for (std::size_t i = 0; i < records; ++i) out[i] = values[std::min(i, values.size() - 1)];
    }
    return MMSYSERR_NOERROR;
}

}  // namespace

// Stays in effect until it is set back to MMSYSERR_NOERROR.
void SetMixerOpenFailure(UINT result) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    g_openFailure = result;
}

}  // namespace pf::winmm

using namespace pf::winmm;

// Builds every device to count them, so only cards whose topology reads and yields at least one
// destination are counted.
UINT mixerGetNumDevs() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return UINT(BuildMixerDevices().size());
}

MMRESULT mixerGetDevCapsW(UINT_PTR uMxId, MIXERCAPSW* pmxcaps, UINT cbmxcaps) { return GetCaps(uMxId, pmxcaps, cbmxcaps); }
MMRESULT mixerGetDevCapsA(UINT_PTR uMxId, MIXERCAPSA* pmxcaps, UINT cbmxcaps) { return GetCaps(uMxId, pmxcaps, cbmxcaps); }

// Only CALLBACK_NULL and CALLBACK_WINDOW are accepted. A window must pass IsWindow unless it is
// null.
MMRESULT mixerOpen(LPHMIXER phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR, DWORD fdwOpen) {
    if (!phmx) return MMSYSERR_INVALPARAM;
    *phmx = nullptr;
    const DWORD callback = fdwOpen & CALLBACK_TYPEMASK;
    if ((fdwOpen & ~(CALLBACK_TYPEMASK | MIXER_OBJECTF_TYPEMASK)) || (callback != CALLBACK_NULL && callback != CALLBACK_WINDOW))
        return MMSYSERR_INVALFLAG;
    HWND window = reinterpret_cast<HWND>(dwCallback);
    if (callback == CALLBACK_WINDOW && window && !IsWindow(window)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // Checked after the argument checks, so bad arguments still get their own errors while a
    // failure is set.
    if (g_openFailure != MMSYSERR_NOERROR) return g_openFailure;
    std::shared_ptr<MixerDevice> device;
    const DWORD kind = fdwOpen & MIXER_OBJECTF_TYPEMASK;
    // The object-kind bits of fdwOpen decide whether uMxId is a device index or a handle value, as
    // in every other call.
    if (MMRESULT r = Resolve(reinterpret_cast<HMIXEROBJ>(UINT_PTR(uMxId)), kind, &device); r != MMSYSERR_NOERROR) return r;
    // The new handle stays in Handles() until mixerClose removes and frees it.
    auto* h = new MixerHandle;
    h->device = std::move(device);
    h->callback = callback == CALLBACK_WINDOW ? window : nullptr;
    Handles().push_back(h);
    *phmx = reinterpret_cast<HMIXER>(h);
    return MMSYSERR_NOERROR;
}

// Closing works on dead handles too. Messages already posted still carry this handle's value in
// WPARAM.
MMRESULT mixerClose(HMIXER hmx) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    MixerHandle* h = HandleOf(hmx);
    if (!h) return MMSYSERR_INVALHANDLE;
    Handles().erase(std::find(Handles().begin(), Handles().end(), h));
    h->marker = 0;
    delete h;
    return MMSYSERR_NOERROR;
}

// Matches the resolved device's card key against a fresh build, so a handle gets its card's
// current index. It gives MMSYSERR_NODRIVER when that card is no longer among the built devices.
MMRESULT mixerGetID(HMIXEROBJ hmxobj, UINT* puMxId, DWORD fdwId) {
    if (!puMxId) return MMSYSERR_INVALPARAM;
    if (fdwId & ~MIXER_OBJECTF_TYPEMASK) return MMSYSERR_INVALFLAG;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    std::shared_ptr<MixerDevice> device;
    if (MMRESULT r = Resolve(hmxobj, fdwId, &device); r != MMSYSERR_NOERROR) return r;
    const auto devices = BuildMixerDevices();
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i]->cardKey == device->cardKey) {
            *puMxId = UINT(i);
            return MMSYSERR_NOERROR;
        }
    return MMSYSERR_NODRIVER;
}

MMRESULT mixerGetLineInfoW(HMIXEROBJ hmxobj, MIXERLINEW* pmxl, DWORD fdwInfo) { return GetLineInfo(hmxobj, pmxl, fdwInfo); }
MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, MIXERLINEA* pmxl, DWORD fdwInfo) { return GetLineInfo(hmxobj, pmxl, fdwInfo); }

MMRESULT mixerGetLineControlsW(HMIXEROBJ hmxobj, MIXERLINECONTROLSW* pmxlc, DWORD fdwControls) {
    return GetLineControls<MIXERLINECONTROLSW, MIXERCONTROLW>(hmxobj, pmxlc, fdwControls);
}
MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, MIXERLINECONTROLSA* pmxlc, DWORD fdwControls) {
    return GetLineControls<MIXERLINECONTROLSA, MIXERCONTROLA>(hmxobj, pmxlc, fdwControls);
}

MMRESULT mixerGetControlDetailsW(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails) {
    return GetDetails<MIXERCONTROLDETAILS_LISTTEXTW>(hmxobj, pmxcd, fdwDetails);
}
MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails) {
    return GetDetails<MIXERCONTROLDETAILS_LISTTEXTA>(hmxobj, pmxcd, fdwDetails);
}

MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, MIXERCONTROLDETAILS* pmxcd, DWORD fdwDetails) {
    // Only value sets are accepted, and custom sets are rejected.
    const DWORD query = fdwDetails & MIXER_SETCONTROLDETAILSF_QUERYMASK;
    if ((fdwDetails & ~(MIXER_SETCONTROLDETAILSF_QUERYMASK | MIXER_OBJECTF_TYPEMASK)) || query != MIXER_SETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALFLAG;
    if (!pmxcd || pmxcd->cbStruct != sizeof(MIXERCONTROLDETAILS)) return MMSYSERR_INVALPARAM;
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    std::shared_ptr<MixerDevice> device;
    MixerHandle* handle = nullptr;
    if (MMRESULT r = Resolve(hmxobj, fdwDetails, &device, &handle); r != MMSYSERR_NOERROR) return r;
    if (pmxcd->dwControlID >= device->controls.size()) return MIXERR_INVALCONTROL;
    const MixerControlInfo& c = device->controls[pmxcd->dwControlID];
    std::size_t records = 0;
    // Every kind, mux included, takes one unsigned record per channel and item.
    if (MMRESULT r = CheckDetails(c, pmxcd, sizeof(MIXERCONTROLDETAILS_UNSIGNED), &records); r != MMSYSERR_NOERROR) return r;
    const LONG* in = static_cast<const LONG*>(pmxcd->paDetails);
    std::vector<LONG> values(in, in + records);
    if (c.type == MIXERCONTROL_CONTROLTYPE_VOLUME)
        for (LONG& v : values) v = std::clamp<LONG>(v, 0, 65535);
    if (MMRESULT r = WriteControl(*device, c, values); r != MMSYSERR_NOERROR) return r;
    if (handle) {
        Remembered memory;
        memory.set = values;
        // A single value for a stereo control is widened to one value per channel, so [40000] is
        // remembered as [40000, 40000] and can match the two-value read.
        if (!(c.flags & MIXERCONTROL_CONTROLF_MULTIPLE) && memory.set.size() < c.channels) memory.set.resize(c.channels, values[0]);
        // If the read-back fails, the earlier entry for this control is left as it was.
        if (ReadControl(*device, c, &memory.read) == MMSYSERR_NOERROR) handle->remembered[c.id] = std::move(memory);
    }
    // Every open handle of the device with a callback window hears of it, the setter's included.
    for (MixerHandle* h : Handles())
        if (h->callback && !h->dead && h->device->cardKey == device->cardKey)
            PostMessageW(h->callback, MM_MIXM_CONTROL_CHANGE, WPARAM(h), LPARAM(c.id));
    return MMSYSERR_NOERROR;
}
