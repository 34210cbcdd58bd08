// The map view in the real main frame: the project's DXF and shapefile
// backgrounds with the data file's features on top, the map commands, measuring
// and the attribute list of a picked shapefile feature.
#include "AppTestEnv.h"

#include "mapview/MapMessages.h"
#include "mapview/engine/BackgroundSetFile.h"
#include "mapview/screens/GraphDXFDlg.h"
#include "mapview/screens/MapDialogPlace.h"
#include "mapview/screens/GraphPropertyDlg.h"
#include "shell/filedlg/FileDlg.h"
#include "mapview/screens/GraphView.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/gdi/Display.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/DisplayInput.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

constexpr UINT kZoomIn = 32822, kZoomAll = 32874, kSelect = 32821, kDistance = 32828;

class MapViewTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        boxes_->Answer(IDOK);  // no receiver on the port in these tests
    }
    // The default project with a DXF drawing and a shapefile in its background set
    // and one surveyed point in its data file, shown on the map.
    void StartWithBackgrounds()
    {
        Start();
        CMainFrame& f = Frame();
        WriteDeviceFile(L"\\Maps\\plan.dxf",
                        "0\nSECTION\n2\nENTITIES\n"
                        "0\nLINE\n62\n1\n10\n500000\n20\n3000000\n11\n500200\n21\n3000100\n"
                        "0\nCIRCLE\n62\n5\n10\n500150\n20\n3000020\n40\n15\n0\nENDSEC\n0\nEOF\n");
        // The shapefile: a fenced field in grid metres, written by GDAL.
        const std::string csv = Host(L"\\Maps") + "/field.csv";
        std::ofstream(csv) << "WKT,OWNER,AREA\n\"POLYGON((500020 3000040,500080 3000040,500080 3000090,500020 3000090,"
                              "500020 3000040))\",Li Wei,3000\n";
        const std::string command = "ogr2ogr -f 'ESRI Shapefile' '" + Host(L"\\Maps") + "/field.shp' '" + csv +
                                    "' -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES -a_srs EPSG:4547 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(pclose(p), 0) << command;
        BackgroundFileList set;
        set.items.push_back({1, L"\\Maps\\plan.dxf", 8, L"", L"", L""});
        set.items.push_back({1, L"\\Maps\\field.shp", 9, L"", L"", L""});
        ASSERT_TRUE(WriteBackgroundSetFile(set, f.m_project.strBackgroundSetFile));
        // Fixed creation times, so the lists show the same dates on every run.
        SetCreationTimeForTest(L"\\Maps\\plan.dxf", kAppTestEpochMs / 1000);
        SetCreationTimeForTest(L"\\Maps\\field.shp", kAppTestEpochMs / 1000 + 60);
        // A new shapefile layer takes a random fill colour: the same one in every test.
        std::srand(1);
        ASSERT_TRUE(f.m_project.Open(f.LastProjectPath()));
        ASSERT_EQ(f.m_backgroundFiles.items.size(), 2u);

        ASSERT_TRUE(StorePointRecord(f, L"P7", 3000060, 500180));

        ASSERT_TRUE(f.SwitchToView(11));
        PumpUntilIdle();
        // The backgrounds load two seconds after the map is first shown.
        AdvanceClock(2100);
        PumpUntilIdle();
        UiTestDriver person(UiTestDriver::ShowMessageBoxes);
        ChooseCommand(person, f, ID_MAIN_MAP, kZoomAll);
    }
    CGraphView& View()
    {
        auto* view = dynamic_cast<CGraphView*>(Frame().MasterFrame()->FindView(11));
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // The view's client point of a world point.
    POINT ClientPoint(double north, double east)
    {
        int x = 0, y = 0;
        Frame().m_graphPar.WorldToScreen(north, east, x, y);
        return POINT{x, y};
    }
    // The screen pixel of a world point on the map.
    uint32_t PixelAt(double north, double east, POINT* where = nullptr)
    {
        int x = 0, y = 0;
        Frame().m_graphPar.WorldToScreen(north, east, x, y);
        POINT p{x, y};
        View().ClientToScreen(&p);
        if (where) *where = p;
        return ScreenSurface()->At(p.x, p.y);
    }
    // Whether a pixel within one of p has the colour (lines land within rounding).
    static bool NearColor(POINT p, COLORREF color)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ScreenSurface()->At(p.x + dx, p.y + dy) == PixelFromColor(color)) return true;
        return false;
    }
    RECT ViewOnScreen()
    {
        RECT r{};
        View().GetClientRect(&r);
        View().ClientToScreen(&r);
        return r;
    }
};

