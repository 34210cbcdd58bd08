// The navigation page in the real main frame, driven as a surveyor does: the
// Target command choosing points from the coordinate library, fixes arriving
// through the frame's fix road, the info fields and their menus, the sub-menu
// bar's navigation commands, the option dialog with its refusals, and the
// walk to three targets with the alarm and the compass following.
#include "AppTestEnv.h"

#include "platform/base/Format.h"
#include "platform/core/Clock.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Input.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sound.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "datascreens/stats/RecordProbationDlg.h"
#include "shell/filedlg/FileDlg.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/nav/NavStakeoutPointOptionDlg.h"
#include "tools/nav/NavView.h"
#include "tools/nav/ToolCompassDlg.h"

#include <cmath>
#include <map>
#include <filesystem>

namespace {

// The handheld's compass key (scan code 49) on the host keyboard.
constexpr UINT kVkCompass = VK_F1 + 6;
constexpr UINT kTarget = 32831, kOption = 32832, kZoomIn = 33039, kZoomAll = 33027, kMove = 33030, kUp = 33033,
               kDown = 33034;
using Picker = CToolCoordinateLibDlg;
using OptionDlg = CNavStakeoutPointOptionDlg;

// Stakeout points (source 4) and one survey point the default filter hides.
const std::string kLibrary =
    "S1,3380100,500100,50,,0,4,\r\n"
    "S2,3380100,500140,51,,0,4,\r\n"
    "Q9,3380000,500000,40,,0,0,\r\n"
    "S3,3380130,500140,52,,0,4,\r\n";

class NavViewTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ClearPlayedSounds();
        previousPlayer_ = SetHostSoundPlayer([](const std::string&, bool) { return true; });
    }
    void TearDown() override
    {
        if (driver_) {
            EXPECT_TRUE(driver_->UnexpectedDialogs().empty());
            EXPECT_EQ(driver_->Boxes().UnusedAnswers(), 0u);
        }
        driver_.reset();
        AppTest::TearDown();
        SetHostSoundPlayer(previousPlayer_);
    }
    void StartOnNavigation()
    {
        Start();
        driver_ = std::make_unique<UiTestDriver>();
        WriteDeviceFile(Frame().m_project.strDataFolder + L"\\CorLib.dat", kLibrary);
        // A short valid WAV as the program's alarm sound.
        const char wav[] = "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\x04\0\0\0\0\0\0\0";
        WriteDeviceFile(L"\\Application Data\\Wav\\Alarm5.wav", std::string(wav, sizeof wav - 1));
        ASSERT_TRUE(Frame().SwitchToView(31));
        D().Pump();
    }
    UiTestDriver& D() { return *driver_; }
    CNavView& View()
    {
        auto* view = dynamic_cast<CNavView*>(Frame().MasterFrame()->FindView(31));
        EXPECT_NE(view, nullptr);
        return *view;
    }
    CNavEngine& Nav() { return Frame().m_navEngine; }
    // Runs a navigation command from the sub-menu bar's Nav menu.
    void NavCommand(UINT id)
    {
        D().ChooseNextMenu(id);
        D().Click(IDC_SUB_NAV, Frame().SubMenuView());
        D().Pump();
    }
    // The Target command, picking the picker's row `row` (no row: OK without a pick; -1: Cancel).
    void ChooseTarget(int row, bool cancel = false)
    {
        D().OnNextDialog(Picker::kTemplate, [this, row, cancel](CDialog& d) {
            if (cancel) {
                D().Click(IDCANCEL, &d);
                return;
            }
            if (row >= 0) D().SelectListRow(Picker::kList, row, &d);
            else D().Get<CListCtrl>(Picker::kList, &d)->SetItemState(-1, 0, LVIS_SELECTED);
            D().Click(IDOK, &d);
        });
        NavCommand(kTarget);
    }
    // One fix through the frame's own road to its receivers.
    void Fix(double north, double east, double up, int second, float sigma = 0.02f)
    {
        SolutionRecord& s = Frame().m_solution;
        s.valid = 1;
        s.solutionType = 5;
        s.satsUsed = 9;
        s.north = north;
        s.east = east;
        s.up = up;
        s.localYear = 2026;
        s.localHour = 9;
        s.localMinute = second / 60;
        s.localSecond = second % 60;
        s.residualSigma = sigma;
        Frame().DistributeSolution(true);
        D().Pump();
    }
    // Types into the range box and closes its list, as a tap elsewhere does.
    void EnterRange(const std::wstring& text, CDialog& d)
    {
        D().SetEditText(OptionDlg::kRange, text, &d);
        if (auto* combo = D().Get<CComboBox>(OptionDlg::kRange, &d); combo && combo->GetDroppedState()) {
            RECT client{};
            d.GetClientRect(&client);
            D().TapClient(&d, POINT{4, client.bottom - 4});
        }
    }
    std::wstring Field(int i) { return D().Text(CNavView::kFields[static_cast<size_t>(i)], &View()); }
    std::wstring TargetLabel() { return D().Text(IDC_SUB_TARGET, Frame().SubMenuView()); }
    RECT ViewOnScreen()
    {
        RECT r{};
        View().GetClientRect(&r);
        View().ClientToScreen(&r);
        return r;
    }
    size_t Alarms() const
    {
        size_t n = 0;
        for (const PlayedSound& s : PlayedSounds())
            if (s.path.find(L"Alarm5.wav") != std::wstring::npos) ++n;
        return n;
    }
    std::unique_ptr<UiTestDriver> driver_;
    HostSoundPlayer previousPlayer_;
};

