// The attribute-template dialogs on the program's frame: the manager opened
// from the recording settings, the template editor and its option list, the
// title picker reading a text file, import and export through the program's
// file dialog, and the project's template file written on the manager's OK.
#include "datascreens/record/PropertyTemplateDlgs.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "shell/filedlg/FileDlg.h"
#include "tests/records/RecordTestSupport.h"

namespace {
using Manager = CDataFileRecordCorPropertyManageDlg;
using Editor = CDataFileRecordCorPropertyEditDlg;
constexpr UINT kRecordSettings = 165;
constexpr int kExtPropertyList = 1081;

class TemplateDialogTest : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        StartProgram(LANG_ID_ENGLISH);
        Frame().m_project.templates.FreeStorage();
    }
    // Opens the manager as the surveyor does: Record Set, extended attributes "YES".
    void RunManager(const std::function<void(CDialog&)>& script, bool ok = true)
    {
        Frame().m_params.m_RecordPar.nUseExtProperty = 0;
        D().OnNextDialog(kRecordSettings, [&](CDialog& settings) {
            D().OnNextDialog(Manager::kTemplate, [&](CDialog& m) {
                script(m);
                D().Click(ok ? IDOK : IDCANCEL, &m);
            });
            D().SelectCombo(kExtPropertyList, 1, &settings);
            D().Click(IDCANCEL, &settings);
        });
        Frame().SendMessage(WM_COMMAND, 32883, 0);
        D().Pump();
    }
    CListCtrl& List(CDialog& m) { return *D().Get<CListCtrl>(Manager::kList, &m); }
    // The file dialog answered with a file of the device.
    void ChooseFile(const std::wstring& devicePath)
    {
        D().OnNextDialog(CFileDlg::kTemplate, [this, devicePath](CDialog& f) {
            EXPECT_TRUE(dynamic_cast<CFileDlg&>(f).Tree().ExpandToPath(devicePath));
            D().Pump();
            D().Click(IDOK, &f);
        });
    }
    void SaveAs(const std::wstring& folder, const std::wstring& name)
    {
        D().OnNextDialog(CFileDlg::kTemplate, [this, folder, name](CDialog& f) {
            EXPECT_TRUE(dynamic_cast<CFileDlg&>(f).Tree().ExpandToPath(folder));
            D().SetEditText(CFileDlg::kName, name, &f);
            D().Click(IDOK, &f);
        });
    }
};
}  // namespace

TEST_F(TemplateDialogTest, AddedTemplateTakesTheEditedOptionsAndIsSavedWithTheProject)
{
    RunManager([&](CDialog& m) {
        D().OnNextDialog(Editor::kTemplate, [&](CDialog& e) {
            // A title follows the options' rule: no comma.
            for (const wchar_t* title : {L"材,质", L","}) {
                D().SetEditText(Editor::kTitleEdit, title, &e);
                D().Boxes().Answer(IDOK);
                D().Click(IDOK, &e);
                EXPECT_FALSE(e.HasEnded());
                EXPECT_EQ(D().Boxes().Boxes().back().text, LoadStringW(7600));
            }
            D().SetEditText(Editor::kTitleEdit, L"材质", &e);
            // " x ", an empty option and "y": OK keeps x and y.
            for (const wchar_t* option : {L" x ", L"", L"y"}) {
                D().SetEditText(Editor::kOptionEdit, option, &e);
                D().Click(Editor::kAdd, &e);
            }
            // A comma would split the template file's line.
            D().Boxes().Answer(IDOK);
            D().SetEditText(Editor::kOptionEdit, L"a,b", &e);
            D().Click(Editor::kAdd, &e);
            EXPECT_EQ(D().Get<CListBox>(Editor::kOptionList, &e)->GetCount(), 3);
            D().Click(IDOK, &e);
        });
        D().Click(Manager::kAdd, &m);
        ASSERT_EQ(List(m).GetItemCount(), 1);
        EXPECT_EQ(List(m).GetItemText(0, 0), L"材质");
        EXPECT_EQ(List(m).GetItemText(0, 1), L"[x][y]");
        // An added template whose editor is cancelled leaves the list alone.
        D().OnNextDialog(Editor::kTemplate, [&](CDialog& e) { D().Click(IDCANCEL, &e); });
        D().Click(Manager::kAdd, &m);
        EXPECT_EQ(List(m).GetItemCount(), 1);
    });
    ASSERT_EQ(Frame().m_project.templates.GetCount(), 1);
    EXPECT_EQ(Frame().m_project.templates.GetAt(0)->Options(), (std::vector<std::wstring>{L"x", L"y"}));
    PropertyTemplateList saved;
    ASSERT_TRUE(saved.Load(Frame().m_project.strTemplateFile));
    ASSERT_EQ(saved.GetCount(), 1);
    EXPECT_EQ(saved.GetAt(0)->strTitle, L"材质");
}

