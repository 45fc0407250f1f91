// Registry values any program of the user can write, as the control panels read them: the mixer
// control panel's "ControlPanel" values and the colour-scheme editor's colour sets ("User sets"
// and "Default sets"), each of any type and size, then read through the panels' registry class,
// the editor's set reader, the editor itself (its start-up, then the default preset and every
// stored set chosen in its presets list), its list of stored sets, and the mixer's language (the
// "Language" value made current).
//
// Input: records until the input ends, each
//   byte      what: 0-6 the "ControlPanel" values "Language", "ColBgrd", "ColText", "ColLum",
//             "ColSelLow", "ColSelHi", "RenderMode"; 7 this program's "Default sets" value;
//             8 a "Default sets" value and 9 a "User sets" value of a name from the input; 10 the
//             unnamed value of "User sets"; 11, 12, 13 delete the "ControlPanel", "User sets" or
//             "Default sets" key; 14-15 as 9
//   name      for 8, 9, 14, 15: one byte n (255: two bytes follow, the count up to 1023), then n
//             UTF-16 units (two bytes each, little endian)
//   byte      the type: 0-11 that type, 255 four bytes follow with any type, else its value
//   2 bytes   the size (little endian); the data is that many bytes of the input, zeros where it
//             runs out
// Checks, against what the registry holds: a DWORD read succeeds exactly for a value of at most
// four bytes and gives its bytes zero-extended, else the caller's default stays; strings and
// binaries end within the caller's buffer and leave what lies past it alone; a colour set is
// taken exactly when it is a REG_BINARY of 24 bytes, by the reader, the editor's default preset
// and the editor when its entry is chosen (anything else leaves the shown set as it was); the
// editor and the list of sets offer every stored name that can be listed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CoolColorDialog.h"
#include "localize.h"
#include "pf/machine.h"
#include "pf/user_modal.h"
#include "shlwapi.h"
#include "windows.h"

namespace {

constexpr const WCHAR* kPanelKey = u"Software\\Quorvane Electronic GmbH\\Kestrune dravo_lumo\\ControlPanel";
constexpr const WCHAR* kSetsKey = u"Software\\Quorvane Electronic GmbH\\Zava Vuvedu";
constexpr const WCHAR* kUserSetsKey = u"Software\\Quorvane Electronic GmbH\\Zava Vuvedu\\User sets";
constexpr const WCHAR* kDefaultSetsKey = u"Software\\Quorvane Electronic GmbH\\Zava Vuvedu\\Default sets";
constexpr const WCHAR* kPanelValues[] = {u"Language", u"ColBgrd", u"ColText", u"ColLum",
                                         u"ColSelLow", u"ColSelHi", u"RenderMode"};

pf::Machine* g_machine = nullptr;
CWinApp* g_app = nullptr;
CQVLocalize* g_localize = nullptr;
std::u16string g_program;        // this program's file name, its "Default sets" value
CoolColorSet g_builtInDefault;   // the editor's default preset without a stored one

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "registry_value_fuzzer: %s\n", what);
    std::abort();
}

void Stop() {
    g_machine->Stop();
    delete g_machine;
    g_machine = nullptr;
}

// What the registry holds for a value, read directly.
struct Stored {
    bool exists = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
};
Stored Read(const WCHAR* key, const std::u16string& name) {
    Stored s;
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return s;
    DWORD cb = 0;
    if (RegQueryValueExW(h, name.c_str(), nullptr, &s.type, nullptr, &cb) == ERROR_SUCCESS) {
        s.bytes.resize(cb);
        if (RegQueryValueExW(h, name.c_str(), nullptr, &s.type, s.bytes.data(), &cb) == ERROR_SUCCESS) {
            s.exists = true;
            s.bytes.resize(cb);
        }
    }
    RegCloseKey(h);
    return s;
}

// The names stored in a key, each whole.
std::vector<std::u16string> Names(const WCHAR* key) {
    std::vector<std::u16string> names;
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        std::vector<WCHAR> name(20000);
        DWORD chars = DWORD(name.size());
        if (RegEnumValueW(h, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name.data(), chars);
    }
    RegCloseKey(h);
    return names;
}

bool IsSet(const Stored& s) { return s.exists && s.type == REG_BINARY && s.bytes.size() == sizeof(CoolColorSet); }
bool SameColours(const CoolColorSet& a, const CoolColorSet& b) {
    return a.crBackground == b.crBackground && a.crText == b.crText && a.crStatic == b.crStatic &&
           a.crPeakHigh == b.crPeakHigh && a.crPeakLow == b.crPeakLow;
}

// Holds the skinned library's process-wide resources for the whole run: without it the last
// skinned window of each input unloads the modules it bound ("user32.dll", "msimg32.dll"), and
// libFuzzer's coverage counters of an unloaded module are gone under its feet.
struct KeepSkinLoaded : CCoolAddOn {};
KeepSkinLoaded* g_keepSkin = nullptr;

