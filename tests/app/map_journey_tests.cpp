// The surveyor's way to a map with backgrounds: a DXF plan and a shapefile added
// in the background files dialog, a raster image chosen in the image settings,
// each through the file dialog; after a restart the map shows all three in place.
#include "AppTestEnv.h"

#include "mapview/screens/GraphDXFDlg.h"
#include "mapview/screens/GraphImageSetDlg.h"
#include "mapview/screens/GraphView.h"
#include "platform/base/IoFaults.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/filedlg/FileDlg.h"

#include <cerrno>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr UINT kZoomAll = 32874, kBackgroundFiles = 32979, kImageFiles = 32967;

class MapJourneyTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // New shapefile layers take a random fill colour: the same one however many tests ran before.
        std::srand(1);
        AnswerStartNotes();
    }
    void AnswerStartNotes()
    {
        boxes_->Answer(IDOK);  // no receiver on the port in these tests
    }
    // A red DXF line across the block; a fenced field (GDAL's shapefile) in its
    // south-east; an aerial photo of 64 x 64 one-metre pixels in its north-west.
    void WriteBackgroundFiles()
    {
        WriteDeviceFile(L"\\Maps\\plan.dxf",
                        "0\nSECTION\n2\nENTITIES\n"
                        "0\nLINE\n62\n1\n10\n500000\n20\n3000000\n11\n500200\n21\n3000100\n0\nENDSEC\n0\nEOF\n");
        const std::string csv = Host(L"\\Maps") + "/field.csv";
        std::ofstream(csv) << "WKT,OWNER\n\"POLYGON((500130 3000010,500190 3000010,500190 3000040,500130 3000040,"
                              "500130 3000010))\",Li Wei\n";
        Run("ogr2ogr -f 'ESRI Shapefile' '" + Host(L"\\Maps") + "/field.shp' '" + csv +
            "' -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -a_srs EPSG:4547");
        std::filesystem::create_directories(Host(L"\\Maps") + "/photo/0");
        Run("/usr/bin/convert -size 64x64 xc:'#20a040' -quality 95 '" + Host(L"\\Maps") + "/photo/0/0x0.jpg'");
        // Top-left corner at north 3000100, east 500000; one level of one tile.
        WriteDeviceFile(L"\\Maps\\photo\\photo.gcp", "0\n3000100,500000\n64,64,1,1\n64,64\n1\n1,1,1,1\n");
    }
    void Run(const std::string& command)
    {
        FILE* p = popen((command + " 2>&1").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        std::string out;
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ASSERT_EQ(pclose(p), 0) << command << "\n" << out;
    }
    // Picks a file in the program's file dialog that opens next, with the filter
    // row given (0 is the first).
    void PickNext(const std::wstring& path, int filter)
    {
        driver.OnNextDialog(CFileDlg::kTemplate, [this, path, filter](CDialog& f) {
            if (filter) driver.SelectCombo(CFileDlg::kType, filter, &f);
            EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(path));
            driver.Click(IDOK, &f);
        });
    }
    void ShowMap()
    {
        ASSERT_TRUE(Frame().SwitchToView(11));
        PumpUntilIdle();
        AdvanceClock(2100);  // the backgrounds load two seconds after the map is first shown
        PumpUntilIdle();
        Frame().SendMessage(WM_COMMAND, kZoomAll, 0);
        PumpUntilIdle();
    }
    // The screen pixel of a world point on the map, as a colour.
    COLORREF At(double north, double east)
    {
        auto* view = dynamic_cast<CGraphView*>(Frame().MasterFrame()->FindView(11));
        EXPECT_NE(view, nullptr);
        int x = 0, y = 0;
        Frame().m_graphPar.WorldToScreen(north, east, x, y);
        POINT p{x, y};
        view->ClientToScreen(&p);
        return ColorFromPixel(ScreenSurface()->At(p.x, p.y));
    }
    bool NearRed(double north, double east)
    {
        const double step = Frame().m_graphPar.GetScale();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (At(north + dy * step, east + dx * step) == RGB(255, 0, 0)) return true;
        return false;
    }
    static bool Close(COLORREF c, COLORREF want, int within)
    {
        return std::abs(GetRValue(c) - GetRValue(want)) <= within && std::abs(GetGValue(c) - GetGValue(want)) <= within &&
               std::abs(GetBValue(c) - GetBValue(want)) <= within;
    }
    UiTestDriver driver;
};

