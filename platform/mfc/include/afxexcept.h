// The framework's exceptions: thrown as pointers to heap objects and caught with TRY/CATCH,
// which delete the exception at the end of the handler unless THROW_LAST passes it on.
#pragma once

#include "afxobject.h"
#include "afxstr.h"

AFX_BEGIN_NAMESPACE

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    // Deletes a heap exception; a static one (bAutoDelete FALSE) stays.
    void Delete();
    // The text of the failure; FALSE when there is none.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    // Shows the text (or string nMessageID when there is none) in a message box.
    virtual int ReportError(UINT nType = 0x30 /* MB_OK | MB_ICONEXCLAMATION */, UINT nMessageID = 0);

    BOOL m_bAutoDelete;
};

#define AFX_SIMPLE_EXCEPTION(name)   \
    class name : public CException { \
        DECLARE_DYNAMIC(name)        \
    public:                          \
        explicit name(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {} \
        BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override; \
    };
AFX_SIMPLE_EXCEPTION(CMemoryException)
AFX_SIMPLE_EXCEPTION(CResourceException)
AFX_SIMPLE_EXCEPTION(CNotSupportedException)
AFX_SIMPLE_EXCEPTION(CUserException)
#undef AFX_SIMPLE_EXCEPTION

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum { none, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied, invalidFile, removeCurrentDir,
           directoryFull, badSeek, hardIO, sharingViolation, lockViolation, diskFull, endOfFile };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszArchiveName = nullptr)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
    // The cause of a Win32 error code.
    static int OsErrorToException(LONG lOsError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);

namespace afx_detail {

// Deletes the caught exception when its handler ends, unless it was thrown on.
class CExceptionLink {
public:
    explicit CExceptionLink(CException* e) : e_(e) {}
    ~CExceptionLink() {
        if (e_) e_->Delete();
    }
    CExceptionLink(const CExceptionLink&) = delete;
    CExceptionLink& operator=(const CExceptionLink&) = delete;
    void Release() { e_ = nullptr; }

private:
    CException* e_;
};

}  // namespace afx_detail

AFX_END_NAMESPACE

#define TRY try {
#define CATCH(class_name, e)         \
    }                                \
    catch (class_name * e) {         \
        ::afx_detail::CExceptionLink afxExceptionLink(e);
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) CATCH(CException, e)
#define END_CATCH_ALL }
#define THROW(e) throw e
#define THROW_LAST()                 \
    do {                             \
        afxExceptionLink.Release();  \
        throw;                       \
    } while (0)
