// The 3D interfaces: a 3D buffer's place, mode and distances and the listener's, each applied at
// once (DS3D_IMMEDIATE) or kept until CommitDeferredSettings (DS3D_DEFERRED). Every call is
// recorded for tests.
#include <cmath>

#include "objects.h"
#include "state.h"

namespace pf::dsound {
namespace {

// Rejects NaN and both infinities; used for every vector and distance setter.
bool Finite(float v) { return std::isfinite(v); }

}  // namespace

// --- IDirectSound3DBuffer ---

HRESULT C3DBuffer::QueryInterface(REFIID riid, void** ppv) { return outer_.QueryInterface(riid, ppv); }
// AddRef and Release go to the owning buffer, so the 3D interface shares that buffer's reference
// count and lifetime.
ULONG C3DBuffer::AddRef() { return outer_.AddRef(); }
ULONG C3DBuffer::Release() { return outer_.Release(); }

// The call is recorded before any check, so rejected calls also show in Calls3D. The change runs
// first on a copy, next. That copy starts from the pending deferred values if there are any, so
// successive deferred calls add up. A setter writes its field before validating, and working on a
// copy means a rejected value is never stored. With SetPosition(1,0,0, DEFERRED) and then
// SetMode(2, IMMEDIATE), params gets mode 2, and the pending set gets mode 2 as well as position
// 1.
template <class Change>
HRESULT C3DBuffer::Apply(const char* method, float a, float b, float c, DWORD apply, Change change) {
    Record3D(method, a, b, c, apply);
    if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(outer_.TheEngine().Lock());
    BufferState& s = outer_.State();
    DS3DBUFFER next = s.hasDeferred ? s.deferred : s.params;
    if (!change(next)) return DSERR_INVALIDPARAM;
    if (apply == DS3D_DEFERRED) {
        s.deferred = next;
        s.hasDeferred = true;
    } else {
        // This change already passed on next with the same arguments. If a deferred set is
        // pending, it takes the same change, so it does not keep the older value of this field.
        if (!change(s.params)) return DSERR_INVALIDPARAM;
        if (s.hasDeferred) s.deferred = next;
    }
    return DS_OK;
}

// Reads come only from the live params, never from the pending deferred set. A deferred Set is not
// visible through the Gets here. When the reader returns false, the call gives DSERR_INVALIDPARAM.
template <class Read>
HRESULT C3DBuffer::Get(Read read) {
    std::lock_guard<std::mutex> guard(outer_.TheEngine().Lock());
    return read(outer_.State().params) ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT C3DBuffer::GetAllParameters(LPDS3DBUFFER p) {
    return Get([&](const DS3DBUFFER& s) {
        // dwSize must equal sizeof(DS3DBUFFER) exactly. The whole structure, dwSize included, is
        // copied out.
        if (!p || p->dwSize != sizeof(DS3DBUFFER)) return false;
        *p = s;
        return true;
    });
}
HRESULT C3DBuffer::GetConeAngles(LPDWORD inside, LPDWORD outside) {
    return Get([&](const DS3DBUFFER& s) {
        // Either output may be null, but not both.
        if (!inside && !outside) return false;
        if (inside) *inside = s.dwInsideConeAngle;
        if (outside) *outside = s.dwOutsideConeAngle;
        return true;
    });
}
HRESULT C3DBuffer::GetConeOrientation(D3DVECTOR* v) {
    // The comma expression writes only when v is non-null. A null v makes the reader return false,
    // which gives DSERR_INVALIDPARAM.
    return Get([&](const DS3DBUFFER& s) { return v && (*v = s.vConeOrientation, true); });
}
HRESULT C3DBuffer::GetConeOutsideVolume(LONG* volume) {
    return Get([&](const DS3DBUFFER& s) { return volume && (*volume = s.lConeOutsideVolume, true); });
}
HRESULT C3DBuffer::GetMaxDistance(D3DVALUE* d) {
    return Get([&](const DS3DBUFFER& s) { return d && (*d = s.flMaxDistance, true); });
}
HRESULT C3DBuffer::GetMinDistance(D3DVALUE* d) {
    return Get([&](const DS3DBUFFER& s) { return d && (*d = s.flMinDistance, true); });
}
HRESULT C3DBuffer::GetMode(LPDWORD mode) {
    return Get([&](const DS3DBUFFER& s) { return mode && (*mode = s.dwMode, true); });
}
HRESULT C3DBuffer::GetPosition(D3DVECTOR* v) {
    return Get([&](const DS3DBUFFER& s) { return v && (*v = s.vPosition, true); });
}
HRESULT C3DBuffer::GetVelocity(D3DVECTOR* v) {
    return Get([&](const DS3DBUFFER& s) { return v && (*v = s.vVelocity, true); });
}

HRESULT C3DBuffer::SetAllParameters(LPCDS3DBUFFER p, DWORD apply) {
    // The size is checked before Apply, so a structure with a wrong dwSize is not recorded. The
    // record holds only the position.
    if (!p || p->dwSize != sizeof(DS3DBUFFER)) return DSERR_INVALIDPARAM;
    return Apply("Buffer::SetAllParameters", p->vPosition.x, p->vPosition.y, p->vPosition.z, apply, [&](DS3DBUFFER& s) {
        // Both distances must be positive, and the mode must be at most DS3DMODE_DISABLE. The
        // caller's whole structure then replaces the state.
        if (p->flMinDistance <= 0 || p->flMaxDistance <= 0 || p->dwMode > DS3DMODE_DISABLE) return false;
        s = *p;
        return true;
    });
}
HRESULT C3DBuffer::SetConeAngles(DWORD inside, DWORD outside, DWORD apply) {
    // The angles are recorded as floats. Both must lie in 0..360, and inside may not exceed
    // outside: (30, 90) passes and (90, 30) is rejected.
    return Apply("Buffer::SetConeAngles", float(inside), float(outside), 0, apply, [&](DS3DBUFFER& s) {
        if (inside > 360 || outside > 360 || inside > outside) return false;
        s.dwInsideConeAngle = inside;
        s.dwOutsideConeAngle = outside;
        return true;
    });
}
HRESULT C3DBuffer::SetConeOrientation(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    return Apply("Buffer::SetConeOrientation", x, y, z, apply, [&](DS3DBUFFER& s) {
        // Writing before the check is harmless, because Apply runs this first on a copy and throws
        // the copy away on false.
        s.vConeOrientation = {x, y, z};
        return Finite(x) && Finite(y) && Finite(z);
    });
}
HRESULT C3DBuffer::SetConeOutsideVolume(LONG volume, DWORD apply) {
    return Apply("Buffer::SetConeOutsideVolume", float(volume), 0, 0, apply, [&](DS3DBUFFER& s) {
        s.lConeOutsideVolume = volume;
        // Volume must lie between DSBVOLUME_MIN (-10000) and DSBVOLUME_MAX (0), both inclusive.
        return volume >= DSBVOLUME_MIN && volume <= DSBVOLUME_MAX;
    });
}
HRESULT C3DBuffer::SetMaxDistance(D3DVALUE d, DWORD apply) {
    return Apply("Buffer::SetMaxDistance", d, 0, 0, apply, [&](DS3DBUFFER& s) {
        s.flMaxDistance = d;
        return Finite(d) && d > 0;
    });
}
HRESULT C3DBuffer::SetMinDistance(D3DVALUE d, DWORD apply) {
    return Apply("Buffer::SetMinDistance", d, 0, 0, apply, [&](DS3DBUFFER& s) {
        s.flMinDistance = d;
        return Finite(d) && d > 0;
    });
}
HRESULT C3DBuffer::SetMode(DWORD mode, DWORD apply) {
    return Apply("Buffer::SetMode", float(mode), 0, 0, apply, [&](DS3DBUFFER& s) {
        s.dwMode = mode;
        // Accepts DS3DMODE_NORMAL, DS3DMODE_HEADRELATIVE and DS3DMODE_DISABLE (0 to 2). A 3 is
        // rejected.
        return mode <= DS3DMODE_DISABLE;
    });
}
HRESULT C3DBuffer::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    return Apply("Buffer::SetPosition", x, y, z, apply, [&](DS3DBUFFER& s) {
        s.vPosition = {x, y, z};
        return Finite(x) && Finite(y) && Finite(z);
    });
}
HRESULT C3DBuffer::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    return Apply("Buffer::SetVelocity", x, y, z, apply, [&](DS3DBUFFER& s) {
        s.vVelocity = {x, y, z};
        return Finite(x) && Finite(y) && Finite(z);
    });
}

