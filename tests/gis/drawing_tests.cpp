#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gis/GisMap.h"
#include "gis/LabelRenderer.h"
#include "gis/FeatureRenderer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Png.h"

using namespace pelagor::gis;

namespace {

constexpr COLORREF kFill = RGB(200, 220, 255);
constexpr COLORREF kLine = RGB(0, 0, 160);
constexpr COLORREF kPointFill = RGB(230, 120, 40);
constexpr COLORREF kWhite = RGB(255, 255, 255);

struct Canvas {
    std::shared_ptr<Surface> surface = std::make_shared<Surface>(200, 150);
    DC dc{surface, POINT{0, 0}, RECT{0, 0, 200, 150}};
    COLORREF At(int x, int y) const { return ColorFromPixel(surface->At(x, y)); }
};

CFeatureClass* AddLayer(CGisMap& map, int shapeType, COLORREF fill, COLORREF line) {
    CFeatureClass* ds = map.CreateLayer(L"\\l.shp", shapeType);
    auto info = std::make_unique<CLayerInfo>(map.GetLayerList()->GetCount() + 1, ds->GetName());
    info->SetFeatureClass(ds);
    info->fillColor = fill;
    info->lineColor = line;
    auto layer = std::make_unique<CMapLayer>(std::move(info));
    layer->SetRenderer(std::make_unique<CFeatureRenderer>(layer.get()));
    map.GetLayerList()->Add(std::move(layer));
    return ds;
}

// World X is up and Y is right; with origin (0, 0), scale 1 and a 200 x 150
// client, world (X, Y) is pixel column Y, row 150 - X.
void BuildSmallMap(CGisMap& map) {
    map.SetView(0, 0, 1, RECT{0, 0, 200, 150});
    CFeatureClass* polys = AddLayer(map, kShapePolygon, kFill, kLine);
    polys->GetFieldTable()->AddField("Name", "Name", kFieldString, 20);
    auto f = std::make_unique<CGeoFeature>(1, kShapePolygon, polys->GetFieldTable());
    auto g = std::make_unique<CGeoPolygon>();
    g->SetPartCount(2);
    g->GetPart(0)->Points() = {{20, 20}, {120, 20}, {120, 140}, {20, 140}, {20, 20}};  // rows 30..130, cols 20..140
    g->GetPart(1)->Points() = {{50, 50}, {90, 50}, {90, 100}, {50, 100}, {50, 50}};    // hole rows 60..100, cols 50..100
    g->RecountPoints();
    f->SetGeometry(std::move(g));
    f->ComputeBox();
    f->GetValue(0)->SetText("Lot");
    polys->AddFeature(std::move(f));
    polys->RecomputeExtent();

    AddLayer(map, kShapePolyline, kFill, RGB(0, 128, 0));
    map.AddLineFeatures({{10, 0}, {10, 1e12}}, {});  // runs far off the screen to the right

    CFeatureClass* pts = AddLayer(map, kShapePoint, kPointFill, kLine);
    pts->GetFieldTable()->AddField("ID", "ID", kFieldInt, 5);
    pts->GetFieldTable()->AddField("PtName", "PtName", kFieldString, 20);
    map.AddPointFeatures(CGeoPoint(140, 160), {L"1", L"P1"});
    map.AddPointFeatures(CGeoPoint(136, 165), {L"2", L"P2"});  // 5 px from P1: its label is dropped
}

bool AnyPixel(const Canvas& c, RECT r, COLORREF color) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (c.At(x, y) == color) return true;
    return false;
}

}  // namespace

TEST(GisMapDrawing, PolygonsKeepTheirHolesOpenAndLayersStackInOrder) {
    CGisMap map;
    BuildSmallMap(map);
    Canvas c;
    map.DrawLayers(c.dc);
    EXPECT_EQ(c.At(30, 40), kFill);    // inside the ring
    EXPECT_EQ(c.At(75, 80), kWhite);   // inside the hole
    EXPECT_EQ(c.At(20, 80), kLine);    // outer ring's left edge
    EXPECT_EQ(c.At(50, 80), kLine);    // hole's edge
    EXPECT_EQ(c.At(10, 5), kWhite);    // outside everything
    EXPECT_EQ(c.At(60, 140), RGB(0, 128, 0));  // the line (a later layer) over the polygon
    EXPECT_EQ(c.At(199, 140), RGB(0, 128, 0)); // its far vertex was clipped, not wrapped
    // Point P1 at column 160, row 10: a 4 x 4 square, right and bottom edges left out.
    for (int y = 8; y < 12; ++y)
        for (int x = 158; x < 162; ++x) EXPECT_EQ(c.At(x, y), kPointFill) << x << "," << y;
    EXPECT_NE(c.At(162, 10), kPointFill);
}

