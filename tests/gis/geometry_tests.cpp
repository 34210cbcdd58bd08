/*
 * Checks the in-memory geometry classes on small hand-made shapes: point lists, parts with their
 * stored total, feature boxes, ownership and hit tests. Two helpers build a one-feature shape in a
 * fixed order: fill the parts, hand the geometry to the feature, then compute the box from it. The
 * expected values are worked out by hand, so a changed rule about borders, short parts or ring
 * closure shows up as a failed number.
 */
#include <gtest/gtest.h>

#include "gis/GeoFeature.h"

using namespace pelagor::gis;

namespace {

// AddPart returns the index that GetPart takes, so each ring is written into the part just made.
// The recount follows because filling a part directly does not update the stored total, and
// ComputeBox has to come after SetGeometry because it reads the feature's own geometry.
std::unique_ptr<CGeoFeature> Polygon(std::vector<std::vector<GeoXY>> rings) {
    auto f = std::make_unique<CGeoFeature>(1, kShapePolygon, nullptr);
    auto g = std::make_unique<CGeoPolygon>();
    for (auto& r : rings) g->GetPart(g->AddPart())->Points() = r;
    g->RecountPoints();
    f->SetGeometry(std::move(g));
    f->ComputeBox();
    return f;
}

// Unlike the polygon helper this does not recount, so use it for boxes and hit tests and not for
// point totals.
std::unique_ptr<CGeoFeature> Line(std::vector<std::vector<GeoXY>> parts) {
    auto f = std::make_unique<CGeoFeature>(1, kShapePolyline, nullptr);
    auto g = std::make_unique<CGeoPolyline>();
    for (auto& p : parts) g->GetPart(g->AddPart())->Points() = p;
    f->SetGeometry(std::move(g));
    f->ComputeBox();
    return f;
}

}  // namespace

// A failed read returns false and also overwrites both outputs with 0, so the starting 9s must be
// gone. Writing or removing at a bad index is silently ignored and the count stays 2.
TEST(GisGeoGeometry, PointListAccessorsRefuseOutOfRange) {
    CGeoPointList list;
    EXPECT_EQ(list.AddPointXY(1, 2), 0);
    EXPECT_EQ(list.AddPointXY(3, 4), 1);
    double x = 9, y = 9;
    EXPECT_FALSE(list.GetPointXY(2, x, y));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    list.SetPointXY(-1, 7, 7);
    list.RemovePoint(5);
    EXPECT_EQ(list.GetCount(), 2);
    CGeoPoint p;
    ASSERT_TRUE(list.GetPoint(1, p));
    EXPECT_EQ(p.GetX(), 3);
    EXPECT_EQ(p.GetY(), 4);
}

TEST(GisGeoGeometry, PartsAndStoredTotal) {
    CGeoPolyline line;
    line.SetPartCount(5);
    EXPECT_EQ(line.GetPart(5), nullptr);
    EXPECT_NE(line.GetPart(4), nullptr);
    line.GetPart(0)->AddPointXY(0, 0);
    line.GetPart(0)->AddPointXY(1, 1);
    line.GetPart(1)->AddPointXY(2, 2);
    EXPECT_EQ(line.GetPointCount(), 0);  // the builder sets the total
    line.RecountPoints();
    EXPECT_EQ(line.GetPointCount(), 3);
    // Removing a part takes its own points off the stored total without a recount: 3 - 2 leaves 1,
    // and four of the five parts remain.
    line.RemovePart(0);
    EXPECT_EQ(line.GetPointCount(), 1);
    EXPECT_EQ(line.GetPartCount(), 4);
}

TEST(GisGeoFeature, BoxSkipsShortPartsAndRingClosure) {
    auto line = Line({{{0, 0}, {2, 5}}, {{100, 100}}});  // a one-point part counts for nothing
    EXPECT_EQ(line->Box().x, 0);
    EXPECT_EQ(line->Box().width, 2);
    EXPECT_EQ(line->Box().height, 5);

    // The closing vertex of a ring is skipped: a wrong closure does not widen the box.
    auto poly = Polygon({{{0, 0}, {0, 4}, {3, 4}, {50, 50}}});
    // Dropping the last vertex (50, 50) leaves x from 0 to 3 and y from 0 to 4.
    EXPECT_EQ(poly->Box().width, 3);
    EXPECT_EQ(poly->Box().height, 4);

    // The only part has one point, so there is nothing to measure, and ComputeBox must leave the
    // box set by hand as it was.
    auto untouched = Line({{{1, 1}}});
    untouched->SetBox(7, 8, 9, 10);
    untouched->ComputeBox();
    EXPECT_EQ(untouched->Box().x, 7);
}

