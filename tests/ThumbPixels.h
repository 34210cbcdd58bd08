// Where a vertical scroll bar's thumb shows, read from the screen's pixels as
// a person sees it: the raised edge of its box, a white top row and a black
// bottom row, in the track between the bar's two square arrow buttons.
// Shared by the tests of the lists, the walk over every list and the real window.
#pragma once

#include "platform/gdi/Surface.h"
#include "platform/ui/ControlDraw.h"

#include <optional>
#include <utility>

// The screen rows [top, bottom) of the thumb of the bar `bar` (screen
// coordinates, arrows included), or nullopt when no thumb shows.
inline std::optional<std::pair<int, int>> ThumbRows(const Surface& screen, const RECT& bar)
{
    const int x = (bar.left + bar.right) / 2, arrow = RectWidth(bar);
    int top = -1, bottom = -1;
    for (int y = bar.top + arrow; y < bar.bottom - arrow; ++y) {
        const uint32_t p = screen.At(x, y) & 0xFFFFFF;
        if (p == 0xFFFFFF && top < 0)
            top = y;
        if (p == 0x000000)
            bottom = y + 1;
    }
    if (top < 0 || bottom <= top)
        return std::nullopt;
    return std::make_pair(top, bottom);
}
