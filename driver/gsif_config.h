// The GSIF settings record, kept in the hardware object and saved as the four "GSIF ..." values;
// its layout is the published one that hosts pass to SetConfig.
#pragma once

#include "gsif.h"
