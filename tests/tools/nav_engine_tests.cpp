// The navigation engine fed fixes that walk known paths toward known targets.
// Every expected value is worked out here from the path itself (the geometry of
// the walk, whole-second epochs), not by calling the engine's own formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/Format.h"
#include "platform/ui/TestDriver.h"
#include "tests/mapview/MapTestSupport.h"
#include "tests/platform_gdi/GdiTestUtil.h"
#include "tools/nav/NavEngine.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

SolutionRecord Fix(double north, double east, double up, int second, int year = 2026)
{
    SolutionRecord s;
    s.valid = 1;
    s.solutionType = 5;
    s.north = north;
    s.east = east;
    s.up = up;
    s.localYear = year;
    s.localHour = 10 + second / 3600;
    s.localMinute = second / 60 % 60;
    s.localSecond = second % 60;
    return s;
}

StakeTarget Target(const std::wstring& name, double north, double east, double height, int index)
{
    StakeTarget t;
    t.name = name;
    t.north = north;
    t.east = east;
    t.height = height;
    t.nShownIndex = index;
    return t;
}

bool Garbage(const std::wstring& text)
{
    for (const wchar_t* bad : {L"nan", L"inf", L"NAN", L"INF", L"-2147483648"})
        if (text.find(bad) != std::wstring::npos) return true;
    return false;
}

class NavEngineTest : public MapDeviceRoot {
protected:
    void SetUp() override
    {
        MapDeviceRoot::SetUp();
        std::filesystem::create_directories(Host(L"\\Project"));
        std::filesystem::create_directories(Host(L"\\Application Data"));
        par.SetFilePath(L"\\Project\\GraphPar");
        par.SetClientRect(0, 0, 480, 400);
        par.SetScale(0.1);
        nav.Graph().SetGraphPar(&par);
        nav.m_playAlarm = [this] { ++alarms; };
        nav.SetSettingsPath(L"\\Application Data\\PelagorNavPar");
        ASSERT_EQ(UseResourceLanguageForTest(LANG_ID_ENGLISH, PELAGOR_ENGLISH_LIBRARY), "");
        nav.ResetTexts();
    }
    void TearDown() override
    {
        UseResourceLanguageForTest(LANG_ID_CHINESE, PELAGOR_ENGLISH_LIBRARY);
        MapDeviceRoot::TearDown();
    }
    std::wstring Value(int code) const
    {
        // The label is the string table's; the value is what follows it.
        const std::wstring all = nav.GetInfoText(code);
        static const wchar_t* labels[] = {L"North:", L"East:", L"Up:", L"Dis.:", L"Course:", L"Speed:", L"Left:"};
        const std::wstring label = labels[code - 1];
        EXPECT_EQ(all.rfind(label, 0), 0u) << all;
        return all.substr(label.size());
    }
    POINT Screen(double north, double east) const
    {
        POINT p{};
        par.WorldToScreenPt(GraphPoint{north, east, 0}, p);
        return p;
    }
    GraphPar par;
    CNavEngine nav;
    int alarms = 0;
};

TEST_F(NavEngineTest, WalkingStraightAtTheTargetGivesEveryQuantity)
{
    // Walk a 3-4-5 line at exactly 1 m/s toward the target, one fix a second,
    // across a minute boundary; the target is 100 m away at the start.
    const double tN = 3380100.0, tE = 500080.0, tH = 55.25;
    nav.SetTarget(Target(L"P1", tN, tE, tH, 0));
    const double sN = tN - 80, sE = tE - 60;  // 100 m short of the target along (0.8, 0.6)
    for (int k = 0; k <= 90; ++k) {
        const int second = 50 + k;  // 10:00:50 to 10:02:20
        const double walked = k;
        const double n = sN + 0.8 * walked, e = sE + 0.6 * walked, h = 50.0 + 0.01 * k;
        nav.UpdateGuidance(Fix(n, e, h, second));
        const double remaining = 100.0 - walked;
        EXPECT_EQ(Value(kNavNorth), FormatW(L"%.3fm", 0.8 * remaining)) << k;
        EXPECT_EQ(Value(kNavEast), FormatW(L"%.3fm", 0.6 * remaining)) << k;
        EXPECT_EQ(Value(kNavUp), FormatW(L"%.3fm", tH - h)) << k;
        EXPECT_EQ(Value(kNavDistance), FormatW(L"%.3fm", remaining)) << k;
        if (k == 0) {
            // No previous epoch yet: course, speed and time left wait for the second fix.
            EXPECT_EQ(Value(kNavCourse), L"");
            EXPECT_EQ(Value(kNavSpeed), L"");
            EXPECT_EQ(Value(kNavTimeLeft), L"");
            continue;
        }
        // The walk's bearing: the angle whose tangent is 0.6 / 0.8, clockwise from north.
        EXPECT_NEAR(nav.m_dCourse, std::acos(0.8) * 180 / kPi, 1e-6) << k;
        EXPECT_EQ(Value(kNavSpeed), L"1.000m/s") << k;
        // remaining / 1 m/s + 0.5, truncated: the remaining whole seconds.
        const int left = static_cast<int>(remaining + 0.5);
        EXPECT_EQ(Value(kNavTimeLeft), FormatW(L"%d:%02d:%d", left / 3600, left / 60 % 60, left % 60)) << k;
    }
    // 36.8699 degrees: 36 degrees 52 minutes 12 seconds.
    EXPECT_NE(Value(kNavCourse).find(L"36"), std::wstring::npos);
    EXPECT_NE(Value(kNavCourse).find(L"52"), std::wstring::npos);
    EXPECT_NE(Value(kNavCourse).find(L"12"), std::wstring::npos);
}