TEST_F(TemplateDialogTest, EditingInPlaceAndCancellingTheManagerKeepsTheProjectsTemplates)
{
    for (const wchar_t* title : {L"A", L"B", L"C"}) {
        auto t = std::make_unique<PropertyTemplate>();
        t->strTitle = title;
        t->AddOption(L"1");
        t->AddOption(L"2");
        Frame().m_project.templates.Add(std::move(t));
    }
    RunManager(
        [&](CDialog& m) {
            D().SelectListRow(Manager::kList, 1, &m);
            D().OnNextDialog(Editor::kTemplate, [&](CDialog& e) {
                EXPECT_EQ(D().Text(Editor::kTitleEdit, &e), L"B");
                // Selecting an option turns "Add" into "Edit"; pressing it replaces in place.
                D().SelectListBox(Editor::kOptionList, 0, &e);
                EXPECT_EQ(D().Text(Editor::kAdd, &e), L"Edit");
                // Typing on (an emptied box would end the editing).
                D().Tap(D().Find(Editor::kOptionEdit, &e));
                D().Key(VK_END);
                D().Type(L"0");
                D().Click(Editor::kAdd, &e);
                EXPECT_EQ(D().Text(Editor::kAdd, &e), L"Add");
                // Down moves the selection with the option.
                D().SelectListBox(Editor::kOptionList, 0, &e);
                D().Click(Editor::kDown, &e);
                EXPECT_EQ(D().Get<CListBox>(Editor::kOptionList, &e)->GetCurSel(), 1);
                D().Click(IDOK, &e);
            });
            D().DoubleTapListRow(Manager::kList, 1, &m);
            EXPECT_EQ(List(m).GetItemText(1, 1), L"[2][10]");
            // Up keeps the selection on its row; the moved template follows the rows.
            D().Click(Manager::kUp, &m);
            EXPECT_EQ(List(m).GetItemText(0, 0), L"B");
            EXPECT_EQ(List(m).GetItemText(1, 0), L"A");
            D().Click(Manager::kDelete, &m);
            EXPECT_EQ(List(m).GetItemCount(), 2);
        },
        false);
    const PropertyTemplateList& kept = Frame().m_project.templates;
    ASSERT_EQ(kept.GetCount(), 3);
    EXPECT_EQ(kept.GetAt(1)->strTitle, L"B");
    EXPECT_EQ(kept.GetAt(1)->Options(), (std::vector<std::wstring>{L"1", L"2"}));
}

