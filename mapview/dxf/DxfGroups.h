// The groups of one table entry, block header or entity: the pairs from a record's
// first group up to (not including) the next pair with code 0.
#pragma once

#include <cstdint>
#include <string>

#include "mapview/dxf/DxfPairs.h"

class DxfNamePool;

class DxfGroups {
public:
    DxfGroups(const DxfPairList& pairs, size_t begin, size_t end, DxfNamePool& names)
        : pairs_(pairs), begin_(begin), end_(end), names_(names)
    {
    }
    size_t begin() const { return begin_; }
    size_t end() const { return end_; }
    int32_t Code(size_t i) const { return pairs_.Code(i); }
    std::wstring Text(size_t i) const { return pairs_.Text(i); }
    // Names (layers, line types, styles) are shared by many entities: one copy each.
    const std::wstring* Name(size_t i) const;
    double Real(size_t i) const;
    int32_t Int(size_t i) const;
    // Handles are often hexadecimal: only their leading decimal digits count, and no
    // digits at all is no fault of the file.
    int32_t Handle(size_t i) const;
    // The whole part of a number (a real is cut, as the C library's integer reader
    // does); a value that is no number at all is noted as bad.
    int32_t LeadingInt(size_t i) const;

    // Values that are not numbers where numbers belong, for the reader's report.
    mutable size_t badNumbers = 0;
    mutable size_t firstBadPair = 0;

private:
    void NoteBad(size_t i) const;
    mutable size_t lastBadPair_ = 0;
    const DxfPairList& pairs_;
    size_t begin_, end_;
    DxfNamePool& names_;
};
