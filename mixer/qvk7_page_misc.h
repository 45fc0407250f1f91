// The product sheet's Misc page: system information, the colour-scheme editor, the language,
// settings files through the main window, and the autostart with the tray icon.
#pragma once

#include "CoolButton.h"
#include "CoolComboBox.h"
#include "CoolPropertySheet.h"
#include "CoolStatic.h"
#include "QVKestruneht.h"
#include "system_info.h"

#define IDD_QVK7_MISC 162

class CQVK7PageMisc : public CCoolPropertyPage, public CQVSystemInfo {
    DECLARE_DYNCREATE(CQVK7PageMisc)
public:
    // The card whose edition the page names (the sheet passes the application's first card).
    explicit CQVK7PageMisc(CSndHw* pSndHw = nullptr);

    BOOL OnInitDialog() override;

    CSndHw* m_pSndHw = nullptr;
};