TEST_F(NavViewTest, TargetCommandBuildsTheListFromTheFilteredLibraryAndNamesTheTarget)
{
    StartOnNavigation();
    // The page built its list from the library's stakeout points.
    ASSERT_EQ(Nav().m_targets.size(), 3u);
    EXPECT_EQ(Nav().m_targets[2].name, L"S3");
    EXPECT_EQ(TargetLabel(), L"");
    ChooseTarget(1);
    ASSERT_EQ(Nav().m_bHasTarget, 1);
    EXPECT_EQ(Nav().m_target.name, L"S2");
    EXPECT_DOUBLE_EQ(Nav().m_target.east, 500140);
    EXPECT_EQ(TargetLabel(), LoadStringW(510) + L": S2");
    // The picked target sits in the middle of the picture.
    POINT t{};
    Frame().m_graphPar.WorldToScreenPt(GraphPoint{3380100, 500140, 0}, t);
    const RECT pic = View().PictureRect();
    EXPECT_NEAR(t.x, (pic.right - pic.left) / 2, 1);
    EXPECT_NEAR(t.y, (pic.bottom - pic.top) / 2, 1);
    // The filter flags are stored with the parameter set.
    EXPECT_NE(ReadDeviceFile(Frame().m_project.strConfigFolder + L"\\PublicPar").find(
                  "[NavStaketoutPointDisplayFilterPar.bStakeout]1"),
              std::string::npos);

    // The previous and next items name their rule and need a target.
    auto items = [this]() {
        D().ChooseNextMenu(0);
        D().Click(IDC_SUB_NAV, Frame().SubMenuView());
        D().Pump();
        const std::vector<PopupMenuRecord> menus = D().Menus();
        std::map<UINT, PopupMenuItem> byId;
        for (const PopupMenuItem& i : menus.back().items) byId[i.id] = i;
        return byId;
    };
    auto menu = items();
    EXPECT_EQ(menu[kUp].text, LoadStringW(512));
    EXPECT_EQ(menu[kDown].text, LoadStringW(514));
    EXPECT_TRUE(menu[kUp].enabled);
    Nav().m_NavStaketoutPointOption.nSelectPoint = 1;
    menu = items();
    EXPECT_EQ(menu[kUp].text, LoadStringW(511));
    EXPECT_EQ(menu[kDown].text, LoadStringW(513));
    Nav().m_NavStaketoutPointOption.nSelectPoint = 0;

    // Next walks the list.
    NavCommand(kDown);
    EXPECT_EQ(Nav().m_target.name, L"S3");
    EXPECT_EQ(TargetLabel(), LoadStringW(510) + L": S3");
    NavCommand(kDown);  // the last: no wrap
    EXPECT_EQ(Nav().m_target.name, L"S3");
    NavCommand(kUp);
    NavCommand(kUp);
    EXPECT_EQ(Nav().m_target.name, L"S1");

    // Cancel clears the target.
    ChooseTarget(0, true);
    EXPECT_EQ(Nav().m_bHasTarget, 0);
    EXPECT_EQ(TargetLabel(), L"");
    EXPECT_FALSE(items()[kDown].enabled);
}

