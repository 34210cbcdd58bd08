/*
 * Places the labels of one drawing pass, the last layer in the list first, so that upper layers
 * claim space before lower ones. Each candidate anchor is converted to the screen and tested
 * cheaply against a byte mask of covered pixels; only if it passes is the text made and the full
 * rectangle offered to the registry. Mask and registry are emptied at the start of each pass and
 * shared by its layers, as is the running key.
 */
#include "gis/LabelRenderer.h"

#include <algorithm>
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

}  // namespace

void CLabelRenderer::Draw(DC& dc, const CGisMap& map) {
    registry_.Clear();
    // A negative size would turn into a huge number when converted to size_t, hence the floor at
    // zero. A 240 by 320 view takes 76800 bytes.
    coverWidth_ = std::max(0, map.GetClientWidth());
    coverHeight_ = std::max(0, map.GetClientHeight());
    covered_.assign(size_t(coverWidth_) * size_t(coverHeight_), 0);
    int key = 0;
    const CLayerList* layers = map.GetLayerList();
    for (int i = layers->GetCount() - 1; i >= 0; --i) DrawLayer(dc, map, *layers->GetAt(i), key);
}

void CLabelRenderer::DrawLayer(DC& dc, const CGisMap& map, CMapLayer& layer, int& key) {
    CLayerInfo* info = layer.GetLayerInfo();
    CFeatureClass* ds = info ? info->GetFeatureClass() : nullptr;
    if (!ds) return;
    const double s = 70 * map.GetDisplayScale(dc.GetDeviceCaps(LOGPIXELSX));
    // The layer's limits are strict but the label limits are inclusive: at s = 5 a minScale of 5
    // hides the labels, while a labelMinScale of 5 lets them through.
    if (!info->showLabels || !info->visible || !(info->minScale < s && s < info->maxScale) ||
        !(info->labelMinScale <= s && s <= info->labelMaxScale))
        return;
    const GeoBox view = map.ViewBox();
    CFieldTable& table = *ds->GetFieldTable();
    // The choice is stored in the layer, so later passes reuse it without searching again.
    if (info->labelFieldIndex == -1) info->labelFieldIndex = ChooseLabelField(table);
    const CFieldDef* field = table.GetAt(info->labelFieldIndex);
    if (!field) return;  // no fields: no labels
    const bool trimNumber = field->GetType() == kFieldFloat;

    const HFONT font = CreatePointFont(info->fontSize, info->fontName.c_str());
    const HPEN pen = CreatePen(info->lineStyle, info->lineWidth, info->lineColor);
    const HGDIOBJ oldFont = dc.SelectObject(font);
    const HGDIOBJ oldPen = dc.SelectObject(pen);
    const int code = ds->GetShapeType();
    // For other kinds the current mode is set again, which changes nothing but still yields the
    // value to restore.
    const int oldMode = dc.SetBkMode(code == kGeoPoint || code == kGeoPolygon ? TRANSPARENT : dc.GetBkMode());
    const bool overlap = info->allowLabelOverlap != 0;
    const int width = map.GetClientWidth(), height = map.GetClientHeight();

    std::vector<CGeoFeature*> near;
    ds->FeaturesNear(view, near);
    std::wstring text;
    for (CGeoFeature* f : near) {
        if (!FeatureInView(f->Box(), view, code == kGeoPoint)) continue;
        // The text is made only once a place for it is not already taken.
        bool made = false;
        auto place = [&](double x, double y) {
            double c = x, r = y;
            map.WorldToScreen(c, r);
            // Any label covers at least one character's 12 x 13 from its anchor.
            if (!overlap && (Covered(c, r) || Covered(c + 12, r) || Covered(c, r + 13) || Covered(c + 12, r + 13)))
                return;
            if (!made) {
                made = true;
                text = MbToWide(f->GetValueText(info->labelFieldIndex));
                if (trimNumber) {
                    // Zeros have to go before the point: "12.500" becomes "12.5", and "12.000"
                    // becomes "12." and then "12".
                    TrimRight(text, L"0");
                    TrimRight(text, L".");
                }
            }
            if (!text.empty()) Place(dc, c, r, text, overlap, key);
        };
        const CGeoGeometry* g = f->GetGeometry();
        if (!g) continue;
        if (code == kGeoPoint) {
            if (f->GetShapeType() == kShapePoint) place(f->Box().x, f->Box().y);  // as the renderer draws it
            continue;
        }
        const int type = g->GetType();
        if (type == kGeoPoint) {
            auto* p = static_cast<const CGeoPoint*>(g);
            place(p->GetX(), p->GetY());
        } else if (type == kGeoPointList) {
            for (const auto& pt : static_cast<const CGeoPointList*>(g)->Points()) place(pt.x, pt.y);
        } else if (type == kGeoPolyline || type == kGeoPolygon) {
            auto* m = static_cast<const CGeoMultiPart*>(g);
            for (int i = 0; i < m->GetPartCount(); ++i) {
                const CGeoPointList& part = *m->GetPart(i);
                const auto& pts = part.Points();
                if (code == kGeoPolyline) {
                    // A line is labelled at the first vertex of each part, so a feature with three
                    // non-empty parts can get three labels.
                    if (!pts.empty()) place(pts[0].x, pts[0].y);
                    continue;
                }
                double cx, cy;
                if (pts.size() <= 2 || !RingCentroidOf(part, cx, cy)) continue;
                double c = cx, r = cy;
                map.WorldToScreen(c, r);
                // A polygon can reach into the view while its centroid lies outside. The test is
                // made in pixels, so it also holds for a turned view.
                if (c < 0 || c > width || r < 0 || r > height) continue;
                place(cx, cy);
            }
        }
    }
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
    DeleteObject(pen);
    DeleteObject(font);
}

