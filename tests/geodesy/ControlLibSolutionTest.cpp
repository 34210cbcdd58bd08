// Parameter solutions from control points: which model the pairs give,
// what is warned about and asked, and what is installed and written.
#include <gtest/gtest.h>

#include <cmath>

#include "geodesy/ControlLib.h"
#include "geodesy/ControlLibText.h"
#include "geodesy/CoordSysBlocks.h"
#include "geodesy/CoordSysFile.h"
#include "geodesy/DmsAngle.h"
#include "geodesy/GeoConstants.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "tests/geodesy/TempDevice.h"

namespace {

// The texts the library looks up by id for its boxes and report. The tests compare against them
// word for word, so a change here has to be carried into the expectations.
const StringEntry kStrings[] = {
    {kIdsClearAllConvertPar, L"This Operation will Clear All Convert Par,Make Sure Using this?"},
    {kIdsHResidual, L"H Residual"},
    {kIdsVResidual, L"V Residual"},
    {kIdsSevenParInUse, L"The Seven Parameter is Used, Reserve this Parameter?"},
    {kIdsFourParScaleIs, L"The Four Par Scale  is:"},
    {kIdsPleaseCheckIt, L",Please Check it!"},
    {kIdsSevenParTooBig, L"The Seven Parameter is Too Big, Please Check it!"},
    {kIdsPointOutsideSystem, L"Point %s lies outside the coordinate system and cannot be calculated!"},
};
const PelagorResourceTableData kTable = {PELAGOR_RESOURCE_TABLE_VERSION, LANG_ID_CHINESE, kStrings,
                                         std::size(kStrings), nullptr, 0};

// Takes the place of the project that owns the library. The library reads the current system from
// it and hands back a solution, a log heading and a report; the fake stores these and counts the
// installs and reports, so a test can also prove that nothing happened.
class FakeOwner : public ControlLibOwner {
public:
    CoordSysParams current = DefaultCoordSysParams();
    int installs = 0;
    std::vector<std::wstring> logLines;
    std::vector<std::wstring> reportLines;
    int reports = 0;

    CoordSysParams CurrentCoordSys() const override { return current; }
    // The whole system is replaced, so whatever reads current afterwards, such as WorstMiss, works
    // with the installed solution.
    void ApplyCoordSys(const CoordSysParams& cs) override {
        current = cs;
        ++installs;
    }
    // The folders in these paths are made in SetUp; a write into a folder that does not exist
    // fails with a warning box.
    std::wstring ProjectCoordSysPath() const override { return L"\\proj\\Config\\proj.par"; }
    void WriteLog(const std::wstring& text) override { logLines.push_back(text); }
    std::wstring LogPath() const override { return L"\\proj\\proj.log"; }
    void ShowReport(const std::vector<std::wstring>& lines, const ControlLibResultBlocks&) override {
        reportLines = lines;
        ++reports;
    }
};

// Measured WGS-84 points as dd.mmss texts around 30N 114E.
const wchar_t* const kMeasured[][3] = {
    {L"30.0415123", L"114.1005678", L"58.3"}, {L"30.1130456", L"114.0412345", L"61.25"},
    {L"29.5840789", L"114.1530111", L"49.8"}, {L"30.0725999", L"114.2255222", L"75.0"},
    {L"30.1502468", L"114.1919191", L"66.6"}, {L"29.5533333", L"114.0101010", L"52.1"},
    {L"30.0011223", L"114.0733445", L"57.7"},
};

class ControlLibSolutionTest : public testing::Test {
protected:
    // The root comes first, since the folders are created inside it. The text table is registered
    // before the resources are restarted.
    void SetUp() override {
        UseFreshDeviceRoot();
        RegisterResourceSet(kTable);
        RestartResourcesForTest();
        ASSERT_TRUE(CreateDirectoryW(L"\\proj"));
        ASSERT_TRUE(CreateDirectoryW(L"\\proj\\Config"));
        // Matches the measured points, which lie around 114E.
        owner.current.szdCenter = 114;
        lib.SetOwner(&owner);
        lib.m_path = L"\\proj\\proj.cot";
    }

