#include "mapview/engine/LabelPlaces.h"

#include "platform/gdi/DC.h"

#include <algorithm>

bool MeetsAny(const RECT& box, const std::vector<RECT>& placed)
{
    return std::any_of(placed.begin(), placed.end(), [&](const RECT& p) {
        return box.left < p.right && p.left < box.right && box.top < p.bottom && p.top < box.bottom;
    });
}

RECT TextBoxAt(DC& dc, const std::wstring& text, POINT corner)
{
    RECT box{corner.x, corner.y, corner.x, corner.y};
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return box;
}

std::optional<RECT> FreePlaceNear(DC& dc, const std::wstring& text, POINT anchor, const std::vector<RECT>& placed)
{
    const RECT usual = TextBoxAt(dc, text, POINT{anchor.x + 4, anchor.y - 8});
    const int w = usual.right - usual.left, h = usual.bottom - usual.top;
    const POINT corners[] = {{anchor.x + 4, anchor.y - 8},     {anchor.x - 4 - w, anchor.y - 8},
                             {anchor.x + 4, anchor.y - 8 - h}, {anchor.x + 4, anchor.y + 8},
                             {anchor.x - 4 - w, anchor.y - 8 - h}, {anchor.x - 4 - w, anchor.y + 8}};
    for (const POINT& c : corners) {
        const RECT box{c.x, c.y, c.x + w, c.y + h};
        if (!MeetsAny(box, placed))
            return box;
    }
    return std::nullopt;
}

std::optional<RECT> FreeRowNear(DC& dc, const std::wstring& text, POINT anchor, const std::vector<RECT>& placed)
{
    const RECT usual = TextBoxAt(dc, text, POINT{anchor.x + 4, anchor.y - 8});
    const int w = usual.right - usual.left, h = usual.bottom - usual.top;
    constexpr int kRows = 6;
    for (int row = 2; row <= kRows; ++row) {
        for (const int top : {anchor.y - 8 - row * h, anchor.y + 8 + (row - 1) * h}) {
            for (const int left : {anchor.x + 4, anchor.x - 4 - w}) {
                const RECT box{left, top, left + w, top + h};
                if (!MeetsAny(box, placed))
                    return box;
            }
        }
    }
    return std::nullopt;
}
