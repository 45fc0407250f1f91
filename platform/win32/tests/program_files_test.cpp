// Files as programs use them: initialisation files through the profile functions, the run-time
// library's files with text mode, the shell's path helpers.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "crt_stdio.h"
#include "pf/machine.h"
#include "shlwapi.h"
#include "windows.h"

namespace {

class ProgramFilesTest : public testing::Test {
protected:
    // Writes `bytes` as the file `path` of the drive.
    static void Plant(const char16_t* path, const std::string& bytes) {
        // CREATE_ALWAYS truncates any earlier file of that name, so the file afterwards holds
        // exactly `bytes`, embedded NULs included.
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // A fatal assertion inside a void helper returns only from Plant; the calling test goes
        // on, and its later reads of the file show the failure.
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        // The written count is not checked here; the content checks that follow compare the whole
        // file instead.
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &n, nullptr);
        CloseHandle(file);
    }
    // Reads a file's raw bytes through the same calls as Plant, so expectations compare bytes on
    // disk rather than what the functions under test report; an unopenable file yields "(none)",
    // which no expected content equals.
    static std::string Contents(const char16_t* path) {
        HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "(none)";
        // The string is sized from GetFileSize before ReadFile, so the result has the file's full
        // length, including the NUL bytes of UTF-16 text.
        std::string bytes(GetFileSize(file, nullptr), '\0');
        DWORD n = 0;
        ReadFile(file, bytes.data(), DWORD(bytes.size()), &n, nullptr);
        CloseHandle(file);
        return bytes;
    }
    // Encodes text as UTF-16 little-endian behind the byte-order mark FF FE, the form the profile
    // functions detect as a wide file.
    static std::string Utf16File(const std::u16string& text) {
        std::string bytes = "\xFF\xFE";
        // Each unit goes low byte first, e.g. U+0416 becomes the bytes 16 04.
        for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
        return bytes;
    }
    // The buffer is prefilled with '#', so any unit the call leaves untouched stays visible; the
    // result is cut to the returned count, which excludes the terminator.
    static std::u16string Read(const char16_t* section, const char16_t* key, const char16_t* file,
                               DWORD size = 64) {
        std::u16string buffer(size, u'#');
        // The default "dflt  " carries two trailing blanks, so every case expecting "dflt" also
        // checks that the default is trimmed.
        const DWORD n = GetPrivateProfileStringW(section, key, u"dflt  ", buffer.data(), size, file);
        return buffer.substr(0, n);
    }

    // gtest builds a new fixture object for each test, so each test gets its own machine
    // constructed from an empty argument list.
    pf::Machine machine{{}};
};

// Covers the parsing rules in one file: a comment line, a key before any section, a bracketed name
// padded inside and out, double and single quotes, an unmatched quote, an empty value, a ';'
// inside a value, a line without '=', a repeated key, a second section differing only in case, and
// a mixed line end.
constexpr char kIni[] =
    "; a comment=not a key\r\n"
    "loose=before any section\r\n"
    "  [ Strings ]  \r\n"
    "1054 = Restart system to apply changes\r\n"
    "Quoted=\"  padded  \"\n"  // a line end without CR
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "Inline=a ; not a comment\r\n"
    "NoEquals\r\n"
    "1054=the second of a name is never found\r\n"
    "[strings]\r\n"
    "Later=in the second section of that name\r\n"
    "[Numbers]\r\n"
    "Ten=10\r\nHex=0x1F\r\nMinus=-3\r\nJunk=7up\r\nNone=abc";  // no line end at the end

