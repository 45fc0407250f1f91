// The framework's core: run-time classes and strings.
#pragma once

#include "afxobject.h"
#include "afxstr.h"
