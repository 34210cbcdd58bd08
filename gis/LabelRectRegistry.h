#pragma once
// Screen rectangles of the labels placed so far in one drawing pass; a new
// label that touches or overlaps one of them is dropped.
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/base/WinTypes.h"

namespace pelagor::gis {

class CLabelRectRegistry {
public:
    void Clear() {
        rects_.clear();
        cursor_ = rects_.end();
        cells_.clear();
        wide_.clear();
        gridStale_ = false;
    }
    // False (nothing stored) when rect overlaps a stored one or key is taken.
    bool Add(int key, const RECT& rect);
    // Sharing an edge or a corner counts as overlapping.
    bool OverlapsAny(const RECT& rect) const;
    RECT Find(int key) const;
    bool Contains(int key) const { return rects_.count(key) != 0; }
    RECT First();
    RECT Next();
    void EraseCurrent(bool doErase);
    int GetCount() const { return static_cast<int>(rects_.size()); }

private:
    // Stored rectangles by 64-pixel cell, so that a new label is tested only
    // against its neighbours (a whole map of labels otherwise costs the square).
    static constexpr int kCellShift = 6;
    static constexpr LONG kMaxCells = 64;  // wider rectangles are kept in a list of their own
    static uint64_t CellKey(LONG cx, LONG cy) { return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy); }
    static bool Wide(const RECT& r) {
        return (r.right >> kCellShift) - (r.left >> kCellShift) > kMaxCells ||
               (r.bottom >> kCellShift) - (r.top >> kCellShift) > kMaxCells;
    }
    void Index(const RECT& rect);
    void RebuildGrid() const;

    std::unordered_map<uint64_t, std::vector<RECT>> cells_;
    std::vector<RECT> wide_;
    bool gridStale_ = false;
    std::map<int, RECT> rects_;
    std::map<int, RECT>::iterator cursor_ = rects_.end();
};

}  // namespace pelagor::gis
