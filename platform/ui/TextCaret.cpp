/*
 * Does the caret and selection arithmetic for typed text and draws a line with its selection and
 * caret. Positions are gaps between characters, from 0 to the text's length. selStart stays put
 * while selEnd moves and carries the caret, and equal values mean no selection. Erase and Insert
 * change the caller's string and then place the caret in the new text, while TextDrag ties a drag
 * to the window's capture.
 */
#include "platform/ui/TextCaret.h"

#include "platform/gdi/SysColors.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/UiDefs.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwctype>

void TextCaret::Place(int at, int length) { selStart = selEnd = std::clamp(at, 0, length); }

bool TextCaret::Move(UINT vk, int length)
{
    const bool collapsed = selStart == selEnd;
    switch (vk) {
    case VK_LEFT:
        // A selection collapses to its near end without a further step: with 2 to 5 selected, Left
        // gives 2 and Right gives 5, while a bare caret at 2 goes to 1 or 3.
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
    // Clamped because the text may have become shorter since the caret was placed.
    int s = std::clamp(Low(), 0, n), e = std::clamp(High(), 0, n);
    // Without a selection one neighbouring character is taken: in "abc" with the caret at 1,
    // forward removes b and backward removes a. At the edge of the text nothing is left to take
    // and the result is false.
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
    // Replaces the selection, if there is one: "abcd" with 1 to 3 selected and "X" inserted gives
    // "aXd", caret at 2.
    text.replace(static_cast<size_t>(s), static_cast<size_t>(e - s), insert);
    Place(s + static_cast<int>(insert.size()), static_cast<int>(text.size()));
}

void TextCaret::Extend(int at, int length) { selEnd = std::clamp(at, 0, length); }

void TextCaret::SelectWord(const std::wstring& text, int at)
{
    const int n = static_cast<int>(text.size());
    at = std::clamp(at, 0, n);
    const auto blank = [&](int i) { return std::iswspace(static_cast<wint_t>(text[static_cast<size_t>(i)])) != 0; };
    // The character after the gap decides, or the one before it at the end of the text.
    const int probe = at < n ? at : at - 1;
    // Only an empty text gets here.
    if (probe < 0) {
        Place(0, 0);
        return;
    }
    const bool kind = blank(probe);
    int s = probe, e = probe + 1;
    // Grows over neighbours of the same kind, so a run of blanks counts as a word: in "ab  cd"
    // position 2 selects 2 to 4.
    while (s > 0 && blank(s - 1) == kind)
        --s;
    while (e < n && blank(e) == kind)
        ++e;
    selStart = s;
    selEnd = e;
}

void TextCaret::SelectAll(int length)
{
    selStart = 0;
    selEnd = std::max(length, 0);
}

void TextDrag::Begin(CWnd& wnd)
{
    active_ = true;
    wnd.SetCapture();
}

bool TextDrag::Going(CWnd& wnd)
{
    if (active_ && ::GetCapture() != wnd.GetSafeHwnd())
        active_ = false;  // the stylus went elsewhere (a box came up)
    return active_;
}

void TextDrag::End(CWnd& wnd)
{
    if (!active_)
        return;
    // Cleared before the release, so a handler that runs during it already sees the drag as over.
    // A capture that has passed to another window is left alone.
    active_ = false;
    if (::GetCapture() == wnd.GetSafeHwnd())
        ::ReleaseCapture();
}

void DrawTypedLine(DC& dc, const std::wstring& shown, const RECT& row, int x0, const TextCaret& caret, bool focused,
                   COLORREF textColor, int caretInset)
{
    constexpr UINT kFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    const RECT line{x0, row.top, row.right + 4096, row.bottom};
    const int n = static_cast<int>(shown.size());
    const int s = std::clamp(caret.Low(), 0, n), e = std::clamp(caret.High(), 0, n);
    const bool selection = focused && s != e;
    int sx = 0, ex = 0;
    if (selection) {
        // Both edges are measured from the start of the text, so the band lines up with the
        // characters of the full line.
        sx = x0 + TextWidth(dc, shown.substr(0, static_cast<size_t>(s)));
        ex = x0 + TextWidth(dc, shown.substr(0, static_cast<size_t>(e)));
        RECT band{sx, row.top, ex, row.bottom};
        dc.FillSolidRect(&band, GetSysColor(COLOR_HIGHLIGHT));
    }
    DrawText(dc, shown, line, kFormat, textColor);
    if (selection) {
        // The selected part again, in the highlight's text colour.
        dc.SaveDC();
        dc.IntersectClipRect(sx, row.top, ex, row.bottom);
        DrawText(dc, shown, line, kFormat, GetSysColor(COLOR_HIGHLIGHTTEXT));
        // The clip must go before the caret is drawn: a caret at the selection's right end lies
        // just outside it.
        dc.RestoreDC(-1);
    }
    if (focused) {
        const int x = x0 + TextWidth(dc, shown.substr(0, static_cast<size_t>(std::clamp(caret.selEnd, 0, n))));
        RECT bar{x, row.top + caretInset, x + 1, row.bottom - caretInset};
        dc.FillSolidRect(&bar, textColor);
    }
}

int GapNearest(DC& dc, const std::wstring& shown, int x)
{
    int best = 0, bestDist = INT_MAX;
    for (size_t i = 0; i <= shown.size(); ++i) {
        const int d = std::abs(TextWidth(dc, shown.substr(0, i)) - x);
        // The strict comparison keeps the earlier gap on a tie: x = 5 between gaps at 0 and 10
        // gives the first. Here x counts from the start of the text, not from the window's edge.
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}
