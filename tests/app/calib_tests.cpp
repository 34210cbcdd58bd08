// The calibration screens on the program's real frame: the conversion page
// against PROJ's cct for every source and target form, the control-point page
// with a calibration whose truth is known (pairs made with cct, not with our
// engine), the report and its file, the averaged capture on the manual clock,
// and the single-point site correction.
#include "AppTestEnv.h"

#include "geodesy/DmsAngle.h"
#include "geodesy/GeoConstants.h"
#include "platform/base/Format.h"
#include "platform/base/IoFaults.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/filedlg/FileDlg.h"
#include "tests/geodesy/PeerRun.h"
#include "sim/ReceiverModel.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/calib/ControlLibDlgs.h"
#include "tools/calib/ToolControlLib.h"
#include "tools/calib/ToolConvert.h"
#include "tools/calib/ToolCorrectGuide.h"
#include "shell/helpers/ValueRange.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>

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

class CalibTest : public DrivenAppTest {
protected:
    CView* ShowPage(UINT command, int view)
    {
        ChooseCommand(D(), Frame(), ID_MAIN_TOOL, command);
        EXPECT_EQ(Frame().MasterFrame()->CurrentViewId(), view);
        return Frame().MasterFrame()->FindView(view);
    }
    // The program started again in a language with a system installed; the
    // golden pictures' suffix.
    std::string RestartIn(LANGID lang, const CoordSysParams& cs)
    {
        const std::string suffix = DrivenAppTest::RestartIn(lang);
        Frame().ApplyCoordSys(cs);
        return suffix;
    }
};

using Convert = CToolConvert;
using Control = CToolControlLib;
using PairDlg = CToolControlLibAddDlg;
using Report = CToolControlLibReportDlg;

// One control point: the WGS-84 position as measured, the known local grid.
struct Pair {
    std::wstring name;
    std::array<double, 3> wgs;    // longitude, latitude, height
    std::array<double, 3> known;  // north, east, height
};

// Points around 30.5N 117.3E over about 10 km, their known grid made by cct
// through the known system.
std::vector<Pair> KnownPairs(const std::vector<std::array<double, 3>>& wgs, const wchar_t* prefix)
{
    const auto grid = Cct(kWgsCart + SevenStep(true) + kLocalInvCart + kLocalTm + PlaneStep(), wgs);
    std::vector<Pair> pairs;
    for (size_t i = 0; i < grid.size(); ++i)
        pairs.push_back({FormatW(L"%s%d", prefix, static_cast<int>(i + 1)), wgs[i], {grid[i][1], grid[i][0], grid[i][2]}});
    return pairs;
}

class CalibPageTest : public CalibTest {
protected:
    Control* ShowControlPage()
    {
        return static_cast<Control*>(ShowPage(ID_TOOL_LOCALIZATION, 65));
    }
    CListCtrl& List(CWnd* page) { return *D().Get<CListCtrl>(Control::kList, page); }
    void FillPair(const std::vector<std::wstring>& texts, int type)
    {
        const int ids[] = {PairDlg::kKnownName, PairDlg::kKnownNorth, PairDlg::kKnownEast, PairDlg::kKnownHeight,
                           PairDlg::kMeasuredName, PairDlg::kLatitude, PairDlg::kLongitude, PairDlg::kMeasuredHeight};
        for (size_t i = 0; i < texts.size(); ++i)
            D().SetEditText(ids[i], texts[i]);
        D().SelectCombo(PairDlg::kType, type);
    }
    std::vector<std::wstring> PairTexts(const Pair& p)
    {
        return {p.name, FormatW(L"%.4f", p.known[0]), FormatW(L"%.4f", p.known[1]), FormatW(L"%.4f", p.known[2]),
                L"M" + p.name, Packed(p.wgs[1]), Packed(p.wgs[0]), FormatW(L"%.4f", p.wgs[2])};
    }
    void AddPair(CWnd* page, const std::vector<std::wstring>& texts, int type)
    {
        D().OnNextDialog(PairDlg::kTemplate, [&, texts, type](CDialog& d) {
            FillPair(texts, type);
            D().Click(IDOK, &d);
        });
        D().Click(Control::kAdd, page);
    }
    // Runs a solver from the Cal. menu; the report is read, saved to `file`
    // when given, and closed; `answers` are the message boxes' answers in order.
    std::vector<std::wstring> Solve(CWnd* page, UINT command, const std::wstring& file = L"")
    {
        std::vector<std::wstring> lines;
        D().OnNextDialog(Report::kTemplate, [&](CDialog& r) {
            CListBox* list = D().Get<CListBox>(Report::kList, &r);
            for (int i = 0; list && i < list->GetCount(); ++i) {
                std::wstring line;
                list->GetText(i, line);
                lines.push_back(line);
            }
            if (!file.empty()) {
                D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
                    EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Application Data"));
                    D().SetEditText(CFileDlg::kName, file);
                    D().Click(IDOK);
                });
                D().Click(Report::kSave, &r);
            }
            D().Click(IDOK, &r);
        });
        D().ChooseNextMenu(command);
        D().Click(Control::kCal, page);
        return lines;
    }
    // Every point through the fix road's conversion against its known grid.
    void ExpectGridReproduced(const std::vector<Pair>& points, double tolerance)
    {
        for (const Pair& p : points) {
            double n, e, h;
            Frame().WgsToLocal(p.wgs[1], p.wgs[0], p.wgs[2], n, e, h);
            EXPECT_NEAR(n, p.known[0], tolerance) << std::string(p.name.begin(), p.name.end());
            EXPECT_NEAR(e, p.known[1], tolerance) << std::string(p.name.begin(), p.name.end());
            EXPECT_NEAR(h, p.known[2], tolerance) << std::string(p.name.begin(), p.name.end());
        }
    }
};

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

    // Bad source texts are refused at their field, named as the page labels it; the
    // result of the texts before goes with them.
    const auto named = [](UINT pattern, const wchar_t* axis) {
        return FormatW(LoadStringW(pattern).c_str(), (LoadStringW(7430) + L" " + axis).c_str());
    };
    const struct {
        int kind;
        std::wstring texts[3];
        std::wstring message;
        int field;
    } refusals[] = {
        {1, {L"30.6000", L"117", L"1"}, named(7413, L"B"), Convert::kSource[0]},
        {1, {L"30", L"117.3075", L"1"}, named(7413, L"L"), Convert::kSource[1]},
        {0, {L"3380000", L"12a", L"1"}, named(7410, L"y"), Convert::kSource[1]},
        {2, {L"1", L"2", L"x"}, named(7410, L"Z"), Convert::kSource[2]},
    };
    for (const auto& r : refusals) {
        D().Boxes().Answer(IDOK);
        const auto shown = convert(r.kind, 0, r.texts);
        EXPECT_EQ(D().Boxes().Boxes().back().text, r.message);
        EXPECT_TRUE(D().HasFocus(r.field, page)) << WideToMb(r.message);
        EXPECT_EQ(shown, (std::array<std::wstring, 3>{}));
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
        const std::string suffix = RestartIn(lang, KnownSystem(true, true));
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

TEST_F(CalibPageTest, CalibrationReproducesAKnownGridAndReportsItsResiduals)
{
    Frame().ApplyCoordSys(KnownSystem(false, false));
    const std::vector<Pair> control = KnownPairs({{117.25, 30.46, 21.5}, {117.34, 30.47, 35.25}, {117.31, 30.54, 80.75},
                                                  {117.22, 30.53, 44.0}, {117.29, 30.50, 52.5}, {117.36, 30.52, 29.0}},
                                                 L"K");
    std::vector<std::array<double, 3>> checkWgs;
    for (int i = 0; i < 20; ++i)
        checkWgs.push_back({117.23 + 0.0061 * i, 30.465 + 0.0037 * ((i * 7) % 20), 25.0 + 2.5 * i});
    const std::vector<Pair> check = KnownPairs(checkWgs, L"C");
    ASSERT_EQ(control.size(), 6u);
    ASSERT_EQ(check.size(), 20u);

    Control* page = ShowControlPage();
    ASSERT_NE(page, nullptr);
    for (const Pair& p : control)
        AddPair(page, PairTexts(p), 3);
    ASSERT_EQ(List(page).GetItemCount(), 6);
    EXPECT_EQ(List(page).GetItemText(5, 1), L"K6");
    EXPECT_EQ(List(page).GetItemText(5, 11), LoadStringW(61204));
    const std::wstring lib = Frame().m_project.controlLib.m_path;
    EXPECT_NE(ReadDeviceFile(lib).find("K6,"), std::string::npos);

    // Before: the plain projection misses the known grid by metres.
    double n0, e0, h0;
    Frame().WgsToLocal(control[0].wgs[1], control[0].wgs[0], control[0].wgs[2], n0, e0, h0);
    EXPECT_GT(std::hypot(n0 - control[0].known[0], e0 - control[0].known[1]), 1.0);
    // The datum shift first, then the plane and height fit with the shift kept.
    D().Boxes().Answer(IDOK);  // install
    const auto seven = Solve(page, Control::kCalSeven);
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(427));
    EXPECT_EQ(seven.size(), 8u);
    EXPECT_EQ(Frame().m_coordSys.nSevenPar, 1);
    D().Boxes().Answer(IDOK);  // keep the seven parameters
    D().Boxes().Answer(IDOK);  // install
    const auto lines = Solve(page, Control::kCalPlaneAndHeight, L"calibration");
    const CoordSysParams& cs = Frame().m_coordSys;
    EXPECT_EQ(cs.nSevenPar, 1);
    EXPECT_EQ(cs.nDifang, 1);
    EXPECT_EQ(cs.nNiheMode, 1);
    // The fix road reproduces the grid at the control points and at points it never saw.
    ExpectGridReproduced(control, 1e-3);
    ExpectGridReproduced(check, 1e-3);

    // The residuals on the page are those of the report file.
    const std::string report = ReadDeviceFile(L"\\Application Data\\calibration.txt");
    EXPECT_EQ(report.rfind("Convert Parameter Report\r\n\r\nData:2025-12-12 08:40:00\r\n\r\n"
                           "Seven Parameter\r\nFour Parameter\r\nNihe Parameter\r\n\r\n", 0), 0u);
    ASSERT_EQ(lines.size(), 8u);
    for (int row = 0; row < 6; ++row) {
        const std::wstring& line = lines[static_cast<size_t>(row) + 2];
        const std::string narrow = WideToMb(line);
        EXPECT_NE(report.find(narrow + "\r\n"), std::string::npos) << narrow;
        double h = 0, v = 0;
        const size_t hAt = line.find(L':'), vAt = line.find(L':', hAt + 1);
        h = std::wcstod(line.c_str() + hAt + 1, nullptr);
        v = std::wcstod(line.c_str() + vAt + 1, nullptr);
        EXPECT_EQ(List(page).GetItemText(row, 9), FormatW(L"%.4f", h)) << narrow;
        EXPECT_EQ(List(page).GetItemText(row, 10), FormatW(L"%.4f", v)) << narrow;
    }
    // Installing wrote the log line and the project's system.
    EXPECT_NE(ReadDeviceFile(Frame().m_project.strLogFile).find("Set Convert Coordinate System Parameter:"),
              std::string::npos);
    CCoordSysFile stored;
    ASSERT_TRUE(stored.Read(Frame().m_project.strFolder + L"\\" + Frame().m_project.strName + L".par"));
    EXPECT_EQ(stored.Params().nDifang, 1);
    EXPECT_EQ(stored.Params().nNiheMode, 1);
}

