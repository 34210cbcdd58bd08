// Projects and data files on the program's real frame, driven from the menus
// and the data-file page as a surveyor does: new and open projects, the
// project dialogs' refusals, data files made, chosen and deleted, and what
// survives a restart.
#include "AppTestEnv.h"

#include "datascreens/DataFileNew.h"
#include "datastore/SogLine.h"
#include "datascreens/ProjectDlg.h"
#include "geodesy/screens/ConfigCorSysDlg.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TestDriver.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/MasterFrame.h"
#include "shell/app/SubMenuView.h"
#include "shell/filedlg/FileDlg.h"

#include <filesystem>
#include <tuple>

namespace {
// The folder the program makes for a project named Job1 under its default place; the tests below
// find the project's files in it and its data files in Data beneath it.
const std::wstring kJob = L"\\Application Data\\Job1";

// Each helper asks Frame() or D() afresh and holds no pointer to a view or control, so they still
// work after a test has stopped and started the program.
class ProjectTest : public DrivenAppTest {
protected:
    // A command of the project section's menu, chosen as a person does.
    void Menu(UINT command) { ChooseCommand(D(), Frame(), ID_MAIN_PROJECT, command); }
    CView* Page() { return Frame().MasterFrame()->FindView(kViewNewDataFile); }
    CListCtrl& List() { return *D().Get<CListCtrl>(CDataFileNew::kList, Page()); }
    // Gives the first column in the list's own order, so comparing it with a vector checks the
    // sorting as well as the names.
    std::vector<std::wstring> Rows()
    {
        std::vector<std::wstring> rows;
        for (int i = 0; i < List().GetItemCount(); ++i)
            rows.push_back(List().GetItemText(i, 0));
        return rows;
    }
    // The match is exact, case included, and -1 means that no row has the name. Looking a row up
    // by name keeps the tests free of the list's sort order.
    int Row(const std::wstring& name)
    {
        for (int i = 0; i < List().GetItemCount(); ++i)
            if (List().GetItemText(i, 0) == name)
                return i;
        return -1;
    }
    // Types into the project dialog that is open, so it has to be called from inside that dialog's
    // handler. It presses no button; the caller decides how the dialog ends.
    void FillProject(const std::wstring& name, const std::wstring& op = L"Li", const std::wstring& remark = L"Day one")
    {
        D().SetEditText(CDataFileProjectDlg::kProject, name);
        D().SetEditText(CDataFileProjectDlg::kOperator, op);
        D().SetEditText(CDataFileProjectDlg::kRemark, remark);
    }
    // The coordinate-system editor that follows a created project: a name typed
    // and OK, or Cancel when `systemName` is empty.
    void ExpectCoordSysEditor(const std::wstring& systemName)
    {
        // This only registers the handler; the editor opens later, when the menu command runs. By
        // then this function has returned, which is why systemName is captured by copy.
        D().OnNextDialog(CConfigCorSysDlg::kTemplate, [this, systemName](CDialog& d) {
            if (systemName.empty()) {
                D().Click(IDCANCEL, &d);
                return;
            }
            D().SetEditText(kCoordSysName, systemName, &d);
            D().Click(IDOK, &d);
            // If OK is refused the editor stays open and the menu command waiting on it could not
            // return. Recording a failure and ending the dialog lets the test carry on and report.
            if (!d.HasEnded()) {
                ADD_FAILURE() << "the editor did not take the name";
                d.EndDialog(IDCANCEL);
            }
        });
    }
    // A new project by the menu; the coordinate-system editor follows a project that was made.
    void NewProject(const std::wstring& name, const std::wstring& systemName = L"", bool made = true)
    {
        // Capturing name by reference is fine here, because the dialog opens and closes inside the
        // Menu call below, before this function returns.
        D().OnNextDialog(CDataFileProjectDlg::kTemplate, [&](CDialog&) {
            FillProject(name);
            D().Click(IDOK);
        });
        // With made false no editor is announced, so a create that is meant to fail leaves no
        // unused handler behind for a later dialog.
        if (made)
            ExpectCoordSysEditor(systemName);
        Menu(ID_NEW_PROJECT);
    }
    // The name field of the coordinate-system editor, typed into by ExpectCoordSysEditor.
    static constexpr int kCoordSysName = 1323;
    // True for folders as well as files, since both have attributes.
    bool Exists(const std::wstring& devicePath) { return GetFileAttributesW(devicePath) != INVALID_FILE_ATTRIBUTES; }
};

// The steps build on each other: Job1 and Line1.sog made before the restart are what must be found
// open after it, and Line1.sog is then the file that is deleted.
TEST_F(ProjectTest, JourneyFromAFreshRootThroughARestart)
{
    // Taken before Job1 exists and compared again after the editor's OK, to show that the new
    // system is not written into the project that was open before.
    const std::string systemBefore = ReadDeviceFile(L"\\Application Data\\PLProject\\PLProject.par");
    // The blanks around the name are deliberate: the paths checked next hold plain Job1, so the
    // dialog has to trim what was typed.
    NewProject(L" Job1 ", L"Site117");
    EXPECT_EQ(Frame().m_project.info.strFullPathName, kJob + L"\\Job1.plp");
    // The edited system is the program's and the project's.
    EXPECT_EQ(Frame().m_coordSys.CorSysName, L"Site117");
    EXPECT_NE(ReadDeviceFile(kJob + L"\\Job1.par").find("Site117"), std::string::npos);
    EXPECT_NE(ReadDeviceFile(kJob + L"\\Job1.log").find("Set Convert Coordinate System Parameter"), std::string::npos);
    EXPECT_EQ(ReadDeviceFile(L"\\Application Data\\PLProject\\PLProject.par"), systemBefore);
    EXPECT_EQ(Frame().m_project.info.strOperate, L"Li");
    // Creating a project also makes a first data file named after it, in the Data folder, with a
    // .vrn file beside it.
    for (const wchar_t* file : {L"\\Job1.plp", L"\\Job1.par", L"\\Job1.log", L"\\Data\\Job1.sog", L"\\Data\\Job1.vrn"})
        EXPECT_TRUE(Exists(kJob + file)) << std::wstring(file);
    EXPECT_NE(ReadDeviceFile(kJob + L"\\Job1.log").find("Create Project<\\Application Data\\Job1\\Job1> Successful"),
              std::string::npos);
    // Checked while the program is still running, so the new project has to be recorded at once
    // and not just on a normal exit.
    EXPECT_NE(ReadDeviceFile(L"\\Application Data\\PelagorSystem").find("Job1.plp"), std::string::npos);
    // The data-file page comes up with the new project's file as the current one.
    EXPECT_EQ(Frame().MasterFrame()->CurrentViewId(), kViewNewDataFile);
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"Job1.sog"});
    EXPECT_EQ(D().Text(CDataFileNew::kCurrentFile, Page()), kJob + L"\\Data\\Job1.sog");

    // A second data file from the page.
    D().OnNextDialog(CDataFileNewDataFileNameDlg::kTemplate, [&](CDialog&) {
        // Typed without an extension; the list below shows Line1.sog, so the program adds .sog
        // itself.
        D().SetEditText(CDataFileNewDataFileNameDlg::kName, L"Line1");
        D().Click(IDOK);
    });
    // The answer is queued before the click because the box opens and has to be answered while
    // Click is still running.
    D().Boxes().Answer(IDOK);
    D().Click(CDataFileNew::kNew, Page());
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(181));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Job1.sog", L"Line1.sog"}));
    // Making a data file also makes it the current one, both on the page and, as the next check
    // shows, in the project file on disk.
    EXPECT_EQ(D().Text(CDataFileNew::kCurrentFile, Page()), kJob + L"\\Data\\Line1.sog");
    EXPECT_NE(ReadDeviceFile(kJob + L"\\Job1.plp").find("[ProjectInfo.strDataFileName]Line1.sog\r\n"), std::string::npos);

    // Filled inside the handler and checked after Menu returns, since the dialog and its text
    // field are gone by then.
    std::wstring info;
    D().OnNextDialog(CDataFileProjectInfoDlg::kTemplate, [&](CDialog& d) {
        info = D().Text(CDataFileProjectInfoDlg::kText, &d);
        D().Click(IDOK);
    });
    Menu(ID_PROJECT_INFO);
    // The labels depend on the language, so the search starts at the colon. The line end after the
    // value makes sure that nothing follows it: a longer path beginning the same way would not
    // match.
    EXPECT_NE(info.find(L":" + kJob + L"\\Job1.plp\r\n"), std::wstring::npos) << info;
    EXPECT_NE(info.find(L":Li\r\n"), std::wstring::npos);
    EXPECT_NE(info.find(L":Line1.sog\r\n\r\n"), std::wstring::npos);

    // After a restart the project and its data file are open again.
    driver_.reset();
    // The old driver is released before the program stops and a new one is made once it has
    // started, so no driver spans two runs.
    Stop();
    Start();
    driver_ = std::make_unique<UiTestDriver>();
    EXPECT_EQ(Frame().m_project.info.strFullPathName, kJob + L"\\Job1.plp");
    EXPECT_EQ(Frame().m_dataFile.FilePath(), kJob + L"\\Data\\Line1.sog");
    EXPECT_EQ(Frame().m_coordSys.CorSysName, L"Site117");

    // Choose the first file again, then delete the second.
    Menu(ID_DATA_FILE);
    ASSERT_EQ(Frame().MasterFrame()->CurrentViewId(), kViewNewDataFile);
    D().SelectListRow(CDataFileNew::kList, Row(L"Job1.sog"), Page());
    D().Boxes().Answer(IDOK);
    D().Click(CDataFileNew::kSetCurrent, Page());
    // The choice has to reach three places: the project's record in memory, the open data file,
    // and the project file on disk.
    EXPECT_EQ(Frame().m_project.info.strDataFileName, L"Job1.sog");
    EXPECT_EQ(Frame().m_dataFile.FilePath(), kJob + L"\\Data\\Job1.sog");
    EXPECT_NE(ReadDeviceFile(kJob + L"\\Job1.plp").find("[ProjectInfo.strDataFileName]Job1.sog\r\n"), std::string::npos);
    // The second file can be deleted because Job1.sog has just been made the current one; the
    // current file itself is refused, as a later test shows.
    D().SelectListRow(CDataFileNew::kList, Row(L"Line1.sog"), Page());
    D().Boxes().Answer(IDOK);
    D().Click(CDataFileNew::kDelete, Page());
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(601) + L"Line1.sog?");
    EXPECT_FALSE(Exists(kJob + L"\\Data\\Line1.sog"));
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"Job1.sog"});

    // Open the first project again through the file dialog.
    D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& d) {
        auto& files = static_cast<CFileDlg&>(d);
        // The tree has to hold the whole path and select it, because OK takes the selected entry.
        EXPECT_TRUE(files.Tree().ExpandToPath(L"\\Application Data\\PLProject\\PLProject.plp"));
        D().Click(IDOK);
    });
    D().OnNextDialog(CDataFileProjectDlg::kTemplate, [&](CDialog& d) {
        // The dialog shows the path without the leading backslash that was used to find it in the
        // tree.
        EXPECT_EQ(D().Text(CDataFileProjectDlg::kProject, &d), L"Application Data\\PLProject\\PLProject.plp");
        // When opening, the same dialog only shows the project: name and operator are locked and
        // the choice of place is hidden.
        EXPECT_FALSE(D().Enabled(CDataFileProjectDlg::kProject, &d));
        EXPECT_FALSE(D().Enabled(CDataFileProjectDlg::kOperator, &d));
        EXPECT_FALSE(D().Visible(CDataFileProjectDlg::kPlace, &d));
        D().Click(IDOK);
    });
    Menu(ID_OPEN_PROJECT);
    EXPECT_EQ(Frame().m_project.strName, L"PLProject");
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"PLProject.sog"});
    EXPECT_NE(ReadDeviceFile(L"\\Application Data\\PLProject\\PLProject.log").find("Open Project <"), std::string::npos);
}