void Start() {
    if (g_machine) return;
    g_machine = new pf::Machine(pf::MachineOptions{});
    g_keepSkin = new KeepSkinLoaded;
    LoadLibraryW(u"msimg32.dll");
    g_app = new CWinApp(u"RegistryFuzz");
    g_localize = new CQVLocalize;
    g_localize->LoadString(137);
    WCHAR module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    g_program = PathFindFileNameW(module);
    CCoolColorDialog editor(nullptr);
    g_builtInDefault = editor.m_pPresets[0];
    std::atexit(Stop);
}

class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool More() const { return p_ < end_; }
    uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
    DWORD Dword() { return DWORD(Word()) | DWORD(Word()) << 16; }
    std::u16string Name() {
        size_t n = Byte();
        if (n == 255) n = Word() & 1023;
        std::u16string name;
        for (size_t i = 0; i < n && More(); ++i) name.push_back(char16_t(Word()));
        return name;
    }
    std::vector<BYTE> Data(size_t n) {
        std::vector<BYTE> data(n);
        for (size_t i = 0; i < n && More(); ++i) data[i] = Byte();
        return data;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

void Write(const WCHAR* key, const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
        Fail("cannot create a key");
    RegSetValueExW(h, name.c_str(), 0, type, data.data(), DWORD(data.size()));
    RegCloseKey(h);
}

void Clear() {
    RegDeleteKeyW(HKEY_CURRENT_USER, kPanelKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kUserSetsKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kDefaultSetsKey);
}

// The panels' registry class on every value of a key: DWORD, string and binary reads.
void ReadThroughRegistryClass(const WCHAR* key, const std::u16string& name) {
    CQVRegistry registry;
    if (!registry.SetKey(HKEY_CURRENT_USER, key)) Fail("SetKey refused the key");
    const Stored truth = Read(key, name);

    constexpr DWORD kDefault = 0xA5A5A5A5;
    DWORD dw = kDefault;
    const BOOL gotDword = registry.ReadDword(name.c_str(), &dw);
    if (bool(gotDword) != (truth.exists && truth.bytes.size() <= 4)) Fail("ReadDword took a value it cannot hold");
    if (gotDword) {
        DWORD expected = 0;
        if (!truth.bytes.empty()) std::memcpy(&expected, truth.bytes.data(), truth.bytes.size());
        if (dw != expected) Fail("ReadDword gave other bytes than stored");
    } else if (dw != kDefault) {
        Fail("a failed ReadDword changed the caller's default");
    }

    for (int cch : {1, 4, 7, 260, 4097}) {
        std::vector<WCHAR> text(size_t(cch) + 8, 0x7777);
        const BOOL got = registry.ReadString(name.c_str(), text.data(), cch);
        for (size_t i = size_t(cch); i < text.size(); ++i)
            if (text[i] != 0x7777) Fail("ReadString wrote past the caller's buffer");
        if (got && !std::char_traits<char16_t>::find(text.data(), size_t(cch), 0)) Fail("ReadString left no end");
        if (!got)
            for (int i = 0; i < cch; ++i)
                if (text[size_t(i)] != 0x7777) Fail("a failed ReadString wrote the caller's buffer");
    }

    for (DWORD capacity : {0u, 1u, 4u, 24u, 25u, 4096u}) {
        std::vector<BYTE> data(capacity + 8, 0x5A);
        DWORD cb = capacity;
        const BOOL got = registry.ReadBinary(name.c_str(), data.data(), &cb);
        for (size_t i = capacity; i < data.size(); ++i)
            if (data[i] != 0x5A) Fail("ReadBinary wrote past the caller's buffer");
        if (bool(got) != (truth.exists && truth.bytes.size() <= capacity)) Fail("ReadBinary took a value it cannot hold");
        if (got && (cb != truth.bytes.size() || (cb && std::memcmp(data.data(), truth.bytes.data(), cb) != 0)))
            Fail("ReadBinary gave other bytes than stored");
        if (!got && cb != capacity) Fail("a failed ReadBinary changed the size");
    }
}

// The names the editor and the list can offer: those that fit their enumeration buffer.
std::vector<std::u16string> ListableSets() {
    std::vector<std::u16string> listable;
    for (const std::u16string& name : Names(kUserSetsKey))
        if (name.size() < COOL_SETNAME_CHARS) listable.push_back(name);
    return listable;
}

void RunEditor() {
    const std::vector<std::u16string> listable = ListableSets();
    CCoolColorDialog editor(nullptr);
    const Stored stored = Read(kDefaultSetsKey, g_program);
    CoolColorSet expectedDefault = g_builtInDefault;
    if (IsSet(stored)) std::memcpy(&expectedDefault, stored.bytes.data(), sizeof expectedDefault);
    if (std::memcmp(&editor.m_pPresets[0], &expectedDefault, sizeof expectedDefault) != 0)
        Fail("the default preset is not the stored set (or the built-in one)");

    pf::user::SetModalHook([&](HWND dialog, pf::user::ModalKind) {
        CComboBox& presets = editor.m_cbPresets;
        if (presets.GetCount() != int(COOL_PRESET_COUNT + listable.size())) Fail("the presets list misses stored sets");
        // The entries that come from the registry: the default preset and the stored sets (the
        // other built-in presets read nothing).
        for (int i = 0; i < presets.GetCount(); ++i) {
            if (const DWORD_PTR preset = presets.GetItemData(i); preset != 0 && preset < COOL_PRESET_COUNT) continue;
            CoolColorSet before{}, after{};
            editor.GetColorSet(&before);
            presets.SetCurSel(i);
            ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_COOL_PRESETS, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(presets.m_hWnd));
            editor.GetColorSet(&after);
            if (presets.GetItemData(i) == 0) {
                if (!SameColours(after, expectedDefault)) Fail("the default preset chosen shows another set");
                continue;
            }
            CString name;
            presets.GetLBText(i, name);
            const Stored set = Read(kUserSetsKey, std::u16string(static_cast<LPCWSTR>(name)));
            if (IsSet(set)) {
                CoolColorSet expected;
                std::memcpy(&expected, set.bytes.data(), sizeof expected);
                if (!SameColours(after, expected)) Fail("a chosen stored set was not shown");
            } else if (std::memcmp(&before, &after, sizeof before) != 0) {
                Fail("a stored value that is no set changed the shown set");
            }
        }
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    editor.DoModal();

    CCoolCDListDialog list(nullptr);
    pf::user::SetModalHook([&](HWND dialog, pf::user::ModalKind) {
        if (list.m_lcSets.GetItemCount() != int(listable.size())) Fail("the list of sets misses stored sets");
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    list.DoModal();
    pf::user::SetModalHook(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    Clear();
    Input in(data, size);
    std::vector<std::pair<const WCHAR*, std::u16string>> written;
    while (in.More()) {
        const uint8_t what = in.Byte() & 15;
        const WCHAR* key = kPanelKey;
        std::u16string name;
        if (what <= 6) {
            name = kPanelValues[what];
        } else if (what == 7) {
            key = kDefaultSetsKey;
            name = g_program;
        } else if (what == 8) {
            key = kDefaultSetsKey;
            name = in.Name();
        } else if (what == 10) {
            key = kUserSetsKey;
        } else if (what >= 11 && what <= 13) {
            RegDeleteKeyW(HKEY_CURRENT_USER, what == 11 ? kPanelKey : what == 12 ? kUserSetsKey : kDefaultSetsKey);
            continue;
        } else {
            key = kUserSetsKey;
            name = in.Name();
        }
        const uint8_t typeByte = in.Byte();
        const DWORD type = typeByte == 255 ? in.Dword() : DWORD(typeByte);
        Write(key, name, type, in.Data(in.Word()));
        written.emplace_back(key, name);
    }

    for (const WCHAR* value : kPanelValues) ReadThroughRegistryClass(kPanelKey, value);
    for (const auto& [key, name] : written)
        if (key != kPanelKey) ReadThroughRegistryClass(key, name);

    // The mixer makes the stored language current, whatever number it is.
    CQVRegistry panel;
    DWORD language = 0;
    if (panel.SetKey(HKEY_CURRENT_USER, kPanelKey) && panel.ReadDword(u"Language", &language)) {
        g_localize->SetLanguage(LANGID(language));
        WCHAR text[64];
        text[63] = 0x7777;
        g_localize->GetString(137, text, 64);
        if (!std::char_traits<char16_t>::find(text, 64, 0)) Fail("a text without its end");
    }

    // The editor's reader on every set written and on the names it lists.
    CQVRegistry sets;
    sets.SetKey(HKEY_CURRENT_USER, kSetsKey);
    for (const auto& [key, name] : written) {
        if (key == kPanelKey) continue;
        const WCHAR* subkey = key == kUserSetsKey ? COOL_USER_SETS : COOL_DEFAULT_SETS;
        CoolColorSet set;
        std::memset(&set, 0x5A, sizeof set);
        const BOOL got = CoolReadColorSet(sets, name.c_str(), subkey, &set);
        const Stored truth = Read(key, name);
        if (bool(got) != IsSet(truth)) Fail("CoolReadColorSet took a value that is no set, or refused a set");
        if (got && std::memcmp(&set, truth.bytes.data(), sizeof set) != 0) Fail("CoolReadColorSet gave other bytes");
        if (bool(CoolColorSetExists(sets, name.c_str(), subkey)) != truth.exists) Fail("CoolColorSetExists is wrong");
    }
    RunEditor();
    return 0;
}