TEST_F(CalibPageTest, UnsolvablePairsShowTheMessageAndKeepTheSystem)
{
    const CoordSysParams before = KnownSystem(true, false);
    Frame().ApplyCoordSys(before);
    const std::wstring par = Frame().m_project.strFolder + L"\\" + Frame().m_project.strName + L".par";
    const std::string parBefore = ReadDeviceFile(par);
    Control* page = ShowControlPage();
    // No pairs: nothing to solve, nothing shown.
    D().ChooseNextMenu(Control::kCalSeven);
    D().Click(Control::kCal, page);
    EXPECT_TRUE(D().Boxes().Boxes().empty());
    // Three identical pairs: the matrix message and nothing installed.
    const std::vector<std::wstring> same = {L"A", L"3378000", L"528000", L"20", L"MA", L"30.3000", L"117.1700", L"30"};
    for (int i = 0; i < 3; ++i)
        AddPair(page, same, 3);
    D().Boxes().Answer(IDOK);
    D().ChooseNextMenu(Control::kCalSeven);
    D().Click(Control::kCal, page);
    EXPECT_EQ(D().Boxes().Boxes().back().caption, L"矩阵运算提示");
    // Three collinear height points: the same for the height fit.
    D().ChooseNextMenu(Control::kDeleteAll);
    D().Boxes().Answer(IDOK);
    D().Click(Control::kDelete, page);
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(391));
    EXPECT_EQ(List(page).GetItemCount(), 0);
    for (int i = 0; i < 3; ++i)
        AddPair(page, {FormatW(L"H%d", i), FormatW(L"%.3f", 3378000.123 + 101.7 * i), FormatW(L"%.3f", 528000.456 + 203.4 * i),
                       L"20", L"M", FormatW(L"30.30%02d", 10 + 3 * i), FormatW(L"117.17%02d", 10 + 6 * i), L"30"},
                2);
    D().Boxes().Answer(IDOK);  // keep the seven parameters
    D().Boxes().Answer(IDOK);  // the matrix message
    D().ChooseNextMenu(Control::kCalPlaneAndHeight);
    D().Click(Control::kCal, page);
    EXPECT_EQ(D().Boxes().Boxes().back().caption, L"矩阵运算提示");
    EXPECT_EQ(ReadDeviceFile(par), parBefore);
    EXPECT_EQ(Frame().m_coordSys.nNiheMode, 0);
    EXPECT_EQ(Frame().m_coordSys.nSevenPar, 1);
    EXPECT_EQ(Frame().m_coordSys.szddx, before.szddx);
}

// A pair whose known point lies past the far side of the grid, or whose
// measured latitude is beyond the pole, is named and nothing is solved or
// installed; the page's library file keeps no number that is none.
TEST_F(CalibPageTest, APairTheSystemCannotPlaceIsNamedAndNothingIsInstalled)
{
    const CoordSysParams before = KnownSystem(false, false);
    Frame().ApplyCoordSys(before);
    const std::wstring par = Frame().m_project.strFolder + L"\\" + Frame().m_project.strName + L".par";
    const std::string parBefore = ReadDeviceFile(par);
    Control* page = ShowControlPage();
    AddPair(page, {L"A", L"3378000", L"528000", L"20", L"MA", L"30.3000", L"117.1700", L"30"}, 3);
    AddPair(page, {L"B", L"3379000", L"529500", L"21", L"MB", L"30.3030", L"117.1800", L"31"}, 3);
    // Thirty thousand kilometres north: past the far side of the earth on this grid.
    AddPair(page, {L"Far", L"30000000", L"528000", L"20", L"MC", L"30.3100", L"117.1730", L"30"}, 3);
    const std::wstring refused = FormatW(LoadStringW(1920).c_str(), L"#03 Far");
    for (UINT solution : {Control::kCalSeven, Control::kCalPlaneAndHeight, Control::kCalCorrect}) {
        SCOPED_TRACE(solution);
        const size_t boxes = D().Boxes().Boxes().size();
        D().Boxes().Answer(IDOK);
        D().ChooseNextMenu(solution);
        D().Click(Control::kCal, page);
        ASSERT_EQ(D().Boxes().Boxes().size(), boxes + 1);
        EXPECT_EQ(D().Boxes().Boxes().back().text, refused);
        EXPECT_EQ(D().Boxes().Boxes().back().caption, L"Warning");
        EXPECT_EQ(ReadDeviceFile(par), parBefore);
        EXPECT_EQ(Frame().m_coordSys, before);
    }
    EXPECT_EQ(ReadDeviceFile(Frame().m_project.controlLib.m_path).find("nan"), std::string::npos);
}

// A geocentric library point that is no place (the geocentre) fills in
// nothing and says so.
TEST_F(CalibPageTest, ALibraryPointThatIsNoPlaceFillsNothing)
{
    WriteDeviceFile(Frame().m_project.strDataFolder + L"\\CorLib.dat", "X0,0,0,0,,2,0,\r\n");
    Control* page = ShowControlPage();
    D().OnNextDialog(PairDlg::kTemplate, [&](CDialog& pair) {
        D().OnNextDialog(CToolCoordinateLibDlg::kTemplate, [&](CDialog& d) {
            D().SelectListRow(CToolCoordinateLibDlg::kList, 0, &d);
            D().Click(IDOK, &d);
        });
        D().Boxes().Answer(IDOK);
        const size_t boxes = D().Boxes().Boxes().size();
        D().ChooseNextMenu(PairDlg::kGetFromLibrary);
        D().Click(PairDlg::kFindMeasured, &pair);
        // Checked without ASSERT: the dialog must still be cancelled below.
        EXPECT_EQ(D().Boxes().Boxes().size(), boxes + 1);
        if (D().Boxes().Boxes().size() > boxes) {
            EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(437));
        }
        EXPECT_EQ(D().Text(PairDlg::kLatitude, &pair), L"");
        EXPECT_EQ(D().Text(PairDlg::kLongitude, &pair), L"");
        D().Click(IDCANCEL, &pair);
    });
    D().Click(Control::kAdd, page);
}

