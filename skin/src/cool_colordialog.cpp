// CCoolColorDialog: the colour-scheme editor, its presets, live preview and stored sets.
#include "CoolColorDialog.h"

#include <cstring>

#include "crt_time.h"
#include "shlwapi.h"

IMPLEMENT_DYNAMIC(CCoolColorDialog, CCoolDialog)

BEGIN_MESSAGE_MAP(CCoolColorDialog, CCoolDialog)
    ON_COMMAND(IDOK, &CCoolColorDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CCoolColorDialog::OnCancel)
END_MESSAGE_MAP()

namespace {

// Flat sets carry only the auto-shade bit, so UpdateControls shows "Reflections off" as checked
// for them.
constexpr DWORD kChild = 0x50010000;  // WS_CHILD | WS_VISIBLE | WS_TABSTOP
constexpr DWORD kStyleFlat = COOL_STYLE_AUTOSHADES;
constexpr DWORD kStyleGradient = COOL_STYLE_REFLECTIONS | COOL_STYLE_AUTOSHADES;

// The fixed rows of the presets table; rows 1 (random) and 2 (system colours) are made at run time.
constexpr CoolColorSet kBuiltIn[COOL_PRESET_COUNT] = {
    {0x594437, 0x6BB6FA, 0xB47800, 0x0000FF, 0x00FF00, kStyleGradient},  // - Default -
    {0, 0, 0, 0, 0, kStyleGradient},                                      // - Random -
    {0, 0, 0, 0, 0, kStyleGradient},                                      // - Windows -
    {0x594437, 0x6BB6FA, 0xB47800, 0x0000FF, 0x00FF00, kStyleGradient},  // Midnight Blue
    {0x5C5C34, 0x6BB6FA, 0x413C32, 0x0000FF, 0x00FFFF, kStyleGradient},  // Green
    {0x4E4E4E, 0xC9C9C9, 0xBABA74, 0xC2C260, 0x616130, kStyleGradient},  // Grey 1
    {0x383838, 0xFFFFFF, 0x404040, 0xAAAAAA, 0x666666, kStyleFlat},      // Black/White
    {0x626258, 0xC9C9C9, 0xBABA74, 0x0064C8, 0x00FF00, kStyleGradient},  // Grey 2
    {0x504141, 0xB9B9B9, 0xEB786E, 0x005AFF, 0x00FF00, kStyleGradient},  // Hot Metal
    {0x524A3F, 0x86C4FB, 0x7E7261, 0x0000FF, 0x00FF00, kStyleGradient},  // Varnholt
    {0x2C257A, 0xE1FFFF, 0x7E7261, 0x0000FF, 0x00FF00, kStyleGradient},  // RedStar
};

// Writes the little-endian words of a template.
class TemplateWriter {
public:
    // No bound is checked, so the buffer must hold everything written; BuildTemplate relies on
    // COOL_COLORDIALOG_TEMPLATE_BYTES for that.
    explicit TemplateWriter(BYTE* p) : m_p(p) {}
    void Word(WORD w) {
        // memcpy writes at any byte offset, so words land at odd alignments without unaligned
        // access; the bytes are in the host's little-endian order.
        std::memcpy(m_p + m_n, &w, 2);
        m_n += 2;
    }
    void Dword(DWORD d) {
        std::memcpy(m_p + m_n, &d, 4);
        m_n += 4;
    }
    // Each item must start on a 4-byte boundary, and since m_n grows in steps of 2, at most one
    // zero word is added. For example, the header is 24 bytes, the first item ends at 50, and one
    // pad word brings the second item to 52.
    void AlignDword() {
        while (m_n % 4) Word(0);
    }
    // Writes one item: style, extended style, position and size in dialog units, id, the class as
    // 0xFFFF plus an atom, an empty title and no creation data, 26 bytes in all.
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id) {
        AlignDword();
        Dword(style);
        Dword(0);  // extended style
        Word(WORD(x));
        Word(WORD(y));
        Word(WORD(cx));
        Word(WORD(cy));
        Word(id);
        Word(0xFFFF);  // class by atom: button
        Word(0x0080);
        Word(0);  // empty title
        Word(0);  // no creation data
    }
    size_t Size() const { return m_n; }

private:
    BYTE* m_p;
    size_t m_n = 0;
};

}  // namespace

