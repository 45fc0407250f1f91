// Resources compiled from a script at build time, carried by a module loaded by name, and found
// by type, name and language; string tables with Windows' choice of language; images that are
// not valid resource files.
#define UNICODE  // a UTF-16 program, as the mixer is
#include <string>

#include "pf/resource_reader.h"
#include "resource_module_fixture.h"
#include "winres.h"

namespace {

class ResourcesTest : public ResourceModuleTest {
protected:
    std::u16string String(UINT id) {
        WCHAR buffer[64];
        int n = LoadStringW(module, id, buffer, 64);
        return std::u16string(buffer, n);
    }
};

TEST_F(ResourcesTest, EachKindIsFoundByTypeAndNameAndHasItsCompiledSize) {
    struct Case {
        LPCWSTR type;
        WORD name;
    } cases[] = {{RT_DIALOG, IDD_SETTINGS}, {RT_MENU, IDR_TRAY_MENU},     {RT_ACCELERATOR, IDR_KEYS},
                 {RT_BITMAP, IDB_LOGO},     {RT_GROUP_ICON, IDI_APP},     {RT_GROUP_CURSOR, IDC_HAND},
                 {RT_VERSION, VS_VERSION_INFO}, {RT_STRING, IDS_TITLE / 16 + 1}};
    for (const Case& c : cases) {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(c.name), c.type);
        ASSERT_NE(found, nullptr) << c.name;
        DWORD size = SizeofResource(module, found);
        EXPECT_GT(size, 0u) << c.name;
        HGLOBAL data = LoadResource(module, found);
        EXPECT_NE(LockResource(data), nullptr);
    }
    // The bitmap is the file's DIB without its file header.
    HRSRC bitmap = FindResourceW(module, MAKEINTRESOURCEW(IDB_LOGO), RT_BITMAP);
    EXPECT_EQ(SizeofResource(module, bitmap), 40u + 16 * 4 + 16);
    DWORD headerSize;
    std::memcpy(&headerSize, LockResource(LoadResource(module, bitmap)), 4);
    EXPECT_EQ(headerSize, 40u);

    // Text names and "#n" spellings, and the 8-bit calls.
    EXPECT_EQ(FindResourceW(module, u"#102", RT_DIALOG), FindResourceW(module, MAKEINTRESOURCEW(102), RT_DIALOG));
    EXPECT_EQ(FindResourceA(module, "#162", MAKEINTRESOURCEA(4)),
              FindResourceW(module, MAKEINTRESOURCEW(IDR_TRAY_MENU), RT_MENU));
}

TEST_F(ResourcesTest, FindResourceExFindsOnlyTheLanguageItIsGiven) {
    struct Case {
        WORD language;
        bool found;
    } cases[] = {{kEnglish, true}, {kGerman, true}, {kGermanSwiss, false}, {kCzech, false}};
    for (const Case& c : cases) {
        HRSRC menu = FindResourceExW(module, RT_MENU, MAKEINTRESOURCEW(IDR_TRAY_MENU), c.language);
        EXPECT_EQ(menu != nullptr, c.found) << std::hex << c.language;
        if (!c.found) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_LANG_NOT_FOUND));
        }
    }
    EXPECT_NE(FindResourceExW(module, RT_MENU, MAKEINTRESOURCEW(IDR_TRAY_MENU), kGerman),
              FindResourceExW(module, RT_MENU, MAKEINTRESOURCEW(IDR_TRAY_MENU), kEnglish));
    // A dialog in English only: no German one, although a lookup by choice finds the English one.
    EXPECT_EQ(FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(IDD_SETTINGS), kGerman), nullptr);
}

