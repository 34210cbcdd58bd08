/*
 * Holds a feature's geometry, works out its bounding box and tests it against a rectangle. The box
 * is stored apart from the geometry: SetPoint and SetGeometry leave it alone, so ComputeBox or
 * SetBox must follow them. This matters most for point features, whose hit test reads the box and
 * not the geometry. The shape type chooses the branch in both ComputeBox and IntersectsRect, and a
 * geometry of another class is ignored there.
 */
#include "gis/GeoFeature.h"

#include "gis/GeoClip.h"

#include <algorithm>
#include <limits>

namespace pelagor::gis {

namespace {

// The limits start inverted, so the first point sets all four. Points (1,5) and (4,2) give 1..4 by
// 2..5.
struct Bounds {
    double xmin = std::numeric_limits<double>::infinity();
    double ymin = std::numeric_limits<double>::infinity();
    double xmax = -std::numeric_limits<double>::infinity();
    double ymax = -std::numeric_limits<double>::infinity();
    bool any = false;
    void Add(const GeoXY& p) {
        xmin = std::min(xmin, p.x);
        ymin = std::min(ymin, p.y);
        xmax = std::max(xmax, p.x);
        ymax = std::max(ymax, p.y);
        any = true;
    }
};

bool StrictlyInside(const GeoXY& p, double xmin, double ymin, double xmax, double ymax) {
    return xmin < p.x && p.x < xmax && ymin < p.y && p.y < ymax;
}

// An end strictly inside settles it early. Otherwise the clip decides, and it counts touching the
// border as a hit, which a lone point on the border is not.
bool SegmentHits(const GeoXY& a, const GeoXY& b, double xmin, double ymin, double xmax, double ymax) {
    return StrictlyInside(a, xmin, ymin, xmax, ymax) || StrictlyInside(b, xmin, ymin, xmax, ymax) ||
           SegmentCrossesRect(a.x, a.y, b.x, b.y, xmin, ymin, xmax, ymax);
}

}  // namespace

bool SegmentCrossesRect(double x1, double y1, double x2, double y2, double xmin, double ymin, double xmax,
                        double ymax) {
    // The coordinates came by value, so the clip moves these copies and not the caller's.
    return ClipSegment(x1, y1, x2, y2, xmin, ymin, xmax, ymax);
}

void CGeoFeature::GetBox(double& x, double& y, double& width, double& height) const {
    x = box_.x;
    y = box_.y;
    width = box_.width;
    height = box_.height;
}

void CGeoFeature::SetPoint(double x, double y) {
    // point_ is a member and must not be deleted; it is simply overwritten below.
    if (geometry_ != &point_) FreeGeometry();
    point_ = CGeoPoint(x, y);
    geometry_ = &point_;
}

void CGeoFeature::SetGeometry(std::unique_ptr<CGeoGeometry> g) {
    if (g.get() == geometry_) {
        (void)g.release();  // the same object: keep it, own it once
        return;
    }
    FreeGeometry();
    if (g && g->GetType() == kGeoPoint) {
        // The coordinates are copied, and g frees the given object on return.
        point_ = *static_cast<const CGeoPoint*>(g.get());
        geometry_ = &point_;
        return;
    }
    geometry_ = g.release();
}

void CGeoFeature::ComputeBox() {
    // Without a usable geometry or enough points the previous box stays; it is not reset to zero.
    if (!geometry_) return;
    if (shapeType_ == kShapePoint) {
        if (auto* p = dynamic_cast<const CGeoPoint*>(geometry_)) box_ = {p->GetX(), p->GetY(), 0.0, 0.0};
        return;
    }
    Bounds b;
    if (shapeType_ == kShapePolyline || shapeType_ == kShapePolygon) {
        auto* multi = dynamic_cast<const CGeoMultiPart*>(geometry_);
        if (!multi) return;
        const bool ring = shapeType_ == kShapePolygon;
        for (int i = 0; i < multi->GetPartCount(); ++i) {
            const auto& pts = multi->GetPart(i)->Points();
            if (pts.size() < (ring ? 3u : 2u)) continue;
            const size_t n = ring ? pts.size() - 1 : pts.size();  // a ring's closing copy is skipped
            for (size_t k = 0; k < n; ++k) b.Add(pts[k]);
        }
    } else if (shapeType_ == kShapeMultiPoint) {
        auto* list = dynamic_cast<const CGeoPointList*>(geometry_);
        if (!list) return;
        for (const auto& p : list->Points()) b.Add(p);
    }
    if (!b.any) return;
    double w = b.xmax - b.xmin, h = b.ymax - b.ymin;
    if (w < 0 || h < 0) w = h = 0;
    box_ = {b.xmin, b.ymin, w, h};
}

bool CGeoFeature::IntersectsRect(double x, double y, double width, double height) const {
    const double xmin = x, xmax = x + width, ymin = y, ymax = y + height;
    if (shapeType_ == kShapePoint) return StrictlyInside({box_.x, box_.y}, xmin, ymin, xmax, ymax);
    if (!geometry_) return false;
    if (shapeType_ == kShapeMultiPoint) {
        auto* list = dynamic_cast<const CGeoPointList*>(geometry_);
        if (!list) return false;
        for (const auto& p : list->Points())
            if (StrictlyInside(p, xmin, ymin, xmax, ymax)) return true;
        return false;
    }
    auto* multi = dynamic_cast<const CGeoMultiPart*>(geometry_);
    if (!multi) return false;
    if (shapeType_ == kShapePolyline) {
        for (int i = 0; i < multi->GetPartCount(); ++i) {
            const auto& pts = multi->GetPart(i)->Points();
            // Written as k + 1 < size because size - 1 would wrap around for an empty part.
            for (size_t k = 0; k + 1 < pts.size(); ++k)
                if (SegmentHits(pts[k], pts[k + 1], xmin, ymin, xmax, ymax)) return true;
        }
        return false;
    }
    if (shapeType_ != kShapePolygon) return false;
    // The centre decides when no edge meets the rectangle, since the rectangle then lies wholly on
    // one side of the ring.
    const double cx = x + width / 2, cy = y + height / 2;
    int crossings = 0;  // kept across rings: a tap in a hole still picks the polygon
    for (int i = 0; i < multi->GetPartCount(); ++i) {
        const auto& pts = multi->GetPart(i)->Points();
        const size_t n = pts.size();
        if (n < 3) continue;
        auto edge = [&](const GeoXY& a, const GeoXY& b) {
            if (SegmentHits(a, b, xmin, ymin, xmax, ymax)) return true;
            // The span is half open, so a vertex shared by two edges is not counted twice, and a.x
            // differs from b.x in the division below. For a square 0..10 and centre (5,5), the
            // edges y=0 and y=10 span x=5, but just y=10 lies above: one crossing, so inside.
            const bool spans = (a.x <= cx && cx < b.x) || (b.x <= cx && cx < a.x);
            if (spans && a.y + (b.y - a.y) * (cx - a.x) / (b.x - a.x) > cy) ++crossings;
            return false;
        };
        // The last vertex is taken to be the closing copy and is left out. With 5 points this
        // tests 0-1, 1-2 and 2-3, and the line after the loop adds 0-3.
        for (size_t k = 0; k + 2 < n; ++k)
            if (edge(pts[k], pts[k + 1])) return true;
        if (edge(pts[0], pts[n - 2])) return true;
        if (crossings % 2 == 1) return true;
    }
    return false;
}

}  // namespace pelagor::gis
