#pragma once
// A uniform grid over the feature boxes of one dataset, so drawing, labelling
// and picking visit only the features near the view instead of all of them.
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <utility>
#include <vector>

#include "gis/GeoFeature.h"

namespace pelagor::gis {

// A dataset's features: ascending ids, one pair each.
using FeatureList = std::pmr::vector<std::pair<int, FeaturePtr>>;

class CFeatureGridIndex {
public:
    // The list is read, not copied: it must outlive the index and not change
    // until Build is called again.
    void Build(const FeatureList& features);
    // Features whose boxes may meet the box (a superset; callers test exactly), in id order.
    void Query(const GeoBox& box, std::vector<CGeoFeature*>& out) const;

private:
    void CellRange(double lo, double hi, double origin, double cell, int cells, int& first, int& last) const;

    const FeatureList* features_ = nullptr;
    std::vector<uint32_t> cellStart_;  // cells_ + 1 offsets into entries_
    std::vector<uint32_t> entries_;    // ordinals into features_
    std::vector<uint32_t> wide_;       // boxes too large or not finite: always candidates
    double x0_ = 0, y0_ = 0, cellW_ = 1, cellH_ = 1;
    int cols_ = 0, rows_ = 0;
};

}  // namespace pelagor::gis
