// What a surveyor stored is on the map as the data file holds it: after a
// restart, after Open Project, after switching data files, and at once when
// the display filter's shown/unshown switch changes what is drawn. The
// places are PROJ's for the stored latitudes and longitudes.
#include "TruthTestEnv.h"

#include "datascreens/DataFileNew.h"
#include "datascreens/ProjectDlg.h"
#include "datascreens/browse/RecordFilterDlg.h"
#include "platform/ui/ListCtrl.h"
#include "shell/filedlg/FileDlg.h"

#include <array>

namespace {
constexpr UINT kShowFiltered = 32885, kShowUnfiltered = 32886, kFilter = 32887;

class MapTruthTest : public TruthTest {
protected:
    // A point, a line and a surface of three corners each, stored by the store key.
    void StoreThreeKinds()
    {
        StoreElement(kFormPoint, L"P1", 0, 0, 0);
        StoreByTime(kFormLine, L"L1", 2, {{10, 10}, {10, 40}, {30, 40}});
        StoreByTime(kFormSurface, L"S1", 6, {{-30, 0}, {-30, 40}, {-10, 40}});
        stored_ = ReadSogVertices(ReadDeviceFile(Frame().m_dataFile.FilePath()));
        ASSERT_EQ(stored_.size(), 7u);
    }
    // How many of the three kinds the map shows where PROJ puts them.
    ::testing::AssertionResult MapShows(int expected) { return MapShowsKinds(expected, {}); }
    // Which of the three kinds the map shows: the point, the line, the surface.
    ::testing::AssertionResult MapShowsKinds(std::array<bool, 3> kinds) { return MapShowsKinds(-1, kinds); }
    ::testing::AssertionResult MapShowsKinds(int expected, std::array<bool, 3> kinds)
    {
        ShowWholeMap();
        const auto grid = GridByProj(stored_);
        if (grid.size() != 7)
            return ::testing::AssertionFailure() << "no grid from PROJ";
        // The point's square, the line's middle segment, the surface's inside.
        const int point = PixelsNear(grid[0].first, grid[0].second, kPointBlue, 4);
        const int line = PixelsNear((grid[2].first + grid[3].first) / 2, (grid[2].second + grid[3].second) / 2,
                                    kLineGreen, 1);
        const double insideN = (grid[4].first + grid[5].first + grid[6].first) / 3;
        const double insideE = (grid[4].second + grid[5].second + grid[6].second) / 3;
        const int surface = PixelsNear(insideN, insideE, kSurfaceFill, 2);
        const int shown = (point >= 10) + (line >= 1) + (surface >= 20);
        const std::array<bool, 3> seen{point >= 10, line >= 1, surface >= 20};
        if (expected >= 0 ? shown != expected : seen != kinds)
            return ::testing::AssertionFailure() << "shown " << shown << " of 3: point " << point << " blue pixels, line "
                                                 << line << " green, surface " << surface << " filled";
        return ::testing::AssertionSuccess();
    }
    // Open Project on the project that is open, through the file and project dialogs.
    void OpenSameProject()
    {
        D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& d) {
            EXPECT_TRUE(static_cast<CFileDlg&>(d).Tree().ExpandToPath(L"\\Application Data\\PLProject\\PLProject.plp"));
            D().Click(IDOK, &d);
        });
        D().OnNextDialog(CDataFileProjectDlg::kTemplate, [&](CDialog& d) { D().Click(IDOK, &d); });
        SubMenu(ID_MAIN_PROJECT, IDC_SUB_PROJECT, ID_OPEN_PROJECT);
    }
    CView* Page() { return Frame().MasterFrame()->FindView(kViewNewDataFile); }
    int Row(const std::wstring& name)
    {
        auto* list = D().Get<CListCtrl>(CDataFileNew::kList, Page());
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            if (list->GetItemText(i, 0) == name)
                return i;
        return -1;
    }
    std::vector<SogVertex> stored_;
};
}  // namespace

