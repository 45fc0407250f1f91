#pragma once
#include "pf/ansi_code_page.h"
