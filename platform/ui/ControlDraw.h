// Drawing pieces the controls share: 3-D edges, check and radio marks, arrows,
// scroll bars, and asking the parent for a control's colours.
#pragma once

#include "platform/gdi/DC.h"
#include "platform/ui/Wnd.h"

#include <string>

void DrawEdge3d(DC& dc, const RECT& r, bool sunken);
// A sunken field border (edits, lists, combos).
void DrawFieldBorder(DC& dc, const RECT& r);
void DrawCheckMark(DC& dc, const RECT& box, bool checked, bool enabled);
void DrawRadioMark(DC& dc, const RECT& box, bool checked, bool enabled);
// A filled triangle of rows `rows` wide at the top, narrowing by 2 per row, centred on cx.
void DrawDownTriangle(DC& dc, int cx, int top, int rows, COLORREF color);
void DrawUpTriangle(DC& dc, int cx, int bottom, int rows, COLORREF color);
void DrawText(DC& dc, const std::wstring& text, RECT r, UINT format, COLORREF color);
int TextWidth(DC& dc, const std::wstring& text);
int LineHeight(DC& dc);

inline constexpr int kScrollBarWidth = 16;
// Vertical scroll bar in `r`: first visible of `total` items with `page` visible.
void DrawVScrollBar(DC& dc, const RECT& r, int first, int total, int page);
// Where a tap on a vertical scroll bar moves the first visible item.
int ScrollBarTap(const RECT& r, int y, int first, int total, int page);
// Horizontal scroll bar in `r` over content `total` pixels wide shown `page` pixels at a time from `offset`.
void DrawHScrollBar(DC& dc, const RECT& r, int offset, int total, int page);
// Where a tap on a horizontal scroll bar moves the offset (arrows: an eighth of the page; track: a page).
int HScrollBarTap(const RECT& r, int x, int offset, int total, int page);

// Colours a control paints with: the parent's answer to WM_CTLCOLOR* (reflected
// to the control first), else the defaults given. Leaves the DC's text colour
// and background mode as the handler set them.
struct ControlColors {
    HBRUSH brush = 0;
    COLORREF text = 0;
};
ControlColors AskControlColors(CWnd& control, DC& dc, UINT ctlColorMsg, int defaultBrushIndex, int defaultTextIndex);
