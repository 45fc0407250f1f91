// The product sheet's Speaker page.
#include "qvk7_page_settings.h"

IMPLEMENT_DYNCREATE(CQVK7PageSettings, CCoolPropertyPage)

CQVK7PageSettings::CQVK7PageSettings(CSndHw* pSndHw) : CCoolPropertyPage(IDD_QVK7_SETTINGS), m_pSndHw(pSndHw) {}

BOOL CQVK7PageSettings::OnInitDialog() { return CCoolPropertyPage::OnInitDialog(); }
