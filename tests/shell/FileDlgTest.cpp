// The program's open/save dialog, driven as a person uses it: the folder tree
// of the device, its patterns, the two modes and what each answers.
#include "GoldenScreen.h"

#include "platform/base/DeviceFs.h"
#include "platform/base/Resources.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Window.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestDriver.h"
#include "resources/BuiltInResources.h"
#include "shell/filedlg/FileDlg.h"
#include "shell/filedlg/ShellFileInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Builds a small device tree for each test, then opens dialogs through Run and works them with the
// driver. The driver lives for the whole test, so the message boxes it records add up over several
// dialogs.
class FileDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/pelagor-filedlg-XXXXXX";
        root_ = mkdtemp(pattern);
        ASSERT_TRUE(SetDeviceRoot(root_));
        // Real time stays out of the tests. The setting is global, so TearDown has to put the real
        // clock back.
        PlatformClock::UseManualClock(1765500000000LL);
        RegisterBuiltInResources();
        // Several tests compare English texts such as "Save" and "Warning", and another test
        // switches the language, so it is set anew each time.
        ASSERT_EQ(UseResourceLanguageForTest(LANG_ID_ENGLISH, PELAGOR_ENGLISH_MUI), "");
        // The screen is shared by all tests; clearing it keeps an earlier test's drawing out of
        // the pictures.
        ScreenSurface()->Fill(0);
        // Folders are made out of name order, and the file names include an upper-case extension
        // and one without a dot, so the expected lists show the dialog's own sorting and matching.
        for (const char* folder : {"Work/b", "Work/A", "Work/c", "Work/A/inner"})
            std::filesystem::create_directories(root_ + "/" + folder);
        for (const char* file : {"Work/x.DXF", "Work/y.shp", "Work/z.txt", "Work/olddxf", "Work/A/m.dxf"})
            Put(file);
    }
    void TearDown() override
    {
        // Both switches are global, and a test that stops at a failed ASSERT never reaches its own
        // reset.
        SetShellImageListFailsForTest(false);
        SetShellIconFailsForTest(L"");
        PumpUntilIdle();
        // Windows left by a failed test would otherwise stay on the screen for the next one.
        // Waiting messages are handled first, while their windows exist, and the second pump takes
        // those the destruction leaves behind.
        for (HWND h : TopLevelWindows())
            ::DestroyWindow(h);
        PumpUntilIdle();
        PlatformClock::UseRealClock();
        std::filesystem::remove_all(root_);
    }
    void Put(const std::string& relative) { std::ofstream(root_ + "/" + relative) << "x"; }

    // Runs a dialog set up by `configure`; `act` drives it once shown.
    INT_PTR Run(CFileDlg& dlg, std::function<void(CFileDlg&)> act)
    {
        // The handler must be in place before DoModal, which returns only once the dialog has
        // ended. It runs inside that call, so using act by reference is fine, and the cancel after
        // act ends a dialog the test left open, without which Run would hang.
        driver.OnNextDialog(CFileDlg::kTemplate, [&](CDialog& d) {
            act(static_cast<CFileDlg&>(d));
            if (!d.HasEnded())
                d.EndDialog(IDCANCEL);
        });
        return dlg.DoModal();
    }
    HTREEITEM Child(CDirTreeCtrl& tree, HTREEITEM parent, const std::wstring& text)
    {
        // Looks at direct children only and compares the text exactly, case included; 0 means no
        // such child.
        for (HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h))
            if (tree.GetItemText(h) == text)
                return h;
        return 0;
    }
    std::vector<std::wstring> Children(CDirTreeCtrl& tree, HTREEITEM parent)
    {
        std::vector<std::wstring> texts;
        for (HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h))
            texts.push_back(tree.GetItemText(h));
        return texts;
    }
    // Taps the expand button of an item.
    void TapButton(CDirTreeCtrl& tree, HTREEITEM item)
    {
        // Scrolling moves the button, so the item is brought into view and the messages are
        // handled before its rectangle is read.
        tree.EnsureVisible(item);
        driver.Pump();
        const RECT b = tree.GetButtonRect(item);
        driver.TapClient(&tree, POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    }
    // Opens \Work by its button and returns its item.
    HTREEITEM OpenWork(CDirTreeCtrl& tree)
    {
        const HTREEITEM work = Child(tree, tree.GetRootItem(), L"Work");
        EXPECT_NE(work, 0u);
        TapButton(tree, work);
        return work;
    }

    std::string root_;
    UiTestDriver driver;
};

