// Locale and text: the thread and user locales, the locale information, the run-time library's
// locale names, the code pages, and the run-time library's time on the machine clock.
#include <gtest/gtest.h>

#include <string>

#include "crt_locale.h"
#include "crt_time.h"
#include "pf/machine.h"
#include "testsupport/test_program.h"
#include "windows.h"

namespace {

// GetLocaleInfoW counts the terminator, so one is dropped from the result. A return of 0 becomes
// "(fails)" so the table can expect failures.
std::u16string LocaleText(LCID locale, LCTYPE type) {
    WCHAR text[64];
    const int n = GetLocaleInfoW(locale, type, text, 64);
    return n ? std::u16string(text, std::size_t(n - 1)) : u"(fails)";
}

// Each LCID gives its English and native language names. 1031 and 2055 share a language, and
// 0x0436 is absent, so both of its lookups fail.
TEST(LocaleInfo, NamesTheLanguagesOfTheLanguageTable) {
    struct Case {
        LCID locale;
        const char16_t* english;
        const char16_t* native;
    } cases[] = {
        {1031, u"German", u"Deutsch"},          {2055, u"German", u"Deutsch"},
        {2057, u"English", u"English"},         {1036, u"French", u"fran\u00e7ais"},
        {1034, u"Spanish", u"espa\u00f1ol"},    {3082, u"Spanish", u"espa\u00f1ol"},
        {1049, u"Russian", u"\u0440\u0443\u0441\u0441\u043a\u0438\u0439"},
        {2052, u"Chinese", u"\u4e2d\u6587(\u7b80\u4f53)"}, {1062, u"Latvian", u"latvie\u0161u"},
        {LOCALE_USER_DEFAULT, u"English", u"English"},      {0x0436, u"(fails)", u"(fails)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleText(c.locale, LOCALE_SENGLANGUAGE), c.english) << c.locale;
        EXPECT_EQ(LocaleText(c.locale, LOCALE_SNATIVELANGNAME), c.native) << c.locale;
    }
    // A null buffer with size 0 asks for the needed count: "Deutsch" has 7 characters, plus 1 for
    // the terminator, giving 8.
    EXPECT_EQ(GetLocaleInfoW(1031, LOCALE_SNATIVELANGNAME, nullptr, 0), 8);  // the count with its terminator
    WCHAR small[7];
    // Seven characters fit but the terminator does not, so nothing is returned and the buffer
    // error is set.
    EXPECT_EQ(GetLocaleInfoW(1031, LOCALE_SNATIVELANGNAME, small, 7), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // An information type that is not served fails with a different error than a short buffer.
    EXPECT_EQ(GetLocaleInfoW(1031, 0x9999, small, 7), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    char narrow[16];
    // The narrow call converts to the ANSI code page, where the cedilla letter is one byte: 8
    // characters plus the terminator gives 9.
    EXPECT_EQ(GetLocaleInfoA(1036, LOCALE_SNATIVELANGNAME, narrow, 16), 9);
    EXPECT_STREQ(narrow, "fran\xe7" "ais");
}

TEST(ThreadLocale, IsTheUsersUntilTheThreadSetsOneAndInvalidOnesAreRefused) {
    pf::Machine machine{{}};
    EXPECT_EQ(GetUserDefaultLCID(), 1033u);
    EXPECT_EQ(GetUserDefaultUILanguage(), 1033u);
    EXPECT_EQ(GetThreadLocale(), 1033u);
    EXPECT_TRUE(SetThreadLocale(1031));
    EXPECT_EQ(GetThreadLocale(), 1031u);
    // Each refused value leaves the earlier setting of 1031 in place.
    for (LCID bad : {0u, 0x00010407u, 0x1000000u}) {
        EXPECT_FALSE(SetThreadLocale(bad)) << bad;
        EXPECT_EQ(GetThreadLocale(), 1031u);
    }
    // This puts the thread back to the user's locale, which the last test in this file checks.
    SetThreadLocale(1033);
}

TEST(CrtLocale, TakesWindowsNamesAndRefusesOthers) {
    pf::Machine machine{{}};
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
    struct Case {
        const char* name;
        bool known;
    } cases[] = {
        {"german", true},       {"English", true},  {"chinese-traditional_taiwan.950", true},
        {"chinese-simplified_pr-china.936", true}, {"latvian", true}, {"slovenian", true},
        {".1252", true},        {"C", true},        {"latvian ", false}, {"klingon", false},
        {"german_atlantis", false}, {"german.abc", false}, {"de_DE.UTF-8", false},
    };
    for (const Case& c : cases) {
        // Resetting to "C" first means a refused name can be seen leaving "C" unchanged.
        setlocale(LC_ALL, "C");
        const char* result = setlocale(LC_ALL, c.name);
        EXPECT_EQ(result != nullptr, c.known) << c.name;
        // An accepted name is reported back exactly as it was given, not in a canonical spelling.
        EXPECT_STREQ(setlocale(LC_ALL, nullptr), c.known ? c.name : "C") << c.name;
    }
    // An empty name selects the user default, reported with its full language, country and code
    // page.
    EXPECT_STREQ(setlocale(LC_ALL, ""), "English_United States.1252");
    setlocale(LC_ALL, "german");
    setlocale(LC_NUMERIC, "C");
    // Once the categories differ, the query returns every category by name, in the order shown.
    EXPECT_STREQ(setlocale(LC_ALL, nullptr),
                 "LC_COLLATE=german;LC_CTYPE=german;LC_MONETARY=german;LC_NUMERIC=C;LC_TIME=german");
    EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, u"dutch")), u"dutch");
    setlocale(LC_ALL, "C");
}

TEST(CodePages, ConvertTheAnsiCodePageAndUtf8) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    WCHAR wide[16];
    // With -1 the terminator is converted and counted: 3 bytes plus the terminator gives 4 units.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80\xe4\x81", -1, wide, 16), 4);
    EXPECT_EQ(std::u16string(wide), u"\u20ac\u00e4\u0081");
    // With no output buffer the call gives the needed count. The 3-byte sequence makes 1 unit and
    // the 4-byte one makes a surrogate pair, so the total is 3.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xe2\x82\xac\xf0\x9f\x8e\xb5", 7, nullptr, 0), 3);
    // Each byte of the invalid pair becomes U+FFFD, so 4 input bytes still give 4 units.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xc0\xafz", 4, wide, 16), 4);  // an overlong form is no character
    EXPECT_EQ(std::u16string(wide, 4), u"a\xfffd\xfffdz");
    // MB_ERR_INVALID_CHARS makes the whole call fail instead of substituting.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xc0\xafz", 4, wide, 16), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // Code page 1250 is not supported here and is refused as a parameter.
    EXPECT_EQ(MultiByteToWideChar(1250, 0, "abc", 3, wide, 16), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    char narrow[16];
    BOOL usedDefault = FALSE;
    // The character with no ANSI form becomes the given default "#", which sets usedDefault. The
    // result is 3 bytes plus the terminator, giving 4.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u20ac?\u0416", -1, narrow, 16, "#", &usedDefault), 4);
    EXPECT_STREQ(narrow, "\x80?#");
    EXPECT_TRUE(usedDefault);
    // Three UTF-16 units (one character and a surrogate pair) become 3 + 4 = 7 bytes.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20ac\U0001F3B5", 3, narrow, 16, nullptr, nullptr), 7);
    EXPECT_EQ(std::string(narrow, 7), "\xe2\x82\xac\xf0\x9f\x8e\xb5");
    // For CP_UTF8 the used-default pointer must be null, so passing one makes the call fail.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"x", 1, narrow, 16, nullptr, &usedDefault), 0);

    // The ANSI code page has no lead bytes, while 932 and 936 do; their ranges differ, as 0xA0 and
    // 0xFE show.
    EXPECT_FALSE(IsDBCSLeadByte(0x81));
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x81));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));
    EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xFE));
}

