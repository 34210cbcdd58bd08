/*
 * Checks the path of a position record from acceptance to geometry: the quality test that admits
 * or names a reason, the epoch buffer that gathers fixes and averages them, and the feature whose
 * vertices give length, area and key. Settings builds the parameters that the condition test and
 * the buffer read, so a case states just the values it depends on. Within the buffer tests order
 * matters, since each admission depends on what was added since the last Clear.
 */
#include <gtest/gtest.h>

#include "datastore/Feature.h"
#include "tests/datastore/StoreTestSupport.h"

namespace {
// Form 1 lets the buffer gather the smoothing count of epochs; with form 0 it holds one, even when
// the count is 5. The default limits are loose enough that a case must exceed them on purpose.
RecordPar Settings(int form, int smooth, int condition = 0, double maxPdop = 3.0, double maxStd = 1.0) {
    RecordPar s;
    s.nRecordForm = form;
    s.nSmoothTimes = smooth;
    s.nRecordCondition = condition;
    s.dMaxPDOP = maxPdop;
    s.dMaxStandardDeviationOfResiduals = maxStd;
    return s;
}
}  // namespace

TEST(RecordCondition, FirstFailingTestNamesTheReason) {
    struct Case {
        int condition, solutionType;
        double pdop;
        float sigma;
        const wchar_t* message;
    } cases[] = {
        {0, 1, 1.0, 0.1f, L"Not 3D"},        {0, 2, 1.0, 0.1f, L""},
        {1, 3, 1.0, 0.1f, L"Not Dif 3D"},    {1, 4, 1.0, 0.1f, L""},
        {2, 0, 1.0, 0.1f, L""},              {0, 2, 3.0, 0.1f, L""},  // equal to the limit passes
        {0, 2, 3.001, 0.1f, L"PDOP Too Big"}, {0, 2, 9.0, 2.0f, L"STD Too Big"},  // both exceeded: STD first
    };
    for (const auto& c : cases) {
        RecordPar s = Settings(0, 1, c.condition, 3.0, 1.0);
        SolutionRecord r = Fix(30, 117, 10);
        r.solutionType = c.solutionType;
        r.pdop = c.pdop;
        r.residualSigma = c.sigma;
        // Starts non-empty so that a passing record is seen to clear the text, not just to leave
        // it alone.
        std::wstring message = L"stale";
        EXPECT_EQ(CheckRecordCondition(r, s, message), std::wstring(c.message).empty());
        EXPECT_EQ(message, c.message);
    }
}

TEST(EpochBuffer, AdmitsByCountPointIndexAndWeek) {
    RecordPar single = Settings(0, 5);
    EpochBuffer once(&single);
    EXPECT_TRUE(once.AddEpoch(Fix(1, 2, 3), false));
    EXPECT_FALSE(once.AddEpoch(Fix(1, 2, 3), false));  // one epoch without smoothing
    once.Clear();

    RecordPar smooth = Settings(1, 5);
    EpochBuffer buffer(&smooth);
    // Not enough with 0 to 4 epochs held, enough at 5, and the sixth is refused.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(buffer.HasEnoughEpochs());
        EXPECT_TRUE(buffer.AddEpoch(Fix(1, 2, 3), true));
    }
    EXPECT_TRUE(buffer.HasEnoughEpochs());
    EXPECT_FALSE(buffer.AddEpoch(Fix(1, 2, 3), true));

    buffer.Clear();
    SolutionRecord first = Fix(1, 2, 3);
    SetPointIndex(first, 4);
    SolutionRecord other = first;
    SetPointIndex(other, 5);
    EXPECT_TRUE(buffer.AddEpoch(first, false));
    EXPECT_FALSE(buffer.AddEpoch(other, false));  // belongs to another vertex

    // Drops point index 4 with the epochs, so the refusal below can come from the week alone.
    buffer.Clear();
    SolutionRecord old = Fix(1, 2, 3);
    old.gpsWeek = 1485;
    EXPECT_FALSE(buffer.AddEpoch(old, false));  // no GNSS time yet, even unchecked
    old.gpsWeek = 1486;
    EXPECT_TRUE(buffer.AddEpoch(old, false));
}

