// CString of the build the test is compiled for (the same source runs against both libraries).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "afxstr.h"
#include "string_ids.h"

namespace {

// Text in the build's character type and in the other one; "\xFC" and "\xE9" are the same
// characters in Windows-1252 and UTF-16.
#ifdef _UNICODE
using OtherChar = char;
// Tests CString in whichever character build it is compiled for. Format is checked against the
// Windows printf rules, where %s and %c mean the build's own character type and %S and %C the
// other one. The other tests cover loading from the string table, search and edit, buffers,
// comparison and AfxExtractSubString. kOther holds the same text in the other character type. The
// table-driven tests start from a non-empty string, so a result that kept or appended to old
// content would fail.
const OtherChar* const kOther = "\xFC" "ber";
#else
using OtherChar = WCHAR;
const OtherChar* const kOther = u"\xFC" u"ber";
#endif
// The other type's first character, used by the %C case.
const OtherChar kOtherChar = kOther[0];

struct FormatCase {
    const char* what;
    std::function<void(CString&)> format;
    LPCTSTR expected;
};

TEST(CStringTest, FormatFollowsTheWindowsPrintfRulesOfTheBuild) {
    // Some worked values. %hd of 70000 keeps the low 16 bits: 70000 - 65536 = 4464. %0.8X pads
    // 0x1F to eight digits through its precision. %e writes three exponent digits, so 12345.678
    // becomes 1.234568e+004. The ties 2.5 and 0.125 round away from zero to 3 and 0.13.
    const std::vector<FormatCase> cases = {
        {"%s is the build's string, %S the other", [](CString& s) { s.Format(_T("%s|%S"), _T("abc"), kOther); }, _T("abc|\xFC" "ber")},
        {"%hs is narrow and %ls wide in either build",
         [](CString& s) { s.Format(_T("%hs|%ls|%ws"), "n\xE9", u"w\xE9", u"x"); }, _T("n\xE9|w\xE9|x")},
        {"width, left-justify and precision on strings",
         [](CString& s) { s.Format(_T("[%-5s][%5.2s][%.1S]"), _T("ab"), _T("abcdef"), kOther); }, _T("[ab   ][   ab][\xFC]")},
        {"%c is the build's character, %C the other",
         [](CString& s) { s.Format(_T("%c%C%hc"), _T('x'), kOtherChar, 'n'); }, _T("x\xFCn")},
        {"integers", [](CString& s) { s.Format(_T("%d %i %u %02d %X %0.8X %08x"), -5, 7, 4000000000u, 3, 0xAB, 0x1F, 0xbeef); },
         _T("-5 7 4000000000 03 AB 0000001F 0000beef")},
        {"sizes: I64 and ll 64 bits, l 32 bits, h 16 bits",
         [](CString& s) { s.Format(_T("%I64d %lld %ld %hd %I64X"), 1LL << 40, -1LL, LONG(-2), 70000, 0xFEDCBA9876543210ULL); },
         _T("1099511627776 -1 -2 4464 FEDCBA9876543210")},
        {"fixed point", [](CString& s) { s.Format(_T("%5.3f|%3.0f|%.2f"), 3.14159, 7.0, -0.5); }, _T("3.142|  7|-0.50")},
        {"fixed point ties round away from zero, as the Windows CRT rounds them",
         [](CString& s) { s.Format(_T("%3.0f|%.2f|%.0f|%.1f"), 2.5, 0.125, -0.5, 0.25); }, _T("  3|0.13|-1|0.3")},
        {"exponents have three digits",
         [](CString& s) { s.Format(_T("%e|%11.2E|%-9.1e|%g|%010.2e|%+.0e"), 12345.678, -0.5, 1.0, 1e-5, 1.5, 2e100); },
         _T("1.234568e+004| -5.00E-001|1.0e+000 |1e-005|01.50e+000|+2e+100")},
        {"star width, %% and a null string", [](CString& s) { s.Format(_T("%*d|%%|%s"), 4, 42, static_cast<LPCTSTR>(nullptr)); },
         _T("  42|%|(null)")},
    };
    for (const FormatCase& c : cases) {
        // Starts non-empty so each case shows that Format replaces what was there.
        CString s(_T("previous"));
        c.format(s);
        EXPECT_EQ(s, c.expected) << c.what;
    }
}

TEST(CStringTest, FormatHasNoLengthLimit) {
    CString big(_T('x'), 5000), s;
    s.Format(_T("<%s>%d"), static_cast<LPCTSTR>(big), 12345);
    // 5000 x characters, two angle brackets and five digits make 5007 characters.
    ASSERT_EQ(s.GetLength(), 5007);
    EXPECT_EQ(s.Left(2), _T("<x"));
    EXPECT_EQ(s.Right(7), _T("x>12345"));
}

TEST(CStringTest, LoadStringReadsTheProgramsStringTable) {
    CString s;
    ASSERT_TRUE(s.LoadString(IDS_GREETING));
    EXPECT_EQ(s, _T("Gr\xFC\xDF" "e, %s!"));
    CString greeting;
    greeting.Format(IDS_GREETING, _T("Welt"));
    EXPECT_EQ(greeting, _T("Gr\xFC\xDF" "e, Welt!"));
    ASSERT_TRUE(s.LoadString(IDS_LONG));
    EXPECT_EQ(s.GetLength(), 284);
    EXPECT_EQ(s.Right(4), _T(" end"));
    // A string the table lacks: FALSE and an empty string, whatever it held before.
    EXPECT_FALSE(s.LoadString(IDS_MISSING));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringTest, SearchAndEdit) {
    CString s(_T("Line In / Line Out"));
    EXPECT_EQ(s.Find(_T('L')), 0);
    // Searching from 1 skips the first L and finds the one at 10.
    EXPECT_EQ(s.Find(_T('L'), 1), 10);
    EXPECT_EQ(s.Find(_T("Out")), 15);
    EXPECT_EQ(s.Find(_T("Mic")), -1);
    EXPECT_EQ(s.Find(_T('L'), 99), -1);
    EXPECT_EQ(s.Mid(5, 2), _T("In"));
    EXPECT_EQ(s.Mid(15), _T("Out"));
    // A count past the end clips to the string: starting at 15 there are only three characters
    // left.
    EXPECT_EQ(s.Mid(15, 99), _T("Out"));
    EXPECT_EQ(s.Mid(99), _T(""));
    EXPECT_EQ(s.Left(4), _T("Line"));
    EXPECT_EQ(s.Right(99), s);
    EXPECT_EQ(s.Replace(_T("Line"), _T("LineLine")), 2);  // the replacement is not searched again
    EXPECT_EQ(s, _T("LineLine In / LineLine Out"));
    // Four spaces are left after the first replace: before and after In, after the slash, and
    // before Out.
    EXPECT_EQ(s.Replace(_T(' '), _T('_')), 4);
    CString upper(_T("abc \xE9\xFF"));
    upper.MakeUpper();
#ifdef _UNICODE
    // 0xFF has its capital at U+0178, outside the first 256 code points.
    EXPECT_EQ(upper, u"ABC \xC9\x178");
#else
    EXPECT_EQ(upper, "ABC \xC9\x9F");  // Y with diaeresis is 0x9F in Windows-1252
#endif
}

TEST(CStringTest, BufferComparisonAndConcatenation) {
    CString s;
    LPTSTR buffer = s.GetBuffer(16);
    buffer[0] = _T('h');
    buffer[1] = _T('i');
    buffer[2] = 0;
    // With no length given, the length runs to the first null written: h and i, so 2.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 2);
    s.GetBuffer(8);
    // An explicit length of 1 cuts the string to h, whatever the buffer holds.
    s.ReleaseBuffer(1);
    EXPECT_EQ(s, _T("h"));
    CString joined = _T("<") + s + _T('|') + CString(_T("x")) + _T(">");
    joined += _T('!');
    EXPECT_EQ(joined, _T("<h|x>!"));
    // Seven characters include the terminating null after the six of joined, so a longer string
    // would fail the check.
    EXPECT_EQ(std::char_traits<TCHAR>::compare(static_cast<LPCTSTR>(joined), _T("<h|x>!"), 7), 0);
    EXPECT_TRUE(CString(_T("abc")) < _T("abd"));
    EXPECT_TRUE(CString(_T("\xE9")) > _T("z"));  // characters compare as unsigned values
    EXPECT_EQ(CString(_T("Mixer")).CompareNoCase(_T("MIXER")), 0);
    EXPECT_NE(CString(_T("a")), _T("A"));
}

TEST(CStringTest, ExtractSubStringSplitsAtTheSeparator) {
    const struct {
        LPCTSTR full;
        int index;
        BOOL found;
        LPCTSTR part;
    } cases[] = {
        {_T("Mixer\nMaster\n\nEnd"), 0, TRUE, _T("Mixer")}, {_T("Mixer\nMaster\n\nEnd"), 1, TRUE, _T("Master")},
        {_T("Mixer\nMaster\n\nEnd"), 2, TRUE, _T("")},      {_T("Mixer\nMaster\n\nEnd"), 3, TRUE, _T("End")},
        {_T("Mixer\nMaster\n\nEnd"), 4, FALSE, _T("")},     {_T(""), 0, TRUE, _T("")},
    };
    for (const auto& c : cases) {
        // Starts stale, so the empty results show the part is overwritten even when nothing is
        // found.
        CString part(_T("stale"));
        // Two separators in a row make field 2 empty yet found, while field 4 lies past the last
        // of the four fields.
        EXPECT_EQ(AfxExtractSubString(part, c.full, c.index), c.found) << c.index;
        EXPECT_EQ(part, c.part) << c.index;
    }
    CString field;
    // With a comma as the separator, field 2 is the third field, c.
    EXPECT_TRUE(AfxExtractSubString(field, _T("a,b,c"), 2, _T(',')));
    EXPECT_EQ(field, _T("c"));
}

}  // namespace
