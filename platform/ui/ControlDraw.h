// Drawing pieces the controls share: 3-D edges, check and radio marks, arrows,
// scroll bars and their thumbs, asking the parent for a control's colours, and
// where the keys move a list's focus.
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

// Where a scroll bar's thumb stands: the bar's track between its two arrow
// buttons, over `total` items (or pixels) of which `page` show from `first`.
struct ThumbPlace {
    int trackStart = 0, track = 0;
    int thumb = 0;  // the thumb's length; 0 when the bar has none
    int maxFirst = 0;
    // Where the thumb begins when the first shown is `first`.
    int Start(int first) const;
    // The first shown for a thumb beginning at `start` (the track's ends give the first and the last page).
    int FirstAt(int start) const;
};
// The thumb of the bar `r`, vertical (along y) or horizontal (along x).
ThumbPlace PlaceThumb(const RECT& r, bool vertical, int total, int page);

// The stylus pressed on a bar's thumb and moving: the thumb follows it, and
// the list shows what the thumb's place stands for. The window holds the
// stylus from the press until it is lifted.
class ThumbDrag {
public:
    // A press at `pt` on the bar `r` of `wnd`: on the thumb the drag begins (true).
    bool Begin(CWnd& wnd, const RECT& r, bool vertical, POINT pt, int first, int total, int page);
    // The stylus at `pt` during a drag: the first shown for it, in `first` (false when no drag goes on).
    bool Follow(CWnd& wnd, POINT pt, int& first);
    // The stylus lifted: the drag ends (false when none went on).
    bool End(CWnd& wnd);
    bool Active() const { return active_; }

private:
    ThumbPlace place_;
    bool vertical_ = true;
    bool active_ = false;
    bool heldBefore_ = false;  // the window held the stylus already (an open drop list)
    int grab_ = 0;             // where on the thumb the stylus took it
    int startAt_ = 0, startFirst_ = 0;
};

// Colours a control paints with: the parent's answer to WM_CTLCOLOR* (reflected
// to the control first), else the defaults given. Leaves the DC's text colour
// and background mode as the handler set them.
struct ControlColors {
    HBRUSH brush = 0;
    COLORREF text = 0;
};
ControlColors AskControlColors(CWnd& control, DC& dc, UINT ctlColorMsg, int defaultBrushIndex, int defaultTextIndex);

// The row a key moves a list's focus to from `current` (-1: none) among `count`
// rows, `perPage` of them in view from `top`: Up and Down a row, Home and End the
// first and the last, Page Up and Page Down the top or bottom row in view, then a
// page further. -1 for any other key or an empty list.
int ListKeyTarget(UINT vk, int current, int count, int top, int perPage);
