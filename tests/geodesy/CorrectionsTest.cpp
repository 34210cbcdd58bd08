// The corrections applied after the projection, and the checks of typed
// ellipsoid and scale values.
#include <gtest/gtest.h>

#include "geodesy/EntryCheck.h"
#include "geodesy/Geodesy.h"
#include "platform/base/MessageBox.h"

namespace {

TEST(Corrections, SevenParameterIdentityAndScale) {
    // With no parameters set, the transformation must return its input exactly, hence EXPECT_EQ on
    // doubles.
    CGeodesy g;
    double x = -2253453.1, y = 5073291.7, z = 3170373.4;
    g.ApplySevenPar(x, y, z);
    EXPECT_EQ(x, -2253453.1);
    EXPECT_EQ(y, 5073291.7);
    EXPECT_EQ(z, 3170373.4);
    // The last argument is a scale difference, not a factor: 1e-6 of 6.4e6 m moves x by 6.4 m.
    g.SetSevenPar(1, 0, 0, 0, 0, 0, 0, 1e-6);
    x = 6.4e6, y = 0, z = 0;
    g.ApplySevenPar(x, y, z);
    EXPECT_NEAR(x - 6.4e6, 6.4, 1e-9);
}

TEST(Corrections, VerticalAdjustment) {
    CGeodesy::VerticalBlock v;
    v.used = 1;
    v.mode = 2;   // every mode is the inclined plane
    v.originNorth = 3300000;
    v.originEast = 500000;
    v.add = 1.25;
    v.northSlope = 2e-5;
    v.eastSlope = -3e-5;
    // The point lies 1000 m north and 1000 m west of the origin: 1000 * 2e-5 = 0.02 and -1000 *
    // -3e-5 = 0.03, so 50 becomes 51.3. The last argument 0 adds the correction and 1 takes it off
    // again.
    const double up = CGeodesy::ApplyVerticalAdjust(v, 3301000, 499000, 50, 0);
    EXPECT_NEAR(up, 50 + 1.25 + 0.02 + 0.03, 1e-12);
    EXPECT_NEAR(CGeodesy::ApplyVerticalAdjust(v, 3301000, 499000, up, 1), 50, 1e-12);
    // Another direction, or a block not in use, gives 0 and not the height passed in, so a caller
    // must check both before using the result.
    EXPECT_EQ(CGeodesy::ApplyVerticalAdjust(v, 3301000, 499000, 50, 2), 0);
    v.used = 0;
    EXPECT_EQ(CGeodesy::ApplyVerticalAdjust(v, 3301000, 499000, 50, 0), 0);
}

TEST(Corrections, HeightAnomalySurface) {
    CGeodesy g;
    // The coefficients belong, in order, to 1, dx, dy, dx squared, dy squared and dx * dy; the
    // last two arguments are the origin.
    g.SetFitPar(1, 5, 1e-3, -2e-3, 1e-6, 2e-6, -3e-6, 1000, 2000);
    // dx = 10, dy = -20
    EXPECT_NEAR(g.FitHeightAnomaly(1010, 1980), 5 + 0.01 + 0.04 + 1e-4 + 8e-4 + 6e-4, 1e-12);
}

TEST(EntryCheck, NonPositiveScaleOrEllipsoidIsRefusedWithAMessage) {
    struct Case {
        const wchar_t* text;
        bool ok;
    } scales[] = {{L"0.9996", true}, {L" 1.0 ", true}, {L"0", false}, {L"-1", false}, {L"abc", false}, {L"", false},
                  {L"1e400", false}};
    for (const Case& c : scales) {
        ScriptedMessageBoxes boxes;
        // An answer is queued only where a message is expected; accepted entries must open none.
        if (!c.ok) boxes.Answer(IDOK);
        // A marker: a refused entry must leave the caller's value as it was.
        double k = -7;
        EXPECT_EQ(AcceptScaleEntry(c.text, k), c.ok) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(boxes.Boxes().size(), c.ok ? 0u : 1u);
        if (!c.ok) {
            EXPECT_EQ(k, -7);
            EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
        }
    }
    struct Ell {
        const wchar_t *a, *invF;
        // An inverse flattening of 1 is positive but would shrink the polar axis to zero, so being
        // above 0 is not enough.
        bool ok;
    } ells[] = {{L"6378137", L"298.257223563", true}, {L"0", L"298.3", false}, {L"6378245", L"0", false},
                {L"6378245", L"1", false}, {L"x", L"298.3", false}, {L"6378245", L"-298.3", false}};
    for (const Ell& e : ells) {
        ScriptedMessageBoxes boxes;
        if (!e.ok) boxes.Answer(IDOK);
        double a = 0, f = 0;
        EXPECT_EQ(AcceptEllipsoidEntry(e.a, e.invF, a, f), e.ok);
        EXPECT_EQ(boxes.Boxes().size(), e.ok ? 0u : 1u);
        if (e.ok) {
            EXPECT_EQ(a, 6378137);
            EXPECT_EQ(f, 298.257223563);
        }
    }
}

}  // namespace
