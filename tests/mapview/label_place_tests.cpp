// Labels placed round anchors at the view's edges and corners: each chosen box
// lies whole inside the view and meets no label placed before it.
#include <gtest/gtest.h>

#include "mapview/engine/LabelPlaces.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"

#include <string>
#include <vector>

namespace {

constexpr RECT kView{0, 0, 480, 400};

bool Inside(const RECT& b, const RECT& view)
{
    return b.left >= view.left && b.top >= view.top && b.right <= view.right && b.bottom <= view.bottom;
}

class LabelPlaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = CreateCompatibleDC(0);
        font = CreateFont(28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        DcFromHandle(dc)->SelectObject(font);
    }
    void TearDown() override
    {
        DeleteDC(dc);
        DeleteObject(font);
    }
    DC& D() { return *DcFromHandle(dc); }
    HDC dc = 0;
    HFONT font = 0;
};

TEST_F(LabelPlaceTest, LabelsRoundAnAnchorAtEachEdgeStayWholeInTheViewAndApart)
{
    const std::wstring text = L"Perimeter:13.33m";
    const struct {
        const char* where;
        POINT anchor;
    } cases[] = {
        {"left edge", {1, 200}},     {"right edge", {479, 200}},   {"top edge", {240, 1}},
        {"bottom edge", {240, 399}}, {"top left", {0, 0}},         {"top right", {479, 0}},
        {"bottom left", {0, 399}},   {"bottom right", {479, 399}}, {"near the left", {60, 200}},
        {"near the right", {420, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Four labels on one anchor, as points stored on one spot: the places round it, then free rows.
        std::vector<RECT> placed;
        for (int i = 0; i < 4; ++i) {
            std::optional<RECT> box = FreePlaceNear(D(), text, c.anchor, placed, kView);
            if (!box) box = FreeRowNear(D(), text, c.anchor, placed, kView);
            ASSERT_TRUE(box) << i;
            EXPECT_TRUE(Inside(*box, kView)) << i << ": " << box->left << "," << box->top << " " << box->right << ","
                                             << box->bottom;
            EXPECT_FALSE(MeetsAny(*box, placed)) << i;
            EXPECT_GT(box->right - box->left, 150) << i;  // boxed to the whole text
            placed.push_back(*box);
        }
    }
}

TEST_F(LabelPlaceTest, TheUsualPlaceComesFirstAndAPlaceTheViewCutsIsPassedOver)
{
    const std::wstring text = L"12.50m";
    const RECT usual = *FreePlaceNear(D(), text, POINT{200, 200}, {}, kView);
    EXPECT_EQ(usual.left, 204);
    EXPECT_EQ(usual.top, 192);
    // By the right edge the text goes to the anchor's left, whole, not slid over the anchor.
    const RECT left = *FreePlaceNear(D(), text, POINT{470, 200}, {}, kView);
    EXPECT_EQ(left.right, 466);
    EXPECT_EQ(left.top, 192);
    // At the top it goes below the anchor.
    const RECT below = *FreePlaceNear(D(), text, POINT{200, 3}, {}, kView);
    EXPECT_EQ(below.left, 204);
    EXPECT_EQ(below.top, 11);
}

TEST_F(LabelPlaceTest, ABlockIsMovedAlongIntoTheViewOnlyWhenNoPlaceFitsWhole)
{
    // A block of two rows too wide for either side of an anchor in a narrow view: moved along, not cut.
    const RECT view{0, 0, 300, 400};
    const std::vector<RECT> block{{154, 192, 174, 220}, {154, 224, 404, 252}};
    const std::vector<POINT> shifts{{0, 0}, {-258, 0}};
    const std::optional<POINT> d = FreeShift(block, shifts, {}, view);
    ASSERT_TRUE(d);
    for (const RECT& b : block) {
        const RECT moved{b.left + d->x, b.top + d->y, b.right + d->x, b.bottom + d->y};
        EXPECT_TRUE(Inside(moved, view)) << moved.left << " " << moved.right;
    }
    EXPECT_EQ(d->x, -104);  // the least move, from the first place
    // The moved place taken, the second is moved in instead; with both taken there is none.
    const RECT taken{260, 190, 300, 260};
    const std::optional<POINT> other = FreeShift(block, shifts, {taken}, view);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->x, -154);
    EXPECT_FALSE(FreeShift(block, shifts, {RECT{0, 190, 300, 260}}, view));
    // Wider than the view: its left edge on the view's.
    EXPECT_EQ(ShiftIntoView({RECT{-50, 10, 350, 30}}, view).x, 50);
}

}  // namespace