TEST_F(NavEngineTest, CourseOfTheFourQuartersAndOfStandingStill)
{
    const struct {
        double dN, dE, course;
    } steps[] = {{5, 0, 0}, {0, 5, 90}, {-5, 0, 180}, {0, -5, 270}, {-3, -3, 225}, {0, 0, 0}};
    nav.SetTarget(Target(L"T", 0, 0, 0, 0));
    double n = 1000, e = 1000;
    int second = 0;
    nav.UpdateGuidance(Fix(n, e, 0, second));
    for (const auto& s : steps) {
        n += s.dN;
        e += s.dE;
        nav.UpdateGuidance(Fix(n, e, 0, ++second));
        EXPECT_NEAR(nav.m_dCourse, s.course, 1e-9) << s.dN << "," << s.dE;
    }
}

TEST_F(NavEngineTest, DegenerateFixesAndTargetsNeverShowGarbage)
{
    struct Case {
        const char* what;
        StakeTarget target;
        std::vector<SolutionRecord> fixes;
    };
    SolutionRecord noFix = Fix(10, 10, 0, 2);
    noFix.solutionType = 0;
    SolutionRecord invalid = Fix(10, 10, 0, 2);
    invalid.valid = 0;
    SolutionRecord nanFix = Fix(std::nan(""), 10, 0, 2);
    StakeTarget geodetic = Target(L"G", 0, 0, 0, 0);
    geodetic.nCoordKind = kCorLibGeodetic;
    geodetic.latitude = 30.5;
    geodetic.longitude = 114.3;
    const Case cases[] = {
        {"standing still", Target(L"T", 20, 20, 0, 0), {Fix(10, 10, 0, 1), Fix(10, 10, 0, 2), Fix(10, 10, 0, 3)}},
        {"target under the antenna", Target(L"T", 10, 10, 5, 0), {Fix(9, 10, 0, 1), Fix(10, 10, 0, 2)}},
        {"no fix", Target(L"T", 20, 20, 0, 0), {Fix(10, 10, 0, 1), noFix}},
        {"invalid record", Target(L"T", 20, 20, 0, 0), {invalid}},
        {"NaN position", Target(L"T", 20, 20, 0, 0), {Fix(10, 10, 0, 1), nanFix}},
        {"target in another zone", Target(L"Z", 3380000, 39500000, 0, 0), {Fix(3380000, 500000, 0, 1),
                                                                             Fix(3380000, 500000.5, 0, 2)}},
        {"geodetic target without grid", geodetic, {Fix(10, 10, 0, 1), Fix(11, 10, 0, 2)}},
        {"one fix only", Target(L"T", 20, 20, 0, 0), {Fix(10, 10, 0, 1)}},
        {"same second twice", Target(L"T", 20, 20, 0, 0), {Fix(10, 10, 0, 1), Fix(11, 11, 0, 1)}},
    };
    for (const Case& c : cases) {
        CNavEngine engine;
        engine.Graph().SetGraphPar(&par);
        engine.m_playAlarm = [] {};
        engine.SetTarget(c.target);
        Canvas canvas(480, 400);
        for (const SolutionRecord& f : c.fixes) {
            engine.UpdateGuidance(f);
            bool redraw = false;
            const GraphPoint p{f.north, f.east, f.up};
            engine.AutoPan(p, redraw);
            engine.DrawEpoch(canvas.dc(), p);
        }
        EXPECT_TRUE(GraphPar::UsableScale(par.GetScale())) << c.what;
        for (int code = 1; code <= 7; ++code)
            EXPECT_FALSE(Garbage(engine.GetInfoText(code))) << c.what << ": " << engine.GetInfoText(code).size();
    }
}