TEST_F(ResourcesTest, MissingResourcesFailWithTheirReason) {
    struct Case {
        LPCWSTR type;
        LPCWSTR name;
        DWORD error;
    } cases[] = {{RT_DIALOG, MAKEINTRESOURCEW(999), ERROR_RESOURCE_NAME_NOT_FOUND},
                 {RT_RCDATA, MAKEINTRESOURCEW(IDD_SETTINGS), ERROR_RESOURCE_TYPE_NOT_FOUND},
                 {RT_DIALOG, u"NOSUCHDIALOG", ERROR_RESOURCE_NAME_NOT_FOUND}};
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FindResourceW(module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A handle that is not one of the module's records.
    BYTE stray[64] = {};
    EXPECT_EQ(SizeofResource(module, reinterpret_cast<HRSRC>(stray)), 0u);
    EXPECT_EQ(LoadResource(module, reinterpret_cast<HRSRC>(stray)), nullptr);
    // A module without resources (the layer's own library).
    HMODULE plain = LoadLibraryA("pf_com_test_server");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(FindResourceW(plain, MAKEINTRESOURCEW(1), RT_VERSION), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
    FreeLibrary(plain);
}

// The language Windows picks (the thread locale on XP, the interface language on Vista), then
// that language's neutral entry, then English; the choice is made per string-table block.
TEST_F(ResourcesTest, StringsFollowTheThreadLanguageAndFallBackAsWindowsDoes) {
    struct Case {
        WORD threadLanguage;
        UINT id;
        std::u16string text;
    } cases[] = {
        {kEnglish, IDS_TITLE, u"Kestrune ASIO Control Panel"},
        {kGerman, IDS_TITLE, u"Kestrune ASIO-Systemsteuerung"},
        {kGermanSwiss, IDS_SHOW, u"Show"},  // neither Swiss German nor neutral German: English
        {kCzech, IDS_TITLE, u"Kestrune ASIO Control Panel"},
        {kGerman, IDS_ENGLISH_ONLY, u""},  // the German block exists and lacks the string
        {kEnglish, IDS_GERMAN_BLOCK_ONLY, u""},
        {kGerman, IDS_GERMAN_BLOCK_ONLY, u"Beenden"},
        {kCzech, IDS_GERMAN_BLOCK_ONLY, u""},  // English has block 68 (IDS_SHOW) without this string
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetThreadLocale(MAKELCID(c.threadLanguage, SORT_DEFAULT)));
        EXPECT_EQ(String(c.id), c.text) << std::hex << c.threadLanguage << " " << std::dec << c.id;
    }
    // On Vista the interface language decides, whatever the thread locale says.
    pf::SetResourcesFollowUiLanguage(true);
    pf::SetUserDefaultUILanguage(kGerman);
    SetThreadLocale(kEnglish);
    EXPECT_EQ(String(IDS_TITLE), u"Kestrune ASIO-Systemsteuerung");
}

TEST_F(ResourcesTest, LoadStringCopiesCutsAndPointsAsWindowsDoes) {
    WCHAR buffer[8];
    EXPECT_EQ(LoadStringW(module, IDS_SHOW, buffer, 8), 4);
    EXPECT_EQ(std::u16string(buffer), u"Show");
    EXPECT_EQ(LoadStringW(module, IDS_TITLE, buffer, 8), 7);  // cut to n - 1 and terminated
    EXPECT_EQ(std::u16string(buffer), u"Kestrun");
    const WCHAR* inModule = nullptr;
    EXPECT_EQ(LoadStringW(module, IDS_TITLE, reinterpret_cast<LPWSTR>(&inModule), 0), 27);
    EXPECT_EQ(std::u16string(inModule, 27), u"Kestrune ASIO Control Panel");

    char narrow[64];
    EXPECT_EQ(LoadStringA(module, IDS_TITLE, narrow, sizeof narrow), 27);
    EXPECT_STREQ(narrow, "Kestrune ASIO Control Panel");

    // Text beyond ASCII (the script is UTF-8), and the 8-bit call's code page 1252.
    SetThreadLocale(kGerman);
    WCHAR wide[32];
    ASSERT_EQ(LoadStringW(module, IDS_CLOSE, wide, 32), 13);
    EXPECT_EQ(std::u16string(wide), u"Schlie\u00DFen (\u20AC)");
    EXPECT_EQ(LoadStringA(module, IDS_CLOSE, narrow, sizeof narrow), 13);
    EXPECT_STREQ(narrow, "Schlie\xDF" "en (\x80)");
    SetThreadLocale(kEnglish);

    // A string id that does not exist: 0, an empty buffer, the last error.
    buffer[0] = u'x';
    SetLastError(0);
    EXPECT_EQ(LoadStringW(module, 4000, buffer, 8), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadStringW(module, 0xFFFFFFFF, buffer, 8), 0);
    EXPECT_EQ(LoadStringA(module, 4000, narrow, 0), 0);
}

// ---- the record reader on images that are not what they claim ----

std::vector<BYTE> Record(WORD type, WORD name, WORD language, const std::vector<BYTE>& data) {
    std::vector<BYTE> out(32);
    DWORD dataSize = DWORD(data.size()), headerSize = 32;
    std::memcpy(&out[0], &dataSize, 4);
    std::memcpy(&out[4], &headerSize, 4);
    WORD fields[] = {0xFFFF, type, 0xFFFF, name};
    std::memcpy(&out[8], fields, 8);
    std::memcpy(&out[22], &language, 2);
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4) out.push_back(0);
    return out;
}