// --- IDirectSound3DListener ---

HRESULT CListener::QueryInterface(REFIID riid, void** ppv) { return outer_.QueryInterface(riid, ppv); }
ULONG CListener::AddRef() { return outer_.AddRef(); }
ULONG CListener::Release() { return outer_.Release(); }

// This works like the buffer's Apply. The listener and its pending set live in the engine, though,
// so every object on that engine sees one listener and one deferred flag.
template <class Change>
HRESULT CListener::Apply(const char* method, float a, float b, float c, DWORD apply, Change change) {
    Record3D(method, a, b, c, apply);
    if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
    Engine& e = outer_.TheEngine();
    std::lock_guard<std::mutex> guard(e.Lock());
    DS3DLISTENER next = e.ListenerDeferred() ? e.DeferredListener() : e.Listener();
    if (!change(next)) return DSERR_INVALIDPARAM;
    if (apply == DS3D_DEFERRED) {
        e.DeferredListener() = next;
        e.ListenerDeferred() = true;
    } else {
        // The result is not checked, because the same change already succeeded on next. A pending
        // deferred listener takes the new value too.
        change(e.Listener());
        if (e.ListenerDeferred()) e.DeferredListener() = next;
    }
    return DS_OK;
}

template <class Read>
HRESULT CListener::Get(Read read) {
    // Reads only the engine's live listener; deferred values are not visible until committed.
    std::lock_guard<std::mutex> guard(outer_.TheEngine().Lock());
    return read(outer_.TheEngine().Listener()) ? DS_OK : DSERR_INVALIDPARAM;
}