TEST(GisMapDrawing, LabelsPickTheNameFieldAndDropOverlaps) {
    CGisMap map;
    BuildSmallMap(map);
    Canvas c;
    map.DrawLayers(c.dc);
    const CLayerInfo* pts = map.GetLayerList()->GetAt(2)->GetLayerInfo();
    EXPECT_EQ(pts->labelFieldIndex, 1);  // "PtName" holds NAME
    CLabelRectRegistry& placed = map.GetLabelRenderer()->GetRegistry();
    ASSERT_EQ(placed.GetCount(), 2);     // P1 and the polygon's label; P2 dropped
    const RECT p1 = placed.Find(0);
    EXPECT_EQ(p1.left, 160);
    EXPECT_EQ(p1.top, 10);
    EXPECT_EQ(p1.right, 160 + 24);
    EXPECT_EQ(p1.bottom, 23);
    EXPECT_TRUE(AnyPixel(c, p1, RGB(0, 0, 0)));  // text in the default black
    // The polygon is labelled at its ring's centroid.
    const RECT lot = placed.Find(1);
    EXPECT_EQ(lot.right - lot.left, 36);
    EXPECT_TRUE(AnyPixel(c, lot, RGB(0, 0, 0)));
}

TEST(GisMapDrawing, ScaleRangesAndVisibilityDecideWhatIsDrawn) {
    CGisMap map;
    BuildSmallMap(map);
    Canvas c;
    const double s = 70 * map.GetDisplayScale(c.dc);
    for (int i = 0; i < 3; ++i) map.GetLayerList()->GetAt(i)->GetLayerInfo()->maxScale = s;  // strict: not drawn
    map.DrawLayers(c.dc);
    Canvas blank;
    EXPECT_TRUE(*c.surface == *blank.surface);

    CGisMap shown;
    BuildSmallMap(shown);
    CLayerInfo* polyInfo = shown.GetLayerList()->GetAt(0)->GetLayerInfo();
    polyInfo->labelMaxScale = s / 2;  // features without labels
    shown.GetLayerList()->GetAt(2)->SetVisible(false);
    Canvas d;
    shown.DrawLayers(d.dc);
    EXPECT_EQ(d.At(30, 40), kFill);
    EXPECT_EQ(shown.GetLabelRenderer()->GetRegistry().GetCount(), 0);
    EXPECT_NE(d.At(159, 9), kPointFill);
}

TEST(GisMapDrawing, SelectionIsOutlinedRedAndFilledGreen) {
    CGisMap map;
    BuildSmallMap(map);
    Canvas c;
    map.DrawSelection(&c.dc);  // nothing selected: nothing drawn
    Canvas blank;
    EXPECT_TRUE(*c.surface == *blank.surface);
    map.DrawSelection(nullptr);

    ASSERT_TRUE(map.SelectInRect(160, 10));
    map.DrawSelection(&c.dc);
    EXPECT_EQ(c.At(159, 9), RGB(0, 255, 0));
    EXPECT_EQ(c.At(158, 8), RGB(255, 0, 0));
    ASSERT_TRUE(map.SelectInRect(30, 40));
    map.DrawSelection(&c.dc);
    EXPECT_EQ(c.At(40, 50), RGB(0, 255, 0));
    EXPECT_EQ(c.At(75, 80), kWhite);  // the hole stays open
}

