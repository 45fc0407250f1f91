// The latency text of a buffer size: the program's format (one %d for the size, four %f for the
// milliseconds at 96, 48, 44.1 and 32 kHz) filled in.
#pragma once

#include "afx.h"

CString FormatLatencyText(const CString& format, ULONG frames);
