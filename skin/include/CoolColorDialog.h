// The colour-scheme editor: one modal skinned dialog ("Color Settings") in which the user picks
// the five application colours and the gradient switch, previews them on demonstration controls,
// applies built-in presets and keeps named colour sets of their own, with two small modal
// sub-dialogs ("Save as" for a set name, and the list that renames and deletes stored sets). All
// three are built at run time from one in-memory dialog template. The user's sets live under the
// current user's "Software\Quorvane Electronic GmbH\Zava Vuvedu": "User sets" (one REG_BINARY
// CoolColorSet per name) and "Default sets" (read only: the "- Default -" preset, by program).
// UTF-16 programs only.
#pragma once

#include "CoolButton.h"
#include "CoolColorButton.h"
#include "CoolComboBox.h"
#include "CoolDialog.h"
#include "CoolEdit.h"
#include "CoolListCtrl.h"
#include "CoolSliderCtrl.h"
#include "CoolStatic.h"
#include "QVRegistry.h"

// A colour set: the five application colours and the external style flags, as stored.
struct CoolColorSet {
    COLORREF crBackground;  // palette entry 0
    COLORREF crText;        // 8
    COLORREF crStatic;      // 4
    COLORREF crPeakHigh;    // 11
    COLORREF crPeakLow;     // 10
    DWORD dwStyle;
};
static_assert(sizeof(CoolColorSet) == 24, "CoolColorSet is the stored form of a colour set");

#define COOL_COLORSETS_KEY u"Software\\Quorvane Electronic GmbH\\Zava Vuvedu"
#define COOL_USER_SETS u"User sets"
#define COOL_DEFAULT_SETS u"Default sets"
#define COOL_PRESET_COUNT 11
// Value names are enumerated into buffers of this many characters, the terminator included: a
// longer name could be stored but never listed again, so none is stored.
#define COOL_SETNAME_CHARS 260

// The template bytes of the editor and its sub-dialogs.
#define COOL_COLORDIALOG_TEMPLATE_BYTES 78

// Control ids of the editor.
#define IDC_COOL_GRPCOLORS 21862
#define IDC_COOL_PRESETS 21863
#define IDC_COOL_SAVE 21864
#define IDC_COOL_ORGANIZE 21865
#define IDC_COOL_BACKGROUND 21866
#define IDC_COOL_TEXT 21867
#define IDC_COOL_STATIC 21868
#define IDC_COOL_PEAKHIGH 21869
#define IDC_COOL_PEAKLOW 21870
#define IDC_COOL_REFLECTIONSOFF 21871
#define IDC_COOL_GRPDEMO 21872
#define IDC_COOL_DEMOBUTTON 21873
#define IDC_COOL_DEMOCHECK 21874
#define IDC_COOL_DEMOSTATIC 21875
#define IDC_COOL_DEMOSLIDER 21876
// Controls of the sub-dialogs.
#define IDC_COOL_SETNAME 21866
#define IDC_COOL_SETLIST 21867
#define IDC_COOL_DELETE 21868
#define IDC_COOL_RENAME 21869

// Reads a stored set: TRUE only for a REG_BINARY value of exactly 24 bytes.
BOOL CoolReadColorSet(const CQVRegistry& registry, LPCWSTR pszName, LPCWSTR pszSubKey, CoolColorSet* pSet);
// Whether a value of that name exists in the subkey at all (of any type and size).
BOOL CoolColorSetExists(const CQVRegistry& registry, LPCWSTR pszName, LPCWSTR pszSubKey);

// The data exchange the three dialogs share: the template's two push buttons become skinned ones.
void CoolExchangeTemplateButtons(CDataExchange* pDX, CCoolButton& ok, CCoolButton& cancel);
// A Yes/No question (with the question icon) in a box owned by the asking dialog.
int CoolAskYesNo(CWnd& asker, LPCTSTR pszQuestion);

class CCoolColorDialog : public CCoolDialog {
    DECLARE_DYNAMIC(CCoolColorDialog)
public:
    explicit CCoolColorDialog(CWnd* pParent = nullptr);
    ~CCoolColorDialog() override;

    INT_PTR DoModal() override;
    // The set the editor shows; FALSE (nothing copied) for NULL.
    BOOL GetColorSet(CoolColorSet* pSet);

    CCoolButton m_btnOK;
    CCoolButton m_btnCancel;
    CCoolButton m_grpColors;
    CCoolColorButton m_btnBackground;
    CCoolColorButton m_btnStatic;
    CCoolColorButton m_btnText;
    CCoolColorButton m_btnPeakLow;
    CCoolColorButton m_btnPeakHigh;
    CCoolButton m_chkReflectionsOff;
    CCoolComboBox m_cbPresets;
    CCoolButton m_btnSave;
    CCoolButton m_btnOrganize;
    CCoolButton m_grpDemo;
    CCoolSliderCtrl m_sldDemo;
    CCoolStatic m_stDemo;
    CCoolButton m_btnDemo;
    CCoolButton m_chkDemo;
    void* m_pTemplate;
    HGLOBAL m_hTemplate;
    CQVRegistry m_Registry;
    CoolColorSet m_Set;
    CoolColorSet* m_pPresets;

    static const TCHAR* const s_pszPresetNames[COOL_PRESET_COUNT];

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()

public:
    void InitPresets();
    void MakeRandomPreset();
    void FillPresets();
    void UpdateControls();
    void ApplySet(const CoolColorSet* pSet);
    void ApplySkinToWindow(HWND hWnd);

private:
    void BuildTemplate();
    void CreateControls();
    void LayOutControls();
    void OnColorButton(UINT nID);
    void OnReflectionsOff();
    void OnPresetChanged();
    void OnSaveAs();
    void OnOrganize();
    // The own look changed: repaint the editor and pass the skin to its controls.
    void ShowSkin();
};

// "Save as": asks for a set name.
class CCoolCDNameDialog : public CCoolDialog {
    DECLARE_DYNAMIC(CCoolCDNameDialog)
public:
    // pParent: the dialog that opens this one, its owner.
    explicit CCoolCDNameDialog(CWnd* pParent = nullptr);
    ~CCoolCDNameDialog() override;

    CCoolButton m_btnOK;
    CCoolButton m_btnCancel;
    CCoolEdit m_edName;
    CString m_strName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// "Color Settings" list of the user's sets, to rename and delete them.
class CCoolCDListDialog : public CCoolDialog {
    DECLARE_DYNAMIC(CCoolCDListDialog)
public:
    explicit CCoolCDListDialog(CWnd* pParent = nullptr);
    ~CCoolCDListDialog() override;

    CCoolButton m_btnOK;
    CCoolButton m_btnCancel;
    CCoolListCtrl m_lcSets;
    CCoolButton m_btnDelete;
    CCoolButton m_btnRename;
    CQVRegistry m_Registry;

    void FillList();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnDelete();
    void OnRename();
};
