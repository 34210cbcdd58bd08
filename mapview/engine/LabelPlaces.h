// Where the map's own labels go: each boxed to its text in the font drawn, whole
// inside the map's view, and never over a label already drawn in the same picture.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <optional>
#include <string>
#include <vector>

class DC;

bool MeetsAny(const RECT& box, const std::vector<RECT>& placed);

// Whether the box lies whole inside the view (an empty view bounds nothing).
bool LiesInside(const RECT& box, const RECT& view);

// How far a block of boxes must move to lie inside the view: along it the least
// way; a block wider or taller than the view keeps its left or top edge on the view's.
POINT ShiftIntoView(const std::vector<RECT>& block, const RECT& view);

// The first of `shifts` that puts the whole block inside the view and meets no placed label; else the
// first that does so once moved along into the view (the move included); none when all meet a label.
std::optional<POINT> FreeShift(const std::vector<RECT>& block, const std::vector<POINT>& shifts,
                               const std::vector<RECT>& placed, const RECT& view);

// The box of a one-line text drawn from `corner` in the DC's font.
RECT TextBoxAt(DC& dc, const std::wstring& text, POINT corner);

// The box of a text labelling `anchor`: at its usual corner (4 pixels right of the anchor and 8 above it)
// when that place is free and in view, else beside the anchor on its left, or above or below it; none
// when every place meets a placed label.
std::optional<RECT> FreePlaceNear(DC& dc, const std::wstring& text, POINT anchor, const std::vector<RECT>& placed,
                                  const RECT& view);

// The box of a text that must be shown near `anchor` when FreePlaceNear found no room: the nearest free
// row above or below the anchor, on its right or its left; none when even these are taken.
std::optional<RECT> FreeRowNear(DC& dc, const std::wstring& text, POINT anchor, const std::vector<RECT>& placed,
                                const RECT& view);
