// The framework's utilities: exceptions with TRY/CATCH, text files over the machine's drive, time
// on the machine's clock, TRACE to the debug output, and the geometry classes.
#include <fstream>
#include <iterator>

#include "pf/debug_output.h"
#include "wnd_fixture.h"

using namespace wndtest;

namespace {

// Three handlers run in turn: the resource handler, the inner catch-all, then the outer file
// handler. The count reaches 3 only if THROW_LAST hands the same exception outward instead of
// ending the search.
TEST(ExceptionTest, CatchDeletesTheExceptionAndThrowLastPassesItOn) {
    int caught = 0;
    TRY {
        AfxThrowResourceException();
    }
    // `e` points at the caught object. The END_CATCH that closes the handler deletes it, so the
    // handler itself must not.
    CATCH(CResourceException, e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
        TCHAR text[64];
        EXPECT_TRUE(e->GetErrorMessage(text, 64));
        EXPECT_EQ(CString(text), _T("A required resource was unavailable."));
        ++caught;
    }
    END_CATCH
    TRY {
        TRY {
            AfxThrowFileException(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, _T("x.ini"));
        }
        CATCH_ALL(e) {
            ++caught;
            // This rethrows the object the catch-all holds. The outer CATCH(CFileException)
            // therefore sees the cause and file name given at the throw.
            THROW_LAST();
        }
        END_CATCH_ALL
    }
    // Matches by class, so the rethrown CFileException lands here even though the inner handler
    // caught it as a plain exception.
    CATCH(CFileException, e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_strFileName, _T("x.ini"));
        ++caught;
    }
    END_CATCH
    EXPECT_EQ(caught, 3);  // and nothing leaks: each handler's end deleted what it caught
}

using TextFileTest = WndTest;

// Text mode writes each '\n' as CR LF and strips the CR again when reading. A last line without a
// newline is stored and read back as it stands.
TEST_F(TextFileTest, LinesAreCrLfOnTheDriveAndNewlinesInTheProgram) {
    {
        // The file lives in an inner block so its destructor closes it before the raw bytes are
        // read from the drive folder.
        CStdioFile file;
        ASSERT_TRUE(file.Open(_T("C:\\lines.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText));
        file.WriteString(_T("first\nsecond\n"));
        file.WriteString(_T("no end"));
    }
    // Binary mode skips any translation, so `bytes` holds exactly what the drive has.
    std::ifstream raw(machine.DriveFolder() / "lines.txt", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(raw), {}};
    EXPECT_EQ(bytes, "first\r\nsecond\r\nno end");

    CStdioFile file(_T("C:\\lines.txt"), CFile::modeRead | CFile::typeText);
    CString line;
    std::vector<CString> lines;
    while (file.ReadString(line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<CString>{_T("first"), _T("second"), _T("no end")}));
    file.SeekToBegin();
    TCHAR buffer[4];
    // A buffer of 4 TCHARs takes at most 3 characters plus the terminator, so "first" comes back
    // as "fir".
    EXPECT_EQ(CString(file.ReadString(buffer, 4)), _T("fir"));  // cut to the buffer
    // The length counts the CRs on disk: 7 bytes for "first\r\n", 8 for "second\r\n" and 6 for "no
    // end" make 21, the size of `bytes`.
    EXPECT_EQ(file.GetLength(), ULONGLONG(bytes.size()));
}

// Open with an error object reports failure through its return value and fills the object. The
// constructor has no return value, so it throws instead.
TEST_F(TextFileTest, AMissingFileFailsOpenAndThrowsFromTheConstructor) {
    CFile file;
    CFileException error;
    // The folder "none" is absent, so the cause is badPath. The constructor below names a missing
    // file in an existing folder, which gives fileNotFound.
    EXPECT_FALSE(file.Open(_T("C:\\none\\x.txt"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);
    bool thrown = false;
    TRY {
        CFile missing(_T("C:\\missing.txt"), CFile::modeRead);
    }
    CATCH(CFileException, e) {
        thrown = e->m_cause == CFileException::fileNotFound;
    }
    END_CATCH
    EXPECT_TRUE(thrown);
}

TEST_F(TextFileTest, TimeIsTheMachinesClockAndTraceGoesToTheDebugOutput) {
    const CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(now.GetYear(), 2026);  // the machine boots on 2026-01-01
    EXPECT_EQ(now.GetMonth(), 1);
    EXPECT_EQ(CTime(2026, 1, 2, 3, 4, 5).Format(_T("%Y-%m-%d %H:%M:%S")), _T("2026-01-02 03:04:05"));
    // Subtracting two CTimes gives a span. One day apart is 24 × 60 × 60 = 86400 seconds.
    EXPECT_EQ((CTime(2026, 1, 2, 0, 0, 0) - CTime(2026, 1, 1, 0, 0, 0)).GetTotalSeconds(), 86400);

    // Cleared first so the comparison sees only this TRACE's text, formatted as by printf.
    pf::ClearDebugOutput();
    TRACE(_T("value %d\n"), 42);
    EXPECT_EQ(pf::DebugOutput(), u"value 42\n");
}

// CRect takes left, top, right, bottom. Width is 30 − 10 = 20, height is 60 − 20 = 40, and the
// centre is (20, 40).
TEST(GeometryTest, RectanglesPointsAndSizes) {
    CRect rect(10, 20, 30, 60);
    EXPECT_EQ(rect.Width(), 20);
    EXPECT_EQ(rect.Height(), 40);
    EXPECT_EQ(rect.CenterPoint(), CPoint(20, 40));
    rect.OffsetRect(CPoint(1, 2));
    EXPECT_EQ(rect, CRect(11, 22, 31, 62));
    // DeflateRect pulls each side in: left goes from 11 to 12 and top from 22 to 24.
    rect.DeflateRect(1, 2);
    EXPECT_EQ(rect.TopLeft(), CPoint(12, 24));
    CRect flipped(5, 5, 0, 0);
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(0, 0, 5, 5));
    // `&` is the intersection, the overlap square from (2,2) to (4,4).
    EXPECT_EQ(CRect(0, 0, 4, 4) & CRect(2, 2, 6, 6), CRect(2, 2, 4, 4));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
    // MAKELPARAM packs two 16-bit words. The test expects the low word to come back signed, as −2
    // and not 65534.
    EXPECT_EQ(CPoint(LPARAM(MAKELPARAM(-2, 3))), CPoint(-2, 3));
}

}  // namespace