TEST_F(MapViewTest, BackgroundsAndDataLandWhereTheirCoordinatesSay)
{
    StartWithBackgrounds();
    EXPECT_EQ(Frame().m_graph.DxfBackgrounds().GetCount(), 1u);
    // Zoom All fits the drawing, the shapefile and the data file together.
    double n0, e0, n1, e1;
    ASSERT_EQ(Frame().m_graph.GetBackgroundExtent(n0, e0, n1, e1), 1);
    EXPECT_DOUBLE_EQ(n0, 3000000);
    EXPECT_DOUBLE_EQ(n1, 3000100);
    EXPECT_DOUBLE_EQ(e0, 500000);
    EXPECT_DOUBLE_EQ(e1, 500200);
    // The red line's middle, the field's fill and the point's blue cross.
    POINT mid{};
    PixelAt(3000050, 500100, &mid);
    EXPECT_TRUE(NearColor(mid, RGB(255, 0, 0))) << mid.x << "," << mid.y;
    EXPECT_NE(PixelAt(3000065, 500050), PixelFromColor(RGB(255, 255, 255)));
    POINT cross{};
    PixelAt(3000060, 500180, &cross);
    EXPECT_EQ(ScreenSurface()->At(cross.x + 3, cross.y), PixelFromColor(RGB(0, 0, 255)));
    EXPECT_TRUE(MatchesGolden("map_view_zh.png", ViewOnScreen()));
}
TEST_F(MapViewTest, TheEnglishMapHasItsOwnNorthLetter)
{
    UseLanguage(LANG_ID_ENGLISH);
    StartWithBackgrounds();
    EXPECT_TRUE(MatchesGolden("map_view_en.png", ViewOnScreen()));
}

// The first picture after the map is first shown, before the backgrounds load, is the whole map's:
// its background colour under the data, the north arrow and the scale bar, as they stand later.
TEST_F(MapViewTest, TheFirstPictureIsTheWholePicture)
{
    Start();
    ASSERT_TRUE(StorePointRecord(Frame(), L"P7", 3000060, 500180));
    ASSERT_TRUE(Frame().SwitchToView(11));
    PumpUntilIdle();
    const RECT r = ViewOnScreen();
    const auto picture = [&](const RECT& part) {
        std::vector<uint32_t> pixels;
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                pixels.push_back(ScreenSurface()->At(x, y));
        return pixels;
    };
    // The north arrow stands in the top-right corner, the scale bar in the bottom-right one.
    const RECT north{r.right - 32, r.top, r.right, r.top + 74};
    const RECT scale{r.right - 110, r.bottom - 48, r.right, r.bottom - 18};
    const std::vector<uint32_t> firstNorth = picture(north), firstScale = picture(scale);
    const uint32_t back = PixelFromColor(Frame().m_graphPar.GetBackColor());
    EXPECT_EQ(ScreenSurface()->At(r.left + 2, r.top + 2), back);
    EXPECT_EQ(ScreenSurface()->At((r.left + r.right) / 2, r.bottom - 4), back);
    EXPECT_NE(std::find(firstNorth.begin(), firstNorth.end(), PixelFromColor(RGB(38, 98, 222))), firstNorth.end());
    EXPECT_GT(std::count_if(firstScale.begin(), firstScale.end(), [&](uint32_t p) { return p != back; }), 100);
    AdvanceClock(2100);
    PumpUntilIdle();
    EXPECT_EQ(picture(north), firstNorth);
    EXPECT_EQ(picture(scale), firstScale);
}

