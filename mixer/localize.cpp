// The user-interface language: language table, lookups in language files and string tables,
// dialog translation, locales, the offered languages and the ".lng" file type.
#include "localize.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "crt_locale.h"
#include "crt_wide.h"
#include "windows.h"
#include "winreg.h"

// Entry 0 is the neutral file; every loop over the offered languages starts at 1, so it is never
// offered or marked available.
const QVLanguageEntry g_QVLanguages[QV_LANGUAGE_ENTRIES] = {
    {0, u"Neutral.lng"},       {1029, u"Czech.lng"},      {1030, u"Danish.lng"},     {1031, u"German.lng"},
    {1061, u"Estonian.lng"},   {2057, u"English.lng"},    {1034, u"Spanish.lng"},    {1036, u"French.lng"},
    {1050, u"Croatian.lng"},   {1040, u"Italian.lng"},    {1062, u"Latvian.lng"},    {1063, u"Lithuanian.lng"},
    {1043, u"Dutch.lng"},      {1038, u"Hungarian.lng"},  {1044, u"Norwegian.lng"},  {1045, u"Polish.lng"},
    {2070, u"Portuguese.lng"}, {1048, u"Romanian.lng"},   {1051, u"Slovak.lng"},     {1060, u"Slovenian.lng"},
    {1035, u"Finnish.lng"},    {1053, u"Swedish.lng"},    {1055, u"Turkish.lng"},    {1032, u"Greek.lng"},
    {1049, u"Russian.lng"},    {2052, u"Chinese.lng"},    {1028, u"ChinTrad.lng"},   {1025, u"Arabic.lng"},
    {1026, u"Bulgarian.lng"},  {1037, u"Hebrew.lng"},     {1041, u"Japanese.lng"},
};

