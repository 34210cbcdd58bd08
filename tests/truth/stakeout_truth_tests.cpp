// Stakeout to a library point given by latitude and longitude: the distance
// and the north difference on the navigation page are those PROJ gives for
// the target and the fix, before and after a single-point correction is set
// in the coordinate system; the point picker says which point kinds it shows.
#include "TruthTestEnv.h"

#include "geodesy/screens/ConfigCorSysDlg.h"
#include "geodesy/screens/CorSysParDlgs.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/nav/NavView.h"

#include <cmath>
#include <regex>

namespace {
using Picker = CToolCoordinateLibDlg;
constexpr UINT kTargetCommand = 32831;
constexpr int kCoordSysButton = 1075, kCorrectSet = 1118, kCorrectUsed = 1131, kCorrectNorth = 1146,
              kCorrectEast = 1147;
constexpr UINT kStrShown = 8205, kStrStakeout = 8210;
constexpr int kFilterLine = 8241;  // the picker's line saying which points it shows
// T1 at 39 54 30 N, 116 23 55 E (the fixes stand at 39.9075, 116.3972); a survey
// point the navigation filter leaves out by default.
const std::string kLibrary = "T1,39.5430,116.2355,52.000,,1,4,\r\nQ9,3380000,500000,40,,0,0,\r\n";
constexpr double kTargetLat = 39 + 54 / 60.0 + 30 / 3600.0, kTargetLon = 116 + 23 / 60.0 + 55 / 3600.0;

class StakeoutTruthTest : public TruthTest {
protected:
    // The number a navigation field shows ("Dis.:12.345m").
    double FieldValue(int field)
    {
        CView* nav = Frame().MasterFrame()->FindView(31);
        const std::string text = WideToMb(D().Text(CNavView::kFields[static_cast<size_t>(field)], nav));
        std::smatch m;
        if (!std::regex_search(text, m, std::regex(R"((-?[0-9]+\.[0-9]{3})m)")))
            return std::nan("");
        return std::stod(m[1]);
    }
    // The page against PROJ for the last fix, with a plane shift the system adds to both.
    void ExpectGuidanceAsProjGivesIt(double shiftN, double shiftE)
    {
        SogVertex fix, target;
        fix.latitude = Frame().m_solution.latitude;
        fix.longitude = Frame().m_solution.longitude;
        target.latitude = kTargetLat;
        target.longitude = kTargetLon;
        const auto grid = GridByProj({fix, target});
        ASSERT_EQ(grid.size(), 2u);
        const double dN = (grid[1].first + shiftN) - (grid[0].first + shiftN);
        const double dE = (grid[1].second + shiftE) - (grid[0].second + shiftE);
        EXPECT_NEAR(FieldValue(0), dN, 0.002);
        EXPECT_NEAR(FieldValue(3), std::hypot(dN, dE), 0.002);
    }
};
}  // namespace

TEST_P(StakeoutTruthTest, DistanceToAGeodeticTargetStaysTrueAfterASinglePointCorrection)
{
    WriteDeviceFile(CorLibFile(), kLibrary);
    ChooseSection(D(), Frame(), ID_MAIN_NAVIGATION);
    ASSERT_EQ(Frame().MasterFrame()->CurrentViewId(), 31);
    // The picker shows the stakeout points only, and says so.
    D().OnNextDialog(Picker::kTemplate, [&](CDialog& d) {
        EXPECT_EQ(D().Text(kFilterLine, &d), FormatW(Text(kStrShown).c_str(), Text(kStrStakeout).c_str(), 1, 2));
        EXPECT_TRUE(D().Visible(kFilterLine, &d));
        D().SelectListRow(Picker::kList, 0, &d);
        D().Click(IDOK, &d);
    });
    SubMenu(ID_MAIN_NAVIGATION, IDC_SUB_NAV, kTargetCommand);
    ASSERT_TRUE(Frame().m_navEngine.m_bHasTarget);
    FeedFix(0);
    ExpectGuidanceAsProjGivesIt(0, 0);

    // A single-point correction of 40 m north and 25 m west, set in the coordinate system.
    ChooseSection(D(), Frame(), ID_MAIN_SETUP);
    D().OnNextDialog(CConfigCorSysDlg::kTemplate, [&](CDialog& sys) {
        D().OnNextDialog(CConfigCorSysCorrectParDlg::kTemplate, [&](CDialog& c) {
            D().Click(kCorrectUsed, &c);
            D().SetEditText(kCorrectNorth, L"40", &c);
            D().SetEditText(kCorrectEast, L"-25", &c);
            D().Click(IDOK, &c);
        });
        D().Click(kCorrectSet, &sys);
        D().Click(IDOK, &sys);
    });
    D().Click(kCoordSysButton, Frame().MasterFrame()->FindView(kViewOptions));
    ASSERT_EQ(Frame().m_coordSys.UseNum, 1);

    ChooseSection(D(), Frame(), ID_MAIN_NAVIGATION);
    FeedFix(1);
    ExpectGuidanceAsProjGivesIt(40, -25);
}

INSTANTIATE_TEST_SUITE_P(Languages, StakeoutTruthTest, ::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH));
