#include "gis/FeatureRenderer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gis/GeoClip.h"
#include "gis/GisMap.h"
#include "platform/gdi/DC.h"

namespace pelagor::gis {

namespace {

// Clipping happens a few pixels outside the client area, so clipped edges
// never show.
constexpr double kClipMarginPixels = 4.0;

GeoBox GrownView(const CGisMap& map) {
    GeoBox v = map.ViewBox();
    const double m = kClipMarginPixels * map.GetScale();
    return {v.x - m, v.y - m, v.width + 2 * m, v.height + 2 * m};
}

POINT ToScreen(const CGisMap& map, double x, double y) {
    map.WorldToScreen(x, y);
    return POINT{ScreenInt(x), ScreenInt(y)};
}

// What one drawing pass shares between its features.
struct Pass {
    HBRUSH brush = 0;
    GeoBox clip;
    std::vector<std::vector<POINT>> rings;
    std::vector<GeoXY> clipped, coarse;
    std::vector<POINT> joined;
    // Filled squares already drawn at a screen point: drawing one again changes
    // nothing, and a whole-map view of a point layer repeats many.
    std::vector<uint8_t> squares;
    int width = 0, height = 0;
};

void Square(DC& dc, const CGisMap& map, double x, double y, bool outlined, Pass& pass) {
    const POINT c = ToScreen(map, x, y);
    if (!outlined && c.x >= 0 && c.y >= 0 && c.x < pass.width && c.y < pass.height) {
        uint8_t& done = pass.squares[size_t(c.y) * size_t(pass.width) + size_t(c.x)];
        if (done) return;
        done = 1;
    }
    if (outlined) {
        dc.Rectangle(c.x - 2, c.y - 2, c.x + 2, c.y + 2);
    } else {
        RECT r{c.x - 2, c.y - 2, c.x + 2, c.y + 2};
        dc.FillRect(&r, pass.brush);
    }
}

void DrawLine(DC& dc, const CGisMap& map, const CGeoMultiPart& line, const GeoBox& clip, bool needClip) {
    for (int i = 0; i < line.GetPartCount(); ++i) {
        const auto& pts = line.GetPart(i)->Points();
        for (size_t k = 0; k + 1 < pts.size(); ++k) {
            double x1 = pts[k].x, y1 = pts[k].y, x2 = pts[k + 1].x, y2 = pts[k + 1].y;
            if (needClip && !ClipSegment(x1, y1, x2, y2, clip)) continue;
            const POINT a = ToScreen(map, x1, y1), b = ToScreen(map, x2, y2);
            dc.MoveToEx(a.x, a.y);
            dc.LineTo(b.x, b.y);
        }
    }
}

// The coarsest copy of the ring that stays within half a pixel of it, copied
// into scratch; null when the ring is to be drawn as it stands. featureSize
// (the larger side of the feature's box) bounds the ring's: a ring drawn too
// large for any copy never makes one.
const GeoXY* CoarseRing(const CGeoPointList& part, double featureSize, double scale, std::vector<GeoXY>& scratch,
                        size_t& count) {
    if (part.GetCount() < int(CGeoPointList::kCachedRingVertices) || !(featureSize / 16 <= scale / 2)) return nullptr;
    const RingDrawCache* c = part.DrawCache();
    if (!c) return nullptr;
    for (int level = 0; level < RingDrawCache::kLevels; ++level) {
        if (!(c->Tolerance(level) <= scale / 2)) continue;
        c = part.DrawCache(level);
        const uint32_t from = c->from[level], to = c->to[level];
        if (to - from < 4) continue;
        const double unit = c->Unit();
        scratch.resize((to - from) / 2);
        for (size_t k = 0; k < scratch.size(); ++k)
            scratch[k] = {c->originX + c->xy[from + 2 * k] * unit, c->originY + c->xy[from + 2 * k + 1] * unit};
        count = scratch.size();
        return scratch.data();
    }
    return nullptr;
}

void DrawPolygon(DC& dc, const CGisMap& map, const CGeoMultiPart& poly, double featureSize, const GeoBox& clip,
                 bool needClip, Pass& s) {
    size_t used = 0;
    for (int i = 0; i < poly.GetPartCount(); ++i) {
        const CGeoPointList& part = *poly.GetPart(i);
        const auto& pts = part.Points();
        if (pts.size() < 3) continue;
        size_t count = pts.size() - 1;  // the closing repeat is left out
        const GeoXY* src = CoarseRing(part, featureSize, map.GetScale(), s.coarse, count);
        if (!src) src = pts.data();
        if (needClip) {
            ClipRing(src, count, clip, s.clipped);
            src = s.clipped.data();
            count = s.clipped.size();
            if (count < 2) continue;
        }
        if (s.rings.size() <= used) s.rings.emplace_back();
        // Vertices that fall on the pixel before add nothing a screen can show.
        std::vector<POINT>& ring = s.rings[used++];
        ring.clear();
        for (size_t k = 0; k < count; ++k) {
            const POINT p = ToScreen(map, src[k].x, src[k].y);
            if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y) ring.push_back(p);
        }
        if (ring.size() == 1) ring.push_back(ring.front());  // a polygon within one pixel still shows it
    }
    if (used == 0) return;
    if (used == 1) {
        dc.Polygon(s.rings[0].data(), static_cast<int>(s.rings[0].size()));
        return;
    }
    // Several rings fill as one shape under the alternate rule: every ring is
    // walked from a common start, so the bridges cancel and holes stay open.
    s.joined.clear();
    for (size_t i = 0; i < used; ++i) {
        const auto& r = s.rings[i];
        s.joined.insert(s.joined.end(), r.begin(), r.end());
        s.joined.push_back(r.front());
        s.joined.push_back(s.rings[0].front());
    }
    const int oldMode = dc.SetPolyFillMode(ALTERNATE);
    const HGDIOBJ oldPen = dc.SelectObject(GetStockObject(NULL_PEN));
    dc.Polygon(s.joined.data(), static_cast<int>(s.joined.size()));
    dc.SelectObject(oldPen);
    dc.SetPolyFillMode(oldMode);
    for (size_t i = 0; i < used; ++i) {
        auto& r = s.rings[i];
        r.push_back(r.front());
        dc.Polyline(r.data(), static_cast<int>(r.size()));
    }
}

// One feature, with the clipping box and scratch space of the whole pass.
void DrawGeometry(DC& dc, const CGisMap& map, const CGeoFeature& f, int geometryCode, bool outlinedSquares,
                  Pass& pass) {
    const CGeoGeometry* g = f.GetGeometry();
    if (!g) return;
    if (geometryCode == kGeoPoint) {
        // A point feature's box is its point (picking goes by it too): reading
        // it spares a visit to the geometry on every point of a large layer.
        if (f.GetShapeType() == kShapePoint) Square(dc, map, f.Box().x, f.Box().y, outlinedSquares, pass);
        return;
    }
    const GeoBox& clip = pass.clip;
    const bool needClip = !BoxInside(f.Box(), clip);
    const int type = g->GetType();
    switch (geometryCode) {
        case kGeoPointList:
            if (type == kGeoPointList)
                for (const auto& p : static_cast<const CGeoPointList*>(g)->Points())
                    Square(dc, map, p.x, p.y, outlinedSquares, pass);
            break;
        case kGeoPolyline:
            if (type == kGeoPolyline || type == kGeoPolygon)
                DrawLine(dc, map, *static_cast<const CGeoMultiPart*>(g), clip, needClip);
            break;
        case kGeoPolygon:
            if (type == kGeoPolyline || type == kGeoPolygon)
                DrawPolygon(dc, map, *static_cast<const CGeoMultiPart*>(g), std::max(f.Box().width, f.Box().height), clip,
                            needClip, pass);
            break;
        default: break;
    }
}

}  // namespace

