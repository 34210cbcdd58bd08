#pragma once
// The four geometry kinds of the vector engine. Coordinates are (X, Y) with
// X the northing and Y the easting, X first everywhere.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pelagor::gis {

// Dataset geometry codes; the shapefile shape types are 1, 3, 5, 8.
enum GeometryCode : int { kGeoPoint = 0, kGeoPolyline = 1, kGeoPolygon = 2, kGeoPointList = 8 };

class CGeoGeometry {
public:
    virtual ~CGeoGeometry() = default;
    virtual int GetType() const = 0;
};

class CGeoPoint : public CGeoGeometry {
public:
    CGeoPoint() = default;
    CGeoPoint(double x, double y) : x_(x), y_(y) {}
    int GetType() const override { return kGeoPoint; }
    double GetX() const { return x_; }
    double GetY() const { return y_; }
    void SetX(double x) { x_ = x; }
    void SetY(double y) { y_ = y; }

private:
    double x_ = 0.0;
    double y_ = 0.0;
};

struct GeoXY {
    double x = 0.0;
    double y = 0.0;
};

// What drawing a long ring small needs, made once on first need: two coarser
// copies (vertices closer than a tolerance to the last one kept are left out,
// so each copy stays within its tolerance of the ring) and the ring's centroid.
// The copies are only ever drawn: 16-bit steps of size / 32767 from the first
// vertex, far below a pixel at the scales they are drawn at.
struct RingDrawCache {
    static constexpr int kLevels = 2;
    double originX = 0.0, originY = 0.0;
    double size = 0.0;  // the larger side of the ring's box
    double centroidX = 0.0, centroidY = 0.0;
    bool hasCentroid = false;
    bool built[kLevels] = {};
    // Level k's x, y pairs are xy[from[k] .. to[k]); each level is made when first drawn.
    uint32_t from[kLevels] = {}, to[kLevels] = {};
    std::vector<int16_t> xy;
    // Level 0 keeps vertices a quarter of the size apart, level 1 a sixteenth.
    double Tolerance(int level) const { return size / (level == 0 ? 4 : 16); }
    double Unit() const { return size / 32767; }
};

class CGeoPointList : public CGeoGeometry {
public:
    CGeoPointList() = default;
    // Copies take the points; the drawing cache is made again when needed.
    CGeoPointList(const CGeoPointList& other) : CGeoGeometry(other), points_(other.points_) {}
    CGeoPointList& operator=(const CGeoPointList& other) {
        points_ = other.points_;
        drawCache_.reset();
        return *this;
    }
    int GetType() const override { return kGeoPointList; }
    int GetCount() const { return static_cast<int>(points_.size()); }
    void SetCount(int n) {
        drawCache_.reset();
        points_.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    bool GetPoint(int i, CGeoPoint& p) const;
    bool GetPointXY(int i, double& x, double& y) const;
    void SetPoint(int i, const CGeoPoint& p) { SetPointXY(i, p.GetX(), p.GetY()); }
    void SetPointXY(int i, double x, double y);
    int AddPointXY(double x, double y);
    void RemovePoint(int i);
    void Reserve(size_t n) { points_.reserve(n); }
    // Direct access for the hot loops of the reader and the renderers; writable
    // access drops the drawing cache.
    const std::vector<GeoXY>& Points() const { return points_; }
    std::vector<GeoXY>& Points() {
        drawCache_.reset();
        return points_;
    }
    // Rings shorter than this are drawn as they stand and get no cache.
    static constexpr size_t kCachedRingVertices = 32;
    // Null for a list too short to be worth it (drawing runs on one thread).
    // With level 0 or 1, that coarse copy is made if it is not yet.
    const RingDrawCache* DrawCache(int level = -1) const;

private:
    bool InRange(int i) const { return i >= 0 && static_cast<size_t>(i) < points_.size(); }
    std::vector<GeoXY> points_;
    mutable std::unique_ptr<RingDrawCache> drawCache_;
};

// Centroid of a closed ring (from the drawing cache when it has one); false for
// a ring without area.
bool RingCentroidOf(const CGeoPointList& ring, double& cx, double& cy);

// Polylines (parts) and polygons (rings) share one interface. The stored
// total point count is set by whoever builds the geometry.
class CGeoMultiPart : public CGeoGeometry {
public:
    void SetPartCount(int n);
    int GetPartCount() const { return static_cast<int>(parts_.size()); }
    CGeoPointList* GetPart(int i);
    const CGeoPointList* GetPart(int i) const;
    int AddPart();
    void RemovePart(int i);
    void SetPointCount(int n) { pointCount_ = n; }
    int GetPointCount() const { return pointCount_; }
    void RecountPoints();

private:
    int pointCount_ = 0;
    std::vector<std::unique_ptr<CGeoPointList>> parts_;
};

class CGeoPolyline : public CGeoMultiPart {
public:
    int GetType() const override { return kGeoPolyline; }
};

class CGeoPolygon : public CGeoMultiPart {
public:
    int GetType() const override { return kGeoPolygon; }
};

}  // namespace pelagor::gis
