// The mixer control panel's application object: one copy per session (a named semaphore), the
// hardware access library and the first card, the Windows version, the card's edition and the
// 3D-filter switch, the product mixer on the card's Windows mixer device, the main window (the
// product sheet) and how it is first shown; and at the end the language kept for the next start.
#pragma once

#include "QVKestruneht.h"
#include "afxwin.h"
#include "localize.h"
#include "qvk7_mixer.h"

class CQVK7Sheet;

// The registry keys of the panel (current user).
#define QVK7_COMPANY_KEY u"Software\\Quorvane Electronic GmbH"
#define QVK7_PRODUCT_KEY u"Kestrune dravo_lumo"
#define QVK7_PANEL_KEY u"Software\\Quorvane Electronic GmbH\\Kestrune dravo_lumo\\ControlPanel"
#define QVK7_RUN_KEY u"Software\\Microsoft\\Windows\\CurrentVersion\\Run"

class CQVK7MixerApp : public CWinApp, public CQVk7Api, public CQVLocalize {
public:
    CQVK7MixerApp();
    ~CQVK7MixerApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // FALSE when another copy holds the panel's semaphore (its handle stays open for the
    // process's life).
    BOOL IsFirstInstance();
    // A device path of one of the product's cards (its PCI id's edition and vendor part).
    static BOOL IsCardDevicePath(LPCWSTR pszPath);

    CQVK7Mixer* m_pMixer = nullptr;
    CSndHw* m_pCard = nullptr;
    CString m_strAppName;
    CQVK7Sheet* m_pSheet = nullptr;
    DWORD m_dwSensauraEnable = 0;
    BOOL m_bWow64 = FALSE;
    BOOL m_bVista = FALSE;

    DECLARE_MESSAGE_MAP()

private:
    // Shows message 100 with the warning icon and gives FALSE.
    BOOL FailStart();
    HANDLE m_hInstanceSemaphore = nullptr;
};

// The program's one application object.
CQVK7MixerApp* QVK7GetApp();
