// The stored features' labels on the map: each boxed to its text in the font it
// is drawn in, every word of it shown, the rows of a feature one under another,
// no shape drawn over a label and no label over another; and a point's cross by
// the picture's edges.
#include <gtest/gtest.h>

#include "datastore/DataFileStore.h"
#include "mapview/engine/Graph.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "tests/mapview/MapTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr COLORREF kSurfaceLabel = RGB(222, 88, 50), kPointLabel = RGB(0, 0, 255);

class FeatureLabelTest : public MapDeviceRoot {
protected:
    void SetUp() override
    {
        MapDeviceRoot::SetUp();
        // 0.1 m a pixel; north 0 at the bottom of a 480 x 400 picture, east 0 at its left.
        par.SetClientRect(0, 0, 480, 400);
        par.SetScale(0.1);
        par.SetStartCor(0, 0, 0);
        graph.SetGraphPar(&par);
        dc = CreateCompatibleDC(0);
        bitmap = CreateBitmapFromSurface(Surface(480, 400));
        DcFromHandle(dc)->SelectObject(bitmap);
        RECT all{0, 0, 480, 400};
        D().FillSolidRect(&all, RGB(255, 255, 255));
    }
    void TearDown() override
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
        MapDeviceRoot::TearDown();
    }
    DC& D() { return *DcFromHandle(dc); }
    const Surface& Picture() { return *BitmapSurface(bitmap); }

    CFeature* Add(const wchar_t* name, FeatureForm form, std::vector<std::pair<double, double>> corners)
    {
        FeatureAttributes a;
        a.name = name;
        a.form = form;
        EXPECT_TRUE(store.CreateFeature(a, &graph));
        for (const auto& [north, east] : corners) {
            SolutionRecord v;
            v.north = north;
            v.east = east;
            store.CurrentFeature()->PutVertex(v, true);
        }
        CFeature* f = store.CurrentFeature();
        store.EndCurrentFeature();
        return f;
    }
    // The labels a feature places first in an empty picture, with their texts.
    std::vector<RECT> BoxesOf(CFeature& f)
    {
        std::vector<RECT> placed;
        HDC scratch = CreateCompatibleDC(0);
        HBITMAP b = CreateBitmapFromSurface(Surface(480, 400));
        DcFromHandle(scratch)->SelectObject(b);
        f.DrawLabels(*DcFromHandle(scratch), placed);
        DeleteDC(scratch);
        DeleteObject(b);
        return placed;
    }
    // Whether every pixel of `text`, drawn alone in the 28-pixel label font from the box's corner, has the
    // label's colour in the picture.
    ::testing::AssertionResult ShownWhole(const std::wstring& text, const RECT& box, COLORREF color)
    {
        const int w = box.right - box.left, h = box.bottom - box.top;
        HDC scratch = CreateCompatibleDC(0);
        HBITMAP b = CreateBitmapFromSurface(Surface(w + 40, h + 40));
        DC& s = *DcFromHandle(scratch);
        s.SelectObject(b);
        HFONT font = CreateFont(28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        s.SelectObject(font);
        RECT all{0, 0, w + 40, h + 40};
        s.FillSolidRect(&all, RGB(255, 255, 255));
        s.SetBkMode(TRANSPARENT);
        s.SetTextColor(RGB(0, 0, 0));
        s.TextOut(20, 20, text.c_str(), static_cast<int>(text.size()));
        const auto alone = BitmapSurface(b);
        const uint32_t want = PixelFromColor(color);
        int ink = 0, missing = 0;
        for (int y = 0; y < h + 40; ++y)
            for (int x = 0; x < w + 40; ++x)
                if ((alone->At(x, y) & 0xFFFFFF) == 0) {
                    ++ink;
                    const int px = box.left - 20 + x, py = box.top - 20 + y;
                    missing += px < 0 || py < 0 || px >= 480 || py >= 400 || (Picture().At(px, py) & 0xFFFFFF) != want;
                }
        DeleteDC(scratch);
        DeleteObject(b);
        DeleteObject(font);
        if (ink < 20)
            return ::testing::AssertionFailure() << "\"" << WideToUtf8(text) << "\" has no ink";
        if (missing)
            return ::testing::AssertionFailure() << missing << " of " << ink << " pixels of \"" << WideToUtf8(text)
                                                 << "\" are not shown";
        return ::testing::AssertionSuccess();
    }
    static bool Meet(const RECT& a, const RECT& b)
    {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }

    GraphPar par;
    CGraph graph;
    CDataFileStore store;
    HDC dc = 0;
    HBITMAP bitmap = 0;
};

