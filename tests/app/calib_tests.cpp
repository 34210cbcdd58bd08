// The calibration screens on the program's real frame: the conversion page
// against PROJ's cct for every source and target form, the control-point page
// with a calibration whose truth is known (pairs made with cct, not with our
// engine), the report and its file, the averaged capture on the manual clock,
// and the single-point site correction.
#include "AppTestEnv.h"

#include "geodesy/DmsAngle.h"
#include "geodesy/GeoConstants.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/filedlg/FileDlg.h"
#include "tests/geodesy/PeerRun.h"
#include "tools/calib/ToolConvert.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Beijing-54 on a 3-degree Gauss-Kruger zone at 117E, with a datum shift and
// a plane similarity: the system whose grid the tests reproduce.
struct Seven {
    double dX, dY, dZ, wx, wy, wz, dK;
};
const Seven kSeven = {-15.4, 118.7, 49.2, 1.5e-6, -2.1e-6, 2.7e-6, 3.8e-6};
struct Plane {
    double dn, de, rotation, k;
};
const Plane kPlane = {2.35, -1.75, 0.00011, 1.0000125};

CoordSysParams KnownSystem(bool seven, bool plane)
{
    CoordSysParams cs = DefaultCoordSysParams();
    cs.szdDa = 6378245.0;
    cs.szdDf = 298.3;
    cs.nTouYin = 0;
    cs.szdCenter = 117;
    cs.szlTx = 0;
    cs.szlTy = 500000;
    cs.szdTk = 1;
    cs.szdTHigh = 0;
    cs.szdProjectLat = 0;
    cs.nSevenPar = seven ? 1 : 0;
    cs.szddx = kSeven.dX, cs.szddy = kSeven.dY, cs.szddz = kSeven.dZ;
    cs.szdWx = kSeven.wx, cs.szdWy = kSeven.wy, cs.szdWz = kSeven.wz, cs.szddK = kSeven.dK;
    cs.nDifang = plane ? 1 : 0;
    cs.szdCx1 = kPlane.dn, cs.szdCy1 = kPlane.de, cs.szdCa1 = kPlane.rotation, cs.szdCk1 = kPlane.k;
    cs.PlaneOrgx = cs.PlaneOrgy = 0;
    return cs;
}

// cct pipelines from WGS-84 longitude/latitude/height (degrees).
const std::string kWgsCart = " +step +proj=cart +ellps=WGS84 ";
const std::string kLocalInvCart = " +step +inv +proj=cart +a=6378245 +rf=298.3 ";
const std::string kLocalTm = " +step +proj=tmerc +a=6378245 +rf=298.3 +lon_0=117 +lat_0=0 +k=1 +x_0=500000 +y_0=0 ";
const std::string kWgsTm = " +step +proj=tmerc +ellps=WGS84 +lon_0=117 +lat_0=0 +k=1 +x_0=500000 +y_0=0 ";

std::string SevenStep(bool on)
{
    return on ? CctSevenParStep(kSeven.dX, kSeven.dY, kSeven.dZ, kSeven.wx, kSeven.wy, kSeven.wz, kSeven.dK) : "";
}
std::string PlaneStep() { return CctPlaneStep(kPlane.dn, kPlane.de, kPlane.rotation, kPlane.k, 0, 0); }

// Runs cct over WGS-84 points; each result line's first three numbers.
std::vector<std::vector<double>> Cct(const std::string& steps, const std::vector<std::array<double, 3>>& lonLatH)
{
    std::string input;
    for (const auto& p : lonLatH) {
        char line[128];
        std::snprintf(line, sizeof line, "%.12f %.12f %.6f 0\n", p[0], p[1], p[2]);
        input += line;
    }
    const PeerResult r = RunPeer("cct -d 11 +proj=pipeline " + steps, input);
    EXPECT_TRUE(r.ok) << r.error;
    std::vector<std::vector<double>> out;
    for (const std::string& l : r.lines)
        out.push_back(NumbersOf(l));
    EXPECT_EQ(out.size(), lonLatH.size());
    return out;
}

