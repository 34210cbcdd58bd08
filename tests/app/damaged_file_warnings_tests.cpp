// The warnings damaged files give, as a person meets them in each language: the box
// comes up on the screen, names the file and what is wrong with it, and shows its
// whole text (golden pictures, looked at when they were made).
#include "AppTestEnv.h"

#include "geodesy/CoordSysFile.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/ui/MessageBoxWindow.h"
#include "platform/ui/Screen.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"

#include <filesystem>

namespace {

const std::wstring kProject = L"\\Application Data\\PLProject";
const std::wstring kConfig = kProject + L"\\Config";

class DamagedFileWarningTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // A first start lays out the default project; then every box shows on the screen.
        StartOnAPort();
        Stop();
        boxes_.reset();
        InstallMessageBoxWindows();
    }
    void TearDown() override
    {
        AppTest::TearDown();
        SetMessageBoxPresenter(nullptr);
    }

    // Runs `act` in each language with a driver that shows the boxes: the first box is
    // held against the golden picture `name`_<lang>.png and must hold `part`; OK closes it.
    void LookAtFirstBox(const std::string& name, const std::wstring& part, const std::function<void()>& act)
    {
        for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
            SCOPED_TRACE(lang == LANG_ID_CHINESE ? "Chinese" : "English");
            Stop();
            UseLanguage(lang);
            ScreenSurface()->Fill(0);
            UiTestDriver person(UiTestDriver::ShowMessageBoxes);
            bool shown = false;
            person.OnNextDialog(0, [&](CDialog& box) {
                shown = true;
                auto* message = dynamic_cast<CMessageBoxDialog*>(&box);
                ASSERT_NE(message, nullptr) << "a dialog came where a message box was due";
                EXPECT_NE(message->Text().find(part), std::wstring::npos) << WideToUtf8(message->Text());
                RECT r{};
                box.GetWindowRect(&r);
                EXPECT_TRUE(MatchesGolden(name + (lang == LANG_ID_CHINESE ? "_zh.png" : "_en.png"), r));
                person.Click(IDOK, &box);
            });
            act();
            PumpUntilIdle();
            EXPECT_TRUE(shown) << "no message box came";
        }
    }
    // The simulated receiver on its port, so that no box about the port comes first.
    void StartOnAPort()
    {
        CommandLineOptions options;
        options.comPorts[1] = "sim";
        Start(std::move(options));
    }
    void ShowMap()
    {
        Frame().SwitchToView(11);
        PumpUntilIdle();
        // The backgrounds load two seconds after the map is first shown.
        AdvanceClock(2100);
        PumpUntilIdle();
    }
};

TEST_F(DamagedFileWarningTest, ProjectCoordinateSystemFile)
{
    WriteDeviceFile(kProject + L"\\PLProject.par", "\xff\xfe[\0C\0o\0");
    LookAtFirstBox("damaged_coordinate_system", L"PLProject.par", [&] { StartOnAPort(); });
}

TEST_F(DamagedFileWarningTest, BackgroundListTooLarge)
{
    const std::wstring list = kConfig + L"\\BackGroundFileConfig.pcg";
    WriteDeviceFile(list, "");
    std::filesystem::resize_file(Host(list), 300ull << 20);  // sparse: no disk
    LookAtFirstBox("background_list_too_large", L"300\u00a0MB", [&] { StartOnAPort(); });
}

TEST_F(DamagedFileWarningTest, DrawingWithDamagedRecords)
{
    // A line cut short, a number with a letter in it and a kind the map does not draw.
    WriteDeviceFile(L"\\Maps\\plan.dxf",
                    "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOINT\r\n8\r\n0\r\n10\r\n500010\r\n20\r\n3000010\r\n"
                    "0\r\nLWPOLYLINE\r\n90\r\n2\r\n10\r\n0\r\n20\r\n0\r\n0\r\nLINE\r\n8\r\n0\r\n10\r\n50O000\r\n20\r\n"
                    "3000000\r\n11\r\n500050\r\n21\r\n3000040\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    WriteDeviceFile(kConfig + L"\\BackGroundFileConfig.pcg", "1,\\Maps\\plan.dxf,\r\n");
    LookAtFirstBox("drawing_damaged_records", L"plan.dxf", [&] {
        StartOnAPort();
        ShowMap();
    });
}

TEST_F(DamagedFileWarningTest, ShapefileThatIsNoShapefile)
{
    // 4 KB of zeros where the map expects a shapefile: the reader's own words, and the set's name.
    WriteDeviceFile(L"\\Maps\\field.shp", std::string(4096, '\0'));
    WriteDeviceFile(L"\\Maps\\field.dbf", std::string(4096, '\0'));
    WriteDeviceFile(L"\\Maps\\field.prj", "GEOGCS[\"GCS_WGS_1984\"]");
    WriteDeviceFile(kConfig + L"\\BackGroundFileConfig.pcg", "1,\\Maps\\field.shp,\r\n");
    LookAtFirstBox("shapefile_damaged", L"\\Maps\\field.shp", [&] {
        StartOnAPort();
        ShowMap();
    });
}

TEST_F(DamagedFileWarningTest, CoordinateLibraryLinesNoPointCanHave)
{
    // Three lines of numbers no point has, the first on line 2: said once as the library opens.
    WriteDeviceFile(kProject + L"\\Data\\CorLib.dat", "A1,3380000.125,500000.5,12.3,fence,0,2,\r\n"
                                                       "D1,1e308,500000,10,,0,2,\r\nN1,nan,500000,1,,0,2,\r\n"
                                                       "G1,95.0000,114.0000,12,,1,2,\r\n");
    LookAtFirstBox("corlib_lines_no_point", L"CorLib.dat", [&] {
        StartOnAPort();
        ::SendMessageW(Frame().GetSafeHwnd(), WM_COMMAND, ID_TOOL_CORLIB, 0);
    });
}

}  // namespace
