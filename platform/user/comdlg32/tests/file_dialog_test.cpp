// The file dialogs over the machine's files, worked as a person works them: folders entered by a
// double click, names typed with the default extension added, the checks that ask through a
// message box inside the dialog; the buffer and record faults Windows reports.
#include <vector>

#include "comdlg_fixture.h"
#include "winbase.h"

namespace comdlgtest {
namespace {

// Filter pairs of a description and a pattern, each ended by a NUL; the literal's own terminator
// adds the second NUL that ends the list. nFilterIndex counts pairs from 1, so 1 picks "*.kms" and
// 2 picks "*.*".
const char16_t kFilter[] = u"Mixer Settings(*.kms)\0*.kms\0All files\0*.*\0";

// Each test fills `ofn` in SetUp and installs a modal hook that works the dialog once it is up. It
// then calls the dialog function and checks what the hook saw and what the record holds.
class FileDialogTest : public ComdlgTest {
protected:
    void SetUp() override {
        ComdlgTest::SetUp();
        // CREATE_NEW fails on a file that already exists, so these asserts stop a test that would
        // start over files left behind.
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Settings", nullptr));
        ASSERT_TRUE(CreateDirectoryW(u"C:\\Settings\\Sub", nullptr));
        for (const char16_t* name : {u"C:\\Settings\\a.kms", u"C:\\Settings\\notes.txt", u"C:\\Settings\\Sub\\c.kms"}) {
            HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            CloseHandle(h);
        }
        // The current directory starts at the root, so a test can tell whether the dialog moved it
        // to the chosen file's folder.
        SetCurrentDirectoryW(u"C:\\");
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = kFilter;
        ofn.nFilterIndex = 1;
        // nMaxFile and nMaxFileTitle give the output buffers' sizes in characters and must match
        // the arrays declared below.
        ofn.lpstrFile = file;
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = 64;
        // The dialog opens in C:\Settings, and a name typed without an extension gets ".kms" from
        // lpstrDefExt.
        ofn.lpstrInitialDir = u"C:\\Settings";
        ofn.lpstrDefExt = u"kms";
    }

