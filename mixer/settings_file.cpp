/*
 * Reads and writes the mixer settings file as line records. The save path writes a hardware
 * section from the card and the speaker mode, then a control section from the mixer's control map.
 * The load path reads the hardware keys by name, then rewinds and scans for the control section.
 * Every line goes through ReadSettingsLine, every number through ParseNumber or ParseToken, and
 * each value passes a range check before it reaches the card, the player or the device.
 */
#include "settings_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "QVKestruneht.h"
#include "ds_playsound.h"
#include "dsound.h"
#include "generic_mixer.h"
#include "winnls.h"

namespace {

// Section markers are matched by prefix with StartsWith, so the device fields that WriteDeviceLine
// adds after the word do not stop a match.
const char kBeginHardware[] = "Begin NonWSS Settings";
const char kBeginControls[] = "Begin settings";
const char kEndControls[] = "End settings";

BOOL StartsWith(const char* line, const char* prefix) { return std::strncmp(line, prefix, std::strlen(prefix)) == 0; }

// "%i" on the start of the text: a 32-bit word (signed, or unsigned up to 0xFFFFFFFF); *pEnd is
// behind the digits. FALSE when no number starts the text or it does not fit 32 bits.
BOOL ParseNumber(const char* text, DWORD* pValue, const char** pEnd) {
    while (*text == ' ' || *text == '\t') ++text;
    // A text of only blanks is no number.
    if (!*text) return FALSE;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes decimal, "0x" and leading-zero octal. The range covers both signed and unsigned
    // 32-bit words, so "-1" and "0xFFFFFFFF" give the same word.
    long long value = std::strtoll(text, &end, 0);
    if (end == text || errno == ERANGE || value < -2147483648LL || value > 4294967295LL) return FALSE;
    *pValue = DWORD(value);
    if (pEnd) *pEnd = end;
    return TRUE;
}

// A whole token as a number of the given base (0: as "%i").
BOOL ParseToken(const char* token, int base, DWORD* pValue) {
    // strtoll would accept a leading '+', and in base 16 a leading '-', so these are refused here
    // to keep a token to bare digits.
    if (!*token || *token == '+' || (base == 16 && *token == '-')) return FALSE;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(token, &end, base);
    // The whole token must be digits, so "(Master)" or "12)" fails, and that failure ends the
    // value words of a control line.
    if (*end || errno == ERANGE || value < -2147483648LL || value > 4294967295LL) return FALSE;
    *pValue = DWORD(value);
    return TRUE;
}

// The device's four fields after a section's opening word.
void WriteDeviceLine(FILE* pFile, const char* word, const MIXERCAPSW& caps) {
    // Double width leaves room for multibyte characters. Control characters, tab and line feed
    // among them, become spaces so the name cannot split the record.
    char name[2 * MAXPNAMELEN + 1] = "";
    WideCharToMultiByte(CP_ACP, 0, caps.szPname, -1, name, sizeof name - 1, nullptr, nullptr);
    name[sizeof name - 1] = 0;
    for (char* c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20) *c = ' ';
    // For example: "Begin settings: <name>\t<driver version>\t<mid> <pid>".
    std::fprintf(pFile, "%s: %s\t%i\t%i %i\n", word, name, int(caps.vDriverVersion), int(caps.wMid), int(caps.wPid));
}

}  // namespace

BOOL ReadSettingsLine(FILE* pFile, char* pszLine) {
    for (;;) {
        size_t length = 0;
        bool whole = true;  // no NUL byte and not longer than a record
        int c;
        while ((c = std::getc(pFile)) != EOF && c != '\n') {
            // Once a NUL or the 510th character is seen, the rest of the line is still consumed
            // but not stored. At most 509 characters are kept, which is 510 with the line feed.
            if (c == 0 || length + 1 >= SETTINGS_MAX_LINE) whole = false;
            if (whole) pszLine[length++] = char(c);
        }
        // A last line without a line feed is dropped with its partial content.
        if (c == EOF) return FALSE;  // the end, or a last line cut off before its line feed
        // A spoiled line is passed over and the next line is read.
        if (!whole) continue;
        // Strips the carriage return of a CRLF line.
        if (length && pszLine[length - 1] == '\r') --length;
        pszLine[length] = 0;
        return TRUE;
    }
}

