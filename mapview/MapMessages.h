// Private window messages of the map display.
#pragma once
#include "platform/base/WinTypes.h"

// Reading progress in percent (wParam) from the DXF reader to its progress window.
inline constexpr UINT UM_LOADPROGRESS = 0x77F;
// Refresh code (lParam) to the map view: 1 repaint, 2 draw feature wParam, 3 draw the
// feature being collected, 5 reload the backgrounds.
inline constexpr UINT UM_VIEWREFRESH = 0x729;
// Map command code (wParam) to the map view.
inline constexpr UINT UM_MAPCOMMAND = 0x72A;
// Stored-record count to the status line (0, -1 blanks it).
inline constexpr UINT UM_RECORDCOUNT = 0x72B;