// Short steps put a segment's middle next to the total at its end: each label stands beside its point
// in a box of its own text's size that meets no other.
TEST_F(MapViewTest, MeasuringLabelsNeverRunTogether)
{
    StartWithBackgrounds();
    UiTestDriver driver;
    auto client = [&](double north, double east) { return ClientPoint(north, east); };
    ChooseCommand(driver, Frame(), ID_MAIN_MAP, kDistance);
    const double step = 12 * Frame().m_graphPar.GetScale();  // twelve pixels a tap
    for (int i = 0; i < 4; ++i)
        driver.TapClient(&View(), client(3000010, 500100 + i * step));
    PumpUntilIdle();
    ASSERT_EQ(View().MeasurePoints().size(), 4u);
    const std::vector<RECT>& labels = View().MeasureLabels();
    // Every tap's total is there, the last one too.
    const std::vector<std::wstring>& texts = View().MeasureLabelTexts();
    ASSERT_EQ(texts.size(), labels.size());
    for (const wchar_t* total : {L"6.25m", L"12.50m", L"18.75m"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), total), texts.end()) << WideToUtf8(total);
    for (size_t i = 0; i < labels.size(); ++i) {
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const RECT& a = labels[i];
            const RECT& b = labels[j];
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) << i << " " << j;
        }
        // Boxed to a number with two decimals and a unit: "d.ddm" at least.
        EXPECT_GT(labels[i].right - labels[i].left, 40) << i;
        EXPECT_LE(labels[i].bottom - labels[i].top, 26) << i;
    }
    EXPECT_TRUE(MatchesGolden("map_measure_zh.png", ViewOnScreen()));
}

TEST_F(MapViewTest, MeasuringAndPickingAShapefileFeature)
{
    StartWithBackgrounds();
    UiTestDriver driver;
    auto client = [&](double north, double east) { return ClientPoint(north, east); };
    ChooseCommand(driver, Frame(), ID_MAIN_MAP, kDistance);
    driver.TapClient(&View(), client(3000010, 500100));
    driver.TapClient(&View(), client(3000040, 500140));
    PumpUntilIdle();
    const auto& points = View().MeasurePoints();
    ASSERT_EQ(points.size(), 2u);
    const double length = std::hypot(points[1].dCoorx - points[0].dCoorx, points[1].dCoory - points[0].dCoory);
    EXPECT_NEAR(length, 50.0, 2 * Frame().m_graphPar.GetScale());
    POINT mid{};
    PixelAt(3000025, 500120, &mid);
    EXPECT_TRUE(NearColor(mid, RGB(0, 255, 0)));

    // A tap with the select tool on the field lists its attributes.
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    driver.OnNextDialog(CGraphPropertyDlg::kTemplate, [&](CDialog& dialog) {
        auto* list = dynamic_cast<CListCtrl*>(dialog.GetDlgItem(CGraphPropertyDlg::kList));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back({list->GetItemText(i, 0), list->GetItemText(i, 1)});
        dialog.EndDialog(IDOK);
    });
    ChooseCommand(driver, Frame(), ID_MAIN_MAP, kSelect);
    driver.TapClient(&View(), client(3000065, 500050));
    PumpUntilIdle();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, L"OWNER");
    EXPECT_EQ(rows[0].second, L"Li Wei");
    EXPECT_EQ(rows[1].first, L"AREA");
    EXPECT_EQ(rows[1].second, L"3000");
    // The repaint after the dialog takes the measuring away.
    EXPECT_TRUE(View().MeasurePoints().empty());

    // A zoom-in tap keeps the tapped point under the stylus.
    const double scale = Frame().m_graphPar.GetScale();
    ChooseCommand(driver, Frame(), ID_MAIN_MAP, kZoomIn);
    const POINT at = client(3000060, 500180);
    driver.TapClient(&View(), at);
    PumpUntilIdle();
    EXPECT_DOUBLE_EQ(Frame().m_graphPar.GetScale(), scale * 0.75);
    const POINT after = client(3000060, 500180);
    EXPECT_NEAR(after.x, at.x, 1);
    EXPECT_NEAR(after.y, at.y, 1);
}

TEST_F(MapViewTest, ADamagedViewFileGivesAUsableMapAndIsWrittenSaneAgain)
{
    Start();
    const std::wstring file = Frame().m_graphPar.GetFilePath();
    ASSERT_FALSE(file.empty());
    WriteDeviceFile(file, "[GraphPar.dScale]0\r\n[GraphPar.StartCor.dCoorx]nan\r\n");
    ASSERT_TRUE(Frame().m_project.Open(Frame().LastProjectPath()));
    EXPECT_GT(Frame().m_graphPar.GetScale(), 0.0);
    ASSERT_TRUE(Frame().SwitchToView(11));
    AdvanceClock(2100);
    PumpUntilIdle();
    // Zoom All over a single point keeps a usable scale, and so does the file.
    ASSERT_TRUE(StorePointRecord(Frame(), L"only", 3000000, 500000));
    UiTestDriver person(UiTestDriver::ShowMessageBoxes);
    ChooseCommand(person, Frame(), ID_MAIN_MAP, kZoomAll);
    GraphPar saved;
    saved.SetFilePath(file);
    ASSERT_TRUE(saved.Load());
    EXPECT_GE(saved.GetScale(), GraphPar::kMinScale);
    EXPECT_NEAR(saved.GetStartCor().dCoorx + 0.5 * (Frame().m_graphPar.GetClientRect().bottom -
                                                     Frame().m_graphPar.GetClientRect().top) * saved.GetScale(),
                3000000, 1.0);
}

