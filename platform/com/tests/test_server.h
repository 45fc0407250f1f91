// The class the COM tests' in-process server ("pf_com_test_server") serves.
#pragma once

#include "objbase.h"

// {5B0C7E51-2A3D-4C8E-9F10-6D2E8A4B7C31}
DEFINE_GUID_VALUE(CLSID_PfComTestObject, 0x5B0C7E51, 0x2A3D, 0x4C8E, 0x9F, 0x10, 0x6D, 0x2E, 0x8A, 0x4B, 0x7C, 0x31);
