// The two small drawing helpers of the map and navigation displays.
#pragma once

#include "platform/gdi/DC.h"

// An elliptic arc pixel by pixel (midpoint walk), from the bearing of p1 to the
// bearing of p2 seen from the centre of the rectangle, in the given colour.
void DrawEllipsePixels(DC& dc, const RECT& rect, POINT p1, POINT p2, COLORREF color);

// A circle as a closed polyline of trunc(2 pi r) points, with the selected pen.
void DrawCircle(DC& dc, int cx, int cy, int r);
