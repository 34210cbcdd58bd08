// The record browser and the data-file page show the stored records as they
// are: row colours from each record's own residual after a delete, a delete
// asked once before it happens, the coordinate library's copies of a point
// following its rename and its deletion, and the file's size on the page.
#include "TruthTestEnv.h"

#include "datascreens/DataFileNew.h"
#include "datascreens/browse/RecordLookoverDlg.h"
#include "datascreens/browse/RecordLookoverEditDlg.h"
#include "platform/ui/ListCtrl.h"
#include "shell/config/ConfigDialogs.h"

#include <filesystem>
#include <sstream>

namespace {
using Browser = CDataFileRecordLookoverDlg;
using Edit = CDataFileRecordLookoverEditDlg;
constexpr COLORREF kWarningColour = RGB(255, 101, 64);
constexpr UINT kRecordSet = 32883;
constexpr int kResidualLimit = 1067;

class BrowseTruthTest : public TruthTest {
protected:
    // The record browser by a double press of the look-over key; `script` runs in it, then OK.
    void Browse(const std::function<void(CDialog&)>& script)
    {
        D().OnNextDialog(Browser::kTemplate, [&, script](CDialog& d) {
            script(d);
            D().Click(IDOK, &d);
        });
        D().Key(kVkLookover);
        D().Key(kVkLookover);
        D().Pump();
    }
    // The residual limit typed into Record Set, as the surveyor changes it.
    void SetResidualLimit(const std::wstring& limit)
    {
        D().OnNextDialog(CConfigRecordDlg::kTemplate, [&](CDialog& d) {
            D().SetEditText(kResidualLimit, limit, &d);
            D().Click(IDOK, &d);
        });
        ChooseCommand(D(), Frame(), ID_MAIN_MAP, kRecordSet);
    }
    // Double tap on a row; the edit dialog that opens gets `script`.
    void EditRow(CDialog& browser, int row, const std::function<void(CDialog&)>& script)
    {
        D().OnNextDialog(Edit::kTemplate, script);
        D().DoubleTapListRow(Browser::kList, row, &browser);
    }
    int RowOf(CDialog& browser, const std::wstring& name)
    {
        auto* list = D().Get<CListCtrl>(Browser::kList, &browser);
        for (int r = 0; list && r < list->GetItemCount(); ++r)
            if (list->GetItemText(r, 1) == name)
                return r;
        return -1;
    }
    // Pixels of the warning colour in a row of the list as the screen shows it.
    int WarningPixels(CDialog& browser, int row)
    {
        auto* list = D().Get<CListCtrl>(Browser::kList, &browser);
        RECT r = list->GetRowRect(row);
        list->ClientToScreen(&r);
        const Surface& s = *ScreenSurface();
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, s.Width()); ++x)
                count += ColorFromPixel(s.At(x, y)) == kWarningColour;
        return count;
    }
};
}  // namespace

TEST_P(BrowseTruthTest, RowColoursFollowEachRecordAfterADeleteThatWasAskedFirst)
{
    SetResidualLimit(L"5");
    const struct {
        const wchar_t* name;
        float sigma;
    } points[] = {{L"P1", 0.5f}, {L"P2", 1.0002f}, {L"P3", 0.9f}, {L"P4", 1.0002f}};
    int second = 0;
    for (const auto& p : points) {
        fixSigma_ = p.sigma;
        StoreElement(kFormPoint, p.name, second, second, 0);
        second += 2;
    }
    // The limit the surveyor works to now: 1.0002 is over it, though shown as 1.000.
    SetResidualLimit(L"1");
    ASSERT_EQ(Frame().m_params.m_RecordPar.dMaxStandardDeviationOfResiduals, 1.0);
    const size_t boxes = D().Boxes().Boxes().size();
    Browse([&](CDialog& b) {
        // A stray OK on the edit dialog (Delete is its first choice) only asks; Cancel keeps the record.
        EditRow(b, RowOf(b, L"P1"), [&](CDialog& e) {
            EXPECT_EQ(D().Get<CComboBox>(Edit::kAction, &e)->GetCurSel(), Edit::kDelete);
            D().Boxes().Answer(IDCANCEL);
            D().Click(IDOK, &e);
            EXPECT_FALSE(e.HasEnded());
            D().Click(IDCANCEL, &e);
        });
        ASSERT_EQ(D().Boxes().Boxes().size(), boxes + 1);
        EXPECT_NE(D().Boxes().Boxes().back().text.find(L"1-0 P1"), std::wstring::npos);
        EXPECT_EQ(D().Boxes().Boxes().back().type & MB_ICONQUESTION, static_cast<UINT>(MB_ICONQUESTION));
        EXPECT_EQ(RowOf(b, L"P1"), 0);
        // Asked again and confirmed: the row goes, and every row keeps its own colour.
        EditRow(b, RowOf(b, L"P1"), [&](CDialog& e) {
            D().Boxes().Answer(IDOK);
            D().Click(IDOK, &e);
        });
        EXPECT_EQ(RowOf(b, L"P1"), -1);
        D().Pump();
        b.UpdateWindow();
        for (const auto& [name, warned] : {std::pair{L"P2", true}, {L"P3", false}, {L"P4", true}}) {
            const int row = RowOf(b, name);
            ASSERT_GE(row, 0);
            EXPECT_EQ(WarningPixels(b, row) > 20, warned) << WideToMb(name) << " " << WarningPixels(b, row);
        }
    });
    const std::string sog = ReadDeviceFile(Frame().m_dataFile.FilePath());
    EXPECT_EQ(sog.find(",P1,"), std::string::npos) << sog;
    EXPECT_NE(sog.find(",P2,"), std::string::npos) << sog;
}

