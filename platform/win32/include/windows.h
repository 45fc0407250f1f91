// The user-mode Windows interface the system's programs and libraries compile against.
#pragma once

#include "ntdef.h"
#include "windef.h"
#include "winbase.h"
#include "debugapi.h"
#include "winerror.h"
#include "winioctl.h"
#include "winnls.h"
#include "winreg.h"
#include "resourceapi.h"
// GDI and the painting calls of user32, for components that link GDI.
#if __has_include("wingdi.h")
#include "wingdi.h"
#include "winuser_paint.h"
#endif
