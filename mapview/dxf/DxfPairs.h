// A DXF text file as its list of group pairs (a code line and a value line each).
//
// The pairs point into the file's bytes instead of holding copies: a 40 MB drawing has
// millions of pairs, and only a few of their values are ever needed as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct DxfPairIssues {
    size_t badCodes = 0;       // code lines that are not a whole number
    size_t firstBadCodeLine = 0;
    bool oddLineCount = false;  // the last code has no value line
};

class DxfPairList {
public:
    // A code line that is not a whole number gets this code, which no reader looks for.
    static constexpr int32_t kBadCode = INT32_MIN;

    // Splits `bytes` (kept, moved in) into pairs. CR LF, a lone CR and a lone LF each
    // end exactly one line; an empty line is an empty value; lines have no length limit;
    // blanks before a line are dropped, blanks after it kept. `progress` is called with
    // the percentage read whenever it changes.
    template <class Progress>
    void Build(std::string bytes, Progress&& progress);
    void Build(std::string bytes);

    size_t size() const { return entries_.size(); }
    int32_t Code(size_t i) const { return entries_[i].code; }
    std::string_view Value(size_t i) const
    {
        return std::string_view(bytes_.data() + entries_[i].valueOffset, entries_[i].valueLength);
    }
    // The value as text (GBK to wide).
    std::wstring Text(size_t i) const;
    // Case-insensitive comparison of the value with an ASCII keyword.
    bool ValueIs(size_t i, std::string_view keyword) const;
    // 1-based line number of the pair's code line, for messages.
    size_t LineOf(size_t i) const { return entries_[i].line; }
    const DxfPairIssues& Issues() const { return issues_; }
    void Clear();

private:
    struct Entry {
        uint32_t valueOffset;
        uint32_t valueLength;
        int32_t code;
        uint32_t line;
    };
    void BuildWith(std::string bytes, void (*report)(void*, int), void* context);

    std::string bytes_;
    std::vector<Entry> entries_;
    DxfPairIssues issues_;
};

template <class Progress>
void DxfPairList::Build(std::string bytes, Progress&& progress)
{
    BuildWith(
        std::move(bytes), [](void* c, int percent) { (*static_cast<std::remove_reference_t<Progress>*>(c))(percent); },
        &progress);
}

// Number parsing as the drawing's readers want it: leading blanks skipped, the
// longest valid prefix taken. `ok` is false when there is no number at all or it
// is out of range (the value is then 0).
double DxfParseReal(std::string_view text, bool& ok);
int32_t DxfParseInt(std::string_view text, bool& ok);
