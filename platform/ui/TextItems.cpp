/*
 * Keeps the ordered list of items behind list and combo boxes, each a text with one data value.
 * PlaceFor only works out an index, which the caller then passes to Insert, and both text searches
 * run through FindFrom.
 */
#include "platform/ui/TextItems.h"

#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"

int TextItems::PlaceFor(const std::wstring& text, bool sorted) const
{
    if (!sorted)
        return Count();
    int at = 0;
    // Equal texts are stepped over, so a duplicate lands after those already there. The scan
    // relies on the items being in order already.
    while (at < Count() && CompareNoCase(items_[static_cast<size_t>(at)].text, text) <= 0)
        ++at;
    return at;
}

int TextItems::Insert(int index, const std::wstring& text)
{
    if (index < 0 || index > Count())
        index = Count();
    items_.insert(items_.begin() + index, Item{text, 0});
    return index;
}

bool TextItems::Erase(int index)
{
    if (!Valid(index))
        return false;
    items_.erase(items_.begin() + index);
    return true;
}

const std::wstring& TextItems::Text(int index) const
{
    // Static, so the reference returned for a bad index outlives the call.
    static const std::wstring empty;
    return Valid(index) ? items_[static_cast<size_t>(index)].text : empty;
}

template <class Match>
int TextItems::FindFrom(int startAfter, Match match) const
{
    const int n = Count();
    for (int k = 1; k <= n; ++k) {
        // Adding n keeps the remainder from going negative. With 3 items, startAfter -1 begins at
        // 0, and startAfter 2 visits 0, 1, then 2 itself last.
        const int i = ((startAfter + k) % n + n) % n;
        if (match(items_[static_cast<size_t>(i)].text))
            return i;
    }
    return -1;
}

int TextItems::FindPrefix(int startAfter, const std::wstring& prefix) const
{
    return FindFrom(startAfter, [&](const std::wstring& t) {
        return t.size() >= prefix.size() && EqualNoCase(std::wstring_view(t).substr(0, prefix.size()), prefix);
    });
}

int TextItems::FindExact(int startAfter, const std::wstring& text) const
{
    return FindFrom(startAfter, [&](const std::wstring& t) { return EqualNoCase(t, text); });
}

bool TextItems::SetData(int index, uintptr_t data)
{
    if (!Valid(index))
        return false;
    items_[static_cast<size_t>(index)].data = data;
    return true;
}

uintptr_t TextItems::Data(int index, uintptr_t missing) const
{
    return Valid(index) ? items_[static_cast<size_t>(index)].data : missing;
}
