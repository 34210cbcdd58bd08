// The observation statistics dialog on the program's frame: the means of the
// open store's epoch buffer, the automatic compare point, a compare point the
// caller gives (the navigation target), one picked from the coordinate
// library, and the picker cancelled.
#include "AppTestEnv.h"

#include "datascreens/stats/RecordProbationDlg.h"
#include "platform/base/Format.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Screen.h"
#include "shell/drawing/DrawHelpers.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/MainFrame.h"
#include "tools/ToolCorLibDlg.h"

#include <cmath>
#include <functional>
#include <cstring>

namespace {
using Dlg = CDataFileRecordProbationDlg;

SolutionRecord Epoch(double north, double east, double up, double pdop, float sigma)
{
    SolutionRecord r;
    r.valid = 1;
    r.solutionType = 4;
    r.north = north;
    r.east = east;
    r.up = up;
    r.pdop = pdop;
    r.residualSigma = sigma;
    return r;
}

// Pixels of one colour in a window's client area on the screen, leaving out `except` (client coordinates).
int PixelsOf(CWnd& wnd, COLORREF color, RECT except = {})
{
    RECT r{};
    wnd.GetClientRect(&r);
    POINT o{0, 0};
    ::ClientToScreen(wnd.GetSafeHwnd(), &o);
    const uint32_t want = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    int n = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            n += (ScreenSurface()->At(o.x + x, o.y + y) & 0xFFFFFF) == want && !PtInRect(except, POINT{x, y});
    return n;
}

// Pixels `draw` inks on a roomy scratch picture, leaving out `except`: what a drawing shows when nothing of
// it is cut.
int InkOf(const std::function<void(DC&)>& draw, RECT except = {})
{
    HDC dc = CreateCompatibleDC(0);
    DC* d = DcFromHandle(dc);
    HBITMAP bitmap = CreateBitmapFromSurface(Surface(1200, 1200));
    HGDIOBJ old = d->SelectObject(bitmap);
    RECT all{0, 0, 1200, 1200};
    d->FillSolidRect(&all, RGB(255, 255, 255));
    d->SetViewportOrgEx(400, 400);
    draw(*d);
    int n = 0;
    const auto surface = BitmapSurface(bitmap);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1200; ++x)
            n += (surface->At(x, y) & 0xFFFFFF) != 0xFFFFFF && !PtInRect(except, POINT{x - 400, y - 400});
    d->SelectObject(old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return n;
}

// The graphs' labels: "%.1fm" in a 26-pixel Arial of weight 150.
int LabelInk(double metres)
{
    return InkOf([metres](DC& dc) {
        LOGFONTW lf{};
        lf.lfHeight = 26;
        lf.lfWeight = 150;
        lf.lfPitchAndFamily = 32;
        std::wcscpy(lf.lfFaceName, L"Arial");
        HFONT font = CreateFontIndirect(&lf);
        HGDIOBJ old = dc.SelectObject(font);
        const std::wstring text = FormatW(L"%.1fm", metres);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.TextOut(0, 0, text.c_str(), static_cast<int>(text.size()));
        dc.SelectObject(old);
        DeleteObject(font);
    });
}

class StatisticsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        UseLanguage(LANG_ID_ENGLISH);
        Start();
        driver_ = std::make_unique<UiTestDriver>();
    }
    void TearDown() override
    {
        if (driver_) {
            EXPECT_TRUE(driver_->UnexpectedDialogs().empty());
        }
        driver_.reset();
        AppTest::TearDown();
    }
    UiTestDriver& D() { return *driver_; }
    EpochBuffer& Buffer() { return Frame().m_dataFile.epochBuffer; }
    // Four epochs 0.3 m and 0.4 m around (1000, 2000, 50).
    void FillBuffer()
    {
        Buffer().Clear();
        Buffer().Add(Epoch(1000.3, 2000.0, 50.1, 1.0, 0.01f));
        Buffer().Add(Epoch(999.7, 2000.0, 49.9, 2.0, 0.03f));
        Buffer().Add(Epoch(1000.0, 2000.4, 50.2, 1.5, 0.02f));
        Buffer().Add(Epoch(1000.0, 1999.6, 49.8, 1.5, 0.02f));
    }
    std::vector<std::wstring> Texts(CWnd* d)
    {
        std::vector<std::wstring> t;
        for (int id = Dlg::kFirstText; id <= Dlg::kFirstText + 7; ++id)
            t.push_back(D().Text(id, d));
        return t;
    }
    // Runs the dialog; `script` sees it open, then it is left with "Exit".
    void Run(Dlg& dlg, std::function<void(Dlg&)> script)
    {
        D().OnNextDialog(Dlg::kTemplate, [&, script](CDialog& d) {
            script(static_cast<Dlg&>(d));
            D().Click(IDOK, &d);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    std::unique_ptr<UiTestDriver> driver_;
};
}  // namespace

TEST_F(StatisticsTest, AutomaticComparePointIsTheAverageOfTheEpochs)
{
    FillBuffer();
    Dlg dlg(Buffer(), &Frame());
    Run(dlg, [&](Dlg& d) {
        EXPECT_EQ(Texts(&d), (std::vector<std::wstring>{L"Avg PDOP", L"1.50", L"Avg STD", L"0.02", L"Avg Distance",
                                                         L"0.35m", L"Avg Dh", L"0.15m"}));
        EXPECT_EQ(D().Text(Dlg::kCompareMode, &d), L"Auto Compare Point");
        ASSERT_TRUE(d.Compare());
        EXPECT_NEAR(d.Compare()->north, 1000.0, 1e-9);
        EXPECT_NEAR(d.Compare()->height, 50.0, 1e-9);
        // The graphs carry the four offsets; the scatter is under a metre.
        EXPECT_EQ(d.PlaneGraph().ScreenPoints().size(), 4u);
        EXPECT_DOUBLE_EQ(d.PlaneGraph().Scale(), 1.0);
        EXPECT_EQ(d.HeightGraph().ScreenPoints().size(), 4u);
        EXPECT_NEAR(d.HeightGraph().Base(), -0.2, 1e-9);
    });
}

TEST_F(StatisticsTest, EmptyBufferShowsLabelsOnly)
{
    Buffer().Clear();
    Dlg dlg(Buffer(), &Frame());
    Run(dlg, [&](Dlg& d) {
        EXPECT_EQ(Texts(&d), (std::vector<std::wstring>{L"Avg PDOP", L"", L"Avg STD", L"", L"Avg Distance", L"",
                                                         L"Avg Dh", L""}));
        EXPECT_FALSE(d.Compare());
        EXPECT_TRUE(d.PlaneGraph().ScreenPoints().empty());
        EXPECT_TRUE(d.HeightGraph().ScreenPoints().empty());
    });
}

TEST_F(StatisticsTest, GivenComparePointIsUsedAndNamed)
{
    FillBuffer();
    Dlg dlg(Buffer(), &Frame());
    dlg.SetComparePoint(ComparePoint{L"T7", 1003.0, 2004.0, 48.0});
    Run(dlg, [&](Dlg& d) {
        EXPECT_EQ(D().Text(Dlg::kCompareMode, &d), L"Specify Compare Point-T7");
        const std::vector<std::wstring> t = Texts(&d);
        // Distances from (1003, 2004) of the four epochs.
        const double mean = (std::hypot(2.7, 4.0) + std::hypot(3.3, 4.0) + std::hypot(3.0, 3.6) +
                             std::hypot(3.0, 4.4)) / 4;
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.2fm", mean);
        EXPECT_EQ(t[5], std::wstring(expected, expected + std::strlen(expected)));
        EXPECT_EQ(t[7], L"2.00m");
        // Five metres off: the scale follows the largest distance.
        EXPECT_GT(d.PlaneGraph().Scale(), 4.9);
    });
}

TEST_F(StatisticsTest, GeodeticTargetBecomesAGridComparePoint)
{
    StakeTarget target;
    target.name = L"G";
    target.nCoordKind = kCorLibGeodetic;
    target.latitude = 40.0;
    target.longitude = 116.5;
    target.ellHeight = 60.0;
    const ComparePoint p = ComparePointOfTarget(target, [&](double b, double l, double h, double& n, double& e,
                                                            double& u) { Frame().WgsToLocal(b, l, h, n, e, u); });
    double n = 0, e = 0, u = 0;
    Frame().WgsToLocal(40.0, 116.5, 60.0, n, e, u);
    EXPECT_DOUBLE_EQ(p.north, n);
    EXPECT_DOUBLE_EQ(p.east, e);
    EXPECT_GT(p.north, 4000000.0);  // never the plane fields' zeros
    target.nCoordKind = kCorLibPlane;
    target.north = 12.0;
    EXPECT_DOUBLE_EQ(ComparePointOfTarget(target, {}).north, 12.0);
}

TEST_F(StatisticsTest, PickedComparePointAndCancelledPicker)
{
    FillBuffer();
    WriteDeviceFile(Frame().m_project.strDataFolder + L"\\CorLib.dat",
                    "P1,1000.0,2001.0,50.5,,0,2,\r\nG1,30.3015,114.1530,25.5,cp,1,1,\r\n");
    Dlg dlg(Buffer(), &Frame());
    Run(dlg, [&](Dlg& d) {
        const std::vector<std::wstring> automatic = Texts(&d);
        // Cancelled picker: the statistics and the shown mode stay.
        D().OnNextDialog(CToolCoordinateLibDlg::kTemplate, [&](CDialog& p) { D().Click(IDCANCEL, &p); });
        D().SelectCombo(Dlg::kCompareMode, 1, &d);
        EXPECT_EQ(Texts(&d), automatic);
        EXPECT_EQ(D().Text(Dlg::kCompareMode, &d), L"Auto Compare Point");
        // A picked plane point (only plane points are offered).
        D().OnNextDialog(CToolCoordinateLibDlg::kTemplate, [&](CDialog& p) {
            auto* list = D().Get<CListCtrl>(CToolCoordinateLibDlg::kList, &p);
            ASSERT_EQ(list->GetItemCount(), 1);
            D().SelectListRow(CToolCoordinateLibDlg::kList, 0, &p);
            D().Click(IDOK, &p);
        });
        D().SelectCombo(Dlg::kCompareMode, 1, &d);
        EXPECT_EQ(D().Text(Dlg::kCompareMode, &d), L"Specify Compare Point-P1");
        EXPECT_EQ(Texts(&d)[7], L"0.50m");
        // Back to the average.
        D().SelectCombo(Dlg::kCompareMode, 0, &d);
        EXPECT_EQ(Texts(&d), automatic);
    });
}

// Both graphs show their whole drawing inside their windows: both range circles and every label, each
// with all the pixels it has when drawn with room all round.
TEST_F(StatisticsTest, GraphsShowTheirWholeCirclesAndLabels)
{
    constexpr COLORREF kLabel = RGB(250, 117, 53), kGreen = RGB(0, 255, 0);
    FillBuffer();
    Dlg dlg(Buffer(), &Frame());
    Run(dlg, [&](Dlg& d) {
        D().Pump();
        CPrecisionGraph_Plane& plane = d.PlaneGraph();
        CPrecisionGraph_Height& height = d.HeightGraph();
        EXPECT_EQ(PixelsOf(plane, kLabel), LabelInk(plane.Scale()));
        EXPECT_EQ(PixelsOf(height, kLabel), LabelInk(height.Base() + height.Scale()) + LabelInk(height.Base()));
        const RECT plot = plane.Plot();
        const int side = plot.bottom - plot.top;
        const POINT c = plane.Centre();
        // The scale label stands over the outer circle's east point; everywhere else every pixel of both
        // circles shows (the crosses of the epochs lie well inside the inner circle).
        const RECT label{plot.right - 16, c.y - 16, plot.right + 60, c.y + 12};
        const int circles = InkOf(
            [&](DC& dc) {
                HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
                HGDIOBJ old = dc.SelectObject(pen), hollow = dc.SelectObject(GetStockObject(NULL_BRUSH));
                DrawCircle(dc, c.x, c.y, side / 4);
                DrawCircle(dc, c.x, c.y, side / 2);
                dc.SelectObject(hollow);
                dc.SelectObject(old);
                DeleteObject(pen);
            },
            label);
        EXPECT_EQ(PixelsOf(plane, kGreen, label), circles);
    });
}

TEST_F(StatisticsTest, ScreensInBothLanguages)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        driver_.reset();
        Stop();
        UseLanguage(lang);
        Start();
        driver_ = std::make_unique<UiTestDriver>();
        FillBuffer();
        Buffer().Add(Epoch(1001.5, 2000.0, 50.6, 1.5, 0.02f));
        Dlg dlg(Buffer(), &Frame());
        Run(dlg, [&](Dlg& d) {
            D().Pump();
            RECT window{};
            d.GetWindowRect(&window);
            EXPECT_TRUE(MatchesGolden(std::string("statistics") + (lang == LANG_ID_CHINESE ? "_zh.png" : "_en.png"),
                                      window));
        });
    }
}
