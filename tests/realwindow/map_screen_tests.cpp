// The map screen in the real window: its pop-up menus opened and closed with
// the keys, the recording settings opened over the map, and a drop-down list
// that reaches below the frame. Each picture is compared with the same window
// shown by the program run in-process.
#include "RealWindow.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/Screen.h"
#include "shell/app/MainFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"
#include "shell/config/ConfigDialogs.h"

namespace {
constexpr UINT kRecordSettings = 32883;
// The "record extended attributes" list, the lowest of the recording settings.
constexpr int kExtendedAttributes = 1081;
// The top of the desktop strip below the main window.
constexpr int kFrameBottom = 588;
}  // namespace

class MapScreenTest : public RealWindowTest {
protected:
    void SetUp() override
    {
        RealWindowTest::SetUp();
        mainMenu_ = ShowMenu(D().Find(IDC_TOP_MENU, Frame().TopView()));
        mainButton_ = RectOf(IDC_TOP_MENU, Frame().TopView());
        ChooseSection(D(), Frame(), ID_MAIN_MAP);
        PumpUntilIdle();
        Frame().SubMenuView()->GetWindowRect(&bar_);
        barPicture_ = Crop(*ScreenSurface(), bar_);
        options_ = ShowMenu(D().Find(IDC_SUB_MAP_OPTION, Frame().SubMenuView()));
        layers_ = ShowMenu(D().Find(IDC_SUB_LAYER, Frame().SubMenuView()));
        optionsButton_ = RectOf(IDC_SUB_MAP_OPTION, Frame().SubMenuView());
        layersButton_ = RectOf(IDC_SUB_LAYER, Frame().SubMenuView());
    }

    // The program started, its first fix shown, and the map chosen from the main menu.
    ::testing::AssertionResult ShowTheMap(ProgramInWindow& program)
    {
        if (auto started = program.FindWindowWithAFix(); !started)
            return started;
        program.Tap(Centre(mainButton_));
        if (auto shown = program.WaitToShow(mainMenu_.picture, mainMenu_.rect, "main-menu"); !shown)
            return shown;
        program.Tap(mainMenu_.Item(ID_MAIN_MAP));
        return program.WaitToShow(barPicture_, bar_, "map-bar");
    }

    ShownMenu mainMenu_, options_, layers_;
    RECT mainButton_{}, bar_{}, optionsButton_{}, layersButton_{};
    Surface barPicture_;
};

// Escape closes a menu as a tap outside does: the next tap on the other menu
// button opens its menu at once, each time.
TEST_F(MapScreenTest, EscapeClosesAMenuAndTheNextTapOpensTheNextOne)
{
    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start (is xvfb installed?)";
    ProgramInWindow program(x, root_ + "/menus", "240");
    ASSERT_TRUE(ShowTheMap(program));
    for (int round = 0; round < 3; ++round) {
        for (const auto& [button, menu] : {std::pair{optionsButton_, &options_}, std::pair{layersButton_, &layers_}}) {
            const std::string name = "round" + std::to_string(round) + "-menu" + std::to_string(menu == &layers_);
            program.Tap(Centre(button));
            ASSERT_TRUE(program.WaitToShow(menu->picture, menu->rect, name)) << "the tap opened no menu";
            program.Key("Escape");
            ASSERT_TRUE(program.WaitToGo(menu->picture, menu->rect, name + "-escaped")) << "Escape left the menu";
        }
    }
}

