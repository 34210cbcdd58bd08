/*
 * Splits a line into spans greedily: WrapLine adds up character widths until one overflows, then
 * goes back to the last position BreakBefore allowed. The spans index the caller's text and copy
 * nothing.
 */
#include "platform/gdi/TextWrap.h"

#include <cwchar>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x3000; }

// Marks that must not begin a line.
bool IsClosing(wchar_t c)
{
    return std::wcschr(L",.;:!?)]}%\x3001\x3002\xFF0C\xFF0E\xFF1A\xFF1B\xFF1F\xFF01\xFF09\x300D\x300F\x3011\x3015"
                       L"\x3009\x300B\x201D\x2019\xFF05",
                       c) != nullptr &&
           c != 0;
}

// Marks that must not end a line.
bool IsOpening(wchar_t c) { return c != 0 && std::wcschr(L"([{\xFF08\x300C\x300E\x3010\x3014\x3008\x300A\x201C\x2018", c); }

// Tells whether a line may start at k, which must be at least 1. A blank never starts one, so a
// run of blanks stays with the text before it.
bool BreakBefore(std::wstring_view t, size_t k)
{
    const wchar_t before = t[k - 1], at = t[k];
    if (IsBlank(at))
        return false;
    if (IsBlank(before))
        return true;
    if (!IsWideScriptChar(before) && !IsWideScriptChar(at))
        return false;
    return !IsClosing(at) && !IsOpening(before);
}

}  // namespace

bool IsWideScriptChar(wchar_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

std::vector<TextSpan> WrapLine(std::wstring_view t, long long width, const std::function<int(wchar_t)>& advance)
{
    std::vector<TextSpan> spans;
    const size_t n = t.size();
    size_t start = 0;
    if (n == 0) {
        spans.push_back({0, 0});
        return spans;
    }
    while (start < n) {
        long long used = 0;
        size_t k = start, lastBreak = 0;
        for (; k < n; ++k) {
            // Tested before the width, so the overflowing character can itself start the next
            // line. With 10-pixel characters and width 30, "ab cd" overflows at 'c', breaks there
            // and gives [0, 2) and [3, 5).
            if (k > start && BreakBefore(t, k))
                lastBreak = k;
            const int a = advance(t[k]);
            // Blanks never push a line over: they vanish at a break.
            if (!IsBlank(t[k]) && used + a > width && k > start)
                break;
            used += a;
        }
        size_t end = n;
        if (k < n) {
            if (lastBreak > start) {
                end = lastBreak;
            } else {
                end = k;  // a word wider than the line runs on to its own end
                while (end < n && !BreakBefore(t, end))
                    ++end;
            }
        }
        // Trailing blanks are trimmed from the span only; a line of nothing but blanks gives one
        // empty span.
        size_t last = end;
        while (last > start && IsBlank(t[last - 1]))
            --last;
        spans.push_back({start, last});
        start = end;
        while (start < n && IsBlank(t[start]))
            ++start;
    }
    return spans;
}