// Each entry is tried with OK, has to leave the dialog open, and is then cancelled. The open
// project is checked after each case and the folders on the device at the end.
TEST_F(ProjectTest, ProjectDialogRefusesBadEntriesAndCreatesNothing)
{
    // Job1 has to exist for the "job1" case, which also shows that names differing only in case
    // count as the same project.
    NewProject(L"Job1");
    const auto before = Frame().m_project.info.strFullPathName;
    const struct {
        std::wstring name;
        const wchar_t* op;
        UINT message;  // 0: no box at all
        // Control that must hold the focus after the refusal; 0 means that it is not checked.
        int focus;
    } cases[] = {
        {L"", L"Li", 0, 0},
        {L"   ", L"Li", 0, 0},
        {L"a\\b", L"Li", 641, CDataFileProjectDlg::kProject},
        {L"a,b", L"Li", 641, CDataFileProjectDlg::kProject},
        {L"..", L"Li", 641, CDataFileProjectDlg::kProject},
        {L"x.", L"Li", 641, CDataFileProjectDlg::kProject},
        {L"c:d", L"Li", 641, CDataFileProjectDlg::kProject},
        {L"job1", L"Li", 642, CDataFileProjectDlg::kProject},
        {L"Job2", L"Li,Wang", 643, CDataFileProjectDlg::kOperator},
        {std::wstring(130, L'n'), L"Li", 645, CDataFileProjectDlg::kProject},
    };
    for (const auto& c : cases) {
        // The box list keeps growing through the test, so a case is judged by the difference: with
        // 2 boxes before it, a refusal with a message must leave 3 and a silent one 2.
        const size_t boxes = D().Boxes().Boxes().size();
        if (c.message)
            D().Boxes().Answer(IDOK);
        D().OnNextDialog(CDataFileProjectDlg::kTemplate, [&](CDialog& d) {
            FillProject(c.name, c.op);
            D().Click(IDOK);
            // The dialog must still be open after OK. Names are cut to ten characters in failure
            // messages because one of them is 130 characters long.
            EXPECT_FALSE(d.HasEnded()) << c.name.substr(0, 10);
            if (c.focus) {
                EXPECT_TRUE(D().HasFocus(c.focus, &d)) << c.name.substr(0, 10);
            }
            // Closes the refused dialog so that the menu command can return.
            D().Click(IDCANCEL);
        });
        Menu(ID_NEW_PROJECT);
        const auto shown = D().Boxes().Boxes();
        // This stops the test on a mismatch, because shown.back() below would otherwise be a box
        // from an earlier case.
        ASSERT_EQ(shown.size(), boxes + (c.message ? 1 : 0)) << c.name.substr(0, 10);
        // Text 642 has a place for the name and is filled with what was typed, job1, not with the
        // existing folder's spelling, Job1.
        if (c.message == 642) {
            EXPECT_EQ(shown.back().text, FormatW(LoadStringW(642).c_str(), L"job1"));
        } else if (c.message) {
            EXPECT_EQ(shown.back().text, LoadStringW(c.message)) << c.name.substr(0, 10);
        }
        EXPECT_EQ(Frame().m_project.info.strFullPathName, before) << c.name.substr(0, 10);
    }
    // Job2 was a good name refused for its operator, so this shows that the folder is not made
    // before all the fields have been checked.
    EXPECT_FALSE(Exists(L"\\Application Data\\Job2"));
    std::vector<std::wstring> folders;
    // Plain files in the same place are skipped; the two folders left are the project the program
    // starts with and the Job1 made above.
    for (const FileEntry& e : FindFiles(L"\\Application Data", L"*"))
        if (e.attributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(e.name);
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"Job1", L"PLProject"}));
}