TEST_F(ProgramFilesTest, ProfileStringsFollowWindowsRulesIn8BitAndUtf16Files) {
    // Section and key names match after trimming blanks and ignoring case, so "STRINGS " finds "[
    // Strings ]" and " quoted" finds "Quoted"; one pair of matching quotes is removed while a lone
    // quote stays.
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* expected;
    } cases[] = {
        {u"strings", u"1054", u"Restart system to apply changes"},
        {u"STRINGS ", u" quoted", u"  padded  "},
        {u"Strings", u"Single", u"x"},
        {u"Strings", u"Half", u"\"open"},
        {u"Strings", u"Empty", u""},
        {u"Strings", u"Inline", u"a ; not a comment"},
        {u"Strings", u"Later", u"dflt"},       // only the first section of a name is read
        {u"Strings", u"; a comment", u"dflt"},
        {u"Strings", u"Missing", u"dflt"},       // the default loses its trailing blanks
        {u"Missing", u"1054", u"dflt"},
        {u"Numbers", u"None", u"abc"},
    };
    // The 8-bit copy keeps kIni's bytes unchanged.
    Plant(u"C:\\Lang8.lng", kIni);
    std::u16string wide;
    // Casting through unsigned char maps each byte to the code point of the same value, so both
    // files carry the same text.
    for (char c : std::string(kIni)) wide += char16_t(static_cast<unsigned char>(c));
    Plant(u"C:\\Lang16.lng", Utf16File(wide));
    // The second name differs in case and uses '/', so file lookup ignores case and accepts
    // forward slashes.
    for (const char16_t* file : {u"C:\\Lang8.lng", u"c:/LANG16.LNG"})
        for (const Case& c : cases)
            EXPECT_EQ(Read(c.section, c.key, file), c.expected) << pf::ToU8(file) << " " << pf::ToU8(c.key);

    // Cut to the buffer, terminated, the count returned.
    EXPECT_EQ(Read(u"Strings", u"1054", u"C:\\Lang8.lng", 8), u"Restart");
    // Clearing the last error first shows that ERROR_FILE_NOT_FOUND comes from reading the missing
    // file, which still returns the trimmed default.
    SetLastError(0);
    EXPECT_EQ(Read(u"Strings", u"1054", u"C:\\Missing.lng"), u"dflt");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    // Integer reads: decimal, "0x" hexadecimal (0x1F gives 31), a minus sign wrapping into UINT,
    // the leading digits of "7up" giving 7, no digits giving 0, and a missing key giving the
    // default 99.
    struct Number {
        const char16_t* key;
        UINT expected;
    } numbers[] = {{u"Ten", 10}, {u"Hex", 31}, {u"Minus", UINT(-3)}, {u"Junk", 7}, {u"None", 0}, {u"Missing", 99}};
    for (const Number& n : numbers)
        EXPECT_EQ(GetPrivateProfileIntW(u"Numbers", n.key, 99, u"C:\\Lang16.lng"), n.expected) << pf::ToU8(n.key);
    // The A form reads the same number from the 8-bit copy.
    EXPECT_EQ(GetPrivateProfileIntA("Numbers", "Hex", 99, "C:\\Lang8.lng"), 31u);
    char narrow[16];
    // The A string read returns 1, the length of "x" without its terminator, with the single
    // quotes removed.
    EXPECT_EQ(GetPrivateProfileStringA("Strings", "Single", "", narrow, sizeof narrow, "C:\\Lang8.lng"), 1u);
    EXPECT_STREQ(narrow, "x");
}

TEST_F(ProgramFilesTest, ProfileListsNameSectionsKeysAndLinesAndCutAsWindowsCuts) {
    Plant(u"C:\\List.ini", "[A]\r\nk1=v1\r\n;c=d\r\n k2 = v2 \r\n[B]\r\n");
    // Keeps the returned count plus two units, capped at the buffer size, so each check also shows
    // the closing NULs and the first untouched '#'; e.g. the section list returns 4 for "A\0B\0",
    // so six units are kept, "A\0B\0\0#".
    auto list = [](DWORD size, auto call) {
        std::u16string buffer(size, u'#');
        const DWORD n = call(buffer.data(), size);
        return std::make_pair(n, buffer.substr(0, std::min<DWORD>(size, n + 2)));
    };
    using Result = std::pair<DWORD, std::u16string>;
    // A null section and key list the section names; a section with a null key lists its keys, and
    // "a" finding "[A]" shows the lookup ignores case.
    auto sections = [](LPWSTR b, DWORD n) { return GetPrivateProfileStringW(nullptr, nullptr, u"", b, n, u"C:\\List.ini"); };
    auto keys = [](LPWSTR b, DWORD n) { return GetPrivateProfileStringW(u"a", nullptr, u"", b, n, u"C:\\List.ini"); };
    // Whole lines come back with blanks around key and value removed, " k2 = v2 " becoming
    // "k2=v2", and the line ";c=d" left out.
    auto lines = [](LPWSTR b, DWORD n) { return GetPrivateProfileSectionW(u"A", b, n, u"C:\\List.ini"); };
    EXPECT_EQ(list(64, sections), Result(4, std::u16string(u"A\0B\0\0#", 6)));
    EXPECT_EQ(list(64, keys), Result(6, std::u16string(u"k1\0k2\0\0#", 8)));
    EXPECT_EQ(list(64, lines), Result(12, std::u16string(u"k1=v1\0k2=v2\0\0#", 14)));
    // With room for 6 units the list is cut to "k1=v" and closed with two NULs, and the call
    // returns 6 minus 2, that is 4.
    EXPECT_EQ(list(6, lines), Result(4, std::u16string(u"k1=v\0\0", 6)));
    auto missing = [](LPWSTR b, DWORD n) { return GetPrivateProfileSectionW(u"None", b, n, u"C:\\List.ini"); };
    // A missing section returns 0 and still writes the two NULs of an empty list.
    EXPECT_EQ(list(8, missing), Result(0, std::u16string(u"\0\0", 2)));
    char narrow[8];
    // The full list does not fit in 8 bytes, so the A call returns 8 minus 2 = 6, keeping "k1=v1"
    // and its NUL and filling the rest with NULs.
    EXPECT_EQ(GetPrivateProfileSectionA("A", narrow, sizeof narrow, "C:\\List.ini"), 6u);
    EXPECT_EQ(std::string(narrow, 8), std::string("k1=v1\0\0\0", 8).substr(0, 6) + std::string("\0\0", 2));
}

