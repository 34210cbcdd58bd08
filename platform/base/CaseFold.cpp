/*
 * Maps single characters between upper and lower case, by arithmetic for ASCII and by table above
 * it, and compares strings through the lower-case form.
 */
#include "platform/base/Text.h"

#include <algorithm>
#include <cstdint>

namespace {

struct CasePair {
    uint32_t from;
    uint32_t to;
};

#include "platform/base/CaseTables.inc"

// The binary search needs the table sorted by from; a character without an entry comes back
// unchanged.
template <size_t N>
wchar_t Lookup(const CasePair (&table)[N], wchar_t c)
{
    const auto u = static_cast<uint32_t>(c);
    const CasePair* it = std::lower_bound(table, table + N, u, [](const CasePair& p, uint32_t v) { return p.from < v; });
    return (it != table + N && it->from == u) ? static_cast<wchar_t>(it->to) : c;
}

} // namespace

wchar_t ToLowerChar(wchar_t c)
{
    if (static_cast<uint32_t>(c) < 0x80)
        return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
    return Lookup(kToLower, c);
}

wchar_t ToUpperChar(wchar_t c)
{
    if (static_cast<uint32_t>(c) < 0x80)
        return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    return Lookup(kToUpper, c);
}

wchar_t FoldCase(wchar_t c) { return ToLowerChar(c); }

// Folding maps one character to one, so strings of different length can't be equal.
bool EqualNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}