TEST_F(FileDlgTest, FoldersFirstThenMatchingFilesEachInNameOrder)
{
    CFileDlg dlg;
    dlg.AddFilter(L"*.dxf");
    dlg.AddFilter(L"*.shp");
    dlg.SetShowAllFiles(true);
    // Filled while the dialog is open and compared after Run, when the tree and its items are
    // gone.
    std::vector<std::wstring> listed, types, afterAll;
    Run(dlg, [&](CFileDlg& d) {
        CDirTreeCtrl& tree = d.Tree();
        EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), L"") << "the device root shows only its icon";
        const HTREEITEM work = OpenWork(tree);
        listed = Children(tree, work);
        auto* type = driver.Get<CComboBox>(CFileDlg::kType);
        for (int i = 0; i < type->GetCount(); ++i)
            types.push_back(type->GetLBText(i));
        EXPECT_EQ(type->GetCurSel(), 0);
        // A folder not yet opened has one empty placeholder child.
        EXPECT_EQ(Children(tree, Child(tree, work, L"b")), std::vector<std::wstring>{L""});
        EXPECT_FALSE(driver.Enabled(CFileDlg::kName)) << "open mode only shows the chosen name";
        EXPECT_EQ(driver.Text(IDOK), L"Open");
    });
    // "olddxf" ends in "dxf": the last three characters decide.
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"A", L"b", L"c", L"olddxf", L"x.DXF", L"y.shp"}));
    // The caller's patterns share one entry in the order they were added, and the entry for all
    // files comes after it.
    EXPECT_EQ(types, (std::vector<std::wstring>{L"Data Files(*.dxf;*.shp)", L"All Files(*.*)"}));
}

TEST_F(FileDlgTest, AllFilesRelistsTheWayToTheSelectionAndKeepsIt)
{
    CFileDlg dlg;
    dlg.AddFilter(L"*.shp");
    dlg.SetShowAllFiles(true);
    Run(dlg, [&](CFileDlg& d) {
        CDirTreeCtrl& tree = d.Tree();
        const HTREEITEM work = OpenWork(tree);
        driver.SelectTreeItem(CFileDlg::kTree, Child(tree, work, L"y.shp"));
        EXPECT_EQ(driver.Text(CFileDlg::kName), L"y.shp");
        driver.SelectCombo(CFileDlg::kType, 1);
        // Changing the type lists the folders afresh, so Work is looked up again and the handle
        // from before is not reused.
        const HTREEITEM relisted = Child(tree, tree.GetRootItem(), L"Work");
        EXPECT_EQ(Children(tree, relisted),
                  (std::vector<std::wstring>{L"A", L"b", L"c", L"olddxf", L"x.DXF", L"y.shp", L"z.txt"}));
        EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), L"y.shp");
        EXPECT_EQ(tree.GetFullPath(tree.GetSelectedItem()), L"\\Work\\y.shp");
        // Back to the caller's patterns.
        driver.SelectCombo(CFileDlg::kType, 0);
        // Only *.shp was added, so the other files disappear again, while folders stay whatever
        // the pattern.
        EXPECT_EQ(Children(tree, Child(tree, tree.GetRootItem(), L"Work")),
                  (std::vector<std::wstring>{L"A", L"b", L"c", L"y.shp"}));
    });
}

TEST_F(FileDlgTest, ClosingAndOpeningAFolderReadsItAgain)
{
    CFileDlg dlg;
    dlg.AddFilter(L"*.*");
    Run(dlg, [&](CFileDlg& d) {
        CDirTreeCtrl& tree = d.Tree();
        const HTREEITEM work = OpenWork(tree);
        const HTREEITEM a = Child(tree, work, L"A");
        TapButton(tree, a);
        EXPECT_EQ(Children(tree, a), (std::vector<std::wstring>{L"inner", L"m.dxf"}));
        // Added while the folder stands open, so it can appear only after the folder is read
        // again.
        Put("Work/A/new.txt");
        TapButton(tree, a);  // closed
        // Closing drops the listed children and puts back the single empty placeholder, which is
        // why the next opening has to go to the disk.
        EXPECT_EQ(Children(tree, a), std::vector<std::wstring>{L""});
        TapButton(tree, a);  // open again
        EXPECT_EQ(Children(tree, a), (std::vector<std::wstring>{L"inner", L"m.dxf", L"new.txt"}));
    });
}