TEST_F(FeatureLabelTest, SurfaceLabelsStandWholeOneUnderAnotherAndAboveTheShapesDrawnAfter)
{
    // A 20 m square whose labels start at its first corner, and a field drawn after it over that corner.
    CFeature* square = Add(L"Field", kFormSurface, {{10, 10}, {10, 30}, {30, 30}, {30, 10}});
    Add(L"Next", kFormSurface, {{5, 12}, {5, 40}, {14, 40}, {14, 12}});
    store.DrawFeatures(D(), ElementFilterPar{});
    const std::vector<RECT> boxes = BoxesOf(*square);
    ASSERT_EQ(boxes.size(), 3u);
    // The first corner is at (100, 300); the name keeps its corner 4 right of it and 8 above.
    EXPECT_EQ(boxes[0].left, 104);
    EXPECT_EQ(boxes[0].top, 292);
    for (size_t i = 1; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].left, 104);
        EXPECT_GE(boxes[i].top, boxes[i - 1].bottom) << i;
    }
    const std::wstring texts[] = {L"Field", FormatW(L"%s:80.00m", LoadStringW(474).c_str()),
                                  FormatW(L"%s:400.00m2", LoadStringW(475).c_str())};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(ShownWhole(texts[i], boxes[i], kSurfaceLabel));
}

TEST_F(FeatureLabelTest, ALabelThatWouldMeetAnotherMovesRoundItsPointOrStaysOut)
{
    // Seven points on one spot: the names take the six places round it in turn, the seventh finds none.
    std::vector<CFeature*> points;
    for (const wchar_t* name : {L"P1", L"P2", L"P3", L"P4", L"P5", L"P6", L"P7"})
        points.push_back(Add(name, kFormPoint, {{20, 20}}));
    std::vector<RECT> placed;
    for (CFeature* p : points) p->DrawShape(D(), true);
    for (size_t i = 0; i < 6; ++i) {
        points[i]->DrawLabels(D(), placed);
        ASSERT_EQ(placed.size(), i + 1);
    }
    const std::vector<uint32_t> before(Picture().Data(), Picture().Data() + 480 * 400);
    points[6]->DrawLabels(D(), placed);
    EXPECT_EQ(placed.size(), 6u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Picture().Data())) << "P7 was written over another";
    // The mark is at (200, 200): the first name right of it as laid out, the second on its left.
    EXPECT_EQ(placed[0].left, 206);
    EXPECT_EQ(placed[1].right, 194);
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(ShownWhole(L"P" + std::to_wstring(i + 1), placed[i], kPointLabel)) << i;
        for (size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(Meet(placed[i], placed[j])) << i << " " << j;
    }
}

// A line starting beside a point near the view's left edge: its labels would meet the point's, and
// mirrored to the left they would run off the view; they go where they stand whole, name and length.
TEST_F(FeatureLabelTest, ALineBesideAPointByTheEdgeKeepsItsNameAndLengthWholeInTheView)
{
    Add(L"P1", kFormPoint, {{20, 2}});
    Add(L"L1", kFormLine, {{20, 3}, {22, 15}});
    std::vector<RECT> placed;
    store.DrawFeatures(D(), ElementFilterPar{});
    ASSERT_EQ(store.GetFeatureCount(), 2);
    for (int i = 0; i < 2; ++i) store.GetFeature(i)->DrawLabels(D(), placed);
    ASSERT_EQ(placed.size(), 3u);
    const std::wstring texts[] = {L"P1", L"L1", FormatW(L"%s:%.2fm", LoadStringW(474).c_str(), std::hypot(2.0, 12.0))};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GE(placed[i].left, 0) << i;
        EXPECT_TRUE(ShownWhole(texts[i], placed[i], i ? D().GetTextColor() : kPointLabel)) << i;
    }
}

// A surface's three rows round a first corner at each edge and corner of the view: every row whole in it.
TEST_F(FeatureLabelTest, ASurfaceAtTheViewsEdgesShowsEveryRowWholeInside)
{
    const struct {
        const char* where;
        POINT corner;
    } cases[] = {{"top left", {0, 0}},       {"top right", {479, 0}},    {"bottom left", {0, 399}},
                 {"bottom right", {479, 399}}, {"left", {2, 200}},         {"right", {478, 200}},
                 {"top", {240, 2}},            {"bottom", {240, 398}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        RECT all{0, 0, 480, 400};
        D().FillSolidRect(&all, RGB(255, 255, 255));
        auto world = [](int x, int y) { return std::pair<double, double>{(400 - y) * 0.1, x * 0.1}; };
        CFeature* f = Add(L"Pond", kFormSurface, {world(c.corner.x, c.corner.y), world(240, 200), world(250, 220)});
        double length = 0, area = 0;
        ASSERT_TRUE(f->Length(length) && f->Area(area));
        f->DrawShape(D(), true);
        std::vector<RECT> placed;
        f->DrawLabels(D(), placed);
        ASSERT_EQ(placed.size(), 3u);
        const std::wstring texts[] = {L"Pond", FormatW(L"%s:%.2fm", LoadStringW(474).c_str(), length),
                                      FormatW(L"%s:%.2fm2", LoadStringW(475).c_str(), area)};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(placed[i].left >= 0 && placed[i].top >= 0 && placed[i].right <= 480 && placed[i].bottom <= 400)
                << i;
            EXPECT_TRUE(ShownWhole(texts[i], placed[i], kSurfaceLabel)) << i;
        }
    }
}