bool CLabelRenderer::Covered(double x, double y) const {
    // Also turns away NaN, and must come before the casts to an index. Points off the client area
    // count as free; there the registry alone decides.
    if (!(x >= 0 && y >= 0 && x < coverWidth_ && y < coverHeight_)) return false;
    return covered_[size_t(y) * size_t(coverWidth_) + size_t(x)] != 0;
}

void CLabelRenderer::Place(DC& dc, double x, double y, const std::wstring& text, bool overlap, int& key) {
    const int c = ScreenInt(x), r = ScreenInt(y);
    // Estimated extent: 12 pixels per character, 13 high.
    RECT rect{c, r, ScreenInt(double(c) + 12.0 * double(text.size())), r + 13};
    if (!overlap) {
        // The anchor corner was already tested in DrawLayer. Corners alone miss a long label lying
        // across a short one, so the registry has the final word; it comes last because Add stores
        // what it accepts.
        if (Covered(rect.right, rect.top) || Covered(rect.left, rect.bottom) || Covered(rect.right, rect.bottom) ||
            !registry_.Add(key, rect))
            return;
        // Advances only after a successful Add, so each stored label has its own key across all
        // layers.
        ++key;
        // A later label whose corner falls on this one overlaps it: such
        // anchors are turned away before their text is even made.
        const LONG left = std::max<LONG>(rect.left, 0), right = std::min<LONG>(rect.right, coverWidth_ - 1);
        const LONG top = std::max<LONG>(rect.top, 0), bottom = std::min<LONG>(rect.bottom, coverHeight_ - 1);
        for (LONG row = top; row <= bottom; ++row)
            for (LONG col = left; col <= right; ++col) covered_[size_t(row) * size_t(coverWidth_) + size_t(col)] = 1;
    }
    // Labels that may overlap arrive here without being recorded, so they block no others.
    // DT_NOCLIP lets text wider than the estimate show in full.
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), &rect, DT_NOCLIP);
}

}  // namespace pelagor::gis