TEST(CrtTime, FollowsTheMachineClock) {
    pf::Machine machine{{}};
    const __time64_t start = _time64(nullptr);
    EXPECT_EQ(start, 1768003200);  // the machine boots on 2026-01-10 00:00 UTC
    __timeb64 before{};
    _ftime64(&before);
    const std::clock_t clockBefore = clock();
    // Sleep advances the machine clock by exactly 2500 ms, so every difference below is exact.
    Sleep(2500);
    __timeb64 after{};
    _ftime64(&after);
    EXPECT_EQ((after.time - before.time) * 1000 + after.millitm - before.millitm, 2500);
    EXPECT_EQ(after.timezone, 0);
    // 2.5 seconds truncates to 2 whole seconds.
    EXPECT_EQ(time(nullptr), start + 2);
    EXPECT_EQ(clock() - clockBefore, 2500);
    EXPECT_EQ(CLOCKS_PER_SEC, 1000);
}

// The program reports under tag "L". Its start-time values show its global constructors already
// saw thread locale 1031 and CRT locale "german".
TEST(ProgramLocale, GlobalConstructorsUseTheLocaleAndEachProcessHasItsOwnCrtLocale) {
    pf::Machine machine{{}};
    constexpr char16_t kProgram[] = u"C:\\Program Files\\Pf Test\\TestProgram.exe";
    ASSERT_TRUE(machine.InstallModuleFile(testsupport::kTestProgramModule, kProgram));
    std::u16string line = u"\"" + std::u16string(kProgram) + u"\" report L";
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    EXPECT_EQ(testsupport::ReportNumber(u"L", u"StartThreadLocale"), 1031u);
    EXPECT_EQ(testsupport::ReportText(u"L", u"StartCrtLocale"), u"german");
    EXPECT_EQ(testsupport::ReportText(u"L", u"CrtLocale"), u"german");
    EXPECT_EQ(testsupport::ReportNumber(u"L", u"StartProgramAttributes"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    // The child's locale changes stay in its own process; this thread keeps 1033 and the CRT stays
    // at "C".
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");  // the test's own process is untouched
    EXPECT_EQ(GetThreadLocale(), 1033u);
}

}  // namespace