std::wstring Packed(double degrees) { return FormatW(L"%.10f", ConvertDmsAngle(degrees * geo::kDegToRad, 0)); }
double Unpacked(const std::wstring& text) { return ConvertDmsAngle(std::wcstod(text.c_str(), nullptr), 1) * geo::kRadToDeg; }

class CalibTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        boxes_->Answer(IDOK);  // the expansion port's restart note
        Start();
        driver_ = std::make_unique<UiTestDriver>();
    }
    void TearDown() override
    {
        if (driver_) {
            EXPECT_TRUE(driver_->UnexpectedDialogs().empty());
            EXPECT_EQ(driver_->Boxes().UnusedAnswers(), 0u);
        }
        driver_.reset();
        AppTest::TearDown();
    }
    UiTestDriver& D() { return *driver_; }
    CView* ShowPage(UINT command, int view)
    {
        Frame().SendMessage(WM_COMMAND, command, 0);
        D().Pump();
        EXPECT_EQ(Frame().MasterFrame()->CurrentViewId(), view);
        return Frame().MasterFrame()->FindView(view);
    }
    std::unique_ptr<UiTestDriver> driver_;
};

using Convert = CToolConvert;

} // namespace

TEST_F(CalibTest, ConversionPageAgreesWithCctForEveryForm)
{
    Frame().ApplyCoordSys(KnownSystem(true, true));
    const std::vector<std::array<double, 3>> points = {{117.35, 30.5, 45.25}, {115.9, 31.75, 812.4}};
    // The three WGS-84 source forms and the three local targets, all from cct.
    const auto wgsPlane = Cct(kWgsTm, points);
    const auto wgsXyz = Cct(kWgsCart, points);
    const auto localXyz = Cct(kWgsCart + SevenStep(true), points);
    const auto localLlh = Cct(kWgsCart + SevenStep(true) + kLocalInvCart, points);
    const auto localGrid = Cct(kWgsCart + SevenStep(true) + kLocalInvCart + kLocalTm + PlaneStep(), points);
    ASSERT_EQ(localGrid.size(), points.size());

    CView* page = ShowPage(ID_TOOL_CONVERT, 61);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(D().Text(Convert::kSourceLabels[0], page), L"B:");
    EXPECT_EQ(D().Text(Convert::kTargetLabels[0], page), L"x:");
    for (size_t i = 0; i < points.size(); ++i) {
        const std::wstring sources[3][3] = {
            {FormatW(L"%.4f", wgsPlane[i][1]), FormatW(L"%.4f", wgsPlane[i][0]), FormatW(L"%.4f", points[i][2])},
            {Packed(points[i][1]), Packed(points[i][0]), FormatW(L"%.4f", points[i][2])},
            {FormatW(L"%.4f", wgsXyz[i][0]), FormatW(L"%.4f", wgsXyz[i][1]), FormatW(L"%.4f", wgsXyz[i][2])}};
        for (int from = 0; from < 3; ++from)
            for (int to = 0; to < 3; ++to) {
                SCOPED_TRACE(testing::Message() << "point " << i << " from " << from << " to " << to);
                D().SelectCombo(Convert::kSourceKind, from, page);
                D().SelectCombo(Convert::kTargetKind, to, page);
                for (int k = 0; k < 3; ++k)
                    D().SetEditText(Convert::kSource[k], sources[from][k], page);
                D().Click(Convert::kConvert, page);
                std::wstring got[3];
                for (int k = 0; k < 3; ++k)
                    got[k] = D().Text(Convert::kTarget[k], page);
                if (to == 1) {
                    // Ten decimals of dd.mmss; 1e-9 degrees is about 0.1 mm.
                    EXPECT_EQ(got[0].size() - got[0].find(L'.'), 11u) << got[0];
                    EXPECT_NEAR(Unpacked(got[0]), localLlh[i][1], 1e-9);
                    EXPECT_NEAR(Unpacked(got[1]), localLlh[i][0], 1e-9);
                    EXPECT_NEAR(std::wcstod(got[2].c_str(), nullptr), localLlh[i][2], 1.5e-3);
                } else {
                    const std::vector<double> want = to == 0
                        ? std::vector<double>{localGrid[i][1], localGrid[i][0], localGrid[i][2]}
                        : std::vector<double>{localXyz[i][0], localXyz[i][1], localXyz[i][2]};
                    for (int k = 0; k < 3; ++k) {
                        EXPECT_EQ(got[k].size() - got[k].find(L'.'), 4u) << got[k];
                        EXPECT_NEAR(std::wcstod(got[k].c_str(), nullptr), want[static_cast<size_t>(k)], 1.5e-3) << k;
                    }
                }
            }
    }
    EXPECT_EQ(D().Text(Convert::kTargetLabels[0], page), L"X:");
    EXPECT_EQ(D().Text(Convert::kSourceLabels[2], page), L"Z:");
}

