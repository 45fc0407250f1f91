// The mixer control panel's language files: any bytes as the ".lng" file of the current language
// (and, when asked, of English too), read through the panel's text lookup in every mode.
//
// Input: one control byte, then the file's bytes.
//   bits 0-1  the lookup mode (0-3)
//   bits 2-4  the current language: German, English, Russian (no string table), French,
//             Latvian, Chinese (traditional), Afrikaans (not in the language table), neutral
//   bit 5     the same bytes are "English.lng" too (else there is no English file)
//   bit 6     the files are in the subfolder "lng\" (and the lookup is told so)
// The texts asked for: a fixed set of ids (the core's strings, the framework's range, ids at the
// edges of a string-table block) and the first numbers written in the file, each into buffers of
// one, seven and 1024 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "localize.h"
#include "pf/machine.h"
#include "windows.h"

namespace {

pf::Machine* g_machine = nullptr;
CQVLocalize* g_localize = nullptr;

const std::u16string kFolder = u"C:\\WINDOWS\\system32\\";
constexpr LANGID kLanguages[] = {1031, 2057, 1049, 1036, 1062, 1028, 0x0436, 0};
constexpr UINT kIds[] = {0, 16, 100, 137, 1054, 15984, 0xE100, 0x10000};
constexpr int kCapacities[] = {1, 7};

// The lookup stays: its language menu belongs to the main thread's handle map, which is gone by
// the time exit handlers run.
void Stop() {
    g_machine->Stop();
    delete g_machine;
    g_machine = nullptr;
}

void Start() {
    if (g_machine) return;
    g_machine = new pf::Machine(pf::MachineOptions{});
    CreateDirectoryW((kFolder + u"lng").c_str(), nullptr);
    g_localize = new CQVLocalize;
    g_localize->LoadString(137);  // the layer's tables are made before the stop is registered
    std::atexit(Stop);
}

void WriteFileBytes(const std::u16string& path, const uint8_t* data, size_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) std::abort();
    DWORD written = 0;
    if (size && !WriteFile(file, data, DWORD(size), &written, nullptr)) std::abort();
    CloseHandle(file);
}

// The first few numbers of the text, as ids.
std::vector<UINT> NumbersIn(const uint8_t* data, size_t size) {
    std::vector<UINT> ids;
    for (size_t i = 0; i < size && ids.size() < 4; ++i) {
        if (data[i] < '0' || data[i] > '9') continue;
        UINT n = 0;
        for (; i < size && data[i] >= '0' && data[i] <= '9'; ++i) n = n * 10 + UINT(data[i] - '0');
        ids.push_back(n);
    }
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Start();
    const uint8_t control = data[0];
    ++data;
    --size;
    const LANGID language = kLanguages[(control >> 2) & 7];
    const bool englishToo = control & 0x20;
    const std::u16string folder = kFolder + ((control & 0x40) ? u"lng\\" : u"");

    g_localize->SetLanguage(language);
    g_localize->SetLookupMode(control & 3, (control & 0x40) ? u"lng\\" : nullptr);
    const int entry = QVFindLanguageEntry(language);
    const std::u16string file = entry >= 0 ? g_QVLanguages[entry].pszFile : u"English.lng";
    const std::u16string english = folder + u"English.lng";
    WriteFileBytes(folder + file, data, size);
    if (englishToo) WriteFileBytes(english, data, size);

    std::vector<UINT> ids(std::begin(kIds), std::end(kIds));
    for (UINT id : NumbersIn(data, size)) ids.push_back(id);
    WCHAR text[1024];
    for (UINT id : ids) {
        for (int capacity : kCapacities) {
            // Found or not, the text ends within the capacity.
            text[capacity - 1] = 0x7777;
            g_localize->GetString(id, text, capacity);
            if (!std::char_traits<char16_t>::find(text, std::size_t(capacity), 0)) std::abort();
        }
        if (g_localize->LoadString(id).GetLength() >= 1024) std::abort();
    }

    DeleteFileW((folder + file).c_str());
    if (englishToo || file != u"English.lng") DeleteFileW(english.c_str());
    return 0;
}
