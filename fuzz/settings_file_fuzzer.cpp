// The mixer control panel's settings files (".kms"): any bytes loaded as a settings file into the
// card's Windows mixer device and the first card, as the panel's Load command does.
//
// Input: the file's bytes. After each load the device's controls and the card hold only values they
// take: every control's words within its bounds (booleans 0 or 1, one item of a single-select list
// per channel), the front jack 0 or 1, the S/PDIF configuration within the bits the panel writes,
// the sources 0 to 2 and one of the internal rates. A file the panel saves right after loads back
// to the same device words. KESTRUNE_FUZZ_TRACE=1 prints that saved file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "QVKestruneht.h"
#include "ds_playsound.h"
#include "settings_file.h"
#include "support/winmm_test_mixer.h"

// The harness's machine (settings_file_machine.cpp): one card started by the adapter driver.
void StartSettingsMachine();
void StopSettingsMachine();

namespace {

CTestWinmmMixer* g_mixer = nullptr;
CQVk7Api* g_api = nullptr;
CDSPlaysound* g_player = nullptr;

[[noreturn]] void Fail(const char* what, unsigned value) {
    std::fprintf(stderr, "settings file: %s (%u)\n", what, value);
    std::abort();
}

// Unloading the driver runs its leak checks. The stop is registered after DirectSound made its
// tables, so that they outlive it.
void Stop() {
    g_player->Close();
    delete g_player;
    delete g_mixer;
    delete g_api;
    StopSettingsMachine();
}

void Start() {
    if (g_mixer) return;
    StartSettingsMachine();
    g_mixer = new CTestWinmmMixer;
    if (!g_mixer->Open(u"Kestrune Wave", 0, 0)) Fail("the mixer device does not open", 0);
    g_api = new CQVk7Api;
    if (!g_api->InitializeDriver()) Fail("no card", 0);
    g_player = new CDSPlaysound;
    if (g_player->OpenByName(reinterpret_cast<HWND>(1), u"Kestrune Wave") != S_OK) Fail("no DirectSound device", 0);
    std::atexit(Stop);
}

bool TraceOn() {
    const char* value = std::getenv("KESTRUNE_FUZZ_TRACE");
    return value && *value == '1';
}

FILE* FileOf(const uint8_t* data, size_t size) {
    FILE* f = std::tmpfile();
    if (!f) Fail("no temporary file", 0);
    if (size && std::fwrite(data, 1, size, f) != size) Fail("temporary file", unsigned(size));
    std::rewind(f);
    return f;
}

// Every control's words as the device holds them; aborts on a value the control does not take.
std::vector<std::vector<DWORD>> CheckedDeviceWords() {
    std::vector<std::vector<DWORD>> all;
    POSITION pos = g_mixer->m_mapControls.GetStartPosition();
    while (pos) {
        DWORD id;
        ControlInfo* c;
        g_mixer->m_mapControls.GetNextAssoc(pos, id, c);
        if (CGenericMixer::IsMeterControlType(c->mxc.dwControlType) || !(c->dwKind & 7)) continue;
        if (!g_mixer->ReadDetails(c)) Fail("control does not read", id);
        if (!ControlTakesValues(*c, c->Values())) Fail("control holds a value it does not take", id);
        all.emplace_back(c->Values(), c->Values() + c->cValues);
    }
    return all;
}

void CheckCard() {
    CSndHw* card = g_api->m_pSndHw[0];
    ULONG v = 0;
    if (card->GetSetFrontjack(&v, 0) || v > 1) Fail("front jack", v);
    if (card->GetSetSPDIFConfig(&v, 0) || (v & ~ULONG(SETTINGS_SPDIF_CONFIG_MASK))) Fail("S/PDIF configuration", v);
    if (card->GetSetSPDIFSource(&v, 0) || v > 2) Fail("S/PDIF source", v);
    if (card->GetSetDigInSource(&v, 0) || v > 2) Fail("digital input source", v);
    if (card->GetSetOut0Source(&v, 0) || v > 2) Fail("output-0 source", v);
    if (card->GetSetSampleRate(&v, 0) || !IsSettingsSampleRate(v)) Fail("sample rate", v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    FILE* f = FileOf(data, size);
    DWORD speakers = 0;
    if (!LoadMixerSettings(*g_mixer, f, g_api->m_pSndHw[0], g_player, &speakers)) Fail("load failed", 0);
    std::fclose(f);
    const std::vector<std::vector<DWORD>> loaded = CheckedDeviceWords();
    CheckCard();

    // What the panel saves now loads back to the same words.
    FILE* saved = std::tmpfile();
    if (!saved || !SaveMixerSettings(*g_mixer, saved, g_api->m_pSndHw[0], speakers)) Fail("save failed", 0);
    std::rewind(saved);
    if (TraceOn())
        for (int c; (c = std::getc(saved)) != EOF;) std::fputc(c, stderr);
    std::rewind(saved);
    if (!LoadMixerSettings(*g_mixer, saved, g_api->m_pSndHw[0], g_player, &speakers)) Fail("reload failed", 0);
    std::fclose(saved);
    if (CheckedDeviceWords() != loaded) Fail("a saved file does not load back", 0);
    return 0;
}