TEST_F(CalibPageTest, PairDialogRefusesBadTextsAndEditsAndDeletesAreWritten)
{
    Control* page = ShowControlPage();
    const struct {
        std::vector<std::wstring> texts;
        int type;
        UINT message;
        int field;
    } refusals[] = {
        {{L"A,1", L"1", L"2", L"3", L"M", L"30", L"117", L"4"}, 3, 7400, PairDlg::kKnownName},
        {{L"A1", L"1x", L"2", L"3", L"M", L"30", L"117", L"4"}, 3, 7401, PairDlg::kKnownNorth},
        {{L"A1", L"1", L"", L"3", L"M", L"30", L"117", L"4"}, 3, 7402, PairDlg::kKnownEast},
        {{L"A1", L"1", L"2", L"3", L"M", L"30.6000", L"117", L"4"}, 3, 7403, PairDlg::kLatitude},
        {{L"A1", L"1", L"2", L"3", L"M", L"30", L"abc", L"4"}, 3, 7404, PairDlg::kLongitude},
        {{L"A1", L"1", L"2", L"", L"M", L"30", L"117", L"4"}, 2, 7405, PairDlg::kKnownHeight},
    };
    for (const auto& r : refusals) {
        D().OnNextDialog(PairDlg::kTemplate, [&](CDialog& d) {
            FillPair(r.texts, r.type);
            D().Boxes().Answer(IDOK);
            D().Click(IDOK, &d);
            EXPECT_FALSE(d.HasEnded()) << r.message;
            EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(r.message));
            EXPECT_TRUE(D().HasFocus(r.field, &d)) << r.message;
            D().Click(IDCANCEL, &d);
        });
        D().Click(Control::kAdd, page);
    }
    // A number past what any value holds is too big, with the range, as the calculators say.
    const struct {
        std::vector<std::wstring> texts;
        Quantity quantity;
        int field;
    } tooBig[] = {
        {{L"A1", L"1e999", L"2", L"3", L"M", L"30", L"117", L"4"}, Quantity::kGridCoordinate, PairDlg::kKnownNorth},
        {{L"A1", L"1", L"-1e999", L"3", L"M", L"30", L"117", L"4"}, Quantity::kGridCoordinate, PairDlg::kKnownEast},
        {{L"A1", L"1", L"2", L"1e999", L"M", L"30", L"117", L"4"}, Quantity::kHeight, PairDlg::kKnownHeight},
        {{L"A1", L"1", L"2", L"3", L"M", L"30", L"117", L"1e999"}, Quantity::kHeight, PairDlg::kMeasuredHeight},
    };
    for (const auto& r : tooBig) {
        D().OnNextDialog(PairDlg::kTemplate, [&](CDialog& d) {
            FillPair(r.texts, 3);
            D().Boxes().Answer(IDOK);
            D().Click(IDOK, &d);
            EXPECT_FALSE(d.HasEnded()) << r.field;
            EXPECT_EQ(D().Boxes().Boxes().back().text, TooBigWarning(r.quantity)) << r.field;
            EXPECT_TRUE(D().HasFocus(r.field, &d)) << r.field;
            D().Click(IDCANCEL, &d);
        });
        D().Click(Control::kAdd, page);
    }
    EXPECT_EQ(List(page).GetItemCount(), 0);
    // A plane-only pair may leave its heights empty.
    AddPair(page, {L"A1", L"3378000", L"528000", L"", L"M1", L"30.3000", L"117.1700", L""}, 1);
    AddPair(page, {L"A2", L"3378100", L"528100", L"21", L"M2", L"30.3003", L"117.1704", L"31"}, 2);
    AddPair(page, {L"A3", L"3378200", L"528200", L"22", L"M3", L"30.3006", L"117.1708", L"32"}, 0);
    EXPECT_EQ(List(page).GetItemText(0, 11), LoadStringW(61205));
    EXPECT_EQ(List(page).GetItemText(1, 11), LoadStringW(61206));
    EXPECT_EQ(List(page).GetItemText(2, 11), LoadStringW(61207));
    // Edit the second pair: it opens filled, and its row and the file change.
    D().SelectListRow(Control::kList, 1, page);
    D().OnNextDialog(PairDlg::kTemplate, [&](CDialog& d) {
        EXPECT_EQ(D().Text(PairDlg::kKnownName, &d), L"A2");
        EXPECT_EQ(D().Text(PairDlg::kLongitude, &d), L"117.1704");
        D().SetEditText(PairDlg::kKnownName, L"B2");
        D().Click(IDOK, &d);
    });
    D().Click(Control::kEdit, page);
    EXPECT_EQ(List(page).GetItemText(1, 1), L"B2");
    const std::wstring lib = Frame().m_project.controlLib.m_path;
    EXPECT_NE(ReadDeviceFile(lib).find("B2,"), std::string::npos);
    // Single delete is written at once; the rows below keep their numbers.
    D().SelectListRow(Control::kList, 0, page);
    D().ChooseNextMenu(Control::kDeleteSingle);
    D().Click(Control::kDelete, page);
    EXPECT_EQ(List(page).GetItemCount(), 2);
    EXPECT_EQ(List(page).GetItemText(0, 0), L"2");
    EXPECT_EQ(ReadDeviceFile(lib).find("A1,"), std::string::npos);
    // A pair of use type 2 shows only its vertical residual after a solution.
    D().Boxes().Answer(IDOK);  // install
    Solve(page, Control::kCalCorrect);
    EXPECT_EQ(List(page).GetItemText(0, 9), L"");
    EXPECT_NE(List(page).GetItemText(0, 10), L"");
    EXPECT_EQ(List(page).GetItemText(1, 9), L"");
    EXPECT_EQ(List(page).GetItemText(1, 10), L"");
    EXPECT_EQ(Frame().m_coordSys.UseNum, 1);

    // A control-point file read through the file dialog joins the list and the library file.
    WriteDeviceFile(L"\\Application Data\\site.cot",
                    "P1,3000.5,500.25,10,30.1530,114.3015,20.5,0.012,-0.046,Y,Y,G1,\r\n");
    D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
        EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Application Data\\site.cot"));
        D().Click(IDOK);
    });
    D().Click(Control::kImport, page);
    EXPECT_EQ(List(page).GetItemCount(), 3);
    EXPECT_EQ(List(page).GetItemText(2, 1), L"P1");
    EXPECT_NE(ReadDeviceFile(lib).find("P1,3000.5,"), std::string::npos);
}

// A library file that cannot be written is said once for each change, and the
// project's log gains no line for a calculation whose pairs the file does not hold.
TEST_F(CalibPageTest, ALibraryThatCannotBeWrittenIsSaidOnceAndLeavesTheLogAlone)
{
    Control* page = ShowControlPage();
    const std::wstring log = Frame().m_project.strLogFile;
    const std::string logBefore = ReadDeviceFile(log);
    const size_t boxesBefore = D().Boxes().Boxes().size();
    {
        IoFaultInjector faults;
        faults.OnlyPathsContaining(".cot");
        faults.FailOpenForWrite();
        D().Boxes().Answer(IDOK);
        AddPair(page, {L"A1", L"3378000", L"528000", L"20", L"M1", L"30.3000", L"117.1700", L"30"}, 3);
    }
    ASSERT_EQ(D().Boxes().Boxes().size(), boxesBefore + 1);
    EXPECT_EQ(D().Boxes().Boxes().back().caption, L"Warning");
    const std::wstring said = D().Boxes().Boxes().back().text;
    EXPECT_NE(said.find(L".cot"), std::wstring::npos);
    EXPECT_EQ(List(page).GetItemCount(), 1);
    EXPECT_EQ(ReadDeviceFile(log), logBefore);
    // The pair is not lost, as long as the program runs: the box says where it
    // is (on the page, in no file), and the next change that can be written takes it.
    const std::wstring held = LoadStringW(1921);
    ASSERT_NE(held.rfind(L"%s"), std::wstring::npos);
    EXPECT_NE(said.find(held.substr(held.rfind(L"%s") + 2)), std::wstring::npos) << WideToMb(said);
    AddPair(page, {L"A2", L"3378100", L"528100", L"21", L"M2", L"30.3003", L"117.1704", L"31"}, 3);
    const std::string written = ReadDeviceFile(Frame().m_project.controlLib.m_path);
    EXPECT_NE(written.find("A1,"), std::string::npos) << written;
    EXPECT_NE(written.find("A2,"), std::string::npos) << written;
}

// A pair another program appended to the library meanwhile is never written
// over: the next Add is refused, said with the file's name, and what this
// program holds is kept beside the file.
TEST_F(CalibPageTest, ALibraryAnotherProgramChangedIsNotWrittenOver)
{
    Control* page = ShowControlPage();
    AddPair(page, {L"A1", L"3378000", L"528000", L"20", L"M1", L"30.3000", L"117.1700", L"30"}, 3);
    const std::wstring lib = Frame().m_project.controlLib.m_path;
    const std::string theirs = "Z9,3379000,529000,21,30.3100,117.1800,31,0.000,0.000,Y,Y,MZ,\r\n";
    {
        std::string now = ReadDeviceFile(lib);
        ASSERT_NE(now.find("A1,"), std::string::npos);
        WriteDeviceFile(lib, theirs + now);
    }
    const std::string changed = ReadDeviceFile(lib);
    const size_t boxesBefore = D().Boxes().Boxes().size();
    D().Boxes().Answer(IDOK);
    AddPair(page, {L"A2", L"3378100", L"528100", L"21", L"M2", L"30.3003", L"117.1704", L"31"}, 3);
    EXPECT_EQ(ReadDeviceFile(lib), changed) << "the other program's pair stays";
    ASSERT_EQ(D().Boxes().Boxes().size(), boxesBefore + 1);
    const std::wstring said = D().Boxes().Boxes().back().text;
    const std::wstring copy = lib.substr(0, lib.rfind(L'.')) + L"-edited.cot";
    // "another program changed it since it was read", in the program's language.
    EXPECT_NE(said.find(LoadStringW(8620)), std::wstring::npos) << said;
    EXPECT_NE(said.find(copy), std::wstring::npos) << said;
    const std::string kept = ReadDeviceFile(copy);
    EXPECT_NE(kept.find("A1,"), std::string::npos) << kept;
    EXPECT_NE(kept.find("A2,"), std::string::npos) << kept;
}