TEST_P(MapTruthTest, StoredFeaturesAreOnTheMapAfterARestartAnOpenedProjectAndASwitchOfDataFiles)
{
    StoreThreeKinds();
    EXPECT_TRUE(MapShows(3)) << "as stored";

    Restart();
    EXPECT_TRUE(MapShows(3)) << "after a restart";

    // Open Project: the same project through the file dialog and the project dialog.
    OpenSameProject();
    EXPECT_TRUE(MapShows(3)) << "after Open Project";

    // A new data file holds nothing; making the first one current again brings all three back.
    const std::wstring first = Frame().m_project.info.strDataFileName;
    SubMenu(ID_MAIN_PROJECT, IDC_SUB_PROJECT, ID_DATA_FILE);
    D().OnNextDialog(CDataFileNewDataFileNameDlg::kTemplate, [&](CDialog& d) {
        D().SetEditText(CDataFileNewDataFileNameDlg::kName, L"Second", &d);
        D().Click(IDOK, &d);
    });
    D().Boxes().Answer(IDOK);  // created
    D().Click(CDataFileNew::kNew, Page());
    EXPECT_TRUE(MapShows(0)) << "on the new, empty data file";
    SubMenu(ID_MAIN_PROJECT, IDC_SUB_PROJECT, ID_DATA_FILE);
    ASSERT_GE(Row(first), 0);
    D().SelectListRow(CDataFileNew::kList, Row(first), Page());
    D().Boxes().Answer(IDOK);  // make it current
    D().Click(CDataFileNew::kSetCurrent, Page());
    EXPECT_EQ(Frame().m_project.info.strDataFileName, first);
    EXPECT_TRUE(MapShows(3)) << "after switching back";
}

TEST_P(MapTruthTest, TheShownOrUnshownSwitchRepaintsTheMapAtOnce)
{
    StoreThreeKinds();
    ShowWholeMap();
    // Filter by type: surfaces; the default shows what passes.
    D().OnNextDialog(CDataFileUpdateFactorFilterDlg::kTemplate, [&](CDialog& d) {
        D().Click(CDataFileUpdateFactorFilterDlg::kTypeCheck, &d);
        D().SelectCombo(CDataFileUpdateFactorFilterDlg::kType, kFormSurface, &d);
        D().Click(IDOK, &d);
    });
    SubMenu(ID_MAIN_MAP, IDC_SUB_MAP_OPTION, kFilter);
    const auto shownNow = [&](int expected) {
        // The screen as it stands: no zoom, no other redraw in between.
        const auto grid = GridByProj(stored_);
        const int point = PixelsNear(grid[0].first, grid[0].second, kPointBlue, 4);
        const double insideN = (grid[4].first + grid[5].first + grid[6].first) / 3;
        const double insideE = (grid[4].second + grid[5].second + grid[6].second) / 3;
        const int surface = PixelsNear(insideN, insideE, kSurfaceFill, 2);
        EXPECT_EQ((point >= 10) + (surface >= 20), expected) << "point " << point << ", surface " << surface;
        return surface >= 20;
    };
    EXPECT_TRUE(shownNow(1));
    D().ChooseNextMenu(kShowUnfiltered);
    D().Click(IDC_SUB_MAP_OPTION, Frame().SubMenuView());
    D().Pump();
    EXPECT_FALSE(shownNow(1)) << "the unfiltered point and line, at once";
    D().ChooseNextMenu(kShowFiltered);
    D().Click(IDC_SUB_MAP_OPTION, Frame().SubMenuView());
    D().Pump();
    EXPECT_TRUE(shownNow(1)) << "the filtered surface, at once";
}

// The display filter is part of the project's saved settings: after a restart
// and after Open Project the map shows what it showed when they were saved,
// and Zoom All takes in what is shown.
TEST_P(MapTruthTest, TheSavedDisplayFilterHoldsAfterARestartAndOpenProject)
{
    StoreThreeKinds();
    ShowWholeMap();
    D().OnNextDialog(CDataFileUpdateFactorFilterDlg::kTemplate, [&](CDialog& d) {
        D().Click(CDataFileUpdateFactorFilterDlg::kNameCheck, &d);
        D().SetEditText(CDataFileUpdateFactorFilterDlg::kName, L"P1", &d);
        D().Click(IDOK, &d);
    });
    SubMenu(ID_MAIN_MAP, IDC_SUB_MAP_OPTION, kFilter);
    EXPECT_TRUE(MapShowsKinds({true, false, false})) << "the point named P1, as filtered";

    Restart();
    EXPECT_TRUE(MapShowsKinds({true, false, false})) << "the point named P1 after a restart";

    SubMenu(ID_MAIN_MAP, IDC_SUB_MAP_OPTION, kShowUnfiltered);
    EXPECT_TRUE(MapShowsKinds({false, true, true})) << "what the filter leaves out";
    Restart();
    EXPECT_TRUE(MapShowsKinds({false, true, true})) << "what the filter leaves out, after a restart";

    OpenSameProject();
    EXPECT_TRUE(MapShowsKinds({false, true, true})) << "what the filter leaves out, after Open Project";
}

INSTANTIATE_TEST_SUITE_P(Languages, MapTruthTest, ::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH));
