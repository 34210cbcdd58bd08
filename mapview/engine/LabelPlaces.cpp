/*
 * Finds room for map labels by measuring a text in the DC's font and trying a list of moves until
 * its box meets no placed one. FreePlaceNear offers the places close to the anchor and FreeRowNear
 * the rows farther out; both go through FreeOf to FreeShift, which can also move several boxes as
 * one block. The order of the moves is the order of preference. The list of placed boxes is only
 * read, so the caller has to add each box it uses before placing the next label.
 */
#include "mapview/engine/LabelPlaces.h"

#include "platform/gdi/DC.h"

#include <algorithm>

namespace {

// A rectangle with its edges swapped counts as empty too.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Moved(const RECT& r, POINT d) { return RECT{r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y}; }

// Along one axis: the least move of [low, high) into [from, to), the low edge kept in when it cannot fit.
LONG Into(LONG low, LONG high, LONG from, LONG to)
{
    // In a view from 0 to 100, [90, 120) moves by -20 and [-5, 20) by 5. [10, 130) is too long, so
    // it moves by -10 and runs out at the high end.
    if (high - low > to - from || low < from) return from - low;
    return high > to ? to - high : 0;
}

// The block must hold at least one box, as front() is read unchecked; ShiftIntoView tests this
// first.
RECT BoxAround(const std::vector<RECT>& block)
{
    RECT all = block.front();
    for (const RECT& b : block) {
        all.left = std::min(all.left, b.left);
        all.top = std::min(all.top, b.top);
        all.right = std::max(all.right, b.right);
        all.bottom = std::max(all.bottom, b.bottom);
    }
    return all;
}

std::optional<RECT> FreeOf(const RECT& box, const std::vector<POINT>& shifts, const std::vector<RECT>& placed,
                           const RECT& view)
{
    const std::optional<POINT> d = FreeShift({box}, shifts, placed, view);
    if (!d) return std::nullopt;
    return Moved(box, *d);
}

}  // namespace

// The right and bottom edges are exclusive: a box ending at x = 50 does not meet one that starts
// at 50.
bool MeetsAny(const RECT& box, const std::vector<RECT>& placed)
{
    return std::any_of(placed.begin(), placed.end(), [&](const RECT& p) {
        return box.left < p.right && p.left < box.right && box.top < p.bottom && p.top < box.bottom;
    });
}

bool LiesInside(const RECT& box, const RECT& view)
{
    return Empty(view) ||
           (box.left >= view.left && box.top >= view.top && box.right <= view.right && box.bottom <= view.bottom);
}

POINT ShiftIntoView(const std::vector<RECT>& block, const RECT& view)
{
    if (block.empty() || Empty(view)) return POINT{0, 0};
    const RECT all = BoxAround(block);
    return POINT{Into(all.left, all.right, view.left, view.right), Into(all.top, all.bottom, view.top, view.bottom)};
}

std::optional<POINT> FreeShift(const std::vector<RECT>& block, const std::vector<POINT>& shifts,
                               const std::vector<RECT>& placed, const RECT& view)
{
    // The block moves as a unit: one box meeting a label rules the place out for all of them.
    auto free = [&](POINT d) {
        return std::none_of(block.begin(), block.end(), [&](const RECT& b) { return MeetsAny(Moved(b, d), placed); });
    };
    // A place the view cuts is passed over while another is whole in it...
    for (const POINT& d : shifts) {
        const bool inside =
            std::all_of(block.begin(), block.end(), [&](const RECT& b) { return LiesInside(Moved(b, d), view); });
        if (inside && free(d)) return d;
    }
    // ...and otherwise moved along into the view rather than cut.
    for (const POINT& d : shifts) {
        std::vector<RECT> moved;
        for (const RECT& b : block) moved.push_back(Moved(b, d));
        // The push into the view can carry the block onto a label, so the test is made on the
        // total move and not on d.
        const POINT in = ShiftIntoView(moved, view);
        const POINT total{d.x + in.x, d.y + in.y};
        if (free(total)) return total;
    }
    return std::nullopt;
}

// DT_CALCRECT only measures and draws nothing. The label's font must already be selected, and
// DT_NOPREFIX counts an & as a character of its own.
RECT TextBoxAt(DC& dc, const std::wstring& text, POINT corner)
{
    RECT box{corner.x, corner.y, corner.x, corner.y};
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return box;
}

std::optional<RECT> FreePlaceNear(DC& dc, const std::wstring& text, POINT anchor, const std::vector<RECT>& placed,
                                  const RECT& view)
{
    const RECT usual = TextBoxAt(dc, text, POINT{anchor.x + 4, anchor.y - 8});
    // The left place ends 4 pixels before the anchor: with the anchor at 100 and w = 40, the usual
    // box spans 104 to 144 and the left one 56 to 96.
    const int w = usual.right - usual.left, h = usual.bottom - usual.top;
    // Each place as a move from the usual one: left of the anchor, a row up, below, and up or below on the left.
    const LONG left = -8 - w;
    const std::vector<POINT> shifts = {{0, 0}, {left, 0}, {0, -h}, {0, 16}, {left, -h}, {left, 16}};
    return FreeOf(usual, shifts, placed, view);
}

std::optional<RECT> FreeRowNear(DC& dc, const std::wstring& text, POINT anchor, const std::vector<RECT>& placed,
                                const RECT& view)
{
    const RECT usual = TextBoxAt(dc, text, POINT{anchor.x + 4, anchor.y - 8});
    const int w = usual.right - usual.left, h = usual.bottom - usual.top;
    constexpr int kRows = 6;
    std::vector<POINT> shifts;
    // Starts at row 2 because row 1 would give -h and 16, which FreePlaceNear has tried. With h =
    // 16, row 2 gives -32 and 32. In each row above comes before below, and right before left.
    for (int row = 2; row <= kRows; ++row)
        for (const LONG dy : {-row * h, 16 + (row - 1) * h})
            for (const LONG dx : {0, -8 - w}) shifts.push_back(POINT{dx, dy});
    return FreeOf(usual, shifts, placed, view);
}
