// The framework's colour and file dialogs answered by a person: what was chosen comes back through
// the objects (GetColor, GetPathName and its parts), the filter given in the framework's "|" form.
#include "afxdlgs.h"
#include "dlgs.h"
#include "ui_fixture.h"

namespace mfcuitest {
namespace {

// Runs CColorDialog and CFileDialog through DoModal while a callback given to WhenModal acts on
// the open dialog, clicking items and injecting keys. Settle handles the queued input as the modal
// loop would, so fields can be read right after a click. The colour test checks that a starting
// colour sets CC_RGBINIT and that the colour returned is the one the dialog showed. The file test
// creates a folder and a file, then checks the listed type, the chosen path with its parts, and a
// save under a default name.
class CommonDialogsTest : public UiTest {
protected:
    // Handles what is queued through the dialog's keyboard interface, as its modal loop would.
    static void Settle(HWND dialog) {
        MSG msg;
        // Stops as soon as the queue is empty or the dialog has gone, so it never waits for input.
        while (::IsWindow(dialog) && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A message the dialog's keyboard handling took is not translated or dispatched again.
            if (::IsDialogMessage(dialog, &msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    static CString Text(HWND hWnd) {
        TCHAR text[256] = {};
        ::GetWindowText(hWnd, text, 256);
        return text;
    }
};

TEST_F(CommonDialogsTest, TheColourDialogGivesTheColourPicked) {
    CColorDialog dialog(RGB(10, 20, 30));
    EXPECT_TRUE(dialog.m_cc.Flags & CC_RGBINIT);
    EXPECT_EQ(dialog.m_cc.lpCustColors, CColorDialog::GetSavedCustomColors());
    dialog.m_cc.Flags |= CC_FULLOPEN;
    UINT initialRed = 0, red = 0, green = 0, blue = 0;
    WhenModal([&](HWND hWnd, pf::user::ModalKind kind) {
        EXPECT_EQ(kind, pf::user::ModalKind::Color);
        initialRed = ::GetDlgItemInt(hWnd, COLOR_RED, nullptr, FALSE);
        ClickItem(hWnd, 0x1000 + 12);  // a basic colour
        Settle(hWnd);
        red = ::GetDlgItemInt(hWnd, COLOR_RED, nullptr, FALSE);
        green = ::GetDlgItemInt(hWnd, COLOR_GREEN, nullptr, FALSE);
        blue = ::GetDlgItemInt(hWnd, COLOR_BLUE, nullptr, FALSE);
        ClickItem(hWnd, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The red field shows 10 because CC_RGBINIT made RGB(10, 20, 30) the starting colour.
    EXPECT_EQ(initialRed, 10u);
    // The colour returned matches the three fields read after the click, and it differs from the
    // starting colour.
    EXPECT_EQ(dialog.GetColor(), RGB(red, green, blue));
    EXPECT_NE(dialog.GetColor(), RGB(10, 20, 30));

    // A new callback for the next dialog, where Escape cancels it.
    WhenModal([](HWND, pf::user::ModalKind) { pf::user::InjectKeyPress(VK_ESCAPE); });
    CColorDialog plain;
    EXPECT_FALSE(plain.m_cc.Flags & CC_RGBINIT);
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
}

TEST_F(CommonDialogsTest, TheFileDialogTakesTheFrameworksFilterAndGivesThePathsParts) {
    ASSERT_TRUE(::CreateDirectoryW(u"C:\\Settings", nullptr));
    HANDLE file = ::CreateFileW(u"C:\\Settings\\live.kms", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
    // The filter puts "|" between the name and the pattern and ends in "||". Its name is what the
    // type box is expected to list first.
    CFileDialog dialog(TRUE, _T("kms"), nullptr, 0, _T("QVK7Mixer Mixer Settings(*.kms)|*.kms||"));
    dialog.m_ofn.lpstrInitialDir = _T("C:\\Settings");
    CString type, listed;
    WhenModal([&](HWND hWnd, pf::user::ModalKind kind) {
        EXPECT_EQ(kind, pf::user::ModalKind::File);
        TCHAR text[128] = {};
        ::SendDlgItemMessage(hWnd, cmb1, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
        type = text;
        ::SendDlgItemMessage(hWnd, lst1, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
        listed = text;
        ClickItem(hWnd, edt1);
        for (UINT vk : {'L', 'I', 'V', 'E'}) pf::user::InjectKeyPress(vk);
        pf::user::InjectKeyPress(VK_RETURN);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(type, _T("QVK7Mixer Mixer Settings(*.kms)"));
    EXPECT_EQ(listed, _T("[..]"));
    EXPECT_EQ(dialog.GetPathName(), _T("C:\\Settings\\live.kms"));
    EXPECT_EQ(dialog.GetFileName(), _T("live.kms"));
    // The extension comes back without its dot, and the title without its extension.
    EXPECT_EQ(dialog.GetFileExt(), _T("kms"));
    EXPECT_EQ(dialog.GetFileTitle(), _T("live"));

    CFileDialog save(FALSE, _T("kms"), _T("fresh"), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, _T("Settings|*.kms||"));
    save.m_ofn.lpstrInitialDir = _T("C:\\Settings");
    WhenModal([](HWND, pf::user::ModalKind) { pf::user::InjectKeyPress(VK_RETURN); });  // the name given
    ASSERT_EQ(save.DoModal(), IDOK);
    // The given name, fresh, gets the default extension kms in the initial folder.
    EXPECT_EQ(save.GetPathName(), _T("C:\\Settings\\fresh.kms"));
}

}  // namespace
}  // namespace mfcuitest
