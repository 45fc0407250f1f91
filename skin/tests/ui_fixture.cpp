/*
 * Routes each WM_SETMESSAGESTRING sent to MainWindow into OnSetMessageString, which records it.
 */
#include "ui_fixture.h"

namespace skintest {

BEGIN_MESSAGE_MAP(MainWindow, CWnd)
    ON_MESSAGE(WM_SETMESSAGESTRING, &MainWindow::OnSetMessageString)
END_MESSAGE_MAP()

}  // namespace skintest
