// Resource ids of the mixer control panel, one section per part of the program. String ids that
// equal a dialog control's id are that control's text (the localisation translates dialogs by
// control id).
#pragma once

// ---- The program: icon, tray menu, start-up message, edition titles, line names ----
#define IDR_MAINFRAME 128
#define IDR_TRAYMENU 162
#define ID_TRAY_SHOW 163
#define ID_TRAY_EXIT 164
#define IDS_CREATE_MIXER_FAILED 100
#define IDS_LINE_MASTER 137
#define IDS_LINE_FRONT 138
#define IDS_LINE_REAR 139
#define IDS_LINE_CENTER 140
#define IDS_LINE_LFE 141
#define IDS_LINE_WAVE 142
#define IDS_LINE_SYNTH 143
#define IDS_LINE_AUX 144
#define IDS_LINE_LINE 145
#define IDS_LINE_CD 146
#define IDS_LINE_MIC 147
#define IDS_LINE_BS 155
#define IDS_EDITION_DRAVO 160
#define IDS_EDITION_LUMO 161

// ---- Localisation ----
// Each language's string table holds its own name in block 1000 (ids 15984-15999), one of the
// blocks by which the language list learns which languages the program carries.
#define IDS_LANGUAGE_OWN_NAME 15984

// ---- Widgets and the generic mixer sheet ----
#define IDS_SHEET_MINIMIZE 27100

// ---- The mixer pages and the Digital page (ids of dialog texts are their controls' ids) ----
#define IDS_PAGE_MUTE 130
#define IDS_PAGE_SPDIF 148
#define IDS_PAGE_MIX 149
#define IDS_PAGE_PLAYBACK 1013
#define IDS_PAGE_SOURCES 1014
#define IDS_PAGE_RECORD 1022
#define IDS_DIGITAL_SETTINGS 1045
#define IDS_DIGITAL_MASTER_CLOCK 1030
#define IDS_DIGITAL_INTERNAL 1028
#define IDS_DIGITAL_EXTERNAL 1029
#define IDS_DIGITAL_RATE_LOCK 1074
#define IDS_DIGITAL_SPDIF_OUT 1048
#define IDS_DIGITAL_ENABLE_SPDIF 1039
#define IDS_DIGITAL_OUTPUT_STATUS 1036
#define IDS_DIGITAL_COPYRIGHT 1037
#define IDS_DIGITAL_NON_AUDIO 1038
#define IDS_DIGITAL_SPDIF_SOURCE 1049
#define IDS_DIGITAL_SRC_DIGITAL_IN 1033
#define IDS_DIGITAL_SRC_ANALOG_IN 1034
#define IDS_DIGITAL_SRC_WAVE 1035
#define IDS_DIGITAL_SPDIF_INPUT 1050
#define IDS_DIGITAL_OPTICAL 1040
#define IDS_DIGITAL_DIGITAL_CD 1041
#define IDS_DIGITAL_MONITOR 1052
#define IDS_DIGITAL_ASIO 1071

// ---- The Speaker page (ids of dialog texts are their controls' ids; the speaker buttons show
// pictures and take no text) ----
#define IDS_QVK7_SPEAKERS_HEADPHONE 150
#define IDS_QVK7_SPEAKERS_STEREO 151
#define IDS_QVK7_SPEAKERS_QUAD 152
#define IDS_QVK7_SPEAKERS_5_1 153
#define IDS_QVK7_SPEAKERS_7_1 154
#define IDS_QVK7_RESTART_QUESTION 156
#define IDS_QVK7_3D_SOUND 1020
#define IDS_QVK7_SPEAKER_CONFIGURATION 1069
#define IDS_QVK7_OUTPUT_FRONT 1044
#define IDS_QVK7_LINE_OUTPUT 1042
#define IDS_QVK7_HEADPHONE_OUTPUT 1043
#define IDS_QVK7_SENSAURA 1053
// The Restart button's text has an id of its own (1054 is kept free of the string tables).
#define IDS_QVK7_RESTART 1154
// The speaker pictures, normal and pressed.
#define IDB_QVK7_REAR_LEFT 139
#define IDB_QVK7_REAR_RIGHT 140
#define IDB_QVK7_SUB 141
#define IDB_QVK7_CENTER 142
#define IDB_QVK7_FRONT_LEFT 143
#define IDB_QVK7_FRONT_RIGHT 144
#define IDB_QVK7_SUB_ON 148
#define IDB_QVK7_FRONT_LEFT_ON 149
#define IDB_QVK7_FRONT_RIGHT_ON 150
#define IDB_QVK7_REAR_RIGHT_ON 152
#define IDB_QVK7_REAR_LEFT_ON 153
#define IDB_QVK7_CENTER_ON 154
#define IDB_QVK7_BACK_LEFT 156
#define IDB_QVK7_BACK_LEFT_ON 157
#define IDB_QVK7_BACK_RIGHT 158
#define IDB_QVK7_BACK_RIGHT_ON 159

// ---- The Misc page (ids of dialog texts are their controls' ids) ----
#define IDS_MISC_HEADING 2
#define IDS_MISC_VERSION 158
#define IDS_MISC_UNKNOWN_EDITION 159
#define IDS_MISC_TASKBAR_ICON 1085
#define IDC_MISC_INFO 1061
#define IDC_MISC_INFO_FRAME 1063
#define IDC_MISC_LANGUAGE 1064
#define IDC_MISC_COLORS_FRAME 1065
#define IDC_MISC_LANGUAGE_FRAME 1066
#define IDC_MISC_PRESETS_FRAME 1067
#define IDC_MISC_TASKBAR_FRAME 1068
#define IDC_MISC_COLORS 1055
#define IDC_MISC_TASKBAR 1070
#define IDC_MISC_LOAD 1079
#define IDC_MISC_SAVE 1080
// ---- The product sheet: tab titles (with their mnemonics after "&") ----
#define IDS_SHEET_TAB_PLAYBACK 131
#define IDS_SHEET_TAB_SOURCES 132
#define IDS_SHEET_TAB_RECORD 133
#define IDS_SHEET_TAB_DIGITAL 134
#define IDS_SHEET_TAB_SPEAKER 135
#define IDS_SHEET_TAB_MISC 136
