/*
 * Drives CGisMap without a window: view conversion, extents, adding features, projection for
 * display, picking and reset, and then the registry that keeps labels from overlapping. World X is
 * the northing and runs up the screen rows, world Y runs along the columns, so conversions swap
 * the axes. The calls that add features name no layer; in these tests they land in the layer
 * created last, so the order of AddLayer and the adding calls matters. One test needs the
 * GeodSolve tool, run through RunPeer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "PeerRun.h"
#include "gis/GisMap.h"
#include "gis/LabelRectRegistry.h"
#include "platform/base/MessageBox.h"

using namespace pelagor::gis;

namespace {

// The feature class is created first, because the layer only points to it through its info. The
// info moves into the layer and the layer into the list, and the returned class is a borrowed
// pointer that the caller must not free. The number given to the info is the list count plus 1,
// taken before the layer is added.
CFeatureClass* AddLayer(CGisMap& map, int shapeType) {
    CFeatureClass* ds = map.CreateLayer(L"\\layer.shp", shapeType);
    auto info = std::make_unique<CLayerInfo>(map.GetLayerList()->GetCount() + 1, ds->GetName());
    info->SetFeatureClass(ds);
    map.GetLayerList()->Add(std::make_unique<CMapLayer>(std::move(info)));
    return ds;
}

// The feature must exist, since it is used without a check; a geometry of another kind gives null.
const CGeoPoint* PointOf(CFeatureClass* ds, int id) {
    return dynamic_cast<const CGeoPoint*>(ds->GetFeature(id)->GetGeometry());
}

}  // namespace

TEST(GisMapView, ScreenAndWorldConversions) {
    CGisMap map;
    map.SetView(1000, 2000, 0.5, RECT{10, 20, 110, 220});
    double x = 1000, y = 2000;
    map.WorldToScreen(x, y);
    EXPECT_EQ(x, 10);   // left
    EXPECT_EQ(y, 220);  // bottom
    x = 10, y = 220;
    map.ScreenToWorld(x, y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 2000);
    // At 0.5 world units per pixel, X is 10 above the origin, which is 20 px up: row 220 - 20 =
    // 200. Y is 5 beyond it, which is 10 px right: column 10 + 10 = 20.
    x = 1010, y = 2005;  // 20 px up, 10 px right
    map.WorldToScreen(x, y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 200);

    map.SetView(0, 0, 1, RECT{0, 0, 100, 100});
    // For -2.7 the sum is -2.2, which is cut to -2; rounding to nearest would give -3. The input
    // is world Y, so the result is read from the first value, the column.
    struct Case {
        double worldY, column;
    } cases[] = {{-2.7, -2}, {2.5, 3}, {-0.5, 0}, {0.49, 0}};  // cut toward zero after adding 0.5
    for (const auto& c : cases) {
        double wx = 100, wy = c.worldY;
        map.WorldToScreen(wx, wy);
        EXPECT_EQ(wx, c.column) << c.worldY;
    }
    // A scale that is zero, negative or not finite resets the view as a whole: the origin of 5 is
    // dropped as well, not only the scale.
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        map.SetView(5, 5, bad, RECT{0, 0, 10, 10});
        EXPECT_EQ(map.GetScale(), 1.0);
        EXPECT_EQ(map.GetOriginX(), 0.0);
    }
}

TEST(GisMapView, DisplayScaleIsTheGreatCircleDistancePerPixel) {
    CGisMap map;
    map.SetView(30, 100, 0.01, RECT{0, 0, 480, 400});  // 96 px span 0.96 degrees of longitude
    const double kmPerPixel = map.GetDisplayScale(96);
    // Both ends lie on row 0, where the latitude is 30 + 400 * 0.01 = 34 degrees, so the scale has
    // to be measured along the top edge and not at the origin's latitude. ScreenToWorld gives
    // latitude first, which is also the order GeodSolve reads. The zero flattening makes it work
    // on a sphere.
    double x0 = 0, y0 = 0, x1 = 96, y1 = 0;
    map.ScreenToWorld(x0, y0);
    map.ScreenToWorld(x1, y1);
    std::ostringstream cmd;
    cmd.precision(15);
    cmd << "echo '" << x0 << " " << y0 << " " << x1 << " " << y1 << "' | GeodSolve -i -e 6378245 0 -p 9";
    std::istringstream out(gis_test::RunPeer(cmd.str()));
    double azi1, azi2, metres = NAN;
    out >> azi1 >> azi2 >> metres;
    EXPECT_NEAR(kmPerPixel * 96 * 1000, metres, 1e-3);  // pi is taken to 11 decimals
}

TEST(GisMap, FullExtentLeavesOutFlatLayers) {
    CGisMap map;
    double a = 7, b = 7, c = 7, d = 7;
    EXPECT_FALSE(map.GetFullExtent(a, b, c, d));
    CFeatureClass* pts = AddLayer(map, kShapePoint);
    map.AddPointFeatures(CGeoPoint(5, 5), {});
    // An extent without width or height counts as no extent, so the map still has none and the
    // outputs keep their 7s.
    pts->SetExtent(5, 5, 0, 0);
    EXPECT_FALSE(map.GetFullExtent(a, b, c, d));
    EXPECT_EQ(a, 7);
    AddLayer(map, kShapePolyline);
    map.AddLineFeatures({{1, 2}, {3, 8}}, {});
    AddLayer(map, kShapePolyline);
    map.AddLineFeatures({{-4, 0}, {2, 3}}, {});
    // The lines span X 1 to 3 and -4 to 2, and Y 2 to 8 and 0 to 3. The flat point layer at (5, 5)
    // would have pushed the X maximum to 5, so the 3 shows that it was left out.
    ASSERT_TRUE(map.GetFullExtent(a, b, c, d));
    EXPECT_EQ(a, -4);  // xmin
    EXPECT_EQ(b, 3);   // xmax
    EXPECT_EQ(c, 0);   // ymin
    EXPECT_EQ(d, 8);   // ymax
}

TEST(GisMap, AddingFeaturesNumbersThemAndFillsAttributes) {
    CGisMap map;
    CFeatureClass* ds = AddLayer(map, kShapePolygon);
    CFieldTable* t = ds->GetFieldTable();
    t->AddField("ID", "ID", kFieldInt, 20);
    t->AddField("H", "H", kFieldFloat, 20);
    t->AddField("Name", "Name", kFieldString, 100);
    t->AddField("Day", "Day", kFieldDate, 8);

    // Two points make no ring and are refused. Three are enough, and the ring is closed by adding
    // the first point again, which gives the count of 4 below.
    EXPECT_FALSE(map.AddPolygonFeatures({{0, 0}, {1, 1}}, {}));
    // Values are matched to fields by position and converted by field type. The fifth has no field
    // and is ignored.
    ASSERT_TRUE(map.AddPolygonFeatures({{0, 0}, {0, 4}, {3, 0}},
                                       {L"12", L"3.25", L"\u70B9\u4E00", L"20260101", L"surplus"}));
    CGeoFeature* f = ds->GetFeature(1);
    auto* ring = dynamic_cast<CGeoPolygon*>(f->GetGeometry())->GetPart(0);
    ASSERT_EQ(ring->GetCount(), 4);
    EXPECT_EQ(ring->Points()[3].x, 0);
    EXPECT_EQ(ring->Points()[3].y, 0);
    EXPECT_EQ(f->Box().width, 3);
    EXPECT_EQ(f->Box().height, 4);
    EXPECT_EQ(f->GetValue(0)->GetInt(), 12);
    EXPECT_EQ(f->GetValue(1)->GetDouble(), 3.25);
    EXPECT_EQ(f->GetValue(2)->ToText(), "\xB5\xE3\xD2\xBB");  // stored as code page 936
    EXPECT_TRUE(f->GetValue(3)->IsEmpty());                    // other types get no value

    // These four get ids 2 to 5. After 2 is removed the next feature must get 6: filling the gap,
    // or counting the features left, would give an id already used.
    for (int i = 0; i < 4; ++i) map.AddPolygonFeatures({{0, 0}, {0, 1}, {1, 0}}, {});
    ds->RemoveFeature(2);
    map.AddPolygonFeatures({{0, 0}, {0, 1}, {1, 0}}, {});
    EXPECT_EQ(ds->LastFeature()->GetId(), 6);  // highest + 1

    AddLayer(map, kShapePolyline);
    EXPECT_FALSE(map.AddLineFeatures({}, {}));
}

TEST(GisMap, GeographicLayersAreProjectedAndTheirBoxesRecomputed) {
    CGisMap map;
    map.SetDisplayProjectionParams(117 * 0.01745329251994278, 0, 0, 500000, 1, 0);
    CFeatureClass* geo = AddLayer(map, kShapePolygon);
    GeographicCSDef wgs;
    wgs.name = L"GCS_WGS_1984";
    geo->SetGeographicCS(wgs);
    // A triangle over the central meridian: its top vertex lies on the meridian,
    // where the northing is lower than at the old extent's corner (45, 120).
    map.AddPolygonFeatures({{40, 114}, {40, 120}, {45, 117}}, {});
    // Projection replaces the stored coordinates in place. The vertices read below are therefore
    // metres with the northing first, no longer latitude and longitude.
    map.ProjectLayerForDisplay(map.GetLayerList()->GetAt(0));
    const CMapCoordSys& cs = map.GetDisplayCoordSys();
    const ProjectedXY top = cs.Project(45, 117);
    const ProjectedXY corner = cs.Project(45, 120);
    const ProjectedXY left = cs.Project(40, 114);
    const CGeoFeature* f = geo->GetFeature(1);
    auto* ring = dynamic_cast<const CGeoPolygon*>(f->GetGeometry())->GetPart(0);
    EXPECT_EQ(ring->Points()[0].x, left.first);
    EXPECT_EQ(ring->Points()[0].y, left.second);
    // Guards the setup: if the corner were not higher than the top vertex, a box made by
    // projecting the old corners would pass unnoticed.
    ASSERT_LT(top.first, corner.first);
    EXPECT_DOUBLE_EQ(f->Box().x + f->Box().width, top.first);  // recomputed from the vertices
    EXPECT_DOUBLE_EQ(f->Box().x, left.first);
    double x, y, w, h;
    geo->GetExtent(x, y, w, h);
    EXPECT_EQ(x, f->Box().x);
    EXPECT_EQ(w, f->Box().width);

    // Without a definition: degrees only when the extent can be degrees.
    CFeatureClass* plain = AddLayer(map, kShapePoint);
    // Without a coordinate system the extent decides. Here 31 and 117.5 can be degrees, so the
    // point is projected; the extent is recomputed first so that it reflects the point.
    map.AddPointFeatures(CGeoPoint(31, 117.5), {});
    plain->RecomputeExtent();
    map.ProjectLayerForDisplay(map.GetLayerList()->GetAt(1));
    EXPECT_EQ(PointOf(plain, 1)->GetX(), cs.Project(31, 117.5).first);
    CFeatureClass* metres = AddLayer(map, kShapePoint);
    // Values in the millions cannot be degrees, so this layer must keep its coordinates.
    map.AddPointFeatures(CGeoPoint(3500000, 500000), {});
    map.AddPointFeatures(CGeoPoint(3500100, 500100), {});
    map.ProjectLayerForDisplay(map.GetLayerList()->GetAt(2));
    EXPECT_EQ(PointOf(metres, 1)->GetX(), 3500000);
    CFeatureClass* projected = AddLayer(map, kShapePoint);
    // These numbers could be degrees, but a projected definition outranks the guess from the
    // extent and the point stays as it is.
    projected->SetProjectedCS(ProjectedCSDef{});
    map.AddPointFeatures(CGeoPoint(31, 117.5), {});
    map.ProjectLayerForDisplay(map.GetLayerList()->GetAt(3));
    EXPECT_EQ(PointOf(projected, 1)->GetX(), 31);
}

TEST(GisMap, PickingIsCentredOnTheTapAndTheTopLayerWins) {
    CGisMap map;
    map.SetView(0, 0, 1, RECT{0, 0, 100, 100});
    CFeatureClass* lower = AddLayer(map, kShapePoint);
    // With this view the row is 100 - X and the column is Y, so the point (20, 20) is drawn at
    // column 20, row 80.
    map.AddPointFeatures(CGeoPoint(50, 50), {});  // X 50 (row 50), Y 50 (column 50)
    map.AddPointFeatures(CGeoPoint(20, 20), {});
    CFeatureClass* upper = AddLayer(map, kShapePoint);
    map.AddPointFeatures(CGeoPoint(50, 51), {});
    map.AddPointFeatures(CGeoPoint(500, 500), {});  // outside the view

    EXPECT_TRUE(map.SelectInRect(20, 80));  // the point at the tapped pixel
    EXPECT_EQ(map.GetSelectedFeatureClass(), lower);
    EXPECT_EQ(map.GetSelectedFeature()->GetId(), 2);
    // The probe reaches 3 px to each side and its edge does not count, so 3 px is a miss while 2
    // px in both directions still hits below. A miss also clears the earlier selection.
    EXPECT_FALSE(map.SelectInRect(23, 80));  // 3 px away: on the probe's edge
    EXPECT_FALSE(map.HasSelection());
    EXPECT_TRUE(map.SelectInRect(22, 78));
    // The upper point is drawn at column 51, one pixel from the tap, and wins although the lower
    // one lies exactly under it. Position in the layer list decides, not distance.
    EXPECT_TRUE(map.SelectInRect(50, 50));  // both layers hit: the later one wins
    EXPECT_EQ(map.GetSelectedFeatureClass(), upper);

    map.GetLayerList()->GetAt(1)->SetVisible(false);
    EXPECT_TRUE(map.SelectInRect(50, 50));
    EXPECT_EQ(map.GetSelectedFeatureClass(), lower);

    // At 10 units per pixel the tap at (50, 50) means world (500, 500), where the upper layer's
    // second point lies.
    map.SetView(0, 0, 10, RECT{0, 0, 100, 100});  // zoomed out: the far point is in view now
    map.GetLayerList()->GetAt(1)->SetVisible(true);
    EXPECT_TRUE(map.SelectInRect(50, 50));
    EXPECT_EQ(map.GetSelectedFeature()->GetId(), 2);
    map.ClearSelection();
    EXPECT_EQ(map.GetSelectedFeature(), nullptr);
}

TEST(GisMap, OutsideTheViewIsNeverPicked) {
    CGisMap map;
    map.SetView(0, 0, 1, RECT{0, 0, 100, 100});
    AddLayer(map, kShapePoint);
    // The point is drawn at column -1, only 1 px from the tap and so well within the probe's
    // reach. It must still be refused, because being inside the view is a separate condition.
    map.AddPointFeatures(CGeoPoint(50, -1), {});  // one pixel left of the client area
    EXPECT_FALSE(map.SelectInRect(0, 50));
}

TEST(GisMap, ResetKeepsTheDisplayCoordinateSystem) {
    CGisMap map;
    map.SetDisplayProjectionType(3);
    map.SetView(1, 2, 3, RECT{0, 0, 10, 10});
    AddLayer(map, kShapePoint);
    map.AddPointFeatures(CGeoPoint(1, 1), {});
    // Layers, feature classes and the view go, while the projection type set at the start stays.
    // The last pick must find nothing left over from the old layers.
    map.Reset();
    EXPECT_EQ(map.GetLayerList()->GetCount(), 0);
    EXPECT_EQ(map.GetRegistry()->GetCount(), 0);
    EXPECT_EQ(map.GetScale(), 1.0);
    EXPECT_EQ(map.GetDisplayCoordSys().GetType(), 3);
    EXPECT_FALSE(map.SelectInRect(1, 1));
}

TEST(GisLabelRectRegistry, TouchingCountsAsOverlap) {
    CLabelRectRegistry reg;
    EXPECT_TRUE(reg.Add(0, RECT{0, 0, 36, 13}));
    EXPECT_FALSE(reg.Add(1, RECT{5, 0, 41, 13}));   // 5 px apart, 3 characters each
    EXPECT_FALSE(reg.Add(1, RECT{36, 0, 72, 13}));  // shares an edge
    EXPECT_FALSE(reg.Add(1, RECT{36, 13, 40, 20})); // shares a corner
    // Key 1 was refused three times above and is accepted here, so a refused label must not leave
    // its key behind. One pixel of space, 37 against 36, is enough.
    EXPECT_TRUE(reg.Add(1, RECT{37, 0, 73, 13}));
    EXPECT_FALSE(reg.Add(1, RECT{200, 200, 210, 210}));  // key taken
    EXPECT_TRUE(reg.Contains(1));
    EXPECT_EQ(reg.Find(1).left, 37);
    EXPECT_EQ(reg.Find(9).right, 0);
    EXPECT_EQ(reg.First().left, 0);
    // Erases the label that First just returned, so the next First gives the one starting at 37.
    reg.EraseCurrent(true);
    EXPECT_EQ(reg.GetCount(), 1);
    EXPECT_EQ(reg.First().left, 37);
    EXPECT_EQ(reg.Next().right, 0);  // the end gives the empty rectangle
    reg.Clear();
    // This overlaps the label at 37 that was kept before, so it is accepted only if Clear empties
    // the stored areas as well as the keys.
    EXPECT_TRUE(reg.Add(5, RECT{0, 0, 36, 13}));
}

// Labels all over a map, off it and far off it, some wider than the screen, some
// erased: each is refused exactly when it touches one kept.
TEST(GisLabelRectRegistry, AgreesWithTestingEveryKeptLabel) {
    // The kept list is a plain model of the registry: every new label is tested against all kept
    // ones with closed borders, and the registry must give the same answer.
    CLabelRectRegistry reg;
    std::vector<RECT> kept;
    const auto touches = [&](const RECT& q) {
        for (const RECT& r : kept)
            if (std::max(r.left, q.left) <= std::min(r.right, q.right) &&
                std::max(r.top, q.top) <= std::min(r.bottom, q.bottom))
                return true;
        return false;
    };
    // The fixed seed repeats the same labels on every run, so a failing key can be looked at
    // again.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pos(-700, 1200), len(1, 12), far(0, 19);
    for (int key = 0; key < 3000; ++key) {
        // Each call to far is a separate draw, so about one label in twenty lies far to the right
        // and about one in twenty far above. Even the widest label at 2^30 - 100 ends well below
        // 2^31, so the right edge cannot overflow.
        const LONG x = far(rng) == 0 ? (1 << 30) - 100 : pos(rng), y = far(rng) == 1 ? -(1 << 30) : pos(rng);
        const LONG w = far(rng) == 2 ? 9000 : 12 * len(rng);
        const RECT q{x, y, x + w, y + 13};
        const bool expected = !touches(q);
        // Stops at the first difference, because afterwards the model and the registry would hold
        // different labels and later answers would mean nothing.
        ASSERT_EQ(reg.Add(key, q), expected) << key;
        if (expected) kept.push_back(q);
        if (key % 500 == 499) {  // the older half go
            for (int n = reg.GetCount() / 2; n > 0; --n) {
                // First is called before every erase, so the label at the front goes each time.
                reg.First();
                reg.EraseCurrent(true);
            }
            kept.clear();
            // The model is rebuilt from the registry itself. A rectangle with left and right both
            // 0 marks the end, and no label can look like that because each is at least 12 wide.
            // The count check then shows that the walk reached all of them.
            for (RECT r = reg.First(); r.right != 0 || r.left != 0; r = reg.Next()) kept.push_back(r);
            ASSERT_EQ(static_cast<int>(kept.size()), reg.GetCount());
        }
    }
}
