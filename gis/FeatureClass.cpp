/*
 * Keeps a dataset's features in one vector sorted by id, so lookup is a binary search and
 * ascending ids are cheap to append. Three pieces of state follow that vector: the First/Next
 * cursor, the extent with a flag saying whether it is the union of the feature boxes, and a grid
 * index that changes mark stale and the next FeaturesNear rebuilds. Adding a feature leaves the
 * extent alone, so ExtendExtent or RecomputeExtent has to follow. The registry owns datasets by id
 * and refuses a taken one.
 */
#include "gis/FeatureClass.h"

#include "gis/Cp936Cut.h"

#include <algorithm>
#include <cmath>

namespace pelagor::gis {

double SemiMinorAxis(double a, double inverseFlattening) {
    // Zero, negative, NaN or infinite flattening means a sphere, so both axes are equal. Otherwise
    // a = 6378137 with 298.257223563 gives about 6356752.314.
    if (!(inverseFlattening > 0.0) || !std::isfinite(inverseFlattening)) return a;
    return a - a / inverseFlattening;
}

CFeatureClass::CFeatureClass(int id, int geometryCode, const std::string& name, CFeatureClassRegistry* owner)
    : CGisObject(id, geometryCode), owner_(owner), name_(Cp936Cut(name, kMaxNameChars)) {}

CFieldTable* CFeatureClass::GetFieldTable() {
    if (!fieldTable_) fieldTable_ = std::make_unique<CFieldTable>();
    return fieldTable_.get();
}

void CFeatureClass::FeaturesNear(const GeoBox& box, std::vector<CGeoFeature*>& out) const {
    // Rebuilding here rather than on each change makes a run of additions cost one build. The
    // method is const, yet it writes the mutable index.
    if (!indexValid_) {
        index_.Build(features_);
        indexValid_ = true;
    }
    index_.Query(box, out);
}

CFeatureClass::FeatureMap::iterator CFeatureClass::Find(int id) {
    auto it = std::lower_bound(features_.begin(), features_.end(), id,
                               [](const auto& entry, int key) { return entry.first < key; });
    return it != features_.end() && it->first == id ? it : features_.end();
}

CGeoFeature* CFeatureClass::GetFeature(int id) {
    auto it = Find(id);
    return it == features_.end() ? nullptr : it->second.get();
}

CGeoFeature* CFeatureClass::First() {
    cursor_ = features_.empty() ? kNoCursor : 0;
    return cursor_ == kNoCursor ? nullptr : features_[cursor_].second.get();
}

CGeoFeature* CFeatureClass::Next() {
    // Tested before the increment because kNoCursor is the largest size_t: adding one would wrap
    // to 0 and restart a finished walk.
    if (cursor_ == kNoCursor) return nullptr;
    if (++cursor_ >= features_.size()) cursor_ = kNoCursor;
    return cursor_ == kNoCursor ? nullptr : features_[cursor_].second.get();
}

bool CFeatureClass::AddFeature(std::unique_ptr<CGeoFeature> f) { return AddFeature(FeaturePtr(f.release())); }

// The feature is not in the dataset until AddFeature takes it, and its memory belongs to the
// dataset's arena, so it must not outlive the dataset.
FeaturePtr CFeatureClass::MakeFeature(int id, int shapeType, const CFieldTable* table) {
    // Blocks of one large page each.
    if (!featureBlocks_) featureBlocks_ = std::make_unique<LargePageArena>();
    void* at = featureBlocks_->allocate(sizeof(CGeoFeature), alignof(CGeoFeature));
    FeaturePtr f(new (at) CGeoFeature(id, shapeType, table));
    f->inBlock_ = true;
    return f;
}

bool CFeatureClass::AddFeature(FeaturePtr f) {
    if (!f) return false;
    const int id = f->GetId();
    // Files and the map's own additions come in ascending ids: append.
    auto at = features_.end();
    // Only an id not above the last one needs the search: with 1, 2, 5 stored, 6 is appended, 3
    // goes in at position 2, and 5 is refused.
    if (!features_.empty() && features_.back().first >= id) {
        at = std::lower_bound(features_.begin(), features_.end(), id,
                              [](const auto& entry, int key) { return entry.first < key; });
        if (at != features_.end() && at->first == id) return false;
    }
    const size_t pos = static_cast<size_t>(at - features_.begin());
    features_.emplace(at, id, std::move(f));
    if (cursor_ != kNoCursor && pos <= cursor_) ++cursor_;  // the cursor stays on its feature
    indexValid_ = false;
    return true;
}

void CFeatureClass::RemoveFeature(int id) {
    auto it = Find(id);
    if (it == features_.end()) return;
    const size_t pos = static_cast<size_t>(it - features_.begin());
    features_.erase(it);
    // A cursor on the removed feature moves on to the next one.
    if (cursor_ != kNoCursor && pos < cursor_) --cursor_;
    if (cursor_ != kNoCursor && cursor_ >= features_.size()) cursor_ = kNoCursor;
    // The removed box may have formed an edge of the union, which only a full walk can tell. The
    // stored extent stays as it was until then.
    extentIsUnion_ = false;
    indexValid_ = false;
}

CGeoFeature* CFeatureClass::LastFeature() {
    return features_.empty() ? nullptr : features_.back().second.get();
}

void CFeatureClass::GetExtent(double& x, double& y, double& width, double& height) const {
    x = extent_.x;
    y = extent_.y;
    width = extent_.width;
    height = extent_.height;
}

void CFeatureClass::SetExtent(double x, double y, double width, double height) {
    extent_ = {x, y, width, height};
    // An extent set by hand is not a union, so the next ExtendExtent replaces it with the union of
    // the boxes instead of growing it.
    extentIsUnion_ = false;
}

void CFeatureClass::SetExtentFromBounds(double xmin, double ymin, double xmax, double ymax) {
    extent_ = {xmin, ymin, xmax - xmin, ymax - ymin};
    extentIsUnion_ = false;
}

void CFeatureClass::ExtendExtent(const GeoBox& b) {
    indexValid_ = false;
    if (!extentIsUnion_) {
        RecomputeExtent();
        return;
    }
    // Edges are merged, then turned back into a size: {0, 0, 10, 10} with {8, -2, 5, 4} becomes
    // {0, -2, 13, 12}.
    const double xmin = std::min(extent_.x, b.x), ymin = std::min(extent_.y, b.y);
    const double xmax = std::max(extent_.x + extent_.width, b.x + b.width);
    const double ymax = std::max(extent_.y + extent_.height, b.y + b.height);
    extent_ = {xmin, ymin, xmax - xmin, ymax - ymin};
}

void CFeatureClass::RecomputeExtent() {
    indexValid_ = false;
    bool any = false;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    for (const auto& [id, f] : features_) {
        const GeoBox& b = f->Box();
        if (!any) {
            xmin = b.x;
            ymin = b.y;
            xmax = b.x + b.width;
            ymax = b.y + b.height;
            any = true;
        } else {
            xmin = std::min(xmin, b.x);
            ymin = std::min(ymin, b.y);
            xmax = std::max(xmax, b.x + b.width);
            ymax = std::max(ymax, b.y + b.height);
        }
    }
    // With no features, or with all bounds at zero, the current extent is kept.
    if (!any || (xmin == 0 && ymin == 0 && xmax == 0 && ymax == 0)) return;
    SetExtentFromBounds(xmin, ymin, xmax, ymax);
    // Has to come after SetExtentFromBounds, which clears the flag.
    extentIsUnion_ = true;
}

void CFeatureClass::SetGeographicCS(const GeographicCSDef& def) {
    geographicCS_ = def;
    isGeographic_ = true;
    isProjected_ = false;
}

void CFeatureClass::SetProjectedCS(const ProjectedCSDef& def) {
    projectedCS_ = def;
    isGeographic_ = false;
    isProjected_ = true;
}

CFeatureClass* CFeatureClassRegistry::Create(int id, int geometryCode, const std::string& name) {
    if (classes_.count(id)) return nullptr;  // never replace a dataset a layer may point to
    auto ds = std::make_unique<CFeatureClass>(id, geometryCode, name, this);
    CFeatureClass* raw = ds.get();
    classes_.emplace(id, std::move(ds));
    return raw;
}

bool CFeatureClassRegistry::Add(int id, std::unique_ptr<CFeatureClass> dataset) {
    // A null dataset or a taken id gives false, and the rejected dataset is freed with the
    // parameter.
    return dataset && classes_.emplace(id, std::move(dataset)).second;
}

CFeatureClass* CFeatureClassRegistry::Find(int id) {
    auto it = classes_.find(id);
    return it == classes_.end() ? nullptr : it->second.get();
}

CFeatureClass* CFeatureClassRegistry::First() {
    cursor_ = classes_.begin();
    return cursor_ == classes_.end() ? nullptr : cursor_->second.get();
}

// First has to be called before this, as it gives cursor_ its position. At the end the cursor
// stays there and null is returned again.
CFeatureClass* CFeatureClassRegistry::Next() {
    if (cursor_ == classes_.end()) return nullptr;
    ++cursor_;
    return cursor_ == classes_.end() ? nullptr : cursor_->second.get();
}

}  // namespace pelagor::gis
