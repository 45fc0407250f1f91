// The Core Audio test program: "coreaudio TAG" notes under TAG what a program gets from Core
// Audio (test_program_core_audio.cpp). A program of its own, so that the general test program
// links no COM: its process tests watch what its module does as it unloads.
#include <string>

#include "test_program_steps.h"
#include "testsupport/test_program.h"
#include "shellapi.h"
#include "winreg.h"

namespace testprogram {

namespace {
HKEY ReportKey(const std::u16string& tag) {
    HKEY key = nullptr;
    const std::u16string name = testsupport::kTestProgramReportKey + tag;
    RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}
}  // namespace

void SetReportNumber(const std::u16string& tag, const char16_t* name, DWORD value) {
    HKEY key = ReportKey(tag);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void SetReportText(const std::u16string& tag, const char16_t* name, const std::u16string& value) {
    HKEY key = ReportKey(tag);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
}

}  // namespace testprogram

extern "C" int wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i + 1 < count; i += 2)
        if (std::u16string(args[i]) == u"coreaudio") testprogram::CoreAudio(args[i + 1]);
    LocalFree(args);
    return 0;
}