// The recording settings opened from the map's menu show whole in the first
// picture they show in, and stay whole while the map behind takes its fixes:
// never blank, never with the map's north arrow or scale bar drawn into them.
// The lowest list drops below the frame; once closed, the desktop shows there
// again and the dialog is whole.
TEST_F(MapScreenTest, SettingsOverTheMapShowWholeAndALowListLeavesNothingBelow)
{
    RECT dialogRect{}, listRect{}, cancel{}, extended{};
    // The dialog as it opens, its list dropped, and the dialog after the list closed (the list focused).
    Surface dialogPicture, listPicture, afterList;
    D().OnNextDialog(CConfigRecordDlg::kTemplate, [&](CDialog& d) {
        PumpUntilIdle();
        d.GetWindowRect(&dialogRect);
        dialogPicture = Crop(*ScreenSurface(), dialogRect);
        cancel = RectOf(IDCANCEL, &d);
        extended = RectOf(kExtendedAttributes, &d);
        auto* list = D().Get<CComboBox>(kExtendedAttributes, &d);
        D().Click(kExtendedAttributes, &d);
        PumpUntilIdle();
        if (list->DropList()) {
            list->DropList()->GetWindowRect(&listRect);
            listPicture = Crop(*ScreenSurface(), listRect);
        }
        D().Key(VK_ESCAPE);
        PumpUntilIdle();
        afterList = Crop(*ScreenSurface(), dialogRect);
        D().Click(IDCANCEL, &d);
    });
    D().ChooseNextMenu(kRecordSettings);
    D().Click(IDC_SUB_MAP_OPTION, Frame().SubMenuView());
    PumpUntilIdle();
    const POINT centre = Centre(dialogRect);
    const uint32_t emptyMap = ScreenSurface()->At(centre.x, centre.y);
    ASSERT_FALSE(dialogPicture.Empty());
    ASSERT_FALSE(listPicture.Empty()) << "the list did not drop";
    ASSERT_GT(listRect.bottom, kFrameBottom) << "the list stays inside the frame: it tests nothing here";
    // The dialog's caption strip: the first sign of it on the screen.
    const RECT captionRect{dialogRect.left, dialogRect.top, dialogRect.right, dialogRect.top + 12};
    const Surface caption = Crop(dialogPicture, RECT{0, 0, dialogPicture.Width(), 12});

    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start (is xvfb installed?)";
    ProgramInWindow program(x, root_ + "/settings", "240");
    ASSERT_TRUE(ShowTheMap(program));
    // The map draws its picture once it has read its backgrounds, a moment after its
    // view shows empty (as it still is here in-process): that picture is behind the dialog.
    Surface shot, mapBehind;
    ASSERT_TRUE(PollFor(60, [&] {
        const Surface last = mapBehind;
        if (!program.Capture(shot))
            return false;
        mapBehind = Crop(shot, dialogRect);
        return shot.At(centre.x, centre.y) != emptyMap && mapBehind == last;
    }, 500)) << "the map drew nothing; last picture " << program.Keep(shot, "no-map");
    program.Tap(Centre(optionsButton_));
    ASSERT_TRUE(program.WaitToShow(options_.picture, options_.rect, "options"));
    program.Tap(options_.Item(kRecordSettings));
    // Pictures as fast as they can be read: the first one with the caption holds the whole dialog.
    ASSERT_TRUE(PollFor(60, [&] {
        return program.Capture(shot) && ShowsAt(shot, caption, captionRect.left, captionRect.top);
    }, 0)) << "no recording settings (or their caption drawn over); last picture " << program.Keep(shot, "no-dialog");
    EXPECT_TRUE(ShowsAt(shot, dialogPicture, dialogRect.left, dialogRect.top))
        << "the dialog showed before it was painted whole: " << program.Keep(shot, "first-picture");
    // 30 pictures 100 ms apart over some 3 s of fixes: the dialog is whole in each.
    for (int frame = 0; frame < 30; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(program.Capture(shot));
        ASSERT_TRUE(ShowsAt(shot, dialogPicture, dialogRect.left, dialogRect.top))
            << "picture " << frame << " " << program.Keep(shot, "frame" + std::to_string(frame));
    }

    const uint32_t desktop = shot.At(0, 0);
    const RECT below{0, kFrameBottom, kScreenWidth, kScreenHeight};
    ASSERT_TRUE(AllOf(shot, below, desktop)) << program.Keep(shot, "below-before");
    program.Tap(Centre(extended));
    ASSERT_TRUE(program.WaitToShow(listPicture, listRect, "list")) << "the tap dropped no list";
    program.Key("Escape");
    ASSERT_TRUE(program.WaitToGo(listPicture, listRect, "list-closed"));
    ASSERT_TRUE(PollFor(30, [&] {
        return program.Capture(shot) && AllOf(shot, below, desktop) &&
               ShowsAt(shot, afterList, dialogRect.left, dialogRect.top);
    })) << "the list left its picture behind: " << program.Keep(shot, "list-remains");
    program.Tap(Centre(cancel));
    // The map shows again where the dialog stood (it has nothing of its own that moves there).
    EXPECT_TRUE(program.WaitToShow(mapBehind, dialogRect, "map-again"))
        << "Cancel left the dialog; the map was " << program.Keep(mapBehind, "map-behind");
}