TEST_F(ProjectTest, NameDialogRefusesBadEntriesAndChangesNothing)
{
    Menu(ID_DATA_FILE);
    const std::wstring data = L"\\Application Data\\PLProject\\Data";
    const struct {
        std::wstring name;
        UINT message;
        // Stands for the kind of box and is never compared with the caption itself, which is
        // loaded from the resources.
        const wchar_t* caption;
    } cases[] = {
        {L"", 179, L"Error"},          {L"  ", 179, L"Error"},     {L"a\\b", 641, L"Warning"},
        {L"..\\x", 641, L"Warning"},   {L"a,b", 641, L"Warning"},  {L"x*", 641, L"Warning"},
        {L"...", 641, L"Warning"},     {L"x.", 641, L"Warning"},   {std::wstring(250, L'n'), 645, L"Warning"},
        {L"plproject", 603, L"Warning"},
    };
    // Counts every file in the folder, so a leftover that the page's list does not show is noticed
    // too.
    const auto filesBefore = FindFiles(data, L"*").size();
    for (const auto& c : cases) {
        D().Boxes().Answer(IDOK);
        D().OnNextDialog(CDataFileNewDataFileNameDlg::kTemplate, [&](CDialog& d) {
            D().SetEditText(CDataFileNewDataFileNameDlg::kName, c.name);
            D().Click(IDOK);
            EXPECT_FALSE(d.HasEnded());
            EXPECT_TRUE(D().HasFocus(CDataFileNewDataFileNameDlg::kName, &d));
            D().Click(IDCANCEL);
        });
        D().Click(CDataFileNew::kNew, Page());
        const auto box = D().Boxes().Boxes().back();
        // Searched for and not compared whole, because the box for 603 holds the file name as well
        // as the loaded text.
        EXPECT_NE(box.text.find(LoadStringW(c.message)), std::wstring::npos) << c.name.substr(0, 10);
        if (c.message == 603) {
            // rfind from position 0 can match only at the very start, so the text must begin with
            // the typed name plus .sog, in the spelling typed and not that of the existing
            // PLProject.sog.
            EXPECT_EQ(box.text.rfind(L"plproject.sog", 0), 0u) << "names the file";
        }
        // Text 180 is the caption of an error. For a row with 179 both sides must be true; for a
        // "Warning" row both must be false, so it is enough that the caption is a different one.
        EXPECT_EQ(LoadStringW(180) == box.caption, std::wstring(c.caption) == L"Error");
        EXPECT_EQ(Rows(), std::vector<std::wstring>{L"PLProject.sog"});
        EXPECT_EQ(FindFiles(data, L"*").size(), filesBefore);
        EXPECT_EQ(Frame().m_project.info.strDataFileName, L"PLProject.sog");
    }
}

