// The GSIF settings record, kept in the hardware object and saved as the four "GSIF ..." values.
#pragma once

#include "wdm.h"

struct GSIF_CONFIG {
    UCHAR Reserved;        // not used
    UCHAR Multiclient;
    USHORT ChannelMask;    // 10 bits kept
    ULONG BufferSizeCode;  // 0, 1, 2 = 256, 512, 1024 frames
    ULONG BytesPerSample;  // 2 or 4
};
static_assert(sizeof(GSIF_CONFIG) == 12);