// Every action of the Control Point page that writes the library (Add, Edit,
// Delete one, Delete all, Cal. with its solution installed or cancelled, Import)
// after another program changed the library, by a pair put before ours or by a
// digit changed in place (the size as it was): the file stays as the other
// program left it, one box says the refusal and names one copy kept beside,
// and that copy holds what the program holds, Cal.'s residuals included (Cal.
// writes the library before it solves and again as it installs).
TEST_F(CalibPageTest, EveryRewriteOfTheControlPointPageLeavesAnotherProgramsChange)
{
    enum Action { kAdd, kEdit, kDeleteOne, kDeleteAll, kCalInstalled, kCalCancelled, kImport };
    WriteDeviceFile(L"\\Application Data\\site.cot",
                    "P1,3000.5,500.25,10,30.1530,114.3015,20.5,0.012,-0.046,Y,Y,G1,\r\n");
    for (const bool inPlace : {false, true})
        for (const Action action : {kAdd, kEdit, kDeleteOne, kDeleteAll, kCalInstalled, kCalCancelled, kImport}) {
            SCOPED_TRACE(testing::Message() << (inPlace ? "a digit changed, " : "a pair put before, ") << "action "
                                            << action);
            Control* page = ShowControlPage();
            const std::wstring lib = Frame().m_project.controlLib.m_path;
            // A fresh library: the file the last round left to the other program goes first.
            std::filesystem::remove(Host(lib));
            if (List(page).GetItemCount() > 0) {
                D().ChooseNextMenu(Control::kDeleteAll);
                D().Boxes().Answer(IDOK);
                D().Click(Control::kDelete, page);
            }
            AddPair(page, {L"A1", L"3378000", L"528000", L"20", L"M1", L"30.3000", L"117.1700", L"30"}, 3);
            AddPair(page, {L"A2", L"3378100", L"528100", L"21", L"M2", L"30.3003", L"117.1704", L"31"}, 3);
            AddPair(page, {L"A3", L"3378200", L"528300", L"22", L"M3", L"30.3008", L"117.1711", L"32"}, 3);
            ASSERT_EQ(List(page).GetItemCount(), 3);
            std::string theirs = ReadDeviceFile(lib);
            const size_t at = theirs.find("3378000");
            ASSERT_NE(at, std::string::npos) << theirs;
            if (inPlace)
                theirs[at + 6] = '9';
            else
                theirs = "Z9,3379000,529000,21,30.3100,117.1800,31,0.000,0.000,Y,Y,MZ,\r\n" + theirs;
            WriteDeviceFile(lib, theirs);
            const std::string logBefore = ReadDeviceFile(Frame().m_project.strLogFile);
            const size_t boxesBefore = D().Boxes().Boxes().size();
            // The refusal; Delete all asks first, Cal. asks whether to install.
            switch (action) {
            case kDeleteAll:
            case kCalInstalled:
                D().Boxes().Answer(IDOK);
                D().Boxes().Answer(IDOK);
                break;
            case kCalCancelled:
                D().Boxes().Answer(IDOK);
                D().Boxes().Answer(IDCANCEL);
                break;
            default: D().Boxes().Answer(IDOK); break;
            }
            switch (action) {
            case kAdd:
                AddPair(page, {L"A4", L"3378300", L"528400", L"23", L"M4", L"30.3011", L"117.1715", L"33"}, 3);
                break;
            case kEdit:
                D().SelectListRow(Control::kList, 1, page);
                D().OnNextDialog(PairDlg::kTemplate, [&](CDialog& d) {
                    D().SetEditText(PairDlg::kKnownName, L"B2");
                    D().Click(IDOK, &d);
                });
                D().Click(Control::kEdit, page);
                break;
            case kDeleteOne:
                D().SelectListRow(Control::kList, 0, page);
                D().ChooseNextMenu(Control::kDeleteSingle);
                D().Click(Control::kDelete, page);
                break;
            case kDeleteAll:
                D().ChooseNextMenu(Control::kDeleteAll);
                D().Click(Control::kDelete, page);
                break;
            case kCalInstalled:
            case kCalCancelled:
                Solve(page, Control::kCalCorrect);
                EXPECT_NE(List(page).GetItemText(0, 9), L"") << "solved";
                break;
            case kImport:
                D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
                    EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Application Data\\site.cot"));
                    D().Click(IDOK);
                });
                D().Click(Control::kImport, page);
                break;
            }
            EXPECT_EQ(D().Boxes().UnusedAnswers(), 0u);
            EXPECT_EQ(ReadDeviceFile(lib), theirs) << "the other program's change stays";
            const std::string log = ReadDeviceFile(Frame().m_project.strLogFile);
            EXPECT_EQ(log.find("Control Coordinate Library", logBefore.size()), std::string::npos)
                << "no log of a library not written";
            // Said once, with the copy beside.
            const std::wstring stem = lib.substr(0, lib.rfind(L'.')) + L"-edited";
            const std::vector<MessageBoxRecord> said = D().Boxes().Boxes();
            std::vector<std::wstring> copies;
            for (size_t b = boxesBefore; b < said.size(); ++b) {
                const std::wstring& text = said[b].text;
                if (text.find(LoadStringW(8620)) == std::wstring::npos) continue;
                const size_t from = text.find(stem);
                ASSERT_NE(from, std::wstring::npos) << WideToMb(text);
                copies.push_back(text.substr(from, text.find(L".cot", from) + 4 - from));
            }
            ASSERT_EQ(copies.size(), 1u) << "one box for one action";
            const std::filesystem::path folder = std::filesystem::path(Host(lib)).parent_path();
            const std::string stemName = std::filesystem::path(Host(stem)).filename().string();
            std::vector<std::filesystem::path> kept;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path().filename().string().rfind(stemName, 0) == 0)
                    kept.push_back(entry.path());
            ASSERT_EQ(kept.size(), 1u) << "one copy for one action";
            EXPECT_EQ(kept.front(), std::filesystem::path(Host(copies.front())));
            // The copy holds the program's library: the page's pairs, and after a
            // solution its residuals (those of the file before it when it was cancelled).
            const std::string copy = ReadDeviceFile(copies.front());
            EXPECT_EQ(copy, Frame().m_project.controlLib.FileBytes());
            for (int row = 0; row < List(page).GetItemCount(); ++row) {
                const std::string name = WideToMb(List(page).GetItemText(row, 1)) + ",";
                EXPECT_NE(copy.find(name), std::string::npos) << name << " not in\n" << copy;
            }
            EXPECT_EQ(std::count(copy.begin(), copy.end(), '\n'), static_cast<long>(List(page).GetItemCount()) + 1)
                << copy;
            EXPECT_EQ(copy.find("Z9,"), std::string::npos) << "the other program's pair is the file's, not ours";
            if (action == kCalInstalled) {
                EXPECT_EQ(copy.find(",0.000,0.000,Y,Y,M1,"), std::string::npos) << "the residuals installed\n" << copy;
            } else if (action == kCalCancelled) {
                EXPECT_NE(copy.find(",0.000,0.000,Y,Y,M1,"), std::string::npos) << "no residuals installed\n" << copy;
            }
            std::filesystem::remove(kept.front());
        }
}

