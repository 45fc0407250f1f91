// CFile over the machine's files (the Win32 file calls), and CStdioFile, its text form: lines end
// in CR LF on disk and in "\n" in the program, and the text is 8-bit on disk in both builds.
#pragma once

#include "afxexcept.h"
#include "winbase.h"

AFX_BEGIN_NAMESPACE

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    HANDLE m_hFile = INVALID_HANDLE_VALUE;

    CFile() = default;
    // Opens the file or throws a CFileException.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    // Closes a file still open.
    ~CFile() override;

    // FALSE (and *pError filled when given) when the file does not open.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();
    // The bytes read (0 at the end); throws on a failed read.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual ULONGLONG GetPosition() const;
    virtual void Flush() {}
    CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;

protected:
    CString m_strFileName;
};

class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile(lpszFileName, nOpenFlags) {
        m_bText = !(nOpenFlags & typeBinary);
    }
    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    // Writes the text, each "\n" as CR LF in text mode.
    virtual void WriteString(LPCTSTR lpsz);
    // The next line with its "\n" (at most nMax - 1 characters), or null at the end.
    virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    // The next line without its "\n"; FALSE at the end.
    virtual BOOL ReadString(CString& rString);

private:
    // The next byte of the file, -1 at its end; CR LF becomes "\n" in text mode.
    int NextByte();

    BOOL m_bText = TRUE;
    int m_nPushed = -1;
};

AFX_END_NAMESPACE