TEST_F(NavViewTest, FixesDriveTheFieldsAndMenusChooseWhatEachShows)
{
    StartOnNavigation();
    ChooseTarget(0);  // S1 at (3380100, 500100, 50)
    EXPECT_EQ(Field(0), L"北:");
    Fix(3380090, 500100, 48, 10);
    Fix(3380091, 500100, 48, 11);
    EXPECT_EQ(Field(0), L"北:9.000m");
    EXPECT_EQ(Field(1), L"东:0.000m");
    EXPECT_EQ(Field(2), L"高:2.000m");
    EXPECT_EQ(Field(3), L"距离:9.000m");

    // The third field's menu: Speed.
    D().ChooseNextMenu(33016);
    D().Click(CNavView::kFields[2], &View());
    D().Pump();
    EXPECT_EQ(Field(2), L"速度:1.000m/s");
    EXPECT_EQ(Field(0), L"北:9.000m");
    EXPECT_NE(ReadDeviceFile(L"\\Application Data\\PelagorNavPar").find("[NavShowInfoConfig.n_2_Left]6\r\n"),
              std::string::npos);
    // Time left in the fourth.
    D().ChooseNextMenu(33024);
    D().Click(CNavView::kFields[3], &View());
    D().Pump();
    EXPECT_EQ(Field(3), L"剩余:0:00:9");

    // A fix without a position leaves labels only; Enter and Escape do nothing on the page.
    Frame().m_solution.solutionType = 0;
    Frame().DistributeSolution(true);
    D().Pump();
    EXPECT_EQ(Field(0), L"北:9.000m");  // an unusable fix is stored, not used
    D().Key(VK_RETURN);
    D().Key(VK_ESCAPE);
    D().Pump();
    EXPECT_TRUE(::IsWindowVisible(View().GetSafeHwnd()));
}