// Starting on the map, waiting for its backgrounds and leaving moves nothing: the
// view the surveyor left is where every later start shows it, byte for byte in its file.
TEST_F(MapViewTest, StartsThatChangeNothingLeaveTheViewFileAsItIs)
{
    Start();
    GraphPar& par = Frame().m_graphPar;
    const std::wstring file = par.GetFilePath();
    ASSERT_FALSE(file.empty());
    par.SetStartCor(3000012.25, 500034.5, 0);
    par.SetScale(0.5);
    ASSERT_TRUE(par.Save());
    Stop();
    const std::string left = ReadDeviceFile(file);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        boxes_->Answer(IDOK);  // the receiver port's note
        Start();
        ASSERT_TRUE(Frame().SwitchToView(11));
        PumpUntilIdle();
        // The backgrounds load two seconds after the map is first shown.
        AdvanceClock(2100);
        PumpUntilIdle();
        EXPECT_DOUBLE_EQ(Frame().m_graphPar.GetStartCor().dCoorx, 3000012.25);
        EXPECT_DOUBLE_EQ(Frame().m_graphPar.GetStartCor().dCoory, 500034.5);
        Frame().OrderlyExit();
        EXPECT_EQ(TakeQuitCode(), std::optional<int>(18));
        Stop();
        EXPECT_EQ(ReadDeviceFile(file), left);
    }
}

// A damaged drawing's reason is a long sentence with the file's name in it: the box wraps it and
// grows to hold it, within the screen, in either language.
TEST_F(MapViewTest, ADamagedDrawingsReasonShowsWholeInItsBox)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        SCOPED_TRACE(lang);
        if (lang == LANG_ID_ENGLISH) {
            Stop();
            UseLanguage(lang);
            boxes_->Answer(IDOK);
        }
        Start();
        WriteDeviceFile(L"\\Maps\\Site survey north bank\\drawing_with_a_long_name.dxf",
                        "0\nSECTION\n2\nENTITIES\n"
                        "0\nLINE\n10\n500000\n20\n30000O0\n11\n500200\n21\n3000100\n"
                        "0\nMTEXT\n1\nnote\n0\nHATCH\n2\nSOLID\n0\nENDSEC\n0\nEOF\n");
        BackgroundFileList set;
        set.items.push_back({1, L"\\Maps\\Site survey north bank\\drawing_with_a_long_name.dxf", 8, L"", L"", L""});
        ASSERT_TRUE(WriteBackgroundSetFile(set, Frame().m_project.strBackgroundSetFile));
        ASSERT_TRUE(Frame().m_project.Open(Frame().LastProjectPath()));
        // The box as the program shows it: a window on the screen.
        boxes_.reset();
        InstallMessageBoxWindows();
        UiTestDriver person(UiTestDriver::ShowMessageBoxes);
        bool told = false;
        std::function<void(CDialog&)> answer = [&](CDialog& box) {
            // The receiver port's own note comes first: read and closed.
            if (static_cast<CMessageBoxDialog&>(box).Text().find(L".dxf") == std::wstring::npos) {
                person.OnNextDialog(0, answer);
                person.Click(IDOK, &box);
                return;
            }
            told = true;
            RECT r{};
            box.GetWindowRect(&r);
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, 480);
            EXPECT_LE(r.bottom, 640);
            EXPECT_TRUE(MatchesGolden(std::string("map_problem_") + (lang == LANG_ID_CHINESE ? "zh" : "en") + ".png", r));
            person.Click(IDOK, &box);
        };
        person.OnNextDialog(0, answer);
        ASSERT_TRUE(Frame().SwitchToView(11));
        PumpUntilIdle();
        // The backgrounds load two seconds after the map is first shown.
        AdvanceClock(2100);
        PumpUntilIdle();
        EXPECT_TRUE(told);
        for (UINT id : person.UnexpectedDialogs())
            ADD_FAILURE() << "dialog " << id << " came unexpected";
        SetMessageBoxPresenter(nullptr);
        boxes_ = std::make_unique<ScriptedMessageBoxes>();
    }
}