TEST_F(TemplateDialogTest, ImportExportClearAndTheTitlePicker)
{
    WriteDeviceFile(L"\\two.pm", WideToMb(L"[PROPERTY   TITLE]编号\r\n[PROPERTY   TITLE]材质\r\n[PROPERTY CONTENT]木\r\n[PROPERTY CONTENT]铁\r\n"));
    WriteDeviceFile(L"\\titles.txt", WideToMb(L"井盖\r\n电杆\r\n"));
    RunManager([&](CDialog& m) {
        auto one = std::make_unique<PropertyTemplate>();
        D().OnNextDialog(Editor::kTemplate, [&](CDialog& e) {
            // The picker offers the lines of a text file; OK with none picked empties the title.
            D().SetEditText(Editor::kTitleEdit, L"old", &e);
            D().OnNextDialog(CDataFileRecordCorPropertyEditFindTitleDlg::kTemplate, [&](CDialog& p) {
                auto* lines = D().Get<CListBox>(CDataFileRecordCorPropertyEditFindTitleDlg::kList, &p);
                EXPECT_EQ(lines->GetCount(), 2);
                EXPECT_EQ(lines->GetText(1), L"电杆");
                D().Click(IDOK, &p);
            });
            ChooseFile(L"\\titles.txt");
            D().Click(Editor::kPickTitle, &e);
            EXPECT_EQ(D().Text(Editor::kTitleEdit, &e), L"");
            D().OnNextDialog(CDataFileRecordCorPropertyEditFindTitleDlg::kTemplate, [&](CDialog& p) {
                D().SelectListBox(CDataFileRecordCorPropertyEditFindTitleDlg::kList, 1, &p);
                D().Click(IDOK, &p);
            });
            ChooseFile(L"\\titles.txt");
            D().Click(Editor::kPickTitle, &e);
            EXPECT_EQ(D().Text(Editor::kTitleEdit, &e), L"电杆");
            D().Click(IDOK, &e);
        });
        D().Click(Manager::kAdd, &m);
        ChooseFile(L"\\two.pm");
        D().Click(Manager::kImport, &m);
        ASSERT_EQ(List(m).GetItemCount(), 3);
        EXPECT_EQ(List(m).GetItemText(2, 0), L"材质");
        EXPECT_EQ(List(m).GetItemText(2, 1), L"[木][铁]");
        // Export writes the whole list; the manager says so.
        SaveAs(L"\\", L"out");
        D().Boxes().Answer(IDOK);
        D().Click(Manager::kExport, &m);
        EXPECT_EQ(D().Boxes().Boxes().back().text, L"Property File Save Finish!");
        // Clear asks first.
        D().Boxes().Answer(IDCANCEL).Answer(IDOK);
        D().Click(Manager::kClear, &m);
        EXPECT_EQ(List(m).GetItemCount(), 3);
        D().Click(Manager::kClear, &m);
        EXPECT_EQ(List(m).GetItemCount(), 0);
    });
    PropertyTemplateList exported;
    ASSERT_TRUE(exported.Load(L"\\out.pm"));
    EXPECT_EQ(exported.GetCount(), 3);
    // The emptied list is written, so the templates do not come back with the project.
    EXPECT_EQ(Frame().m_project.templates.GetCount(), 0);
    PropertyTemplateList saved;
    saved.Load(Frame().m_project.strTemplateFile);
    EXPECT_EQ(saved.GetCount(), 0);
}

TEST_F(TemplateDialogTest, ScreensInBothLanguages)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        const std::string suffix = lang == LANG_ID_CHINESE ? "_zh.png" : "_en.png";
        driver_.reset();
        Stop();
        StartProgram(lang);
        Frame().m_project.templates.FreeStorage();
        auto t = std::make_unique<PropertyTemplate>();
        t->strTitle = L"材质";
        t->AddOption(L"木");
        t->AddOption(L"Steel");
        Frame().m_project.templates.Add(std::move(t));
        RunManager([&](CDialog& m) {
            D().Pump();
            EXPECT_TRUE(MatchesGolden("template_manager" + suffix, RECT{0, 143, 477, 587}));
            D().SelectListRow(Manager::kList, 0, &m);
            D().OnNextDialog(Editor::kTemplate, [&](CDialog& e) {
                D().SelectListBox(Editor::kOptionList, 1, &e);
                D().Pump();
                EXPECT_TRUE(MatchesGolden("template_editor" + suffix, RECT{0, 143, 477, 587}));
                D().Click(IDCANCEL, &e);
            });
            D().Click(Manager::kEdit, &m);
        }, false);
    }
}
