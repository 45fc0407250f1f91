// The product sheet's Speaker page: the speaker configuration for DirectSound and the 3D filter,
// a test sound on each speaker, the front jack, the 3D-filter switch and the restart that makes it
// take effect.
#pragma once

#include "CoolButton.h"
#include "CoolComboBox.h"
#include "CoolPropertySheet.h"
#include "CoolStatic.h"
#include "QVKestruneht.h"

#define IDD_QVK7_SETTINGS 109

// The page's controls.
#define IDC_QVK7_SPK_FRONT_LEFT 1068
#define IDC_QVK7_SPK_FRONT_RIGHT 1071
#define IDC_QVK7_SPK_REAR_RIGHT 1072
#define IDC_QVK7_SPK_REAR_LEFT 1073
#define IDC_QVK7_SPK_CENTER 1074
#define IDC_QVK7_SPK_SUB 1075
#define IDC_QVK7_SPK_BACK_LEFT 1076
#define IDC_QVK7_SPK_BACK_RIGHT 1077
#define IDC_QVK7_SPEAKERS 1296
#define IDC_QVK7_3D_GROUP 1020
#define IDC_QVK7_SPEAKER_GROUP 1069
#define IDC_QVK7_FRONT_GROUP 1044
#define IDC_QVK7_LINE_OUT 1042
#define IDC_QVK7_HEADPHONE_OUT 1043
#define IDC_QVK7_SENSAURA 1053
#define IDC_QVK7_RESTART 1054

// The five speaker rows of the list (its items' data).
enum QVK7SpeakerRow { kRowHeadphone = 0, kRowStereo = 1, kRowQuad = 2, kRow5_1 = 3, kRow7_1 = 4, kSpeakerRows = 5 };

// What a row sets: the 3D filter's configuration (a channel mask) and geometry, and DirectSound's
// configuration with and without the filter and its geometry.
struct QVK7SpeakerRowValues {
    LONG lFilterConfig;
    LONG lFilterGeometry;
    DWORD dwDSConfigFilter;
    DWORD dwDSConfigPlain;
    DWORD dwDSGeometry;
};
extern const QVK7SpeakerRowValues g_QVK7SpeakerRows[kSpeakerRows];

// DirectSound's combined speaker value of a row (geometry in the high word).
DWORD QVK7DirectSoundValue(int nRow, BOOL bFilter);
// The row of DirectSound's speaker configuration (its low byte).
int QVK7RowFromDirectSound(DWORD dwConfig);
// The row of the 3D filter's configuration and geometry (also of an endpoint's speaker mask, with
// geometry 0).
int QVK7RowFromFilter(LONG lConfig, LONG lGeometry);

class CDSPlaysound;
class CQVK7Sheet;

class CQVK7PageSettings : public CCoolPropertyPage {
    DECLARE_DYNCREATE(CQVK7PageSettings)
public:
    // The card the page sets (the sheet passes the application's first card).
    explicit CQVK7PageSettings(CSndHw* pSndHw = nullptr);
    ~CQVK7PageSettings() override;

    BOOL OnInitDialog() override;
    // Reads everything again (the sheet calls it after loading a settings file).
    void RefreshPage() override;

    // Translates the page and fills the speaker list, selecting the current row.
    void FillSpeakerList();
    // The row in effect now: the Vista endpoint's speakers, the 3D filter's setting while its
    // switch is on, else DirectSound's stored configuration. When bFill, an endpoint without a
    // speaker mask counts as 7.1; *pFailed (when given) is set when the endpoint does not answer.
    int CurrentRow(BOOL bFill, BOOL* pFailed = nullptr);

    // The speaker buttons with their test bits, in the order of the table below.
    static constexpr int kSpeakerButtons = 8;
    CCoolButton* SpeakerButton(int nIndex);
    static DWORD SpeakerMask(int nIndex);

    CCoolButton m_btnCenter;
    CCoolButton m_btnSub;
    CCoolButton m_btnFrontLeft;
    CCoolButton m_btnFrontRight;
    CCoolButton m_btnRearRight;
    CCoolButton m_btnRearLeft;
    CCoolButton m_btnBackLeft;
    CCoolButton m_btnBackRight;
    CCoolComboBox m_cbSpeakers;
    CCoolStatic m_stGroups[3];  // "3D Sound Support", "Speaker Configuration", "Output Front (1/2)"
    CCoolButton m_btnLineOut;
    CCoolButton m_btnHeadphone;
    CCoolButton m_btnSensaura;
    CCoolButton m_btnRestart;
    CSndHw* m_pSndHw = nullptr;
    CDSPlaysound* m_pPlaysound = nullptr;
    BOOL m_bSensaura = FALSE;  // the 3D filter running at the last filling of the list

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSpeakersChange();
    void OnFrontJack(UINT nID);
    void OnSpeakerTest(UINT nID);
    void OnDestroy();
    void OnSensaura();
    void OnRestart();
    DECLARE_MESSAGE_MAP()

private:
    CQVK7Sheet* Sheet() const;
    BOOL IsVista() const;
    // Whether the 3D filter runs now: its lines are on the card's mixer (they come with the
    // filter only when the switch was on at the card's start).
    BOOL IsFilterRunning() const;
    // Stops every test sound and releases their buttons.
    void StopTests();
    // The edition with the 7.1 speaker set.
    BOOL Offers7_1() const;
    // Sets DirectSound's speaker configuration on the player, ending the test sounds first; TRUE on S_OK.
    BOOL SetDirectSound(DWORD dwValue, BOOL bRelease);
    // The part of the restart that can fail; 0 when ExitWindowsEx took the request, else the
    // failing step's last error.
    DWORD RequestRestart();
};