    // The file list's entries from top to bottom, as the dialog shows them: folders in brackets,
    // files by name.
    static std::vector<std::u16string> Items(HWND dialog) {
        HWND list = GetDlgItem(dialog, lst1);
        std::vector<std::u16string> out;
        for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
            WCHAR text[MAX_PATH] = {};
            SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            out.push_back(text);
        }
        return out;
    }
    static void DoubleClickItem(HWND dialog, int index) {
        HWND list = GetDlgItem(dialog, lst1);
        RECT r{};
        // LB_GETITEMRECT gives the item in the list's client coordinates. MapWindowPoints treats
        // the RECT as two POINTs and turns both corners into screen coordinates (nullptr is the
        // desktop), which InjectClick takes.
        SendMessageW(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
        MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        // Two clicks at one spot, one after the other, reach the list as a double click, which
        // enters a folder.
        pf::user::InjectClick(x, y, VK_LBUTTON);
        pf::user::InjectClick(x, y, VK_LBUTTON);
    }
    // The name edit emptied and `name` typed into it, then Enter.
    static void TypeName(HWND dialog, const std::u16string& name) {
        // The click gives the edit the focus so the keys reach it. END and then twelve backspaces
        // remove at most twelve characters, so the edit must hold no longer text beforehand.
        Click(GetDlgItem(dialog, edt1));
        pf::user::InjectKeyPress(VK_END);
        for (int i = 0; i < 12; ++i) pf::user::InjectKeyPress(VK_BACK);
        Type(name);
        pf::user::InjectKeyPress(VK_RETURN);
    }

    WCHAR file[MAX_PATH] = {};
    WCHAR title[64] = {};
    OPENFILENAMEW ofn{};
};

TEST_F(FileDialogTest, APersonEntersAFolderAndTypesANameWithoutItsExtension) {
    // OFN_HIDEREADONLY hides the read-only check box chx1, which readOnlyShown records.
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    struct Seen {
        pf::user::ModalKind kind = pf::user::ModalKind::Dialog;
        BOOL ownerEnabled = TRUE;
        std::vector<std::u16string> first, inside;
        std::u16string folder;
        bool readOnlyShown = true;
    } seen;
    // The hook runs once, on the dialog's thread, after the dialog is up; what it stores is
    // checked after GetOpenFileNameW returns.
    pf::user::SetModalHook([&](HWND dialog, pf::user::ModalKind kind) {
        seen.kind = kind;
        seen.ownerEnabled = IsWindowEnabled(owner);
        seen.first = Items(dialog);
        seen.readOnlyShown = IsWindowVisible(GetDlgItem(dialog, chx1));
        DoubleClickItem(dialog, 1);  // "[Sub]"
        // Settle lets the double click reach the dialog, so the folder has changed before stc1 and
        // the list are read.
        Settle(dialog);
        seen.folder = TextOf(GetDlgItem(dialog, stc1));
        seen.inside = Items(dialog);
        // "c" has no extension, so lpstrDefExt makes it C:\Settings\Sub\c.kms, which exists and so
        // passes OFN_FILEMUSTEXIST.
        TypeName(dialog, u"c");
    });
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(seen.kind, pf::user::ModalKind::File);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_EQ(seen.first, (std::vector<std::u16string>{u"[..]", u"[Sub]", u"a.kms"}));  // only the chosen type
    EXPECT_FALSE(seen.readOnlyShown);
    EXPECT_EQ(seen.folder, u"C:\\Settings\\Sub");
    EXPECT_EQ(seen.inside, (std::vector<std::u16string>{u"[..]", u"c.kms"}));
    EXPECT_EQ(std::u16string(file), u"C:\\Settings\\Sub\\c.kms");
    // Both offsets index into `file`. "C:\Settings\Sub\" is 16 characters, so the name starts at
    // 16; "c." fills 16 and 17, so the extension starts at 18.
    EXPECT_EQ(ofn.nFileOffset, 16);
    EXPECT_EQ(ofn.nFileExtension, 18);
    EXPECT_EQ(std::u16string(title), u"c.kms");
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    // The extension matches lpstrDefExt, so OFN_EXTENSIONDIFFERENT stays clear.
    EXPECT_FALSE(ofn.Flags & OFN_EXTENSIONDIFFERENT);
    WCHAR current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    EXPECT_EQ(std::u16string(current), u"C:\\Settings\\Sub");  // the pick changed it
    // The owner that was disabled while the dialog ran is enabled again once it ends.
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(FileDialogTest, SavingOverAnExistingFileAsksFirst) {
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    std::vector<std::u16string> boxes;
    // The hook is called a second time, from inside the dialog, for the overwrite question. That
    // call answers and returns while the first call is still running.
    pf::user::SetModalHook([&](HWND window, pf::user::ModalKind kind) {
        if (kind == pf::user::ModalKind::MessageBox) {
            // 0xFFFF is the id of the box's text control.
            boxes.push_back(TextOf(GetDlgItem(window, 0xFFFF)));
            Click(GetDlgItem(window, IDNO));  // keep the file
            return;
        }
        // "a" becomes a.kms, which exists, so OFN_OVERWRITEPROMPT asks. After No the dialog stays
        // open; "fresh" names no file, so it ends the dialog without a question.
        TypeName(window, u"a");
        Settle(window);  // the question comes and is answered inside
        TypeName(window, u"fresh");
    });
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], u"C:\\Settings\\a.kms already exists.\nDo you want to replace it?");
    EXPECT_EQ(std::u16string(file), u"C:\\Settings\\fresh.kms");
    WCHAR current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    EXPECT_EQ(std::u16string(current), u"C:\\");  // OFN_NOCHANGEDIR
}

TEST_F(FileDialogTest, FaultsEndAsWindowsEndsThem) {
    // A file that must exist and does not: the dialog says so and stays; Esc then cancels.
    ofn.Flags = OFN_FILEMUSTEXIST;
    std::vector<std::u16string> boxes;
    pf::user::SetModalHook([&](HWND window, pf::user::ModalKind kind) {
        if (kind == pf::user::ModalKind::MessageBox) {
            boxes.push_back(TextOf(GetDlgItem(window, 0xFFFF)));
            // Enter takes the box's default button, which closes it.
            pf::user::InjectKeyPress(VK_RETURN);
            return;
        }
        TypeName(window, u"missing");
        Settle(window);
        // Esc cancels. A cancel returns FALSE with an extended error of 0, unlike the faults
        // below.
        pf::user::InjectKeyPress(VK_ESCAPE);
    });
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], u"missing.kms\nFile not found.\nCheck the file name and try again.");

    // A buffer too short for the path: the size needed in its first character.
    ofn.nMaxFile = 8;
    // The name exists; its full path "C:\Settings\a.kms" is 17 characters plus a NUL, more than
    // the 8 the buffer allows.
    pf::user::SetModalHook([&](HWND window, pf::user::ModalKind) { TypeName(window, u"a.kms"); });
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    // sizeof counts the literal's terminator, so 18 is expected: the characters needed, NUL
    // included.
    EXPECT_EQ(WORD(file[0]), sizeof(u"C:\\Settings\\a.kms") / sizeof(char16_t));

    // Records Windows refuses before any dialog.
    pf::user::SetModalHook([](HWND, pf::user::ModalKind) { ADD_FAILURE() << "no dialog expected"; });
    // The copies carry everything set above, nMaxFile of 8 included. They are refused before any
    // dialog is made, so the hook must never run.
    OPENFILENAMEW wrongSize = ofn;
    wrongSize.lStructSize = 76;  // the 32-bit record's size
    OPENFILENAMEW noBuffer = ofn;
    noBuffer.lpstrFile = nullptr;
    // Each case pairs the record given to GetSaveFileNameW with the error CommDlgExtendedError
    // must then report; a null record is refused like a wrong size.
    struct Case {
        const char* name;
        OPENFILENAMEW* record;
        DWORD error;
    } cases[] = {{"another size", &wrongSize, CDERR_STRUCTSIZE}, {"no file buffer", &noBuffer, CDERR_INITIALIZATION},
                 {"no record", nullptr, CDERR_STRUCTSIZE}};
    for (const Case& c : cases) {
        // Any failure inside the loop is labelled with the case's name.
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(GetSaveFileNameW(c.record));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
}

}  // namespace
}  // namespace comdlgtest
