// Typing in the real window: a new project's name corrected with Backspace in
// its edit box, and its coordinate system's name in an editable combo box; a
// drag that selects a name to type over, and one that takes a list's thumb.
#include "RealWindow.h"
#include "tests/ThumbPixels.h"

#include "datascreens/ProjectDlg.h"
#include "geodesy/screens/ConfigCorSysDlg.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlDraw.h"
#include "platform/ui/Screen.h"
#include "shell/config/ConfigDialogs.h"
#include "shell/app/MainFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {
constexpr int kCoordSysName = 1323;

// Where a dialog's caption strip stands and how it looks: the first sign of that dialog.
struct Caption {
    RECT rect{};
    Surface picture;
    void Take(CDialog& d)
    {
        PumpUntilIdle();
        d.GetWindowRect(&rect);
        rect.bottom = rect.top + 12;
        picture = Crop(*ScreenSurface(), rect);
    }
};

std::string Erasing(int count)
{
    std::string keys;
    for (int i = 0; i < count; ++i)
        keys += " BackSpace";
    return keys;
}
}  // namespace

// The program's new project as a person makes it: learnt in-process (where
// the dialogs' fields and buttons stand and how they look), then opened in the
// real window from the main menu and the project bar.
class TypingTest : public RealWindowTest {
protected:
    struct NewProject {
        ShownMenu mainMenu, projectMenu;
        RECT mainButton{}, bar{}, projectButton{};
        Surface barPicture;
        Caption project, system;
        RECT name{}, nameOk{}, systemName{}, systemOk{};
        Surface nameSelected;  // the proposed name selected by a drag across its field
    };

    NewProject LearnNewProject()
    {
        NewProject p;
        p.mainMenu = ShowMenu(D().Find(IDC_TOP_MENU, Frame().TopView()));
        p.mainButton = RectOf(IDC_TOP_MENU, Frame().TopView());
        ChooseSection(D(), Frame(), ID_MAIN_PROJECT);
        PumpUntilIdle();
        Frame().SubMenuView()->GetWindowRect(&p.bar);
        p.barPicture = Crop(*ScreenSurface(), p.bar);
        p.projectMenu = ShowMenu(D().Find(IDC_SUB_PROJECT, Frame().SubMenuView()));
        p.projectButton = RectOf(IDC_SUB_PROJECT, Frame().SubMenuView());
        D().OnNextDialog(CDataFileProjectDlg::kTemplate, [&](CDialog& d) {
            p.project.Take(d);
            p.name = RectOf(CDataFileProjectDlg::kProject, &d);
            p.nameOk = RectOf(IDOK, &d);
            const int y = (p.name.top + p.name.bottom) / 2;
            D().DragAt(POINT{p.name.left + 2, y}, POINT{p.name.right - 3, y});
            p.nameSelected = Crop(*ScreenSurface(), p.name);
            D().SetEditText(CDataFileProjectDlg::kProject, L"Learnt", &d);
            D().Click(IDOK, &d);
        });
        D().OnNextDialog(CConfigCorSysDlg::kTemplate, [&](CDialog& d) {
            p.system.Take(d);
            p.systemName = RectOf(kCoordSysName, &d);
            p.systemOk = RectOf(IDOK, &d);
            EXPECT_EQ(D().Get<CComboBox>(kCoordSysName, &d)->GetStyle() & 3u, static_cast<DWORD>(CBS_DROPDOWN));
            D().Click(IDOK, &d);
        });
        D().ChooseNextMenu(ID_NEW_PROJECT);
        D().Click(IDC_SUB_PROJECT, Frame().SubMenuView());
        return p;
    }

    // In the real window: the main menu's project section, then New Project from the bar.
    static ::testing::AssertionResult OpenNewProject(ProgramInWindow& program, const NewProject& p)
    {
        program.Tap(Centre(p.mainButton));
        if (auto shown = program.WaitToShow(p.mainMenu.picture, p.mainMenu.rect, "main-menu"); !shown)
            return shown;
        program.Tap(p.mainMenu.Item(ID_MAIN_PROJECT));
        if (auto shown = program.WaitToShow(p.barPicture, p.bar, "project-bar"); !shown)
            return shown;
        program.Tap(Centre(p.projectButton));
        // Its first item: the store items below it are enabled only once fixes have come, as here.
        if (auto shown = program.WaitToShow(Crop(p.projectMenu.picture, RECT{0, 0, p.projectMenu.picture.Width(), 28}),
                                            p.projectMenu.rect, "project-menu");
            !shown)
            return shown;
        program.Tap(p.projectMenu.Item(ID_NEW_PROJECT));
        return program.WaitToShow(p.project.picture, p.project.rect, "project-dialog");
    }
};

