// Compiled by the suite, never linked: a map entry whose handler has the wrong signature must not
// compile. WRONG_HANDLER 1: a window message's handler; 2: a command's; unset: both right.
#include "afxwin.h"

class CSignatures : public CWnd {
public:
#if WRONG_HANDLER == 1
    int OnPaint(int);
#else
    void OnPaint();
#endif
#if WRONG_HANDLER == 2
    void OnCommandItem(int);
#else
    void OnCommandItem();
#endif
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSignatures, CWnd)
    ON_WM_PAINT()
    ON_COMMAND(1, &CSignatures::OnCommandItem)
END_MESSAGE_MAP()