// A project whose library file is not there yet (the default project at the
// start, a project just created): a file another program puts there before the
// page's first write is not written over; it is refused like any change since
// the project was opened, once, with the page's pairs kept beside. A project
// created where its library already lies takes that library in, as opening it does.
TEST_F(CalibPageTest, ALibraryAnotherProgramMadeBeforeTheFirstWriteIsNotWrittenOver)
{
    const std::string theirs = "Z9,3379000,529000,21,30.3100,117.1800,31,0.000,0.000,Y,Y,MZ,\r\n";
    for (const std::wstring& project : {std::wstring(), std::wstring(L"\\Job C\\C.plp")}) {
        SCOPED_TRACE(WideToMb(project.empty() ? L"the start's project" : project));
        if (!project.empty()) {
            ProjectInfo info;
            info.strFullPathName = project;
            ASSERT_TRUE(Frame().m_project.Create(info));
        }
        Control* page = ShowControlPage();
        ASSERT_TRUE(Frame().m_project.controlLib.m_pairs.empty());
        const std::wstring lib = Frame().m_project.controlLib.m_path;
        ASSERT_EQ(GetFileAttributesW(lib), INVALID_FILE_ATTRIBUTES);
        WriteDeviceFile(lib, theirs);
        const size_t boxesBefore = D().Boxes().Boxes().size();
        D().Boxes().Answer(IDOK);
        AddPair(page, {L"A1", L"3378000", L"528000", L"20", L"M1", L"30.3000", L"117.1700", L"30"}, 3);
        EXPECT_EQ(D().Boxes().UnusedAnswers(), 0u);
        EXPECT_EQ(ReadDeviceFile(lib), theirs) << "the other program's file stays";
        ASSERT_EQ(D().Boxes().Boxes().size(), boxesBefore + 1);
        const std::wstring said = D().Boxes().Boxes().back().text;
        const std::wstring copy = lib.substr(0, lib.rfind(L'.')) + L"-edited.cot";
        EXPECT_NE(said.find(LoadStringW(8620)), std::wstring::npos) << WideToMb(said);
        EXPECT_NE(said.find(copy), std::wstring::npos) << WideToMb(said);
        EXPECT_EQ(ReadDeviceFile(copy), Frame().m_project.controlLib.FileBytes());
    }
    // A library lying where a new project goes is that project's.
    WriteDeviceFile(L"\\Job D\\Data\\D.cot", theirs);
    ProjectInfo info;
    info.strFullPathName = L"\\Job D\\D.plp";
    ASSERT_TRUE(Frame().m_project.Create(info));
    Control* page = ShowControlPage();
    ASSERT_EQ(Frame().m_project.controlLib.m_pairs.size(), 1u);
    EXPECT_EQ(Frame().m_project.controlLib.m_pairs[0].KnownName, L"Z9");
    const size_t boxesBefore = D().Boxes().Boxes().size();
    AddPair(page, {L"A1", L"3378000", L"528000", L"20", L"M1", L"30.3000", L"117.1700", L"30"}, 3);
    EXPECT_EQ(D().Boxes().Boxes().size(), boxesBefore);
    const std::string both = ReadDeviceFile(L"\\Job D\\Data\\D.cot");
    EXPECT_EQ(both.find("Z9,"), 0u) << both;
    EXPECT_NE(both.find("A1,"), std::string::npos) << both;
}

// A library the project could not read (larger than any library, lying where a
// new project goes) is said to be left as it is, and so it stays: the page's
// first write is refused, once, naming the reason, and the page's pairs are kept beside it.
TEST_F(CalibPageTest, ALibraryThatCouldNotBeReadIsNotWrittenOver)
{
    const std::wstring lib = L"\\Job E\\Data\\E.cot";
    WriteDeviceFile(lib, "Z9,3379000,529000,21,30.3100,117.1800,31,0.000,0.000,Y,Y,MZ,\r\n");
    const uintmax_t huge = CControlLib::kMaxLibraryBytes + 1;
    std::filesystem::resize_file(Host(lib), huge);
    const size_t boxesBefore = D().Boxes().Boxes().size();
    D().Boxes().Answer(IDOK);
    ProjectInfo info;
    info.strFullPathName = L"\\Job E\\E.plp";
    ASSERT_TRUE(Frame().m_project.Create(info));
    ASSERT_EQ(Frame().m_project.controlLib.m_path, lib);
    ASSERT_EQ(D().Boxes().Boxes().size(), boxesBefore + 1) << "the file is said not read";
    Control* page = ShowControlPage();
    D().Boxes().Answer(IDOK);
    AddPair(page, {L"A1", L"3378000", L"528000", L"20", L"M1", L"30.3000", L"117.1700", L"30"}, 3);
    EXPECT_EQ(D().Boxes().UnusedAnswers(), 0u);
    EXPECT_EQ(std::filesystem::file_size(Host(lib)), huge) << "the file stays as it was";
    ASSERT_EQ(D().Boxes().Boxes().size(), boxesBefore + 2);
    const std::wstring said = D().Boxes().Boxes().back().text;
    const std::wstring copy = lib.substr(0, lib.rfind(L'.')) + L"-edited.cot";
    EXPECT_NE(said.find(LoadStringW(8636)), std::wstring::npos) << WideToMb(said);
    EXPECT_NE(said.find(copy), std::wstring::npos) << WideToMb(said);
    EXPECT_EQ(ReadDeviceFile(copy), Frame().m_project.controlLib.FileBytes());
    // Gone (its owner took it away), it leaves nothing to lose: the next write makes the library.
    std::filesystem::remove(Host(lib));
    AddPair(page, {L"A2", L"3378100", L"528100", L"21", L"M2", L"30.3003", L"117.1704", L"31"}, 3);
    EXPECT_EQ(D().Boxes().Boxes().size(), boxesBefore + 2);
    EXPECT_EQ(ReadDeviceFile(lib), Frame().m_project.controlLib.FileBytes());
}

// A file chosen for Import that cannot be read (larger than any library) is
// said, naming it, as the project's own library is at the open; nothing is taken in or written.
TEST_F(CalibPageTest, AnImportThatCannotBeReadIsSaid)
{
    Control* page = ShowControlPage();
    AddPair(page, {L"A1", L"3378000", L"528000", L"20", L"M1", L"30.3000", L"117.1700", L"30"}, 3);
    const std::wstring lib = Frame().m_project.controlLib.m_path;
    const std::string before = ReadDeviceFile(lib);
    const std::wstring big = L"\\Application Data\\big.cot";
    WriteDeviceFile(big, "Z9,3379000,529000,21,30.3100,117.1800,31,0.000,0.000,Y,Y,MZ,\r\n");
    std::filesystem::resize_file(Host(big), CControlLib::kMaxLibraryBytes + 1);
    const size_t boxesBefore = D().Boxes().Boxes().size();
    D().Boxes().Answer(IDOK);
    D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
        EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(big));
        D().Click(IDOK);
    });
    D().Click(Control::kImport, page);
    EXPECT_EQ(D().Boxes().UnusedAnswers(), 0u);
    ASSERT_EQ(D().Boxes().Boxes().size(), boxesBefore + 1);
    EXPECT_NE(D().Boxes().Boxes().back().text.find(big), std::wstring::npos) << WideToMb(D().Boxes().Boxes().back().text);
    EXPECT_EQ(List(page).GetItemCount(), 1);
    EXPECT_EQ(ReadDeviceFile(lib), before);
}

// A copy kept at Cal.'s first refusal that someone changes while the report is
// up is not written over as the solution installs: that is a refusal of its own,
// said with a second copy, which holds the installed library.
TEST_F(CalibPageTest, ACopyChangedWhileCalSolvesIsNotWrittenOver)
{
    Control* page = ShowControlPage();
    AddPair(page, {L"A1", L"3378000", L"528000", L"20", L"M1", L"30.3000", L"117.1700", L"30"}, 3);
    AddPair(page, {L"A2", L"3378100", L"528100", L"21", L"M2", L"30.3003", L"117.1704", L"31"}, 3);
    const std::wstring lib = Frame().m_project.controlLib.m_path;
    const std::string theirs = "Z9,3379000,529000,21,30.3100,117.1800,31,0.000,0.000,Y,Y,MZ,\r\n" + ReadDeviceFile(lib);
    WriteDeviceFile(lib, theirs);
    const std::wstring stem = lib.substr(0, lib.rfind(L'.')) + L"-edited";
    const auto copyIn = [&](const std::wstring& text) {
        const size_t from = text.find(stem);
        return from == std::wstring::npos ? std::wstring() : text.substr(from, text.find(L".cot", from) + 4 - from);
    };
    const size_t boxesBefore = D().Boxes().Boxes().size();
    std::wstring first;
    std::string edited;
    for (const int answer : {IDOK, IDOK, IDOK})  // the refusal, install, the copy's refusal
        D().Boxes().Answer(answer);
    D().OnNextDialog(Report::kTemplate, [&](CDialog& r) {
        first = copyIn(D().Boxes().Boxes().back().text);
        edited = ReadDeviceFile(first) + "X1,1,1,1,1,1,1,0.000,0.000,Y,Y,X1,\r\n";
        WriteDeviceFile(first, edited);
        D().Click(IDOK, &r);
    });
    D().ChooseNextMenu(Control::kCalCorrect);
    D().Click(Control::kCal, page);
    EXPECT_EQ(D().Boxes().UnusedAnswers(), 0u);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(ReadDeviceFile(first), edited);
    EXPECT_EQ(ReadDeviceFile(lib), theirs);
    const std::wstring second = copyIn(D().Boxes().Boxes().back().text);
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadDeviceFile(second), Frame().m_project.controlLib.FileBytes());
    EXPECT_EQ(D().Boxes().Boxes().size(), boxesBefore + 3);
}

