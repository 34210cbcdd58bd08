// The raster image settings: choosing a georeference file shows its size, ranges
// and validity; OK saves the image list and reloads the map, Cancel changes nothing.
#include "AppTestEnv.h"

#include "mapview/screens/GraphImageSetDlg.h"
#include "mapview/screens/MapDialogPlace.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/MainFrame.h"
#include "shell/filedlg/FileDlg.h"

namespace {

constexpr UINT kImageFiles = 32967;

class RasterDialogTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        boxes_->Answer(IDOK);  // no receiver on the port in these tests
    }
    void StartOnMap(bool waitForTheFirstLoad = true)
    {
        Start();
        // 2000 x 1500 pixels of 0.1 m; the top-left corner at north 3000100, east 500000.
        WriteDeviceFile(L"\\Maps\\site.gcp", "0\n3000100,500000\n2000,1500,0.1,0.1\n256,256\n1\n6,8,0.1,0.1\n");
        WriteDeviceFile(L"\\Maps\\short.gcp", "0\n3000100,500000\n2000,1500,0.1,0.1\n256,256\n1\n");
        // Opening the project reads (and names) its background lists.
        ASSERT_TRUE(Frame().m_project.Open(Frame().LastProjectPath()));
        ASSERT_TRUE(Frame().SwitchToView(11));
        PumpUntilIdle();
        if (!waitForTheFirstLoad)
            return;
        AdvanceClock(2100);
        PumpUntilIdle();
    }
    // The map's centre in grid north and east.
    GraphPoint Centre()
    {
        GraphPoint centre;
        const RECT c = Frame().m_graphPar.GetClientRect();
        Frame().m_graphPar.ScreenToWorldPt((c.left + c.right) / 2, (c.top + c.bottom) / 2, centre);
        return centre;
    }
    static std::wstring Text(CDialog& d, int id) { return d.GetDlgItem(id)->GetWindowText(); }
    // Clicks "Image File" and picks the file (empty: cancels the chooser).
    void Choose(CDialog& d, const std::wstring& path)
    {
        driver.OnNextDialog(CFileDlg::kTemplate, [&, path](CDialog& f) {
            if (path.empty()) {
                driver.Click(IDCANCEL, &f);
                return;
            }
            EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(path));
            driver.Click(IDOK, &f);
        });
        driver.Click(CGraphImageSetDlg::kChooseFile, &d);
    }
    UiTestDriver driver;
};

TEST_F(RasterDialogTest, ChoosingShowsTheImageOkSavesAndReloadsCancelRestores)
{
    StartOnMap();
    CMainFrame& f = Frame();
    const std::wstring listFile = f.m_project.strImageListFile;
    ASSERT_TRUE(f.m_imageFiles.items.empty());
    const std::string before = ReadDeviceFile(listFile);

    driver.OnNextDialog(CGraphImageSetDlg::kTemplate, [&](CDialog& d) {
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kStatus), L"影像无效");
        Choose(d, L"\\Maps\\site.gcp");
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kPath), L"\\Maps\\site.gcp");
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kPixelSize), L"2000x1500");
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kXRange), L"2999950.000000-3000100.000000");
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kYRange), L"500000.000000-500200.000000");
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kStatus), L"影像有效");
        ASSERT_EQ(f.m_imageFiles.items.size(), 1u);
        EXPECT_EQ(f.m_imageFiles.items[0].enabled, 1);
        PumpUntilIdle();
        EXPECT_TRUE(MatchesGolden("image_settings_zh.png", kOverTheMap));
        driver.Click(IDCANCEL, &d);
    });
    ChooseCommand(driver, f, ID_MAIN_MAP, kImageFiles);
    EXPECT_TRUE(f.m_imageFiles.items.empty());
    EXPECT_EQ(ReadDeviceFile(listFile), before);
    EXPECT_FALSE(f.m_graph.RasterBackground().Image().IsLoaded());

    // A short file is invalid and kept with flag 0; cancelling the chooser then
    // clears the choice; the last choice is what OK keeps.
    driver.OnNextDialog(CGraphImageSetDlg::kTemplate, [&](CDialog& d) {
        Choose(d, L"\\Maps\\short.gcp");
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kStatus), L"影像无效");
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kPixelSize), L"");
        ASSERT_EQ(f.m_imageFiles.items.size(), 1u);
        EXPECT_EQ(f.m_imageFiles.items[0].enabled, 0);
        Choose(d, L"");
        EXPECT_TRUE(f.m_imageFiles.items.empty());
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kPath), L"");
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kStatus), L"影像无效");
        Choose(d, L"\\Maps\\site.gcp");
        driver.Click(IDOK, &d);
    });
    ChooseCommand(driver, f, ID_MAIN_MAP, kImageFiles);
    EXPECT_EQ(ReadDeviceFile(listFile), "1,\\Maps\\site.gcp,\r\n");
    // The map reloaded the raster layer and zoomed to it.
    EXPECT_TRUE(f.m_graph.RasterBackground().Image().IsLoaded());
    EXPECT_EQ(f.m_graph.RasterBackground().Path(), L"\\Maps\\site.gcp");
    GraphPoint centre;
    const RECT c = f.m_graphPar.GetClientRect();
    f.m_graphPar.ScreenToWorldPt((c.left + c.right) / 2, (c.top + c.bottom) / 2, centre);
    EXPECT_NEAR(centre.dCoorx, 3000025, 1.0);
    EXPECT_NEAR(centre.dCoory, 500100, 1.0);

    // The dialog opens on the saved choice.
    driver.OnNextDialog(CGraphImageSetDlg::kTemplate, [&](CDialog& d) {
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kPath), L"\\Maps\\site.gcp");
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kStatus), L"影像有效");
        driver.Click(IDCANCEL, &d);
    });
    ChooseCommand(driver, f, ID_MAIN_MAP, kImageFiles);
}

// An image chosen in the map's first two seconds, before its backgrounds were
// first read: the map zooms to it at once, and the first load after it leaves it so.
TEST_F(RasterDialogTest, AnImageChosenBeforeTheFirstLoadIsZoomedTo)
{
    StartOnMap(false);
    CMainFrame& f = Frame();
    driver.OnNextDialog(CGraphImageSetDlg::kTemplate, [&](CDialog& d) {
        Choose(d, L"\\Maps\\site.gcp");
        driver.Click(IDOK, &d);
    });
    ChooseCommand(driver, f, ID_MAIN_MAP, kImageFiles);
    for (int wait : {0, 2100}) {
        SCOPED_TRACE(wait);
        AdvanceClock(wait);
        PumpUntilIdle();
        EXPECT_TRUE(f.m_graph.RasterBackground().Image().IsLoaded());
        const GraphPoint centre = Centre();
        EXPECT_NEAR(centre.dCoorx, 3000025, 1.0);
        EXPECT_NEAR(centre.dCoory, 500100, 1.0);
    }
}

TEST_F(RasterDialogTest, ImageSettingsInEnglish)
{
    UseLanguage(LANG_ID_ENGLISH);
    StartOnMap();
    driver.OnNextDialog(CGraphImageSetDlg::kTemplate, [&](CDialog& d) {
        Choose(d, L"\\Maps\\site.gcp");
        EXPECT_EQ(Text(d, CGraphImageSetDlg::kStatus), L"Image Valid");
        PumpUntilIdle();
        EXPECT_TRUE(MatchesGolden("image_settings_en.png", kOverTheMap));
        driver.Click(IDCANCEL, &d);
    });
    ChooseCommand(driver, Frame(), ID_MAIN_MAP, kImageFiles);
}

}  // namespace
