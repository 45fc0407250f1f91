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