TEST_F(CalibTest, ConversionCorrectionNamesRefusalsAndSaving)
{
    // Seven parameters off (stale values stay in the block), a correction block on.
    CoordSysParams cs = KnownSystem(false, false);
    cs.UseNum = 1;
    cs.szdCorrectX = 1.25, cs.szdCorrectY = -2.5, cs.szdCorrectH = 0.75;
    Frame().ApplyCoordSys(cs);
    const std::vector<std::array<double, 3>> p = {{117.35, 30.5, 45.25}};
    const auto grid = Cct(kLocalTm, p);  // no datum step: WGS-84 angles on the local grid
    const auto xyz = Cct(kWgsCart, p);
    ASSERT_EQ(grid.size(), 1u);
    CView* page = ShowPage(ID_TOOL_CONVERT, 61);
    const auto convert = [&](int from, int to, const std::wstring (&texts)[3]) {
        D().SelectCombo(Convert::kSourceKind, from, page);
        D().SelectCombo(Convert::kTargetKind, to, page);
        for (int k = 0; k < 3; ++k)
            D().SetEditText(Convert::kSource[k], texts[k], page);
        D().Click(Convert::kConvert, page);
        return std::array<std::wstring, 3>{D().Text(Convert::kTarget[0], page), D().Text(Convert::kTarget[1], page),
                                           D().Text(Convert::kTarget[2], page)};
    };
    const std::wstring llh[3] = {Packed(30.5), Packed(117.35), L"45.25"};
    const std::wstring geocentric[3] = {FormatW(L"%.4f", xyz[0][0]), FormatW(L"%.4f", xyz[0][1]),
                                        FormatW(L"%.4f", xyz[0][2])};
    // A grid target carries the correction; geodetic and geocentric targets do not.
    D().SetEditText(Convert::kSourceName, L"K7", page);
    const auto g = convert(1, 0, llh);
    EXPECT_NEAR(std::wcstod(g[0].c_str(), nullptr), grid[0][1] + 1.25, 1e-3);
    EXPECT_NEAR(std::wcstod(g[1].c_str(), nullptr), grid[0][0] - 2.5, 1e-3);
    EXPECT_EQ(g[2], L"46.000");
    // The name follows the source only into an empty target name.
    EXPECT_EQ(D().Text(Convert::kTargetName, page), L"K7");
    D().SetEditText(Convert::kSourceName, L"K8", page);
    convert(1, 0, llh);
    EXPECT_EQ(D().Text(Convert::kTargetName, page), L"K7");
    // Geocentric to geodetic equals geodetic to geodetic; geocentric to
    // geocentric is the identity while the seven parameters are off.
    const auto fromXyz = convert(2, 1, geocentric), fromLlh = convert(1, 1, llh);
    EXPECT_NEAR(Unpacked(fromXyz[0]), Unpacked(fromLlh[0]), 1e-9);
    EXPECT_NEAR(Unpacked(fromXyz[1]), Unpacked(fromLlh[1]), 1e-9);
    EXPECT_NEAR(std::wcstod(fromXyz[2].c_str(), nullptr), std::wcstod(fromLlh[2].c_str(), nullptr), 1e-3);
    const auto same = convert(2, 2, geocentric);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(std::wcstod(same[static_cast<size_t>(k)].c_str(), nullptr), xyz[0][static_cast<size_t>(k)], 1e-3);

    // Bad source texts are refused at their field, the result left as it was.
    const struct {
        int kind;
        std::wstring texts[3];
        UINT message;
        int field;
    } refusals[] = {
        {1, {L"30.6000", L"117", L"1"}, 7403, Convert::kSource[0]},
        {1, {L"30", L"117.3075", L"1"}, 7404, Convert::kSource[1]},
        {0, {L"3380000", L"12a", L"1"}, 7402, Convert::kSource[1]},
        {2, {L"1", L"2", L"x"}, 7405, Convert::kSource[2]},
    };
    for (const auto& r : refusals) {
        D().Boxes().Answer(IDOK);
        const auto before = convert(r.kind, 0, r.texts);
        EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(r.message));
        EXPECT_TRUE(D().HasFocus(r.field, page)) << r.message;
        EXPECT_EQ(before, same);
    }
    // The geocentre has no latitude: refused, nothing shown.
    D().Boxes().Answer(IDOK);
    const std::wstring origin[3] = {L"0", L"0", L"0"};
    convert(2, 1, origin);
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(437));

    // Saved to the library and twice to a file of the user's choice.
    const auto result = convert(1, 0, llh);
    D().ChooseNextMenu(Convert::kSaveToLibrary);
    D().Boxes().Answer(IDOK);
    D().Click(Convert::kSave, page);
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(396));
    const std::string line = "K7," + std::string(result[0].begin(), result[0].end()) + "," +
        std::string(result[1].begin(), result[1].end()) + ",46.000,Cal Convert 2025-12-12 08:40:00,0,3,\r\n";
    EXPECT_EQ(ReadDeviceFile(Frame().m_project.strDataFolder + L"\\CorLib.dat"), line);
    for (int i = 0; i < 2; ++i) {
        D().ChooseNextMenu(Convert::kSaveToFile);
        D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
            EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Application Data"));
            D().SetEditText(CFileDlg::kName, L"converted");
            D().Click(IDOK);
        });
        D().Click(Convert::kSave, page);
    }
    EXPECT_EQ(ReadDeviceFile(L"\\Application Data\\converted.dat"), line + line);
    // A name that would break the line is refused.
    D().SetEditText(Convert::kTargetName, L"K,7", page);
    D().Boxes().Answer(IDOK);
    D().Click(Convert::kSave, page);
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(7400));
}

TEST_F(CalibTest, ConversionScreensInBothLanguages)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        driver_.reset();
        Stop();
        UseLanguage(lang);
        Start();
        driver_ = std::make_unique<UiTestDriver>();
        Frame().ApplyCoordSys(KnownSystem(true, true));
        const std::string suffix = lang == LANG_ID_CHINESE ? "_zh.png" : "_en.png";
        CView* page = ShowPage(ID_TOOL_CONVERT, 61);
        ASSERT_NE(page, nullptr);
        D().SetEditText(Convert::kSourceName, L"G7", page);
        D().SetEditText(Convert::kSource[0], L"30.3000000000", page);
        D().SetEditText(Convert::kSource[1], L"117.2100000000", page);
        D().SetEditText(Convert::kSource[2], L"45.250", page);
        D().Click(Convert::kConvert, page);
        D().Pump();
        EXPECT_TRUE(MatchesGolden("convert" + suffix, RECT{0, 143, 477, 587}));
    }
}
