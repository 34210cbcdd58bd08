// Typing in the real window: a new project's name corrected with Backspace in
// its edit box, and its coordinate system's name in an editable combo box.
#include "RealWindow.h"

#include "datascreens/ProjectDlg.h"
#include "geodesy/screens/ConfigCorSysDlg.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Screen.h"
#include "shell/app/MainFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/app/TopView.h"

#include <fstream>
#include <iterator>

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

// Backspace erases before the caret, at the end of the text and inside it, in an
// edit box and in an editable combo box; what was typed is what gets stored.
TEST_F(RealWindowTest, BackspaceCorrectsAnEditAndAnEditableCombo)
{
    const ShownMenu mainMenu = ShowMenu(D().Find(IDC_TOP_MENU, Frame().TopView()));
    const RECT mainButton = RectOf(IDC_TOP_MENU, Frame().TopView());
    ChooseSection(D(), Frame(), ID_MAIN_PROJECT);
    PumpUntilIdle();
    RECT bar{};
    Frame().SubMenuView()->GetWindowRect(&bar);
    const Surface barPicture = Crop(*ScreenSurface(), bar);
    const ShownMenu projectMenu = ShowMenu(D().Find(IDC_SUB_PROJECT, Frame().SubMenuView()));
    const RECT projectButton = RectOf(IDC_SUB_PROJECT, Frame().SubMenuView());
    Caption projectCaption, systemCaption;
    RECT name{}, nameOk{}, system{}, systemOk{};
    D().OnNextDialog(CDataFileProjectDlg::kTemplate, [&](CDialog& d) {
        projectCaption.Take(d);
        name = RectOf(CDataFileProjectDlg::kProject, &d);
        nameOk = RectOf(IDOK, &d);
        D().SetEditText(CDataFileProjectDlg::kProject, L"Learnt", &d);
        D().Click(IDOK, &d);
    });
    D().OnNextDialog(CConfigCorSysDlg::kTemplate, [&](CDialog& d) {
        systemCaption.Take(d);
        system = RectOf(kCoordSysName, &d);
        systemOk = RectOf(IDOK, &d);
        EXPECT_EQ(D().Get<CComboBox>(kCoordSysName, &d)->GetStyle() & 3u, static_cast<DWORD>(CBS_DROPDOWN));
        D().Click(IDOK, &d);
    });
    D().ChooseNextMenu(ID_NEW_PROJECT);
    D().Click(IDC_SUB_PROJECT, Frame().SubMenuView());
    ASSERT_FALSE(systemCaption.picture.Empty()) << "the new project asked for no coordinate system";

    VirtualDisplay x;
    ASSERT_FALSE(x.name.empty()) << "Xvfb did not start (is xvfb installed?)";
    ProgramInWindow program(x, root_ + "/typing", kRunForSeconds);
    ASSERT_TRUE(program.FindWindowWithAFix());
    program.Tap(Centre(mainButton));
    ASSERT_TRUE(program.WaitToShow(mainMenu.picture, mainMenu.rect, "main-menu"));
    program.Tap(mainMenu.Item(ID_MAIN_PROJECT));
    ASSERT_TRUE(program.WaitToShow(barPicture, bar, "project-bar"));
    program.Tap(Centre(projectButton));
    // Its first item: the store items below it are enabled only once fixes have come, as here.
    ASSERT_TRUE(program.WaitToShow(Crop(projectMenu.picture, RECT{0, 0, projectMenu.picture.Width(), 28}),
                                   projectMenu.rect, "project-menu"));
    program.Tap(projectMenu.Item(ID_NEW_PROJECT));
    ASSERT_TRUE(program.WaitToShow(projectCaption.picture, projectCaption.rect, "project-dialog"));

    // The name box: whatever it proposes erased, then "Ryx7" with the "y" taken
    // back from inside and the "7" from the end.
    program.Tap(Centre(name));
    program.Key("End" + Erasing(24));
    program.Type("Ryx7");
    program.Key("Left Left BackSpace End BackSpace");
    program.Type("2");
    program.Tap(Centre(nameOk));
    ASSERT_TRUE(program.WaitToShow(systemCaption.picture, systemCaption.rect, "system-dialog"));

    // The system's name, in the combo box's field (a tap there drops no list).
    program.Tap(POINT{system.left + 20, (system.top + system.bottom) / 2});
    program.Key("End" + Erasing(40));
    program.Type("Site1177");
    program.Key("BackSpace");
    program.Tap(Centre(systemOk));

    ASSERT_TRUE(program.WaitToGo(systemCaption.picture, systemCaption.rect, "system-dialog-stays"));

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
