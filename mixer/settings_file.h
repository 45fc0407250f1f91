// The mixer settings file (".kms"): 8-bit text, one record per line, each ending in a line feed.
// A hardware section with the card values the panel sets through the hardware access library and
// DirectSound ("SpeakerMode", "Front12Mode", "SPDIFConfig", "SPDIFSource", "DigInSource",
// "Out0Source", "DefSampleRate"), then a control section with the words of every non-meter control
// of the open mixer device between "Begin settings" and "End settings".
//
// The reader takes a record only when it is a whole line: a line of more than
// SETTINGS_MAX_LINE characters (line feed included), a line with a NUL byte and a last line cut
// off before its line feed are skipped whole, so that no tail of a long line and no cut number is
// ever read as a record. Every value is checked before it is written to the card or the device.
#pragma once

#include <cstdio>

#include "mmeapi.h"
#include "windows.h"

class CGenericMixer;
class CDSPlaysound;
class CSndHw;
struct ControlInfo;

// The longest record, its line feed included.
#define SETTINGS_MAX_LINE 510

// The S/PDIF configuration bits the panel writes: output on, copyright, non-audio.
#define SETTINGS_SPDIF_CONFIG_MASK 0x00010006

// Finds the first record whose first characters are the key, searching from the current position
// to the end of the file and then once from its start, and reads the number after the key as
// "%i" does (leading blanks skipped; decimal, "0x" hexadecimal or leading-zero octal). A record
// with the key but no number after it is passed over. After a hit the position is just behind the
// record, after a miss at the end of the file.
BOOL ReadKey(FILE* pFile, const char* pszKey, int* pValue);

// Reads the next whole record into the buffer (at least SETTINGS_MAX_LINE + 1 characters), without
// its line feed (nor a carriage return before it); FALSE at the end of the file.
BOOL ReadSettingsLine(FILE* pFile, char* pszLine);

// The control section: "Begin settings", one line per control of the control map that has value
// words and is not a meter (each control's observers are told to re-read it), "End settings". A
// control whose line would be longer than a record may be is left out. FALSE only for a NULL file.
BOOL SaveControlSettings(CGenericMixer& mixer, FILE* pFile);
// Reads the control section from the current position: every line of a known control with its
// value count and words the control takes is written to the device and its observers are told.
// FALSE only for a NULL file.
BOOL LoadControlSettings(CGenericMixer& mixer, FILE* pFile);
// Whether the words suit the control: booleans 0 or 1, one selected item per channel of a
// single-select list, signed and unsigned words within the control's bounds.
BOOL ControlTakesValues(const ControlInfo& control, const DWORD* pValues);

// The hardware section: "Begin NonWSS Settings" with the device's fields, the speaker mode and the
// six card values read from the card (a value whose read fails is left out). FALSE for a NULL file.
BOOL SaveHardwareSettings(FILE* pFile, const MIXERCAPSW& caps, CSndHw* pCard, DWORD dwSpeakerMode);
// Reads the hardware keys in the file's order and applies each valid one at once: the speaker mode
// is stored in *pdwSpeakerMode and set through the player (when there is one), the card values
// through the card (when there is one). Missing and unsuitable values leave the setting alone.
// FALSE only for a NULL file.
BOOL LoadHardwareSettings(FILE* pFile, CSndHw* pCard, CDSPlaysound* pPlaysound, DWORD* pdwSpeakerMode);

// The checks of the hardware values: a speaker configuration DirectSound knows (a geometry only with
// stereo speakers), front jack 0 or 1, sources 0 to 2, one of the thirteen internal rates.
BOOL IsSettingsSpeakerMode(DWORD dwValue);
BOOL IsSettingsSampleRate(DWORD dwValue);

// The whole file as the product mixer writes and reads it: the hardware section, then the control
// section. Loading reads the hardware keys and then searches the control section from the start of
// the file, so that a file without some hardware keys still loads its controls.
BOOL SaveMixerSettings(CGenericMixer& mixer, FILE* pFile, CSndHw* pCard, DWORD dwSpeakerMode);
BOOL LoadMixerSettings(CGenericMixer& mixer, FILE* pFile, CSndHw* pCard, CDSPlaysound* pPlaysound,
                       DWORD* pdwSpeakerMode);
