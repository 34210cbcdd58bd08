#include "gis/FeatureRenderer.h"

#include <algorithm>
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

void Square(DC& dc, const CGisMap& map, double x, double y, bool outlined, HBRUSH brush) {
    const POINT c = ToScreen(map, x, y);
    if (outlined) {
        dc.Rectangle(c.x - 2, c.y - 2, c.x + 2, c.y + 2);
    } else {
        RECT r{c.x - 2, c.y - 2, c.x + 2, c.y + 2};
        dc.FillRect(&r, brush);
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

void DrawPolygon(DC& dc, const CGisMap& map, const CGeoMultiPart& poly, const GeoBox& clip, bool needClip) {
    std::vector<std::vector<POINT>> rings;
    std::vector<GeoXY> clipped;
    for (int i = 0; i < poly.GetPartCount(); ++i) {
        const auto& pts = poly.GetPart(i)->Points();
        if (pts.size() < 3) continue;
        const size_t n = pts.size() - 1;  // the closing repeat is left out
        const GeoXY* src = pts.data();
        size_t count = n;
        if (needClip) {
            ClipRing(pts.data(), n, clip, clipped);
            src = clipped.data();
            count = clipped.size();
            if (count < 2) continue;
        }
        // Vertices that fall on the pixel before add nothing a screen can show.
        std::vector<POINT> ring;
        ring.reserve(count);
        for (size_t k = 0; k < count; ++k) {
            const POINT p = ToScreen(map, src[k].x, src[k].y);
            if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y) ring.push_back(p);
        }
        if (ring.size() == 1) ring.push_back(ring.front());  // a polygon within one pixel still shows it
        rings.push_back(std::move(ring));
    }
    if (rings.empty()) return;
    if (rings.size() == 1) {
        dc.Polygon(rings[0].data(), static_cast<int>(rings[0].size()));
        return;
    }
    // Several rings fill as one shape under the alternate rule: every ring is
    // walked from a common start, so the bridges cancel and holes stay open.
    std::vector<POINT> joined;
    for (const auto& r : rings) {
        joined.insert(joined.end(), r.begin(), r.end());
        joined.push_back(r.front());
        joined.push_back(rings[0].front());
    }
    const int oldMode = dc.SetPolyFillMode(ALTERNATE);
    const HGDIOBJ oldPen = dc.SelectObject(GetStockObject(NULL_PEN));
    dc.Polygon(joined.data(), static_cast<int>(joined.size()));
    dc.SelectObject(oldPen);
    dc.SetPolyFillMode(oldMode);
    for (auto& r : rings) {
        r.push_back(r.front());
        dc.Polyline(r.data(), static_cast<int>(r.size()));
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
    const CGeoGeometry* g = f.GetGeometry();
    if (!g) return;
    const HBRUSH brush = static_cast<HBRUSH>(dc.GetCurrentObject(OBJ_BRUSH));
    const GeoBox clip = GrownView(map);
    const bool needClip = !BoxInside(f.Box(), clip);
    switch (geometryCode) {
        case kGeoPoint:
            if (auto* p = dynamic_cast<const CGeoPoint*>(g)) Square(dc, map, p->GetX(), p->GetY(), outlinedSquares, brush);
            break;
        case kGeoPointList:
            if (auto* l = dynamic_cast<const CGeoPointList*>(g))
                for (const auto& p : l->Points()) Square(dc, map, p.x, p.y, outlinedSquares, brush);
            break;
        case kGeoPolyline:
            if (auto* m = dynamic_cast<const CGeoMultiPart*>(g)) DrawLine(dc, map, *m, clip, needClip);
            break;
        case kGeoPolygon:
            if (auto* m = dynamic_cast<const CGeoMultiPart*>(g)) DrawPolygon(dc, map, *m, clip, needClip);
            break;
        default: break;
    }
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
    for (CGeoFeature* f : near)
        if (FeatureInView(f->Box(), view, pointLayer)) DrawFeatureGeometry(dc, map, *f, code, false);

    dc.SetBkMode(oldMode);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

}  // namespace pelagor::gis