bool FeatureInView(const GeoBox& f, const GeoBox& view, bool pointLayer) {
    const double loX = std::max(view.x, f.x), hiX = std::min(view.x + view.width, f.x + f.width);
    const double loY = std::max(view.y, f.y), hiY = std::min(view.y + view.height, f.y + f.height);
    if (pointLayer) return loX - hiX < 1e-8 && loY - hiY < 1e-8;
    return loX <= hiX && loY <= hiY;
}

void DrawFeatureGeometry(DC& dc, const CGisMap& map, const CGeoFeature& f, int geometryCode, bool outlinedSquares) {
    Pass pass;
    pass.brush = static_cast<HBRUSH>(dc.GetCurrentObject(OBJ_BRUSH));
    pass.clip = GrownView(map);
    DrawGeometry(dc, map, f, geometryCode, outlinedSquares, pass);
}

void CFeatureRenderer::Draw(DC& dc, const CGisMap& map) {
    CLayerInfo* info = layer_ ? layer_->GetLayerInfo() : nullptr;
    CFeatureClass* ds = info ? info->GetFeatureClass() : nullptr;
    if (!ds) return;
    const int code = ds->GetShapeType();
    if (code != kGeoPoint && code != kGeoPointList && code != kGeoPolyline && code != kGeoPolygon) return;

    const HPEN pen = CreatePen(info->lineStyle, info->lineWidth, info->lineColor);
    const HBRUSH brush = CreateSolidBrush(info->fillColor);
    const HGDIOBJ oldPen = dc.SelectObject(pen);
    const HGDIOBJ oldBrush = dc.SelectObject(brush);
    const int oldMode = dc.SetBkMode(TRANSPARENT);

    const GeoBox view = map.ViewBox();
    const bool pointLayer = code == kGeoPoint;
    std::vector<CGeoFeature*> near;
    ds->FeaturesNear(view, near);
    Pass pass;
    pass.brush = brush;
    pass.clip = GrownView(map);
    if (code == kGeoPoint || code == kGeoPointList) {
        pass.width = std::max(0, map.GetClientWidth());
        pass.height = std::max(0, map.GetClientHeight());
        pass.squares.assign(size_t(pass.width) * size_t(pass.height), 0);
    }
    for (CGeoFeature* f : near)
        if (FeatureInView(f->Box(), view, pointLayer)) DrawGeometry(dc, map, *f, code, false, pass);

    dc.SetBkMode(oldMode);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

}  // namespace pelagor::gis
