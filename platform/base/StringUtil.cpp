/*
 * Trims, changes case, compares, searches, slices and splits wide strings through int positions.
 * Trimming and case changes work in place and return the same reference, so calls can be nested;
 * the copying forms make one copy and hand it to them. Slices pass each int through Clamp before
 * it becomes a size, and searches turn npos into -1. Case mapping comes from Text.h one character
 * at a time, so it never changes a string's length.
 */
#include "platform/base/StringUtil.h"

#include "platform/base/Text.h"

#include <algorithm>

namespace {

constexpr std::wstring_view kWhiteSpace = L" \t\r\n\v\f";

// The sign is tested before the cast: -1 as a size_t would be huge and come out as max instead of
// 0.
size_t Clamp(int value, size_t max)
{
    if (value < 0)
        return 0;
    return std::min(static_cast<size_t>(value), max);
}

int Sign(int v) { return (v > 0) - (v < 0); }

} // namespace

std::wstring& TrimLeft(std::wstring& s, std::wstring_view chars)
{
    const size_t first = s.find_first_not_of(chars);
    // npos means that no character stays (or that s is empty), so the whole length is erased.
    s.erase(0, first == std::wstring::npos ? s.size() : first);
    return s;
}

std::wstring& TrimRight(std::wstring& s, std::wstring_view chars)
{
    const size_t last = s.find_last_not_of(chars);
    s.erase(last == std::wstring::npos ? 0 : last + 1);
    return s;
}

// The right end goes first, which leaves the left trim fewer characters to move.
std::wstring& Trim(std::wstring& s, std::wstring_view chars) { return TrimLeft(TrimRight(s, chars), chars); }
std::wstring& TrimLeft(std::wstring& s) { return TrimLeft(s, kWhiteSpace); }
std::wstring& TrimRight(std::wstring& s) { return TrimRight(s, kWhiteSpace); }
std::wstring& Trim(std::wstring& s) { return Trim(s, kWhiteSpace); }

std::wstring Trimmed(std::wstring_view s)
{
    std::wstring copy(s);
    return Trim(copy);
}

std::wstring& MakeUpper(std::wstring& s)
{
    for (wchar_t& c : s)
        c = ToUpperChar(c);
    return s;
}

std::wstring& MakeLower(std::wstring& s)
{
    for (wchar_t& c : s)
        c = ToLowerChar(c);
    return s;
}

std::wstring ToUpper(std::wstring_view s)
{
    std::wstring copy(s);
    return MakeUpper(copy);
}

std::wstring ToLower(std::wstring_view s)
{
    std::wstring copy(s);
    return MakeLower(copy);
}

int Compare(std::wstring_view a, std::wstring_view b) { return Sign(a.compare(b)); }

// n limits both the characters compared and the lengths that break a tie. "abc" and "ABCD" are
// equal for n = 3, where both lengths count as 3, but give -1 for n = 4 (3 against 4).
int CompareNoCaseN(std::wstring_view a, std::wstring_view b, size_t n)
{
    const size_t len = std::min({a.size(), b.size(), n});
    for (size_t i = 0; i < len; ++i) {
        const auto ca = static_cast<uint32_t>(FoldCase(a[i]));
        const auto cb = static_cast<uint32_t>(FoldCase(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    const size_t la = std::min(a.size(), n);
    const size_t lb = std::min(b.size(), n);
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

int CompareNoCase(std::wstring_view a, std::wstring_view b) { return CompareNoCaseN(a, b, std::wstring_view::npos); }

int Find(std::wstring_view s, wchar_t ch, int start)
{
    if (start < 0 || static_cast<size_t>(start) >= s.size())
        return -1;
    const size_t pos = s.find(ch, static_cast<size_t>(start));
    return pos == std::wstring_view::npos ? -1 : static_cast<int>(pos);
}

int Find(std::wstring_view s, std::wstring_view sub, int start)
{
    // Here start may equal the length, so an empty sub is still found at the end: in "abc", start
    // 3 gives 3 and start 4 gives -1.
    if (start < 0 || static_cast<size_t>(start) > s.size())
        return -1;
    const size_t pos = s.find(sub, static_cast<size_t>(start));
    return pos == std::wstring_view::npos ? -1 : static_cast<int>(pos);
}

int ReverseFind(std::wstring_view s, wchar_t ch)
{
    const size_t pos = s.rfind(ch);
    return pos == std::wstring_view::npos ? -1 : static_cast<int>(pos);
}

std::wstring Mid(std::wstring_view s, int first)
{
    const size_t from = Clamp(first, s.size());
    return std::wstring(s.substr(from));
}

std::wstring Mid(std::wstring_view s, int first, int count)
{
    const size_t from = Clamp(first, s.size());
    // count is clamped to what is left after from, not to the whole length: Mid(L"abcdef", 4, 5)
    // takes 2 characters, "ef".
    return std::wstring(s.substr(from, Clamp(count, s.size() - from)));
}

std::wstring Left(std::wstring_view s, int count) { return std::wstring(s.substr(0, Clamp(count, s.size()))); }

std::wstring Right(std::wstring_view s, int count)
{
    const size_t n = Clamp(count, s.size());
    return std::wstring(s.substr(s.size() - n));
}

int Replace(std::wstring& s, std::wstring_view from, std::wstring_view to)
{
    // An empty from would match at pos without moving it, and the loop would never end.
    if (from.empty())
        return 0;
    int count = 0;
    std::wstring out;
    size_t pos = 0;
    // The search runs on the unchanged s while the result grows in out, so text put in by to is
    // not searched again. "aaa" with "aa" -> "b" hits at 0, goes on at 2 and gives "ba".
    for (size_t hit; (hit = s.find(from, pos)) != std::wstring::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out.append(to);
        ++count;
    }
    if (count > 0) {
        out.append(s, pos, std::wstring::npos);
        s.swap(out);
    }
    return count;
}

int Replace(std::wstring& s, wchar_t from, wchar_t to)
{
    int count = 0;
    for (wchar_t& c : s)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

int Remove(std::wstring& s, wchar_t ch)
{
    const size_t before = s.size();
    s.erase(std::remove(s.begin(), s.end(), ch), s.end());
    return static_cast<int>(before - s.size());
}

// Skips index separators, then takes what lies before the next one or the end. Empty fields count:
// in "a,,b" index 1 is "" with true, index 2 is "b" and index 3 is false. An empty full still has
// one empty field, index 0. full must not view out, which is cleared first.
bool ExtractSubString(std::wstring& out, std::wstring_view full, int index, wchar_t sep)
{
    out.clear();
    if (index < 0)
        return false;
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t next = full.find(sep, start);
        if (next == std::wstring_view::npos)
            return false;
        start = next + 1;
    }
    const size_t end = full.find(sep, start);
    out.assign(full.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start));
    return true;
}
