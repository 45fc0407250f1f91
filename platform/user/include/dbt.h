// Device-change broadcasts (WM_DEVICECHANGE's wParam).
#pragma once

#define DBT_DEVNODES_CHANGED 0x0007
#define DBT_DEVICEARRIVAL 0x8000
#define DBT_DEVICEREMOVECOMPLETE 0x8004