TEST_F(ProgramFilesTest, ProfileWritesChangeTheFileInPlaceAndKeepItsEncoding) {
    // The first write creates the file; later writes find the section without regard to case and
    // keep the first spelling "[Strings]".
    ASSERT_TRUE(WritePrivateProfileStringW(u"Strings", u"1", u"one", u"C:\\New.ini"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"x", u"y", u"C:\\New.ini"));
    // The file is not UTF-16, so the W value is stored with U+00F6 as the single byte F6, as the
    // expected contents show.
    ASSERT_TRUE(WritePrivateProfileStringW(u"STRINGS", u"2", u"tw\u00f6", u"C:\\New.ini"));  // after the section's last key
    ASSERT_TRUE(WritePrivateProfileStringA("strings", "1", "uno", "C:\\New.ini"));           // the key keeps its place
    EXPECT_EQ(Contents(u"C:\\New.ini"), "[Strings]\r\n1=uno\r\n2=tw\xf6\r\n[Other]\r\nx=y\r\n");
    // A null value deletes the key; a null key deletes the whole section with its lines.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Strings", u"1", nullptr, u"C:\\New.ini"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Other", nullptr, nullptr, u"C:\\New.ini"));
    EXPECT_EQ(Contents(u"C:\\New.ini"), "[Strings]\r\n2=tw\xf6\r\n");

    // A file opened with the UTF-16 mark stays UTF-16: the new line is appended in that encoding,
    // and a character beyond 8 bits reads back whole.
    Plant(u"C:\\Wide.ini", Utf16File(u"[S]\r\nk=\u0416\r\n"));
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"n", u"\u4e2d", u"C:\\Wide.ini"));
    EXPECT_EQ(Contents(u"C:\\Wide.ini"), Utf16File(u"[S]\r\nk=\u0416\r\nn=\u4e2d\r\n"));
    EXPECT_EQ(Read(u"S", u"n", u"C:\\Wide.ini"), u"\u4e2d");

    // A bare name is in the Windows folder.
    CreateDirectoryW(u"C:\\WINDOWS", nullptr);
    // A name without a folder is written into C:\Windows; reading it back under different case
    // shows the file name matches regardless of case.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"bare.ini"));
    EXPECT_EQ(Contents(u"C:\\Windows\\Bare.ini"), "[S]\r\nk=v\r\n");

    // Cleared so that each error code checked below can only come from the failing writes.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\No Folder\\x.ini"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // A '|' in the name fails with ERROR_INVALID_NAME instead of a path error.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\bad|name.ini"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
}

