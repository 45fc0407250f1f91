// What "dsound.dll" exports, done here so that every program's copy of the module shares the
// machine's engines.
#pragma once

#include "dsound.h"

namespace pf::dsound {

HRESULT Create(const GUID* device, LPDIRECTSOUND* ds, LPUNKNOWN outer);
HRESULT EnumerateW(LPDSENUMCALLBACKW callback, LPVOID context);
HRESULT EnumerateA(LPDSENUMCALLBACKA callback, LPVOID context);

}  // namespace pf::dsound