HRESULT CListener::GetAllParameters(LPDS3DLISTENER p) {
    return Get([&](const DS3DLISTENER& l) {
        if (!p || p->dwSize != sizeof(DS3DLISTENER)) return false;
        *p = l;
        return true;
    });
}
HRESULT CListener::GetDistanceFactor(D3DVALUE* f) {
    return Get([&](const DS3DLISTENER& l) { return f && (*f = l.flDistanceFactor, true); });
}
HRESULT CListener::GetDopplerFactor(D3DVALUE* f) {
    return Get([&](const DS3DLISTENER& l) { return f && (*f = l.flDopplerFactor, true); });
}
HRESULT CListener::GetOrientation(D3DVECTOR* front, D3DVECTOR* top) {
    return Get([&](const DS3DLISTENER& l) {
        // Unlike GetConeAngles, both outputs are required here.
        if (!front || !top) return false;
        *front = l.vOrientFront;
        *top = l.vOrientTop;
        return true;
    });
}
HRESULT CListener::GetPosition(D3DVECTOR* v) {
    return Get([&](const DS3DLISTENER& l) { return v && (*v = l.vPosition, true); });
}
HRESULT CListener::GetRolloffFactor(D3DVALUE* f) {
    return Get([&](const DS3DLISTENER& l) { return f && (*f = l.flRolloffFactor, true); });
}
HRESULT CListener::GetVelocity(D3DVECTOR* v) {
    return Get([&](const DS3DLISTENER& l) { return v && (*v = l.vVelocity, true); });
}

HRESULT CListener::SetAllParameters(LPCDS3DLISTENER p, DWORD apply) {
    if (!p || p->dwSize != sizeof(DS3DLISTENER)) return DSERR_INVALIDPARAM;
    return Apply("Listener::SetAllParameters", p->vPosition.x, p->vPosition.y, p->vPosition.z, apply, [&](DS3DLISTENER& l) {
        // Distance factor must be positive, and rolloff and Doppler must not be negative. The
        // single-field setters also cap rolloff and Doppler at 10.
        if (p->flDistanceFactor <= 0 || p->flRolloffFactor < 0 || p->flDopplerFactor < 0) return false;
        l = *p;
        return true;
    });
}
HRESULT CListener::SetDistanceFactor(D3DVALUE f, DWORD apply) {
    return Apply("Listener::SetDistanceFactor", f, 0, 0, apply, [&](DS3DLISTENER& l) {
        l.flDistanceFactor = f;
        return Finite(f) && f > 0;
    });
}
HRESULT CListener::SetDopplerFactor(D3DVALUE f, DWORD apply) {
    return Apply("Listener::SetDopplerFactor", f, 0, 0, apply, [&](DS3DLISTENER& l) {
        l.flDopplerFactor = f;
        // Both bounds are inclusive: 10 passes and 10.5 is rejected.
        return Finite(f) && f >= 0 && f <= 10;
    });
}
HRESULT CListener::SetOrientation(D3DVALUE xf, D3DVALUE yf, D3DVALUE zf, D3DVALUE xt, D3DVALUE yt, D3DVALUE zt, DWORD apply) {
    // Only the front vector goes into the record; the top vector is checked and stored but not
    // recorded.
    return Apply("Listener::SetOrientation", xf, yf, zf, apply, [&](DS3DLISTENER& l) {
        l.vOrientFront = {xf, yf, zf};
        l.vOrientTop = {xt, yt, zt};
        return Finite(xf) && Finite(yf) && Finite(zf) && Finite(xt) && Finite(yt) && Finite(zt);
    });
}
HRESULT CListener::SetPosition(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    return Apply("Listener::SetPosition", x, y, z, apply, [&](DS3DLISTENER& l) {
        l.vPosition = {x, y, z};
        return Finite(x) && Finite(y) && Finite(z);
    });
}
HRESULT CListener::SetRolloffFactor(D3DVALUE f, DWORD apply) {
    return Apply("Listener::SetRolloffFactor", f, 0, 0, apply, [&](DS3DLISTENER& l) {
        l.flRolloffFactor = f;
        return Finite(f) && f >= 0 && f <= 10;
    });
}
HRESULT CListener::SetVelocity(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD apply) {
    return Apply("Listener::SetVelocity", x, y, z, apply, [&](DS3DLISTENER& l) {
        l.vVelocity = {x, y, z};
        return Finite(x) && Finite(y) && Finite(z);
    });
}

// Recorded as DS3D_IMMEDIATE. The work belongs to Engine::CommitDeferred, run under the engine
// lock. The call gives DS_OK whether or not anything was pending.
HRESULT CListener::CommitDeferredSettings() {
    Record3D("Listener::CommitDeferredSettings", 0, 0, 0, DS3D_IMMEDIATE);
    std::lock_guard<std::mutex> guard(outer_.TheEngine().Lock());
    outer_.TheEngine().CommitDeferred();
    return DS_OK;
}

}  // namespace pf::dsound
