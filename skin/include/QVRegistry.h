// A key of the registry (a root and a path below it) with typed reads and writes of its values or
// of a subkey's, key creation, value deletion, counting and enumeration. Every call opens the key,
// does its work and closes it again: no handle stays open between calls. Writers create a missing
// key; readers do not. UTF-16 programs only.
#pragma once

#ifndef _UNICODE
#error "CQVRegistry exists in the UTF-16 build only"
#endif

#include "windows.h"

#define QVREGISTRY_PATH_CHARS 260

class CQVRegistry {
public:
    // The current user's "Software\Quorvane Electronic GmbH\<program name>".
    CQVRegistry();
    virtual ~CQVRegistry();

    BOOL SetKey(HKEY hRoot, LPCWSTR pszPath);
    BOOL DeleteValue(LPCWSTR pszValue, LPCWSTR pszSubKey = nullptr);
    BOOL CreateKey(LPCWSTR pszName, LPCWSTR pszSubKey, DWORD dwOptions, REGSAM samDesired);
    BOOL ReadDword(LPCWSTR pszValue, DWORD* pdw, LPCWSTR pszSubKey = nullptr);
    BOOL WriteDword(LPCWSTR pszValue, DWORD dw, LPCWSTR pszSubKey = nullptr);
    BOOL WriteBinary(LPCWSTR pszValue, const void* pData, DWORD cb, LPCWSTR pszSubKey = nullptr);
    BOOL ReadBinary(LPCWSTR pszValue, void* pData, DWORD* pcb, LPCWSTR pszSubKey = nullptr);
    BOOL ReadBinary(LPCWSTR pszValue, void* pData, DWORD cb, LPCWSTR pszSubKey = nullptr);
    BOOL ReadString(LPCWSTR pszValue, LPWSTR psz, int cch, LPCWSTR pszSubKey = nullptr);
    BOOL WriteString(LPCWSTR pszValue, LPCWSTR psz, LPCWSTR pszSubKey = nullptr);
    // -1 when the key cannot be opened or queried; values for nWhat 0, subkeys for 1, else 0.
    int GetCount(int nWhat, LPCWSTR pszSubKey);
    int GetValueCount(LPCWSTR pszSubKey);
    BOOL EnumValueName(int nIndex, LPWSTR pszName, int cch, LPCWSTR pszSubKey);

    WCHAR m_szPath[QVREGISTRY_PATH_CHARS];
    HKEY m_hRoot;

private:
    void FormKey(LPCWSTR pszSubKey, WCHAR* buffer) const;
    HKEY OpenForRead(LPCWSTR pszSubKey) const;
    HKEY OpenForWrite(LPCWSTR pszSubKey) const;
};