TEST(EpochBuffer, AveragesPositionAndSigmaOnly) {
    RecordPar smooth = Settings(1, 3);
    EpochBuffer buffer(&smooth);
    SolutionRecord out;
    EXPECT_FALSE(buffer.AverageSolution(out));

    SolutionRecord a = Fix(30.0, 117.0, 10.0, 100, 200, 5);
    a.pdop = 1.0;
    a.residualSigma = 0.1f;
    SolutionRecord b = Fix(30.2, 117.4, 14.0, 102, 204, 7);
    b.pdop = 3.0;
    b.residualSigma = 0.3f;
    // Far from the 7.25 that Fix gives: an averaged second would show as 33.125.
    b.localSecond = 59.0;
    ASSERT_TRUE(buffer.AddEpoch(a, false));
    ASSERT_TRUE(buffer.AverageSolution(out));
    EXPECT_EQ(out, a);  // one epoch comes back unchanged
    ASSERT_TRUE(buffer.AddEpoch(b, false));
    ASSERT_TRUE(buffer.AverageSolution(out));
    EXPECT_DOUBLE_EQ(out.latitude, 30.1);
    EXPECT_DOUBLE_EQ(out.longitude, 117.2);
    EXPECT_DOUBLE_EQ(out.height, 12.0);
    EXPECT_DOUBLE_EQ(out.north, 101);
    EXPECT_DOUBLE_EQ(out.east, 202);
    EXPECT_DOUBLE_EQ(out.up, 6);
    EXPECT_FLOAT_EQ(out.residualSigma, 0.2f);
    EXPECT_DOUBLE_EQ(out.pdop, 1.0);          // first epoch's
    EXPECT_DOUBLE_EQ(out.localSecond, 7.25);  // first epoch's
    double mean = 0;
    // The mean over the epochs, (1.0 + 3.0) / 2, has its own call because the averaged record
    // keeps the first epoch's value.
    ASSERT_TRUE(buffer.MeanPdop(mean));
    EXPECT_DOUBLE_EQ(mean, 2.0);
}

TEST(Feature, LengthAreaAndKey) {
    CFeature square;
    square.attributes.form = kFormSurface;
    // Corners go round in order; a surface adds the closing side, so three sides of 10 become a
    // length of 40.
    for (auto [n, e] : {std::pair{0.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}, {10.0, 0.0}})
        square.PutVertex(Fix(0, 0, 0, n, e, 0), true);
    double length = 0, area = 0;
    ASSERT_TRUE(square.Length(length));
    ASSERT_TRUE(square.Area(area));
    EXPECT_DOUBLE_EQ(length, 40.0);
    EXPECT_DOUBLE_EQ(area, 100.0);

    CFeature line = square;
    line.attributes.form = kFormLine;
    line.attributes.name = L"A";
    line.attributes.remark = L"B";
    ASSERT_TRUE(line.Length(length));
    EXPECT_DOUBLE_EQ(length, 30.0);
    EXPECT_FALSE(line.Area(area));
    // The failed call overwrites the 100 left from the square.
    EXPECT_EQ(area, 0.0);
    EXPECT_EQ(line.GetKey(), L"LINE&A&B");

    SolutionRecord corner = Fix(0, 0, 0, 50, 50, 0);
    corner.satellites[0].prn = 7;
    line.PutVertex(corner, false);  // replaces the last corner
    EXPECT_EQ(line.vertices.size(), 4u);
    EXPECT_EQ(line.vertices.back().north, 50);
    EXPECT_EQ(line.vertices.back().ToRecord().satellites[0].prn, 0);  // the store keeps no satellites
}