std::vector<BYTE> Image(const std::vector<std::vector<BYTE>>& records) {
    std::vector<BYTE> image = Record(0, 0, 0, {});
    for (const auto& r : records) image.insert(image.end(), r.begin(), r.end());
    return image;
}

TEST(ResourceReader, RejectsTruncatedAndMalformedImagesWithoutReadingPastThem) {
    std::vector<BYTE> good = Image({Record(6, 1, kEnglish, {1, 0, u'A', 0}), Record(2, 5, kEnglish, {9, 9, 9})});
    ASSERT_TRUE(pf::IsValidResourceImage(good.data(), good.size()));
    int visited = 0;
    pf::ForEachResource(good.data(), good.size(), [&](const pf::ResourceRecord& r) {
        ++visited;
        EXPECT_EQ(r.language, kEnglish);
        return true;
    });
    EXPECT_EQ(visited, 2);

    auto broken = [&](auto edit) {
        std::vector<BYTE> image = good;
        edit(image);
        std::vector<BYTE> exact = Exact(image.data(), image.size());
        return !pf::IsValidResourceImage(exact.data(), exact.size());
    };
    auto putDword = [](std::vector<BYTE>& image, std::size_t at, DWORD value) { std::memcpy(&image[at], &value, 4); };
    EXPECT_TRUE(broken([](std::vector<BYTE>& i) { i.resize(i.size() - 6); }));                    // cut in the last data
    EXPECT_TRUE(broken([](std::vector<BYTE>& i) { i.resize(40); }));                              // cut in a header
    EXPECT_TRUE(broken([&](std::vector<BYTE>& i) { putDword(i, 32, 0xFFFFFFF0); }));              // data size past the end
    EXPECT_TRUE(broken([&](std::vector<BYTE>& i) { putDword(i, 36, 0xFFFFFFFC); }));              // header size past the end
    EXPECT_TRUE(broken([&](std::vector<BYTE>& i) { putDword(i, 36, 12); }));                      // header too small
    EXPECT_TRUE(broken([&](std::vector<BYTE>& i) { putDword(i, 36, 34); }));                      // header not aligned
    EXPECT_TRUE(broken([&](std::vector<BYTE>& i) { putDword(i, 0, 4); }));                        // no leading empty record
    EXPECT_TRUE(broken([&](std::vector<BYTE>& i) {                                                // a name without terminator
        if (i.size() >= 64) std::fill(i.begin() + 44, i.begin() + 64, BYTE('x'));
    }));
    EXPECT_FALSE(pf::IsValidResourceImage(good.data(), 0));
    EXPECT_FALSE(pf::IsValidResourceImage(nullptr, 100));
}

}  // namespace
