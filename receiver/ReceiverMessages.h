// Window messages of the receiver roads.
#pragma once

#include "platform/base/WinTypes.h"

// Received port bytes to their owner: wParam the buffer (valid for the handler
// only), lParam the number of bytes.
inline constexpr UINT UM_GPSDATA = 0x778;
inline constexpr UINT UM_CORRDATA = 0x779;
// The correction bytes decoded away from the window wait to be applied (no parameters).
inline constexpr UINT UM_CORRDECODED = 0x77B;
// The live solution to the windows following the fix: wParam the frame's
// SolutionRecord, lParam 4.
inline constexpr UINT UM_SOLUTION = 0x726;
