/*
 * Stores point lists and multi-part shapes, and derives a centroid and coarse drawing copies from
 * long rings. The drawing cache is built lazily inside const calls, and the methods here that
 * change points drop it first, so cache pointers do not outlive an edit. A multi-part's total
 * point count is a separate number that edits to its parts do not update.
 */
#include "gis/GeoGeometry.h"

#include <algorithm>
#include <cmath>

namespace pelagor::gis {

namespace {

// Centroid of one closed ring; false for a ring without area. The sums run
// relative to the first vertex: with survey coordinates of millions of metres
// the products would otherwise swamp a small ring's area.
bool RingCentroid(const std::vector<GeoXY>& p, double& cx, double& cy) {
    if (p.empty()) return false;
    const double ox = p[0].x, oy = p[0].y;
    double a = 0, sx = 0, sy = 0;
    // Needs the closing copy of the first vertex, or the last edge is missing from the sums.
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const double x0 = p[i].x - ox, y0 = p[i].y - oy, x1 = p[i + 1].x - ox, y1 = p[i + 1].y - oy;
        const double ai = x0 * y1 - x1 * y0;
        a += ai;
        sx += (x0 + x1) * ai;
        sy += (y0 + y1) * ai;
    }
    // The sum was twice the signed area. A square of side 2 from the origin sums to 8, so a is 4,
    // sx is 24 and cx is 24 / (6 * 4) = 1. The sign cancels, so either direction round the ring
    // works.
    a /= 2;
    if (a == 0) return false;
    cx = ox + sx / (6 * a);
    cy = oy + sy / (6 * a);
    return std::isfinite(cx) && std::isfinite(cy);
}

// Appends the vertices at least tolerance apart, as steps of the cache's unit.
void Thin(const std::vector<GeoXY>& pts, size_t open, double tolerance, RingDrawCache& c) {
    const double t2 = tolerance * tolerance, unit = c.Unit();
    // The first vertex is the cache's origin, hence the pair 0, 0.
    GeoXY last = pts[0];
    c.xy.push_back(0);
    c.xy.push_back(0);
    for (size_t k = 1; k < open; ++k) {
        const double dx = pts[k].x - last.x, dy = pts[k].y - last.y;
        // Measured from the last vertex kept, not the previous one, so many small steps add up
        // until one is kept.
        if (dx * dx + dy * dy < t2) continue;
        last = pts[k];
        // No vertex is further than size from the origin along either axis, so the steps stay
        // within 32767 and fit 16 bits. The caller has checked that size is finite and above zero.
        c.xy.push_back(static_cast<int16_t>(std::lround((pts[k].x - c.originX) / unit)));
        c.xy.push_back(static_cast<int16_t>(std::lround((pts[k].y - c.originY) / unit)));
    }
}

}  // namespace

bool RingCentroidOf(const CGeoPointList& ring, double& cx, double& cy) {
    if (const RingDrawCache* c = ring.DrawCache()) {
        // For a ring without area these are the cache's values all the same; use them when the
        // result is true.
        cx = c->centroidX;
        cy = c->centroidY;
        return c->hasCentroid;
    }
    return RingCentroid(ring.Points(), cx, cy);
}

const RingDrawCache* CGeoPointList::DrawCache(int level) const {
    if (points_.size() < kCachedRingVertices) return nullptr;
    if (!drawCache_) {
        auto c = std::make_unique<RingDrawCache>();
        double xmin = points_[0].x, xmax = xmin, ymin = points_[0].y, ymax = ymin;
        for (const GeoXY& p : points_) {
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
        c->originX = points_[0].x;
        c->originY = points_[0].y;
        c->size = std::max(xmax - xmin, ymax - ymin);
        c->hasCentroid = RingCentroid(points_, c->centroidX, c->centroidY);
        drawCache_ = std::move(c);
    }
    RingDrawCache& c = *drawCache_;
    // The default level -1 stops here, with the box size and centroid made but no copy.
    if (level >= 0 && level < RingDrawCache::kLevels && !c.built[level]) {
        // Set even when thinning is skipped, so a ring without extent gets an empty range and is
        // not tried again.
        c.built[level] = true;
        // Levels are appended in the order first asked for. Adding one can move xy, so keep
        // indexes into it rather than pointers.
        c.from[level] = static_cast<uint32_t>(c.xy.size());
        if (std::isfinite(c.size) && c.size > 0) Thin(points_, points_.size() - 1, c.Tolerance(level), c);
        c.to[level] = static_cast<uint32_t>(c.xy.size());
        c.xy.shrink_to_fit();
    }
    return drawCache_.get();
}

bool CGeoPointList::GetPoint(int i, CGeoPoint& p) const {
    if (!InRange(i)) return false;
    p = CGeoPoint(points_[i].x, points_[i].y);
    return true;
}

bool CGeoPointList::GetPointXY(int i, double& x, double& y) const {
    // Unlike GetPoint, which leaves its output alone, a bad index gives zeros here.
    x = 0.0;
    y = 0.0;
    if (!InRange(i)) return false;
    x = points_[i].x;
    y = points_[i].y;
    return true;
}

void CGeoPointList::SetPointXY(int i, double x, double y) {
    drawCache_.reset();
    if (InRange(i)) points_[i] = {x, y};
}

int CGeoPointList::AddPointXY(double x, double y) {
    drawCache_.reset();
    points_.push_back({x, y});
    return static_cast<int>(points_.size()) - 1;
}

void CGeoPointList::RemovePoint(int i) {
    drawCache_.reset();
    if (InRange(i)) points_.erase(points_.begin() + i);
}

void CGeoMultiPart::SetPartCount(int n) {
    // Existing parts and their points are discarded, even when n is the same as before.
    parts_.clear();
    for (int i = 0; i < n; ++i) parts_.push_back(std::make_unique<CGeoPointList>());
}

CGeoPointList* CGeoMultiPart::GetPart(int i) {
    if (i < 0 || static_cast<size_t>(i) >= parts_.size()) return nullptr;
    return parts_[i].get();
}

const CGeoPointList* CGeoMultiPart::GetPart(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= parts_.size()) return nullptr;
    return parts_[i].get();
}

int CGeoMultiPart::AddPart() {
    parts_.push_back(std::make_unique<CGeoPointList>());
    return static_cast<int>(parts_.size()) - 1;
}

void CGeoMultiPart::RemovePart(int i) {
    if (i < 0 || static_cast<size_t>(i) >= parts_.size()) return;
    // This assumes the stored total included the part; later parts move down by one.
    pointCount_ -= parts_[i]->GetCount();
    parts_.erase(parts_.begin() + i);
}

void CGeoMultiPart::RecountPoints() {
    int total = 0;
    for (const auto& p : parts_) total += p->GetCount();
    pointCount_ = total;
}

}  // namespace pelagor::gis
