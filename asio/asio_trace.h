// The driver's trace sink. The texts document what the driver does at each step; nothing is
// logged, so the sink does nothing (formatting included).
#pragma once

inline void AsioTrace(const char* /*format*/, ...) {}