// A point just past an edge of the picture still shows the part of its cross that lies inside; one far
// off draws nothing. (The picture skips points whose cross is wholly outside.)
TEST_F(FeatureLabelTest, APointJustPastAnEdgeShowsThePartOfItsCrossInside)
{
    const uint32_t blue = PixelFromColor(RGB(0, 0, 255)) & 0xFFFFFF;
    // Points about 2 pixels past each edge (0.1 m a pixel); the cross reaches 3 pixels out.
    std::vector<POINT> centres;
    const std::vector<std::pair<double, double>> places = {{20, -0.2}, {20, 48.1}, {40.2, 24}, {-0.1, 24}};
    for (const auto& [north, east] : places) {
        Add(L"", kFormPoint, {{north, east}});
        POINT c{};
        par.WorldToScreen(north, east, c.x, c.y);
        EXPECT_TRUE(c.x < 0 || c.x >= 480 || c.y < 0 || c.y >= 400) << c.x << "," << c.y << " is inside";
        centres.push_back(c);
    }
    Add(L"", kFormPoint, {{-100, -100}});
    store.DrawFeatures(D(), ElementFilterPar{});
    int outside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 480; ++x) {
            if ((Picture().At(x, y) & 0xFFFFFF) != blue) continue;
            const bool nearOne = std::any_of(centres.begin(), centres.end(), [&](const POINT& c) {
                return std::abs(x - c.x) <= 3 && std::abs(y - c.y) <= 3;
            });
            outside += !nearOne;
        }
    EXPECT_EQ(outside, 0) << "blue pixels away from every cross";
    for (const POINT c : centres) {
        int shown = 0;
        for (int y = std::max(0, int(c.y) - 3); y <= std::min(399, int(c.y) + 3); ++y)
            for (int x = std::max(0, int(c.x) - 3); x <= std::min(479, int(c.x) + 3); ++x)
                shown += (Picture().At(x, y) & 0xFFFFFF) == blue;
        EXPECT_GE(shown, 2) << "the cross at " << c.x << "," << c.y << " shows nothing inside";
    }
}

// A line whose first vertex is off the view: its labels would stand by nothing shown, so none is drawn.
TEST_F(FeatureLabelTest, ALineStartingOutOfViewDrawsNoLabels)
{
    CFeature* line = Add(L"Ditch", kFormLine, {{20, -5}, {22, 15}});
    line->DrawShape(D(), true);
    std::vector<RECT> placed;
    line->DrawLabels(D(), placed);
    EXPECT_TRUE(placed.empty());
    EXPECT_EQ(Picture().Data()[200 * 480 + 2] & 0xFFFFFF, PixelFromColor(RGB(255, 255, 255)) & 0xFFFFFF);
}

// A name with no room is left out together with the length under it, which alone would be read as
// another feature's.
TEST_F(FeatureLabelTest, NoLengthShowsWithoutItsName)
{
    CFeature* line = Add(L"L1", kFormLine, {{20, 20}, {20, 30}});
    line->DrawShape(D(), true);
    // Every place of the name is taken; the length's own row, under the laid-out name, is free.
    std::vector<RECT> placed{{0, 0, 480, 222}, {0, 252, 480, 400}};
    const std::vector<uint32_t> before(Picture().Data(), Picture().Data() + 480 * 400);
    line->DrawLabels(D(), placed);
    EXPECT_EQ(placed.size(), 2u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Picture().Data()));
}

TEST_F(FeatureLabelTest, LineKeepsItsGapBetweenNameAndLength)
{
    CFeature* line = Add(L"Fence", kFormLine, {{10, 10}, {10, 40}});
    store.DrawFeatures(D(), ElementFilterPar{});
    const std::vector<RECT> boxes = BoxesOf(*line);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].top, boxes[0].bottom + 4);
    // A line's labels take the picture's text colour.
    EXPECT_TRUE(ShownWhole(FormatW(L"%s:30.00m", LoadStringW(474).c_str()), boxes[1], D().GetTextColor()));
}

}  // namespace