namespace {

// Also the size of the buffer GetString fills for LoadString and TranslateWindow, so longer texts
// are cut there.
constexpr int kTextBuffer = 1024;  // a language file's value, and a whole text through LoadString
constexpr int kMenuText = 128;     // a language menu item's text
constexpr LPCWSTR kEnglishFile = u"English.lng";
constexpr LPCWSTR kStringsSection = u"Strings";
// The string-table blocks that show the program holds texts of a language.
constexpr WORD kLanguageBlocks[] = {68, 100, 101, 102, 1000, 32768};
// After the current language, the string tables are tried in these languages.
constexpr LANGID kResourceFallbacks[] = {1033, 0, 1024, 2048, 1031};

bool FileExists(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Simple upper-casing of a letter of the languages the table names (Latin, Greek, Cyrillic).
WCHAR UpperLetter(WCHAR c) {
    // Latin-1 lower-case letters sit 0x20 above their capitals, except the division sign 0xF7; for
    // example, 0xE9 becomes 0xC9.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return WCHAR(c - 0x20);
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs: upper case even below U+0138 and from U+014A, odd in between.
        const bool oddIsUpper = (c > 0x138 && c < 0x149) || c > 0x178;
        // Example: 0x101 is odd in the range where odd means lower case, so it becomes 0x100,
        // while 0x100 is returned as it is; from 0x139 to 0x148 the even letters are lower case,
        // so 0x13A becomes 0x139.
        if (oddIsUpper == !(c & 1)) return WCHAR(c - 1);
        return c;
    }
    // Greek final sigma 0x3C2 is left as it is; the other small letters map 0x20 down.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return WCHAR(c - 0x20);
    if (c >= 0x430 && c <= 0x44F) return WCHAR(c - 0x20);
    // These Cyrillic letters sit 0x50 above their capitals, the basic range above only 0x20.
    if (c >= 0x450 && c <= 0x45F) return WCHAR(c - 0x50);
    return c;
}

// Copies text into a buffer of nMax characters (nMax >= 1), cut to fit and terminated.
void CopyCut(const std::u16string& text, LPWSTR lpszBuf, int nMax) {
    // At most nMax - 1 characters fit before the terminator; for example, nMax 4 turns "abcdef"
    // into "abc".
    const std::size_t n = std::min(text.size(), std::size_t(nMax - 1));
    std::copy_n(text.data(), n, lpszBuf);
    lpszBuf[n] = 0;
}

// A value of the key "Strings" of a language file; empty when absent.
std::u16string ProfileValue(const std::u16string& path, const std::u16string& key) {
    WCHAR value[kTextBuffer] = {};
    GetPrivateProfileStringW(kStringsSection, key.c_str(), u"", value, kTextBuffer, path.c_str());
    // Forces a terminator in case the profile call filled the whole buffer.
    value[kTextBuffer - 1] = 0;
    return value;
}

// Keys are tried as decimal and then as hexadecimal; for example, id 300 is looked up as "300" and
// then as "0x12c".
std::u16string Decimal(UINT n) {
    WCHAR text[16];
    swprintf(text, 16, u"%u", n);
    return text;
}

std::u16string Hexadecimal(UINT n) {
    WCHAR text[16];
    swprintf(text, 16, u"0x%x", n);
    return text;
}

// Sets the default value of HKEY_CLASSES_ROOT\subKey (created when missing); TRUE when written.
BOOL SetClassesDefault(const std::u16string& subKey, DWORD type, LPCWSTR value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    // The value is cut to 127 characters, so the data written is at most 128 characters including
    // the terminator.
    const std::size_t length = std::min<std::size_t>(std::char_traits<char16_t>::length(value), 127);
    std::u16string text(value, length);  // at most 128 characters with the terminator
    const LSTATUS status = RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                          DWORD((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}  // namespace

// An exact language id is preferred; otherwise the first entry of the same primary language is
// taken. For example, 0x409 has no exact entry, but its primary language 9 matches that of 2057,
// so entry 5 is returned.
int QVFindLanguageEntry(LANGID wLangId) {
    for (int i = 0; i < QV_LANGUAGE_ENTRIES; ++i)
        if (g_QVLanguages[i].wLangId == wLangId) return i;
    for (int i = 0; i < QV_LANGUAGE_ENTRIES; ++i)
        if (PRIMARYLANGID(g_QVLanguages[i].wLangId) == PRIMARYLANGID(wLangId)) return i;
    return -1;
}

LPCWSTR QVRuntimeLocaleName(LANGID wLangId) {
    switch (PRIMARYLANGID(wLangId)) {
        case 1: return u"arabic";
        case 2: return u"bulgarian";
        // Sub-language 1 selects the traditional locale: 1028 is 0x404 and gives the Taiwan name,
        // while 2052 is 0x804 and gives the simplified one.
        case 4: return (wLangId & 0xFC00) == 0x400 ? u"chinese-traditional_taiwan.950" : u"chinese-simplified_pr-china.936";
        case 5: return u"czech";
        case 6: return u"danish";
        case 7: return u"german";
        case 8: return u"greek";
        case 10: return u"spanish";
        case 11: return u"finnish";
        case 12: return u"french";
        case 13: return u"hebrew";
        case 14: return u"hungarian";
        case 16: return u"italian";
        case 17: return u"japanese";
        case 19: return u"dutch";
        case 20: return u"norwegian";
        case 21: return u"polish";
        case 22: return u"portuguese";
        case 24: return u"romanian";
        case 25: return u"russian";
        case 26: return u"croatian";
        case 27: return u"slovak";
        case 29: return u"swedish";
        case 31: return u"turkish";
        case 36: return u"slovenian";
        case 37: return u"estonian";
        case 38: return u"latvian";
        case 39: return u"lithuanian";
        default: return u"english";
    }
}

// Each escape is replaced in place by a space and the control character, so the text never changes
// length; for example, "a\nb" becomes "a \nb" with a real newline.
void QVApplyLanguageFileEscapes(LPWSTR lpszText) {
    if (!lpszText) return;
    for (WCHAR* p = lpszText; *p; ++p) {
        if (*p != u'\\') continue;
        switch (p[1]) {
            case u'\\': *p = u' '; break;  // p[1] stays "\" and is looked at next
            case u'n': *p = u' '; p[1] = u'\n'; break;
            case u't': *p = u' '; p[1] = u'\t'; break;
            default: break;
        }
    }
}

CQVLocalize::CQVLocalize() {
    WCHAR path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    path[std::min<DWORD>(n, MAX_PATH)] = 0;
    m_strDir = path;
    // Keeps the folder of the executable without its trailing backslash; a path with no backslash
    // gives an empty folder.
    m_strDir = m_strDir.Left(std::max(m_strDir.ReverseFind(u'\\'), 0));

    m_wStartLocale = LANGIDFROMLCID(GetThreadLocale());
    LANGID language = LANGIDFROMLCID(GetUserDefaultLCID());
    // The user's default wins; the thread locale is used only when that default is 0. A language
    // that maps to a table entry is replaced by that entry's id.
    if (language == 0) language = m_wStartLocale;
    const int entry = QVFindLanguageEntry(language);
    if (entry >= 0) language = g_QVLanguages[entry].wLangId;
    // Called before the menu exists, so SetLanguage skips the menu update here.
    SetLanguage(language);

    RegisterFileType();

    for (int i = 1; i < QV_LANGUAGE_ENTRIES; ++i) {
        const std::u16string file = std::u16string(m_strDir) + u"\\" + g_QVLanguages[i].pszFile;
        if (FileExists(file)) m_nAvailable[i] |= AVAILABLE_FILE;
        // English (2057) is always counted as having resources, whether or not a string table is
        // found for it.
        if (g_QVLanguages[i].wLangId == 2057 || HasStringTable(g_QVLanguages[i].wLangId))
            m_nAvailable[i] |= AVAILABLE_RESOURCES;
    }
    // Built after the availability flags, since only available languages get menu items.
    BuildLanguageMenu();
}

CQVLocalize::~CQVLocalize() {
    // Puts the thread and runtime locales back to the thread locale found at start-up.
    SetLanguage(m_wStartLocale);
    m_menu.DestroyMenu();
}

void CQVLocalize::SetLookupMode(int nMode, LPCWSTR lpszSubDir) {
    // An out-of-range mode leaves the old mode, but the sub-folder is reset and replaced in either
    // case.
    if (nMode >= LOOKUP_FILE && nMode <= LOOKUP_RESOURCES_FIRST) m_nMode = nMode;
    m_szSubDir[0] = 0;
    if (!lpszSubDir) return;
    const std::size_t capacity = sizeof m_szSubDir / sizeof m_szSubDir[0];
    std::size_t i = 0;
    // The sub-folder is cut to fit the array. FromFile joins it directly to the file name, so it
    // must end with a backslash to name a folder.
    for (; i + 1 < capacity && lpszSubDir[i]; ++i) m_szSubDir[i] = lpszSubDir[i];
    m_szSubDir[i] = 0;
}

void CQVLocalize::SetLanguage(LANGID wLanguage) {
    m_wLanguage = wLanguage;
    SetThreadLocale(MAKELCID(wLanguage, SORT_DEFAULT));
    _wsetlocale(LC_ALL, QVRuntimeLocaleName(wLanguage));
    if (m_menu.GetSafeHmenu()) UpdateLanguageMenu();
}

int CQVLocalize::GetString(UINT nID, LPWSTR lpszBuf, int nMax) {
    if (!lpszBuf || nMax <= 0) return 0;
    std::u16string text;
    BOOL found = FALSE;
    // Ids from 0xE000 up are loaded only through the framework. Such a string holds
    // newline-separated parts, and index 1 takes the second part; a string with no second part
    // counts as not found.
    if (nID >= 0xE000) {
        // The framework's command and prompt strings: only their second part is shown.
        WCHAR full[kTextBuffer] = {};
        if (AfxLoadString(nID, full, kTextBuffer) > 0) {
            CString part;
            found = AfxExtractSubString(part, full, 1);
            text = static_cast<LPCWSTR>(part);
        }
    } else {
        switch (m_nMode) {
            case LOOKUP_FILE:
                found = FromFile(nID, text, TRUE);
                break;
            case LOOKUP_RESOURCES:
                found = FromResourcesWithFallback(nID, text);
                break;
            case LOOKUP_RESOURCES_FIRST:
                // Resources first: the language's own table, then its file, then the fallback
                // tables (which try the own table again), then the English file.
                found = FromResources(nID, m_wLanguage, text) || FromFile(nID, text, FALSE) ||
                        FromResourcesWithFallback(nID, text) || FromFile(nID, text, TRUE);
                break;
            default:
                // Any other mode: the language's own file, its table, the English file, and then
                // the fallback tables.
                found = FromFile(nID, text, FALSE) || FromResources(nID, m_wLanguage, text) ||
                        FromFile(nID, text, TRUE) || FromResourcesWithFallback(nID, text);
                break;
        }
    }
    if (!found) {
        lpszBuf[0] = 0;
        return 0;
    }
    // Returns 1 even when the text had to be cut to fit.
    CopyCut(text, lpszBuf, nMax);
    return 1;
}

CString CQVLocalize::LoadString(UINT nID) {
    WCHAR text[kTextBuffer];
    // A missing string gives an empty CString, the same as an empty text.
    if (!GetString(nID, text, kTextBuffer)) return CString();
    return CString(text);
}

BOOL CQVLocalize::FromFile(UINT nID, std::u16string& text, BOOL bEnglishFallback) {
    const int entry = QVFindLanguageEntry(m_wLanguage);
    // A language without a table entry reads the English file.
    const LPCWSTR file = entry >= 0 ? g_QVLanguages[entry].pszFile : kEnglishFile;
    const std::u16string folder = std::u16string(m_strDir) + u"\\" + m_szSubDir;
    std::u16string path = folder + file;
    // The English file is used only when the language's own file is missing, not when a key is
    // missing from it.
    if (bEnglishFallback && !FileExists(path)) path = folder + kEnglishFile;
    text.clear();
    if (!FileExists(path)) return FALSE;
    std::u16string value = ProfileValue(path, Decimal(nID));
    if (value.empty()) value = ProfileValue(path, Hexadecimal(nID));
    // An empty value counts as missing, because ProfileValue returns empty for an absent key.
    if (value.empty()) return FALSE;
    QVApplyLanguageFileEscapes(value.data());
    text = value;
    return TRUE;
}

BOOL CQVLocalize::FromResources(UINT nID, LANGID wLanguage, std::u16string& text) {
    text.clear();
    // Strings are stored sixteen to a block, numbered from 1; for example, id 300 lies in block 19
    // at index 12.
    HRSRC info = FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(nID / 16 + 1), wLanguage);
    if (!info) return FALSE;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, info)));
    const DWORD size = SizeofResource(nullptr, info);
    // The size is checked before every read, so a short or damaged block gives FALSE instead of
    // reading past its end.
    if (!data) return FALSE;
    // Sixteen counted strings: a length word, then that many characters, without terminators.
    DWORD offset = 0;
    for (UINT index = 0; index < 16; ++index) {
        WORD length;
        if (offset + sizeof length > size) return FALSE;
        std::memcpy(&length, data + offset, sizeof length);
        offset += sizeof length;
        if (offset + DWORD(length) * sizeof(WCHAR) > size) return FALSE;
        if (index == (nID & 15)) {
            // An empty slot counts as not found, so the lookup moves on to the next source.
            if (length == 0) return FALSE;
            text.resize(length);
            std::memcpy(text.data(), data + offset, std::size_t(length) * sizeof(WCHAR));
            return TRUE;
        }
        offset += DWORD(length) * sizeof(WCHAR);
    }
    return FALSE;
}

