#include "platform/ui/TextCaret.h"

#include "platform/ui/ControlDraw.h"
#include "platform/ui/UiDefs.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

void TextCaret::Place(int at, int length) { selStart = selEnd = std::clamp(at, 0, length); }

bool TextCaret::Move(UINT vk, int length)
{
    const bool collapsed = selStart == selEnd;
    switch (vk) {
    case VK_LEFT:
        Place(Low() - (collapsed ? 1 : 0), length);
        return true;
    case VK_RIGHT:
        Place(High() + (collapsed ? 1 : 0), length);
        return true;
    case VK_HOME:
        Place(0, length);
        return true;
    case VK_END:
        Place(length, length);
        return true;
    default:
        return false;
    }
}

bool TextCaret::Erase(std::wstring& text, bool forward)
{
    const int n = static_cast<int>(text.size());
    int s = std::clamp(Low(), 0, n), e = std::clamp(High(), 0, n);
    if (s == e) {
        if (forward && e < n)
            ++e;
        else if (!forward && s > 0)
            --s;
    }
    if (s == e)
        return false;
    text.erase(static_cast<size_t>(s), static_cast<size_t>(e - s));
    Place(s, static_cast<int>(text.size()));
    return true;
}

void TextCaret::Insert(std::wstring& text, const std::wstring& insert)
{
    const int n = static_cast<int>(text.size());
    const int s = std::clamp(Low(), 0, n), e = std::clamp(High(), 0, n);
    text.replace(static_cast<size_t>(s), static_cast<size_t>(e - s), insert);
    Place(s + static_cast<int>(insert.size()), static_cast<int>(text.size()));
}

int GapNearest(DC& dc, const std::wstring& shown, int x)
{
    int best = 0, bestDist = INT_MAX;
    for (size_t i = 0; i <= shown.size(); ++i) {
        const int d = std::abs(TextWidth(dc, shown.substr(0, i)) - x);
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}