// Parallel to kBuiltIn by index. Because the combo sorts its strings, FillPresets keeps the index
// in each item's data rather than relying on its position.
const TCHAR* const CCoolColorDialog::s_pszPresetNames[COOL_PRESET_COUNT] = {
    _T("- Default -"), _T("- Random -"),  _T("- Windows -"), _T("Midnight Blue"), _T("Green"),   _T("Grey 1"),
    _T("Black/White"), _T("Grey 2"),      _T("Hot Metal"),   _T("Varnholt"),      _T("RedStar"),
};

// ---- Stored sets ----

namespace {

// Joins the registry path and an optional subkey with a backslash; with an empty path the subkey
// stands alone. Returns null when the key cannot be opened for reading, and a returned key must be
// closed by the caller.
HKEY OpenSetKey(const CQVRegistry& registry, LPCWSTR pszSubKey) {
    CString path(registry.m_szPath);
    if (pszSubKey && *pszSubKey) {
        if (!path.IsEmpty()) path += _T("\\");
        path += pszSubKey;
    }
    HKEY h = nullptr;
    if (::RegOpenKeyExW(registry.m_hRoot, path, 0, KEY_READ, &h) != ERROR_SUCCESS) return nullptr;
    return h;
}

}  // namespace

// TRUE whenever a value of that name exists, whatever its type or size; CoolReadColorSet is
// stricter.
BOOL CoolColorSetExists(const CQVRegistry& registry, LPCWSTR pszName, LPCWSTR pszSubKey) {
    HKEY h = OpenSetKey(registry, pszSubKey);
    if (!h) return FALSE;
    const LSTATUS status = ::RegQueryValueExW(h, pszName, nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(h);
    return status == ERROR_SUCCESS;
}

BOOL CoolReadColorSet(const CQVRegistry& registry, LPCWSTR pszName, LPCWSTR pszSubKey, CoolColorSet* pSet) {
    if (!pSet) return FALSE;
    HKEY h = OpenSetKey(registry, pszSubKey);
    if (!h) return FALSE;
    // One byte more than a set: a longer value does not fit and a shorter one reads short; only
    // exactly a set is taken.
    BYTE data[sizeof(CoolColorSet) + 1] = {};
    DWORD type = 0, cb = sizeof data;
    const LSTATUS status = ::RegQueryValueExW(h, pszName, nullptr, &type, data, &cb);
    ::RegCloseKey(h);
    // A value of the wrong type or size is rejected and leaves *pSet untouched.
    if (status != ERROR_SUCCESS || type != REG_BINARY || cb != sizeof(CoolColorSet)) return FALSE;
    std::memcpy(pSet, data, sizeof(CoolColorSet));
    return TRUE;
}

// ---- Construction ----

CCoolColorDialog::CCoolColorDialog(CWnd* pParent)
    : CCoolDialog(pParent), m_pTemplate(nullptr), m_hTemplate(nullptr), m_Set{}, m_pPresets(nullptr) {
    // The key must be set before InitPresets, which reads the stored default through m_Registry.
    m_Registry.SetKey(HKEY_CURRENT_USER, COOL_COLORSETS_KEY);
    InitPresets();
    BuildTemplate();
}

CCoolColorDialog::~CCoolColorDialog() {
    delete[] m_pPresets;
    m_pPresets = nullptr;
    if (m_hTemplate) ::GlobalFree(m_hTemplate);
    m_hTemplate = nullptr;
}

void CCoolColorDialog::BuildTemplate() {
    // Zero-initialised, so bytes the writer never reaches read as zero.
    m_hTemplate = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, COOL_COLORDIALOG_TEMPLATE_BYTES);
    if (!m_hTemplate) return;
    m_pTemplate = ::GlobalLock(m_hTemplate);
    if (!m_pTemplate) {
        ::GlobalFree(m_hTemplate);
        m_hTemplate = nullptr;
        return;
    }
    TemplateWriter w(static_cast<BYTE*>(m_pTemplate));
    w.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);  // 0x80C80080
    w.Dword(0);
    // The item count must match the number of Item calls below.
    w.Word(2);  // items
    w.Word(0);  // x
    w.Word(0);  // y
    w.Word(175);
    w.Word(24);
    w.Word(0);  // no menu
    w.Word(0);  // the dialog class
    w.Word(0);  // no title
    // Both buttons come from the template so that DDX_Control can attach m_btnOK and m_btnCancel
    // to IDOK and IDCANCEL; LayOutControls moves them to their real places later.
    w.Item(kChild, 5, 5, 80, 14, IDOK);
    w.Item(kChild, 10, 5, 80, 14, IDCANCEL);
    ::GlobalUnlock(m_hTemplate);
    m_pTemplate = nullptr;
}