// The answers are matched to the boxes by order alone, so the test first fixes the order of the
// rows and then selects them all.
TEST_F(ProjectTest, TheCurrentFileIsNotDeletedAndEverySelectedFileIsAsked)
{
    Menu(ID_DATA_FILE);
    for (const wchar_t* name : {L"A1", L"B2"}) {
        ASSERT_TRUE(Frame().NewDataFile(std::wstring(name) + L".sog"));
    }
    // Opening the file through the frame skips the page's own steps, so the name in the project's
    // record is set by hand on the next line to agree with it.
    ASSERT_TRUE(Frame().OpenDataFile(L"PLProject.sog"));
    Frame().m_project.info.strDataFileName = L"PLProject.sog";
    // The page lists the oldest first: distinct creation times fix the order in which
    // the files are asked, however fast the files were made.
    const std::wstring data = L"\\Application Data\\PLProject\\Data\\";
    // The constant is in milliseconds and the helper takes seconds, hence the division. The three
    // files end up ten seconds apart: PLProject 30 before the epoch, A1 20 and B2 10.
    SetCreationTimeForTest(data + L"PLProject.sog", kAppTestEpochMs / 1000 - 30);
    SetCreationTimeForTest(data + L"A1.sog", kAppTestEpochMs / 1000 - 20);
    SetCreationTimeForTest(data + L"B2.sog", kAppTestEpochMs / 1000 - 10);
    // Code 4 makes the page read the folder again, so that it shows the files made behind it and
    // their new times.
    Page()->SendMessage(0x729, 0, 4);
    ASSERT_EQ(List().GetItemCount(), 3);
    ASSERT_EQ(Rows(), (std::vector<std::wstring>{L"PLProject.sog", L"A1.sog", L"B2.sog"}));
    // An index of -1 applies the state to every row of a list control.
    List().SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    // The current file is refused; the other two are each asked; the first is kept.
    D().Boxes().Answer(IDOK).Answer(IDCANCEL).Answer(IDOK);
    D().Click(CDataFileNew::kDelete, Page());
    const auto boxes = D().Boxes().Boxes();
    ASSERT_GE(boxes.size(), 3u);
    std::vector<std::wstring> texts;
    // Takes the last three boxes only: with 5 recorded these are indexes 2, 3 and 4.
    for (size_t i = boxes.size() - 3; i < boxes.size(); ++i)
        texts.push_back(boxes[i].text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), LoadStringW(644)), texts.end());
    // A1 was answered with Cancel and stays, B2 with OK and is gone: a refusal for one file does
    // not end the run through the others.
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"PLProject.sog", L"A1.sog"}));
    EXPECT_TRUE(Exists(L"\\Application Data\\PLProject\\Data\\PLProject.sog"));
}

