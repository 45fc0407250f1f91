// The class object of DirectSound's private device class (dsprivate.h).
#pragma once

#include "dsprivate.h"

namespace pf::dsound {

// DllGetClassObject's work: the class factory of CLSID_DirectSoundPrivate, else
// CLASS_E_CLASSNOTAVAILABLE.
HRESULT GetPrivateClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv);

}  // namespace pf::dsound
