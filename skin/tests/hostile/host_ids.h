// Resource and control ids of the skinned host program of the hostile-messages test.
#pragma once

#define IDD_HOST_CONTROLS 201
#define IDD_HOST_TEXT 202
#define IDR_HOST_TRAY 162
#define ID_HOST_SHOW 163
#define ID_HOST_EXIT 164

#define IDC_HOST_PUSH 1100
#define IDC_HOST_CHECK 1101
#define IDC_HOST_RADIO1 1102
#define IDC_HOST_RADIO2 1103
#define IDC_HOST_GROUP 1104
#define IDC_HOST_COLOR 1105
#define IDC_HOST_LABEL 1106
#define IDC_HOST_COMBO 1107
#define IDC_HOST_EDIT 1108
#define IDC_HOST_SLIDER 1109
#define IDC_HOST_LIST 1110
#define IDC_HOST_TABS 1111
#define IDC_HOST_STATUS 1112
#define IDC_HOST_NOTE 1120
#define IDC_HOST_NAME 1121

// Posted to the sheet: opens the colour-scheme editor (modal, owned by the sheet).
#define WM_HOST_OPEN_EDITOR 0x8001
