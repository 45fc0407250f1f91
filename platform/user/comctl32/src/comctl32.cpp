// "comctl32.dll": the module registers its classes on the desktop when it loads (and on every
// desktop made later), and again on InitCommonControls(Ex), as Windows' common controls do.
#include "commctrl.h"
#include "controls.h"
#include "pf/user_class_providers.h"

namespace pf::comctl {
namespace {

void RegisterAllClasses() {
    RegisterTrackbarClass();
    RegisterListViewClass();
    RegisterStatusBarClass();
    RegisterTabControlClass();
}

struct ModuleRegistration {
    ModuleRegistration() { pf::user::RegisterClassProvider(RegisterAllClasses); }
    ~ModuleRegistration() { pf::user::UnregisterClassProvider(RegisterAllClasses); }
} g_registration;

}  // namespace
}  // namespace pf::comctl

extern "C" {

void InitCommonControls() { pf::comctl::RegisterAllClasses(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    if (init->dwICC & ICC_BAR_CLASSES) {
        pf::comctl::RegisterTrackbarClass();
        pf::comctl::RegisterStatusBarClass();
    }
    if (init->dwICC & ICC_LISTVIEW_CLASSES) pf::comctl::RegisterListViewClass();
    if (init->dwICC & ICC_TAB_CLASSES) pf::comctl::RegisterTabControlClass();
    return TRUE;
}

}  // extern "C"
