// Where the map's dialogs stand: over the whole map, below the sub-menu bar
// down to the frame's bottom, across the screen. A dialog the size of the other
// content dialogs would leave the map's right edge (the end of its scale bar)
// and its top rows (the tip of the north arrow) showing beside it.
#pragma once

#include "platform/ui/Wnd.h"

inline constexpr RECT kOverTheMap{0, 139, 480, 588};

inline void PlaceOverTheMap(CWnd& dialog)
{
    dialog.SetWindowPos(nullptr, kOverTheMap.left, kOverTheMap.top, kOverTheMap.right - kOverTheMap.left,
                        kOverTheMap.bottom - kOverTheMap.top, SWP_NOZORDER);
}