TEST_F(NavEngineTest, DegenerateCasesShowWhatASurveyorExpects)
{
    // Standing still: no closing speed, so no time left.
    nav.SetTarget(Target(L"T", 20, 20, 0, 0));
    nav.UpdateGuidance(Fix(10, 10, 0, 1));
    nav.UpdateGuidance(Fix(10, 10, 0, 2));
    EXPECT_EQ(Value(kNavSpeed), L"0.000m/s");
    EXPECT_EQ(Value(kNavTimeLeft), L"");
    EXPECT_NEAR(nav.m_dCourse, 0, 0);

    // Arrived: every difference zero, half a second left rounds to none.
    CNavEngine at;
    at.SetTarget(Target(L"T", 10, 10, 0, 0));
    at.UpdateGuidance(Fix(8, 10, 0, 1));
    at.UpdateGuidance(Fix(10, 10, 0, 2));
    EXPECT_EQ(at.GetInfoText(kNavDistance), L"Dis.:0.000m");
    EXPECT_EQ(at.GetInfoText(kNavSpeed), L"Speed:2.000m/s");
    EXPECT_EQ(at.GetInfoText(kNavTimeLeft), L"Left:0:00:0");

    // A target 39 000 km east at half a metre a second: more than a day.
    CNavEngine far;
    far.SetTarget(Target(L"Z", 3380000, 39500000, 0, 0));
    far.UpdateGuidance(Fix(3380000, 500000, 0, 1));
    far.UpdateGuidance(Fix(3380000, 500000.5, 0, 2));
    EXPECT_EQ(far.GetInfoText(kNavDistance), L"Dis.:38999999.500m");
    EXPECT_EQ(far.GetInfoText(kNavTimeLeft), L"Left:More than 1 Day");

    // No fix: labels only.
    SolutionRecord none = Fix(10, 10, 0, 3);
    none.solutionType = 0;
    nav.UpdateGuidance(none);
    for (int code = 1; code <= 7; ++code) EXPECT_EQ(Value(code), L"") << code;

    // Codes outside 1..7.
    EXPECT_EQ(nav.GetInfoText(0), L"??");
    EXPECT_EQ(nav.GetInfoText(8), L"??");
}

TEST_F(NavEngineTest, EpochsDatedUpTo2008NeverBecomeThePreviousEpoch)
{
    nav.SetTarget(Target(L"T", 100, 100, 0, 0));
    for (int k = 0; k < 5; ++k) nav.UpdateGuidance(Fix(k, 0, 0, k, 2008));
    EXPECT_EQ(Value(kNavCourse), L"");
    EXPECT_EQ(Value(kNavSpeed), L"");
    EXPECT_EQ(Value(kNavTimeLeft), L"");
    EXPECT_NE(Value(kNavDistance), L"");
}

TEST_F(NavEngineTest, ArrivalAlarmSoundsOnEnteringAndOnLeavingOnly)
{
    nav.m_NavStaketoutPointOption.dPromptRange = 1.0;
    nav.SetTarget(Target(L"T", 1000, 1000, 0, 0));
    par.SetStartCor(1000 - 20, 1000 - 24, 0);
    Canvas canvas(480, 400);
    // Fix east of the target at these distances: outside, inside (three fixes), at 1.0 exactly, outside.
    const struct {
        double distance;
        int alarms;
        bool inside;
    } walk[] = {{3, 0, false}, {1.5, 0, false}, {0.99, 1, true}, {0.2, 1, true}, {0, 1, true},
                {0.9998, 1, true}, {1.0, 2, false}, {2, 2, false}, {0.5, 3, true}};
    for (const auto& w : walk) {
        nav.DrawEpoch(canvas.dc(), GraphPoint{1000, 1000 + w.distance, 0});
        EXPECT_EQ(alarms, w.alarms) << w.distance;
        EXPECT_EQ(nav.InsideRange(), w.inside) << w.distance;
    }
}