TEST_F(MapViewTest, BackgroundFilesDialogAddsOnOkAndChangesNothingOnCancel)
{
    StartWithBackgrounds();
    UiTestDriver driver;
    WriteDeviceFile(L"\\Maps\\extra.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n500100\n20\n3000050\n0\nENDSEC\n0\nEOF\n");
    SetCreationTimeForTest(L"\\Maps\\extra.dxf", kAppTestEpochMs / 1000 + 120);
    const std::string setBefore = ReadDeviceFile(Frame().m_project.strBackgroundSetFile);
    auto addExtraAndEnd = [&](int how) {
        driver.OnNextDialog(CGraphDXFDlg::kTemplate, [&, how](CDialog& d) {
            auto* rows = dynamic_cast<CListCtrl*>(d.GetDlgItem(CGraphDXFDlg::kList));
            ASSERT_NE(rows, nullptr);
            EXPECT_EQ(rows->GetItemCount(), 2);
            EXPECT_EQ(rows->GetItemText(0, 1), L"plan");
            driver.OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
                EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Maps\\extra.dxf"));
                driver.Click(IDOK);
            });
            driver.Click(CGraphDXFDlg::kAdd, &d);
            EXPECT_EQ(rows->GetItemCount(), 3);
            EXPECT_EQ(rows->GetItemText(2, 0), L"3");
            EXPECT_EQ(rows->GetItemText(2, 1), L"extra");
            EXPECT_TRUE(rows->GetCheck(2));
            // Unchecking the shapefile's row (a tap on its check box) switches it off.
            const RECT box = rows->GetCheckBoxRect(1);
            driver.TapClient(rows, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
            EXPECT_FALSE(rows->GetCheck(1));
            if (how == IDCANCEL) {
                PumpUntilIdle();
                EXPECT_TRUE(MatchesGolden("background_files_zh.png", kOverTheMap));
            }
            driver.Click(how, &d);
        });
        ChooseCommand(driver, Frame(), ID_MAIN_MAP, 32979);
    };
    addExtraAndEnd(IDCANCEL);
    ASSERT_EQ(Frame().m_backgroundFiles.items.size(), 2u);
    EXPECT_EQ(Frame().m_backgroundFiles.items[1].enabled, 1);
    EXPECT_EQ(ReadDeviceFile(Frame().m_project.strBackgroundSetFile), setBefore);

    addExtraAndEnd(IDOK);
    ASSERT_EQ(Frame().m_backgroundFiles.items.size(), 3u);
    EXPECT_EQ(Frame().m_backgroundFiles.items[1].enabled, 0);
    const std::string written = ReadDeviceFile(Frame().m_project.strBackgroundSetFile);
    EXPECT_NE(written.find("1,\\Maps\\extra.dxf,\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("0,\\Maps\\field.shp,\r\n"), std::string::npos) << written;
    // The map reloaded: two drawings now, and no shapefile layer.
    EXPECT_EQ(Frame().m_graph.DxfBackgrounds().GetCount(), 2u);
}

TEST_F(MapViewTest, BackgroundFilesDialogInEnglish)
{
    UseLanguage(LANG_ID_ENGLISH);
    StartWithBackgrounds();
    UiTestDriver driver;
    driver.OnNextDialog(CGraphDXFDlg::kTemplate, [&](CDialog& d) {
        PumpUntilIdle();
        // Nothing of the map shows beside the dialog (its scale bar at the right edge, its north arrow above).
        RECT dialog{}, map{};
        d.GetWindowRect(&dialog);
        View().GetWindowRect(&map);
        EXPECT_TRUE(dialog.left <= map.left && dialog.top <= map.top && dialog.right >= map.right &&
                    dialog.bottom >= map.bottom)
            << "dialog " << dialog.left << "," << dialog.top << "-" << dialog.right << "," << dialog.bottom << ", map "
            << map.left << "," << map.top << "-" << map.right << "," << map.bottom;
        EXPECT_TRUE(MatchesGolden("background_files_en.png", kOverTheMap));
        driver.Click(IDCANCEL, &d);
    });
    ChooseCommand(driver, Frame(), ID_MAIN_MAP, 32979);
}

TEST_F(MapViewTest, TheMapFollowsTheFixOnlyWhileItIsShown)
{
    StartWithBackgrounds();
    CMainFrame& f = Frame();
    f.m_params.m_PublicPar.CalPar.bGraphAutoCenter = 1;
    auto fix = [&](double north, double east) {
        SolutionRecord r;
        r.valid = 1;
        r.north = north;
        r.east = east;
        View().SendMessage(UM_SOLUTION, reinterpret_cast<WPARAM>(&r), 4);
        PumpUntilIdle();
    };
    // Far outside the window: the view moves so that the fix is in its middle.
    fix(3005000, 505000);
    const RECT c = f.m_graphPar.GetClientRect();
    const double scale = f.m_graphPar.GetScale();
    EXPECT_NEAR(f.m_graphPar.GetStartCor().dCoorx + (c.bottom - c.top) * scale / 2, 3005000, 1e-6);
    EXPECT_NEAR(f.m_graphPar.GetStartCor().dCoory + (c.right - c.left) * scale / 2, 505000, 1e-6);
    // Walking north inside the window: the view stays and the arrow points north.
    const GraphPoint start = f.m_graphPar.GetStartCor();
    fix(3005005, 505000);
    fix(3005010, 505000);
    EXPECT_EQ(f.m_graphPar.GetStartCor().dCoorx, start.dCoorx);
    const auto& arrow = f.m_graph.ArrowOutline();
    ASSERT_EQ(arrow.size(), 4u);
    EXPECT_EQ(arrow[0].x, arrow[2].x);
    EXPECT_EQ(arrow[0].y, arrow[2].y - 30);

    // Another view shown: fixes leave the map alone.
    ASSERT_TRUE(f.SwitchToView(45));
    PumpUntilIdle();
    fix(3009000, 509000);
    EXPECT_EQ(f.m_graphPar.GetStartCor().dCoorx, start.dCoorx);
}

}  // namespace