void CCoolColorDialog::InitPresets() {
    // Allocated only once; later calls just refill the rows.
    if (!m_pPresets) m_pPresets = new CoolColorSet[COOL_PRESET_COUNT];
    for (int i = 0; i < COOL_PRESET_COUNT; ++i) m_pPresets[i] = kBuiltIn[i];
    WCHAR module[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    CoolColorSet stored;
    // A set stored under the executable's file name in COOL_DEFAULT_SETS replaces row 0, "-
    // Default -". Without one, the built-in row stays.
    if (CoolReadColorSet(m_Registry, ::PathFindFileNameW(module), COOL_DEFAULT_SETS, &stored)) m_pPresets[0] = stored;
    // Row 1 is filled here and again on each choice of "- Random -"; row 2 keeps its zeros because
    // choosing it reads the system colours instead.
    MakeRandomPreset();
}

void CCoolColorDialog::MakeRandomPreset() {
    const __time64_t t1 = _time64(nullptr), t2 = _time64(nullptr);
    // The seed is the product of two clock readings, truncated to 32 bits.
    srand(unsigned(DWORD(t1 * t2)));
    auto draw = [] {
        const unsigned r1 = unsigned(rand());
        const unsigned r2 = unsigned(rand());
        // Two rand() results are combined and masked to 24 bits. For example, r1 = 1 and r2 = 2
        // give 32770, which is 0x008002.
        return COLORREF((r1 * 32768u + r2) & 0xFFFFFF);
    };
    CoolColorSet& set = m_pPresets[1];
    set.crBackground = draw();
    set.crStatic = draw();
    set.crPeakHigh = draw();
    set.crPeakLow = draw();
    set.crText = draw();
    set.dwStyle = kStyleGradient;
}

INT_PTR CCoolColorDialog::DoModal() {
    // Returns -1 without creating anything when BuildTemplate failed.
    if (!m_hTemplate) return -1;
    InitModalIndirect(m_hTemplate, m_pParentWnd);
    return CCoolDialog::DoModal();
}

BOOL CCoolColorDialog::GetColorSet(CoolColorSet* pSet) {
    if (!pSet) return FALSE;
    *pSet = m_Set;
    return TRUE;
}

// Shared by the editor and both sub-dialogs, which all run on the same template holding IDOK and
// IDCANCEL.
void CoolExchangeTemplateButtons(CDataExchange* pDX, CCoolButton& ok, CCoolButton& cancel) {
    DDX_Control(pDX, IDOK, ok);
    DDX_Control(pDX, IDCANCEL, cancel);
}

void CCoolColorDialog::DoDataExchange(CDataExchange* pDX) {
    CCoolDialog::DoDataExchange(pDX);
    CoolExchangeTemplateButtons(pDX, m_btnOK, m_btnCancel);
}

void CCoolColorDialog::OnOK() { CCoolDialog::OnOK(); }
void CCoolColorDialog::OnCancel() { CCoolDialog::OnCancel(); }

// ---- Start ----

void CCoolColorDialog::CreateControls() {
    // A starting rectangle in dialog units, mapped to pixels. Each control is placed 19 pixels
    // below the one before it, and LayOutControls sets the final positions.
    CRect rc(10, 10, 80, 14);
    MapDialogRect(&rc);
    CFont* font = GetFont();
    // Ids are handed out in creation order from IDC_COOL_GRPCOLORS onward, so the cases in
    // OnCommand and OnColorButton only match when the IDC_COOL_* values follow this order.
    UINT id = IDC_COOL_GRPCOLORS;
    auto place = [&](CWnd& control, DWORD exStyle) {
        if (exStyle) control.ModifyStyleEx(0, exStyle);
        // A null font handle, when the dialog has no font, makes the control use the system font.
        control.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), TRUE);
        control.Invalidate();
        rc.OffsetRect(0, 19);
        ++id;
    };
    auto button = [&](CButton& b, LPCTSTR text, DWORD style, DWORD exStyle) {
        b.Create(text, style | kChild, rc, this, id);
        place(b, exStyle);
    };
    button(m_grpColors, _T("Color Settings"), BS_GROUPBOX | BS_CENTER, WS_EX_STATICEDGE);
    // CBS_SORT reorders the list, so a list position is never taken as a preset index.
    m_cbPresets.Create(CBS_DROPDOWNLIST | CBS_SORT | CBS_HASSTRINGS | WS_VSCROLL | kChild, rc, this, id);
    place(m_cbPresets, 0);
    button(m_btnSave, _T("Save"), BS_CENTER, 0);
    button(m_btnOrganize, _T("Organize"), BS_CENTER, 0);
    button(m_btnBackground, _T("Background"), BS_LEFT, 0);
    button(m_btnText, _T("Text"), BS_LEFT, 0);
    button(m_btnStatic, _T("Static controls"), BS_LEFT, 0);
    button(m_btnPeakHigh, _T("Peakmeter high"), BS_LEFT, 0);
    button(m_btnPeakLow, _T("Peakmeter low"), BS_LEFT, 0);
    button(m_chkReflectionsOff, _T("Reflections off"), BS_AUTOCHECKBOX | BS_CENTER | BS_PUSHLIKE, 0);
    button(m_grpDemo, _T("Demo Controls"), BS_GROUPBOX | BS_CENTER, WS_EX_STATICEDGE);
    button(m_btnDemo, _T("Demo Button"), BS_CENTER, 0);
    button(m_chkDemo, _T("Demo Checkbox"), BS_AUTOCHECKBOX | BS_CENTER | BS_PUSHLIKE, 0);
    m_stDemo.Create(_T("Demo Static"), SS_CENTER | kChild, rc, this, id);
    place(m_stDemo, 0);
    m_sldDemo.Create(TBS_AUTOTICKS | TBS_ENABLESELRANGE | kChild, rc, this, id);
    place(m_sldDemo, 0);
}