TEST_F(NavEngineTest, RingsAndDirectionLineEraseThemselves)
{
    nav.m_NavStaketoutPointOption.dPromptRange = 1.0;
    nav.m_NavStaketoutPointOption.nShowTrack = 0;
    nav.SetTarget(Target(L"T", 1000, 1000, 0, 0));
    par.SetStartCor(1000 - 20, 1000 - 24, 0);  // the target in the middle at 0.1 m a pixel
    Canvas canvas(480, 400);
    nav.DrawEpoch(canvas.dc(), GraphPoint{1000, 1005, 0});  // outside: a line only
    const PixelSet line = canvas.Changed();
    EXPECT_FALSE(line.empty());
    nav.DrawEpoch(canvas.dc(), GraphPoint{1000, 1000.5, 0});  // inside: new line and rings
    const PixelSet rings = canvas.Changed();
    // The outer ring's radius is the range in pixels: 10.
    const POINT t = Screen(1000, 1000);
    EXPECT_TRUE(rings.count({t.x + 10, t.y}) || rings.count({t.x - 10, t.y}));
    EXPECT_TRUE(rings.count({t.x, t.y - 10}));
    nav.DrawEpoch(canvas.dc(), GraphPoint{1000, 1005, 0});  // out again: rings gone, the first line back
    EXPECT_EQ(canvas.Changed(), line);
}

TEST_F(NavEngineTest, TrackIsThinnedToTheOddHalfPastThreeHundredPoints)
{
    nav.SetTarget(Target(L"T", 0, 0, 0, 0));
    Canvas canvas(480, 400);
    for (int i = 0; i < 300; ++i) nav.DrawEpoch(canvas.dc(), GraphPoint{100.0 + i, 50, 0});
    EXPECT_EQ(nav.Track().size(), 300u);
    nav.DrawEpoch(canvas.dc(), GraphPoint{400, 50, 0});  // the 301st
    ASSERT_EQ(nav.Track().size(), 150u);
    for (size_t k = 0; k < 150; ++k) EXPECT_EQ(nav.Track()[k].dCoorx, 100.0 + 2 * k + 1) << k;
    // The walk goes on and the track stays bounded.
    for (int i = 0; i < 1000; ++i) nav.DrawEpoch(canvas.dc(), GraphPoint{500.0 + i, 50, 0});
    EXPECT_LE(nav.Track().size(), CNavEngine::kTrackLimit);
    EXPECT_GT(nav.Track().size(), CNavEngine::kTrackLimit / 2);
    EXPECT_LT(nav.Track().front().dCoorx, 400);  // the first stretch of the walk is still covered

    // A one-point track, and no track while it is not shown.
    CNavEngine other;
    other.Graph().SetGraphPar(&par);
    other.SetTarget(Target(L"T", 0, 0, 0, 0));
    other.m_playAlarm = [] {};
    other.DrawEpoch(canvas.dc(), GraphPoint{1, 1, 0});
    EXPECT_EQ(other.Track().size(), 1u);
    other.m_NavStaketoutPointOption.nShowTrack = 0;
    other.DrawEpoch(canvas.dc(), GraphPoint{2, 2, 0});
    EXPECT_EQ(other.Track().size(), 1u);
}

TEST_F(NavEngineTest, NextTargetByHandFollowsTheListWithoutWrapping)
{
    for (int i = 0; i < 3; ++i) nav.m_targets.push_back(Target(FormatW(L"P%d", i), i * 10.0, 0, 0, i));
    const SolutionRecord here = Fix(0, 0, 0, 1);
    EXPECT_FALSE(nav.SelectNext(here));  // no target: index -1
    nav.SetTarget(nav.m_targets[0]);
    EXPECT_FALSE(nav.SelectPrevious(here));
    EXPECT_TRUE(nav.SelectNext(here));
    EXPECT_EQ(nav.m_target.name, L"P1");
    EXPECT_TRUE(nav.SelectNext(here));
    EXPECT_EQ(nav.m_target.name, L"P2");
    EXPECT_FALSE(nav.SelectNext(here));
    EXPECT_EQ(nav.m_target.name, L"P2");
    EXPECT_TRUE(nav.SelectPrevious(here));
    EXPECT_EQ(nav.m_target.name, L"P1");
}

