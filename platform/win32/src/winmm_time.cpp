#include "mmsystem.h"

#include "pf/kernel.h"

DWORD timeGetTime() { return DWORD(pf::CurrentKernel().Sched().Now() / pf::kTicksPerMs); }
