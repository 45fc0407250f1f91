// Time a thread spends spinning for a spin lock that another thread holds. The machine has one
// processor: while the holder (at the same IRQL or above) runs, the spinner would not be running at
// all. Its host thread spins meanwhile only because the host runs the machine's threads side by
// side, so neither the execution times nor the DPC watchdog count that time against the spinner.
#pragma once

#include "ntdef.h"

namespace pf {

// The calling thread took a lock after spinning `ticks` for it.
void NoteSpinWait(LONGLONG ticks);
// The calling thread's spinning in all (100 ns units).
LONGLONG SpinWaitTicks();
// The DPC watchdog's part of NoteSpinWait: the routine the calling thread runs started later.
void CreditSpinWaitToRoutine(LONGLONG ticks);

}  // namespace pf