BOOL CQVLocalize::FromResourcesWithFallback(UINT nID, std::u16string& text) {
    if (FromResources(nID, m_wLanguage, text)) return TRUE;
    // The fallback languages are tried in table order after the current language; the first one
    // that has the string wins.
    for (LANGID language : kResourceFallbacks)
        if (FromResources(nID, language, text)) return TRUE;
    text.clear();
    return FALSE;
}

// A language counts as held when any one of the listed blocks exists in its language.
BOOL CQVLocalize::HasStringTable(LANGID wLanguage) const {
    for (WORD block : kLanguageBlocks)
        if (FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(block), wLanguage)) return TRUE;
    return FALSE;
}

void CQVLocalize::TranslateWindow(HWND hWnd, UINT nTitleID) {
    if (!hWnd || !IsWindow(hWnd)) return;
    WCHAR text[kTextBuffer];
    // The title is replaced only for a non-zero id that has a text.
    if (nTitleID != 0 && GetString(nTitleID, text, kTextBuffer)) SetWindowTextW(hWnd, text);
    // Only direct children are visited, one sibling after another, so controls inside a nested
    // child window keep their texts.
    for (HWND child = GetWindow(hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindow(child) || !IsChild(hWnd, child)) continue;
        // The control id is shifted by m_nIdOffset to form the string id, so one dialog's controls
        // can share ids with others and still read their own texts.
        const int id = GetDlgCtrlID(child) + m_nIdOffset;
        if (id < 0 || id > 0xFFFF) continue;  // no string has such an id
        if (GetString(UINT(id), text, kTextBuffer)) SetWindowTextW(child, text);
    }
}

