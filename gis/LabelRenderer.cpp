#include "gis/LabelRenderer.h"

#include <cmath>

#include "gis/FeatureRenderer.h"
#include "gis/GeoClip.h"
#include "gis/GisMap.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"
#include "platform/gdi/DC.h"

namespace pelagor::gis {

namespace {

// The first field whose upper-cased name holds "NAME", else field 0; -1 without fields.
int ChooseLabelField(const CFieldTable& table) {
    for (int i = 0; i < table.GetCount(); ++i) {
        std::wstring name = MbToWide(table.GetAt(i)->GetName());
        if (ToUpper(name).find(L"NAME") != std::wstring::npos) return i;
    }
    return table.GetCount() > 0 ? 0 : -1;
}

// Centroid of one closed ring; false for a ring without area.
bool RingCentroid(const std::vector<GeoXY>& p, double& cx, double& cy) {
    double a = 0, sx = 0, sy = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const double ai = p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
        a += ai;
        sx += (p[i].x + p[i + 1].x) * ai;
        sy += (p[i].y + p[i + 1].y) * ai;
    }
    a /= 2;
    if (a == 0) return false;
    cx = sx / (6 * a);
    cy = sy / (6 * a);
    return std::isfinite(cx) && std::isfinite(cy);
}

}  // namespace

void CLabelRenderer::Draw(DC& dc, const CGisMap& map) {
    registry_.Clear();
    int key = 0;
    const CLayerList* layers = map.GetLayerList();
    for (int i = layers->GetCount() - 1; i >= 0; --i) DrawLayer(dc, map, *layers->GetAt(i), key);
}

void CLabelRenderer::DrawLayer(DC& dc, const CGisMap& map, CMapLayer& layer, int& key) {
    CLayerInfo* info = layer.GetLayerInfo();
    CFeatureClass* ds = info ? info->GetFeatureClass() : nullptr;
    if (!ds) return;
    const double s = 70 * map.GetDisplayScale(dc.GetDeviceCaps(LOGPIXELSX));
    if (!info->showLabels || !info->visible || !(info->minScale < s && s < info->maxScale) ||
        !(info->labelMinScale <= s && s <= info->labelMaxScale))
        return;
    const GeoBox view = map.ViewBox();
    CFieldTable& table = *ds->GetFieldTable();
    if (info->labelFieldIndex == -1) info->labelFieldIndex = ChooseLabelField(table);
    const CFieldDef* field = table.GetAt(info->labelFieldIndex);
    if (!field) return;  // no fields: no labels
    const bool trimNumber = field->GetType() == kFieldFloat;

    const HFONT font = CreatePointFont(info->fontSize, info->fontName.c_str());
    const HPEN pen = CreatePen(info->lineStyle, info->lineWidth, info->lineColor);
    const HGDIOBJ oldFont = dc.SelectObject(font);
    const HGDIOBJ oldPen = dc.SelectObject(pen);
    const int code = ds->GetShapeType();
    const int oldMode = dc.SetBkMode(code == kGeoPoint || code == kGeoPolygon ? TRANSPARENT : dc.GetBkMode());
    const bool overlap = info->allowLabelOverlap != 0;
    const int width = map.GetClientWidth(), height = map.GetClientHeight();

    std::vector<CGeoFeature*> near;
    ds->FeaturesNear(view, near);
    for (CGeoFeature* f : near) {
        if (!FeatureInView(f->Box(), view, code == kGeoPoint)) continue;
        CFieldValue* value = f->GetValue(info->labelFieldIndex);
        if (!value) continue;
        std::wstring text = MbToWide(value->ToText());
        if (trimNumber) {
            TrimRight(text, L"0");
            TrimRight(text, L".");
        }
        if (text.empty()) continue;
        const CGeoGeometry* g = f->GetGeometry();
        if (auto* p = dynamic_cast<const CGeoPoint*>(g)) {
            Place(dc, map, p->GetX(), p->GetY(), text, overlap, key);
        } else if (auto* l = dynamic_cast<const CGeoPointList*>(g)) {
            for (const auto& pt : l->Points()) Place(dc, map, pt.x, pt.y, text, overlap, key);
        } else if (auto* m = dynamic_cast<const CGeoMultiPart*>(g)) {
            for (int i = 0; i < m->GetPartCount(); ++i) {
                const auto& pts = m->GetPart(i)->Points();
                if (code == kGeoPolyline) {
                    if (!pts.empty()) Place(dc, map, pts[0].x, pts[0].y, text, overlap, key);
                    continue;
                }
                double cx, cy;
                if (pts.size() <= 2 || !RingCentroid(pts, cx, cy)) continue;
                double c = cx, r = cy;
                map.WorldToScreen(c, r);
                if (c < 0 || c > width || r < 0 || r > height) continue;
                Place(dc, map, cx, cy, text, overlap, key);
            }
        }
    }
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
    DeleteObject(pen);
    DeleteObject(font);
}

void CLabelRenderer::Place(DC& dc, const CGisMap& map, double x, double y, const std::wstring& text, bool overlap,
                           int& key) {
    map.WorldToScreen(x, y);
    const int c = ScreenInt(x), r = ScreenInt(y);
    // Estimated extent: 12 pixels per character, 13 high.
    RECT rect{c, r, ScreenInt(double(c) + 12.0 * double(text.size())), r + 13};
    if (!overlap) {
        if (!registry_.Add(key, rect)) return;
        ++key;
    }
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), &rect, DT_NOCLIP);
}

}  // namespace pelagor::gis
