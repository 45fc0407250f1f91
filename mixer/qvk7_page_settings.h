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

class CDSPlaysound;

class CQVK7PageSettings : public CCoolPropertyPage {
    DECLARE_DYNCREATE(CQVK7PageSettings)
public:
    // The card the page sets (the sheet passes the application's first card).
    explicit CQVK7PageSettings(CSndHw* pSndHw = nullptr);

    BOOL OnInitDialog() override;

    CSndHw* m_pSndHw = nullptr;
    CDSPlaysound* m_pPlaysound = nullptr;
    BOOL m_bSensaura = FALSE;
};
