// The colour-scheme editor driven as a person drives it: its template, its layout, every preset,
// saving with the overwrite question, renaming and deleting stored sets, the own frame's close
// button, and stored values and names that it must refuse or read back.
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CoolColorDialog.h"
#include "pf/user_modal.h"
#include "shlwapi.h"
#include "ui_fixture.h"

namespace {

using namespace skintest;

// Registry key under HKEY_CURRENT_USER that holds the user's saved sets. Each set is one value
// whose name is the set's name and whose data is the set's raw bytes. The tests write and read it
// directly.
constexpr const WCHAR* kUserSets = u"Software\\Quorvane Electronic GmbH\\Zava Vuvedu\\User sets";
// Key for the per-program default set. The value is named after the executable's file name (see
// the `program` string in the refusal test). A well-formed value there replaces the built-in "-
// Default -" row.
constexpr const WCHAR* kDefaultSets = u"Software\\Quorvane Electronic GmbH\\Zava Vuvedu\\Default sets";

// Creates the key if it is missing and writes one value of any type and size, so the tests can
// also store malformed data. An ASSERT failure returns from this void function at once, so a
// failed create never reaches the write.
void Put(const WCHAR* key, const std::u16string& name, DWORD type, const void* data, DWORD cb) {
    HKEY h = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // `cb` is passed as given, not derived from `type`, so a zero-length or oversized value can be
    // stored on purpose.
    ASSERT_EQ(::RegSetValueExW(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), cb), ERROR_SUCCESS);
    ::RegCloseKey(h);
}
// Writes exactly 24 bytes, the size of five COLORREF colours plus one DWORD style (6 x 4). This is
// the size the editor accepts as one set.
void PutSet(const std::u16string& name, const CoolColorSet& set) { Put(kUserSets, name, REG_BINARY, &set, 24); }

// The stored bytes of a value, or nothing.
std::vector<BYTE> Stored(const std::u16string& name, const WCHAR* key = kUserSets) {
    // Returns an empty vector both when the key is missing and when the value is missing. A value
    // stored with zero bytes also comes back empty, so `empty()` means "nothing readable here".
    HKEY h = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return {};
    // 8192 bytes is more than the largest value the tests write (4096), so the query does not fail
    // for lack of room.
    std::vector<BYTE> data(8192);
    DWORD cb = DWORD(data.size()), type = 0;
    // On success `cb` is overwritten with the number of bytes actually stored.
    const LSTATUS status = ::RegQueryValueExW(h, name.c_str(), nullptr, &type, data.data(), &cb);
    ::RegCloseKey(h);
    if (status != ERROR_SUCCESS) return {};
    // Trims the buffer to the stored size. A 23-byte value therefore yields a 23-element vector,
    // which is what the rename test checks.
    data.resize(cb);
    return data;
}
// The first 24 bytes of a set, in the same form `Stored` returns, so the two can be compared with
// `EXPECT_EQ`.
std::vector<BYTE> Bytes(const CoolColorSet& set) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&set);
    return std::vector<BYTE>(p, p + 24);
}
// Lists the value names under the user-sets key in enumeration order. Returns no names when the
// key does not exist yet, as before any save.
std::vector<std::u16string> StoredNames() {
    std::vector<std::u16string> names;
    HKEY h = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUserSets, 0, KEY_READ, &h) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        // 400 characters leaves room for the 300-character name typed in the save test and for the
        // 259 characters that are kept of it.
        WCHAR name[400];
        DWORD chars = 400;
        // Stops on the first failure, which is normally ERROR_NO_MORE_ITEMS after the last value.
        // It would also stop early on a name longer than the buffer.
        if (::RegEnumValueW(h, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // On return `chars` holds the name's length without the terminator, so the string is built
        // to exactly that length.
        names.emplace_back(name, chars);
    }
    ::RegCloseKey(h);
    return names;
}

