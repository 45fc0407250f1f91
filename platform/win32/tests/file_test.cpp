// The C: drive: paths made full as Windows makes them, files read and written through handles,
// share modes, attributes, finding files; memory blocks of GlobalAlloc.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pf/drive.h"
#include "pf/machine.h"
#include "windows.h"

namespace {

// Relative paths and drive-relative paths such as "C:y.ini" resolve against "C:\Cur\Dir". The full
// path is compared only for cases that expect success.
TEST(WindowsPaths, AreMadeFullAsWindowsMakesThem) {
    struct Case {
        const char16_t* path;
        DWORD error;
        const char16_t* full;
    } cases[] = {
        {u"C:\\A\\b.txt", ERROR_SUCCESS, u"C:\\A\\b.txt"},
        {u"c:/A//b.txt", ERROR_SUCCESS, u"C:\\A\\b.txt"},
        {u"\\x\\y", ERROR_SUCCESS, u"C:\\x\\y"},
        {u"y.ini", ERROR_SUCCESS, u"C:\\Cur\\Dir\\y.ini"},
        {u"C:y.ini", ERROR_SUCCESS, u"C:\\Cur\\Dir\\y.ini"},
        {u"..\\..\\..\\..\\etc\\passwd", ERROR_SUCCESS, u"C:\\etc\\passwd"},  // ".." stops at the root
        {u"C:\\a\\.\\b. \\c..", ERROR_SUCCESS, u"C:\\a\\b\\c"},
        {u"C:\\", ERROR_SUCCESS, u"C:\\"},
        {u"", ERROR_PATH_NOT_FOUND, nullptr},
        {u"D:\\x", ERROR_PATH_NOT_FOUND, nullptr},
        {u"\\\\server\\share\\x", ERROR_PATH_NOT_FOUND, nullptr},
        {u"C:\\a<b", ERROR_INVALID_NAME, nullptr},
        {u"C:\\a|b\\c", ERROR_INVALID_NAME, nullptr},
        {u"C:\\a\\*.txt", ERROR_INVALID_NAME, nullptr},
        {u"C:\\a\x01", ERROR_INVALID_NAME, nullptr},
    };
    for (const Case& c : cases) {
        std::u16string full;
        EXPECT_EQ(pf::FullWindowsPath(c.path, u"C:\\Cur\\Dir", &full), c.error) << pf::ToU8(c.path);
        if (c.full) {
            EXPECT_EQ(full, c.full) << pf::ToU8(c.path);
        }
    }
    std::u16string full;
    // The trailing true lets wildcards through, so the path that the table refuses with
    // ERROR_INVALID_NAME resolves here.
    EXPECT_EQ(pf::FullWindowsPath(u"C:\\a\\*.txt", u"C:\\", &full, true), DWORD(ERROR_SUCCESS));
    // "C:\" plus 300 letters makes 303 characters, which is refused as too long rather than as a
    // bad name.
    EXPECT_EQ(pf::FullWindowsPath(u"C:\\" + std::u16string(300, u'a'), u"C:\\", &full), DWORD(ERROR_FILENAME_EXCED_RANGE));
}

class DriveTest : public testing::Test {
protected:
    // No security attributes and no template file are passed. On failure the result is
    // INVALID_HANDLE_VALUE and the reason is in GetLastError.
    static HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition) {
        return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // A single ReadFile of at most 256 bytes is enough for these small files. "(none)" tells a
    // failed open apart from an empty file.
    static std::string ReadAll(const char16_t* path) {
        HANDLE file = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE) return "(none)";
        char buffer[256];
        DWORD n = 0;
        ReadFile(file, buffer, sizeof buffer, &n, nullptr);
        CloseHandle(file);
        return std::string(buffer, n);
    }
    // Each test gets its own machine, whose C: drive is a folder on the host (DriveFolder).
    pf::Machine machine{{}};
};

