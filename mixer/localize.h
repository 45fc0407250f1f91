// The mixer control panel's user-interface language: which language is current, where each text
// is found (a ".lng" language file beside the program, then the program's own string tables),
// the translation of whole dialogs by control id, the thread and run-time locales that go with
// the language, the languages that can be offered, and the ".lng" file type.
//
// The application class derives from CQVLocalize, so there is one for the program's lifetime;
// the sheet and every page take their texts through it.
#pragma once

#include <string>

#include "afxwin.h"

// Sent to the sheet and its pages after the language changed: wParam the new LANGID, lParam 0,
// result 0. Each window translates itself again.
#define WM_LANGUAGE_CHANGED 0xA000

// One language the panel knows: its identifier and the name of its language file.
struct QVLanguageEntry {
    WORD wLangId;
    LPCWSTR pszFile;
};

// The languages the panel knows, in their fixed order. Entry 0 (neutral) serves only LANGID 0 and
// is never offered; English is entry 5 with LANGID 2057.
inline constexpr int QV_LANGUAGE_ENTRIES = 31;
extern const QVLanguageEntry g_QVLanguages[QV_LANGUAGE_ENTRIES];

// The entry of a LANGID: the first with exactly that LANGID, else the first of the same primary
// language (the low 10 bits), else -1.
int QVFindLanguageEntry(LANGID wLangId);

// The run-time library's locale name for a language (chosen by its primary language).
LPCWSTR QVRuntimeLocaleName(LANGID wLangId);

// Escapes of a language file's value, processed left to right over the text in place: a "\"
// followed by "\", "n" or "t" becomes a blank followed by "\", a line feed or a tab (the length is
// kept, and a "\" made this way is looked at again with the character after it); any other "\"
// stays.
void QVApplyLanguageFileEscapes(LPWSTR lpszText);

class CQVLocalize {
public:
    // Where GetString looks, in order (SetLookupMode):
    enum {
        LOOKUP_FILE = 0,           // the language file, falling back to "English.lng"
        LOOKUP_RESOURCES = 1,      // the string tables with the fallback list
        LOOKUP_FILE_FIRST = 2,     // file, then tables, of the current language only; then both with fallbacks
        LOOKUP_RESOURCES_FIRST = 3 // tables, then file, of the current language only; then both with fallbacks
    };
    // m_nAvailable's flags per language entry.
    enum { AVAILABLE_FILE = 1, AVAILABLE_RESOURCES = 2 };

    // Chooses the language from the user's locale, sets it, registers the ".lng" file type and
    // learns which languages can be offered.
    CQVLocalize();
    // Restores the thread locale of construction (and its run-time locale).
    virtual ~CQVLocalize();
    CQVLocalize(const CQVLocalize&) = delete;
    CQVLocalize& operator=(const CQVLocalize&) = delete;

    // The lookup mode (0-3) and the language files' subfolder below the program's folder (with
    // its trailing "\"; at most 31 characters, null for none).
    void SetLookupMode(int nMode, LPCWSTR lpszSubDir);
    // Makes the language current: the thread locale, the run-time library's locale and the menu's
    // check mark follow it.
    void SetLanguage(LANGID wLanguage);
    LANGID GetCurrentLanguage() const { return m_wLanguage; }

    // The text of string nID into lpszBuf, which holds nMax characters with the terminator (the
    // text is cut to fit and always terminated). 1 when found, else 0 (and an empty buffer when
    // there is room for one). Ids from 0xE000 up are the framework's: their second
    // newline-separated part, from the framework's strings only.
    int GetString(UINT nID, LPWSTR lpszBuf, int nMax);
    // The text of string nID (at most 1023 characters); empty when no source has it.
    CString LoadString(UINT nID);
    // Gives the window the text of nTitleID (when not 0 and found) and each direct child the text
    // of its control id (plus m_nIdOffset) where a string of that id exists.
    void TranslateWindow(HWND hWnd, UINT nTitleID = 0);
    void TranslateWindow(CWnd* pWnd, UINT nTitleID = 0) { TranslateWindow(pWnd ? pWnd->GetSafeHwnd() : nullptr, nTitleID); }

    // The offered languages: entries 1-30 whose language file or string tables exist.
    int GetLanguageCount() const { return m_nLanguages; }
    // The n-th offered language: its LANGID and its name (English when bEnglish, else native)
    // with the first letter upper-cased, "???" when the locale has no name. 1 on success; 0 for a
    // null pointer, an index out of range or a failing locale query.
    int GetLanguage(int nIndex, LANGID* pLangId, LPWSTR lpszName, int nMax, BOOL bEnglish);
    BOOL IsLanguageAvailable(LANGID wLanguage) const;
    // Checks the current language's item of the language menu only; the menu.
    CMenu* UpdateLanguageMenu();
    // Registers the ".lng" file type unless a ".lng" key exists already; 1 when it registered.
    int RegisterFileType();

    DWORD m_nAvailable[QV_LANGUAGE_ENTRIES] = {};  // AVAILABLE_* per entry (entry 0 unused)
    int m_nLanguages = 0;                          // entries 1-30 with a flag
    LANGID m_wLanguage = 0;                        // the current language
    LANGID m_wStartLocale = 0;                     // the thread locale at construction
    int m_nMode = LOOKUP_FILE_FIRST;
    WCHAR m_szSubDir[32] = {};                     // between the program's folder and the file name
    CString m_strDir;                              // the program's folder, without a trailing "\"
    CMenu m_menu;                                  // one item per offered language (id = LANGID)
    int m_nIdOffset = 0;                           // added to control ids by TranslateWindow

private:
    // The text of one source; TRUE when found.
    BOOL FromFile(UINT nID, std::u16string& text, BOOL bEnglishFallback);
    BOOL FromResources(UINT nID, LANGID wLanguage, std::u16string& text);
    BOOL FromResourcesWithFallback(UINT nID, std::u16string& text);
    BOOL HasStringTable(LANGID wLanguage) const;
    void BuildLanguageMenu();
};