namespace {

// The data file's line and surface besides its point, for the pictures below.
void AddLineAndSurface(CMainFrame& f)
{
    const auto add = [&](const wchar_t* name, FeatureForm form, std::initializer_list<std::pair<double, double>> at) {
        FeatureAttributes a;
        a.name = name;
        a.form = form;
        ASSERT_TRUE(f.m_dataFile.CreateFeature(a, &f.m_graph));
        for (const auto& [north, east] : at) {
            SolutionRecord v;
            v.valid = 1;
            v.north = north;
            v.east = east;
            f.m_dataFile.CurrentFeature()->PutVertex(v, true);
        }
        f.m_dataFile.EndCurrentFeature();
    };
    add(L"Ditch", kFormLine, {{3000010, 500010}, {3000030, 500060}, {3000020, 500110}});
    add(L"Pond", kFormSurface, {{3000070, 500120}, {3000090, 500140}, {3000075, 500165}});
}

// Zoom All, then half and twice its scale about the same centre, then turned 30 degrees.
void MapPicturesAtThreeZoomsAndARotation(CMainFrame& f, const std::string& language,
                                         const std::function<RECT()>& area, const std::function<void()>& repaint)
{
    AddLineAndSurface(f);
    {
        UiTestDriver person(UiTestDriver::ShowMessageBoxes);
        ChooseCommand(person, f, ID_MAIN_MAP, kZoomAll);
    }
    GraphPar& par = f.m_graphPar;
    const RECT c = par.GetClientRect();
    GraphPoint centre;
    par.ScreenToWorldPt((c.left + c.right) / 2, (c.top + c.bottom) / 2, centre);
    const double all = par.GetScale();
    const struct {
        const char* name;
        double scale;
        double angle;
    } views[] = {{"all", all, 0}, {"in", all / 2, 0}, {"out", all * 2, 0}, {"turned", all, 30}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        par.SetScale(v.scale);
        par.SetStartCor(centre.dCoorx - (c.bottom - c.top) / 2.0 * v.scale, centre.dCoory - (c.right - c.left) / 2.0 * v.scale, 0);
        par.SetRotateUse(v.angle != 0);
        par.SetRotateAngle(v.angle);
        par.SetRotateCor(centre.dCoorx, centre.dCoory, 0);
        repaint();
        EXPECT_TRUE(MatchesGolden("map_" + std::string(v.name) + "_" + language + ".png", area()));
    }
}

TEST_F(MapViewTest, PicturesAtThreeZoomsAndARotation)
{
    StartWithBackgrounds();
    MapPicturesAtThreeZoomsAndARotation(Frame(), "zh", [&] { return ViewOnScreen(); }, [&] {
        View().Invalidate(FALSE);
        PumpUntilIdle();
    });
}

TEST_F(MapViewTest, PicturesAtThreeZoomsAndARotationInEnglish)
{
    UseLanguage(LANG_ID_ENGLISH);
    StartWithBackgrounds();
    MapPicturesAtThreeZoomsAndARotation(Frame(), "en", [&] { return ViewOnScreen(); }, [&] {
        View().Invalidate(FALSE);
        PumpUntilIdle();
    });
}

// What the data screens send after a store, an edit or a delete: the map shows
// the file as it now stands.
TEST_F(MapViewTest, ViewRefreshAfterStoreEditAndDeleteRedraws)
{
    StartWithBackgrounds();
    CMainFrame& f = Frame();
    const COLORREF blue = RGB(0, 0, 255);
    POINT cross{};
    PixelAt(3000060, 500180, &cross);
    ASSERT_EQ(ScreenSurface()->At(cross.x + 3, cross.y), PixelFromColor(blue));

    // Deleted: a repaint (code 1) takes it away.
    ASSERT_TRUE(f.m_dataFile.DeleteFeature(f.m_dataFile.GetFeature(0)));
    View().SendMessage(UM_VIEWREFRESH, 0, 1);
    PumpUntilIdle();
    EXPECT_NE(ScreenSurface()->At(cross.x + 3, cross.y), PixelFromColor(blue));

    // Stored: the new feature drawn by its id (code 2), at once, without a repaint.
    FeatureAttributes point;
    point.name = L"P8";
    ASSERT_TRUE(f.m_dataFile.CreateFeature(point, &f.m_graph));
    CFeature* stored = f.m_dataFile.CurrentFeature();
    SolutionRecord fix;
    fix.valid = 1;
    fix.north = 3000030;
    fix.east = 500030;
    stored->PutVertex(fix, true);
    f.m_dataFile.EndCurrentFeature();
    POINT at{};
    PixelAt(3000030, 500030, &at);
    EXPECT_NE(ScreenSurface()->At(at.x + 3, at.y), PixelFromColor(blue));
    View().SendMessage(UM_VIEWREFRESH, static_cast<WPARAM>(stored->attributes.id), 2);
    EXPECT_EQ(ScreenSurface()->At(at.x + 3, at.y), PixelFromColor(blue));

    // Being collected (code 3): the current feature's vertices so far.
    FeatureAttributes line;
    line.name = L"Fence";
    line.form = kFormLine;
    ASSERT_TRUE(f.m_dataFile.CreateFeature(line, &f.m_graph));
    View().SendMessage(UM_VIEWREFRESH, 0, 3);  // nothing yet to draw
    for (double east : {500040.0, 500090.0}) {
        fix.north = 3000080;
        fix.east = east;
        f.m_dataFile.CurrentFeature()->PutVertex(fix, true);
    }
    POINT mid{};
    const uint32_t before = PixelAt(3000080, 500065, &mid);
    View().SendMessage(UM_VIEWREFRESH, 0, 3);
    EXPECT_NE(ScreenSurface()->At(mid.x, mid.y), before);

    // Edited (moved by the record browser): after the repaint it is where it now lies.
    stored->vertices.front().north = 3000045;
    View().SendMessage(UM_VIEWREFRESH, 0, 1);
    PumpUntilIdle();
    EXPECT_NE(ScreenSurface()->At(at.x + 3, at.y), PixelFromColor(blue));
    PixelAt(3000045, 500030, &at);
    EXPECT_EQ(ScreenSurface()->At(at.x + 3, at.y), PixelFromColor(blue));
}

}  // namespace

