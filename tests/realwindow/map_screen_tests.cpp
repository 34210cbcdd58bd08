// The map screen in the real window: its pop-up menus opened and closed with
// the keys, dialogs opened over the map, and a drop-down list that reaches
// below the frame. Each picture is compared with the same window shown by the
// program run in-process.
#include "RealWindow.h"

#include "mapview/screens/GraphDXFDlg.h"
#include "mapview/screens/GraphImageSetDlg.h"
#include "platform/gdi/SysColors.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Screen.h"
#include "shell/app/MainFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"
#include "shell/config/ConfigDialogs.h"
#include "shell/filedlg/FileDlg.h"

namespace {
constexpr UINT kRecordSettings = 32883, kImageFiles = 32967, kBackgroundFiles = 32979;
// The "record extended attributes" list, the lowest of the recording settings.
constexpr int kExtendedAttributes = 1081;
// The top of the desktop strip below the main window.
constexpr int kFrameBottom = 588;
// A point inside the map.
constexpr POINT kInTheMap{240, 360};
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
        // The grey of a form, which the map's picture never is.
        formGrey_ = PixelFromColor(GetSysColor(COLOR_BTNFACE));
        options_ = ShowMenu(D().Find(IDC_SUB_MAP_OPTION, Frame().SubMenuView()));
        layers_ = ShowMenu(D().Find(IDC_SUB_LAYER, Frame().SubMenuView()));
        optionsButton_ = RectOf(IDC_SUB_MAP_OPTION, Frame().SubMenuView());
        layersButton_ = RectOf(IDC_SUB_LAYER, Frame().SubMenuView());
    }

    void TearDown() override
    {
        program_.reset();
        display_.reset();
        RealWindowTest::TearDown();
    }

    // The program started on a display of its own, its first fix shown, and the map
    // chosen from the main menu.
    ::testing::AssertionResult StartOnTheMap(const std::string& name)
    {
        display_ = std::make_unique<VirtualDisplay>();
        if (display_->name.empty())
            return ::testing::AssertionFailure() << "Xvfb did not start (is xvfb installed?)";
        program_ = std::make_unique<ProgramInWindow>(*display_, root_ + "/" + name, kRunForSeconds);
        ProgramInWindow& program = *program_;
        if (auto started = program.FindWindowWithAFix(); !started)
            return started;
        program.Tap(Centre(mainButton_));
        if (auto shown = program.WaitToShow(mainMenu_.picture, mainMenu_.rect, "main-menu"); !shown)
            return shown;
        program.Tap(mainMenu_.Item(ID_MAIN_MAP));
        return program.WaitToShow(barPicture_, bar_, "map-bar");
    }

    // The map's picture, the part `area` of it, once it holds still: its first picture is
    // already whole, and it reads its backgrounds (moving its view by a pixel) two seconds
    // after it shows, so the picture must stay the same over more than that.
    Surface MapPicture(ProgramInWindow& program, const RECT& area)
    {
        Surface shot, map;
        int still = 0;
        const bool drawn = PollFor(kShowSeconds, [&] {
            const Surface last = map;
            if (!program.Capture(shot))
                return false;
            map = Crop(shot, area);
            still = map == last ? still + 1 : 0;
            return shot.At(kInTheMap.x, kInTheMap.y) != formGrey_ && still >= 6;
        }, 500);
        EXPECT_TRUE(drawn) << "the map drew nothing; last picture " << program.Keep(shot, "no-map");
        return map;
    }

    struct ShownDialog {
        RECT rect{}, cancel{};
        Surface picture;
    };
    // Dialog `templateId` as `command` of the menu of sub-menu button `button`
    // opens it here, where it stands and how it looks; `more` goes on in it
    // before it is cancelled.
    ShownDialog LearnDialog(int button, UINT command, UINT templateId,
                            const std::function<void(CDialog&)>& more = nullptr)
    {
        ShownDialog shown;
        D().OnNextDialog(templateId, [&](CDialog& d) {
            Learn(d, shown);
            if (more)
                more(d);
            D().Click(IDCANCEL, &d);
        });
        D().ChooseNextMenu(command);
        D().Click(button, Frame().SubMenuView());
        PumpUntilIdle();
        EXPECT_FALSE(shown.picture.Empty()) << "dialog " << templateId << " did not open";
        return shown;
    }
    void Learn(CDialog& d, ShownDialog& shown)
    {
        PumpUntilIdle();
        d.GetWindowRect(&shown.rect);
        shown.picture = Crop(*ScreenSurface(), shown.rect);
        shown.cancel = RectOf(IDCANCEL, &d);
    }

    // Opens the dialog with `command` of `menu` (from the button at `button`) in the window.
    ::testing::AssertionResult OpenFromMenu(ProgramInWindow& program, const RECT& button, const ShownMenu& menu,
                                            UINT command, const ShownDialog& dialog, const std::string& name)
    {
        program.Tap(Centre(button));
        if (auto shown = program.WaitToShow(menu.picture, menu.rect, name + "-menu"); !shown)
            return shown;
        program.Tap(menu.Item(command));
        return program.ShowsWholeAndStaysWhole(dialog.picture, dialog.rect, name);
    }

    ShownMenu mainMenu_, options_, layers_;
    RECT mainButton_{}, bar_{}, optionsButton_{}, layersButton_{};
    Surface barPicture_;
    uint32_t formGrey_ = 0;
    std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<ProgramInWindow> program_;
};

