/*
 * Sorts feature boxes into a square grid of cells, so a query gathers candidates from the cells it
 * covers instead of testing each feature. Build measures the data, picks the grid size and stores
 * list positions cell by cell in one flat array; boxes that cover too many cells or are not finite
 * go to a separate list that joins each gridded query. Query reads the same list again through the
 * stored pointer, so a changed list needs a new Build first. Positions follow ids, which is how
 * results come out in id order.
 */
#include "gis/FeatureGridIndex.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pelagor::gis {

namespace {
constexpr int kMaxCellsPerFeature = 64;
// Boxes are tested with a tolerance elsewhere; the grid errs on the wide side.
constexpr double kSlack = 1e-6;

bool Finite(const GeoBox& b) {
    return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.width) && std::isfinite(b.height);
}
}  // namespace

void CFeatureGridIndex::CellRange(double lo, double hi, double origin, double cell, int cells, int& first,
                                  int& last) const {
    const double a = std::floor((lo - origin) / cell), b = std::floor((hi - origin) / cell);
    // Clamped while still double, since casting a far-off value to int would be undefined. It also
    // puts the data's far edge in the last cell: with ten cells of width 10 from 0, x = 100 gives
    // 10 and becomes 9.
    first = static_cast<int>(std::clamp(a, 0.0, double(cells - 1)));
    last = static_cast<int>(std::clamp(b, 0.0, double(cells - 1)));
}

void CFeatureGridIndex::Build(const FeatureList& list) {
    features_ = &list;
    const FeatureList& features = list;
    wide_.clear();
    entries_.clear();
    double xmin = INFINITY, ymin = INFINITY, xmax = -INFINITY, ymax = -INFINITY;
    for (const auto& entry : features) {
        const GeoBox& b = entry.second->Box();
        // One infinite or NaN box would spoil the bounds for all the others.
        if (!Finite(b)) continue;
        xmin = std::min(xmin, std::min(b.x, b.x + b.width));
        xmax = std::max(xmax, std::max(b.x, b.x + b.width));
        ymin = std::min(ymin, std::min(b.y, b.y + b.height));
        ymax = std::max(ymax, std::max(b.y, b.y + b.height));
    }
    // Aims at about two features per cell: 20000 features give a side of 100, so 10000 cells. An
    // empty list still gets one cell.
    const int side = std::clamp(static_cast<int>(std::sqrt(features.size() / 2.0)), 1, 1024);
    cols_ = rows_ = side;
    x0_ = std::isfinite(xmin) ? xmin : 0;
    y0_ = std::isfinite(ymin) ? ymin : 0;
    cellW_ = std::isfinite(xmax) && xmax > xmin ? (xmax - xmin) / cols_ : 1;
    cellH_ = std::isfinite(ymax) && ymax > ymin ? (ymax - ymin) / rows_ : 1;
    // Keeps CellRange from dividing by zero or infinity.
    if (!(cellW_ > 0) || !std::isfinite(cellW_)) cellW_ = 1;
    if (!(cellH_ > 0) || !std::isfinite(cellH_)) cellH_ = 1;

    // Two passes: count per cell, then fill (one flat array for all cells).
    std::vector<uint32_t> count(size_t(cols_) * rows_ + 1, 0);
    auto cellsOf = [&](const GeoBox& b, int& c0, int& c1, int& r0, int& r1) {
        CellRange(std::min(b.x, b.x + b.width), std::max(b.x, b.x + b.width), x0_, cellW_, cols_, c0, c1);
        CellRange(std::min(b.y, b.y + b.height), std::max(b.y, b.y + b.height), y0_, cellH_, rows_, r0, r1);
        // False sends the box to the wide list: 8 by 8 cells is still gridded, 9 by 8 is not.
        return int64_t(c1 - c0 + 1) * (r1 - r0 + 1) <= kMaxCellsPerFeature;
    };
    std::vector<uint8_t> isWide(features.size(), 0);
    for (size_t i = 0; i < features.size(); ++i) {
        const GeoBox& b = features[i].second->Box();
        int c0, c1, r0, r1;
        if (!Finite(b) || !cellsOf(b, c0, c1, r0, r1)) {
            isWide[i] = 1;
            wide_.push_back(static_cast<uint32_t>(i));
            continue;
        }
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) ++count[size_t(r) * cols_ + c];
    }
    cellStart_.assign(count.size(), 0);
    // Running sum of the counts: 2, 0, 3 give starts 0, 2, 2, 5. The extra last slot ends the
    // final cell and holds the total.
    for (size_t k = 1; k < count.size(); ++k) cellStart_[k] = cellStart_[k - 1] + count[k - 1];
    entries_.resize(cellStart_.back());
    // A moving write position per cell, copied because Query needs the starts unchanged.
    std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < features.size(); ++i) {
        if (isWide[i]) continue;
        int c0, c1, r0, r1;
        cellsOf(features[i].second->Box(), c0, c1, r0, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) entries_[fill[size_t(r) * cols_ + c]++] = static_cast<uint32_t>(i);
    }
}

void CFeatureGridIndex::Query(const GeoBox& box, std::vector<CGeoFeature*>& out) const {
    out.clear();
    if (!features_ || features_->empty()) return;
    const double dataRight = x0_ + cellW_ * cols_, dataTop = y0_ + cellH_ * rows_;
    // A box that is not finite has no cell range, and one covering the whole grid would collect
    // everything anyway.
    if (!Finite(box) || (box.x <= x0_ && box.y <= y0_ && box.x + box.width >= dataRight &&
                         box.y + box.height >= dataTop)) {
        out.reserve(features_->size());  // everything is a candidate, already in id order
        for (const auto& entry : *features_) out.push_back(entry.second.get());
        return;
    }
    // Wide features are in no cell, so they are candidates from the start.
    std::vector<uint32_t> hits(wide_);
    {
        int c0, c1, r0, r1;
        const double xlo = box.x - kSlack, xhi = box.x + box.width + kSlack;
        const double ylo = box.y - kSlack, yhi = box.y + box.height + kSlack;
        CellRange(xlo, xhi, x0_, cellW_, cols_, c0, c1);
        CellRange(ylo, yhi, y0_, cellH_, rows_, r0, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const size_t cell = size_t(r) * cols_ + c;
                hits.insert(hits.end(), entries_.begin() + cellStart_[cell], entries_.begin() + cellStart_[cell + 1]);
            }
    }
    // Ordinals follow the ids; a feature in several cells comes once. Many
    // hits (a view over most of the data) are put in order through a bit per
    // feature rather than sorted.
    const FeatureList& all = *features_;
    // Hits may contain repeats here. With 1600 features, more than 100 hits take the bit route,
    // whose single walk over the list removes repeats and restores the order.
    if (hits.size() > all.size() / 16) {
        std::vector<bool> hit(all.size(), false);
        for (uint32_t i : hits) hit[i] = true;
        out.reserve(hits.size());
        for (size_t i = 0; i < all.size(); ++i)
            if (hit[i]) out.push_back(all[i].second.get());
        return;
    }
    std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    out.reserve(hits.size());
    for (uint32_t i : hits) out.push_back(all[i].second.get());
}

}  // namespace pelagor::gis
