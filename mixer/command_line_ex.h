// The mixer control panel's command line: every option ("/name" or "-name") with its value, the
// plain parameter that follows it, or "TRUE". Option names are case-sensitive.
#pragma once

#include "afxcoll.h"
#include "afxwin.h"

class CCommandLineInfoEx : public CCommandLineInfo {
public:
    CCommandLineInfoEx() = default;
    ~CCommandLineInfoEx() override = default;

    void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) override;

    BOOL GetOption(LPCTSTR pszName, CString& strValue) const;
    BOOL HasOption(LPCTSTR pszName) const;

    CMapStringToString m_mapOptions;
    CString m_strLastFlag;  // the flag still waiting for its value, empty when none
};