int CQVLocalize::GetLanguage(int nIndex, LANGID* pLangId, LPWSTR lpszName, int nMax, BOOL bEnglish) {
    if (!pLangId || !lpszName || nMax <= 0 || nIndex < 0 || nIndex > QV_LANGUAGE_ENTRIES - 1) return 0;
    int entry = 0;
    // nIndex counts only available entries, from 0; for example, if only entries 3 and 5 are
    // available, index 1 selects entry 5 and index 2 gives 0.
    for (int i = 1, n = -1; i < QV_LANGUAGE_ENTRIES; ++i) {
        if (m_nAvailable[i] && ++n == nIndex) {
            entry = i;
            break;
        }
    }
    if (entry == 0) return 0;
    *pLangId = g_QVLanguages[entry].wLangId;
    const LCTYPE field = bEnglish ? LOCALE_SENGLANGUAGE : LOCALE_SNATIVELANGNAME;
    if (GetLocaleInfoW(MAKELCID(*pLangId, SORT_DEFAULT), field, lpszName, nMax) <= 0) {
        CopyCut(u"???", lpszName, nMax);
        return 0;
    }
    lpszName[0] = UpperLetter(lpszName[0]);
    return 1;
}

BOOL CQVLocalize::IsLanguageAvailable(LANGID wLanguage) const {
    for (int i = 1; i < QV_LANGUAGE_ENTRIES; ++i)
        if (g_QVLanguages[i].wLangId == wLanguage) return m_nAvailable[i] != 0;
    return FALSE;
}