TEST_F(MapJourneyTest, BackgroundsAddedOnScreenAreOnTheMapAfterARestart)
{
    Start();
    WriteBackgroundFiles();
    ShowMap();

    driver.OnNextDialog(CGraphDXFDlg::kTemplate, [&](CDialog& d) {
        PickNext(L"\\Maps\\plan.dxf", 0);
        driver.Click(CGraphDXFDlg::kAdd, &d);
        PickNext(L"\\Maps\\field.shp", 1);
        driver.Click(CGraphDXFDlg::kAdd, &d);
        auto* rows = dynamic_cast<CListCtrl*>(d.GetDlgItem(CGraphDXFDlg::kList));
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->GetItemCount(), 2);
        EXPECT_EQ(rows->GetItemText(0, 1), L"plan");
        EXPECT_EQ(rows->GetItemText(1, 1), L"field");
        driver.Click(IDOK, &d);
    });
    Frame().SendMessage(WM_COMMAND, kBackgroundFiles, 0);
    PumpUntilIdle();
    driver.OnNextDialog(CGraphImageSetDlg::kTemplate, [&](CDialog& d) {
        PickNext(L"\\Maps\\photo\\photo.gcp", 0);
        driver.Click(CGraphImageSetDlg::kChooseFile, &d);
        EXPECT_EQ(d.GetDlgItem(CGraphImageSetDlg::kPixelSize)->GetWindowText(), L"64x64");
        driver.Click(IDOK, &d);
    });
    Frame().SendMessage(WM_COMMAND, kImageFiles, 0);
    PumpUntilIdle();

    Stop();
    AnswerStartNotes();
    Start();
    ASSERT_EQ(Frame().m_backgroundFiles.items.size(), 2u);
    ASSERT_EQ(Frame().m_imageFiles.items.size(), 1u);
    ShowMap();
    EXPECT_EQ(Frame().m_graph.DxfBackgrounds().GetCount(), 1u);
    EXPECT_TRUE(Frame().m_graph.RasterBackground().Image().IsLoaded());
    // Zoom All takes in every layer: the line's block and the photo inside it.
    std::array<double, 4> box{};
    ASSERT_EQ(Frame().m_graph.GetBackgroundExtent(box[0], box[1], box[2], box[3]), 1);
    EXPECT_EQ(box, (std::array<double, 4>{3000000, 500000, 3000100, 500200}));
    // The line where it crosses the middle of the block, the field's fill, the photo's green.
    EXPECT_TRUE(NearRed(3000050, 500100));
    const COLORREF field = At(3000025, 500160);
    EXPECT_NE(field, RGB(255, 255, 255));
    EXPECT_FALSE(Close(field, RGB(0x20, 0xa0, 0x40), 12));
    EXPECT_TRUE(Close(At(3000068, 500020), RGB(0x20, 0xa0, 0x40), 12));
    // Outside the photo and the field the map is bare.
    EXPECT_EQ(At(3000090, 500150), RGB(255, 255, 255));
    EXPECT_EQ(At(3000020, 500080), RGB(255, 255, 255));
    RECT area{};
    auto* view = Frame().MasterFrame()->FindView(11);
    view->GetClientRect(&area);
    view->ClientToScreen(&area);
    EXPECT_TRUE(MatchesGolden("map_journey_zh.png", area));
}

// "Export Set" onto a full card says so in a Warning box with the reason, and
// leaves no file; with room, the set is written and the finish is said.
TEST_F(MapJourneyTest, AnExportedBackgroundSetThatCannotBeWrittenIsSaid)
{
    Start();
    WriteBackgroundFiles();
    auto exportSet = [&] {
        driver.OnNextDialog(CGraphDXFDlg::kTemplate, [&](CDialog& d) {
            PickNext(L"\\Maps\\plan.dxf", 0);
            driver.Click(CGraphDXFDlg::kAdd, &d);
            driver.OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
                EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Maps"));
                driver.SetEditText(CFileDlg::kName, L"site", &f);
                driver.Click(IDOK, &f);
            });
            boxes_->Answer(IDOK);
            driver.Click(CGraphDXFDlg::kExport, &d);
            driver.Click(IDCANCEL, &d);
        });
        Frame().SendMessage(WM_COMMAND, kBackgroundFiles, 0);
        PumpUntilIdle();
    };
    {
        IoFaultInjector full;
        full.FailAtByte(0);
        full.OnlyPathsContaining("site.dcg");
        exportSet();
    }
    ASSERT_FALSE(boxes_->Boxes().empty());
    const MessageBoxRecord said = boxes_->Boxes().back();
    EXPECT_EQ(said.caption, L"Warning");
    EXPECT_NE(said.text.find(L"site.dcg"), std::wstring::npos) << said.text;
    // The system's reason, in the program's language ("No space left on device").
    EXPECT_NE(said.text.find(LoadStringW(8700 + ENOSPC)), std::wstring::npos) << said.text;
    EXPECT_FALSE(std::filesystem::exists(Host(L"\\Maps\\site.dcg")));

    exportSet();
    EXPECT_EQ(boxes_->Boxes().back().text, LoadStringW(7114));
    std::ifstream written(Host(L"\\Maps\\site.dcg"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "1,\\Maps\\plan.dxf,\r\n");
}

}  // namespace
