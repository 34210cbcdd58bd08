// A DXF text file as its sequence of group pairs (a code line and a value line each),
// read block by block.
//
// A drawing of 200 MB has tens of millions of pairs and is read once from front to
// back, so neither its bytes nor its pairs are held whole: the reader asks for pairs
// by their number, the list reads on as far as that, and pairs the reader has said
// it no longer needs give their room back. The pairs point into the block's bytes
// instead of holding copies; only a few of their values are ever needed as text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/DeviceFs.h"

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
    // Bytes read from a file at a time (more when one pair is longer).
    static constexpr size_t kBlockBytes = 1 << 20;

    // Lines: CR LF, a lone CR and a lone LF each end exactly one line; an empty line is
    // an empty value; lines have no length limit; blanks before a line are dropped,
    // blanks after it kept.
    //
    // Pairs of bytes the caller keeps in memory until Clear. `blockBytes` (tests) hands
    // them over that many at a time, as a file would be read.
    void Open(std::string_view bytes, size_t blockBytes = 0);
    // Pairs of an open file, read from its current position; `size` is its length.
    void Open(CFile file, uint64_t size);
    // Whether the bytes start with `prefix` (reads the first block).
    bool StartsWith(std::string_view prefix);
    // Called with the percentage of the bytes read whenever it changes (from 0).
    void SetProgress(void (*report)(void*, int), void* context)
    {
        report_ = report;
        reportContext_ = context;
    }

    // True when pair i is in the file; reads on as far as it. i must not lie before
    // what was released.
    bool Has(size_t i)
    {
        while (i >= base_ + entries_.size())
            if (!ReadMore()) return false;
        return true;
    }
    // Pair i must be there (Has).
    int32_t Code(size_t i) const { return entries_[i - base_].code; }
    std::string_view Value(size_t i) const;
    // The value as text (GBK to wide).
    std::wstring Text(size_t i) const;
    // Case-insensitive comparison of the value with an ASCII keyword.
    bool ValueIs(size_t i, std::string_view keyword) const;
    // 1-based line number of the pair's code line.
    static size_t LineOf(size_t i) { return 2 * i + 1; }
    // Pairs before `first` are not asked for again.
    void Release(size_t first)
    {
        if (first > keepFrom_) keepFrom_ = first;
    }
    // Reads the pairs left to the end of the file, so that Issues covers them all.
    void ReadToEnd();
    // Pairs read so far.
    size_t Count() const { return base_ + entries_.size(); }
    const DxfPairIssues& Issues() const { return issues_; }
    void Clear();

private:
    // Eight bytes a pair. Values of 65,535 bytes or more keep the escape length and are
    // measured again when asked for.
    struct Entry {
        uint32_t valueOffset;
        uint16_t valueLength;
        int16_t code;
    };
    static constexpr uint16_t kLongValue = 0xFFFF;
    static constexpr int16_t kBadCode16 = INT16_MIN;

    // Splits the whole pairs the bytes at hand hold; reads the next block when they
    // hold none. False at the end of the file.
    bool ReadMore();
    // Pairs from scan_ up to the end of the bytes at hand (the last of them whole).
    void SplitPairs();
    // Moves the bytes still needed to the front and reads more behind them.
    bool ReadBlock();
    void AddPair(size_t codeBegin, size_t codeEnd, size_t valueBegin, size_t valueEnd);
    void Report();

    std::string_view memory_;  // the caller's bytes
    bool fromMemory_ = false;
    size_t memoryBlock_ = 0;
    CFile file_;
    uint64_t fileSize_ = 0;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;

    const char* data_ = nullptr;  // the bytes at hand: memory_ or buffer_
    size_t have_ = 0;             // bytes at hand
    uint64_t dataStart_ = 0;      // where data_ starts in the file
    size_t scan_ = 0;             // where the next pair starts in data_
    bool sourceEnded_ = false;    // nothing follows what is at hand
    bool done_ = false;           // every pair split

    std::vector<Entry> entries_;
    size_t base_ = 0;  // the number of entries_[0]
    size_t keepFrom_ = 0;
    DxfPairIssues issues_;

    void (*report_)(void*, int) = nullptr;
    void* reportContext_ = nullptr;
    int lastPercent_ = -1;
};

// Number parsing as the drawing's readers want it: blanks around the number
// allowed, nothing else. `ok` is false when the value is not wholly a number or it
// is out of range (the value is then 0).
double DxfParseReal(std::string_view text, bool& ok);
int32_t DxfParseInt(std::string_view text, bool& ok);
// The leading whole number of a value (0 without digits); `whole` says whether
// anything but blanks followed it.
int32_t DxfParseLeadingInt(std::string_view text, bool& whole);