TEST_F(ProjectTest, AProjectFileThatCannotBeReadLeavesTheOpenProject)
{
    // The file exists and is not empty but holds none of the expected keys, so it fails when read
    // and not when looked for.
    WriteDeviceFile(L"\\Application Data\\Broken\\Broken.plp", "no keys here\r\n");
    D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& d) {
        EXPECT_TRUE(static_cast<CFileDlg&>(d).Tree().ExpandToPath(L"\\Application Data\\Broken\\Broken.plp"));
        D().Click(IDOK);
    });
    D().Boxes().Answer(IDOK);
    Menu(ID_OPEN_PROJECT);
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(587));
    EXPECT_EQ(Frame().m_project.strName, L"PLProject");
}

// A project file as other programs leave it (no line end after its last row, a
// byte-order mark, CR line ends) is read as it stands: the project opens on the
// data file it names, nothing is "repaired" and the file is left as it is.
TEST_F(ProjectTest, AProjectFileOthersWroteIsReadAsItStands)
{
    const std::wstring folder = L"\\Application Data\\PLProject";
    const std::wstring plp = folder + L"\\PLProject.plp";
    std::string records;
    FeatureAttributes a;
    // Each record gets its own id and name and a slightly different position: 30.500001 for the
    // first and 30.500701 for the last.
    for (int id = 1; id <= 701; ++id) {
        a.id = id;
        a.name = L"P" + std::to_wstring(id);
        records += WideToMb(FormatSogLine(a, 0, ReceivedFix(30.5 + id * 1e-6, 114.3, 25.0)));
    }
    // The text ends right after Day2.sog with no line end; this is the first of the three
    // variants, and the other two are built from it.
    const std::string keys = "[ProjectInfo.strFullPathName]\\Application Data\\PLProject\\PLProject.plp\r\n"
                             "[ProjectInfo.strCreateDateTime]2026-12-12 9:5:7\r\n[ProjectInfo.strOperate]Li\r\n"
                             "[ProjectInfo.strRemark]Day two\r\n[ProjectInfo.strDataFileName]Day2.sog";
    std::string cr = keys + "\r";
    // Drops the line feed of each pair, so "a\r\nb" becomes "a\rb". Each round removes one
    // character and one pair, so the loop ends when no pair is left.
    for (size_t at; (at = cr.find("\r\n")) != std::string::npos;)
        cr.erase(at + 1, 1);
    for (const std::string& file : {keys, "\xEF\xBB\xBF" + keys + "\r\n", cr}) {
        // The last twelve characters include the file's ending, which tells the variants apart
        // when one fails.
        SCOPED_TRACE(file.substr(file.size() - 12));
        driver_.reset();
        Stop();
        // Both files are written while the program is stopped, so Start reads them, and they are
        // rewritten for each variant so that none inherits what the last run left.
        WriteDeviceFile(plp, file);
        WriteDeviceFile(folder + L"\\Data\\Day2.sog", records);
        Start();
        driver_ = std::make_unique<UiTestDriver>();
        EXPECT_EQ(Frame().m_project.info.strDataFileName, L"Day2.sog");
        // Finding every record shows that the name on the unfinished last row was read whole and
        // the right file opened.
        EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 701);
        EXPECT_EQ(ReadDeviceFile(plp), file) << "nothing was repaired";
        // No copy may be set aside under this name either.
        EXPECT_FALSE(Exists(plp + L".damaged"));
    }
}

