/*
 * Checks how feature classes, their registry and the layer list behave when features and layers
 * are added, removed, reordered and queried. A registry creates each feature class and hands back
 * a plain pointer that the tests never free, while features and layers are passed in as
 * unique_ptr. Features carry a box set by hand, and the extent and the spatial index are tested
 * through those boxes. Two tests compare a quicker path with a slow one: extending an extent
 * against recomputing it, and an index query against a scan of the features. Random data comes
 * from std::rand with a fixed seed, so runs repeat.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gis/FeatureClass.h"
#include "gis/Layer.h"
#include "platform/base/WinTypes.h"

using namespace pelagor::gis;

namespace {
// The box has no size and is set explicitly next to the geometry, because the extent checks below
// are worked out from boxes. The id also decides the feature's place in a walk.
std::unique_ptr<CGeoFeature> PointFeature(int id, double x, double y, const CFieldTable* t = nullptr) {
    auto f = std::make_unique<CGeoFeature>(id, kShapePoint, t);
    f->SetGeometry(std::make_unique<CGeoPoint>(x, y));
    f->SetBox(x, y, 0, 0);
    return f;
}
}  // namespace

// A new class starts with the whole world in degrees as its extent, and a union that is zero in
// all four values does not replace it.
TEST(GisFeatureClass, ExtentDefaultsAndRecompute) {
    CFeatureClassRegistry reg;
    CFeatureClass* ds = reg.Create(reg.NextId(), kGeoPoint, "pts");
    double x, y, w, h;
    ds->GetExtent(x, y, w, h);
    EXPECT_EQ(x, -180);
    EXPECT_EQ(y, -90);
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 180);

    ds->AddFeature(PointFeature(1, 0, 0));
    ds->RecomputeExtent();  // union (0,0,0,0) leaves the extent
    ds->GetExtent(x, y, w, h);
    EXPECT_EQ(w, 360);

    // The points (0, 0) and (5, -3) span x 0 to 5 and y -3 to 0, so the extent becomes corner (0,
    // -3), width 5, height 3. The default plays no part in that union.
    ds->AddFeature(PointFeature(2, 5, -3));
    ds->RecomputeExtent();
    ds->GetExtent(x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -3);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
}

TEST(GisFeatureClass, DuplicateIdKeepsTheFirstAndWalksInIdOrder) {
    CFeatureClassRegistry reg;
    CFeatureClass* ds = reg.Create(1, kGeoPoint, "pts");
    EXPECT_EQ(ds->LastFeature(), nullptr);
    EXPECT_TRUE(ds->AddFeature(PointFeature(7, 1, 1)));
    EXPECT_FALSE(ds->AddFeature(PointFeature(7, 2, 2)));  // freed, not leaked (ASan)
    EXPECT_TRUE(ds->AddFeature(PointFeature(3, 3, 3)));
    EXPECT_EQ(ds->GetFeature(7)->Box().x, 1);
    EXPECT_EQ(ds->LastFeature()->GetId(), 7);
    std::vector<int> ids;
    for (CGeoFeature* f = ds->First(); f; f = ds->Next()) ids.push_back(f->GetId());
    EXPECT_EQ(ids, (std::vector<int>{3, 7}));
    ds->RemoveFeature(3);
    // Removing an id that is not held changes nothing: only feature 7 remains.
    ds->RemoveFeature(99);
    EXPECT_EQ(ds->GetFeatureCount(), 1);

    // Ids out of order find their places; the walk's cursor stays on its
    // feature while others come and go before it.
    for (int id : {20, 10, 15, 1}) EXPECT_TRUE(ds->AddFeature(PointFeature(id, id, 0)));
    // The ids are now 1, 7, 10, 15, 20 and the walk stops at 7. Removing 1 and inserting 2 both
    // shift the features behind the cursor, yet the next step must still give 10.
    EXPECT_EQ(ds->First()->GetId(), 1);
    EXPECT_EQ(ds->Next()->GetId(), 7);
    ds->RemoveFeature(1);
    EXPECT_TRUE(ds->AddFeature(PointFeature(2, 2, 0)));
    ids.clear();
    for (CGeoFeature* f = ds->Next(); f; f = ds->Next()) ids.push_back(f->GetId());
    EXPECT_EQ(ids, (std::vector<int>{10, 15, 20}));
    // The others were added with x equal to their id; 7 still has x = 1 from its first, accepted
    // add.
    for (int id : {2, 7, 10, 15, 20}) EXPECT_EQ(ds->GetFeature(id)->Box().x, id == 7 ? 1 : id);
    EXPECT_EQ(ds->GetFeature(1), nullptr);
    EXPECT_EQ(ds->LastFeature()->GetId(), 20);
}

TEST(GisFeatureClass, CoordinateSystemFlagsAndLongNames) {
    CFeatureClassRegistry reg;
    CFeatureClass* ds = reg.Create(1, kGeoPolygon, std::string(300, 'n'));
    EXPECT_EQ(ds->GetName().size(), 250u);
    GeographicCSDef g;
    g.name = L"GCS_WGS_1984";
    ds->SetGeographicCS(g);
    EXPECT_TRUE(ds->HasGeographicCS());
    ProjectedCSDef p;
    p.name = L"UTM";
    // Setting the projected system switches the geographic flag off without erasing the
    // definition.
    ds->SetProjectedCS(p);
    EXPECT_TRUE(ds->HasProjectedCS());
    EXPECT_FALSE(ds->HasGeographicCS());
    EXPECT_EQ(ds->GetGeographicCS().name, L"GCS_WGS_1984");  // still stored
}

TEST(GisFeatureClassRegistry, IdsRunFromOneAndAreNeverReplaced) {
    CFeatureClassRegistry reg;
    EXPECT_EQ(reg.NextId(), 1);
    // Asking for the next id does not use it up: it stays 1 until a class is created under it.
    CFeatureClass* a = reg.Create(reg.NextId(), kGeoPoint, "a");
    EXPECT_EQ(reg.NextId(), 2);
    EXPECT_EQ(reg.Create(1, kGeoPoint, "again"), nullptr);
    EXPECT_EQ(reg.Find(1), a);
    EXPECT_EQ(reg.Find(2), nullptr);
}

TEST(GisLayers, DefaultsNamesAndRandomColours) {
    std::srand(1234);
    CLayerInfo a(1, "a"), b(2, "b");
    for (const CLayerInfo* info : {&a, &b}) {
        EXPECT_GE(GetRValue(info->fillColor), 100);
        EXPECT_LE(GetRValue(info->fillColor), 227);
        EXPECT_GE(GetGValue(info->fillColor), 128);
        EXPECT_GE(GetBValue(info->fillColor), 128);
        EXPECT_EQ(info->lineColor, 0xC0C0C0u);
        EXPECT_EQ(info->labelFieldIndex, -1);
    }
    // The fill colour is drawn when the layer info is constructed, so the first one made after
    // reseeding repeats the colour of a.
    std::srand(1234);
    CLayerInfo again(3, "c");
    EXPECT_EQ(again.fillColor, a.fillColor);  // the seam is seedable
    EXPECT_NE(a.fillColor, b.fillColor);

    // An empty name is refused and the old one stays, whereas a too long name is accepted and cut
    // to 250 bytes.
    EXPECT_FALSE(a.SetName(std::string()));
    EXPECT_EQ(a.GetNamePtr(), "a");
    EXPECT_TRUE(a.SetName(std::string(252, 'x')));
    EXPECT_EQ(a.GetNamePtr().size(), 250u);
}

TEST(GisLayers, ListOrderAndCurrent) {
    CLayerList list;
    for (int id = 1; id <= 3; ++id) {
        list.Add(std::make_unique<CMapLayer>(std::make_unique<CLayerInfo>(id, "L" + std::to_string(id))));
        EXPECT_EQ(list.GetCurrentIndex(), id - 1);
    }
    auto ids = [&] {
        std::vector<int> v;
        for (int i = 0; i < list.GetCount(); ++i) v.push_back(list.GetAt(i)->GetLayerInfo()->GetId());
        return v;
    };
    // The argument is an index, not an id: index 2 holds layer 3, which moves to index 0.
    list.MoveToFront(2);
    EXPECT_EQ(ids(), (std::vector<int>{3, 1, 2}));
    list.SwapWithLast(0);
    EXPECT_EQ(ids(), (std::vector<int>{2, 1, 3}));
    list.MoveLayerToFront(list.FindById(3));
    EXPECT_EQ(ids(), (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(list.SetCurrentNameText(""));
    // Index 1 is layer 2. Removing the current layer moves the current index down to 0.
    list.SetCurrent(1);
    list.Remove(1);
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    EXPECT_EQ(ids(), (std::vector<int>{3, 1}));
    EXPECT_EQ(list.FindById(2), nullptr);
}

TEST(GisFeatureClass, ExtendingTheExtentMatchesAFullRecompute) {
    CFeatureClassRegistry reg;
    CFeatureClass* grown = reg.Create(1, kGeoPoint, "a");
    CFeatureClass* full = reg.Create(2, kGeoPoint, "b");
    // The repeated origin keeps the union at zero for two rounds, so both classes must still
    // report the default. The third point then gives (0, -2, 3, 2), which growing the default
    // extent could not produce.
    const double pts[][2] = {{0, 0}, {0, 0}, {3, -2}, {-1, 5}, {2, 2}};
    for (int i = 0; i < 5; ++i) {
        grown->AddFeature(PointFeature(i + 1, pts[i][0], pts[i][1]));
        grown->ExtendExtent(grown->GetFeature(i + 1)->Box());
        full->AddFeature(PointFeature(i + 1, pts[i][0], pts[i][1]));
        full->RecomputeExtent();
        double a[4], b[4];
        grown->GetExtent(a[0], a[1], a[2], a[3]);
        full->GetExtent(b[0], b[1], b[2], b[3]);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(a[k], b[k]) << "after feature " << i + 1;
    }
    // The earlier points span x -1 to 3, hence x = -1 and width 4 below. Growing the set extent
    // instead would give x = 1 and width 100.
    grown->SetExtent(100, 100, 1, 1);  // a set extent is replaced by the union, as a recompute would
    grown->AddFeature(PointFeature(9, 1, 1));
    grown->ExtendExtent(grown->GetFeature(9)->Box());
    double x, y, w, h;
    grown->GetExtent(x, y, w, h);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(w, 4);
}

TEST(GisFeatureClass, IndexFindsEveryFeatureMeetingABoxInIdOrder) {
    CFeatureClassRegistry reg;
    CFeatureClass* ds = reg.Create(1, kGeoPolyline, "l");
    std::srand(7);
    auto rnd = [](double span) { return span * std::rand() / RAND_MAX; };
    for (int id = 1; id <= 3000; ++id) {
        auto f = std::make_unique<CGeoFeature>(id, kShapePolyline, nullptr);
        // Mostly small boxes, a few huge ones and one that is not finite.
        const double w = id % 97 == 0 ? 5000 : rnd(20);
        f->SetBox(rnd(1000) - 500, rnd(1000) - 500, w, rnd(20));
        // Comparisons with NaN are false, so the scan below never expects this feature; it is
        // there to show that the index copes with such a box.
        if (id == 1500) f->SetBox(NAN, 0, 1, 1);
        ds->AddFeature(std::move(f));
    }
    std::vector<CGeoFeature*> near;
    for (int q = 0; q < 200; ++q) {
        // Every fourth box covers much of the data: many hits take another path.
        const double side = q % 4 == 0 ? 900 : 100;
        // Corners run from -600 to 600, past the -500 to 500 of the features' corners, so some
        // queries fall at or beyond the edge of the data.
        const GeoBox box{rnd(1200) - 600, rnd(1200) - 600, rnd(side), rnd(side)};
        ds->FeaturesNear(box, near);
        // In id order, each once.
        ASSERT_TRUE(std::adjacent_find(near.begin(), near.end(),
                                       [](auto* a, auto* b) { return a->GetId() >= b->GetId(); }) == near.end());
        // The scan demands that no meeting feature is missed, with touching edges counted as
        // meeting. Extra features in the result are tolerated, so callers cannot take it as an
        // exact test.
        for (const auto& [id, f] : ds->Features()) {
            const GeoBox& b = f->Box();
            const bool meets = b.x <= box.x + box.width && box.x <= b.x + b.width && b.y <= box.y + box.height &&
                               box.y <= b.y + b.height;
            if (meets) {
                EXPECT_NE(std::find(near.begin(), near.end(), f.get()), near.end()) << "feature " << id;
            }
        }
    }
    // Moving a box and saying so is seen by the next query.
    ds->GetFeature(1)->SetBox(10000, 10000, 1, 1);
    ds->InvalidateIndex();
    ds->FeaturesNear(GeoBox{9999, 9999, 3, 3}, near);
    EXPECT_NE(std::find(near.begin(), near.end(), ds->GetFeature(1)), near.end());
}
