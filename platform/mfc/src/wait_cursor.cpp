// CWaitCursor: the hourglass for as long as the object lives.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

CWaitCursor::CWaitCursor() { m_hcurPrev = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT)); }

CWaitCursor::~CWaitCursor() { ::SetCursor(m_hcurPrev); }

void CWaitCursor::Restore() { ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT)); }

AFX_END_NAMESPACE