TEST(GisGeoFeature, SetGeometryOwnsAndReplaces) {
    CGeoFeature f(1, kShapePoint, nullptr);
    f.SetGeometry(std::make_unique<CGeoPoint>(1, 2));
    CGeoGeometry* first = f.GetGeometry();
    // This wraps a pointer the feature already owns. SetGeometry has to notice that the address is
    // the same; freeing the old object first would leave the feature holding a dead one.
    f.SetGeometry(std::unique_ptr<CGeoGeometry>(first));  // the same object again stays
    EXPECT_EQ(f.GetGeometry(), first);
    f.SetGeometry(std::make_unique<CGeoPoint>(3, 4));  // the old one is freed (ASan checks)
    EXPECT_EQ(static_cast<CGeoPoint*>(f.GetGeometry())->GetX(), 3);
}

TEST(GisGeoFeature, RectangleHitTests) {
    CGeoFeature point(1, kShapePoint, nullptr);
    point.SetGeometry(std::make_unique<CGeoPoint>(10, 10));
    point.ComputeBox();

    auto multi = std::make_unique<CGeoFeature>(2, kShapeMultiPoint, nullptr);
    auto list = std::make_unique<CGeoPointList>();
    list->AddPointXY(50, 50);
    list->AddPointXY(10.5, 10.5);
    // No ComputeBox is called for this feature, so its hit has to come from the points themselves.
    multi->SetGeometry(std::move(list));

    auto line = Line({{{0, 0}, {20, 20}}});  // passes through (10,10)
    auto bigRing = Polygon({{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}});
    auto ringWithHole =
        Polygon({{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}, {{40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}}});

    // The probe is given as corner and size, and its border does not count for points: x = 10 is a
    // miss for a probe from 10 to 12. The line passes beside the probe from (12, 2) to (14, 4)
    // because at x = 12 it is already at y = 12.
    struct Case {
        const char* what;
        const CGeoFeature* f;
        double x, y, w, h;
        bool hit;
    } cases[] = {
        {"point inside", &point, 9, 9, 2, 2, true},
        {"point on the border", &point, 10, 9, 2, 2, false},
        {"point on the corner", &point, 8, 8, 2, 2, false},
        {"one of the list's points inside", multi.get(), 10, 10, 1, 1, true},
        {"no list point inside", multi.get(), 20, 20, 1, 1, false},
        {"segment crosses without a vertex inside", line.get(), 9, 9, 2, 2, true},
        {"segment passes beside", line.get(), 12, 2, 2, 2, false},
        {"ring encloses the probe", bigRing.get(), 49, 49, 2, 2, true},
        {"probe outside the ring", bigRing.get(), 149, 49, 2, 2, false},
        // Crossings add up across rings: a tap inside the hole still picks.
        {"probe inside the hole", ringWithHole.get(), 49, 49, 2, 2, true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.f->IntersectsRect(c.x, c.y, c.w, c.h), c.hit) << c.what;
}

// The rectangle is the square from 0 to 10 on both axes. The third segment follows x + y = 7 and
// enters at (0, 7) with both ends outside. The fourth follows x + y = 25 and misses the corner
// (10, 10), whose sum is 20, although its ends lie on different sides, so comparing the ends alone
// cannot settle it.
TEST(GisGeoFeature, ClippingTestTable) {
    struct Case {
        double x1, y1, x2, y2;
        bool crosses;
    } cases[] = {
        {-5, 5, 15, 5, true},    // straight through
        {-5, -5, -1, 20, false}, // wholly left
        {-5, 12, 12, -5, true},  // cuts a corner region
        {5, 20, 20, 5, false},   // passes beyond the corner
        {5, 5, 6, 6, true},      // inside
    };
    for (const auto& c : cases)
        EXPECT_EQ(SegmentCrossesRect(c.x1, c.y1, c.x2, c.y2, 0, 0, 10, 10), c.crosses)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}