// The coordinates below are client pixels, not dialog units. Controls without a window are
// skipped.
void CCoolColorDialog::LayOutControls() {
    struct Place {
        CWnd* control;
        int x, y, cx, cy;
    } places[] = {
        {&m_grpColors, 10, 10, 200, 200},   {&m_cbPresets, 18, 34, 184, 20},
        {&m_btnSave, 18, 62, 90, 20},       {&m_btnOrganize, 112, 62, 90, 20},
        {&m_btnBackground, 18, 98, 184, 20}, {&m_btnText, 18, 126, 184, 20},
        {&m_btnStatic, 18, 154, 184, 20},   {&m_btnPeakHigh, 18, 182, 184, 20},
        {&m_btnPeakLow, 18, 210, 184, 20},  {&m_chkReflectionsOff, 18, 238, 184, 20},
        {&m_grpDemo, 218, 10, 150, 260},    {&m_btnDemo, 226, 34, 134, 20},
        {&m_chkDemo, 226, 62, 134, 20},     {&m_stDemo, 226, 90, 134, 20},
        {&m_sldDemo, 226, 118, 134, 30},    {&m_btnCancel, 226, 222, 134, 20},
        {&m_btnOK, 226, 250, 134, 20},
    };
    for (const Place& p : places)
        if (p.control->m_hWnd) p.control->SetWindowPos(nullptr, p.x, p.y, p.cx, p.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // The colour group reaches 2 below its last control, the demo group to the slider's bottom.
    CRect last, slider;
    m_chkReflectionsOff.GetWindowRect(&last);
    m_sldDemo.GetWindowRect(&slider);
    ScreenToClient(&last);
    ScreenToClient(&slider);
    // The height is the checkbox's bottom plus 2, measured from the group's own top. With the
    // table's values the checkbox ends at 258, so the group gets height 260 and, starting at 10,
    // ends at 270.
    m_grpColors.SetWindowPos(nullptr, 0, 0, 200, last.bottom + 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Likewise the slider ends at 148, which makes the demo group 148 high, ending at 158.
    m_grpDemo.SetWindowPos(nullptr, 0, 0, 150, slider.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CCoolColorDialog::OnInitDialog() {
    CCoolDialog::OnInitDialog();
    // m_Set starts from the skin's current colours and style, so Cancel changes nothing stored
    // here.
    m_Set.crBackground = Color(COOLCOLOR_BACKGROUND);
    m_Set.crStatic = Color(COOLCOLOR_STATIC);
    m_Set.crPeakLow = Color(COOLCOLOR_PEAK_LOW);
    m_Set.crText = Color(COOLCOLOR_TEXT);
    m_Set.crPeakHigh = Color(COOLCOLOR_PEAK_HIGH);
    m_Set.dwStyle = GetStyle(nullptr);
    SetWindowText(_T("Color Settings"));
    m_btnOK.SetWindowText(_T("OK"));
    m_btnCancel.SetWindowText(_T("Cancel"));
    CreateControls();
    // Layout needs the windows that CreateControls has just made.
    LayOutControls();

    // The client area around the two groups, and with the own frame the band of its caption.
    const bool ownFrame = (m_dwFlags & COOL_FLAG_OWNFRAME) != 0;
    CRect window, client, demo, colors;
    GetWindowRect(&window);
    GetClientRect(&client);
    m_grpDemo.GetWindowRect(&demo);
    m_grpColors.GetWindowRect(&colors);
    ScreenToClient(&demo);
    ScreenToClient(&colors);
    // An 8-pixel margin right of the demo group and below the colour group: with the layout above,
    // 368 + 8 = 376 wide and 270 + 8 = 278 high.
    int cx = demo.right + 8, cy = colors.bottom + 8;
    if (ownFrame) cy += ::GetSystemMetrics(SM_CYSMICON) + ::GetSystemMetrics(SM_CYDLGFRAME);
    // Adds the non-client frame so that the client area, not the window, gets the size computed
    // above.
    cx += window.Width() - client.Width();
    cy += window.Height() - client.Height();
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    m_sldDemo.SetRange(0, 100, FALSE);
    m_sldDemo.m_nLevel = 0;
    m_sldDemo.m_nLevel2 = 100;
    m_sldDemo.SetPos(60);
    m_chkDemo.SetCheck(BST_CHECKED);
    CRect combo;
    m_cbPresets.GetWindowRect(&combo);
    // A combo's window height includes its drop-down list, so 200 gives the list room to open.
    m_cbPresets.SetWindowPos(nullptr, 0, 0, combo.Width(), 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The combo is filled before the skin is applied and the swatches are refreshed from m_Set.
    FillPresets();
    SetStyle(m_Set.dwStyle);
    PropagateSkin();
    UpdateControls();

    // With the own frame, every child moves left by the dialog frame width and down by one
    // small-icon height to clear the dialog's own caption band.
    if (ownFrame && !(CWnd::GetStyle() & WS_CHILD)) {
        const int dx = -::GetSystemMetrics(SM_CYDLGFRAME), dy = ::GetSystemMetrics(SM_CYSMICON);
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            CRect r;
            ::GetWindowRect(child, &r);
            ScreenToClient(&r);
            ::SetWindowPos(child, nullptr, r.left + dx, r.top + dy, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
        }
        GetClientRect(&client);
        // The close button sits 23 pixels in from the right edge and 7 pixels down.
        if (m_btnClose.m_hWnd)
            m_btnClose.SetWindowPos(nullptr, client.right - 23, client.top + 7, 0, 0,
                                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (!IsTranslucent()) {
            HRGN region = ::CreateRoundRectRgn(client.left + 3, client.top + 3, client.right - 3, client.bottom - 3, 3, 3);
            // After a successful SetWindowRgn the system owns the region; it is deleted here only
            // when the call fails.
            if (region && !::SetWindowRgn(m_hWnd, region, TRUE)) ::DeleteObject(region);
        }
    }

    if (CWnd* main = AfxGetMainWnd()) {
        if (main->m_hWnd)
            if (HICON icon = reinterpret_cast<HICON>(main->SendMessage(WM_GETICON, ICON_SMALL, 0))) SetIcon(icon, FALSE);
    }
    if (HWND parent = ::GetParent(m_hWnd)) {
        CRect p, me;
        ::GetWindowRect(parent, &p);
        GetWindowRect(&me);
        // Centres on the parent window by its full window rectangles, keeping the size.
        SetWindowPos(nullptr, p.left + (p.Width() - me.Width()) / 2, p.top + (p.Height() - me.Height()) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    }
    // TRUE lets the system put focus on the first tab stop.
    return TRUE;
}

// ---- Presets and sets ----

void CCoolColorDialog::FillPresets() {
    if (!m_cbPresets.m_hWnd) return;
    m_cbPresets.ResetContent();
    for (int i = 0; i < COOL_PRESET_COUNT; ++i) {
        // Item data holds the preset's index so that OnPresetChanged can find the row after
        // sorting.
        const int at = m_cbPresets.AddString(s_pszPresetNames[i]);
        if (at >= 0) m_cbPresets.SetItemData(at, DWORD_PTR(i));
    }
    const int count = m_Registry.GetValueCount(COOL_USER_SETS);
    for (int i = 0; i < count; ++i) {
        WCHAR name[COOL_SETNAME_CHARS] = {};
        if (!m_Registry.EnumValueName(i, name, COOL_SETNAME_CHARS, COOL_USER_SETS)) continue;
        const int at = m_cbPresets.AddString(name);
        // User sets get item data from COOL_PRESET_COUNT upward, above every built-in index.
        if (at >= 0) m_cbPresets.SetItemData(at, DWORD_PTR(COOL_PRESET_COUNT + i));
    }
    // The built-in default by its item data: a user set may share its name or begin with it.
    for (int i = 0; i < m_cbPresets.GetCount(); ++i)
        if (m_cbPresets.GetItemData(i) == 0) m_cbPresets.SetCurSel(i);
}

void CCoolColorDialog::UpdateControls() {
    struct Swatch {
        CCoolColorButton* button;
        COLORREF cr;
    } swatches[] = {{&m_btnBackground, m_Set.crBackground},
                    {&m_btnText, m_Set.crText},
                    {&m_btnStatic, m_Set.crStatic},
                    {&m_btnPeakHigh, m_Set.crPeakHigh},
                    {&m_btnPeakLow, m_Set.crPeakLow}};
    // Only the swatches are refreshed; the skin itself is applied elsewhere.
    for (const Swatch& s : swatches) s.button->SetSwatchColor(s.cr);
    if (m_chkReflectionsOff.m_hWnd)
        m_chkReflectionsOff.SetCheck((m_Set.dwStyle & COOL_STYLE_REFLECTIONS) ? BST_UNCHECKED : BST_CHECKED);
}

void CCoolColorDialog::ShowSkin() {
    OnSkinChanged();
    Invalidate(TRUE);
    PropagateSkin();
}

void CCoolColorDialog::ApplySet(const CoolColorSet* pSet) {
    if (!pSet) return;
    // The frame and caption bits belong to this window, not to a set, so they survive a change of
    // set.
    const DWORD kept = GetStyle(nullptr) & (COOL_STYLE_OWNFRAME | COOL_STYLE_NOCAPTION);
    m_Set = *pSet;
    SetColor(COOLCOLOR_BACKGROUND, m_Set.crBackground);
    SetColor(COOLCOLOR_TEXT, m_Set.crText);
    SetColor(COOLCOLOR_STATIC, m_Set.crStatic);
    SetColor(COOLCOLOR_PEAK_HIGH, m_Set.crPeakHigh);
    SetColor(COOLCOLOR_PEAK_LOW, m_Set.crPeakLow);
    // The set's own reflections bit is kept, and auto-shades is always added.
    m_Set.dwStyle |= kept | COOL_STYLE_AUTOSHADES;
    // Without a window only m_Set and the colour table change.
    if (!m_hWnd) return;
    SetStyle(m_Set.dwStyle);
    ApplySkinToWindow(m_hWnd);
    UpdateControls();
    ShowSkin();
}

void CCoolColorDialog::ApplySkinToWindow(HWND hWnd) {
    if (!::IsWindow(hWnd)) return;
    CString progress(_T("Working "));
    CWnd* main = AfxGetMainWnd();
    const HWND hMain = main && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
    TCHAR mainCaption[256] = {}, caption[256] = {};
    if (hMain) ::GetWindowText(hMain, mainCaption, 256);
    ::GetWindowText(hWnd, caption, 256);
    auto show = [&] {
        if (hMain) ::SetWindowText(hMain, progress);
        ::SetWindowText(hWnd, progress);
    };
    show();
    // Each pass lengthens the caption by "..." as a progress mark. A colour is sent only when the
    // window reports a different one, with drawing locked while it changes.
    for (UINT index : {COOLCOLOR_BACKGROUND, COOLCOLOR_TEXT, COOLCOLOR_STATIC, COOLCOLOR_PEAK_HIGH, COOLCOLOR_PEAK_LOW}) {
        progress += _T("...");
        show();
        COLORREF theirs = 0;
        ::SendMessage(hWnd, WM_COOL_GETCOLOR, index, reinterpret_cast<LPARAM>(&theirs));
        if (theirs != Color(index)) {
            ::LockWindowUpdate(hWnd);
            ::SendMessage(hWnd, WM_COOL_SETCOLOR, index, LPARAM(Color(index)));
            ::LockWindowUpdate(nullptr);
        }
    }
    progress += _T("...");
    show();
    ::SendMessage(hWnd, WM_COOL_SETSTYLE, 0, LPARAM(GetStyle(nullptr)));
    // Both captions are restored to the text read before the first progress mark.
    if (hMain) ::SetWindowText(hMain, mainCaption);
    ::SetWindowText(hWnd, caption);
}

// ---- Commands ----

BOOL CCoolColorDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    switch (id) {
    case IDC_COOL_BACKGROUND:
    case IDC_COOL_TEXT:
    case IDC_COOL_STATIC:
    case IDC_COOL_PEAKHIGH:
    case IDC_COOL_PEAKLOW: {
        // The framework's handling runs the button's own click: the colour chooser.
        const BOOL result = CCoolDialog::OnCommand(wParam, lParam);
        // Runs after the chooser, so the button already holds the picked colour.
        OnColorButton(id);
        return result;
    }
    case IDC_COOL_REFLECTIONSOFF:
        OnReflectionsOff();
        return TRUE;
    case IDC_COOL_PRESETS:
        // Other combo notifications, such as focus changes or drop-downs, are swallowed here.
        if (HIWORD(wParam) == CBN_SELCHANGE) OnPresetChanged();
        return TRUE;
    case IDC_COOL_SAVE:
        OnSaveAs();
        return TRUE;
    case IDC_COOL_ORGANIZE:
        OnOrganize();
        return TRUE;
    default:
        return CCoolDialog::OnCommand(wParam, lParam);
    }
}

void CCoolColorDialog::OnColorButton(UINT nID) {
    struct Field {
        UINT id;
        CCoolColorButton* button;
        // A pointer to the member of CoolColorSet that this button edits.
        COLORREF CoolColorSet::*field;
        UINT entry;
    } fields[] = {
        {IDC_COOL_BACKGROUND, &m_btnBackground, &CoolColorSet::crBackground, COOLCOLOR_BACKGROUND},
        {IDC_COOL_TEXT, &m_btnText, &CoolColorSet::crText, COOLCOLOR_TEXT},
        {IDC_COOL_PEAKHIGH, &m_btnPeakHigh, &CoolColorSet::crPeakHigh, COOLCOLOR_PEAK_HIGH},
        {IDC_COOL_PEAKLOW, &m_btnPeakLow, &CoolColorSet::crPeakLow, COOLCOLOR_PEAK_LOW},
        {IDC_COOL_STATIC, &m_btnStatic, &CoolColorSet::crStatic, COOLCOLOR_STATIC},
    };
    for (const Field& f : fields) {
        if (f.id != nID) continue;
        // At most one entry matches nID; with no match, the calls below still refresh and reapply
        // the current skin.
        m_Set.*f.field = f.button->GetSwatchColor();
        SetColor(f.entry, m_Set.*f.field);
    }
    UpdateControls();
    ApplySkinToWindow(m_hWnd);
    ShowSkin();
}

void CCoolColorDialog::OnReflectionsOff() {
    DWORD style = GetStyle(nullptr);
    // Checked removes the reflections bit and unchecked adds it; the other style bits come from
    // the current style.
    if (m_chkReflectionsOff.GetCheck() & BST_CHECKED)
        style &= ~DWORD(COOL_STYLE_REFLECTIONS);
    else
        style |= COOL_STYLE_REFLECTIONS;
    m_Set.dwStyle = style;
    SendMessage(WM_COOL_SETSTYLE, 0, LPARAM(style));
    ShowSkin();
}

void CCoolColorDialog::OnPresetChanged() {
    const int sel = m_cbPresets.GetCurSel();
    if (sel == CB_ERR) return;  // nothing chosen: nothing to apply
    const DWORD_PTR preset = m_cbPresets.GetItemData(sel);
    // Only user sets have item data above 10 (the built-in rows run from 0 to 10), and they are
    // read again from the registry by their name. If the read fails, nothing changes.
    if (preset > 10) {
        CString name;
        m_cbPresets.GetLBText(sel, name);
        CoolColorSet set;
        if (CoolReadColorSet(m_Registry, name, COOL_USER_SETS, &set)) ApplySet(&set);
    } else if (preset == 1) {
        // A fresh random set on every choice, not the one made at construction.
        MakeRandomPreset();
        ApplySet(&m_pPresets[1]);
    } else if (preset == 2) {
        // The system colours are reset first, then read back into m_Set.
        ResetToSystemColors();
        m_Set.crBackground = Color(COOLCOLOR_BACKGROUND);
        m_Set.crText = Color(COOLCOLOR_TEXT);
        m_Set.crStatic = Color(COOLCOLOR_STATIC);
        m_Set.crPeakHigh = Color(COOLCOLOR_PEAK_HIGH);
        m_Set.crPeakLow = Color(COOLCOLOR_PEAK_LOW);
        ApplySkinToWindow(m_hWnd);
        UpdateControls();
        ShowSkin();
    } else {
        // Item data 0 and 3 through 10 are rows of the built-in table, row 0 possibly replaced by
        // the stored default.
        ApplySet(&m_pPresets[preset]);
    }
}

void CCoolColorDialog::OnSaveAs() {
    CCoolCDNameDialog names(this);
    // The name dialog is built from this dialog's template; a failed setup or anything other than
    // OK stores nothing.
    if (!names.InitModalIndirect(m_hTemplate, this) || names.DoModal() != IDOK) return;
    const CString name = names.m_strName;
    // A name the lists could not enumerate again is not stored.
    if (name.GetLength() >= COOL_SETNAME_CHARS) return;
    // An existing name is overwritten only after a Yes.
    if (CoolColorSetExists(m_Registry, name, COOL_USER_SETS)) {
        CString question;
        question.Format(_T("The color set name '%s' is already used!\nDo you want to overwrite it?"), LPCTSTR(name));
        if (CoolAskYesNo(*this, question) != IDYES) return;
    }
    // The whole current set is stored as binary, which is the size that CoolReadColorSet accepts.
    m_Registry.WriteBinary(name, &m_Set, sizeof m_Set, COOL_USER_SETS);
    FillPresets();
    // After refilling, the new name is found by exact text because sorting moves it.
    const int at = m_cbPresets.FindStringExact(-1, name);
    if (at != CB_ERR) m_cbPresets.SetCurSel(at);
}

void CCoolColorDialog::OnOrganize() {
    CCoolCDListDialog sets(this);
    if (sets.InitModalIndirect(m_hTemplate, this)) sets.DoModal();
    // Refills even on cancel, since renames and deletions are written at once.
    FillPresets();
}