// Backspace erases before the caret, at the end of the text and inside it, in an
// edit box and in an editable combo box; what was typed is what gets stored.
TEST_F(TypingTest, BackspaceCorrectsAnEditAndAnEditableCombo)
{
    const NewProject p = LearnNewProject();
    ASSERT_FALSE(p.system.picture.Empty()) << "the new project asked for no coordinate system";

    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start (is xvfb installed?)";
    ProgramInWindow program(x, root_ + "/typing", kRunForSeconds);
    ASSERT_TRUE(program.FindWindowWithAFix());
    ASSERT_TRUE(OpenNewProject(program, p));

    // The name box: whatever it proposes erased, then "Ryx7" with the "y" taken
    // back from inside and the "7" from the end.
    program.Tap(Centre(p.name));
    program.Key("End" + Erasing(24));
    program.Type("Ryx7");
    program.Key("Left Left BackSpace End BackSpace");
    program.Type("2");
    program.Tap(Centre(p.nameOk));
    ASSERT_TRUE(program.WaitToShow(p.system.picture, p.system.rect, "system-dialog"));

    // The system's name, in the combo box's field (a tap there drops no list).
    program.Tap(POINT{p.systemName.left + 20, (p.systemName.top + p.systemName.bottom) / 2});
    program.Key("End" + Erasing(40));
    program.Type("Site1177");
    program.Key("BackSpace");
    program.Tap(Centre(p.systemOk));

    ASSERT_TRUE(program.WaitToGo(p.system.picture, p.system.rect, "system-dialog-stays"));

    // The project file had the system's first name from the start; OK gave it the one typed.
    const std::string par = program.dir + "/device/Application Data/Rx2/Rx2.par";
    std::string systemName;
    PollFor(kShowSeconds, [&] {
        std::ifstream in(par, std::ios::binary);
        const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = stored.find("[CorSysName]"), value = at + 12;
        systemName =
            at == std::string::npos ? "(none)" : stored.substr(value, stored.find_first_of("\r\n", value) - value);
        return systemName == "Site117";
    });
    Surface shot;
    program.Capture(shot);
    EXPECT_EQ(systemName, "Site117") << "in " << par << "; last picture " << program.Keep(shot, "stored") << "\n"
                                     << program.Errors();
}

namespace {
constexpr int kUnitsButton = 1076, kZoneList = 1176;

// The middle of the thumb of an open drop-down list's bar, on the screen.
std::optional<POINT> DropThumb(CWnd& drop)
{
    RECT r{};
    drop.GetWindowRect(&r);
    const RECT bar{r.right - 1 - kScrollBarWidth, r.top + 1, r.right - 1, r.bottom - 1};
    const auto rows = ThumbRows(*ScreenSurface(), bar);
    if (!rows)
        return std::nullopt;
    return POINT{(bar.left + bar.right) / 2, (rows->first + rows->second) / 2};
}
}  // namespace