TEST_F(NavEngineTest, NearestAndFarthestAreChosenByDistanceAndReportAChange)
{
    nav.m_NavStaketoutPointOption.nSelectPoint = 1;
    // Around (0, 0): A and C tie for nearest (5 m), B and D tie for farthest (13 m) within 0.0001 m.
    nav.m_targets = {Target(L"A", 3, 4, 0, 0), Target(L"B", 5, 12, 0, 1), Target(L"C", -4, -3, 0, 2),
                     Target(L"D", 12.00000001, -5, 0, 3), Target(L"E", 6, 6, 0, 4)};
    const SolutionRecord here = Fix(0, 0, 0, 1);
    EXPECT_TRUE(nav.SelectNext(here));
    EXPECT_EQ(nav.m_target.name, L"C");  // the nearest search ends on the last of a tie
    EXPECT_FALSE(nav.SelectNext(here));  // the same one again: no change
    EXPECT_TRUE(nav.SelectPrevious(here));
    EXPECT_EQ(nav.m_target.name, L"B");  // the farthest search keeps the first of a tie
    EXPECT_EQ(nav.m_bHasTarget, 1);
    // Walking next to E makes it the nearest.
    EXPECT_TRUE(nav.SelectNext(Fix(6, 5.5, 0, 2)));
    EXPECT_EQ(nav.m_target.name, L"E");
    // No fix, or no list: nothing changes.
    SolutionRecord none = here;
    none.solutionType = 0;
    EXPECT_FALSE(nav.SelectNext(none));
    nav.m_targets.clear();
    EXPECT_FALSE(nav.SelectPrevious(here));
    EXPECT_EQ(nav.m_target.name, L"E");
}

TEST_F(NavEngineTest, FollowModesPlaceTargetAndPositionOnTheScreen)
{
    nav.SetTarget(Target(L"T", 5000, 7000, 0, 0));
    const GraphPoint here{4900, 6900, 0};
    bool redraw = false;

    // Mode 0: target in the centre, both on screen with a margin.
    nav.m_NavStaketoutPointOption.nFrom = 0;
    nav.AutoPan(here, redraw);
    EXPECT_TRUE(redraw);
    POINT t = Screen(5000, 7000), p = Screen(here.dCoorx, here.dCoory);
    EXPECT_NEAR(t.x, 240, 1);
    EXPECT_NEAR(t.y, 200, 1);
    EXPECT_TRUE(par.PtInClient(p.x, p.y));
    // The larger of the two spans fills 1 / 1.2 of the window: north 200 m over 400 pixels.
    EXPECT_NEAR(par.GetScale(), 1.2 * 200 / 400, 1e-12);
    nav.AutoPan(GraphPoint{4950, 6950, 0}, redraw);  // on screen and far enough apart: no change
    EXPECT_FALSE(redraw);

    // Mode 1: rotated so the position is straight below the target, 80 % of the height apart.
    nav.m_NavStaketoutPointOption.nFrom = 1;
    nav.ApplyFollowMode(1);
    nav.AutoPan(here, redraw);
    EXPECT_TRUE(redraw);
    t = Screen(5000, 7000);
    p = Screen(here.dCoorx, here.dCoory);
    EXPECT_NEAR(t.x, 240, 1);
    EXPECT_NEAR(t.y, 40, 1);
    EXPECT_NEAR(p.x, 240, 1);
    EXPECT_NEAR(p.y, 360, 1);
    // Walking 90 degrees round the target turns the picture again.
    nav.AutoPan(GraphPoint{5000, 6860, 0}, redraw);
    EXPECT_TRUE(redraw);
    p = Screen(5000, 6860);
    EXPECT_NEAR(p.x, 240, 1);
    EXPECT_NEAR(p.y, 360, 1);

    // Position exactly on an off-screen target: the scale floor instead of zero.
    nav.ApplyFollowMode(0);
    nav.m_NavStaketoutPointOption.nFrom = 0;
    par.SetStartCor(0, 0, 0);
    nav.AutoPan(GraphPoint{5000, 7000, 0}, redraw);
    EXPECT_TRUE(redraw);
    EXPECT_NEAR(par.GetScale(), 0.01 / 70, 1e-15);
    Canvas canvas(480, 400);
    nav.DrawRings(canvas.dc(), nav.m_target);  // finite radius: drawn, no hang

    // Mode 2: only kept on screen.
    nav.m_NavStaketoutPointOption.nFrom = 2;
    par.SetScale(1);
    par.SetStartCor(0, 0, 0);
    nav.AutoPan(GraphPoint{100, 100, 0}, redraw);
    EXPECT_FALSE(redraw);
    nav.AutoPan(GraphPoint{1000, 100, 0}, redraw);
    EXPECT_TRUE(redraw);
    p = Screen(1000, 100);
    EXPECT_TRUE(par.PtInClient(p.x, p.y));
}

