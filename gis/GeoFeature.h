#pragma once
// A map object: attribute record + shape type + box + one owned geometry.
#include <memory>

#include "gis/FieldTable.h"
#include "gis/GeoGeometry.h"

namespace pelagor::gis {

// Shapefile shape types as carried by features.
enum ShapeType : int { kShapeNull = 0, kShapePoint = 1, kShapePolyline = 3, kShapePolygon = 5, kShapeMultiPoint = 8 };

struct GeoBox {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
};

// Cohen-Sutherland: does the segment meet the rectangle [xmin,xmax]x[ymin,ymax]?
bool SegmentCrossesRect(double x1, double y1, double x2, double y2, double xmin, double ymin, double xmax,
                        double ymax);

class CGeoFeature : public CFeatureRecord {
public:
    CGeoFeature(int id, int shapeType, const CFieldTable* table) : CFeatureRecord(id, table), shapeType_(shapeType) {}
    ~CGeoFeature() override { FreeGeometry(); }
    CGeoFeature(const CGeoFeature&) = delete;
    CGeoFeature& operator=(const CGeoFeature&) = delete;
    int GetShapeType() const { return shapeType_; }
    void GetBox(double& x, double& y, double& width, double& height) const;
    const GeoBox& Box() const { return box_; }
    void SetBox(double x, double y, double width, double height) { box_ = {x, y, width, height}; }
    CGeoGeometry* GetGeometry() { return geometry_; }
    const CGeoGeometry* GetGeometry() const { return geometry_; }
    // Takes ownership and frees the previous geometry. A point is kept inside
    // the feature (the one given is freed): a layer of a million points then
    // makes a million fewer allocations.
    void SetGeometry(std::unique_ptr<CGeoGeometry> g);
    // The same for a point given by its coordinates, without making one first.
    void SetPoint(double x, double y);
    void ComputeBox();
    bool IntersectsRect(double x, double y, double width, double height) const;

private:
    void FreeGeometry() {
        if (geometry_ != &point_) delete geometry_;
        geometry_ = nullptr;
    }

    friend struct FeatureDelete;
    friend class CFeatureClass;

    int shapeType_;
    // Made in a dataset's block of features (which frees the memory with the dataset).
    bool inBlock_ = false;
    GeoBox box_;
    CGeoGeometry* geometry_ = nullptr;  // owned, unless it is point_
    CGeoPoint point_;
};

// Owns a feature made with new or in a dataset's block of features.
struct FeatureDelete {
    void operator()(CGeoFeature* f) const {
        if (!f) return;
        if (f->inBlock_) f->~CGeoFeature();
        else delete f;
    }
};
using FeaturePtr = std::unique_ptr<CGeoFeature, FeatureDelete>;

}  // namespace pelagor::gis
