#include "gis/LabelRectRegistry.h"

#include <algorithm>

namespace pelagor::gis {

bool CLabelRectRegistry::Add(int key, const RECT& rect) {
    if (OverlapsAny(rect)) return false;
    return rects_.emplace(key, rect).second;
}

bool CLabelRectRegistry::OverlapsAny(const RECT& rect) const {
    for (const auto& [key, r] : rects_)
        if (std::max(r.left, rect.left) <= std::min(r.right, rect.right) &&
            std::max(r.top, rect.top) <= std::min(r.bottom, rect.bottom))
            return true;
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

void CLabelRectRegistry::EraseCurrent(bool doErase) {
    if (doErase && cursor_ != rects_.end()) cursor_ = rects_.erase(cursor_);
}

}  // namespace pelagor::gis