TEST(GisMapDrawing, GoldenPictureOfASmallMap) {
    CGisMap map;
    BuildSmallMap(map);
    Canvas c;
    map.FillBackground(c.dc, 0, 0, 200, 150);
    map.DrawLayers(c.dc);
    ASSERT_TRUE(map.SelectInRect(160, 10));
    map.DrawSelection(&c.dc);
    const std::string golden = std::string(PELAGOR_TEST_DATA) + "/gis/golden/small_map.png";
    if (std::getenv("PELAGOR_UPDATE_GOLDEN")) {
        ASSERT_TRUE(WritePng(*c.surface, golden));
    }
    Surface expected;
    ASSERT_TRUE(ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(expected == *c.surface) << "set PELAGOR_UPDATE_GOLDEN=1 to rewrite after checking the picture";
}

TEST(GisMapDrawing, LabelPriorityOverlapSwitchAndNumberTexts) {
    // The same place in two layers: the later layer is labelled first and wins.
    CGisMap map;
    map.SetView(0, 0, 1, RECT{0, 0, 200, 150});
    for (int i = 0; i < 2; ++i) {
        CFeatureClass* ds = AddLayer(map, kShapePoint, kPointFill, kLine);
        ds->GetFieldTable()->AddField("H", "H", kFieldFloat, 20);
        map.AddPointFeatures(CGeoPoint(100, 50), {i == 0 ? L"3.000" : L"12.500"});
    }
    Canvas c;
    map.DrawLayers(c.dc);
    CLabelRectRegistry& placed = map.GetLabelRenderer()->GetRegistry();
    ASSERT_EQ(placed.GetCount(), 1);
    EXPECT_EQ(placed.Find(0).right - placed.Find(0).left, 12 * 4);  // "12.5": trailing zeros trimmed

    // With overlaps allowed, both are drawn and nothing is reserved.
    for (int i = 0; i < 2; ++i) map.GetLayerList()->GetAt(i)->GetLayerInfo()->allowLabelOverlap = 1;
    Canvas d;
    map.DrawLayers(d.dc);
    EXPECT_EQ(placed.GetCount(), 0);
    // Both texts start at the point; without the lower layer's labels the picture differs.
    map.GetLayerList()->GetAt(0)->GetLayerInfo()->showLabels = 0;
    Canvas upperOnly;
    map.DrawLayers(upperOnly.dc);
    EXPECT_FALSE(*d.surface == *upperOnly.surface);  // the lower layer's "3" was drawn too
}

TEST(GisMapDrawing, DatasetsWithoutFieldsOrAreaGetNoLabels) {
    CGisMap map;
    map.SetView(0, 0, 1, RECT{0, 0, 200, 150});
    AddLayer(map, kShapePoint, kPointFill, kLine);  // no fields
    map.AddPointFeatures(CGeoPoint(100, 50), {});
    CFeatureClass* flat = AddLayer(map, kShapePolygon, kFill, kLine);
    flat->GetFieldTable()->AddField("Name", "Name", kFieldString, 10);
    map.AddPolygonFeatures({{10, 10}, {10, 50}, {10, 90}}, {L"flat"});  // a ring of no area
    Canvas c;
    map.DrawLayers(c.dc);
    EXPECT_EQ(map.GetLayerList()->GetAt(0)->GetLayerInfo()->labelFieldIndex, -1);
    EXPECT_EQ(map.GetLabelRenderer()->GetRegistry().GetCount(), 0);
}

TEST(GisMapDrawing, LabelsArePlacedGreedilyInFeatureOrder) {
    // Many crowded labels: each is kept exactly when it touches none kept before it.
    CGisMap map;
    map.SetView(0, 0, 1, RECT{0, 0, 200, 150});
    CFeatureClass* ds = AddLayer(map, kShapePoint, kPointFill, kLine);
    ds->GetFieldTable()->AddField("Name", "Name", kFieldString, 10);
    std::vector<RECT> expected;
    unsigned seed = 11;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    for (int i = 0; i < 400; ++i) {
        const int x = 1 + next(148), y = 1 + next(198);  // world X up, Y right
        const std::wstring name = L"P" + std::to_wstring(next(1000));
        map.AddPointFeatures(CGeoPoint(x, y), {name});
        const RECT r{y, 150 - x, y + 12 * LONG(name.size()), 150 - x + 13};
        bool free = true;
        for (const RECT& k : expected)
            if (std::max(k.left, r.left) <= std::min(k.right, r.right) &&
                std::max(k.top, r.top) <= std::min(k.bottom, r.bottom))
                free = false;
        if (free) expected.push_back(r);
    }
    Canvas c;
    map.DrawLayers(c.dc);
    CLabelRectRegistry& placed = map.GetLabelRenderer()->GetRegistry();
    ASSERT_EQ(placed.GetCount(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const RECT got = placed.Find(int(i));
        EXPECT_TRUE(got.left == expected[i].left && got.top == expected[i].top && got.right == expected[i].right &&
                    got.bottom == expected[i].bottom)
            << i;
    }
}

TEST(GisMapDrawing, LongRingsHaveCoarseCopiesWithinTheirTolerance) {
    // A wavy ring with uneven spacing, far from the origin like survey data.
    CGeoPointList ring;
    const double cx = 3400000, cy = 400000;
    for (int k = 0; k < 300; ++k) {
        const double a = 2 * M_PI * (k + 0.4 * std::sin(k)) / 300, r = 30 + 10 * std::sin(5 * a);
        ring.AddPointXY(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    ring.AddPointXY(ring.Points()[0].x, ring.Points()[0].y);
    const RingDrawCache* cache = ring.DrawCache(0);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(ring.DrawCache(1), cache);
    EXPECT_EQ(cache->Tolerance(0), cache->size / 4);
    EXPECT_EQ(cache->Tolerance(1), cache->size / 16);
    for (int level = 0; level < RingDrawCache::kLevels; ++level) {
        const uint32_t from = cache->from[level], kept = (cache->to[level] - from) / 2;
        EXPECT_GE(kept, 3u);
        EXPECT_LT(kept, 300u);
        // Every vertex of the ring lies within the tolerance of a kept one
        // (and the steps of the copy are far finer than the tolerance).
        for (const GeoXY& p : std::as_const(ring).Points()) {  // writable access would drop the cache
            double nearest = 1e300;
            for (uint32_t k = 0; k < kept; ++k)
                nearest = std::min(nearest, std::hypot(cache->originX + cache->xy[from + 2 * k] * cache->Unit() - p.x,
                                                       cache->originY + cache->xy[from + 2 * k + 1] * cache->Unit() - p.y));
            EXPECT_LE(nearest, cache->Tolerance(level) + cache->Unit());
        }
    }
    // A regular polygon's centroid is its centre.
    CGeoPointList square;
    for (int k = 0; k <= 40; ++k) square.AddPointXY(cx + 5 * std::cos(2 * M_PI * k / 40), cy + 5 * std::sin(2 * M_PI * k / 40));
    double gx = 0, gy = 0;
    ASSERT_TRUE(RingCentroidOf(square, gx, gy));
    EXPECT_NEAR(gx, cx, 1e-6);
    EXPECT_NEAR(gy, cy, 1e-6);
    // Short rings keep no copies.
    CGeoPointList shortRing;
    for (int k = 0; k < 10; ++k) shortRing.AddPointXY(k, k * k);
    EXPECT_EQ(shortRing.DrawCache(), nullptr);
}

TEST(GisMapDrawing, ARingDrawnSmallFollowsItsEditedVertices) {
    // A 200-vertex circle 80 units across, drawn at 20 units a pixel (4 pixels
    // across, so from a coarse copy) centred on column 100, row 75.
    CGisMap map;
    map.SetView(75 - 75 * 20, 100 - 100 * 20, 20, RECT{0, 0, 200, 150});
    CFeatureClass* ds = AddLayer(map, kShapePolygon, kFill, kLine);
    std::vector<GeoXY> circle;
    for (int k = 0; k < 200; ++k) circle.push_back({75 + 40 * std::cos(2 * M_PI * k / 200), 100 + 40 * std::sin(2 * M_PI * k / 200)});
    map.AddPolygonFeatures(circle, {});
    Canvas before;
    map.DrawLayers(before.dc);
    EXPECT_NE(before.At(100, 75), kWhite);
    EXPECT_EQ(before.At(100, 55), kWhite);
    EXPECT_EQ(before.At(100, 70), kWhite);  // nothing beyond a pixel of the ring's 4

    // Moved 400 units (20 pixels) up through the writable points.
    CGeoFeature* f = ds->LastFeature();
    auto* poly = static_cast<CGeoPolygon*>(f->GetGeometry());
    for (GeoXY& p : poly->GetPart(0)->Points()) p.x += 400;
    f->ComputeBox();
    ds->RecomputeExtent();
    Canvas after;
    map.DrawLayers(after.dc);
    EXPECT_EQ(after.At(100, 75), kWhite);
    EXPECT_NE(after.At(100, 55), kWhite);
}