TEST_F(ProgramFilesTest, AProfileOfGarbageOrWithoutLineEndsReadsWithoutHarm) {
    std::string garbage;
    // Fills 4096 bytes from a fixed formula, so the content is the same on every run.
    for (int i = 0; i < 4096; ++i) garbage += char((i * 151 + 7) & 0xFF);
    Plant(u"C:\\Garbage.ini", garbage);
    // "k=v" follows "]" on the same line, so it is not a key line, and the 70000 bytes with no
    // line end must still be read without harm.
    Plant(u"C:\\OneLine.ini", "[S]k=v" + std::string(70000, 'x'));
    // 17 bytes: the two-byte mark, seven UTF-16 units with a bare '\n' line end, and one trailing
    // byte that makes no unit; "v" is still read, so the stray byte is ignored.
    Plant(u"C:\\Odd.ini", std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0v\0\x41", 17));  // UTF-16 with an odd byte at the end
    EXPECT_EQ(Read(u"S", u"k", u"C:\\Garbage.ini"), u"dflt");
    EXPECT_EQ(Read(u"S", u"k", u"C:\\OneLine.ini"), u"dflt");
    EXPECT_EQ(Read(u"S", u"k", u"C:\\Odd.ini"), u"v");
    WCHAR names[8];
    // Returns 2, the name "S" and its NUL, since text after "]" does not belong to the name.
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"", names, 8, u"C:\\OneLine.ini"), 2u);  // what follows "]" is no name
    EXPECT_EQ(std::u16string(names, 3), std::u16string(u"S\0\0", 3));
}

TEST_F(ProgramFilesTest, RunTimeLibraryFilesTranslateLineEndsInTextModeOnly) {
    CreateDirectoryW(u"C:\\Data", nullptr);
    // A mode without "b" is text mode, so each '\n' written becomes "\r\n" on disk.
    FILE* out = _wfopen(u"C:\\Data\\Log.txt", u"w");
    ASSERT_NE(out, nullptr);
    fputs("first\n", out);
    fprintf(out, "%s %d\n", "second", 2);
    // "first\n" and "second 2\n" are 15 characters; the two added CRs make 17 bytes, which ftell
    // reports.
    EXPECT_EQ(ftell(out), 17);  // the bytes of the file, CRs counted
    fclose(out);
    // The file is read back under a path of different case, so run-time library names also match
    // regardless of case.
    EXPECT_EQ(Contents(u"C:\\data\\log.txt"), "first\r\nsecond 2\r\n");

    // Appending in text mode: the lone '\r' is written unchanged and only '\n' gains a CR.
    out = fopen("c:\\DATA\\log.txt", "a");
    fputs("lone\rCR\n", out);
    fclose(out);
    // Byte 0x1A follows the first line, with more bytes after it.
    Plant(u"C:\\Data\\Tail.txt", std::string("x\r\n\x1Ahidden"));

    // Text mode turns each "\r\n" back into '\n', while ftell counts disk bytes: 7 after
    // "first\r\n".
    FILE* in = fopen("C:\\Data\\Log.txt", "rt");
    ASSERT_NE(in, nullptr);
    char line[32];
    ASSERT_NE(fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "first\n");
    EXPECT_EQ(ftell(in), 7);
    fgets(line, sizeof line, in);
    EXPECT_STREQ(line, "second 2\n");
    fgets(line, sizeof line, in);
    // A CR not followed by LF is kept in the text.
    EXPECT_STREQ(line, "lone\rCR\n");
    EXPECT_EQ(fgets(line, sizeof line, in), nullptr);
    EXPECT_TRUE(feof(in));
    // Seeking to the disk offset that ftell reported resumes at the start of the second line.
    ASSERT_EQ(fseek(in, 7, SEEK_SET), 0);
    fgets(line, sizeof line, in);
    EXPECT_STREQ(line, "second 2\n");
    // rewind clears the end-of-file flag set by the failed read.
    rewind(in);
    EXPECT_FALSE(feof(in));
    // Zero-filled so that the 7 bytes read leave a terminator for std::string.
    char raw[8] = {};
    fclose(in);
    in = fopen("C:\\Data\\Log.txt", "rb");
    // Binary mode returns the raw bytes, CR included.
    EXPECT_EQ(fread(raw, 1, 7, in), 7u);
    EXPECT_EQ(std::string(raw), "first\r\n");
    fclose(in);

    in = _wfopen(u"C:\\Data\\Tail.txt", u"r");  // Ctrl-Z ends the text
    // In text mode reading stops at 0x1A, so the bytes after it are never returned.
    fgets(line, sizeof line, in);
    EXPECT_STREQ(line, "x\n");
    EXPECT_EQ(fgets(line, sizeof line, in), nullptr);
    fclose(in);

    // Each failing open with the errno it leaves: a missing file or folder gives ENOENT, a folder
    // opened as a file EACCES, and a '?' in the name, an unknown mode or an empty name EINVAL.
    struct Bad {
        const char* name;
        const char* mode;
        int error;
    } bad[] = {
        {"C:\\Data\\Missing.txt", "r", ENOENT}, {"C:\\No\\x.txt", "w", ENOENT}, {"C:\\Data", "r", EACCES},
        {"C:\\Data\\a?b.txt", "w", EINVAL},    {"C:\\Data\\x.txt", "q", EINVAL}, {"", "r", EINVAL},
    };
    for (const Bad& b : bad) {
        // Reset before each call so the check sees only that call's errno.
        errno = 0;
        EXPECT_EQ(fopen(b.name, b.mode), nullptr) << b.name;
        EXPECT_EQ(errno, b.error) << b.name;
    }
}

