// Where and when a line's first vertex is taken: at the store key, from the
// epochs the record dialog collected, whatever the surveyor does while the
// dialogs that follow are filled in; the record dialog says so. And attribute
// templates: the editor refuses a template without a title, and a template
// file that holds one keeps its templates apart.
#include "TruthTestEnv.h"

#include "datascreens/record/PropertyTemplateDlgs.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"

#include <regex>

namespace {
using Rec = CDataFileRecordCorDlg;
using Create = CDataFileRecordCreateDlg;
using Manager = CDataFileRecordCorPropertyManageDlg;
using Editor = CDataFileRecordCorPropertyEditDlg;
constexpr int kStoreNote = 8240;
constexpr UINT kStrEmptyTitle = 8200;
constexpr UINT kRecordSettings = 165, kRecordSet = 32883;
constexpr int kExtPropertyList = 1081;

class RecordTruthTest : public TruthTest {
protected:
    // The numbers of a text, in order.
    static std::vector<double> Numbers(const std::string& text)
    {
        std::vector<double> out;
        const std::regex number(R"([0-9]+(\.[0-9]+)?)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
            out.push_back(std::stod(it->str()));
        return out;
    }
    // The template manager as the surveyor opens it: Record Set, extended attributes "YES".
    void RunManager(const std::function<void(CDialog&)>& script)
    {
        Frame().m_params.m_RecordPar.nUseExtProperty = 0;
        D().OnNextDialog(kRecordSettings, [&](CDialog& settings) {
            D().OnNextDialog(Manager::kTemplate, [&](CDialog& m) {
                script(m);
                D().Click(IDOK, &m);
            });
            D().SelectCombo(kExtPropertyList, 1, &settings);
            D().Click(IDCANCEL, &settings);
        });
        ChooseCommand(D(), Frame(), ID_MAIN_MAP, kRecordSet);
    }
};
}  // namespace

TEST_P(RecordTruthTest, ALinesFirstVertexIsWhatTheRecordDialogCollectedAndItSaysSo)
{
    std::wstring north, east, date;
    using Rec = CDataFileRecordCorDlg;
    StoreElement(kFormLine, L"L1", 0, 0, 0,
                 [&](CDialog& c) {
                     D().SelectCombo(Create::kNumber, 2, &c);       // three vertices
                     D().SelectCombo(Create::kElementMode, 1, &c);  // by time
                     // The surveyor walks on while naming the line: 46 s, 60 m.
                     for (int s = 1; s <= 46; ++s)
                         FeedFix(s, 1.3 * s, 0);
                 },
                 [&](CDialog& rec) {
                     EXPECT_TRUE(D().Visible(kStoreNote, &rec));
                     const std::wstring note = D().Text(kStoreNote, &rec);
                     EXPECT_EQ(note.rfind(GetParam() == LANG_ID_CHINESE ? L"确定保存上面显示的位置"
                                                                         : L"OK stores the position above", 0),
                               0u)
                         << WideToMb(note);
                     north = D().Text(Rec::kNorth, &rec);
                     east = D().Text(Rec::kEast, &rec);
                     date = D().Text(Rec::kDate, &rec);
                 });
    for (int s = 47; s <= 48; ++s)
        FeedFix(s, 1.3 * s, 0);
    const std::vector<SogVertex> line = ReadSogVertices(ReadDeviceFile(Frame().m_dataFile.FilePath()));
    ASSERT_EQ(line.size(), 3u);
    // The first vertex: the position and the time the record dialog showed.
    const auto grid = GridByProj(line);
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_NEAR(Numbers(WideToMb(north)).at(0), grid[0].first, 0.0015);
    EXPECT_NEAR(Numbers(WideToMb(east)).at(0), grid[0].second, 0.0015);
    EXPECT_EQ(Numbers(WideToMb(date)), Numbers(line[0].localTime)) << WideToMb(date) << " / " << line[0].localTime;
    // The next one comes from the walk after the dialogs, 60 m on.
    EXPECT_GT(std::hypot(grid[1].first - grid[0].first, grid[1].second - grid[0].second), 55.0);
}

TEST_P(RecordTruthTest, ATemplateWithoutATitleIsRefusedAndAFileWithOneKeepsItsTemplatesApart)
{
    Frame().m_project.templates.FreeStorage();
    RunManager([&](CDialog& m) {
        D().OnNextDialog(Editor::kTemplate, [&](CDialog& e) {
            D().SetEditText(Editor::kTitleEdit, L"  ", &e);
            D().SetEditText(Editor::kOptionEdit, L"Wood", &e);
            D().Click(Editor::kAdd, &e);
            D().Boxes().Answer(IDOK);
            D().Click(IDOK, &e);
            ASSERT_FALSE(e.HasEnded());
            EXPECT_EQ(D().Boxes().Boxes().back().text, Text(kStrEmptyTitle));
            EXPECT_EQ(D().Boxes().Boxes().back().caption, L"Warning");
            EXPECT_TRUE(D().HasFocus(Editor::kTitleEdit, &e));
            D().SetEditText(Editor::kTitleEdit, L"Material", &e);
            D().Click(IDOK, &e);
        });
        D().Click(Manager::kAdd, &m);
        EXPECT_EQ(D().Get<CListCtrl>(Manager::kList, &m)->GetItemText(0, 0), L"Material");
    });
    const std::wstring file = Frame().m_project.strConfigFolder + L"\\PropertyConfig.pm";
    EXPECT_EQ(ReadDeviceFile(file), "[PROPERTY   TITLE]Material\r\n[PROPERTY CONTENT]Wood\r\n");

    // A file an earlier version wrote with an untitled template after it.
    WriteDeviceFile(file, "[PROPERTY   TITLE]Material\r\n[PROPERTY CONTENT]Wood\r\n[PROPERTY   TITLE]\r\n"
                          "[PROPERTY CONTENT]Red\r\n[PROPERTY CONTENT]Blue\r\n");
    Restart();
    RunManager([&](CDialog& m) {
        auto* list = D().Get<CListCtrl>(Manager::kList, &m);
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(0, 0), L"Material");
        EXPECT_EQ(list->GetItemText(0, 1), L"[Wood]");
        EXPECT_EQ(list->GetItemText(1, 0), L"");
        EXPECT_EQ(list->GetItemText(1, 1), L"[Red][Blue]");
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, RecordTruthTest, ::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH));
