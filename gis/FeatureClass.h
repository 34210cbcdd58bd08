#pragma once
// Datasets (features of one geometry kind keyed by id) and the registry
// that owns them.
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <utility>
#include <vector>

#include "gis/CoordSysDef.h"
#include "gis/FeatureGridIndex.h"
#include "gis/GeoFeature.h"
#include "platform/base/LargePages.h"

namespace pelagor::gis {

class CFeatureClassRegistry;

class CGisObject {
public:
    CGisObject(int id, int geometryCode) : id_(id), geometryCode_(geometryCode) {}
    virtual ~CGisObject() = default;
    int GetId() const { return id_; }
    int GetShapeType() const { return geometryCode_; }

private:
    int id_;
    int geometryCode_;
};

class CFeatureClass : public CGisObject {
public:
    static constexpr size_t kMaxNameChars = 250;
    // Ascending ids, one pair each: a flat list costs a fifth of a tree's nodes
    // on layers of hundreds of thousands of points.
    using FeatureMap = FeatureList;

    CFeatureClass(int id, int geometryCode, const std::string& name, CFeatureClassRegistry* owner);
    // The grid index points into the feature list: a dataset stays where it was made.
    CFeatureClass(const CFeatureClass&) = delete;
    CFeatureClass& operator=(const CFeatureClass&) = delete;
    const std::string& GetName() const { return name_; }
    CFeatureClassRegistry* GetOwner() const { return owner_; }

    CFieldTable* GetFieldTable();

    int GetFeatureCount() const { return static_cast<int>(features_.size()); }
    CGeoFeature* GetFeature(int id);
    CGeoFeature* First();
    CGeoFeature* Next();
    // Takes ownership; a feature whose id is taken is freed and false returned.
    bool AddFeature(std::unique_ptr<CGeoFeature> f);
    bool AddFeature(FeaturePtr f);
    // A feature made in the dataset's blocks of features: a reader making hundreds of
    // thousands of them pays the allocator once per block, not once per feature.
    FeaturePtr MakeFeature(int id, int shapeType, const CFieldTable* table);
    // Room for this many features in all, so that adding them copies nothing.
    void Reserve(size_t count) { features_.reserve(count); }
    void RemoveFeature(int id);
    CGeoFeature* LastFeature();
    // Gives back the room left spare by adding features one at a time, when it is
    // more than a quarter of it (copying the list costs more than a little room).
    void ShrinkToFit() {
        if (features_.capacity() - features_.size() > features_.capacity() / 4) features_.shrink_to_fit();
    }
    // For internal walks that must not disturb the First/Next cursor.
    const FeatureMap& Features() const { return features_; }
    // Features whose boxes may meet the box, in id order (a superset: callers
    // test each box). Adding, removing or recomputing the extent refreshes the
    // index; whoever changes feature boxes otherwise calls InvalidateIndex.
    void FeaturesNear(const GeoBox& box, std::vector<CGeoFeature*>& out) const;
    void InvalidateIndex() { indexValid_ = false; }

    void GetExtent(double& x, double& y, double& width, double& height) const;
    void SetExtent(double x, double y, double width, double height);
    void SetExtentFromBounds(double xmin, double ymin, double xmax, double ymax);
    void RecomputeExtent();
    // After adding one feature: the same result as RecomputeExtent without
    // walking every feature again while the extent is already their union.
    void ExtendExtent(const GeoBox& added);

    void SetGeographicCS(const GeographicCSDef& def);
    void SetProjectedCS(const ProjectedCSDef& def);
    bool HasGeographicCS() const { return isGeographic_; }
    bool HasProjectedCS() const { return isProjected_; }
    const GeographicCSDef& GetGeographicCS() const { return geographicCS_; }
    const ProjectedCSDef& GetProjectedCS() const { return projectedCS_; }

private:
    CFeatureClassRegistry* owner_;
    std::string name_;
    static constexpr size_t kNoCursor = static_cast<size_t>(-1);
    FeatureMap::iterator Find(int id);

    // Declared before the features, so that it outlives them.
    std::unique_ptr<LargePageArena> featureBlocks_;
    FeatureMap features_{LargePages()};
    size_t cursor_ = kNoCursor;  // position in features_, or none
    std::unique_ptr<CFieldTable> fieldTable_;
    GeoBox extent_{-180.0, -90.0, 360.0, 180.0};
    GeographicCSDef geographicCS_;
    ProjectedCSDef projectedCS_;
    bool extentIsUnion_ = false;
    mutable CFeatureGridIndex index_;
    mutable bool indexValid_ = false;
    bool isGeographic_ = false;
    bool isProjected_ = false;
};

class CFeatureClassRegistry {
public:
    int NextId() const { return static_cast<int>(classes_.size()) + 1; }
    CFeatureClass* Create(int id, int geometryCode, const std::string& name);
    bool Add(int id, std::unique_ptr<CFeatureClass> dataset);
    int GetCount() const { return static_cast<int>(classes_.size()); }
    CFeatureClass* Find(int id);
    CFeatureClass* First();
    CFeatureClass* Next();

private:
    std::map<int, std::unique_ptr<CFeatureClass>> classes_;
    std::map<int, std::unique_ptr<CFeatureClass>>::iterator cursor_;
};

}  // namespace pelagor::gis