// A drag of the stylus in the real window: over the name a new project
// proposes it selects the whole of it, so that the name typed then replaces it;
// on the thumb of an open drop-down list (the time zones) it takes the list to
// its last items.
TEST_F(TypingTest, ADragSelectsAFieldsTextAndTakesAListsThumbToTheEnd)
{
    const ShownMenu mainMenu = ShowMenu(D().Find(IDC_TOP_MENU, Frame().TopView()));
    const RECT mainButton = RectOf(IDC_TOP_MENU, Frame().TopView());

    // The time zones' list in the units dialog of the options page.
    ChooseSection(D(), Frame(), ID_MAIN_SETUP);
    PumpUntilIdle();
    CWnd* units = D().Find(kUnitsButton);
    ASSERT_NE(units, nullptr) << "the setup section shows no units button";
    const RECT unitsButton = RectOf(kUnitsButton);
    const Surface unitsPicture = Crop(*ScreenSurface(), unitsButton);
    Caption unitsCaption;
    RECT listRect{};
    POINT arrow{}, thumbFrom{}, thumbTo{};
    Surface listOpen, listAtEnd;
    D().OnNextDialog(CConfigUnitSetDlg::kTemplate, [&](CDialog& d) {
        unitsCaption.Take(d);
        auto* zone = D().Get<CComboBox>(kZoneList, &d);
        const RECT b = zone->ButtonRect();
        arrow = POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        zone->ClientToScreen(&arrow);
        D().TapAt(arrow);
        CWnd* drop = zone->DropList();
        ASSERT_NE(drop, nullptr);
        drop->GetWindowRect(&listRect);
        listOpen = Crop(*ScreenSurface(), listRect);
        const auto thumb = DropThumb(*drop);
        ASSERT_TRUE(thumb.has_value()) << "the zones' list shows no thumb";
        thumbFrom = *thumb;
        thumbTo = POINT{thumb->x, std::min<int>(listRect.bottom + 30, kScreenHeight - 1)};
        D().DragAt(thumbFrom, thumbTo);
        listAtEnd = Crop(*ScreenSurface(), listRect);
        EXPECT_EQ(zone->DropTop(), zone->GetCount() - zone->VisibleItems());
        D().Key(VK_ESCAPE);
        D().Key(VK_ESCAPE);
    });
    D().Tap(units);
    ASSERT_FALSE(listAtEnd.Empty()) << "the units dialog did not show its list";
    ASSERT_FALSE(ShowsAt(listAtEnd, listOpen, 0, 0)) << "the drag moved nothing: it tests nothing here";

    const NewProject p = LearnNewProject();
    ASSERT_FALSE(p.system.picture.Empty()) << "the new project asked for no coordinate system";

    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start (is xvfb installed?)";
    ProgramInWindow program(x, root_ + "/drag", "240");
    ASSERT_TRUE(program.FindWindowWithAFix());

    program.Tap(Centre(mainButton));
    ASSERT_TRUE(program.WaitToShow(mainMenu.picture, mainMenu.rect, "main-menu"));
    program.Tap(mainMenu.Item(ID_MAIN_SETUP));
    ASSERT_TRUE(program.WaitToShow(unitsPicture, unitsButton, "options-page"));
    program.Tap(Centre(unitsButton));
    ASSERT_TRUE(program.WaitToShow(unitsCaption.picture, unitsCaption.rect, "units-dialog"));
    program.Tap(arrow);
    ASSERT_TRUE(program.WaitToShow(listOpen, listRect, "zones-open"));
    program.Drag(thumbFrom, thumbTo);
    ASSERT_TRUE(program.WaitToShow(listAtEnd, listRect, "zones-at-end")) << "the list's thumb did not follow the drag";
    program.Key("Escape");
    ASSERT_TRUE(program.WaitToGo(listAtEnd, listRect, "zones-closed"));
    program.Key("Escape");
    ASSERT_TRUE(program.WaitToGo(unitsCaption.picture, unitsCaption.rect, "units-closed"));

    ASSERT_TRUE(OpenNewProject(program, p));
    // Across the whole proposed name, from the field's left edge to its right.
    const int y = (p.name.top + p.name.bottom) / 2;
    program.Drag(POINT{p.name.left + 2, y}, POINT{p.name.right - 3, y});
    // The name shows selected before a key is typed (X delivers the keys and the
    // stylus by separate roads, so the keys could overtake the drag).
    ASSERT_TRUE(program.WaitToShow(p.nameSelected, p.name, "name-selected")) << "the drag selected no name";
    program.Type("Dragged");
    program.Tap(Centre(p.nameOk));
    ASSERT_TRUE(program.WaitToShow(p.system.picture, p.system.rect, "system-dialog"));
    program.Tap(Centre(p.systemOk));
    ASSERT_TRUE(program.WaitToGo(p.system.picture, p.system.rect, "system-dialog-stays"));
    const std::string project = program.dir + "/device/Application Data/Dragged/Dragged.par";
    const bool made = PollFor(kShowSeconds, [&] { return std::filesystem::exists(project); });
    Surface shot;
    program.Capture(shot);
    EXPECT_TRUE(made) << "no project named as typed over the selected name: " << project << "; last picture "
                      << program.Keep(shot, "dragged") << "\n"
                      << program.Errors();
}
