// The user-interface language: chosen from the user's locale, texts found in language files and
// in the program's string tables (six languages) in the order of the lookup mode, dialogs
// translated by control id, the offered languages, the locales and the ".lng" file type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crt_locale.h"
#include "localize.h"
#include "pf/machine.h"
#include "resource.h"
#include "windows.h"
#include "winreg.h"

namespace {

// The program's folder on a test machine (the test runs in the machine's first process).
const std::u16string kProgramFolder = u"C:\\WINDOWS\\system32\\";

// A string id that only "English.lng" holds in the tests below.
constexpr UINT kEnglishFileOnly = 2000;

// Each test runs on a fresh machine with user locale 1033. TearDown deletes every language file
// the test wrote and restores 1033, so no later test inherits a locale or a file.
class LocalizeTest : public testing::Test {
protected:
    void SetUp() override { pf::SetUserDefaultLocale(1033); }
    void TearDown() override {
        // Deletes by the recorded name, which can include a subfolder such as "lang\\French.lng".
        // The folder itself is removed by its own test.
        for (const auto& file : written_) DeleteFileW((kProgramFolder + file).c_str());
        pf::SetUserDefaultLocale(1033);
    }

    // A language file beside the program, byte for byte.
    void WriteLanguageFile(const std::u16string& name, const std::string& bytes) {
        // CREATE_ALWAYS truncates an existing file, so a loop that writes German.lng for each case
        // replaces the previous case's bytes.
        HANDLE file = CreateFileW((kProgramFolder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr));
        CloseHandle(file);
        // An ASSERT above returns only from this void helper, not from the test, and leaves the
        // name unrecorded.
        written_.push_back(name);
    }

    // "(none)" stands for a failed lookup, so each case compares a single string. GetString gets
    // the full 1024-character capacity.
    static std::u16string Text(CQVLocalize& localize, UINT id) {
        WCHAR text[1024];
        return localize.GetString(id, text, 1024) ? std::u16string(text) : u"(none)";
    }

    static std::u16string RuntimeLocale() {
        // A null locale argument makes _wsetlocale report the current locale without changing it.
        const WCHAR* name = _wsetlocale(LC_ALL, nullptr);
        return name ? name : u"(null)";
    }

