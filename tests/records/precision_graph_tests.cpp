// The precision graphs' scale, base and screen points for the scatters a
// surveyor meets, and what they draw.
#include "platform/core/Clock.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiThread.h"
#include "receiver/screens/PrecisionGraph.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class PrecisionGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 143, 477, 587}, nullptr, 0);
        // A plot of 300 x 300 from the window's corner (margin 0).
        plane_.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 352, 300}, &host_, 1);
        height_.Create(WS_CHILD | WS_VISIBLE, RECT{0, 300, 352, 405}, &host_, 2);
    }
    void TearDown() override { host_.DestroyWindow(); }
    CWnd host_;
    CPrecisionGraph_Plane plane_;
    CPrecisionGraph_Height height_;
};

TEST_F(PrecisionGraphTest, PlaneGeometryIsASquareOnTheLeft)
{
    const RECT plot = plane_.Plot();
    EXPECT_EQ(plot.left, 0);
    EXPECT_EQ(plot.top, 0);
    EXPECT_EQ(plot.right, 300);
    EXPECT_EQ(plot.bottom, 300);
    EXPECT_EQ(plane_.Centre().x, 150);  // trunc(301 / 2)
    EXPECT_EQ(plane_.Centre().y, 150);
}

TEST_F(PrecisionGraphTest, PlaneScaleIsOneMetreForACloseScatter)
{
    plane_.AddPoint(0.3, 0.4);   // 0.5 m north-east
    plane_.AddPoint(-0.9, 0.0);
    plane_.ComputeRange();
    EXPECT_DOUBLE_EQ(plane_.Scale(), 1.0);
    ASSERT_EQ(plane_.ScreenPoints().size(), 2u);
    // 300 px stand for 2 m: 0.4 m east = +60 px, 0.3 m north = 45 px up.
    EXPECT_EQ(plane_.ScreenPoints()[0].x, 210);
    EXPECT_EQ(plane_.ScreenPoints()[0].y, 105);
    EXPECT_EQ(plane_.ScreenPoints()[1].y, 285);
}

TEST_F(PrecisionGraphTest, AnOutlierDoesNotSetThePlaneScale)
{
    for (int i = 0; i < 9; ++i)
        plane_.AddPoint(0.5 * std::cos(i), 0.5 * std::sin(i));
    plane_.AddPoint(5.0, 0.0);
    plane_.ComputeRange();
    const double mean = (9 * 0.5 + 5.0) / 10.0;
    EXPECT_NEAR(plane_.Scale(), 2 * mean, 1e-12);
    // The outlier's cross lies outside the outer circle (radius 150 about the centre).
    const POINT far = plane_.ScreenPoints().back();
    EXPECT_GT(150 - far.y, 150);
    // Every far point without a close crowd sets the scale to the largest distance.
    plane_.Reset();
    plane_.AddPoint(3.0, 0.0);
    plane_.AddPoint(0.0, -2.0);
    plane_.ComputeRange();
    EXPECT_DOUBLE_EQ(plane_.Scale(), 3.0);
    EXPECT_EQ(plane_.ScreenPoints()[0].y, 0);
    EXPECT_EQ(plane_.ScreenPoints()[1].x, 50);
    // Reset empties it: scale 1.0, no points.
    plane_.Reset();
    plane_.ComputeRange();
    EXPECT_DOUBLE_EQ(plane_.Scale(), 1.0);
    EXPECT_TRUE(plane_.ScreenPoints().empty());
}

TEST_F(PrecisionGraphTest, HeightSpanIsAtLeastOneMetreFromTheLowest)
{
    // Plot: left 6, top 6, right 352 - 50, bottom 105 - 6.
    const RECT plot = height_.Plot();
    EXPECT_EQ(plot.left, 6);
    EXPECT_EQ(plot.right, 302);
    EXPECT_EQ(plot.bottom, 99);
    for (double v : {0.05, -0.15, 0.0, 0.05})
        height_.AddValue(v);
    height_.ComputeRange();
    EXPECT_DOUBLE_EQ(height_.Scale(), 1.0);
    EXPECT_DOUBLE_EQ(height_.Base(), -0.15);
    EXPECT_EQ(height_.Step(), 74);  // trunc(296 / 4 + 0.5)
    ASSERT_EQ(height_.ScreenPoints().size(), 4u);
    EXPECT_EQ(height_.ScreenPoints()[1].y, 99);  // the lowest sits on the axis
    EXPECT_EQ(height_.ScreenPoints()[0].y, static_cast<int>(std::trunc(99 - 0.2 * 93 + 0.5)));
    EXPECT_EQ(height_.ScreenPoints()[3].x, 6 + 222);
    // A wide spread is its own scale.
    height_.Reset();
    height_.AddValue(2.0);
    height_.AddValue(-1.0);
    height_.ComputeRange();
    EXPECT_DOUBLE_EQ(height_.Scale(), 3.0);
    EXPECT_EQ(height_.ScreenPoints()[0].y, 6);
}

TEST_F(PrecisionGraphTest, HeightTraceStaysInsideThePlotWhateverTheCount)
{
    // One sample: step is the plot width and the point sits at the origin.
    height_.AddValue(0.3);
    height_.ComputeRange();
    EXPECT_EQ(height_.Step(), 296);
    EXPECT_EQ(height_.ScreenPoints()[0].x, 6);
    // Far more samples than pixels: a rounded step of 0 would pile the trace on the
    // axis; it spreads over the plot instead and ends before its right edge.
    height_.Reset();
    for (int i = 0; i < 1000; ++i)
        height_.AddValue(i * 0.001);
    height_.ComputeRange();
    EXPECT_EQ(height_.Step(), 0);
    EXPECT_EQ(height_.ScreenPoints()[500].x, 6 + 148);
    EXPECT_LE(height_.ScreenPoints().back().x, 302);
    // 197 samples: a step rounded up to 2 would run past the labels.
    height_.Reset();
    for (int i = 0; i < 197; ++i)
        height_.AddValue(0.0);
    height_.ComputeRange();
    EXPECT_LE(height_.ScreenPoints().back().x, 302);
}

} // namespace