TEST_P(BrowseTruthTest, TheCoordinateLibraryFollowsARenamedAndADeletedPoint)
{
    const std::wstring library = CorLibFile();
    // A point typed in by hand under a stored point's name, somewhere else: it is not the record's copy.
    WriteDeviceFile(library, "P2,100.000,200.000,5.000,,0,2,\r\n");
    for (const auto& [name, second] : {std::pair{L"P1", 0}, {L"P2", 2}})
        StoreElement(kFormPoint, name, second, second * 10.0, 0, [this](CDialog& c) {
            D().SelectCombo(CDataFileRecordCreateDlg::kLibrary, 3, &c);  // plane and WGS-84 copies
        });
    const auto names = [&] {
        std::vector<std::string> out;
        for (const std::string& l : Lines(library))
            out.push_back(l.substr(0, l.find(',')));
        return out;
    };
    ASSERT_EQ(names(), (std::vector<std::string>{"P2", "P1", "P1", "P2", "P2"}));

    Browse([&](CDialog& b) {
        EditRow(b, RowOf(b, L"P1"), [&](CDialog& e) {
            D().SelectCombo(Edit::kAction, Edit::kModify, &e);
            D().SetEditText(Edit::kName, L"BM1", &e);
            D().Click(IDOK, &e);
        });
    });
    EXPECT_EQ(names(), (std::vector<std::string>{"P2", "BM1", "BM1", "P2", "P2"}));
    const std::vector<std::string> renamed = Lines(library);
    ASSERT_EQ(renamed.size(), 5u);

    Browse([&](CDialog& b) {
        EditRow(b, RowOf(b, L"P2"), [&](CDialog& e) {
            D().Boxes().Answer(IDOK);
            D().Click(IDOK, &e);
        });
    });
    // The hand-typed P2 and the renamed copies stay as they were.
    EXPECT_EQ(Lines(library), std::vector<std::string>(renamed.begin(), renamed.begin() + 3));
    EXPECT_EQ(Lines(library)[0], "P2,100.000,200.000,5.000,,0,2,");
}

// A point's "h" is the height the data file keeps less the antenna height it keeps, to their
// millimetres: the same in the run that stored it as after a restart.
TEST_P(BrowseTruthTest, AStoredPointShowsTheHeightItsFileKeepsBeforeAndAfterARestart)
{
    // Both past the file's three decimals: an antenna as a settings file may hold it, a height as a receiver gives it.
    Frame().m_params.m_RecordPar.AntPar.dHgt = 1.2346;
    fixHeight_ = 50.0004f;
    StoreElement(kFormPoint, L"P1", 0, 0, 0);
    const std::vector<std::string> line = [&] {
        std::vector<std::string> fields;
        std::istringstream parts(ReadDeviceFile(Frame().m_dataFile.FilePath()));
        for (std::string field; std::getline(parts, field, ',');)
            fields.push_back(field);
        return fields;
    }();
    ASSERT_GT(line.size(), 8u);
    // Gauss-Kruger on WGS-84 without a vertical block: h is the ellipsoidal height less the antenna.
    const std::wstring kept = FormatW(L"%.3f", std::stod(line[6]) - std::stod(line[7]));
    EXPECT_EQ(kept, L"48.765");
    const auto shown = [&] {
        std::wstring h;
        Browse([&](CDialog& b) {
            const int row = RowOf(b, L"P1");
            ASSERT_GE(row, 0);
            h = D().Get<CListCtrl>(Browser::kList, &b)->GetItemText(row, Browser::kColHeight);
        });
        return h;
    };
    EXPECT_EQ(shown(), kept);
    Restart();
    EXPECT_EQ(shown(), kept);
}

TEST_P(BrowseTruthTest, TheDataFilePageShowsTheSizeTheFileHasNow)
{
    CView* page = nullptr;
    const auto sizeShown = [&] {
        SubMenu(ID_MAIN_PROJECT, IDC_SUB_PROJECT, ID_DATA_FILE);
        page = Frame().MasterFrame()->FindView(kViewNewDataFile);
        auto* list = D().Get<CListCtrl>(CDataFileNew::kList, page);
        for (int r = 0; list && r < list->GetItemCount(); ++r)
            if (list->GetItemText(r, 0) == Frame().m_project.info.strDataFileName)
                return list->GetItemText(r, 1);
        return std::wstring(L"(no row)");
    };
    EXPECT_EQ(sizeShown(), L"0B");
    ShowWholeMap();
    for (int i = 0; i < 8; ++i)
        StoreElement(kFormPoint, L"P" + std::to_wstring(i + 1), 2 * i, i, 0);
    const uintmax_t bytes = std::filesystem::file_size(Host(Frame().m_dataFile.FilePath()));
    ASSERT_GT(bytes, 1000u);
    // Kilo is a thousand bytes, rounded to whole kilobytes below a million.
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.0fK", bytes * 0.001);
    EXPECT_EQ(WideToMb(sizeShown()), expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, BrowseTruthTest, ::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH));