TEST_F(ProjectTest, ANewProjectOnTheStorageCardWithAPickedDate)
{
    // Made before the dialog opens, because the card is offered as a place when it is there: the
    // list then holds the default place at 0 and the card at 1.
    ASSERT_TRUE(CreateDirectoryW(L"\\Storage Card"));
    D().OnNextDialog(CDataFileProjectDlg::kTemplate, [&](CDialog& d) {
        auto* place = D().Get<CComboBox>(CDataFileProjectDlg::kPlace, &d);
        ASSERT_EQ(place->GetCount(), 2);
        EXPECT_EQ(place->GetLBText(1), L"\\Storage Card");
        EXPECT_EQ(place->GetCurSel(), 0);
        D().SelectCombo(CDataFileProjectDlg::kPlace, 1);
        FillProject(L"Job1");
        // Eight days back from the opening day.
        D().Tap(D().Find(CDataFileProjectDlg::kDate, &d));
        // Each Down key goes back one day, so eight of them turn 12 December into 4 December, the
        // date checked below.
        for (int i = 0; i < 8; ++i)
            D().Key(VK_DOWN);
        D().Click(IDOK);
    });
    // An empty name makes the handler press Cancel in the editor. It has to be registered before
    // the menu command, which runs both dialogs.
    ExpectCoordSysEditor(L"");
    Menu(ID_NEW_PROJECT);
    const ProjectInfo& info = Frame().m_project.info;
    // Cancel in the editor keeps the system the project was made with and still shows its files.
    EXPECT_EQ(Frame().MasterFrame()->CurrentViewId(), kViewNewDataFile);
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"Job1.sog"});
    EXPECT_EQ(ReadDeviceFile(L"\\Storage Card\\Job1\\Job1.par").find("Site117"), std::string::npos);
    EXPECT_EQ(info.strFullPathName, L"\\Storage Card\\Job1\\Job1.plp");
    // Tying the three fields compares the date in one check and prints all of it on failure. Only
    // the day was picked; the hour and minute are checked apart.
    EXPECT_EQ(std::tie(info.nYear, info.nMonth, info.nDay), std::make_tuple(2025, 12, 4));
    EXPECT_EQ(std::tie(info.nHour, info.nMinute), std::make_tuple(8, 40)) << "the time of the dialog's opening";
    // The chosen place becomes the default for later projects, both in memory and in the new
    // project's own Config folder.
    EXPECT_EQ(Frame().m_params.m_PublicPar.strProjectPath, L"\\Storage Card");
    EXPECT_NE(ReadDeviceFile(L"\\Storage Card\\Job1\\Config\\PublicPar").find("[PublicPar.strProjectPath]\\Storage Card\r\n"),
              std::string::npos);
    // The next new project starts on the card.
    D().OnNextDialog(CDataFileProjectDlg::kTemplate, [&](CDialog& d) {
        EXPECT_EQ(D().Get<CComboBox>(CDataFileProjectDlg::kPlace, &d)->GetCurSel(), 1);
        D().Click(IDCANCEL);
    });
    Menu(ID_NEW_PROJECT);
}

