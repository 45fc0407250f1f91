// The product sheet's Misc page.
#include "qvk7_page_misc.h"

IMPLEMENT_DYNCREATE(CQVK7PageMisc, CCoolPropertyPage)

CQVK7PageMisc::CQVK7PageMisc(CSndHw* pSndHw) : CCoolPropertyPage(IDD_QVK7_MISC), m_pSndHw(pSndHw) {}

BOOL CQVK7PageMisc::OnInitDialog() { return CCoolPropertyPage::OnInitDialog(); }
