// The receiver terminal (view 46), the receiver information, time and About
// pages (43, 47, 48), reached from the status menu, on the simulated receiver.
#include "ScreensTestEnv.h"

#include "OvtSdkSimulator.h"
#include "platform/base/Text.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDefs.h"
#include "receiver/screens/StateComm.h"
#include "shell/config/ConfigDialogs.h"

#include <cstdio>
#include <ctime>

namespace {
constexpr int kList = 1014, kPresets = 1023, kSend = 1025, kDisplay = 1027, kHex = 1030, kParse = 1032,
              kOpen = 1099, kCount = 1034, kCommand = 1035, kPort = 1036;

struct Language {
    LANGID id;
    const char* name;
    const wchar_t *open, *close;
    int jiPreset;
};
const Language kLanguages[] = {{LANG_ID_CHINESE, "Chinese", L"打开", L"关闭", 0},
                               {LANG_ID_ENGLISH, "English", L"Open", L"Close", 1}};

constexpr UINT kProgramPicture = 128;

class TerminalTest : public ScreensTest, public ::testing::WithParamInterface<Language> {};
}  // namespace

TEST_P(TerminalTest, TypedJiIsAnsweredOnScreenAndTheFrameKeepsDecoding)
{
    StartProgram(GetParam().id);
    const std::string lang = GetParam().name;
    UiTestDriver driver;
    // Before the receiver port opens: the time page waits for a fix, and the
    // real-time page shows the module's port with its three sequences.
    StatusCommand(driver, ID_STATUS_TIME);
    ASSERT_NE(View(47), nullptr);
    PumpUntilIdle();
    EXPECT_TRUE(MatchesGolden("../corrscreens/time_" + lang + ".png", ScreenRect(View(47))));
    StatusCommand(driver, ID_STATUS_EXTERNAL);
    CView* realtime = View(kViewRealtimeStatus);
    ASSERT_NE(realtime, nullptr);
    EXPECT_EQ(driver.Text(1036, realtime), L"COM3:9600");
    for (int sequence : {1110, 1111, 1112})
        EXPECT_TRUE(driver.Visible(sequence, realtime)) << sequence;
    PumpUntilIdle();
    EXPECT_TRUE(MatchesGolden("../corrscreens/realtime_page_" + lang + ".png", ScreenRect(realtime)));

    StatusCommand(driver, ID_STATUS_INTERNAL);
    CView* page = View(kViewTerminal);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Frame().MasterFrame()->CurrentViewId(), kViewTerminal);
    EXPECT_EQ(driver.Text(kOpen, page), GetParam().open);
    EXPECT_FALSE(driver.Enabled(kSend, page));
    EXPECT_EQ(driver.Text(kPort, page), L"GPS(COM1,57600)");
    PumpUntilIdle();
    EXPECT_TRUE(MatchesGolden(std::string("../corrscreens/terminal_") + GetParam().name + ".png", ScreenRect(page)));

    driver.Click(kOpen, page);
    ASSERT_TRUE(Frame().m_gpsPort.IsOpen());
    EXPECT_EQ(driver.Text(kOpen, page), GetParam().close);
    // The preset fills the command; the receiver answers on screen.
    driver.SelectCombo(kPresets, GetParam().jiPreset, page);
    EXPECT_EQ(driver.Text(kCommand, page), L"$JI\r\n");
    driver.Click(kSend, page);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(driver.Find(kList, page), L"$>JI,"); }));
    EXPECT_NE(std::stol(driver.Text(kCount, page)), 0);
    // The frame decoded the same reply: the About page shows the receiver's serial number.
    ASSERT_TRUE(PumpUntil([&] { return !Frame().Live().FixRoad().Decoder().JiFields()[0].empty(); }));
    // The handheld's identifier as the device library reports it.
    OvtSim::SetDeviceRoot(root_);
    ASSERT_TRUE(OvtSim::SetValue("system", "MachineUniqueIdentifier", L"OVT-31415926535-M4K2"));
    StatusCommand(driver, ID_STATUS_ABOUT);
    CView* about = View(kViewAbout);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(driver.Text(1285, about), L"PLG20461");
    EXPECT_EQ(driver.Text(1287, about), L"31415926535");
    EXPECT_FALSE(driver.Text(1048, about).empty());
    // The program's picture stands on the page, pixel for pixel as its bitmap holds it.
    PumpUntilIdle();
    HBITMAP picture = LoadResourceBitmap(kProgramPicture);
    ASSERT_NE(picture, 0u);
    const auto bits = BitmapSurface(picture);
    bool found = false;
    for (HWND h : GetChildWindows(about->GetSafeHwnd())) {
        if ((::GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP)
            continue;
        RECT r{};
        ::GetWindowRect(h, &r);
        if (r.right - r.left != bits->Width() || r.bottom - r.top != bits->Height())
            continue;
        int same = 0;
        for (int y = 0; y < bits->Height(); ++y)
            for (int x = 0; x < bits->Width(); ++x)
                same += (ScreenSurface()->At(r.left + x, r.top + y) & 0xFFFFFF) == (bits->At(x, y) & 0xFFFFFF);
        found = found || same == bits->Width() * bits->Height();
    }
    DeleteObject(picture);
    EXPECT_TRUE(found) << "no program picture on the About page";
    // The page as pictures above and below the build date's row, which changes with every build.
    const RECT shown = ScreenRect(about);
    RECT date{};
    ::GetWindowRect(driver.Find(1048, about)->GetSafeHwnd(), &date);
    EXPECT_TRUE(MatchesGolden("../corrscreens/about_top_" + lang + ".png", RECT{shown.left, shown.top, shown.right, date.top}));
    EXPECT_TRUE(
        MatchesGolden("../corrscreens/about_rest_" + lang + ".png", RECT{shown.left, date.bottom, shown.right, shown.bottom}));
    EXPECT_TRUE(driver.UnexpectedDialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, TerminalTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreensTest, TerminalShowsHexOrDecodedMessagesAndChangesBaudWithoutWritingIt)
{
    StartProgram();
    UiTestDriver driver;
    StatusCommand(driver, ID_STATUS_INTERNAL);
    CView* page = View(kViewTerminal);
    ASSERT_NE(page, nullptr);
    driver.Click(kOpen, page);
    ASSERT_TRUE(Frame().m_gpsPort.IsOpen());
    // HEX and Parse exclude each other.
    driver.Click(kHex, page);
    EXPECT_EQ(driver.Check(kHex, page), 1);
    driver.Click(kParse, page);
    EXPECT_EQ(driver.Check(kParse, page), 1);
    EXPECT_EQ(driver.Check(kHex, page), 0);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(driver.Find(kList, page), L"1#  Lat:39.9"); }));
    ASSERT_TRUE(PumpUntil([&] { return HasLine(driver.Find(kList, page), L"2#  Hdop:"); }));
    driver.Click(kHex, page);
    EXPECT_EQ(driver.Check(kParse, page), 0);
    driver.Click(1095, page);  // Clear
    // Binary blocks start "$BIN": 24 42 49 4E.
    ASSERT_TRUE(PumpUntil([&] { return HasLine(driver.Find(kList, page), L"24 42 49 4E "); }));
    // Display cleared: bytes are still counted, nothing more is listed.
    driver.Click(kDisplay, page);
    driver.Click(1095, page);
    const long before = std::stol(driver.Text(kCount, page));
    ASSERT_TRUE(PumpUntil([&] { return std::stol(driver.Text(kCount, page)) > before; }));
    EXPECT_TRUE(ListLines(driver.Find(kList, page)).empty());

    driver.SetEditText(kCommand, L"TURNBAUD19200", page);
    driver.Boxes().Answer(IDOK);
    driver.Click(kSend, page);
    const auto boxes = driver.Boxes().Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, L"Turn Baud Successful!<19200>\xFF01");
    EXPECT_FALSE(SimLogged("TURNBAUD"));
}

