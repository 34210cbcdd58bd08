#pragma once
// Screen rectangles of the labels placed so far in one drawing pass; a new
// label that touches or overlaps one of them is dropped.
#include <map>

#include "platform/base/WinTypes.h"

namespace pelagor::gis {

class CLabelRectRegistry {
public:
    void Clear() { rects_.clear(); cursor_ = rects_.end(); }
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
    std::map<int, RECT> rects_;
    std::map<int, RECT>::iterator cursor_ = rects_.end();
};

}  // namespace pelagor::gis