// The page still lists a file that is gone. Choosing it has to fail with a message and leave the
// open file and the project's record as they were.
TEST_F(ProjectTest, AFileThatCannotBeOpenedLeavesTheCurrentOne)
{
    ASSERT_TRUE(Frame().NewDataFile(L"Gone.sog"));
    ASSERT_TRUE(Frame().OpenDataFile(L"PLProject.sog"));
    Frame().m_project.info.strDataFileName = L"PLProject.sog";
    Menu(ID_DATA_FILE);
    // Makes the page list Gone.sog before the file is deleted; without the row there would be
    // nothing to double-tap.
    Page()->SendMessage(0x729, 0, 4);
    // The file goes away behind the page's back.
    ASSERT_TRUE(DeleteFileW(L"\\Application Data\\PLProject\\Data\\Gone.sog"));
    D().Boxes().Answer(IDOK).Answer(IDOK);
    D().DoubleTapListRow(CDataFileNew::kList, Row(L"Gone.sog"), Page());
    const auto boxes = D().Boxes().Boxes();
    // The message is put together from two loaded texts around the file name and ends in an
    // exclamation mark.
    EXPECT_EQ(boxes.back().text, LoadStringW(519) + L"Gone.sog" + LoadStringW(202) + L"!");
    EXPECT_EQ(Frame().m_project.info.strDataFileName, L"PLProject.sog");
    EXPECT_EQ(Frame().m_dataFile.FilePath(), L"Application Data\\PLProject\\Data\\PLProject.sog");
    // Shown rooted, as a new project's is.
    EXPECT_EQ(D().Text(CDataFileNew::kCurrentFile, Page()), L"\\Application Data\\PLProject\\Data\\PLProject.sog");
    // Refresh codes other than 4 leave the page as it is.
    const auto rows = Rows();
    Page()->SendMessage(0x729, 0, 1);
    Page()->SendMessage(0x729, 0, 2);
    EXPECT_EQ(Rows(), rows);
}

TEST_F(ProjectTest, ACreateThatFailsIsReportedAndTheOpenProjectStays)
{
    // A file where the project's folder would go.
    WriteDeviceFile(kJob, "not a folder");
    D().Boxes().Answer(IDOK);
    // The last argument says that no project will come of it, so no coordinate-system editor is
    // expected.
    NewProject(L"Job1", L"", false);
    EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(526));
    EXPECT_EQ(D().Boxes().Boxes().back().caption, LoadStringW(180));
    EXPECT_EQ(Frame().m_project.strName, L"PLProject");
    EXPECT_EQ(Frame().m_dataFile.FilePath(), L"Application Data\\PLProject\\Data\\PLProject.sog");
    // The file in the way must be neither replaced nor removed by the attempt.
    EXPECT_EQ(ReadDeviceFile(kJob), "not a folder");
}