CMenu* CQVLocalize::UpdateLanguageMenu() {
    for (int i = 1; i < QV_LANGUAGE_ENTRIES; ++i) {
        if (!m_nAvailable[i]) continue;
        const LANGID language = g_QVLanguages[i].wLangId;
        // Menu command ids are language ids, so the item is found by the id alone.
        m_menu.CheckMenuItem(language, MF_BYCOMMAND | (language == m_wLanguage ? MF_CHECKED : MF_UNCHECKED));
    }
    return &m_menu;
}

void CQVLocalize::BuildLanguageMenu() {
    m_menu.CreatePopupMenu();
    m_nLanguages = 0;
    for (int i = 1; i < QV_LANGUAGE_ENTRIES; ++i) {
        if (!m_nAvailable[i]) continue;
        ++m_nLanguages;
        WCHAR name[kMenuText] = {};
        // A language whose name cannot be obtained still gets an item, with an empty text.
        if (GetLocaleInfoW(MAKELCID(g_QVLanguages[i].wLangId, SORT_DEFAULT), LOCALE_SNATIVELANGNAME, name, kMenuText) > 0)
            name[0] = UpperLetter(name[0]);
        else
            name[0] = 0;
        // m_nLanguages ends up as the number of items appended.
        m_menu.AppendMenu(MF_STRING, g_QVLanguages[i].wLangId, name);
    }
    UpdateLanguageMenu();
}

int CQVLocalize::RegisterFileType() {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, u".lng", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(key);
    // Only a newly created ".lng" key is filled in; any existing key leaves the registration
    // untouched and gives 0.
    if (disposition != REG_CREATED_NEW_KEY) return 0;  // an existing registration stays as it is
    const std::u16string type = u"Quorvane.Language file";
    SetClassesDefault(u".lng", REG_SZ, type.c_str());
    const BOOL registered = SetClassesDefault(type, REG_SZ, u"Quorvane Language Support");
    SetClassesDefault(type + u"\\Shell\\Open\\Command", REG_SZ, u"notepad.exe \"%1\"");
    SetClassesDefault(type + u"\\DefaultIcon", REG_EXPAND_SZ, u"\"%systemroot%\\notepad.exe\",0");
    // The result depends only on the type's description being written; the other values are set
    // without checking.
    return registered ? 1 : 0;
}
