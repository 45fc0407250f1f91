/*
 * Keeps every option and its value in a map, while each parameter still goes on to MFC's own
 * parsing.
 */
#include "command_line_ex.h"

void CCommandLineInfoEx::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) {
    if (bFlag) {
        m_mapOptions.SetAt(pszParam, _T("TRUE"));
        m_strLastFlag = pszParam;
    } else if (!m_strLastFlag.IsEmpty()) {
        m_mapOptions.SetAt(m_strLastFlag, pszParam);
        m_strLastFlag.Empty();
    }
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}

BOOL CCommandLineInfoEx::GetOption(LPCTSTR pszName, CString& strValue) const {
    return m_mapOptions.Lookup(pszName, strValue);
}

BOOL CCommandLineInfoEx::HasOption(LPCTSTR pszName) const {
    CString value;
    return GetOption(pszName, value);
}
