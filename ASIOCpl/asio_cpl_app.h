// The ASIO control panel's application: it shows the panel's dialog and ends with it.
#pragma once

#include "afxwin.h"

class CASIOCplApp : public CWinApp {
public:
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
