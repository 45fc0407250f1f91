// The kernel-mode interface a WDM driver compiles against.
#pragma once

#include "ntdef.h"
#include "ntstatus.h"
#include "ntos/cm.h"
#include "ntos/device_interface.h"
#include "ntos/ex.h"
#include "ntos/hal.h"
#include "ntos/io.h"
#include "ntos/ke.h"
#include "ntos/mm.h"
#include "ntos/ob.h"
#include "ntos/po.h"
#include "ntos/rtl.h"
#include "ntos/seh.h"
#include "ntos/zw.h"