// Escape closes a menu as a tap outside does: the next tap on the other menu
// button opens its menu at once, each time.
TEST_F(MapScreenTest, EscapeClosesAMenuAndTheNextTapOpensTheNextOne)
{
    ASSERT_TRUE(StartOnTheMap("menus"));
    ProgramInWindow& program = *program_;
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
    RECT listRect{}, extended{};
    // The list dropped, and the dialog after the list closed (the list focused).
    Surface listPicture, afterList;
    const ShownDialog settings =
        LearnDialog(IDC_SUB_MAP_OPTION, kRecordSettings, CConfigRecordDlg::kTemplate, [&](CDialog& d) {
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
            RECT r{};
            d.GetWindowRect(&r);
            afterList = Crop(*ScreenSurface(), r);
        });
    ASSERT_FALSE(listPicture.Empty()) << "the list did not drop";
    ASSERT_GT(listRect.bottom, kFrameBottom) << "the list stays inside the frame: it tests nothing here";

    ASSERT_TRUE(StartOnTheMap("settings"));
    ProgramInWindow& program = *program_;
    const Surface mapBehind = MapPicture(program, settings.rect);
    ASSERT_TRUE(OpenFromMenu(program, optionsButton_, options_, kRecordSettings, settings, "settings"));

    Surface shot;
    ASSERT_TRUE(program.Capture(shot));
    const uint32_t desktop = shot.At(0, 0);
    const RECT below{0, kFrameBottom, kScreenWidth, kScreenHeight};
    ASSERT_TRUE(AllOf(shot, below, desktop)) << program.Keep(shot, "below-before");
    program.Tap(Centre(extended));
    ASSERT_TRUE(program.WaitToShow(listPicture, listRect, "list")) << "the tap dropped no list";
    program.Key("Escape");
    ASSERT_TRUE(program.WaitToGo(listPicture, listRect, "list-closed"));
    ASSERT_TRUE(PollFor(kShowSeconds, [&] {
        return program.Capture(shot) && AllOf(shot, below, desktop) &&
               ShowsAt(shot, afterList, settings.rect.left, settings.rect.top);
    })) << "the list left its picture behind: " << program.Keep(shot, "list-remains");
    program.Tap(Centre(settings.cancel));
    // The map shows again where the dialog stood (it has nothing of its own that moves there).
    EXPECT_TRUE(program.WaitToShow(mapBehind, settings.rect, "map-again"))
        << "Cancel left the dialog; the map was " << program.Keep(mapBehind, "map-behind");
}

// The map's lists of background and image files, and the file dialog opened
// over the first, show whole in the first picture they show in and stay whole;
// each closed, what was behind it shows again.
TEST_F(MapScreenTest, FileListsAndTheFileDialogOverTheMapShowWholeAndStayWhole)
{
    ShownDialog files;
    RECT add{};
    const ShownDialog backgrounds =
        LearnDialog(IDC_SUB_LAYER, kBackgroundFiles, CGraphDXFDlg::kTemplate, [&](CDialog& d) {
            add = RectOf(CGraphDXFDlg::kAdd, &d);
            D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& open) {
                Learn(open, files);
                D().Click(IDCANCEL, &open);
            });
            D().Click(CGraphDXFDlg::kAdd, &d);
        });
    const ShownDialog images = LearnDialog(IDC_SUB_LAYER, kImageFiles, CGraphImageSetDlg::kTemplate);
    ASSERT_FALSE(files.picture.Empty()) << "Add opened no file dialog";

    ASSERT_TRUE(StartOnTheMap("lists"));
    ProgramInWindow& program = *program_;
    const Surface mapBehind = MapPicture(program, backgrounds.rect);
    ASSERT_TRUE(OpenFromMenu(program, layersButton_, layers_, kBackgroundFiles, backgrounds, "backgrounds"));
    program.Tap(Centre(add));
    ASSERT_TRUE(program.ShowsWholeAndStaysWhole(files.picture, files.rect, "file-dialog"));
    program.Tap(Centre(files.cancel));
    EXPECT_TRUE(program.WaitToShow(backgrounds.picture, backgrounds.rect, "backgrounds-again"));
    program.Tap(Centre(backgrounds.cancel));
    EXPECT_TRUE(program.WaitToShow(mapBehind, backgrounds.rect, "map-again"));

    const Surface mapBehindImages = MapPicture(program, images.rect);
    ASSERT_TRUE(OpenFromMenu(program, layersButton_, layers_, kImageFiles, images, "images"));
    program.Tap(Centre(images.cancel));
    EXPECT_TRUE(program.WaitToShow(mapBehindImages, images.rect, "map-again-after-images"));
}