// Import takes each pair once: the page's own file chosen again adds nothing,
// and a file sharing some of the pairs (written its own way, with more decimals)
// adds only the others, each once; a pair of a held name at another place is a
// pair of its own.
TEST_F(CalibPageTest, ImportTakesNoPairTwice)
{
    Control* page = ShowControlPage();
    ASSERT_EQ(List(page).GetItemCount(), 0);
    AddPair(page, {L"A1", L"3378000", L"528000", L"20", L"M1", L"30.3000", L"117.1700", L"30"}, 3);
    AddPair(page, {L"A2", L"3378100", L"528100", L"21", L"M2", L"30.3003", L"117.1704", L"31"}, 3);
    const std::wstring lib = Frame().m_project.controlLib.m_path;
    // The file as the file dialog names it.
    const std::wstring own = lib.front() == L'\\' ? lib : L"\\" + lib;
    const std::wstring more = L"\\Application Data\\more.cot";
    WriteDeviceFile(more, "A2,3378100.000,528100.00,21.0,30.30030,117.1704,31,0.000,0.000,Y,Y,M2,\r\n"
                          "A1,3378000,528000.5,20,30.3000,117.1700,30,0.000,0.000,Y,Y,M1,\r\n"
                          "B1,3378400,528500,24,30.3014,117.1719,34,0.000,0.000,Y,N,N1,\r\n"
                          "B1,3378400,528500,24,30.3014,117.1719,34,0.000,0.000,Y,N,N1,\r\n"
                          "[CORRECT],,,,,,,0.000,0.000,N,N,,\r\n");
    const auto import = [&](const std::wstring& file) {
        D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
            EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(file)) << WideToMb(file);
            D().Click(IDOK);
        });
        D().Click(Control::kImport, page);
    };
    const auto rows = [&] {
        std::vector<std::wstring> shown;
        for (int row = 0; row < List(page).GetItemCount(); ++row)
            shown.push_back(List(page).GetItemText(row, 1) + L"," + List(page).GetItemText(row, 3));
        return shown;
    };
    const std::string before = ReadDeviceFile(lib);
    import(own);
    EXPECT_EQ(rows(), (std::vector<std::wstring>{L"A1,528000", L"A2,528100"}));
    EXPECT_EQ(ReadDeviceFile(lib), before);
    import(more);
    const std::vector<std::wstring> all = {L"A1,528000", L"A2,528100", L"A1,528000.5", L"B1,528500"};
    EXPECT_EQ(rows(), all);
    const std::string merged = ReadDeviceFile(lib);
    EXPECT_EQ(std::count(merged.begin(), merged.end(), '\n'), 5) << merged;
    EXPECT_NE(merged.find("A1,3378000,528000.5,"), std::string::npos) << merged;
    EXPECT_NE(merged.find("B1,3378400,528500,24,30.3014,117.1719,34,0.000,0.000,Y,N,N1,"), std::string::npos)
        << merged;
    // Both again: nothing more.
    import(own);
    import(more);
    EXPECT_EQ(rows(), all);
    EXPECT_EQ(ReadDeviceFile(lib), merged);
    // The own file after another program added a pair: read now, it is what the
    // rewrite goes over, so the pair joins the list and the file, and nothing is refused.
    const std::string theirs = "Z9,3379000,529000,21,30.3100,117.1800,31,0.000,0.000,Y,Y,MZ,\r\n" + merged;
    WriteDeviceFile(lib, theirs);
    const size_t boxes = D().Boxes().Boxes().size();
    import(own);
    EXPECT_EQ(D().Boxes().Boxes().size(), boxes);
    std::vector<std::wstring> withTheirs = all;
    withTheirs.push_back(L"Z9,529000");
    EXPECT_EQ(rows(), withTheirs);
    const std::string after = ReadDeviceFile(lib);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 6) << after;
    EXPECT_NE(after.find("Z9,3379000,529000,"), std::string::npos) << after;
}

// A solution cancelled at the question leaves the library file as it was, also
// through the next calculation, which writes the library before it solves.
TEST_F(CalibPageTest, ACancelledSolutionsResidualsStayOutOfTheLibraryFile)
{
    Control* page = ShowControlPage();
    AddPair(page, {L"A1", L"3378000", L"528000", L"20", L"M1", L"30.3000", L"117.1700", L"30"}, 3);
    AddPair(page, {L"A2", L"3378100", L"528100", L"21", L"M2", L"30.3003", L"117.1704", L"31"}, 3);
    const std::wstring lib = Frame().m_project.controlLib.m_path;
    const std::string before = ReadDeviceFile(lib);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        D().Boxes().Answer(IDCANCEL);
        Solve(page, Control::kCalCorrect);
        EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(427));
        const std::wstring shown = List(page).GetItemText(0, 9);
        EXPECT_TRUE(!shown.empty() && shown != L"0.0000") << "the residuals are shown: " << WideToMb(shown);
        EXPECT_EQ(ReadDeviceFile(lib), before);
    }
    // Installed, the solution's residuals are the library's.
    D().Boxes().Answer(IDOK);
    Solve(page, Control::kCalCorrect);
    const std::string after = ReadDeviceFile(lib);
    EXPECT_EQ(after.find("0.000,0.000,Y,Y,M1,"), std::string::npos) << after;
    EXPECT_NE(after.find("A1,"), std::string::npos) << after;
}

namespace {
using Capture = CToolControlLibAddGetCurCorDlg;

// The simulated receiver walking its 40 m circle, on a clock the test moves:
// each epoch goes through the frame to the window holding the solution slot.
class CaptureTest : public CalibPageTest {
protected:
    sim::ModelConfig Walk()
    {
        sim::ModelConfig config;
        config.latitude = 30.5;
        config.longitude = 117.3;
        config.height = 40.0;
        config.path = sim::PathKind::kWalking;
        config.noiseMetres = 0;
        config.acquireSeconds = 0;
        return config;
    }
    void Feed(const sim::Epoch& e, float residual, int solutionType)
    {
        SolutionRecord& s = Frame().m_solution;
        s.valid = 1;
        s.solutionType = solutionType;
        s.latitude = e.latitude, s.longitude = e.longitude, s.height = e.height;
        Frame().WgsToLocal(s.latitude, s.longitude, s.height, s.north, s.east, s.up);
        s.residualSigma = residual;
        Frame().DistributeSolution(false);
    }
};
} // namespace

