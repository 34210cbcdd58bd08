// The item texts (and item data) of list boxes and combo boxes, with the
// searches both offer. Indices are 0-based; a bad index is reported as -1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TextItems {
public:
    // Where a new text goes: at the end, or in its place without regard to case when sorted.
    int PlaceFor(const std::wstring& text, bool sorted) const;
    // Inserts at `index` (out of range: at the end); returns the index used.
    int Insert(int index, const std::wstring& text);
    bool Erase(int index);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    // The text of a valid index (empty otherwise).
    const std::wstring& Text(int index) const;
    // First item after `startAfter` (wrapping round) that starts with / equals the text, without regard to case.
    int FindPrefix(int startAfter, const std::wstring& prefix) const;
    int FindExact(int startAfter, const std::wstring& text) const;
    bool SetData(int index, uintptr_t data);
    // The data of a valid index, else `missing`.
    uintptr_t Data(int index, uintptr_t missing) const;

private:
    template <class Match>
    int FindFrom(int startAfter, Match match) const;
    struct Item {
        std::wstring text;
        uintptr_t data = 0;
    };
    std::vector<Item> items_;
};