    static std::u16string ClassesDefault(const std::u16string& key, DWORD* type = nullptr) {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return u"(no key)";
        WCHAR value[256] = {};
        // The buffer is zeroed and one WCHAR is held back, so a value stored without its
        // terminator is still read as a terminated string. Each kind of failure gives its own
        // marker text.
        DWORD size = sizeof value - sizeof(WCHAR), kind = 0;
        const LSTATUS status = RegQueryValueExW(h, nullptr, nullptr, &kind, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(h);
        if (type) *type = kind;
        return status == ERROR_SUCCESS ? std::u16string(value) : u"(no value)";
    }

    pf::Machine machine{pf::MachineOptions{}};
    std::vector<std::u16string> written_;
};

TEST_F(LocalizeTest, TheLanguageFollowsTheUsersLocaleThroughTheLanguageTable) {
    struct Case {
        LCID user;
        LANGID language;
        const char16_t* runtime;
    } cases[] = {
        {1033, 2057, u"english"},  // English (United States) is the table's English entry
        {2055, 1031, u"german"},   // German (Switzerland): the first German entry
        {3079, 1031, u"german"},   {3082, 1034, u"spanish"}, {1049, 1049, u"russian"},
        {1062, 1062, u"latvian"},  // the run-time library's name, with no trailing blank
        {1028, 1028, u"chinese-traditional_taiwan.950"}, {2052, 2052, u"chinese-simplified_pr-china.936"},
        {1042, 1042, u"english"},  // Korean: not in the table, kept, and the run-time locale is English
    };
    for (const Case& c : cases) {
        pf::SetUserDefaultLocale(c.user);
        // Taken before construction, so the check after the scope shows the destructor restored
        // the thread locale.
        const LCID before = GetThreadLocale();
        {
            CQVLocalize localize;
            // Construction sets the chosen language, the thread locale and the run-time library's
            // locale together, and the end of the scope must undo the last two.
            EXPECT_EQ(localize.m_wLanguage, c.language) << c.user;
            EXPECT_EQ(LANGIDFROMLCID(GetThreadLocale()), c.language) << c.user;
            EXPECT_EQ(RuntimeLocale(), c.runtime) << c.user;
        }
        EXPECT_EQ(GetThreadLocale(), before) << "the thread locale of start-up comes back";
        // Compared against the name that QVRuntimeLocaleName gives for the start-up language, not
        // against a fixed string.
        EXPECT_EQ(RuntimeLocale(), QVRuntimeLocaleName(LANGIDFROMLCID(before))) << "and its run-time locale";
    }
}

TEST_F(LocalizeTest, EveryLanguageOfTheTableHasARuntimeLocaleTheLibraryKnows) {
    CQVLocalize localize;
    // Entries from index 1 up are checked. The locale is reset to "C" before each one, so a name
    // that did not take effect shows as a mismatch instead of passing with the previous entry's
    // locale.
    for (int i = 1; i < QV_LANGUAGE_ENTRIES; ++i) {
        _wsetlocale(LC_ALL, u"C");
        localize.SetLanguage(g_QVLanguages[i].wLangId);
        EXPECT_EQ(RuntimeLocale(), QVRuntimeLocaleName(g_QVLanguages[i].wLangId)) << g_QVLanguages[i].wLangId;
    }
}

TEST_F(LocalizeTest, WithoutLanguageFilesExactlyTheSixLanguagesOfTheStringTablesAreOffered) {
    CQVLocalize localize;
    struct Offered {
        LANGID language;
        const char16_t* native;
        const char16_t* english;
    } expected[] = {
        {1031, u"Deutsch", u"German"},        {2057, u"English", u"English"},
        {1034, u"Espa\u00f1ol", u"Spanish"},  {1036, u"Fran\u00e7ais", u"French"},
        {1040, u"Italiano", u"Italian"},      {1043, u"Nederlands", u"Dutch"},
    };
    ASSERT_EQ(localize.GetLanguageCount(), 6);
    for (int n = 0; n < 6; ++n) {
        LANGID language = 0;
        WCHAR name[256];
        // GetLanguage returns 1 on success. FALSE gives the native name and TRUE the English one.
        ASSERT_EQ(localize.GetLanguage(n, &language, name, 256, FALSE), 1) << n;
        EXPECT_EQ(language, expected[n].language);
        EXPECT_EQ(std::u16string(name), expected[n].native);
        ASSERT_EQ(localize.GetLanguage(n, &language, name, 256, TRUE), 1) << n;
        EXPECT_EQ(std::u16string(name), expected[n].english);
        EXPECT_TRUE(localize.IsLanguageAvailable(language));
    }
    LANGID language = 0;
    WCHAR name[256];
    // One past the end, a negative index, a far index, a null pointer and a short buffer each give
    // 0. "Deutsch" needs 8 characters with its terminator, so a capacity of 4 fails rather than
    // truncating, unlike GetString.
    EXPECT_EQ(localize.GetLanguage(6, &language, name, 256, FALSE), 0);
    EXPECT_EQ(localize.GetLanguage(-1, &language, name, 256, FALSE), 0);
    EXPECT_EQ(localize.GetLanguage(31, &language, name, 256, FALSE), 0);
    EXPECT_EQ(localize.GetLanguage(0, nullptr, name, 256, FALSE), 0);
    EXPECT_EQ(localize.GetLanguage(0, &language, nullptr, 256, FALSE), 0);
    EXPECT_EQ(localize.GetLanguage(0, &language, name, 4, FALSE), 0) << "\"Deutsch\" does not fit";
    // 1033 is refused even though English is offered, because the offered English entry is 2057.
    for (LANGID absent : {1049, 1033, 0, 1062}) EXPECT_FALSE(localize.IsLanguageAvailable(absent)) << absent;

    // The language menu: the same languages, the current one checked.
    CMenu* menu = localize.UpdateLanguageMenu();
    // Item ids are the LANGIDs themselves. Only 2057 is checked at first, since user locale 1033
    // selects it.
    ASSERT_EQ(menu->GetMenuItemCount(), 6u);
    for (int n = 0; n < 6; ++n) {
        const UINT id = menu->GetMenuItemID(n);
        EXPECT_EQ(id, expected[n].language);
        EXPECT_EQ((menu->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0, id == 2057) << id;
    }
    // SetLanguage moves the check within the same menu object and clears the old one.
    localize.SetLanguage(1036);
    EXPECT_TRUE(menu->GetMenuState(1036, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(menu->GetMenuState(2057, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(LocalizeTest, ALanguageFileBesideTheProgramOffersItsLanguage) {
    WriteLanguageFile(u"Czech.lng", "[Strings]\n137=Hlavn\xed\n");
    // Even a file with an empty section adds its language. Russian's native name is returned below
    // without a single string in its file, so names do not come from the file's contents.
    WriteLanguageFile(u"Russian.lng", "[Strings]\n");
    CQVLocalize localize;
    // The six string-table languages plus the two files give 8: Czech (1029) at index 0 and
    // Russian (1049) at index 7.
    ASSERT_EQ(localize.GetLanguageCount(), 8);
    LANGID language = 0;
    WCHAR name[256];
    ASSERT_EQ(localize.GetLanguage(0, &language, name, 256, FALSE), 1);
    EXPECT_EQ(language, 1029);
    EXPECT_EQ(std::u16string(name), u"\u010ce\u0161tina") << "the first letter upper-cased";
    ASSERT_EQ(localize.GetLanguage(7, &language, name, 256, FALSE), 1);
    EXPECT_EQ(language, 1049);
    EXPECT_EQ(std::u16string(name), u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439");
    // Entry 1 is marked as coming from a file and entry 3 as coming from the string tables.
    EXPECT_EQ(localize.m_nAvailable[1], DWORD(CQVLocalize::AVAILABLE_FILE));
    EXPECT_EQ(localize.m_nAvailable[3], DWORD(CQVLocalize::AVAILABLE_RESOURCES));
}

TEST_F(LocalizeTest, TextsComeFromTheFileTheStringTablesAndTheFallbacksInTheOrderOfTheMode) {
    // German (Switzerland) selects German and its file.
    pf::SetUserDefaultLocale(2055);
    // 0x41e is key 1054 written in hexadecimal. 57600 and 0xE100 are the same id written both
    // ways, and neither form is returned. The key 100 has an empty value.
    WriteLanguageFile(u"German.lng",
                      "[Strings]\n137=Haupt\n0x41e=Neu starten\n100=\n57600=Datei\n0xe100=Datei\n"
                      "138=A\\nB\n");
    WriteLanguageFile(u"English.lng", "[Strings]\n2000=Only in English\n137=Main\n");
    CQVLocalize localize;
    ASSERT_EQ(localize.m_wLanguage, 1031);
    const char16_t* none = u"(none)";
    // Modes 2 and 3 differ only in which source the current language tries first, and modes 0 and
    // 1 drop one source. For example, 1054 in mode 3 still comes from the file, because the table
    // lookup falls through to it.
    struct Case {
        int mode;
        UINT id;
        const char16_t* text;
    } cases[] = {
        {2, IDS_LINE_MASTER, u"Haupt"},         // the current language's file first
        {2, 1054, u"Neu starten"},              // a key written only in hexadecimal
        {2, 138, u"A \nB"},                     // an escape keeps the length
        {2, IDS_CREATE_MIXER_FAILED, u"Der Mixer konnte nicht erstellt werden! Bitte Treiber und Hardware \u00fcberpr\u00fcfen."},
        {2, kEnglishFileOnly, none},            // the English file serves only a language without one
        {2, 0xE100, none},                      // never from a language file
        {2, 9999, none},
        {3, IDS_LINE_MASTER, u"Gesamt"},        // the current language's string table first
        {3, 1054, u"Neu starten"},
        {3, kEnglishFileOnly, none},
        {0, IDS_LINE_MASTER, u"Haupt"},         // files only
        {0, IDS_CREATE_MIXER_FAILED, none},     // the German file exists, so English's is not read
        {0, IDS_LINE_FRONT, u"A \nB"},
        {1, IDS_LINE_MASTER, u"Gesamt"},        // string tables only
        {1, kEnglishFileOnly, none},
        {1, 1054, none},
    };
    for (const Case& c : cases) {
        // A null subfolder keeps the files beside the program.
        localize.SetLookupMode(c.mode, nullptr);
        EXPECT_EQ(Text(localize, c.id), c.text) << "mode " << c.mode << ", id " << c.id;
    }
}

TEST_F(LocalizeTest, WithoutAFileOrTablesOfTheLanguageTheEnglishFileAndTablesServe) {
    struct Case {
        LCID user;
        bool englishFile;
        UINT id;
        const char16_t* text;
    } cases[] = {
        {1033, true, IDS_LINE_MASTER, u"Main"},     // English: "English.lng" when present
        {1033, false, IDS_LINE_MASTER, u"Master"},  // otherwise the English (United States) table
        {1049, true, IDS_LINE_MASTER, u"Main"},     // Russian, no file and no table: the English file
        {1049, true, kEnglishFileOnly, u"Only in English"},
        {1049, false, IDS_LINE_MASTER, u"Master"},  // then the English table
        {1049, false, kEnglishFileOnly, u"(none)"},
        {1040, false, IDS_LINE_MASTER, u"Generale"},
    };
    for (const Case& c : cases) {
        pf::SetUserDefaultLocale(c.user);
        // Each case writes or deletes English.lng before building a new CQVLocalize, so the object
        // sees only this case's files. Deleting a file that is already absent just fails.
        if (c.englishFile) WriteLanguageFile(u"English.lng", "[Strings]\n137=Main\n2000=Only in English\n");
        else DeleteFileW((kProgramFolder + u"English.lng").c_str());
        CQVLocalize localize;
        localize.SetLookupMode(2, nullptr);
        EXPECT_EQ(Text(localize, c.id), c.text) << c.user << (c.englishFile ? " with" : " without") << " id " << c.id;
        // The edition name comes back in every language. An id that exists nowhere gives an empty
        // CString, not a failure text.
        EXPECT_EQ(localize.LoadString(IDS_EDITION_LUMO), CString(u"Kestrune 7.1 Lumo"));
        EXPECT_TRUE(localize.LoadString(9999).IsEmpty());
    }
}

TEST_F(LocalizeTest, LanguageFilesInASubfolderAreReadThere) {
    pf::SetUserDefaultLocale(1036);
    // CreateDirectoryW fails on an existing folder, which the fixture's fresh machine rules out.
    ASSERT_TRUE(CreateDirectoryW((kProgramFolder + u"lang").c_str(), nullptr));
    WriteLanguageFile(u"lang\\French.lng", "[Strings]\n137=Principal\n");
    CQVLocalize localize;
    // Without a subfolder, the French file in "lang" is not seen, and the table text is returned.
    EXPECT_EQ(Text(localize, IDS_LINE_MASTER), u"G\u00e9n\u00e9ral");
    localize.SetLookupMode(2, u"lang\\");
    EXPECT_EQ(Text(localize, IDS_LINE_MASTER), u"Principal");
    // m_szSubDir keeps only the first 31 characters. No such truncated folder exists, so the
    // lookup falls back to the table.
    localize.SetLookupMode(2, u"a-folder-name-longer-than-thirty-one-characters\\");
    EXPECT_EQ(std::u16string(localize.m_szSubDir).size(), 31u);
    EXPECT_EQ(Text(localize, IDS_LINE_MASTER), u"G\u00e9n\u00e9ral");
    RemoveDirectoryW((kProgramFolder + u"lang").c_str());
}

TEST_F(LocalizeTest, TheCapacityIncludesTheTerminatorAndTheTextIsAlwaysTerminated) {
    CQVLocalize localize;
    struct Case {
        int capacity;
        int result;
        const char16_t* text;
    } cases[] = {
        {64, 1, u"Kestrune 5.1 Dravo"}, {19, 1, u"Kestrune 5.1 Dravo"}, {18, 1, u"Kestrune 5.1 Drav"},
        {5, 1, u"Kest"},                {1, 1, u""},                    {0, 0, u"untouched"},
    };
    for (const Case& c : cases) {
        WCHAR text[64] = u"untouched";
        text[63] = u'!';
        EXPECT_EQ(localize.GetString(IDS_EDITION_DRAVO, text, c.capacity), c.result) << c.capacity;
        EXPECT_EQ(std::u16string(text), c.text) << c.capacity;
    }
    // A null buffer gives 0.
    EXPECT_EQ(localize.GetString(IDS_EDITION_DRAVO, nullptr, 64), 0);
    WCHAR text[8] = u"x";
    // An unknown id returns 0 but still empties the buffer.
    EXPECT_EQ(localize.GetString(9999, text, 8), 0);
    EXPECT_EQ(text[0], 0) << "a string that is nowhere leaves an empty buffer";
}

TEST_F(LocalizeTest, EscapesOfALanguageFileValue) {
    struct Case {
        const char16_t* value;
        const char16_t* text;
    } cases[] = {
        {u"A\\nB", u"A \nB"},        {u"\\tTab", u" \tTab"},       {u"a\\\\b", u"a \\b"},
        {u"\\\\n", u"  \n"},         // the "\" left by "\\" meets the "n" after it
        {u"C:\\dir", u"C:\\dir"},    {u"end\\", u"end\\"},         {u"", u""},
    };
    for (const Case& c : cases) {
        std::u16string text = c.value;
        QVApplyLanguageFileEscapes(text.data());
        EXPECT_EQ(text, c.text);
    }
    // A null pointer is accepted.
    QVApplyLanguageFileEscapes(nullptr);
}

TEST_F(LocalizeTest, BadLanguageFilesGiveWhatTheyCanAndTheStringTablesTheRest) {
    // German user. Each case replaces German.lng and builds a new object in file-first mode.
    pf::SetUserDefaultLocale(1031);
    // A UTF-16 little-endian file with a byte-order mark. sizeof - 1 drops the literal's own
    // terminating zero, so the file ends after the newline's second byte.
    static const char utf16[] = "\xff\xfe[\0S\0t\0r\0i\0n\0g\0s\0]\0\n\0" "1\0003\0007\0=\0\xc4\0\n\0";
    // The explicit length keeps the embedded zero bytes of the first 20, followed by 300 bytes of
    // 0xEE.
    const std::string binary = std::string("\x00\xff\xfe\x01[Str\x00ings]\n\x80\x81=\x02", 20) + std::string(300, '\xee');
    struct Case {
        const char* what;
        std::string bytes;
        const char16_t* master;
    } cases[] = {
        {"empty", "", u"Gesamt"},
        {"binary", binary, u"Gesamt"},
        {"truncated mid-line", "[Strings]\n138=Vorn\n137=Hau", u"Hau"},
        {"truncated in the section name", "[Stri", u"Gesamt"},
        {"duplicate keys", "[Strings]\n137=Erster\n137=Zweiter\n", u"Erster"},
        {"ids that do not exist", "[Strings]\n99999999999=x\n-1=y\nabc=z\n0x=w\n=v\n137", u"Gesamt"},
        {"a line of 100,000 characters", "[Strings]\n137=" + std::string(100000, 'x') + "\n", nullptr},
        {"a key of 100,000 characters", "[Strings]\n" + std::string(100000, '1') + "=x\n137=Haupt\n", u"Haupt"},
        {"UTF-16 with its byte-order mark", std::string(utf16, sizeof utf16 - 1), u"\u00c4"},
    };
    // A missing line end, repeated keys (the first wins), unusable keys and an endless key still
    // give the lines that can be read. Whatever the file lacks comes from the German table
    // ("Gesamt").
    for (const Case& c : cases) {
        WriteLanguageFile(u"German.lng", c.bytes);
        CQVLocalize localize;
        localize.SetLookupMode(2, nullptr);
        const std::u16string master = Text(localize, IDS_LINE_MASTER);
        if (c.master) EXPECT_EQ(master, c.master) << c.what;
        else EXPECT_EQ(master, std::u16string(1023, u'x')) << c.what << ": a value is read into 1024 characters";
        // No file content changes the edition text or the six languages offered. German is already
        // among them, so a broken German.lng adds none.
        EXPECT_EQ(Text(localize, IDS_EDITION_LUMO), u"Kestrune 7.1 Lumo") << c.what;
        EXPECT_EQ(localize.GetLanguageCount(), 6) << c.what;
    }
}

TEST_F(LocalizeTest, DialogsAreTranslatedByControlIdAndControlsWithoutAStringKeepTheirText) {
    pf::SetUserDefaultLocale(1043);
    CQVLocalize localize;
    HWND dialog = CreateWindowExW(0, u"STATIC", u"title", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // Each child is a STATIC whose control id is passed through the menu parameter.
    auto control = [&](HWND parent, int id, const char16_t* text) {
        return CreateWindowExW(0, u"STATIC", text, WS_CHILD, 0, 0, 50, 10, parent,
                               reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    };
    HWND master = control(dialog, IDS_LINE_MASTER, u"m");
    HWND keep = control(dialog, 9999, u"keep");
    // The group's id has no string, so it keeps its text. Its child has a translatable id, but
    // only direct children of the dialog are translated.
    HWND group = control(dialog, 7000, u"group");
    HWND nested = control(group, IDS_LINE_REAR, u"nested");
    auto text = [](HWND h) {
        WCHAR t[256] = {};
        GetWindowTextW(h, t, 256);
        return std::u16string(t);
    };
    // The title comes from the given string id, and each direct child's text from the string with
    // its control id.
    localize.TranslateWindow(dialog, IDS_EDITION_DRAVO);
    EXPECT_EQ(text(dialog), u"Kestrune 5.1 Dravo");
    EXPECT_EQ(text(master), u"Hoofd");
    EXPECT_EQ(text(keep), u"keep");
    EXPECT_EQ(text(nested), u"nested") << "only direct children";

    localize.TranslateWindow(dialog, 9999);
    EXPECT_EQ(text(dialog), u"Kestrune 5.1 Dravo") << "a title without a string stays";
    // The offset turns the master control's id into IDS_LINE_REAR, so it shows the rear line's
    // text. The overload without a title id leaves the title alone.
    localize.m_nIdOffset = IDS_LINE_REAR - IDS_LINE_MASTER;
    localize.TranslateWindow(dialog);
    EXPECT_EQ(text(master), u"Achter") << "the id offset is added to each control id";

    DestroyWindow(dialog);
    // A destroyed window, a null HWND and a null CWnd* must all return without crashing.
    localize.TranslateWindow(dialog, IDS_EDITION_DRAVO);
    localize.TranslateWindow(static_cast<HWND>(nullptr), IDS_EDITION_DRAVO);
    localize.TranslateWindow(static_cast<CWnd*>(nullptr));
}

TEST_F(LocalizeTest, TheTrayMenuFollowsTheLanguage) {
    CQVLocalize localize;
    struct Case {
        LANGID language;
        const char16_t* show;
        const char16_t* exit;
    } cases[] = {
        {1031, u"Anzeigen", u"Beenden"}, {2057, u"Show", u"Exit"},      {1034, u"Muestran", u"Salen"},
        {1036, u"Visibe", u"Fermer"},    {1040, u"Mostrano ", u"Escono"}, {1043, u"Tonen", u"Stoppen"},
        {1049, u"Show", u"Exit"},  // a language without a menu of its own gets the English one
    };
    for (const Case& c : cases) {
        // SetLanguage decides which menu resource LoadMenuW with a null module returns. Texts are
        // compared exactly, trailing blank included.
        localize.SetLanguage(c.language);
        HMENU menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDR_TRAYMENU));
        ASSERT_NE(menu, nullptr) << c.language;
        HMENU popup = GetSubMenu(menu, 0);
        WCHAR text[64] = {};
        GetMenuStringW(popup, ID_TRAY_SHOW, text, 64, MF_BYCOMMAND);
        EXPECT_EQ(std::u16string(text), c.show) << c.language;
        GetMenuStringW(popup, ID_TRAY_EXIT, text, 64, MF_BYCOMMAND);
        EXPECT_EQ(std::u16string(text), c.exit) << c.language;
        DestroyMenu(menu);
    }
    // The main icon group must be found as a resource.
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON), nullptr);
}

TEST_F(LocalizeTest, TheFileTypeIsRegisteredOnceAndAnExistingRegistrationIsLeftAlone) {
    {
        // Construction registers the ".lng" file type. The extension points to the class key,
        // which holds an open command and an icon.
        CQVLocalize localize;
        DWORD type = 0;
        EXPECT_EQ(ClassesDefault(u".lng"), u"Quorvane.Language file");
        EXPECT_EQ(ClassesDefault(u"Quorvane.Language file"), u"Quorvane Language Support");
        EXPECT_EQ(ClassesDefault(u"Quorvane.Language file\\Shell\\Open\\Command"), u"notepad.exe \"%1\"");
        // Stored as REG_EXPAND_SZ. RegQueryValueExW does not expand it, so the raw "%systemroot%"
        // text comes back.
        EXPECT_EQ(ClassesDefault(u"Quorvane.Language file\\DefaultIcon", &type), u"\"%systemroot%\\notepad.exe\",0");
        EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
        // RegisterFileType returns 0 when the class key already exists.
        EXPECT_EQ(localize.RegisterFileType(), 0) << "the key exists now";
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Quorvane.Language file\\Shell\\Open\\Command", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const char16_t editor[] = u"editor.exe \"%1\"";
    // The byte size includes the terminating null, as registry strings expect.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(editor), sizeof editor);
    RegCloseKey(key);
    // A second construction finds the class key and leaves the changed command in place.
    CQVLocalize second;  // a second start
    EXPECT_EQ(ClassesDefault(u"Quorvane.Language file\\Shell\\Open\\Command"), u"editor.exe \"%1\"");
}

}  // namespace