// Compares raw bytes, including the style word, so two sets match only if all five colours and
// every style bit agree.
bool SameSet(const CoolColorSet& a, const CoolColorSet& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A skinned owner: answers the palette and style questions as a skinned main window does.
class SkinnedOwner : public CWnd, public CCoolAddOn {
public:
    // Offers only messages in the skin range to the add-on. When `HandleSkinMessage` handles one,
    // its result is returned. Everything else, including skin messages it declines, goes to the
    // normal CWnd handling. This lets the editor query this owner's colours and style exactly as
    // set in SetUp.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        // The range test relies on the skin messages being numbered contiguously from
        // WM_COOL_SETCOLOR to WM_COOL_GETLAYOUT.
        if (message >= WM_COOL_SETCOLOR && message <= WM_COOL_GETLAYOUT &&
            HandleSkinMessage(message, wParam, lParam, &result))
            return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Fixture that runs the colour editor modally against a skinned owner. The test scripts each modal
// loop in turn and injects real mouse and keyboard input at screen positions.
class EditorTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The palette and style are set before the window is created. The opening test expects
        // these exact values to appear in the editor, not the default preset's.
        owner.SetColor(COOLCOLOR_BACKGROUND, RGB(40, 50, 60));
        owner.SetColor(COOLCOLOR_TEXT, RGB(250, 240, 230));
        owner.SetColor(COOLCOLOR_STATIC, RGB(0, 120, 180));
        owner.SetColor(COOLCOLOR_PEAK_LOW, RGB(0, 200, 0));
        owner.SetColor(COOLCOLOR_PEAK_HIGH, RGB(200, 0, 0));
        owner.SetStyle(COOL_STYLE_REFLECTIONS | COOL_STYLE_AUTOSHADES | COOL_STYLE_EMBOSSED);
        ASSERT_TRUE(owner.CreateEx(0, _T("SkinTestWindow"), _T("owner"), WS_POPUP | WS_VISIBLE, 0, 0, 800, 560,
                                   nullptr, nullptr));
        // The editor's owner is the program's main window, as in the mixer, and the only other
        // window on the desktop.
        app.m_pMainWnd = &owner;
        // Hides the base fixture's windows so injected clicks at screen points land on the editor
        // and its sub-dialogs rather than on a window in front.
        main.ShowWindow(SW_HIDE);
        parent.ShowWindow(SW_HIDE);
    }
    void TearDown() override {
        // The hook is removed first so that no modal loop started while tearing down runs a
        // leftover step.
        pf::user::SetModalHook(nullptr);
        // The main-window pointer is restored before the owner is destroyed, so the application
        // never points at a destroyed window.
        app.m_pMainWnd = &main;
        owner.DestroyWindow();
        ControlTest::TearDown();
    }

    using Step = std::function<void(HWND, pf::user::ModalKind)>;
    // Runs the editor with one step per modal loop, in the order the loops start (the editor's
    // first, then the dialogs and boxes it opens); the editor's step must end it.
    INT_PTR Run(CCoolColorDialog& editor, std::vector<Step> steps) {
        // The lambda below captures `queue` by reference. That is valid because DoModal runs to
        // completion inside this function and the hook is cleared before returning.
        std::deque<Step> queue(steps.begin(), steps.end());
        loops.clear();
        // The hook runs as each modal loop starts, so a step executes inside that loop. Clicks
        // that open a sub-dialog and are then handled by `Settle` start a nested loop, which pops
        // the next step. This is why steps are queued in the order loops start.
        pf::user::SetModalHook([this, &queue](HWND window, pf::user::ModalKind kind) {
            // Every loop is recorded, even unexpected ones. The rename test counts these entries
            // to prove that no box opened.
            loops.push_back(kind);
            // An unscripted loop is cancelled through a posted IDCANCEL so the test fails instead
            // of blocking forever.
            if (queue.empty()) {
                ADD_FAILURE() << "an unexpected modal loop";
                ::PostMessage(window, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            // The step is moved out of the queue before it runs, because running it can re-enter
            // this hook for a nested loop that pops the next step.
            Step step = std::move(queue.front());
            queue.pop_front();
            step(window, kind);
        });
        const INT_PTR result = editor.DoModal();
        pf::user::SetModalHook(nullptr);
        // Any step left over means a dialog or box the script expected never opened.
        EXPECT_TRUE(queue.empty()) << queue.size() << " steps not reached";
        return result;
    }
    // Handles what is queued as the dialog's modal loop would.
    static void Settle(HWND dialog) {
        // Drains everything queued right now. If a dispatched click opens a nested modal dialog,
        // that dialog's whole loop, step included, runs inside DispatchMessage before this loop
        // continues.
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // IsDialogMessage gives the dialog its keyboard handling (Enter, Escape, Tab, arrows)
            // as a modal loop would. The IsWindow check skips that once a handled message has
            // destroyed the dialog.
            if (::IsWindow(dialog) && ::IsDialogMessage(dialog, &msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    // Clicks the centre of the control in screen coordinates. This works only if the control is
    // visible there and not covered by another window.
    static void Click(HWND control) {
        RECT r;
        ::GetWindowRect(control, &r);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
    }
    static void ClickId(HWND dialog, int id) { Click(::GetDlgItem(dialog, id)); }
    // Maps each character to a virtual key. Lower-case letters become the matching upper-case key
    // code, upper-case letters are pressed with Shift held, and a backslash becomes 0xDC
    // (VK_OEM_5, the US-layout backslash key). For example, "mine" becomes the presses M, I, N, E
    // without Shift.
    static void Type(const std::u16string& text) {
        for (char16_t c : text) {
            UINT vk = c >= u'a' && c <= u'z' ? UINT(c - u'a' + 'A') : UINT(c);
            if (c == u'\\') vk = 0xDC;
            if (c >= u'A' && c <= u'Z') pf::user::InjectKey(VK_SHIFT, true);
            pf::user::InjectKeyPress(vk);
            if (c >= u'A' && c <= u'Z') pf::user::InjectKey(VK_SHIFT, false);
        }
    }
    // The name dialog: its text replaced by `name` (empty: all of it deleted), then Enter.
    static Step NameIt(std::u16string name, std::u16string* shown = nullptr, bool clickOk = false) {
        // `name` is captured by value because the step runs long after NameIt has returned.
        return [name, shown, clickOk](HWND dialog, pf::user::ModalKind) {
            // The text is read before anything is typed, so the caller sees the dialog's starting
            // name: "New" when saving, the old name when renaming.
            if (shown) {
                WCHAR text[512] = {};
                ::GetDlgItemTextW(dialog, IDC_COOL_SETNAME, text, 512);
                *shown = text;
            }
            // With the whole text selected, Delete clears it. For an empty `name` nothing more is
            // typed, which is how the save test stores an unnamed value.
            pf::user::InjectKeyPress(VK_DELETE);  // the whole text is selected at the start
            Type(name);
            if (clickOk) {
                // Where a person sees it: the window's shape must not hide it.
                CRect r;
                ::GetWindowRect(::GetDlgItem(dialog, IDOK), &r);
                // Checks that the topmost window at OK's centre is OK itself, so the injected
                // click really reaches it. A shaped dialog window could otherwise clip it.
                EXPECT_EQ(::WindowFromPoint(r.CenterPoint()), ::GetDlgItem(dialog, IDOK));
                ClickId(dialog, IDOK);
            } else {
                // Enter triggers the default button through the dialog manager's keyboard
                // handling.
                pf::user::InjectKeyPress(VK_RETURN);
            }
        };
    }
    // A message box answered with the button `id`, its text noted.
    static Step Answer(int id, std::u16string* text = nullptr) {
        // Used for message boxes only, and the kind is checked. The box's message text is read
        // from its child with id 0xFFFF.
        return [id, text](HWND box, pf::user::ModalKind kind) {
            EXPECT_EQ(kind, pf::user::ModalKind::MessageBox);
            if (text) {
                WCHAR t[512] = {};
                ::GetDlgItemTextW(box, 0xFFFF, t, 512);
                *text = t;
            }
            ClickId(box, id);
        };
    }
    // Chooses a presets entry by keyboard, as a person does with the list closed.
    static void ChoosePreset(CCoolColorDialog& editor, const CString& name) {
        // Fails at once when the entry is missing, rather than pressing arrows toward an unknown
        // target.
        const int at = editor.m_cbPresets.FindStringExact(-1, name);
        ASSERT_NE(at, CB_ERR);
        editor.m_cbPresets.SetFocus();
        // Each arrow press on the closed combo box moves the selection by one and notifies the
        // editor, so every entry passed on the way is applied too. For example, going from index 0
        // to 3 takes three Down presses and applies entries 1, 2 and 3.
        const int from = editor.m_cbPresets.GetCurSel();
        for (int i = from; i < at; ++i) pf::user::InjectKeyPress(VK_DOWN);
        for (int i = from; i > at; --i) pf::user::InjectKeyPress(VK_UP);
        // The injected keys are only queued. Settling handles them before the selection is
        // checked.
        Settle(editor.m_hWnd);
        ASSERT_EQ(editor.m_cbPresets.GetCurSel(), at);
    }
    // Converts the child's screen rectangle into the dialog's client coordinates. Both corners are
    // mapped because two points are passed.
    static CRect ChildRect(HWND dialog, int id) {
        CRect r;
        ::GetWindowRect(::GetDlgItem(dialog, id), &r);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    SkinnedOwner owner;
    std::vector<pf::user::ModalKind> loops;
};

// Checks the in-memory dialog template the editor builds: its exact size, and a word-by-word
// comparison of the header and two button items against the expected table.
TEST_F(EditorTest, TheTemplateIsSeventyEightBytesOfTwoButtons) {
    CCoolColorDialog editor(&owner);
    ASSERT_NE(editor.m_hTemplate, nullptr);
    ASSERT_EQ(::GlobalSize(editor.m_hTemplate), SIZE_T(COOL_COLORDIALOG_TEMPLATE_BYTES));
    // 39 WORDs make 78 bytes, the whole template. The alignment word keeps the second item on a
    // DWORD boundary, as DLGTEMPLATE items require.
    const WORD expected[39] = {
        0x0080, 0x80C8, 0, 0, 2, 0, 0, 175, 24, 0, 0, 0,                     // header, menu, class, title
        0x0000, 0x5001, 0, 0, 5, 5, 80, 14, IDOK, 0xFFFF, 0x0080, 0, 0,      // OK
        0,                                                                 // alignment
        0x0000, 0x5001, 0, 0, 10, 5, 80, 14, IDCANCEL, 0xFFFF, 0x0080, 0, 0  // Cancel
    };
    // The template lives in global memory and must be locked to be read, and unlocked afterward.
    const void* bytes = ::GlobalLock(editor.m_hTemplate);
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    ::GlobalUnlock(editor.m_hTemplate);
    CoolColorSet set{};
    // GetColorSet answers before DoModal, with no window: FALSE for a null pointer, TRUE when it
    // can fill the set.
    EXPECT_FALSE(editor.GetColorSet(nullptr));
    EXPECT_TRUE(editor.GetColorSet(&set));
}

TEST_F(EditorTest, OpeningShowsTheOwnersColoursInTheLaidOutControlsAndCancelKeepsNothing) {
    CCoolColorDialog editor(&owner);
    struct Seen {
        CRect client;
        CString title, preset;
        std::vector<CRect> rects;
        CoolColorSet set{};
        COLORREF swatches[5]{};
        bool reflectionsOff = true, demoChecked = false;
        int sliderPos = 0;
        CRect window, ownerRect;
    } seen;
    // The control ids and the `expected` rectangles are kept in the same order and compared
    // pairwise further down.
    const int ids[] = {IDC_COOL_GRPCOLORS, IDC_COOL_PRESETS,    IDC_COOL_SAVE,       IDC_COOL_ORGANIZE,
                       IDC_COOL_BACKGROUND, IDC_COOL_TEXT,      IDC_COOL_STATIC,     IDC_COOL_PEAKHIGH,
                       IDC_COOL_PEAKLOW,   IDC_COOL_REFLECTIONSOFF, IDC_COOL_GRPDEMO, IDC_COOL_DEMOBUTTON,
                       IDC_COOL_DEMOCHECK, IDC_COOL_DEMOSTATIC, IDC_COOL_DEMOSLIDER, IDCANCEL,
                       IDOK};
    const CRect expected[] = {
        {10, 10, 210, 270},   {18, 34, 202, 54},   {18, 62, 108, 82},   {112, 62, 202, 82},  {18, 98, 202, 118},
        {18, 126, 202, 146},  {18, 154, 202, 174}, {18, 182, 202, 202}, {18, 210, 202, 230}, {18, 238, 202, 258},
        {218, 10, 368, 158},  {226, 34, 360, 54},  {226, 62, 360, 82},  {226, 90, 360, 110}, {226, 118, 360, 148},
        {226, 222, 360, 242}, {226, 250, 360, 270},
    };
    // A single step is enough because no sub-dialog opens. Everything is read inside it because
    // the controls exist only while the editor's loop runs.
    const INT_PTR result = Run(editor, {[&](HWND dialog, pf::user::ModalKind) {
        ::GetClientRect(dialog, &seen.client);
        editor.GetWindowText(seen.title);
        editor.m_cbPresets.GetLBText(editor.m_cbPresets.GetCurSel(), seen.preset);
        for (int id : ids) {
            CRect r = ChildRect(dialog, id);
            // The presets rectangle covers its drop-down list as well, so its height is trimmed to
            // compare only the closed field.
            if (id == IDC_COOL_PRESETS) r.bottom = r.top + 20;  // the closed field of a 200-pixel drop-down
            seen.rects.push_back(r);
        }
        editor.GetColorSet(&seen.set);
        CCoolColorButton* buttons[5] = {&editor.m_btnBackground, &editor.m_btnText, &editor.m_btnStatic,
                                        &editor.m_btnPeakHigh, &editor.m_btnPeakLow};
        for (int i = 0; i < 5; ++i) seen.swatches[i] = buttons[i]->GetSwatchColor();
        seen.reflectionsOff = editor.m_chkReflectionsOff.GetCheck() == BST_CHECKED;
        seen.demoChecked = editor.m_chkDemo.GetCheck() == BST_CHECKED;
        seen.sliderPos = editor.m_sldDemo.GetPos();
        ::GetWindowRect(dialog, &seen.window);
        owner.GetWindowRect(&seen.ownerRect);
        // Clicking Cancel ends the editor's loop, and DoModal returns IDCANCEL.
        ClickId(dialog, IDCANCEL);
    }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(seen.client.Width(), 376);
    EXPECT_EQ(seen.client.Height(), 278);
    EXPECT_EQ(seen.title, CString(_T("Color Settings")));
    EXPECT_EQ(seen.preset, CString(_T("- Default -")));
    EXPECT_EQ(seen.sliderPos, 60);
    // Read after DoModal has returned: the slider's second level is a member value that outlives
    // the window.
    EXPECT_EQ(editor.m_sldDemo.m_nLevel2, 100);
    EXPECT_TRUE(seen.demoChecked);
    ASSERT_EQ(seen.rects.size(), std::size(expected));
    for (size_t i = 0; i < seen.rects.size(); ++i) EXPECT_EQ(seen.rects[i], expected[i]) << ids[i];
    // Centred on the owner. With the owner at 0 and 800 wide, an editor 400 wide would sit at 0 +
    // (800 - 400) / 2 = 200.
    EXPECT_EQ(seen.window.left, seen.ownerRect.left + (seen.ownerRect.Width() - seen.window.Width()) / 2);
    EXPECT_EQ(seen.window.top, seen.ownerRect.top + (seen.ownerRect.Height() - seen.window.Height()) / 2);
    // The owner's colours and style, not the default preset's.
    const CoolColorSet shown{RGB(40, 50, 60), RGB(250, 240, 230), RGB(0, 120, 180), RGB(200, 0, 0), RGB(0, 200, 0),
                             COOL_STYLE_REFLECTIONS | COOL_STYLE_AUTOSHADES | COOL_STYLE_EMBOSSED};
    EXPECT_TRUE(SameSet(seen.set, shown));
    const COLORREF swatches[5] = {shown.crBackground, shown.crText, shown.crStatic, shown.crPeakHigh, shown.crPeakLow};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seen.swatches[i], swatches[i]) << i;
    EXPECT_FALSE(seen.reflectionsOff);
    // Cancel writes nothing to the user-sets key. The key may not even exist, so `StoredNames`
    // returns empty.
    EXPECT_TRUE(StoredNames().empty()) << "nothing stored";
    EXPECT_EQ(owner.Color(COOLCOLOR_BACKGROUND), RGB(40, 50, 60)) << "the owner is not touched";
}

TEST_F(EditorTest, EveryPresetAppliesToThePreviewAndKeepsTheFrameBits) {
    // The owner's style includes COOL_STYLE_NOCAPTION, which each preset must carry through
    // unchanged.
    owner.SetStyle(COOL_STYLE_REFLECTIONS | COOL_STYLE_AUTOSHADES | COOL_STYLE_NOCAPTION);
    CCoolColorDialog editor(&owner);
    struct Row {
        const TCHAR* name;
        CoolColorSet set;
    } rows[] = {
        {_T("Midnight Blue"), {0x594437, 0x6BB6FA, 0xB47800, 0x0000FF, 0x00FF00, 9}},
        {_T("Green"), {0x5C5C34, 0x6BB6FA, 0x413C32, 0x0000FF, 0x00FFFF, 9}},
        {_T("Grey 1"), {0x4E4E4E, 0xC9C9C9, 0xBABA74, 0xC2C260, 0x616130, 9}},
        {_T("Black/White"), {0x383838, 0xFFFFFF, 0x404040, 0xAAAAAA, 0x666666, 8}},
        {_T("Grey 2"), {0x626258, 0xC9C9C9, 0xBABA74, 0x0064C8, 0x00FF00, 9}},
        {_T("Hot Metal"), {0x504141, 0xB9B9B9, 0xEB786E, 0x005AFF, 0x00FF00, 9}},
        {_T("Varnholt"), {0x524A3F, 0x86C4FB, 0x7E7261, 0x0000FF, 0x00FF00, 9}},
        {_T("RedStar"), {0x2C257A, 0xE1FFFF, 0x7E7261, 0x0000FF, 0x00FF00, 9}},
        {_T("- Default -"), {0x594437, 0x6BB6FA, 0xB47800, 0x0000FF, 0x00FF00, 9}},
    };
    CoolColorSet random1{}, random2{}, beforeWindows{}, windows{};
    Run(editor, {[&](HWND dialog, pf::user::ModalKind) {
        for (const Row& r : rows) {
            // Each pick steps by arrow keys from the previous row, so every row in between is
            // applied on the way as well.
            ChoosePreset(editor, r.name);
            CoolColorSet set;
            editor.GetColorSet(&set);
            CoolColorSet want = r.set;
            // The expected style is each row's style with the owner's NOCAPTION and AUTOSHADES
            // added, so a row that lacks those bits still shows them.
            want.dwStyle |= COOL_STYLE_NOCAPTION | COOL_STYLE_AUTOSHADES;
            EXPECT_TRUE(SameSet(set, want)) << (&r - rows);
            const UINT entries[5] = {COOLCOLOR_BACKGROUND, COOLCOLOR_TEXT, COOLCOLOR_STATIC, COOLCOLOR_PEAK_HIGH,
                                     COOLCOLOR_PEAK_LOW};
            const COLORREF colours[5] = {want.crBackground, want.crText, want.crStatic, want.crPeakHigh, want.crPeakLow};
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(editor.Color(entries[i]), colours[i]) << i;
                // The preview's demo button reports the same palette as the editor, so applying a
                // preset must reach the preview controls as well.
                EXPECT_EQ(editor.m_btnDemo.Color(entries[i]), colours[i]) << "the preview's controls follow";
            }
            EXPECT_EQ(editor.m_btnBackground.GetSwatchColor(), want.crBackground);
            EXPECT_EQ(editor.m_chkReflectionsOff.GetCheck() == BST_CHECKED, !(want.dwStyle & COOL_STYLE_REFLECTIONS));
            // Lets the repaint run before a pixel is read.
            Settle(dialog);
            // Only rows without the reflections bit are checked for a flat background, because
            // with reflections the pixel would be part of a gradient.
            if (!(want.dwStyle & COOL_STYLE_REFLECTIONS)) {
                EXPECT_EQ(Pixel(dialog, 4, 150), want.crBackground) << "gradients off: a flat background";
            }
        }
        // Random twice within the same second: the same colours.
        ChoosePreset(editor, _T("- Random -"));
        editor.GetColorSet(&random1);
        // Default between the two Random picks makes the second Random a real selection change
        // rather than no change at all.
        ChoosePreset(editor, _T("- Default -"));
        ChoosePreset(editor, _T("- Random -"));
        editor.GetColorSet(&random2);
        // The system colours for the five, the style and the peak meter colours kept.
        ChoosePreset(editor, _T("Black/White"));
        editor.GetColorSet(&beforeWindows);
        ChoosePreset(editor, _T("- Windows -"));
        editor.GetColorSet(&windows);
        ClickId(dialog, IDOK);
    }});
    EXPECT_TRUE(SameSet(random1, random2));
    EXPECT_FALSE(SameSet(random1, rows[0].set));
    EXPECT_EQ(random1.dwStyle, DWORD(9 | COOL_STYLE_NOCAPTION));
    EXPECT_EQ(windows.crBackground, ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(windows.crText, ::GetSysColor(COLOR_BTNTEXT));
    // The static colour comes from the active-caption system colour passed through Shade with
    // factor 1.5.
    EXPECT_EQ(windows.crStatic, CCoolAddOn::Shade(::GetSysColor(COLOR_ACTIVECAPTION), 1.5f));
    EXPECT_EQ(windows.crPeakHigh, beforeWindows.crPeakHigh);
    EXPECT_EQ(windows.crPeakLow, beforeWindows.crPeakLow);
    EXPECT_EQ(windows.dwStyle, beforeWindows.dwStyle);
    CoolColorSet result;
    editor.GetColorSet(&result);
    // After DoModal returns IDOK, GetColorSet still reports the last set shown, for the owner to
    // apply.
    EXPECT_TRUE(SameSet(result, windows)) << "OK leaves the last shown set to the owner";
    CString caption;
    owner.GetWindowText(caption);
    // The main window's caption shows progress while the editor works and must read "owner" again
    // afterward.
    EXPECT_EQ(caption, CString(_T("owner"))) << "the progress shown in the main window's caption is taken back";
}

TEST_F(EditorTest, ReflectionsOffAndAColourButtonChangeTheShownSet) {
    CCoolColorDialog editor(&owner);
    CoolColorSet afterToggle{}, afterColour{};
    Run(editor, {[&](HWND dialog, pf::user::ModalKind) {
                     // Clicking the check box turns reflections off in the shown style. Settling
                     // lets the click reach the editor before the set is read.
                     ClickId(dialog, IDC_COOL_REFLECTIONSOFF);
                     Settle(dialog);
                     editor.GetColorSet(&afterToggle);
                     // This click opens the colour chooser. Its loop runs nested inside the
                     // following Settle and takes the second step.
                     ClickId(dialog, IDC_COOL_STATIC);
                     Settle(dialog);
                     editor.GetColorSet(&afterColour);
                     ClickId(dialog, IDOK);
                 },
                 [&](HWND chooser, pf::user::ModalKind kind) {
                     EXPECT_EQ(kind, pf::user::ModalKind::Color);
                     // The chooser's basic swatches are numbered from 0x1000. Settling lets the
                     // chosen swatch register before OK is clicked.
                     ClickId(chooser, 0x1000 + 9);  // a basic colour: yellow
                     Settle(chooser);
                     ClickId(chooser, IDOK);
                 }});
    // Only the reflections bit is removed from the owner's style set in SetUp; AUTOSHADES and
    // EMBOSSED stay.
    EXPECT_EQ(afterToggle.dwStyle, DWORD(COOL_STYLE_AUTOSHADES | COOL_STYLE_EMBOSSED)) << "gradients off";
    EXPECT_EQ(afterColour.crStatic, RGB(255, 255, 0));
    EXPECT_EQ(afterColour.crBackground, afterToggle.crBackground);
    EXPECT_EQ(editor.Color(COOLCOLOR_STATIC), RGB(255, 255, 0));
    // The derived entries are recomputed from the new static colour, here with Shade factor 3.0.
    EXPECT_EQ(editor.Color(COOLCOLOR_STATIC_BRIGHT), CCoolAddOn::Shade(RGB(255, 255, 0), 3.0f)) << "shades follow";
    EXPECT_EQ(editor.m_sldDemo.Color(COOLCOLOR_STATIC), RGB(255, 255, 0)) << "the preview follows";
}

TEST_F(EditorTest, WithTheOwnFrameTheCloseButtonAppliesTheSet) {
    owner.SetStyle(COOL_STYLE_REFLECTIONS | COOL_STYLE_AUTOSHADES | COOL_STYLE_OWNFRAME);
    CCoolColorDialog editor(&owner);
    CRect client, close, group;
    const INT_PTR result = Run(editor, {[&](HWND dialog, pf::user::ModalKind) {
        ::GetClientRect(dialog, &client);
        // With the own frame, the close button is a child control of the dialog, so it has a
        // client rectangle like any other control.
        close = ChildRect(dialog, COOL_ID_CLOSE);
        group = ChildRect(dialog, IDC_COOL_GRPCOLORS);
        ChoosePreset(editor, _T("Green"));
        // Save opens the name dialog, the second step. That step clicks OK with the mouse, which
        // also checks that the own frame's window shape does not hide OK.
        ClickId(dialog, IDC_COOL_SAVE);
        Settle(dialog);
        // Clicking the own frame's close button ends the editor with IDOK, and the shown set is
        // kept.
        Click(::GetDlgItem(dialog, COOL_ID_CLOSE));
    }, NameIt(u"framed", nullptr, true)});
    EXPECT_EQ(Stored(u"framed").size(), 24u);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(client.Width(), 376);
    // The client area grows by the small-icon height plus the dialog frame height. For example,
    // with 16 and 3 it becomes 278 + 19 = 297.
    EXPECT_EQ(client.Height(), 278 + ::GetSystemMetrics(SM_CYSMICON) + ::GetSystemMetrics(SM_CYDLGFRAME));
    EXPECT_EQ(close.TopLeft(), CPoint(client.right - 23, 7));
    // Controls move left by the frame height and down by the small-icon height. With 3 and 16 the
    // group box starts at (7, 26).
    EXPECT_EQ(group.TopLeft(), CPoint(10 - ::GetSystemMetrics(SM_CYDLGFRAME), 10 + ::GetSystemMetrics(SM_CYSMICON)));
    CoolColorSet set;
    ASSERT_TRUE(editor.GetColorSet(&set));
    // Green's colours with the owner's own-frame bit kept in the style.
    EXPECT_TRUE(SameSet(set, CoolColorSet{0x5C5C34, 0x6BB6FA, 0x413C32, 0x0000FF, 0x00FFFF,
                                         9 | COOL_STYLE_OWNFRAME}));
}

TEST_F(EditorTest, SavingAsksBeforeOverwritingAndNamesReadBack) {
    CCoolColorDialog editor(&owner);
    // These equal the "Green" and "Hot Metal" rows, so a stored value can be compared with the
    // preset that was saved.
    const CoolColorSet green{0x5C5C34, 0x6BB6FA, 0x413C32, 0x0000FF, 0x00FFFF, 9};
    const CoolColorSet hot{0x504141, 0xB9B9B9, 0xEB786E, 0x005AFF, 0x00FF00, 9};
    // The long name has 300 characters, and only its first 259 are expected to be saved. The
    // backslashed name is still one value name, not a subkey.
    const std::u16string longName(300, u'x'), slashed = u"sets\\mine";
    std::u16string shown, question;
    struct {
        std::vector<BYTE> first, afterNo, afterYes;
        CString selected;
        CoolColorSet slashedApplied{};
        bool longListed = false, emptyListed = false;
    } seen;
    Run(editor,
        {[&](HWND dialog, pf::user::ModalKind) {
             ChoosePreset(editor, _T("Green"));
             ClickId(dialog, IDC_COOL_SAVE);
             Settle(dialog);
             // Read inside the step, right after the first save, before the later saves change the
             // value.
             seen.first = Stored(u"mine");
             editor.m_cbPresets.GetLBText(editor.m_cbPresets.GetCurSel(), seen.selected);
             ChoosePreset(editor, _T("Hot Metal"));
             // The name is already taken, so this save opens the name dialog and then the
             // overwrite box. The box is answered No.
             ClickId(dialog, IDC_COOL_SAVE);  // No: kept
             Settle(dialog);
             seen.afterNo = Stored(u"mine");
             ClickId(dialog, IDC_COOL_SAVE);  // Yes: replaced
             Settle(dialog);
             seen.afterYes = Stored(u"mine");
             ChoosePreset(editor, _T("Green"));
             // Three saves that take, in queue order, the empty name, the backslashed name and the
             // long name.
             for (int i = 0; i < 3; ++i) {  // an empty name, one with backslashes, one too long to type
                 ClickId(dialog, IDC_COOL_SAVE);
                 Settle(dialog);
             }
             // The unnamed set is listed as an empty presets entry.
             seen.emptyListed = editor.m_cbPresets.FindStringExact(-1, _T("")) != CB_ERR;
             seen.longListed = editor.m_cbPresets.FindStringExact(-1, longName.substr(0, 259).c_str()) != CB_ERR;
             ChoosePreset(editor, _T("Hot Metal"));
             // Hot Metal first makes choosing the backslashed entry a visible change, which proves
             // its stored bytes are applied.
             ChoosePreset(editor, slashed.c_str());
             editor.GetColorSet(&seen.slashedApplied);
             ClickId(dialog, IDCANCEL);
         },
         NameIt(u"mine", &shown), NameIt(u"mine"), Answer(IDNO, &question), NameIt(u"mine"), Answer(IDYES),
         NameIt(u""), NameIt(slashed), NameIt(longName)});
    EXPECT_EQ(shown, u"New");
    EXPECT_EQ(seen.first, Bytes(green));
    EXPECT_EQ(seen.selected, CString(_T("mine"))) << "the saved set is selected";
    EXPECT_EQ(question, u"The color set name 'mine' is already used!\nDo you want to overwrite it?");
    EXPECT_EQ(seen.afterNo, Bytes(green)) << "No leaves the stored set";
    EXPECT_EQ(seen.afterYes, Bytes(hot));
    // An empty value name is the key's default value, which the save stores like any other.
    EXPECT_EQ(Stored(u""), Bytes(green)) << "the unnamed value";
    EXPECT_TRUE(seen.emptyListed);
    EXPECT_EQ(Stored(slashed), Bytes(green));
    EXPECT_TRUE(SameSet(seen.slashedApplied, green));
    EXPECT_TRUE(seen.longListed);
    for (const std::u16string& name : StoredNames()) EXPECT_LT(name.size(), 260u) << "every stored name lists again";
    // Four values remain: "mine", the unnamed value, the backslashed name and the 259-character
    // name.
    EXPECT_EQ(StoredNames().size(), 4u);
}

TEST_F(EditorTest, TheListRenamesAndDeletesStoredSets) {
    // Three distinct sets, so a stored value shows which set it came from.
    const CoolColorSet a{1, 2, 3, 4, 5, 9}, b{6, 7, 8, 9, 10, 9}, g{11, 12, 13, 14, 15, 8};
    PutSet(u"alpha", a);
    PutSet(u"beta", b);
    PutSet(u"gamma", g);
    // A 23-byte value is listed by name but cannot be read as a set.
    const BYTE short23[23] = {};
    Put(kUserSets, u"short", REG_BINARY, short23, 23);
    CCoolColorDialog editor(&owner);
    std::u16string shown, question;
    struct {
        std::vector<CString> listed, afterDelete;
        bool enabled = false;
        size_t boxesAtNothingSelected = 0;
        bool gammaInPresets = true;
    } seen;
    // Set by the list dialog's step, from the window handle its loop starts with.
    CCoolCDListDialog* sets = nullptr;
    // Clicks 3 pixels inside the item label's left edge, at its vertical centre, then settles so
    // the list processes the selection.
    auto select = [&](const TCHAR* name) {
        CCoolListCtrl& list = sets->m_lcSets;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            if (list.GetItemText(i, 0) != name) continue;
            CRect r;
            list.GetItemRect(i, &r, LVIR_LABEL);
            list.ClientToScreen(&r);
            pf::user::InjectClick(r.left + 3, r.CenterPoint().y, VK_LBUTTON);
            Settle(sets->m_hWnd);
            return;
        }
        ADD_FAILURE() << "not listed";
    };
    auto names = [&] {
        std::vector<CString> v;
        for (int i = 0; i < sets->m_lcSets.GetItemCount(); ++i) v.push_back(sets->m_lcSets.GetItemText(i, 0));
        return v;
    };
    Run(editor, {[&](HWND dialog, pf::user::ModalKind) {
                     // Organize opens the set list. Its loop runs nested inside the following
                     // Settle. When it closes, the presets list is filled again, so the deleted
                     // "gamma" no longer appears.
                     ClickId(dialog, IDC_COOL_ORGANIZE);
                     Settle(dialog);
                     seen.gammaInPresets = editor.m_cbPresets.FindStringExact(-1, _T("gamma")) != CB_ERR;
                     ClickId(dialog, IDCANCEL);
                 },
                 [&](HWND list, pf::user::ModalKind) {
                     // The permanent handle map gives the MFC object behind the dialog window. The
                     // cast checks that it is the list dialog.
                     sets = dynamic_cast<CCoolCDListDialog*>(CWnd::FromHandlePermanent(list));
                     ASSERT_NE(sets, nullptr);
                     Settle(list);
                     seen.listed = names();
                     seen.enabled = sets->m_btnRename.IsWindowEnabled() && sets->m_btnDelete.IsWindowEnabled();
                     const size_t before = loops.size();
                     // With nothing selected, Delete opens no box, so the count of recorded loops
                     // stays the same.
                     ClickId(list, IDC_COOL_DELETE);  // nothing selected: nothing asked
                     Settle(list);
                     seen.boxesAtNothingSelected = loops.size() - before;
                     select(_T("alpha"));
                     // Renaming "alpha" opens the name dialog, which starts with "alpha" and is
                     // answered "delta".
                     ClickId(list, IDC_COOL_RENAME);
                     Settle(list);
                     // Renaming "delta" to "beta" overwrites beta's data with alpha's set and asks
                     // nothing, as the stored bytes checked later show.
                     select(_T("delta"));
                     ClickId(list, IDC_COOL_RENAME);  // onto an existing name: replaced without asking
                     Settle(list);
                     // The 23-byte set is answered "long" but not moved: it stays 23 bytes under
                     // its old name, and no "long" value appears.
                     select(_T("short"));
                     ClickId(list, IDC_COOL_RENAME);  // an unreadable set is not moved
                     Settle(list);
                     // Delete asks first, and the box is answered Yes.
                     select(_T("gamma"));
                     ClickId(list, IDC_COOL_DELETE);
                     Settle(list);
                     seen.afterDelete = names();
                     ClickId(list, IDOK);
                 },
                 NameIt(u"delta", &shown, true), NameIt(u"beta"), NameIt(u"long"), Answer(IDYES, &question)});
    const std::vector<CString> listed{_T("alpha"), _T("beta"), _T("gamma"), _T("short")};
    EXPECT_EQ(seen.listed, listed);
    EXPECT_TRUE(seen.enabled);
    EXPECT_EQ(seen.boxesAtNothingSelected, 0u);
    EXPECT_EQ(shown, u"alpha") << "the old name to start from";
    EXPECT_EQ(question, u"Are you sure to delete the selected color sets?");
    EXPECT_TRUE(Stored(u"alpha").empty());
    EXPECT_TRUE(Stored(u"delta").empty());
    EXPECT_EQ(Stored(u"beta"), Bytes(a));
    EXPECT_EQ(Stored(u"short").size(), 23u);
    EXPECT_TRUE(Stored(u"long").empty());
    EXPECT_TRUE(Stored(u"gamma").empty());
    const std::vector<CString> left{_T("beta"), _T("short")};
    EXPECT_EQ(seen.afterDelete, left);
    EXPECT_FALSE(seen.gammaInPresets) << "the presets list is filled again";
}

TEST_F(EditorTest, StoredValuesOtherThanOneSetAreRefused) {
    const CoolColorSet good{0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 9};
    // Larger than any set. Together with the others it covers zero, one short, one long, a huge
    // size, a DWORD, and text of exactly 24 bytes but the wrong type.
    const std::vector<BYTE> huge(4096, 0x11);
    const BYTE b23[23] = {1}, b25[25] = {1}, text[24] = {'a', 0, 'b', 0};
    const DWORD one = 1;
    struct Bad {
        const char16_t* name;
        DWORD type;
        const void* data;
        DWORD cb;
    } bad[] = {
        {u"zero", REG_BINARY, b23, 0},         {u"short", REG_BINARY, b23, 23}, {u"long", REG_BINARY, b25, 25},
        {u"huge", REG_BINARY, huge.data(), 4096}, {u"dword", REG_DWORD, &one, 4},  {u"text", REG_SZ, text, 24},
    };
    WCHAR module[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    // The default-set value is named after the executable's file name, without its directory.
    const std::u16string program = ::PathFindFileNameW(module);
    // As the "- Default -" preset: only a set of 24 bytes replaces the built-in row.
    const CoolColorSet builtIn{0x594437, 0x6BB6FA, 0xB47800, 0x0000FF, 0x00FF00, 9};
    // Each malformed value overwrites the same per-program value. A new editor is built each time,
    // so the preset rows are loaded afresh and row 0 must stay built in.
    for (const Bad& v : bad) {
        Put(kDefaultSets, program, v.type, v.data, v.cb);
        CCoolColorDialog editor(&owner);
        EXPECT_TRUE(SameSet(editor.m_pPresets[0], builtIn)) << v.cb;
    }
    // A 24-byte binary value is accepted and replaces row 0.
    Put(kDefaultSets, program, REG_BINARY, &good, 24);
    {
        CCoolColorDialog editor(&owner);
        EXPECT_TRUE(SameSet(editor.m_pPresets[0], good));
    }

    for (const Bad& v : bad) Put(kUserSets, v.name, v.type, v.data, v.cb);
    PutSet(u"good", good);
    // This name begins with the default's name, so a prefix search would find it. The check below
    // shows the start selection is the built-in entry with item data 0.
    PutSet(u"- Default - mine", good);  // found first by a search for the default's name
    CCoolColorDialog editor(&owner);
    CoolColorSet beforeNone{}, afterNone{}, afterGood{};
    DWORD_PTR startPreset = 99;
    Run(editor, {[&](HWND dialog, pf::user::ModalKind) {
        startPreset = editor.m_cbPresets.GetItemData(editor.m_cbPresets.GetCurSel());
        for (const Bad& v : bad) {
            // From the entry above it, one key down onto the refused set.
            const int at = editor.m_cbPresets.FindStringExact(-1, v.name);
            // The refused entry must have an entry above it to start from.
            ASSERT_GT(at, 0);
            CString above;
            editor.m_cbPresets.GetLBText(at - 1, above);
            ChoosePreset(editor, above);
            CoolColorSet before, after;
            editor.GetColorSet(&before);
            pf::user::InjectKeyPress(VK_DOWN);
            Settle(dialog);
            ASSERT_EQ(editor.m_cbPresets.GetCurSel(), at);
            editor.GetColorSet(&after);
            // A refused entry applies nothing: the shown set is the one from the entry above.
            EXPECT_TRUE(SameSet(before, after)) << v.cb << " bytes of type " << v.type << " are refused";
        }
        editor.GetColorSet(&beforeNone);
        // SetCurSel sends no notification, so the selection change is sent by hand to show that
        // "no selection" applies nothing.
        editor.m_cbPresets.SetCurSel(-1);
        editor.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COOL_PRESETS, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(editor.m_cbPresets.m_hWnd));
        editor.GetColorSet(&afterNone);
        ChoosePreset(editor, _T("good"));
        editor.GetColorSet(&afterGood);
        ClickId(dialog, IDCANCEL);
    }});
    EXPECT_EQ(startPreset, DWORD_PTR(0)) << "the built-in default is the entry selected at the start";
    EXPECT_TRUE(SameSet(afterNone, beforeNone)) << "a change to no selection applies nothing";
    EXPECT_TRUE(SameSet(afterGood, good));
}

TEST_F(EditorTest, TheSubDialogsMoveTheTemplateButtonsIntoTheirLayout) {
    PutSet(u"one", CoolColorSet{1, 2, 3, 4, 5, 9});
    CCoolColorDialog editor(&owner);
    struct Layout {
        CRect templ, templClient, ok, cancel, control, rename, remove, client;
        bool cancelShown = true;
        CString title, text;
    } name, list;
    auto measure = [](HWND dialog, Layout& l, int control) {
        // The template's OK button in dialog units. MapDialogRect converts it to pixels with this
        // dialog's font, so the expected layout follows any font.
        l.templ = CRect(5, 5, 85, 19);  // the template's OK button, in dialog units
        ::MapDialogRect(dialog, &l.templ);
        l.templClient = CRect(0, 0, 175, 24);  // the template's client area
        ::MapDialogRect(dialog, &l.templClient);
        l.ok = ChildRect(dialog, IDOK);
        l.cancel = ChildRect(dialog, IDCANCEL);
        l.control = ChildRect(dialog, control);
        l.cancelShown = ::IsWindowVisible(::GetDlgItem(dialog, IDCANCEL)) != FALSE;
        ::GetClientRect(dialog, &l.client);
        WCHAR text[64] = {};
        ::GetWindowTextW(dialog, text, 64);
        l.title = text;
        ::GetDlgItemTextW(dialog, control, text, 64);
        l.text = text;
    };
    Run(editor, {[&](HWND dialog, pf::user::ModalKind) {
                     // Save opens the name dialog and Organize opens the list dialog. Each runs
                     // nested in its Settle and takes the next step in order.
                     ClickId(dialog, IDC_COOL_SAVE);
                     Settle(dialog);
                     ClickId(dialog, IDC_COOL_ORGANIZE);
                     Settle(dialog);
                     ClickId(dialog, IDCANCEL);
                 },
                 [&](HWND dialog, pf::user::ModalKind) {
                     measure(dialog, name, IDC_COOL_SETNAME);
                     // Escape cancels the name dialog, so nothing is saved and only the one stored
                     // set remains.
                     pf::user::InjectKeyPress(VK_ESCAPE);
                 },
                 [&](HWND dialog, pf::user::ModalKind) {
                     measure(dialog, list, IDC_COOL_SETLIST);
                     list.rename = ChildRect(dialog, IDC_COOL_RENAME);
                     list.remove = ChildRect(dialog, IDC_COOL_DELETE);
                     ClickId(dialog, IDOK);
                 }});
    EXPECT_TRUE(StoredNames().size() == 1) << "Escape in the name dialog saves nothing";
    // "Save as": Cancel beside OK, the name edit over both where they were, the buttons below it.
    const CRect r = name.templ;
    // Cancel's place: OK's rectangle shifted right by its own width plus 8. For OK at 8..136, that
    // gives 144..272.
    CRect s = r;
    s.OffsetRect(r.Width() + 8, 0);
    // The buttons drop by the edit's height (2 less than a button) plus an 8-pixel gap. For a
    // 23-pixel button, d = 21 + 8 = 29.
    const int d = r.Height() - 2 + 8;
    EXPECT_EQ(name.title, CString(_T("Save as")));
    EXPECT_EQ(name.text, CString(_T("New")));
    EXPECT_EQ(name.control, CRect(r.left, r.top, s.right, r.bottom - 2));
    EXPECT_EQ(name.ok, CRect(r.left, r.top + d, r.right, r.bottom + d));
    EXPECT_EQ(name.cancel, CRect(s.left, s.top + d, s.right, s.bottom + d));
    EXPECT_EQ(name.client.Height(), name.templClient.Height() + d) << "grown by the edit's height and 8";
    // The list: 80 high over both button places, Rename and Delete 88 below them, OK across below.
    EXPECT_EQ(list.title, CString(_T("Color Settings")));
    EXPECT_EQ(list.control, CRect(r.left, r.top, s.right, r.top + 80));
    EXPECT_EQ(list.rename, CRect(r.left, r.top + 88, r.right, r.bottom + 88));
    EXPECT_EQ(list.remove, CRect(s.left, s.top + 88, s.right, s.bottom + 88));
    // OK spans both button columns, 8 pixels below Rename and Delete.
    EXPECT_EQ(list.ok, CRect(r.left, list.rename.top + r.Height() + 8, s.right, list.rename.top + 2 * r.Height() + 8));
    EXPECT_FALSE(list.cancelShown);
    // The list dialog's client area ends 8 pixels below OK.
    EXPECT_EQ(list.client.bottom, list.ok.bottom + 8);
}

}  // namespace