TEST_F(ProjectTest, ProjectInfoCountsTheElementsOfTheOpenDataFile)
{
    CDataFileStore& store = Frame().m_dataFile;
    const SolutionRecord fix = ReceivedFix(30.5, 114.3, 25.0);
    for (int i = 0; i < 12; ++i) {
        FeatureAttributes a;
        a.name = L"P" + std::to_wstring(i);
        ASSERT_TRUE(store.CreateFeature(a, nullptr));
        // Emptied in each round so that an element is stored with its own single fix and not with
        // those of the elements before it.
        store.epochBuffer.Clear();
        ASSERT_TRUE(store.epochBuffer.AddEpoch(fix, false));
        ASSERT_TRUE(store.AppendCurrentFeature(true));
        store.EndCurrentFeature();
    }
    // Read back from the file, as after a restart.
    ASSERT_TRUE(Frame().OpenDataFile(L"PLProject.sog"));
    std::wstring info;
    D().OnNextDialog(CDataFileProjectInfoDlg::kTemplate, [&](CDialog& d) {
        info = D().Text(CDataFileProjectInfoDlg::kText, &d);
        D().Click(IDOK);
    });
    Menu(ID_PROJECT_INFO);
    EXPECT_NE(info.find(LoadStringW(543) + L":12\r\n"), std::wstring::npos) << info;
    // The label has to come at the very start of the text, since rfind from 0 tries no other
    // position.
    EXPECT_EQ(info.rfind(LoadStringW(538) + L":", 0), 0u);
    // Date and time are written without leading zeros, so 8:40:00 appears as 8:40:0. The blank
    // line in front separates this part from the one above.
    EXPECT_NE(info.find(L"\r\n\r\n" + LoadStringW(539) + L":2025-12-12 8:40:0\r\n"), std::wstring::npos) << info;
}

TEST_F(ProjectTest, ScreensInBothLanguages)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        // Restarts the program in the language and gives the ending that keeps the pictures of the
        // two languages apart.
        const std::string suffix = RestartIn(lang);
        const RECT content{0, 143, 477, 587};
        // The device's files outlive the restart, so Job1 is made in the first round and only
        // found in the second.
        if (!Exists(kJob))
            NewProject(L"Job1");
        ChooseSection(D(), Frame(), ID_MAIN_PROJECT);
        // The file system's own creation time would change the picture every day.
        SetCreationTimeForTest(kJob + L"\\Data\\Job1.sog", 1292805965);  // 2010-12-20 08:46:05 here
        // The page has to read the folder again to show the time just set, and the pump lets it
        // redraw before the picture is compared.
        Page()->SendMessage(0x729, 0, 4);
        D().Pump();
        EXPECT_TRUE(MatchesGolden("data_file_page" + suffix, RECT{0, 50, 480, 588}));
        const auto shot = [&](UINT templateId, const std::string& name, std::function<void(CDialog&)> fill) {
            // This only registers the handler; the picture is taken when the next command opens
            // the dialog. fill and name are copied because they are gone once shot returns, while
            // suffix and content last for the whole round.
            D().OnNextDialog(templateId, [&, fill, name](CDialog& d) {
                if (fill)
                    fill(d);
                D().Pump();
                EXPECT_TRUE(MatchesGolden(name + suffix, content));
                D().Click(IDCANCEL, &d);
            });
        };
        // The dialog is filled for the picture and then cancelled, so Job2 is never made and the
        // second language starts from the same files.
        shot(CDataFileProjectDlg::kTemplate, "project_new", [&](CDialog&) { FillProject(L"Job2"); });
        Menu(ID_NEW_PROJECT);
        shot(CDataFileNewDataFileNameDlg::kTemplate, "data_file_name", [&](CDialog&) {
            D().SetEditText(CDataFileNewDataFileNameDlg::kName, L"Line2");
        });
        D().Click(CDataFileNew::kNew, Page());
        D().OnNextDialog(CDataFileProjectInfoDlg::kTemplate, [&](CDialog& d) {
            D().Pump();
            EXPECT_TRUE(MatchesGolden("project_info" + suffix, content));
            D().Click(IDOK, &d);
        });
        Menu(ID_PROJECT_INFO);
        // Opening runs two dialogs in turn, so both handlers are registered before the menu
        // command: this one picks the file, and the next photographs the project dialog and
        // cancels it.
        D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& d) {
            static_cast<CFileDlg&>(d).Tree().ExpandToPath(kJob + L"\\Job1.plp");
            D().Click(IDOK);
        });
        shot(CDataFileProjectDlg::kTemplate, "project_show", nullptr);
        Menu(ID_OPEN_PROJECT);
        Frame().MasterFrame()->SwitchView(kViewDataFileManage);
        D().Pump();
        EXPECT_TRUE(MatchesGolden("data_file_manage" + suffix, RECT{0, 50, 480, 588}));
    }
}

} // namespace