TEST_F(CaptureTest, AveragedCaptureOfAWalkedCircleGivesItsCentre)
{
    Frame().ApplyCoordSys(KnownSystem(false, false));
    Control* page = ShowControlPage();
    sim::ReceiverModel model(Walk());
    std::vector<std::wstring> measured;
    D().OnNextDialog(PairDlg::kTemplate, [&](CDialog& pair) {
        D().OnNextDialog(Capture::kTemplate, [&](CDialog& d) {
            auto& capture = static_cast<Capture&>(d);
            // It collects from its opening, with the solution slot taken.
            EXPECT_TRUE(capture.m_collecting);
            EXPECT_EQ(Frame().SolutionTarget(), d.GetSafeHwnd());
            EXPECT_FALSE(D().Enabled(IDOK, &d));
            D().Click(Capture::kStartStop, &d);
            EXPECT_EQ(D().Text(Capture::kFirst, &d), L"");
            // Smooth, no count, 1.0 m: a new run saves these settings.
            D().SelectCombo(Capture::kCollectType, 1, &d);
            D().SelectCombo(Capture::kSmoothCount, 0, &d);
            D().SelectCombo(Capture::kResidualLimit, 0, &d);
            D().Click(Capture::kStartStop, &d);
            EXPECT_EQ(D().Text(Capture::kStartStop, &d), LoadStringW(472));
            // One lap and a little more at one epoch a second; no-fix epochs
            // (residual 0) and epochs over the limit are received, not used.
            double sn = 0, se = 0, sh = 0;
            int used = 0, received = 0;
            for (int t = 0; t < 180; ++t) {
                const sim::Epoch e = model.At(t);
                ++received;
                if (t % 30 == 7) {
                    Feed(e, 0.0f, 0);
                    continue;
                }
                if (t % 30 == 11) {
                    Feed(e, 1.2f, 2);
                    continue;
                }
                Feed(e, t % 2 ? 1.0f : 0.4f, 4);  // exactly the limit is still taken
                sn += e.latitude, se += e.longitude, sh += e.height;
                ++used;
                EXPECT_EQ(D().Text(Capture::kCount, &d),
                          FormatW(L"%s%d,%s%d", LoadStringW(470).c_str(), received, LoadStringW(471).c_str(), used));
            }
            // "No Count" never stops by itself.
            EXPECT_TRUE(capture.m_collecting);
            D().Click(Capture::kStartStop, &d);
            EXPECT_FALSE(capture.m_collecting);
            EXPECT_TRUE(D().Enabled(IDOK, &d));
            const double lat = Unpacked(D().Text(Capture::kFirst, &d));
            const double lon = Unpacked(D().Text(Capture::kSecond, &d));
            // The mean of the accepted epochs, to the text's 8 decimals of dd.mmss.
            EXPECT_NEAR(lat, sn / used, 1e-8);
            EXPECT_NEAR(lon, se / used, 1e-8);
            EXPECT_EQ(D().Text(Capture::kHeight, &d), FormatW(L"%.3fm", sh / used));
            EXPECT_EQ(D().Text(Capture::kResidual, &d), L"");
            // The circle's centre lies 40 m east of its start: the mean is
            // within the part of the lap that sampling leaves uneven.
            const double metresNorth = (lat - 30.5) * geo::kDegToRad * 6378137.0;
            const double metresEast = (lon - 117.3) * geo::kDegToRad * 6378137.0 * std::cos(30.5 * geo::kDegToRad);
            EXPECT_NEAR(metresNorth, 0.0, 0.15);
            EXPECT_NEAR(metresEast, 40.0, 0.15);
            // The scatter about the mean is the radius.
            EXPECT_NEAR(std::wcstod(D().Text(Capture::kSquareRoot, &d).c_str(), nullptr), 40.0, 0.1);
            D().Click(IDOK, &d);
        });
        // The antenna height is asked; cancelled, the old one (2 m) is taken off.
        D().OnNextDialog(170, [&](CDialog& a) { D().Click(IDCANCEL, &a); });
        D().ChooseNextMenu(PairDlg::kGetCurrent);
        D().Click(PairDlg::kFindMeasured, &pair);
        for (int id : {PairDlg::kLatitude, PairDlg::kLongitude, PairDlg::kMeasuredHeight})
            measured.push_back(D().Text(id, &pair));
        D().Click(IDCANCEL, &pair);
    });
    Frame().m_params.m_RecordPar.AntPar.dHgt = 2.0;
    D().Click(Control::kAdd, page);
    ASSERT_EQ(measured.size(), 3u);
    EXPECT_NEAR(Unpacked(measured[0]), 30.5, 2e-6);
    EXPECT_EQ(measured[2], L"38.000");
    // The window gave the solution slot back; the settings were saved.
    EXPECT_EQ(Frame().SolutionTarget(), HWND{0});
    const std::string settings = ReadDeviceFile(Frame().m_project.strConfigFolder + L"\\CollectPar");
    EXPECT_NE(settings.find("[GetCurCorPar.nCollectType]1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("[GetCurCorPar.nCollectNum]0"), std::string::npos) << settings;
    EXPECT_NE(settings.find("[GetCurCorPar.dResidualLimit]1.0"), std::string::npos) << settings;
}

TEST_F(CaptureTest, InstantaneousCaptureStopsOnTheFirstAcceptedEpoch)
{
    Control* page = ShowControlPage();
    sim::ReceiverModel model(Walk());
    D().OnNextDialog(PairDlg::kTemplate, [&](CDialog& pair) {
        D().OnNextDialog(Capture::kTemplate, [&](CDialog& d) {
            auto& capture = static_cast<Capture&>(d);
            D().Click(Capture::kStartStop, &d);
            D().SelectCombo(Capture::kCollectType, 0, &d);
            D().Click(Capture::kStartStop, &d);
            Feed(model.At(0), 1.6f, 4);  // over the 1.5 m default
            Feed(model.At(1), 0.0f, 0);  // no fix
            EXPECT_TRUE(capture.m_collecting);
            EXPECT_EQ(D().Text(Capture::kCount, &d), L"");
            const sim::Epoch e = model.At(2);
            Feed(e, 1.5f, 2);
            EXPECT_FALSE(capture.m_collecting);
            EXPECT_NEAR(Unpacked(D().Text(Capture::kFirst, &d)), e.latitude, 1e-8);
            EXPECT_EQ(D().Text(Capture::kResidual, &d), L"1.500m");
            EXPECT_EQ(D().Text(Capture::kCount, &d),
                      FormatW(L"%s3,%s1", LoadStringW(470).c_str(), LoadStringW(471).c_str()));
            D().Click(IDCANCEL, &d);
        });
        D().ChooseNextMenu(PairDlg::kGetCurrent);
        D().Click(PairDlg::kFindMeasured, &pair);
        // Cancelled: the measured point stays as it was.
        EXPECT_EQ(D().Text(PairDlg::kLatitude, &pair), L"");
        D().Click(IDCANCEL, &pair);
    });
    D().Click(Control::kAdd, page);
    EXPECT_EQ(Frame().SolutionTarget(), HWND{0});
}

TEST_F(CalibPageTest, SitePointCorrectionInstallsWithoutAskingAndKeepsTheOtherBlocks)
{
    using Guide = CToolCorrectGuide;
    Frame().ApplyCoordSys(KnownSystem(true, false));
    // The grid the seven parameters give, and a site grid 0.5 m north, 0.3 m
    // west and 0.2 m above it.
    const std::vector<std::array<double, 3>> wgs = {{117.31, 30.52, 33.5}};
    const auto grid = Cct(kWgsCart + SevenStep(true) + kLocalInvCart + kLocalTm, wgs);
    ASSERT_EQ(grid.size(), 1u);
    const double known[3] = {grid[0][1] + 0.5, grid[0][0] - 0.3, grid[0][2] + 0.2};

    CView* page = ShowPage(ID_TOOL_CORRECTION, 66);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(D().Text(Guide::kCurrentPar, page), LoadStringW(432) + L"\r\n");
    // Missing coordinates are refused before anything changes.
    D().Boxes().Answer(IDOK);
    D().Click(Guide::kApply, page);
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(437));
    EXPECT_EQ(Frame().m_coordSys.UseNum, 0);

    D().SetEditText(Guide::kKnownName, L"S1", page);
    D().SetEditText(Guide::kKnownNorth, FormatW(L"%.4f", known[0]), page);
    D().SetEditText(Guide::kKnownEast, FormatW(L"%.4f", known[1]), page);
    D().SetEditText(Guide::kKnownHeight, FormatW(L"%.4f", known[2]), page);
    D().SetEditText(Guide::kMeasuredName, L"M1", page);
    D().SetEditText(Guide::kLatitude, Packed(30.52), page);
    D().SetEditText(Guide::kLongitude, Packed(117.31), page);
    D().SetEditText(Guide::kMeasuredHeight, L"33.5", page);
    D().SelectCombo(Guide::kType, 3, page);
    // A number past what a double holds is refused as too big, with its range.
    D().SetEditText(Guide::kKnownNorth, L"1e999", page);
    D().Boxes().Answer(IDOK);
    D().Click(Guide::kApply, page);
    EXPECT_EQ(D().Boxes().Boxes().back().text, TooBigWarning(Quantity::kGridCoordinate));
    EXPECT_TRUE(D().HasFocus(Guide::kKnownNorth, page));
    EXPECT_EQ(Frame().m_coordSys.UseNum, 0);
    D().SetEditText(Guide::kKnownNorth, FormatW(L"%.4f", known[0]), page);
    // The heights follow the same rule, with or without their unit.
    for (const auto& [id, text, typed] : {std::tuple{Guide::kKnownHeight, L"1e999", FormatW(L"%.4f", known[2])},
                                          std::tuple{Guide::kMeasuredHeight, L"-1e999m", std::wstring(L"33.5")}}) {
        D().SetEditText(id, text, page);
        D().Boxes().Answer(IDOK);
        D().Click(Guide::kApply, page);
        EXPECT_EQ(D().Boxes().Boxes().back().text, TooBigWarning(Quantity::kHeight)) << text;
        EXPECT_TRUE(D().HasFocus(id, page));
        EXPECT_EQ(Frame().m_coordSys.UseNum, 0);
        D().SetEditText(id, typed, page);
    }
    D().OnNextDialog(Report::kTemplate, [&](CDialog& r) {
        EXPECT_TRUE(D().Enabled(Report::kSeven, &r));
        EXPECT_TRUE(D().Enabled(Report::kCorrect, &r));
        EXPECT_FALSE(D().Enabled(Report::kFour, &r));
        // A block opens read-only in its own dialog.
        D().OnNextDialog(180, [&](CDialog& s) {
            EXPECT_EQ(D().Text(1125, &s), FormatW(L"%.10f", kSeven.dX));
            EXPECT_FALSE(D().Enabled(1125, &s));
            EXPECT_FALSE(D().Enabled(1131, &s));
            D().Click(IDOK, &s);
        });
        D().Click(Report::kSeven, &r);
        D().Click(IDOK, &r);
    });
    D().Click(Guide::kApply, page);
    const CoordSysParams& cs = Frame().m_coordSys;
    EXPECT_EQ(cs.UseNum, 1);
    EXPECT_EQ(cs.nSevenPar, 1);
    EXPECT_NEAR(cs.szdCorrectX, 0.5, 1e-3);
    EXPECT_NEAR(cs.szdCorrectY, -0.3, 1e-3);
    EXPECT_NEAR(cs.szdCorrectH, 0.2, 1e-3);
    double n, e, h;
    Frame().WgsToLocal(30.52, 117.31, 33.5, n, e, h);
    EXPECT_NEAR(n, known[0], 1e-3);
    EXPECT_NEAR(e, known[1], 1e-3);
    EXPECT_NEAR(h, known[2], 1e-3);
    EXPECT_EQ(D().Text(Guide::kCurrentPar, page), LoadStringW(432) + L"\r\n" + LoadStringW(436));
    // The pair is the library's: it comes back when the page is shown again.
    ShowPage(ID_TOOL_CONVERT, 61);
    ShowPage(ID_TOOL_CORRECTION, 66);
    EXPECT_EQ(D().Text(Guide::kKnownName, page), L"S1");

    // The reference station's position as the measured point.
    Frame().BaseMonitor().CheckBase(-2188000.5, 5193000.25, 3219000.75, 2025, 12, 12, 8, 40, 1.5);
    std::vector<UINT> offered;
    D().OnNextMenu([&](const PopupMenuRecord& m) {
        for (const PopupMenuItem& item : m.items)
            offered.push_back(item.id);
        return Guide::kGetBase;
    });
    D().Click(Guide::kFindMeasured, page);
    EXPECT_EQ(offered, (std::vector<UINT>{Guide::kGetBase, Guide::kGetCurrent, Guide::kGetFromLibrary}));
    EXPECT_EQ(D().Text(Guide::kMeasuredName, page).rfind(L"Base ", 0), 0u);
    EXPECT_EQ(D().Text(Guide::kMeasuredHeight, page).back(), L'm');
}

TEST_F(CaptureTest, CalibrationScreensInBothLanguages)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        const std::string suffix = RestartIn(lang, KnownSystem(true, false));
        const RECT content{0, 143, 477, 587};
        Frame().m_project.controlLib.RemoveAll();
        Control* page = ShowControlPage();
        const std::vector<Pair> pairs =
            KnownPairs({{117.25, 30.46, 21.5}, {117.34, 30.47, 35.25}, {117.31, 30.54, 80.75}}, L"K");
        for (const Pair& p : pairs)
            AddPair(page, PairTexts(p), 3);
        D().Boxes().Answer(IDOK);  // keep the seven parameters
        D().Boxes().Answer(IDCANCEL);  // do not install
        D().OnNextDialog(Report::kTemplate, [&](CDialog& r) {
            D().Pump();
            EXPECT_TRUE(MatchesGolden("calib_report" + suffix, content));
            D().Click(IDOK, &r);
        });
        D().ChooseNextMenu(Control::kCalPlaneAndHeight);
        D().Click(Control::kCal, page);
        EXPECT_EQ(D().Boxes().UnusedAnswers(), 0u);
        D().Pump();
        EXPECT_TRUE(MatchesGolden("calib" + suffix, content));
        D().SelectListRow(Control::kList, 1, page);
        D().OnNextDialog(PairDlg::kTemplate, [&](CDialog& pair) {
            D().Pump();
            EXPECT_TRUE(MatchesGolden("calib_pair" + suffix, content));
            D().OnNextDialog(Capture::kTemplate, [&](CDialog& d) {
                Feed(sim::ReceiverModel(Walk()).At(0), 0.25f, 4);
                D().Pump();
                EXPECT_TRUE(MatchesGolden("calib_capture" + suffix, content));
                D().Click(IDCANCEL, &d);
            });
            D().ChooseNextMenu(PairDlg::kGetCurrent);
            D().Click(PairDlg::kFindMeasured, &pair);
            D().Click(IDCANCEL, &pair);
        });
        D().Click(Control::kEdit, page);
        CView* guide = ShowPage(ID_TOOL_CORRECTION, 66);
        ASSERT_NE(guide, nullptr);
        D().Pump();
        EXPECT_TRUE(MatchesGolden("site_correction" + suffix, content));
    }
}