TEST_F(NavViewTest, OptionDialogRefusesBadRangesAndCancelKeepsTheOptions)
{
    StartOnNavigation();
    const struct {
        const wchar_t* text;
        UINT refusal;  // 0: accepted
        double range;
    } cases[] = {{L"", 508, 0}, {L"m", 509, 0}, {L"0.009m", 509, 0}, {L"abc", 8252, 0}, {L" x2m", 8252, 0},
                 {L" 2m", 0, 2.0}, {L"0.01", 0, 0.01}, {L"1.5m", 0, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        if (c.refusal) D().Boxes().Answer(IDOK);
        D().OnNextDialog(OptionDlg::kTemplate, [&](CDialog& d) {
            const size_t before = D().Boxes().Boxes().size();
            EnterRange(c.text, d);
            D().Click(IDOK, &d);
            const auto shown = D().Boxes().Boxes();
            if (c.refusal) {
                EXPECT_EQ(shown.size(), before + 1);
                EXPECT_EQ(shown.back().text, LoadStringW(c.refusal));
                EXPECT_EQ(shown.back().caption, LoadStringW(164));
                EXPECT_FALSE(d.HasEnded());
                EXPECT_TRUE(D().HasFocus(OptionDlg::kRange, &d));
                D().Click(IDCANCEL, &d);
            } else {
                EXPECT_EQ(shown.size(), before);
            }
        });
        NavCommand(kOption);
        if (!c.refusal) {
            EXPECT_DOUBLE_EQ(Nav().m_NavStaketoutPointOption.dPromptRange, c.range);
        }
    }
    // The follow mode and the selection rule, then Cancel after edits.
    D().OnNextDialog(OptionDlg::kTemplate, [&](CDialog& d) {
        EXPECT_EQ(D().Text(OptionDlg::kRange, &d), L"1.50m");
        D().SelectCombo(OptionDlg::kFollow, 1, &d);
        D().SelectCombo(OptionDlg::kSelect, 1, &d);
        D().Click(IDOK, &d);
    });
    NavCommand(kOption);
    EXPECT_EQ(Nav().m_NavStaketoutPointOption.nFrom, 1);
    EXPECT_EQ(Frame().m_graphPar.GetRotateUse(), 1);
    EXPECT_NE(ReadDeviceFile(L"\\Application Data\\PelagorNavPar").find("[NavStaketoutPointOption.nSelectPoint]1\r\n"),
              std::string::npos);
    D().OnNextDialog(OptionDlg::kTemplate, [&](CDialog& d) {
        EnterRange(L"7m", d);
        D().SelectCombo(OptionDlg::kTrack, 0, &d);
        D().Click(IDCANCEL, &d);
    });
    NavCommand(kOption);
    EXPECT_DOUBLE_EQ(Nav().m_NavStaketoutPointOption.dPromptRange, 1.5);
    EXPECT_EQ(Nav().m_NavStaketoutPointOption.nShowTrack, 1);
}

TEST_F(NavViewTest, MapToolCommandsReachThePicture)
{
    StartOnNavigation();
    ChooseTarget(0);
    NavCommand(kZoomIn);
    EXPECT_EQ(Nav().Graph().GetToolRegistry()->GetMode(), kToolZoomIn);
    NavCommand(kMove);
    EXPECT_EQ(Nav().Graph().GetToolRegistry()->GetMode(), kToolPan);
    // A drag pans the shared view.
    const GraphPoint before = Frame().m_graphPar.GetStartCor();
    POINT a{100, 100}, b{160, 100};
    View().ClientToScreen(&a);
    View().ClientToScreen(&b);
    InjectStylusDown(a.x, a.y);
    InjectStylusMove((a.x + b.x) / 2, a.y);
    InjectStylusMove(b.x, b.y);
    InjectStylusUp(b.x, b.y);
    D().Pump();
    // Sixty pixels to the right: the view's window moved sixty pixels' worth to the west.
    EXPECT_NEAR(Frame().m_graphPar.GetStartCor().dCoory, before.dCoory - 60 * Frame().m_graphPar.GetScale(), 1e-6);
    EXPECT_NEAR(Frame().m_graphPar.GetStartCor().dCoorx, before.dCoorx, 1e-6);
    NavCommand(kZoomAll);
    // Every target on the picture.
    for (const StakeTarget& t : Nav().m_targets) {
        POINT p{};
        Frame().m_graphPar.WorldToScreenPt(GraphPoint{t.north, t.east, 0}, p);
        // The box fits the picture exactly: its far edges land on the last pixel line.
        const RECT c = Frame().m_graphPar.GetClientRect();
        EXPECT_TRUE(p.x >= c.left && p.x <= c.right && p.y >= c.top && p.y <= c.bottom) << p.x << "," << p.y;
    }
}

TEST_F(NavViewTest, PictureAndDialogsInBothLanguages)
{
    for (LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        const std::string suffix = lang == LANG_ID_CHINESE ? "zh" : "en";
        UseLanguage(lang);
        StartOnNavigation();
        ChooseTarget(0);
        // Walking up to the target from the south-west, the last fix inside the prompt range.
        for (int k = 0; k < 6; ++k) Fix(3380094 + 1.1 * k, 500094 + 1.1 * k, 48, 10 + k);
        EXPECT_TRUE(MatchesGolden("nav_view_" + suffix + ".png", ViewOnScreen()));
        D().OnNextDialog(OptionDlg::kTemplate, [&](CDialog& d) {
            RECT r{};
            d.GetWindowRect(&r);
            EXPECT_TRUE(MatchesGolden("nav_options_" + suffix + ".png", r));
            D().Click(IDCANCEL, &d);
        });
        NavCommand(kOption);
        Frame().ToggleCompass();
        D().Pump();
        ASSERT_NE(Frame().CompassDialog(), nullptr);
        // The compass beside the page.
        EXPECT_TRUE(MatchesGolden("nav_compass_" + suffix + ".png", RECT{0, 0, 480, 640}));
        Frame().ToggleCompass();
        D().Pump();
        driver_.reset();
        Stop();
    }
}


TEST_F(NavViewTest, JourneyToThreeTargetsWithAlarmCompassAndComparePoint)
{
    UseLanguage(LANG_ID_ENGLISH);
    StartOnNavigation();
    // The first tick of the main timer installs the keyboard hook; a double press of the compass key opens it.
    D().Boxes().Answer(IDOK);  // no receiver on the port in these tests
    AdvanceClock(1000);
    D().Pump();
    ASSERT_NE(Frame().m_keyboardHook, HHOOK{0});
    D().Key(kVkCompass);
    D().Key(kVkCompass);
    D().Pump();
    ASSERT_NE(Frame().CompassDialog(), nullptr);
    const CToolCompassDlg& compass = *Frame().CompassDialog();
    // The targets come from a text file imported in the Target command's picker.
    WriteDeviceFile(Frame().m_project.strDataFolder + L"\\CorLib.dat", "");
    WriteDeviceFile(L"\\Application Data\\stakeout.txt",
                    "S1,3380100,500100,50,\r\nS2,3380100,500140,51,\r\nS3,3380130,500140,52,\r\n");
    D().OnNextDialog(Picker::kTemplate, [this](CDialog& d) {
        D().OnNextDialog(CToolCoordinateLibImportDlg::kTemplate, [this](CDialog&) {
            D().SelectCombo(CToolCoordinateLibImportDlg::kFormat, 1);
            D().SelectCombo(CToolCoordinateLibImportDlg::kPointType, kSourceStakeout);
            D().Click(IDOK);
        });
        D().OnNextDialog(CFileDlg::kTemplate, [this](CDialog& f) {
            EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Application Data\\stakeout.txt"));
            D().Click(IDOK);
        });
        D().Click(Picker::kImport, &d);
        ASSERT_EQ(D().Get<CListCtrl>(Picker::kList, &d)->GetItemCount(), 3);
        D().SelectListRow(Picker::kList, 0, &d);
        D().Click(IDOK, &d);
    });
    NavCommand(kTarget);
    ASSERT_EQ(Nav().m_targets.size(), 3u);
    ASSERT_EQ(Nav().m_target.name, L"S1");
    // The imported points are in the library file for the next time.
    EXPECT_NE(ReadDeviceFile(Frame().m_project.strDataFolder + L"\\CorLib.dat").find("S3,3380130,500140,52,,0,4,"),
              std::string::npos);
    int second = 0;
    double north = 3380080, east = 500100;
    // Walks in whole-metre steps, one a second, until the position is on the target.
    auto walkTo = [&](double tn, double te) {
        while (std::hypot(tn - north, te - east) > 1e-9) {
            const double d = std::hypot(tn - north, te - east), step = std::min(1.0, d);
            north += (tn - north) / d * step;
            east += (te - east) / d * step;
            Fix(north, east, 50, ++second);
        }
    };
    // S1 lies 20 m due north: the alarm sounds once on entering the one-metre range.
    for (int k = 0; k < 15; ++k) Fix(north += 1, east, 50, ++second);
    EXPECT_EQ(Alarms(), 0u);
    EXPECT_EQ(Field(3), L"Dis.:5.000m");
    EXPECT_EQ(Field(0), L"North:5.000m");
    // Ten fixes walking north: the compass shows a heading of 0.
    EXPECT_EQ(compass.Rose().Rotation(), 0);
    EXPECT_NEAR(compass.Rose().Value(), 0, 1e-9);
    walkTo(3380100, 500100);
    EXPECT_EQ(Alarms(), 1u);
    EXPECT_TRUE(Nav().InsideRange());

    // The statistics dialog compares with the target.
    {
        CDataFileRecordProbationDlg stats(Frame().m_dataFile.epochBuffer, &Frame());
        D().OnNextDialog(CDataFileRecordProbationDlg::kTemplate, [&](CDialog& d) {
            auto& s = static_cast<CDataFileRecordProbationDlg&>(d);
            ASSERT_TRUE(s.Compare());
            EXPECT_EQ(s.Compare()->name, L"S1");
            EXPECT_DOUBLE_EQ(s.Compare()->east, 500100);
            EXPECT_EQ(D().Text(CDataFileRecordProbationDlg::kCompareMode, &d), L"Specify Compare Point-S1");
            D().Click(IDOK, &d);
        });
        stats.DoModal();
    }

    // Next: S2, 40 m due east. Leaving S1's range with a new target sounds nothing.
    NavCommand(kDown);
    ASSERT_EQ(Nav().m_target.name, L"S2");
    EXPECT_FALSE(Nav().InsideRange());
    EXPECT_EQ(Field(3), L"Dis.:40.000m");
    walkTo(3380100, 500140);
    EXPECT_EQ(Alarms(), 2u);
    EXPECT_EQ(compass.Rose().Rotation(), 90);  // walking east
    EXPECT_EQ(Field(3), L"Dis.:0.000m");

    // Nearest and farthest from here: the option switches the rule.
    D().OnNextDialog(OptionDlg::kTemplate, [&](CDialog& d) {
        D().SelectCombo(OptionDlg::kSelect, 1, &d);
        D().Click(IDOK, &d);
    });
    NavCommand(kOption);
    NavCommand(kUp);  // farthest from S2: S1 (40 m) over S3 (30 m)
    EXPECT_EQ(Nav().m_target.name, L"S1");
    EXPECT_EQ(TargetLabel(), L"Target: S1");
    NavCommand(kDown);  // nearest: S2 itself, under the antenna
    EXPECT_EQ(Nav().m_target.name, L"S2");
    // S3, 30 m due north of S2, chosen by hand again.
    D().OnNextDialog(OptionDlg::kTemplate, [&](CDialog& d) {
        D().SelectCombo(OptionDlg::kSelect, 0, &d);
        D().Click(IDOK, &d);
    });
    NavCommand(kOption);
    NavCommand(kDown);
    ASSERT_EQ(Nav().m_target.name, L"S3");
    const size_t before = Alarms();
    walkTo(3380130, 500140);
    EXPECT_EQ(Alarms(), before + 1);
    EXPECT_EQ(compass.Rose().Rotation(), 0);
    // Walking on past the target: the alarm sounds once more on leaving.
    for (int k = 0; k < 3; ++k) Fix(north += 1, east, 50, ++second);
    EXPECT_EQ(Alarms(), before + 2);
    EXPECT_FALSE(Nav().InsideRange());
    // The compass closes with the next double press.
    D().Key(kVkCompass);
    D().Key(kVkCompass);
    D().Pump();
    EXPECT_EQ(Frame().CompassDialog(), nullptr);
}

TEST_F(NavViewTest, CompassHeadingSpanFollowsThePrecision)
{
    StartOnNavigation();
    Frame().ToggleCompass();
    D().Pump();
    ASSERT_NE(Frame().CompassDialog(), nullptr);
    const CToolCompassDlg& compass = *Frame().CompassDialog();
    EXPECT_EQ(compass.Rose().Rotation(), 0);
    EXPECT_EQ(compass.Rose().Value(), 45);
    // Above 5 m: the fortieth usable fix gives the first heading. Walking due west: -90, not 270.
    int second = 0;
    for (int k = 1; k <= 39; ++k) Fix(3380000, 500000 - k, 50, ++second, 6.0f);
    EXPECT_EQ(compass.Rose().Value(), 45);
    // A fix without a position neither extends the track nor turns the rose.
    Frame().m_solution.solutionType = 0;
    Frame().DistributeSolution(true);
    D().Pump();
    EXPECT_EQ(compass.Track().size(), 39u);
    Fix(3380000, 500000 - 40, 50, ++second, 6.0f);
    EXPECT_EQ(compass.Rose().Rotation(), -90);
    EXPECT_NEAR(compass.Rose().Value(), -90, 1e-9);
    EXPECT_EQ(compass.Track().size(), 39u);  // W - 1 remain
    // Precise fixes shorten the span at once: the next heading needs the track at 10.
    Fix(3380001, 500000 - 40, 50, ++second, 0.2f);  // north-west of the track's start: 10-point span
    EXPECT_EQ(compass.Track().size(), 9u);
    EXPECT_EQ(compass.Span(), 10);
}

}  // namespace