TEST_F(NavEngineTest, NewTargetCentresTheViewAndEmptiesTheTrack)
{
    nav.SetTarget(Target(L"T", 200, 300, 0, 0));
    Canvas canvas(480, 400);
    nav.DrawEpoch(canvas.dc(), GraphPoint{190, 300, 0});
    ASSERT_EQ(nav.Track().size(), 1u);
    bool redraw = false;
    nav.ResetAndCenter(&canvas.dc(), true, redraw);
    EXPECT_TRUE(redraw);
    EXPECT_TRUE(nav.Track().empty());
    const POINT t = Screen(200, 300);
    EXPECT_EQ(t.x, 240);
    EXPECT_EQ(t.y, 200);
    EXPECT_DOUBLE_EQ(par.GetScale(), 0.1);  // the scale is kept

    // Zoom to all targets.
    nav.m_targets = {Target(L"A", 0, 0, 0, 0), Target(L"B", 40, 48, 0, 1)};
    nav.ZoomToTargets(redraw);
    EXPECT_TRUE(redraw);
    // 40 m over 320 px and 48 m over 384 px: a tenth of the view stays free on every side.
    EXPECT_DOUBLE_EQ(par.GetScale(), 0.125);
    const POINT a = Screen(0, 0), b = Screen(40, 48);
    EXPECT_EQ(a.x, 48);
    EXPECT_EQ(a.y, 400 - 40);
    EXPECT_EQ(b.x, 480 - 48);
    EXPECT_EQ(b.y, 40);
}

TEST_F(NavEngineTest, OptionsGoToTheSettingsFileAndBack)
{
    EXPECT_FALSE(nav.LoadSettings());  // no file yet: defaults stay
    EXPECT_EQ(nav.m_NavShowInfoConfig.n_2_Right, 4);
    nav.m_NavShowInfoConfig = {7, 6, 5, 4};
    nav.m_NavStaketoutPointOption = {2.5, 1, 0, 1};
    ASSERT_TRUE(nav.SaveSettings());
    std::ifstream in(Host(L"\\Application Data\\PelagorNavPar"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "[NavShowInfoConfig.n_1_Left]7\r\n[NavShowInfoConfig.n_1_Right]6\r\n[NavShowInfoConfig.n_2_Left]5\r\n"
              "[NavShowInfoConfig.n_2_Right]4\r\n[NavStaketoutPointOption.dPromptRange]2.5000000000\r\n"
              "[NavStaketoutPointOption.nFrom]1\r\n[NavStaketoutPointOption.nShowTrack]0\r\n"
              "[NavStaketoutPointOption.nSelectPoint]1\r\n");
    CNavEngine again;
    again.SetSettingsPath(nav.SettingsPath());
    ASSERT_TRUE(again.LoadSettings());
    EXPECT_EQ(again.m_NavShowInfoConfig.n_1_Left, 7);
    EXPECT_EQ(again.m_NavShowInfoConfig.n_2_Left, 5);
    EXPECT_DOUBLE_EQ(again.m_NavStaketoutPointOption.dPromptRange, 2.5);
    EXPECT_EQ(again.m_NavStaketoutPointOption.nFrom, 1);
    EXPECT_EQ(again.m_NavStaketoutPointOption.nShowTrack, 0);
    EXPECT_EQ(again.m_NavStaketoutPointOption.nSelectPoint, 1);

    // Absent keys and values no dialog could write keep what the engine holds.
    WriteHost(L"\\Application Data\\PelagorNavPar",
              "[NavShowInfoConfig.n_1_Left]3\r\n[NavStaketoutPointOption.dPromptRange]0\r\n"
              "[NavStaketoutPointOption.nFrom]9\r\n");
    CNavEngine partial;
    partial.SetSettingsPath(nav.SettingsPath());
    ASSERT_TRUE(partial.LoadSettings());
    EXPECT_EQ(partial.m_NavShowInfoConfig.n_1_Left, 3);
    EXPECT_EQ(partial.m_NavShowInfoConfig.n_1_Right, 2);
    EXPECT_DOUBLE_EQ(partial.m_NavStaketoutPointOption.dPromptRange, 1.0);
    EXPECT_EQ(partial.m_NavStaketoutPointOption.nFrom, 0);
}

}  // namespace