namespace {
// "Y-MM-DD" and "hh:mm:ss.ss" as seconds since 1970 (whole seconds); false when they do not read so.
bool ReadDateTime(const std::wstring& date, const std::wstring& time, int64_t& seconds)
{
    std::tm t{};
    double s = 0;
    if (std::swscanf(date.c_str(), L"%d-%d-%d", &t.tm_year, &t.tm_mon, &t.tm_mday) != 3 ||
        std::swscanf(time.c_str(), L"%d:%d:%lf", &t.tm_hour, &t.tm_min, &s) != 3)
        return false;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_sec = static_cast<int>(s);
    seconds = static_cast<int64_t>(timegm(&t));
    return true;
}
}  // namespace

TEST_F(ScreensTest, TimePageFollowsTheFixesAndInformationPageStandsReady)
{
    StartProgram();
    UiTestDriver driver;
    StatusCommand(driver, ID_STATUS_TIME);
    CView* page = View(47);
    ASSERT_NE(page, nullptr);
    for (int id : {1089, 1087, 1090, 1088})
        EXPECT_EQ(driver.Text(id, page), L"") << id;
    // "Set" opens the units and zone settings, where the local time's zone is chosen:
    // three and a half hours west of Greenwich ("hh.mmss").
    constexpr int kZone = 1176;
    driver.OnNextDialog(CConfigUnitSetDlg::kTemplate, [&](CDialog& units) {
        driver.SetEditText(kZone, L"-3.30", &units);
        driver.Click(IDOK, &units);
    });
    driver.Click(1098, page);
    EXPECT_EQ(driver.ShownDialogs(), std::vector<UINT>{CConfigUnitSetDlg::kTemplate}) << "Set opened no zone settings";
    EXPECT_EQ(driver.UnusedDialogScripts(), 0u);
    EXPECT_TRUE(driver.UnexpectedDialogs().empty());
    EXPECT_EQ(Frame().m_params.m_UnitPar.strZone, L"-3.30");
    Seconds(1);  // the first tick opens the receiver port
    ASSERT_TRUE(PumpUntil([&] { return !driver.Text(1089, page).empty(); }));
    // One fix's four texts, read together: the local time is the UTC time plus the zone.
    const std::wstring utcTime = driver.Text(1089, page), utcDate = driver.Text(1087, page);
    const std::wstring localTime = driver.Text(1090, page), localDate = driver.Text(1088, page);
    int64_t utc = 0, local = 0;
    ASSERT_TRUE(ReadDateTime(utcDate, utcTime, utc)) << std::string(utcDate.begin(), utcDate.end());
    ASSERT_TRUE(ReadDateTime(localDate, localTime, local)) << std::string(localDate.begin(), localDate.end());
    EXPECT_EQ(local - utc, -(3 * 3600 + 30 * 60));
    // The simulated receiver runs on the host's clock.
    std::time_t now = std::time(nullptr);
    std::tm utcNow{};
    gmtime_r(&now, &utcNow);
    EXPECT_NE(utcDate.find(std::to_wstring(utcNow.tm_year + 1900)), std::wstring::npos);

    EXPECT_TRUE(Frame().SwitchToView(43));
    CView* info = View(43);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsWindowVisible());
}