TEST(PathHelpers, SplitAndJoinWindowsPaths) {
    struct Case {
        const char16_t* path;
        const char16_t* fileName;
        const char16_t* removed;  // after PathRemoveFileSpec, null when it does not cut
    } cases[] = {
        {u"C:\\Program Files\\Mixer\\KestruneMixer.exe", u"KestruneMixer.exe", u"C:\\Program Files\\Mixer"},
        {u"C:\\a\\b\\", u"b\\", u"C:\\a\\b"},
        {u"C:\\a", u"a", u"C:\\"},
        {u"C:\\", u"C:\\", nullptr},
        {u"C:x.ini", u"x.ini", u"C:"},
        {u"x.ini", u"x.ini", u""},
        {u"a/b", u"b", u"a"},
    };
    for (const Case& c : cases) {
        // The result points into the same string after the last separator that is not at the end,
        // e.g. "b\" for "C:\a\b\" and the whole "C:\" for a root; '/' counts as a separator.
        EXPECT_EQ(std::u16string(PathFindFileNameW(c.path)), c.fileName) << pf::ToU8(c.path);
        WCHAR path[MAX_PATH];
        // copy does not write a terminator, hence the NUL stored by hand.
        std::u16string(c.path).copy(path, MAX_PATH);
        path[std::u16string(c.path).size()] = 0;
        // The return tells whether the path changed: the root "C:\" stays and reports false, while
        // "C:\a" keeps the root's backslash.
        EXPECT_EQ(PathRemoveFileSpecW(path), c.removed != nullptr) << pf::ToU8(c.path);
        EXPECT_EQ(std::u16string(path), c.removed ? c.removed : c.path) << pf::ToU8(c.path);
    }
    char narrow[MAX_PATH] = "C:\\Program Files\\";
    // The leading backslashes of the added part are dropped and the existing trailing one is
    // reused, so exactly one separator joins the parts.
    EXPECT_TRUE(PathAppendA(narrow, "\\\\Mixer"));
    EXPECT_TRUE(PathAppendA(narrow, "English.lng"));
    EXPECT_STREQ(narrow, "C:\\Program Files\\Mixer\\English.lng");
    EXPECT_STREQ(PathFindFileNameA(narrow), "English.lng");
    // The 34-character path plus a separator and 250 characters exceeds MAX_PATH, so PathAppendA
    // fails and leaves the buffer as it was.
    const std::string longName(250, 'n');
    EXPECT_FALSE(PathAppendA(narrow, longName.c_str()));
    EXPECT_STREQ(narrow, "C:\\Program Files\\Mixer\\English.lng");
}

// Checks against the drive itself: case is ignored, a root counts as existing, and a missing name
// or a null path gives false.
TEST_F(ProgramFilesTest, PathFileExistsLooksAtTheDrive) {
    Plant(u"C:\\Here.txt", "x");
    EXPECT_TRUE(PathFileExistsW(u"c:\\HERE.TXT"));
    EXPECT_TRUE(PathFileExistsA("C:\\"));
    EXPECT_FALSE(PathFileExistsW(u"C:\\There.txt"));
    EXPECT_FALSE(PathFileExistsW(nullptr));
}

}  // namespace