TEST_F(DriveTest, FilesAreWrittenAndReadWhateverTheCaseOfTheirNames) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Program Files\\Pf", nullptr));
    HANDLE file = Open(u"C:\\Program Files\\Pf\\Data.txt", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(file, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(GetFileSize(file, nullptr), 11u);
    EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
    // This overwrites bytes 6 to 10 in place, so the file stays 11 bytes long and reads "hello
    // WORLD".
    WriteFile(file, "WORLD", 5, &n, nullptr);
    // From position 11, moving back 20 would reach -9, so the position is refused and left
    // unchanged.
    EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    char byte;
    EXPECT_FALSE(ReadFile(file, &byte, 1, &n, nullptr));  // opened for writing only
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(file);

    EXPECT_EQ(ReadAll(u"c:\\PROGRAM FILES\\pf\\data.TXT"), "hello WORLD");
    // The host file keeps the spelling it was created with, even though the lookups above ignore
    // case.
    EXPECT_TRUE(std::filesystem::exists(machine.DriveFolder() / "Program Files" / "Pf" / "Data.txt"));
    EXPECT_EQ(Open(u"C:\\Program Files\\Pf\\Data.txt", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    // CREATE_ALWAYS on an existing file truncates it and succeeds. ERROR_ALREADY_EXISTS is set
    // only as a note, which is why the size below is 0.
    file = Open(u"C:\\Program Files\\Pf\\data.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileSize(file, nullptr), 0u);
    CloseHandle(file);

    EXPECT_EQ(GetFileAttributesW(u"C:\\Program Files\\Pf"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // A newly created file carries FILE_ATTRIBUTE_ARCHIVE and nothing else.
    EXPECT_EQ(GetFileAttributesW(u"C:\\Program Files\\Pf\\Data.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(DeleteFileW(u"C:\\Program Files\\Pf\\DATA.txt"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Program Files\\Pf\\Data.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileW(u"C:\\Program Files\\Pf\\Data.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// The writer holds write access and shares only reading. A later open must allow the writer's
// writing, and it may ask only for access the writer shares.
TEST_F(DriveTest, ShareModesAreEnforcedBetweenOpens) {
    HANDLE writer = Open(u"C:\\shared.txt", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    struct Case {
        DWORD access, share;
        bool opens;
    } cases[] = {{GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
                 {GENERIC_READ, FILE_SHARE_READ, false},  // the writer writes
                 {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false}};  // the writer shares reading only
    for (const Case& c : cases) {
        HANDLE other = Open(u"C:\\SHARED.txt", c.access, c.share, OPEN_EXISTING);
        EXPECT_EQ(other != INVALID_HANDLE_VALUE, c.opens) << c.access << " " << c.share;
        if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
        else EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    }
    // Deleting is a sharing violation while any handle is open. Once the writer closes, the same
    // delete succeeds.
    EXPECT_FALSE(DeleteFileW(u"C:\\shared.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(writer);
    EXPECT_TRUE(DeleteFileW(u"C:\\shared.txt"));
}

TEST_F(DriveTest, BadNamesFailWithWindowsErrorsAndNothingLeavesTheDrive) {
    const auto outside = machine.DriveFolder().parent_path() / "escaped.txt";
    // ".." above the root stops at C:\, so the file lands at the drive's root instead of beside
    // the drive folder.
    HANDLE file = Open(u"C:\\..\\..\\escaped.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(machine.DriveFolder() / "escaped.txt"));
    struct Case {
        const char16_t* path;
        DWORD error;
    } cases[] = {{u"C:\\a?b.txt", ERROR_INVALID_NAME}, {u"C:\\x\"y", ERROR_INVALID_NAME},
                 {u"C:\\No Folder\\x.txt", ERROR_PATH_NOT_FOUND}, {u"E:\\x.txt", ERROR_PATH_NOT_FOUND},
                 {u"C:\\WINDOWS", ERROR_ACCESS_DENIED}, {u"C:\\missing.txt", ERROR_FILE_NOT_FOUND}};
    for (const Case& c : cases) {
        // Each path fails with its own Windows error. "C:\WINDOWS" exists but is a folder, so
        // opening it as a file is denied.
        EXPECT_EQ(Open(c.path, GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE) << pf::ToU8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << pf::ToU8(c.path);
    }
}

TEST_F(DriveTest, FindFirstFileListsMatchingNames) {
    for (const char16_t* name : {u"C:\\Lang\\German.lng", u"C:\\Lang\\english.LNG", u"C:\\Lang\\readme.txt"}) {
        // This runs on every pass. Only the first call creates the folder; the later ones fail
        // harmlessly because the folder already exists.
        CreateDirectoryW(u"C:\\Lang", nullptr);
        CloseHandle(Open(name, GENERIC_WRITE, 0, CREATE_ALWAYS));
    }
    WIN32_FIND_DATAW data;
    // The pattern and the names match without regard to case, and readme.txt is left out.
    HANDLE find = FindFirstFileW(u"c:\\lang\\*.lng", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::u16string> names{data.cFileName};
    while (FindNextFileW(find, &data)) names.push_back(data.cFileName);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    // The expected order ignores case (english before German), not creation order, since
    // German.lng was created first.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"english.LNG", u"German.lng"}));
    EXPECT_EQ(FindFirstFileW(u"C:\\Lang\\*.wav", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    WCHAR folder[MAX_PATH];
    // On success the count excludes the terminator: "C:\WINDOWS" is 10 characters.
    EXPECT_EQ(GetWindowsDirectoryW(folder, MAX_PATH), 10u);
    EXPECT_EQ(std::u16string(folder), u"C:\\WINDOWS");
    EXPECT_EQ(GetSystemDirectoryW(folder, 5), 20u);  // the size it needs, terminator included
}

TEST_F(DriveTest, GlobalBlocksLockAndFree) {
    // GMEM_ZEROINIT makes every one of the 78 bytes zero, which the check of the last byte relies
    // on.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 78);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 78u);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[77], 0);
    EXPECT_NE(static_cast<void*>(bytes), block);  // a moveable block's handle is not its address
    // FALSE with NO_ERROR means the lock count reached zero; it is not a failure.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    EXPECT_EQ(GlobalFree(block), nullptr);
    // LPTR gives a fixed, zeroed block, whose handle is its own address, so LocalLock returns it
    // unchanged.
    HLOCAL fixed = LocalAlloc(LPTR, 8);
    EXPECT_EQ(LocalLock(fixed), fixed);
    EXPECT_EQ(LocalFree(fixed), nullptr);
}

}  // namespace