TEST_F(FileDlgTest, OpenModeAnswersOnlyWithAnExistingFile)
{
    CFileDlg dlg;
    dlg.AddFilter(L"*.dxf");
    const INT_PTR result = Run(dlg, [&](CFileDlg& d) {
        CDirTreeCtrl& tree = d.Tree();
        // OK must leave the dialog open both with nothing chosen and with a folder chosen; in the
        // folder case the name field stays empty too. Only the existing file x.DXF ends it.
        driver.Click(IDOK);  // nothing chosen
        EXPECT_FALSE(d.HasEnded());
        const HTREEITEM work = OpenWork(tree);
        driver.SelectTreeItem(CFileDlg::kTree, work);
        driver.Click(IDOK);  // a folder
        EXPECT_FALSE(d.HasEnded());
        EXPECT_EQ(driver.Text(CFileDlg::kName), L"");
        driver.SelectTreeItem(CFileDlg::kTree, Child(tree, work, L"x.DXF"));
        driver.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetPathName(), L"\\Work\\x.DXF");
}

TEST_F(FileDlgTest, SaveModeBuildsThePathFromTheSelectionAndTheName)
{
    const struct {
        const wchar_t* select;  // path of the item to select, "" the top item, null nothing
        const wchar_t* name;
        // The default extension is added unless the name already ends in it, in either case:
        // SITE.PAR stays, site.txt becomes site.txt.par. A selected file stands for its folder, so
        // "next" with m.dxf selected lands in \Work\A. With the top item or nothing selected the
        // path starts at the root.
        const wchar_t* expected;
    } cases[] = {
        {L"\\Work", L"site", L"\\Work\\site.par"},
        {L"\\Work", L"SITE.PAR", L"\\Work\\SITE.PAR"},
        {L"\\Work", L"site.txt", L"\\Work\\site.txt.par"},
        {L"\\Work\\A\\m.dxf", L"next", L"\\Work\\A\\next.par"},
        {L"", L"site", L"\\site.par"},
        {nullptr, L"site", L"\\site.par"},
    };
    for (const auto& c : cases) {
        CFileDlg dlg;
        dlg.AddFilter(L"*.par");
        dlg.SetShowAllFiles(true);
        dlg.SetSaveMode(true);
        dlg.SetDefaultExt(L".par");
        const INT_PTR result = Run(dlg, [&](CFileDlg& d) {
            EXPECT_EQ(d.GetWindowText(), L"Save");
            EXPECT_EQ(driver.Text(IDOK), L"Save");
            EXPECT_TRUE(driver.Enabled(CFileDlg::kName));
            if (c.select) {
                // Show every file so a file can be picked in save mode too.
                driver.SelectCombo(CFileDlg::kType, 1);
                // The empty text in the table means the top item, whose path for this call is a
                // single backslash.
                EXPECT_TRUE(d.Tree().ExpandToPath(*c.select ? c.select : L"\\"));
                driver.Pump();
            }
            // Typed after the selection, so that a name the selection may put into the field
            // cannot replace it.
            driver.SetEditText(CFileDlg::kName, c.name);
            driver.Click(IDOK);
        });
        EXPECT_EQ(result, IDOK) << c.name;
        EXPECT_EQ(dlg.GetPathName(), c.expected) << c.name;
    }
}

TEST_F(FileDlgTest, SaveModeRefusesNamesThatAreNoFileName)
{
    for (const wchar_t* bad : {L"", L"a\\b", L"a/b", L"c:x", L"a*", L"what?", L"\"q\"", L"<x>", L"a|b", L".", L".."}) {
        CFileDlg dlg;
        dlg.AddFilter(L"*.par");
        dlg.SetSaveMode(true);
        dlg.SetDefaultExt(L".par");
        // Boxes from earlier rounds are still in the driver's record, so each round compares with
        // the count it started from.
        const size_t boxesBefore = driver.Boxes().Boxes().size();
        // An answer is prepared only where a box is expected; an empty name is refused without
        // one.
        if (*bad)
            driver.Boxes().Answer(IDOK);
        Run(dlg, [&](CFileDlg& d) {
            EXPECT_TRUE(d.Tree().ExpandToPath(L"\\Work"));
            driver.SetEditText(CFileDlg::kName, bad);
            driver.Click(IDOK);
            EXPECT_FALSE(d.HasEnded()) << std::wstring(bad);
            // After the warning the focus must be back in the name field, ready for a correction.
            // The empty name is exempt from this check.
            EXPECT_TRUE(driver.HasFocus(CFileDlg::kName) || !*bad);
        });
        const auto boxes = driver.Boxes().Boxes();
        if (*bad) {
            ASSERT_EQ(boxes.size(), boxesBefore + 1) << std::wstring(bad);
            EXPECT_EQ(boxes.back().caption, L"Warning");
            EXPECT_NE(boxes.back().text.find(L"Cannot Contain"), std::wstring::npos);
        } else {
            EXPECT_EQ(boxes.size(), boxesBefore) << "an empty name does nothing, silently";
        }
        // Run cancelled the dialog, and the path is still that of the selected folder, with the
        // refused name not attached.
        EXPECT_EQ(dlg.GetPathName(), L"\\Work") << "nothing was answered";
    }
}

TEST_F(FileDlgTest, WithoutTheShellsPicturesTheDialogStillOpensEmpty)
{
    SetShellImageListFailsForTest(true);
    CFileDlg dlg;
    dlg.AddFilter(L"*.dxf");
    Run(dlg, [&](CFileDlg& d) {
        // Without the image list not even the root item is added; the tree stays empty and keeps
        // the reason as its last error.
        EXPECT_EQ(d.Tree().GetCount(), 0u);
        EXPECT_EQ(d.Tree().LastErrorText(), L"Cannot retrieve the Handle of SystemImageList!");
    });
    // Switched back before the second dialog, which needs the list again to test a single missing
    // picture.
    SetShellImageListFailsForTest(false);
    // An entry whose picture cannot be had is left out.
    SetShellIconFailsForTest(L"\\Work\\b");
    CFileDlg second;
    second.AddFilter(L"*.dxf");
    Run(second, [&](CFileDlg& d) {
        const HTREEITEM work = OpenWork(d.Tree());
        // Only b is left out: one failed picture sets the error text but does not stop the rest of
        // the folder from being listed.
        EXPECT_EQ(Children(d.Tree(), work), (std::vector<std::wstring>{L"A", L"c", L"olddxf", L"x.DXF"}));
        EXPECT_EQ(d.Tree().LastErrorText(), L"Error Gettting SystemFileInfo!");
    });
}

TEST_F(FileDlgTest, LooksTheSameInBothLanguages)
{
    // Two languages and two modes give four pictures, named like save_zh.png and open_en.png.
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        ASSERT_EQ(UseResourceLanguageForTest(lang, PELAGOR_ENGLISH_MUI), "");
        for (const bool save : {false, true}) {
            CFileDlg dlg;
            dlg.AddFilter(L"*.dxf");
            dlg.AddFilter(L"*.shp");
            dlg.SetShowAllFiles(true);
            dlg.SetSaveMode(save);
            dlg.SetDefaultExt(L".dxf");
            Run(dlg, [&](CFileDlg& d) {
                const HTREEITEM work = OpenWork(d.Tree());
                driver.SelectTreeItem(CFileDlg::kTree, Child(d.Tree(), work, L"x.DXF"));
                // Drawing has to be finished before the screen is compared, or the picture would
                // miss the new selection.
                driver.Pump();
                RECT r{};
                // Limits the comparison to the dialog's own area, so the rest of the screen has no
                // influence.
                d.GetWindowRect(&r);
                const std::string name = std::string("shell/filedlg/") + (save ? "save" : "open") + "_" +
                                         (lang == LANG_ID_CHINESE ? "zh" : "en") + ".png";
                EXPECT_TRUE(ScreenMatchesGolden(name, r));
            });
        }
    }
}

} // namespace