BOOL ReadKey(FILE* pFile, const char* pszKey, int* pValue) {
    if (!pFile || !pszKey || !pValue) return FALSE;
    const size_t keyLength = std::strlen(pszKey);
    char line[SETTINGS_MAX_LINE + 1];
    // The first pass searches from where the file stands; the second rewinds once and searches the
    // whole file.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) std::rewind(pFile);
        while (ReadSettingsLine(pFile, line)) {
            DWORD value;
            // A prefix match only. "SpeakerModeX 3" matches the key "SpeakerMode", but ParseNumber
            // then fails on 'X', so the line is passed over.
            if (std::strncmp(line, pszKey, keyLength) == 0 && ParseNumber(line + keyLength, &value, nullptr)) {
                *pValue = int(value);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL ControlTakesValues(const ControlInfo& control, const DWORD* pValues) {
    const MIXERCONTROLW& mxc = control.mxc;
    if (control.dwKind & MIXKIND_BOOLEAN) {
        DWORD selected = 0;
        for (DWORD i = 0; i < control.cValues; ++i) {
            // Boolean words must be 0 or 1, and their sum counts the selected items.
            if (pValues[i] > 1) return FALSE;
            selected += pValues[i];
        }
        // A single-select list has one item chosen per channel.
        if (mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_SINGLESELECT || mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX)
            return selected == control.mxcd.cChannels;
        return TRUE;
    }
    for (DWORD i = 0; i < control.cValues; ++i) {
        if (control.dwKind & MIXKIND_SIGNED) {
            const LONG v = LONG(pValues[i]);
            // The word is taken back as signed. With bounds -10..10, the word 0xFFFFFFF6 is -10
            // and passes.
            if (v < mxc.Bounds.lMinimum || v > mxc.Bounds.lMaximum) return FALSE;
        } else if (control.dwKind & MIXKIND_UNSIGNED) {
            if (pValues[i] < mxc.Bounds.dwMinimum || pValues[i] > mxc.Bounds.dwMaximum) return FALSE;
        } else {
            // A control that is neither boolean, signed nor unsigned takes no values.
            return FALSE;
        }
    }
    return TRUE;
}

BOOL SaveControlSettings(CGenericMixer& mixer, FILE* pFile) {
    if (!pFile) return FALSE;
    WriteDeviceLine(pFile, kBeginControls, mixer.m_caps);
    POSITION pos = mixer.m_mapControls.GetStartPosition();
    while (pos) {
        DWORD id = 0;
        ControlInfo* control = nullptr;
        mixer.m_mapControls.GetNextAssoc(pos, id, control);
        // Meters and controls without value words get no line.
        if (!control || CGenericMixer::IsMeterControlType(control->mxc.dwControlType)) continue;
        if (!(control->dwKind & (MIXKIND_BOOLEAN | MIXKIND_SIGNED | MIXKIND_UNSIGNED)) || !control->Values()) continue;

        char line[SETTINGS_MAX_LINE + 1];
        // For example, a 2-word control with id 0x1A gives "1A\t2\t 30000 30000\t(Volume)\n".
        int length = std::snprintf(line, sizeof line, "%X\t%i\t", unsigned(id), int(control->cValues));
        // Stops appending once the buffer is full, so the remaining size never goes negative.
        for (DWORD i = 0; i < control->cValues && length < int(sizeof line); ++i)
            length += std::snprintf(line + length, sizeof line - length, " %i", int(control->Values()[i]));
        char name[2 * MIXER_LONG_NAME_CHARS + 1] = "";
        WideCharToMultiByte(CP_ACP, 0, control->mxc.szName, -1, name, sizeof name - 1, nullptr, nullptr);
        name[sizeof name - 1] = 0;
        for (char* c = name; *c; ++c)
            if (static_cast<unsigned char>(*c) < 0x20) *c = ' ';
        if (length < int(sizeof line)) length += std::snprintf(line + length, sizeof line - length, "\t(%s)\n", name);
        // A line the reader could not take back whole is not written.
        if (length > SETTINGS_MAX_LINE) continue;
        std::fputs(line, pFile);
        mixer.NotifyObservers(id, TRUE);
    }
    WriteDeviceLine(pFile, kEndControls, mixer.m_caps);
    return TRUE;
}

BOOL LoadControlSettings(CGenericMixer& mixer, FILE* pFile) {
    if (!pFile) return FALSE;
    char line[SETTINGS_MAX_LINE + 1];
    bool begun = false;
    while (!begun && ReadSettingsLine(pFile, line)) begun = StartsWith(line, kBeginControls);
    if (!begun) return TRUE;

    DWORD values[SETTINGS_MAX_LINE];
    // The section ends at "End settings" or at the end of the file.
    while (ReadSettingsLine(pFile, line) && !StartsWith(line, kEndControls)) {
        char* save = nullptr;
        const char* token = strtok_r(line, " \t", &save);
        DWORD id, count;
        ControlInfo* control = nullptr;
        // The id is hexadecimal, as written. A line with an id the mixer does not know is skipped.
        if (!token || !ParseToken(token, 16, &id) || !mixer.FindControl(id, &control) || !control) continue;
        token = strtok_r(nullptr, " \t", &save);
        // The count must equal the control's word count, so a control whose channel layout differs
        // keeps its values.
        if (!token || !ParseToken(token, 0, &count) || count != control->cValues) continue;
        if (!(control->dwKind & (MIXKIND_BOOLEAN | MIXKIND_SIGNED | MIXKIND_UNSIGNED)) || !control->Values()) continue;
        if (CGenericMixer::IsMeterControlType(control->mxc.dwControlType)) continue;
        // The words start as the control holds them; the line's numbers replace the first ones.
        // The name in parentheses (or anything that is not a number) ends the words.
        if (control->cValues > SETTINGS_MAX_LINE) continue;  // no line can carry that many words
        // Words missing from the line keep their current value. For example, a control holding
        // {5,5} read with "… 7\t(Name)" becomes {7,5}.
        std::memcpy(values, control->Values(), control->cValues * sizeof(DWORD));
        DWORD parsed = 0;
        while (parsed < control->cValues && (token = strtok_r(nullptr, " \t", &save)) && ParseToken(token, 0, &values[parsed]))
            ++parsed;
        // The merged words are checked, not just the parsed ones. The control's own words change
        // only after they pass.
        if (parsed == 0 || !ControlTakesValues(*control, values)) continue;
        std::memcpy(control->Values(), values, control->cValues * sizeof(DWORD));
        // A write the device refuses leaves the model with what the device holds.
        if (!mixer.WriteDetails(control)) mixer.ReadDetails(control);
        mixer.NotifyObservers(id, TRUE);
    }
    return TRUE;
}

BOOL IsSettingsSpeakerMode(DWORD dwValue) {
    // The configuration is the low byte and the geometry is bits 16-23. Bits 8-15 and 24-31 must
    // be clear.
    const DWORD config = DSSPEAKER_CONFIG(dwValue);
    const DWORD geometry = (dwValue >> 16) & 0xFF;
    if (dwValue & 0xFF00FF00) return FALSE;
    if (config > DSSPEAKER_5POINT1_SURROUND) return FALSE;
    if (geometry == 0) return TRUE;
    // A geometry is allowed only with stereo: DSSPEAKER_COMBINED(DSSPEAKER_STEREO, 20) passes, and
    // the same geometry with quad fails.
    return config == DSSPEAKER_STEREO && geometry >= DSSPEAKER_GEOMETRY_MIN && geometry <= DSSPEAKER_GEOMETRY_MAX;
}

BOOL IsSettingsSampleRate(DWORD dwValue) {
    static const DWORD kRates[] = {192000, 96000, 88200, 48000, 44100, 32000, 24000,
                                   22050,  16000, 12000, 11025, 9600,  8000};
    for (DWORD rate : kRates)
        if (rate == dwValue) return TRUE;
    return FALSE;
}

BOOL SaveHardwareSettings(FILE* pFile, const MIXERCAPSW& caps, CSndHw* pCard, DWORD dwSpeakerMode) {
    if (!pFile) return FALSE;
    WriteDeviceLine(pFile, kBeginHardware, caps);
    // The speaker mode is written even without a card.
    std::fprintf(pFile, "%s %i\n", "SpeakerMode", int(dwSpeakerMode));
    if (!pCard) return TRUE;
    ULONG value = 0;
    // Each getter is called with 0 to fetch the value; a nonzero result leaves that key out of the
    // file.
    if (pCard->GetSetFrontjack(&value, 0) == 0) std::fprintf(pFile, "%s %i\n", "Front12Mode", int(value));
    if (pCard->GetSetSPDIFConfig(&value, 0) == 0) std::fprintf(pFile, "%s %i\n", "SPDIFConfig", int(value));
    if (pCard->GetSetSPDIFSource(&value, 0) == 0) std::fprintf(pFile, "%s %i\n", "SPDIFSource", int(value));
    if (pCard->GetSetDigInSource(&value, 0) == 0) std::fprintf(pFile, "%s %i\n", "DigInSource", int(value));
    if (pCard->GetSetOut0Source(&value, 0) == 0) std::fprintf(pFile, "%s %i\n", "Out0Source", int(value));
    if (pCard->GetSetSampleRate(&value, 0) == 0) std::fprintf(pFile, "%s %i\n", "DefSampleRate", int(value));
    return TRUE;
}

BOOL LoadHardwareSettings(FILE* pFile, CSndHw* pCard, CDSPlaysound* pPlaysound, DWORD* pdwSpeakerMode) {
    if (!pFile) return FALSE;
    int value = 0;
    // The speaker mode is stored and sent to the player only after it passes the check.
    if (ReadKey(pFile, "SpeakerMode", &value) && IsSettingsSpeakerMode(DWORD(value))) {
        if (pdwSpeakerMode) *pdwSpeakerMode = DWORD(value);
        if (pPlaysound) pPlaysound->SetSpeakerConfig(DWORD(value), TRUE);
    }
    auto source = [](int v) { return v >= 0 && v <= 2; };
    ULONG word = 0;
    if (ReadKey(pFile, "Front12Mode", &value) && (value == 0 || value == 1) && pCard)
        pCard->GetSetFrontjack(&(word = ULONG(value)), 1);
    if (ReadKey(pFile, "SPDIFConfig", &value) && pCard)
        pCard->GetSetSPDIFConfig(&(word = ULONG(value) & SETTINGS_SPDIF_CONFIG_MASK), 1);
    if (ReadKey(pFile, "SPDIFSource", &value) && source(value) && pCard) pCard->GetSetSPDIFSource(&(word = ULONG(value)), 1);
    if (ReadKey(pFile, "DigInSource", &value) && source(value) && pCard) pCard->GetSetDigInSource(&(word = ULONG(value)), 1);
    if (ReadKey(pFile, "Out0Source", &value) && source(value) && pCard) pCard->GetSetOut0Source(&(word = ULONG(value)), 1);
    if (ReadKey(pFile, "DefSampleRate", &value) && IsSettingsSampleRate(DWORD(value)) && pCard)
        pCard->GetSetSampleRate(&(word = ULONG(value)), 1);
    return TRUE;
}

BOOL SaveMixerSettings(CGenericMixer& mixer, FILE* pFile, CSndHw* pCard, DWORD dwSpeakerMode) {
    if (!SaveHardwareSettings(pFile, mixer.m_caps, pCard, dwSpeakerMode)) return FALSE;
    return SaveControlSettings(mixer, pFile);
}

BOOL LoadMixerSettings(CGenericMixer& mixer, FILE* pFile, CSndHw* pCard, CDSPlaysound* pPlaysound,
                       DWORD* pdwSpeakerMode) {
    if (!LoadHardwareSettings(pFile, pCard, pPlaysound, pdwSpeakerMode)) return FALSE;
    // ReadKey leaves the position wherever its last search ended, so the control section is
    // searched from the start.
    std::rewind(pFile);
    return LoadControlSettings(mixer, pFile);
}
