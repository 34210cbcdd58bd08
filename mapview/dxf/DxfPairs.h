// A DXF text file as its list of group pairs (a code line and a value line each).
//
// The pairs point into the file's bytes instead of holding copies: a 40 MB drawing has
// millions of pairs, and only a few of their values are ever needed as text.
#pragma once

#include <cstdint>
#include <memory>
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
    // A code line that is not a whole number (or none a drawing uses) gets this code,
    // which no reader looks for.
    static constexpr int32_t kBadCode = INT16_MIN;

    // Splits `bytes` (kept, moved in) into pairs. CR LF, a lone CR and a lone LF each
    // end exactly one line; an empty line is an empty value; lines have no length limit;
    // blanks before a line are dropped, blanks after it kept. `progress` is called with
    // the percentage read whenever it changes.
    template <class Progress>
    void Build(std::string bytes, Progress&& progress);
    void Build(std::string bytes);
    // The same over a buffer of `size` bytes that the list takes over.
    template <class Progress>
    void Build(std::unique_ptr<char[]> buffer, size_t size, Progress&& progress);

    size_t size() const { return entries_.size(); }
    int32_t Code(size_t i) const { return entries_[i].code; }
    std::string_view Value(size_t i) const;
    // The value as text (GBK to wide).
    std::wstring Text(size_t i) const;
    // Case-insensitive comparison of the value with an ASCII keyword.
    bool ValueIs(size_t i, std::string_view keyword) const;
    // 1-based line number of the pair's code line, for messages (counted on demand).
    size_t LineOf(size_t i) const;
    const DxfPairIssues& Issues() const { return issues_; }
    void Clear();

private:
    // Eight bytes a pair: a drawing has millions of them. Values of 65,535 bytes or
    // more keep the escape length and are measured again when asked for.
    struct Entry {
        uint32_t valueOffset;
        uint16_t valueLength;
        int16_t code;
    };
    static constexpr uint16_t kLongValue = 0xFFFF;
    static constexpr int16_t kBadCode16 = INT16_MIN;
    void BuildWith(void (*report)(void*, int), void* context);

    // The file's bytes: a string given by the caller, or a buffer read from a file.
    std::string text_;
    std::unique_ptr<char[]> buffer_;
    const char* data_ = nullptr;
    size_t size_ = 0;
    std::vector<Entry> entries_;
    DxfPairIssues issues_;
};

template <class Progress>
void DxfPairList::Build(std::string bytes, Progress&& progress)
{
    Clear();
    text_ = std::move(bytes);
    data_ = text_.data();
    size_ = text_.size();
    BuildWith([](void* c, int percent) { (*static_cast<std::remove_reference_t<Progress>*>(c))(percent); },
              &progress);
}

template <class Progress>
void DxfPairList::Build(std::unique_ptr<char[]> buffer, size_t size, Progress&& progress)
{
    Clear();
    buffer_ = std::move(buffer);
    data_ = buffer_.get();
    size_ = size;
    BuildWith([](void* c, int percent) { (*static_cast<std::remove_reference_t<Progress>*>(c))(percent); },
              &progress);
}

// Number parsing as the drawing's readers want it: blanks around the number
// allowed, nothing else. `ok` is false when the value is not wholly a number or it
// is out of range (the value is then 0).
double DxfParseReal(std::string_view text, bool& ok);
int32_t DxfParseInt(std::string_view text, bool& ok);
// The leading whole number of a value (0 without digits); `whole` says whether
// anything but blanks followed it.
int32_t DxfParseLeadingInt(std::string_view text, bool& whole);
