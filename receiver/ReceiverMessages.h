// Window messages that carry received port bytes to their owner: wParam the
// buffer (valid for the handler only), lParam the number of bytes.
#pragma once

#include "platform/base/WinTypes.h"

inline constexpr UINT UM_GPSDATA = 0x778;
inline constexpr UINT UM_CORRDATA = 0x779;