    // A pair whose known coordinates are the measured point passed through
    // the truth system's fix road.
    ControlPointPair PairFrom(const CoordSysParams& truth, int index, int useMode) {
        CGeodesy g;
        g.Load(truth);
        ControlPointPair p;
        p.KnownName = FormatW(L"K%d", index + 1);
        p.MeasuredName = FormatW(L"G%d", index + 1);
        p.MeasuredLatitude = kMeasured[index][0];
        p.MeasuredLongitude = kMeasured[index][1];
        p.MeasuredHeight = kMeasured[index][2];
        double n, e, h;
        // The angles are dd.mmss texts and need converting first: 30.0415123 means 30 degrees, 4
        // minutes and 15.123 seconds, about 30.070868 degrees.
        g.Wgs84ToLocalGrid(DmsTextToDegrees(p.MeasuredLatitude), DmsTextToDegrees(p.MeasuredLongitude),
                           NumberOf(p.MeasuredHeight), n, e, h);
        // The shift is added by hand after the grid step. It has to come before the height fit,
        // which is evaluated at the shifted north and east.
        if (truth.UseNum) {
            n += truth.szdCorrectX;
            e += truth.szdCorrectY;
            h += truth.szdCorrectH;
        }
        // The fitted value is taken off the height, so a system with a positive anomaly gives a
        // lower known height.
        if (truth.nNiheMode) h -= CGeodesy::FitHeightAnomaly(FitParOf(truth), n, e);
        // Six decimals round by at most half a millionth, far below the 1e-4 most tests allow for
        // a miss.
        p.KnownNorth = FormatW(L"%.6f", n);
        p.KnownEast = FormatW(L"%.6f", e);
        p.KnownHeight = FormatW(L"%.6f", h);
        p.UseMode = useMode;
        return p;
    }

    // How far the installed system puts each used pair from its known point.
    double WorstMiss() {
        CGeodesy g;
        g.Load(owner.current);
        double worst = 0;
        for (const ControlPointPair& p : lib.m_pairs) {
            double n, e, h;
            g.Wgs84ToLocalGrid(DmsTextToDegrees(p.MeasuredLatitude), DmsTextToDegrees(p.MeasuredLongitude),
                               NumberOf(p.MeasuredHeight), n, e, h);
            if (owner.current.UseNum) {
                n += owner.current.szdCorrectX;
                e += owner.current.szdCorrectY;
                h += owner.current.szdCorrectH;
            }
            if (owner.current.nNiheMode) h -= g.FitHeightAnomaly(n, e);
            // Mode 1 is judged in plan only and mode 2 in height only. A pair with mode 0 is
            // judged in both, which tests the solution at a point switched off for use.
            if (p.UsedHorizontally() || p.UseMode == 0)
                worst = std::fmax(worst, std::hypot(n - NumberOf(p.KnownNorth), e - NumberOf(p.KnownEast)));
            if (p.UsedVertically() || p.UseMode == 0) worst = std::fmax(worst, std::fabs(h - NumberOf(p.KnownHeight)));
        }
        return worst;
    }

    // Starts from the owner's current system as it is at the call, so changes made to it earlier
    // become part of the truth. The rotation wz can be set, for the test that needs it too large.
    CoordSysParams TruthWithSeven(double wz = 3.1e-6) const {
        CoordSysParams t = owner.current;
        PutSevenPar(t, {1, -12.5, 115.2, 45.3, 1.2e-6, -2.5e-6, wz, 4.2e-6});
        return t;
    }