namespace {
// The person's drag, as the display back end hands it over: pressed, moved and
// lifted in screen pixels, once it is armed.
class DragDisplay : public Display {
public:
    void Present(const RECT*) override {}
    void PumpInput(InputSink& sink) override
    {
        if (!armed_) return;
        armed_ = false;
        sink.OnStylusDown(from_.x, from_.y);
        sink.OnStylusMove((from_.x + to_.x) / 2, (from_.y + to_.y) / 2);
        sink.OnStylusMove(to_.x, to_.y);
        sink.OnStylusUp(to_.x, to_.y);
    }
    void Arm(POINT from, POINT to)
    {
        from_ = from;
        to_ = to;
        armed_ = true;
    }

private:
    bool armed_ = false;
    POINT from_{}, to_{};
};
}  // namespace

// 4,096 tiles of 2048 x 2048 pixels in view: the map draws them a step at a
// time, each step posting the next. A Move drag made during the draw reaches
// the map between two steps, and its view is drawn in place of the rest of the
// old one, which is never drawn to its end.
TEST_F(MapViewTest, AMoveDuringACrowdedDrawShowsTheNewViewWithoutEndingTheOld)
{
    Start();
    CMainFrame& f = Frame();
    constexpr int kRows = 64, kColumns = 64, kTile = 2048;
    // One JPEG by ImageMagick, linked under every tile's name: 4,096 tiles on the
    // card in the room of one.
    const std::string dir = Host(L"\\Maps") + "/crowd";
    std::filesystem::create_directories(dir + "/0");
    const std::string make = "/usr/bin/convert -size " + std::to_string(kTile) + "x" + std::to_string(kTile) +
                             " gradient:'#c02020'-'#2020c0' -quality 80 '" + dir + "/tile.jpg' 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            std::filesystem::create_hard_link(dir + "/tile.jpg",
                                              dir + "/0/" + std::to_string(r) + "x" + std::to_string(c) + ".jpg");
    // Top-left corner at north 3000000 + the set's height, east 500000; one metre a pixel.
    const double north = 3000000 + kRows * kTile, east = 500000;
    char gcp[256];
    std::snprintf(gcp, sizeof gcp, "0\n%.0f,%.0f\n%d,%d,1,1\n%d,%d\n1\n%d,%d,1,1\n", north, east, kColumns * kTile,
                  kRows * kTile, kTile, kTile, kRows, kColumns);
    WriteDeviceFile(L"\\Maps\\crowd\\set.gcp", gcp);
    BackgroundFileItem item;
    item.enabled = 1;
    item.path = L"\\Maps\\crowd\\set.gcp";
    f.m_imageFiles.items = {item};

    ASSERT_TRUE(f.SwitchToView(11));
    PumpUntilIdle();
    View().SendMessage(UM_MAPCOMMAND, 5, 0);  // Move
    // The backgrounds load (two seconds after the map is first shown) with the
    // set out of view, then the whole set comes into view.
    GraphPar& par = f.m_graphPar;
    par.SetScale(1);
    par.SetStartCor(0, 0, 0);
    AdvanceClock(2100);
    PumpUntilIdle();
    const CRasterBackground& raster = f.m_graph.RasterBackground();
    ASSERT_EQ(raster.DecodeCount(), 0u);
    const RECT client = par.GetClientRect();
    const double scale = double(kColumns * kTile) / (client.right - client.left);
    par.SetScale(scale);
    par.SetStartCor(north - (client.bottom - client.top) * scale, east, 0);
    const GraphPoint old = par.GetStartCor();

    auto display = std::make_unique<DragDisplay>();
    DragDisplay* person = display.get();
    SetScreenDisplay(std::move(display));
    StartDisplayInput(15);
    View().Invalidate(FALSE);
    // The old view's first steps are drawn, message by message as the loop takes them.
    MSG m;
    while (raster.DecodeCount() < 8 && PeekMessageW(&m, 0, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
    ASSERT_TRUE(raster.Pending()) << "the crowded draw takes more than one step; tiles drawn: " << raster.DecodeCount();
    // The drag, 100 pixels to the right and 60 down, read at the input's next turn.
    POINT from{200, 300};
    POINT to{300, 360};
    View().ClientToScreen(&from);
    View().ClientToScreen(&to);
    person->Arm(from, to);
    // The input's turn comes: the clock moves on without the loop taking a message.
    Sleep(20);
    uint64_t drawnWhenMoved = 0;
    int steps = 0;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE) && steps < 20000) {
        DispatchMessageW(&m);
        ++steps;
        if (!drawnWhenMoved && par.GetStartCor().dCoory != old.dCoory) drawnWhenMoved = raster.DecodeCount();
    }
    StopDisplayInput();
    SetScreenDisplay(std::make_unique<HeadlessDisplay>());
    ASSERT_GT(drawnWhenMoved, 0u) << "the drag never moved the view";
    // The drag came between two of the old view's first steps, not after the 4,096 tiles.
    EXPECT_LT(drawnWhenMoved, uint64_t(kRows * kColumns) / 4) << "the old view was drawn to tile " << drawnWhenMoved;
    // The new view is the dragged one, drawn to its end.
    EXPECT_NEAR(par.GetStartCor().dCoory, old.dCoory - 100 * scale, 1e-6);
    EXPECT_NEAR(par.GetStartCor().dCoorx, old.dCoorx + 60 * scale, 1e-6);
    EXPECT_FALSE(raster.Pending());
    EXPECT_TRUE(f.m_graph.RenderedViewIsCurrent());
}
