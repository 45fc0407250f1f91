// The program's command line as the framework parses it: one ParseParam per argument.
#include <vector>

#include "afx_state.h"
#include "pf/ansi.h"
#include "shellapi.h"

AFX_BEGIN_NAMESPACE

namespace {

// The arguments after the program's name, in the program's character type.
std::vector<CString> Arguments(LPCWSTR commandLine) {
    int count = 0;
    // Element 0 is the program's name, so the loop starts at 1. A null result gives no arguments.
    LPWSTR* wide = ::CommandLineToArgvW(commandLine, &count);
    std::vector<CString> arguments;
    for (int i = 1; wide && i < count; ++i) {
#ifdef _UNICODE
        arguments.emplace_back(wide[i]);
#else
        arguments.emplace_back(pf::WideToAnsi(wide[i]).c_str());
#endif
    }
    ::LocalFree(wide);
    return arguments;
}

}  // namespace

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) { afx_detail::ParseCommandLine(::GetCommandLineW(), rCmdInfo); }

void afx_detail::ParseCommandLine(LPCWSTR commandLine, CCommandLineInfo& rCmdInfo) {
    const std::vector<CString> arguments = Arguments(commandLine);
    // With no arguments ParseParam is never called, so ParseLast never runs and rCmdInfo keeps its
    // initial values.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        LPCTSTR parameter = arguments[i];
        // A leading dash or slash marks a flag, which is passed without that character. An empty
        // argument reads only its terminator and is not a flag.
        const BOOL flag = parameter[0] == _T('-') || parameter[0] == _T('/');
        // bLast is true only for the final argument, so ParseLast's final adjustments happen once,
        // after everything else is recorded.
        rCmdInfo.ParseParam(flag ? parameter + 1 : parameter, flag, i + 1 == arguments.size());
    }
}

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) {
    if (bFlag) ParseParamFlag(pszParam);
    else ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(LPCTSTR pszParam) {
    // The shell's switches keep their case; the automation ones do not.
    const CString flag(pszParam);
    // These three use the string's exact comparison, so "/P" matches none of them.
    if (flag == _T("pt")) {
        m_nShellCommand = FilePrintTo;
    } else if (flag == _T("p")) {
        m_nShellCommand = FilePrint;
    } else if (flag == _T("dde")) {
        m_nShellCommand = FileDDE;
    } else if (flag.CompareNoCase(_T("Unregister")) == 0 || flag.CompareNoCase(_T("Unregserver")) == 0) {
        m_nShellCommand = AppUnregister;
    } else if (flag.CompareNoCase(_T("Embedding")) == 0) {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (flag.CompareNoCase(_T("Automation")) == 0) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
}

void CCommandLineInfo::ParseParamNotFlag(LPCTSTR pszParam) {
    // The first plain argument is the file. After /pt the next three fill printer, driver and port
    // in that order, and any later ones are dropped: "/pt a.txt P D X" gives file a.txt, printer
    // P, driver D, port X.
    if (m_strFileName.IsEmpty()) m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty()) m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty()) m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
    if (!bLast) return;
    // A file name with no shell command turns FileNew into FileOpen.
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
    // Recomputed from the final flags: the splash shows unless the run is embedded or automated.
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

AFX_END_NAMESPACE