TEST_F(CalibPageTest, PickedLibraryPointsFillThePairAndTheConversionSource)
{
    // A geocentric and a geodetic survey point, and a plane control point.
    const std::vector<std::array<double, 3>> wgs = {{117.31, 30.52, 33.5}};
    const auto xyz = Cct(kWgsCart, wgs);
    ASSERT_EQ(xyz.size(), 1u);
    char line[256];
    std::snprintf(line, sizeof line, "X1,%.4f,%.4f,%.4f,,2,0,\r\nG1,30.3015,114.1530,25.5,cp,1,0,\r\nA1,3380000.125,500000.5,12.3,,0,1,\r\n",
                  xyz[0][0], xyz[0][1], xyz[0][2]);
    WriteDeviceFile(Frame().m_project.strDataFolder + L"\\CorLib.dat", line);
    // Picks `name` from the picker, checking which points it offers.
    const auto pick = [&](const std::wstring& name, const std::vector<std::wstring>& offered) {
        D().OnNextDialog(CToolCoordinateLibDlg::kTemplate, [&, name, offered](CDialog& d) {
            CListCtrl& list = *D().Get<CListCtrl>(CToolCoordinateLibDlg::kList, &d);
            std::vector<std::wstring> names;
            int row = -1;
            for (int i = 0; i < list.GetItemCount(); ++i) {
                names.push_back(list.GetItemText(i, 1));
                if (names.back() == name)
                    row = i;
            }
            EXPECT_EQ(names, offered);
            ASSERT_GE(row, 0);
            D().SelectListRow(CToolCoordinateLibDlg::kList, row, &d);
            D().Click(IDOK, &d);
        });
    };
    Control* page = ShowControlPage();
    D().OnNextDialog(PairDlg::kTemplate, [&](CDialog& pair) {
        // The measured point: geodetic and geocentric points; a geocentric one
        // becomes WGS-84 latitude, longitude and height.
        pick(L"X1", {L"X1", L"G1"});
        D().ChooseNextMenu(PairDlg::kGetFromLibrary);
        D().Click(PairDlg::kFindMeasured, &pair);
        EXPECT_EQ(D().Text(PairDlg::kMeasuredName, &pair), L"X1");
        const std::wstring lat = D().Text(PairDlg::kLatitude, &pair);
        EXPECT_EQ(lat.size() - lat.find(L'.'), 13u) << lat;  // minutes, seconds and 8 decimals
        EXPECT_NEAR(Unpacked(lat), 30.52, 1e-7);
        EXPECT_NEAR(Unpacked(D().Text(PairDlg::kLongitude, &pair)), 117.31, 1e-7);
        EXPECT_EQ(D().Text(PairDlg::kMeasuredHeight, &pair), L"33.5000");
        // The known point: plane points only.
        pick(L"A1", {L"A1"});
        D().Click(PairDlg::kFindKnown, &pair);
        EXPECT_EQ(D().Text(PairDlg::kKnownNorth, &pair), L"3380000.125");
        D().Click(IDCANCEL, &pair);
    });
    D().Click(Control::kAdd, page);
    // The conversion page offers only points of its source kind.
    CView* convert = ShowPage(ID_TOOL_CONVERT, 61);
    pick(L"G1", {L"G1"});
    D().Click(Convert::kFind, convert);
    EXPECT_EQ(D().Text(Convert::kSource[0], convert), L"30.3015");
    D().SelectCombo(Convert::kSourceKind, 2, convert);
    pick(L"X1", {L"X1"});
    D().Click(Convert::kFind, convert);
    EXPECT_EQ(D().Text(Convert::kSourceName, convert), L"X1");
}

TEST_F(CalibPageTest, EastBeforeNorthSwapsTheColumns)
{
    Frame().m_params.m_UnitPar.nNEDisplayType = 1;
    Control* page = ShowControlPage();
    EXPECT_EQ(List(page).GetColumnCount(), 12);
    AddPair(page, {L"A1", L"3378000", L"528000", L"20", L"M1", L"30.3000", L"117.1700", L"30"}, 3);
    const std::wstring want[] = {L"1", L"A1", L"528000", L"3378000", L"20", L"M1", L"117.1700", L"30.3000", L"30",
                                 L"0.000", L"0.000", LoadStringW(61204)};
    for (int col = 0; col < 12; ++col)
        EXPECT_EQ(List(page).GetItemText(0, col), want[col]) << col;
}

TEST_F(CalibTest, ReportWithoutBlocksAndTwoSavesToOneFile)
{
    Report report(&Frame());
    report.m_lines = {L"#01,K1", L"#02,K2"};
    D().OnNextDialog(Report::kTemplate, [&](CDialog& r) {
        for (int id : {Report::kSeven, Report::kFour, Report::kHeight, Report::kCorrect})
            EXPECT_FALSE(D().Enabled(id, &r)) << id;
        for (int i = 0; i < 2; ++i) {
            D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
                EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Application Data"));
                D().SetEditText(CFileDlg::kName, L"twice");
                D().Click(IDOK);
            });
            D().Click(Report::kSave, &r);
        }
        D().Click(IDOK, &r);
    });
    EXPECT_EQ(report.DoModal(), IDOK);
    const std::string one = "Convert Parameter Report\r\n\r\nData:2025-12-12 08:40:00\r\n\r\n\r\n#01,K1\r\n#02,K2\r\n";
    EXPECT_EQ(ReadDeviceFile(L"\\Application Data\\twice.txt"), one + one);
}
