/*
 * Stores each accepted rectangle in a map by key, which is the master record, and in a grid or a
 * list of wide ones, which keeps overlap tests short. Adding tests first and then fills both;
 * erasing changes only the map and marks the grid stale, and the next test rebuilds it.
 */
#include "gis/LabelRectRegistry.h"

#include <algorithm>

namespace pelagor::gis {

namespace {

bool Touch(const RECT& r, const RECT& rect) {
    return std::max(r.left, rect.left) <= std::min(r.right, rect.right) &&
           std::max(r.top, rect.top) <= std::min(r.bottom, rect.bottom);
}

}  // namespace

bool CLabelRectRegistry::Add(int key, const RECT& rect) {
    if (OverlapsAny(rect)) return false;
    if (!rects_.emplace(key, rect).second) return false;
    if (!gridStale_) Index(rect);
    return true;
}

void CLabelRectRegistry::Index(const RECT& rect) {
    if (Wide(rect)) {
        wide_.push_back(rect);
        return;
    }
    // Entered in each cell it crosses, so two rectangles that touch always share a cell. Left 60
    // and right 130 give columns 0 to 2.
    for (LONG cx = rect.left >> kCellShift; cx <= rect.right >> kCellShift; ++cx)
        for (LONG cy = rect.top >> kCellShift; cy <= rect.bottom >> kCellShift; ++cy) cells_[CellKey(cx, cy)].push_back(rect);
}

// After an erase the grid is made again from what is left, on the next test.
void CLabelRectRegistry::RebuildGrid() const {
    auto& self = const_cast<CLabelRectRegistry&>(*this);
    self.cells_.clear();
    self.wide_.clear();
    self.gridStale_ = false;
    for (const auto& [key, r] : rects_) self.Index(r);
}

bool CLabelRectRegistry::OverlapsAny(const RECT& rect) const {
    if (gridStale_) RebuildGrid();
    if (Wide(rect)) {
        for (const auto& [key, r] : rects_)
            if (Touch(r, rect)) return true;
        return false;
    }
    // Wide rectangles are in no cell, so they are tested separately.
    for (const RECT& r : wide_)
        if (Touch(r, rect)) return true;
    for (LONG cx = rect.left >> kCellShift; cx <= rect.right >> kCellShift; ++cx)
        for (LONG cy = rect.top >> kCellShift; cy <= rect.bottom >> kCellShift; ++cy) {
            const auto it = cells_.find(CellKey(cx, cy));
            if (it == cells_.end()) continue;
            for (const RECT& r : it->second)
                if (Touch(r, rect)) return true;
        }
    return false;
}

RECT CLabelRectRegistry::Find(int key) const {
    auto it = rects_.find(key);
    return it == rects_.end() ? RECT{} : it->second;
}

RECT CLabelRectRegistry::First() {
    cursor_ = rects_.begin();
    return cursor_ == rects_.end() ? RECT{} : cursor_->second;
}

RECT CLabelRectRegistry::Next() {
    if (cursor_ == rects_.end()) return RECT{};
    ++cursor_;
    return cursor_ == rects_.end() ? RECT{} : cursor_->second;
}

// Erasing moves the cursor to the following entry. With keys 1, 2, 3 and the cursor on 1, it then
// stands on 2, and calling Next would return 3.
void CLabelRectRegistry::EraseCurrent(bool doErase) {
    if (doErase && cursor_ != rects_.end()) {
        cursor_ = rects_.erase(cursor_);
        gridStale_ = true;
    }
}

}  // namespace pelagor::gis
