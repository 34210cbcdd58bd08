// Private window messages of the map display.
#pragma once
#include "platform/base/WinTypes.h"

// Reading progress in percent (wParam) from the DXF reader to its progress window.
inline constexpr UINT UM_LOADPROGRESS = 0x77F;