    FakeOwner owner;
    CControlLib lib;
};

TEST_F(ControlLibSolutionTest, SevenParametersSolvedReportedAndInstalledOnOk) {
    const CoordSysParams truth = TruthWithSeven();
    // Four pairs are in use and the fifth has mode 0, so it serves as a check on the result.
    for (int i = 0; i < 5; ++i) lib.AddPoint(PairFrom(truth, i, i == 4 ? 0 : 3));
    // Set after the pairs are made: the known points contain neither effect, and the flags are
    // there only to be cleared.
    owner.current.nDifang = 1;   // switched off by the install
    owner.current.UseNum = 1;
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    ASSERT_EQ(lib.CalcSevenPar(), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Question");
    EXPECT_EQ(boxes.Boxes()[0].type, MB_OKCANCEL | MB_ICONQUESTION);

    EXPECT_EQ(owner.installs, 1);
    EXPECT_EQ(owner.current.nSevenPar, 1);
    // One sum for four flags: it is zero when each of the other models has been switched off.
    EXPECT_EQ(owner.current.nDifang + owner.current.UseNum + owner.current.VerParUsed + owner.current.nNiheMode, 0);
    EXPECT_LT(WorstMiss(), 1e-4);
    for (const ControlPointPair& p : lib.m_pairs) EXPECT_LT(p.HorizontalResidual, 1e-4);

    // The project's file, the library and the log entry were written.
    CCoordSysFile written;
    ASSERT_EQ(written.Read(L"\\proj\\Config\\proj.par"), 1);
    EXPECT_EQ(written.Params().nSevenPar, 1);
    EXPECT_NEAR(written.Params().szddx, owner.current.szddx, 1e-10);
    EXPECT_EQ(DeviceFileBytes(L"\\proj\\proj.cot"), lib.FileBytes());
    // The log file holds the library's lines alone because the fake owner keeps the heading in
    // memory instead of writing it.
    EXPECT_EQ(DeviceFileBytes(L"\\proj\\proj.log"), lib.FileBytes());
    ASSERT_EQ(owner.logLines.size(), 1u);
    EXPECT_EQ(owner.logLines[0], L"Control Coordinate Library Calculate:");
}

TEST_F(ControlLibSolutionTest, ALibraryThatCannotBeWrittenLeavesTheLogUntouched) {
    for (int i = 0; i < 4; ++i) lib.AddPoint(PairFrom(TruthWithSeven(), i, 3));
    lib.m_path = L"\\no such folder\\proj.cot";
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    // The library is written first, and its failure ends the work before the heading or the log. A
    // log entry therefore stands for a library that was saved.
    EXPECT_EQ(lib.SaveAndLog(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
    EXPECT_TRUE(owner.logLines.empty());
    // Invalid attributes mean that the file does not exist.
    EXPECT_EQ(GetFileAttributesW(L"\\proj\\proj.log"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ControlLibSolutionTest, CancelInstallsAndWritesNothing) {
    const CoordSysParams before = owner.current;
    for (int i = 0; i < 4; ++i) lib.AddPoint(PairFrom(TruthWithSeven(), i, 3));
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDCANCEL);
    // Returns 1 although the user cancels: the result tells that a solution was found, not that it
    // was installed.
    ASSERT_EQ(lib.CalcSevenPar(), 1);
    EXPECT_EQ(owner.installs, 0);
    // The report comes regardless of the answer, and the solution stays in m_result for later use.
    EXPECT_EQ(owner.reports, 1);
    EXPECT_EQ(lib.m_result.seven.used, 1);
    EXPECT_EQ(GetFileAttributesW(L"\\proj\\proj.cot"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(L"\\proj\\Config\\proj.par"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(owner.current.nSevenPar, before.nSevenPar);
}

TEST_F(ControlLibSolutionTest, LargeRotationIsWarnedAbout) {
    for (int i = 0; i < 4; ++i) lib.AddPoint(PairFrom(TruthWithSeven(-0.0005), i, 3));
    ScriptedMessageBoxes boxes;
    // Answers are used in the order they are queued: OK closes the warning, Cancel then declines
    // the install.
    boxes.Answer(IDOK).Answer(IDCANCEL);
    ASSERT_EQ(lib.CalcSevenPar(), 1);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"The Seven Parameter is Too Big, Please Check it!");
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
    // The warning does not alter the solution; the large rotation is kept as solved.
    EXPECT_NEAR(lib.m_result.seven.wz, -0.0005, 1e-9);
}

TEST_F(ControlLibSolutionTest, UnsolvablePairsEndSilentlyAfterTheMatrixMessage) {
    const ControlPointPair same = PairFrom(TruthWithSeven(), 0, 3);
    // The same point three times gives the count of three pairs but no spread between them, so the
    // equations have no single solution.
    for (int i = 0; i < 3; ++i) lib.AddPoint(same);
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(lib.CalcSevenPar(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"矩阵运算提示");
    EXPECT_EQ(owner.reports, 0);
    EXPECT_EQ(owner.installs, 0);
    EXPECT_EQ(GetFileAttributesW(L"\\proj\\proj.cot"), INVALID_FILE_ATTRIBUTES);

    CControlLib empty(&owner);
    // The one queued answer has been used by now, and a box without an answer fails the test. So a
    // library without pairs must return 0 without asking or warning.
    EXPECT_EQ(empty.CalcSevenPar(), 0);
    EXPECT_EQ(empty.CalcPlaneAndHeightPar(), 0);
    EXPECT_EQ(empty.CalcCorrectPar(), 0);
    EXPECT_EQ(empty.CalcSinglePointCorrect(), 0);
}

// A pair the coordinate system cannot place (a measured latitude beyond the
// pole, a known point past the far side of the grid, a height no place has)
// is named; nothing is solved, reported, asked or installed, and no file is
// written. The same for the correction point.
TEST_F(ControlLibSolutionTest, APairTheSystemCannotPlaceIsNamedAndNothingHappens) {
    struct Case {
        const char* name;
        void (*spoil)(ControlPointPair&);
    } cases[] = {
        {"measured latitude beyond the pole", [](ControlPointPair& p) { p.MeasuredLatitude = L"95.0000"; }},
        {"known north past the far side", [](ControlPointPair& p) { p.KnownNorth = L"30000000"; }},
        {"known height past any place", [](ControlPointPair& p) { p.KnownHeight = L"1e300"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int solution = 0; solution < 4; ++solution) {
            SCOPED_TRACE(solution);
            // The library is shared by all rounds of both loops, so the pairs of the round before
            // must go first.
            lib.RemoveAll();
            for (int i = 0; i < 4; ++i) lib.AddPoint(PairFrom(TruthWithSeven(), i, 3));
            // The bad pair is made properly and then spoiled in one field, so that field alone can
            // be the cause. It is added fifth, which is where #05 in the message comes from.
            ControlPointPair bad = PairFrom(TruthWithSeven(), 4, 3);
            bad.KnownName = L"Far";
            c.spoil(bad);
            lib.AddPoint(bad);
            // The single-point solution reads this point and not the list, so its message has the
            // name without a number.
            lib.m_correctPoint = bad;
            // Made anew for each round, so the count below covers a single solution.
            ScriptedMessageBoxes boxes;
            boxes.Answer(IDOK);
            const int result = solution == 0   ? lib.CalcSevenPar()
                               : solution == 1 ? lib.CalcPlaneAndHeightPar()
                               : solution == 2 ? lib.CalcCorrectPar()
                                               : lib.CalcSinglePointCorrect();
            EXPECT_EQ(result, 0);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, solution == 3
                                                 ? L"Point Far lies outside the coordinate system and cannot be calculated!"
                                                 : L"Point #05 Far lies outside the coordinate system and cannot be calculated!");
            EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
            EXPECT_EQ(owner.reports, 0);
            EXPECT_EQ(owner.installs, 0);
            EXPECT_EQ(GetFileAttributesW(L"\\proj\\proj.cot"), INVALID_FILE_ATTRIBUTES);
        }
    }
}

// The pairs usable in plan and in height are counted separately, and each count picks its own
// model. In plan, one pair gives a shift and two or more a plane transformation; in height, two
// give a mean shift, three a fitted plane and six a quadratic surface.
TEST_F(ControlLibSolutionTest, PlaneAndHeightModelFollowsThePairCount) {
    CoordSysParams truth = owner.current;
    PutPlanePar(truth, {1, 1.00002, 0.00015, 35.5, -20.25, 0, 0});
    // Only the height part is set, so each case with vertical pairs has an offset of 2.5 to find.
    PutCorrectPar(truth, {1, 0, 0, -2.5});
    struct Case {
        const char* name;
        std::vector<int> modes;
        int plane, correct, fit;
    } cases[] = {
        {"one horizontal pair: a translation", {1}, 0, 1, 0},
        {"two pairs of both: plane and mean height", {3, 3}, 1, 1, 0},
        {"three vertical pairs: a fitted plane", {2, 2, 2}, 0, 0, 1},
        {"six of both: plane and quadratic surface", {3, 3, 3, 3, 3, 3}, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own owner and library, so flags installed by one cannot pass for the
        // result of the next.
        FakeOwner o;
        o.current = owner.current;
        CControlLib l(&o);
        l.m_path = L"\\proj\\proj.cot";
        for (size_t i = 0; i < c.modes.size(); ++i) l.AddPoint(PairFrom(truth, static_cast<int>(i), c.modes[i]));
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        ASSERT_EQ(l.CalcPlaneAndHeightPar(), 1);
        // Just the install question: the starting system carries no seven parameters, so there is
        // nothing to ask about keeping.
        EXPECT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(o.current.nDifang, c.plane);
        EXPECT_EQ(o.current.UseNum, c.correct);
        EXPECT_EQ(o.current.nNiheMode, c.fit);
        EXPECT_EQ(o.current.nSevenPar, 0);
        if (c.plane) {
            EXPECT_EQ(o.current.PlaneOrgx, 0);
            EXPECT_EQ(o.current.PlaneOrgy, 0);
        }
        // The one pair has mode 1 and says nothing about height, so the height shift stays exactly
        // zero.
        if (c.modes.size() == 1) {
            // The translation puts the one pair exactly on its known point.
            EXPECT_EQ(o.current.szdCorrectH, 0);
            EXPECT_LT(l.m_pairs[0].HorizontalResidual, 1e-6);
        }
        for (const ControlPointPair& p : l.m_pairs) {
            // With a single horizontal pair there is no plane; that case has its own check above.
            if (p.UsedHorizontally() && c.plane) {
                EXPECT_LT(p.HorizontalResidual, 1e-4);
            }
            if (p.UsedVertically()) {
                EXPECT_LT(std::fabs(p.VerticalResidual), 1e-4);
            }
        }
    }
}

TEST_F(ControlLibSolutionTest, PlaneScaleOutsideFivePercentIsWarnedAbout) {
    // One scale on each side of the decision: 0.96 is 4 percent off and passes, 1.06 is 6 percent
    // off and is warned about.
    for (double scale : {0.96, 1.06}) {
        SCOPED_TRACE(scale);
        CoordSysParams truth = owner.current;
        PutPlanePar(truth, {1, scale, 0.01, 100, 200, 0, 0});
        FakeOwner o;
        o.current = owner.current;
        CControlLib l(&o);
        for (int i = 0; i < 3; ++i) l.AddPoint(PairFrom(truth, i, 1));
        ScriptedMessageBoxes boxes;
        // The warning comes before the install question, so its answer has to be queued first, and
        // only where a warning is due.
        if (scale > 1.05) boxes.Answer(IDOK);
        boxes.Answer(IDCANCEL);
        ASSERT_EQ(l.CalcPlaneAndHeightPar(), 1);
        if (scale > 1.05) {
            ASSERT_EQ(boxes.Boxes().size(), 2u);
            // The two commas are expected: one follows the scale, the other begins the text that
            // is joined on.
            EXPECT_EQ(boxes.Boxes()[0].text, L"The Four Par Scale  is:1.060,,Please Check it!");
            EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
        } else {
            EXPECT_EQ(boxes.Boxes().size(), 1u);
        }
        EXPECT_EQ(o.installs, 0);
    }
}

TEST_F(ControlLibSolutionTest, KeptSevenParametersAreNotAppliedTwice) {
    // The current system carries a datum shift; the plane and height fits
    // must be solved on top of it, so the installed system reproduces the
    // known points.
    CoordSysParams truth = TruthWithSeven();
    // The truth has the same seven parameters as the owner below, plus a plane and a height fit.
    // Only these last two are left for the solution to find.
    PutPlanePar(truth, {1, 0.99999, -0.0002, -3.25, 4.5, 0, 0});
    PutCorrectPar(truth, {0, 0, 0, 0});
    truth.nNiheMode = 1;
    truth.szdNiheA0 = 1.5;
    truth.szdNiheA1 = 1e-5;
    truth.szdNiheA2 = -2e-5;
    truth.szdNiheX0 = 3300000;
    truth.szdNiheY0 = 500000;
    owner.current = TruthWithSeven();
    for (int i = 0; i < 5; ++i) lib.AddPoint(PairFrom(truth, i, 3));
    ScriptedMessageBoxes boxes;
    // The first OK keeps the seven parameters, the second installs the result.
    boxes.Answer(IDOK).Answer(IDOK);
    ASSERT_EQ(lib.CalcPlaneAndHeightPar(), 1);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"The Seven Parameter is Used, Reserve this Parameter?");
    EXPECT_EQ(owner.current.nSevenPar, 1);
    EXPECT_EQ(owner.current.nDifang, 1);
    EXPECT_EQ(owner.current.nNiheMode, 1);
    // Were the datum shift left out of the solving or applied twice, its metres would show here.
    // The limit is twice the usual one.
    EXPECT_LT(WorstMiss(), 2e-4);
}

TEST_F(ControlLibSolutionTest, MeanShiftCorrection) {
    CoordSysParams truth = owner.current;
    PutCorrectPar(truth, {1, 1.25, -2.5, 0.75});
    // Set after truth was copied, so the known points are made without it.
    owner.current.nSevenPar = 1;   // switched off by this solution
    // The modes split the work: the plan shift is the mean of the first two pairs, the height
    // shift that of the last two. Only the middle pair counts in both.
    lib.AddPoint(PairFrom(truth, 0, 1));
    lib.AddPoint(PairFrom(truth, 1, 3));
    lib.AddPoint(PairFrom(truth, 2, 2));
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    ASSERT_EQ(lib.CalcCorrectPar(), 1);
    EXPECT_EQ(owner.current.UseNum, 1);
    EXPECT_EQ(owner.current.nSevenPar, 0);
    EXPECT_NEAR(owner.current.szdCorrectX, 1.25, 1e-6);
    EXPECT_NEAR(owner.current.szdCorrectY, -2.5, 1e-6);
    EXPECT_NEAR(owner.current.szdCorrectH, 0.75, 1e-6);
}

TEST_F(ControlLibSolutionTest, SinglePointCorrectionNeverAsksAndKeepsTheOtherBlocks) {
    owner.current = TruthWithSeven();
    PutPlanePar(owner.current, {1, 1.00001, 0.0001, 2, 3, 0, 0});
    owner.current.VerParUsed = 1;
    owner.current.VerParVerAdd = 0.4;
    CoordSysParams truth = owner.current;
    // Switched off in the truth so that the known height takes its whole offset from the
    // correction, 0.4 + 0.15. The installed system already adds 0.4 through its own block, so the
    // solution must come out as the remaining 0.15.
    truth.VerParUsed = 0;
    PutCorrectPar(truth, {1, 0.3, -0.2, 0.4 + 0.15});
    lib.m_correctPoint = PairFrom(truth, 3, 3);
    ScriptedMessageBoxes boxes;   // any box would fail the test
    ASSERT_EQ(lib.CalcSinglePointCorrect(), 1);
    EXPECT_EQ(owner.installs, 1);
    EXPECT_EQ(owner.current.nSevenPar, 1);
    EXPECT_EQ(owner.current.nDifang, 1);
    EXPECT_EQ(owner.current.VerParUsed, 1);
    EXPECT_EQ(owner.current.UseNum, 1);
    EXPECT_NEAR(owner.current.szdCorrectX, 0.3, 1e-6);
    EXPECT_NEAR(owner.current.szdCorrectY, -0.2, 1e-6);
    EXPECT_NEAR(owner.current.szdCorrectH, 0.15, 1e-6);

    // A correction point that is not in use gives 0, and the system installed before stays.
    lib.m_correctPoint.UseMode = 0;
    EXPECT_EQ(lib.CalcSinglePointCorrect(), 0);
    EXPECT_EQ(owner.installs, 1);
}

TEST_F(ControlLibSolutionTest, ReportLines) {
    CoordSysParams truth = owner.current;
    PutCorrectPar(truth, {1, 0.5, 0, 0});
    lib.AddPoint(PairFrom(truth, 0, 3));
    lib.AddPoint(PairFrom(truth, 1, 1));
    lib.AddPoint(PairFrom(truth, 2, 2));
    lib.AddPoint(PairFrom(truth, 3, 0));
    // Pulls the two horizontal pairs 0.3 apart. The mean shift moves by half of it, which leaves
    // each of them 0.15 off.
    lib.m_pairs[0].KnownNorth = FormatW(L"%.6f", NumberOf(lib.m_pairs[0].KnownNorth) + 0.3);
    // Does the same in height for the first and third pairs: 0.02 apart, so about 0.01 is left on
    // each.
    lib.m_pairs[2].KnownHeight = FormatW(L"%.6f", NumberOf(lib.m_pairs[2].KnownHeight) - 0.02);
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDCANCEL);
    ASSERT_EQ(lib.CalcCorrectPar(), 1);
    const auto& r = owner.reportLines;
    // Two lines with the residual ranges, then one line for each of the four pairs, in the order
    // they were added.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].rfind(L"H Residual:", 0), 0u);
    EXPECT_EQ(r[1].rfind(L"V Residual:", 0), 0u);
    // The name is padded to ten characters so that the columns line up: four for the number and
    // comma, ten for the name and one comma make the fifteen compared.
    EXPECT_EQ(r[2].substr(0, 15), L"#01,K1        ,");
    // A mode 1 pair has no height residual and a mode 2 pair no horizontal one. NULL fills the
    // gap, padded to keep the width.
    EXPECT_NE(r[3].find(L",V Residual:          NULL"), std::wstring::npos);
    EXPECT_NE(r[4].find(L"H Residual:          NULL,"), std::wstring::npos);
    // A pair that is not in use is listed by number and name only.
    EXPECT_EQ(r[5], L"#04,K4        ");
    // The range is taken over the two pairs used in plan; the other two must not widen it.
    EXPECT_EQ(r[0], FormatW(L"H Residual:%.4fm~%.4fm,", std::fmin(lib.m_pairs[0].HorizontalResidual, lib.m_pairs[1].HorizontalResidual),
                            std::fmax(lib.m_pairs[0].HorizontalResidual, lib.m_pairs[1].HorizontalResidual)));
}

}  // namespace
