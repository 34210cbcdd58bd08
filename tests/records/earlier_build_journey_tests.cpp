// A surveyor's way through a project an earlier build wrote (tests/data/
// earlier_builds, made by scripts/earlier-corpus/make), in both languages: the
// project opened from the menu, a record renamed in the record browser, the data
// file exported, and every record there with its antenna height, the negative
// ones and the one of a kilometre included. The pond's antenna height of
// 1000 km, which no dialog takes today, stays as it was stored when the pond is
// renamed, in the list and in the tree.
#include "RecordScreensTestEnv.h"

#include "datascreens/browse/RecordLookoverDlg.h"
#include "datascreens/browse/RecordLookoverEditDlg.h"
#include "datascreens/ProjectDlg.h"
#include "datascreens/export/DataFileExportDlg.h"
#include "platform/base/DeviceFs.h"
#include "shell/filedlg/FileDlg.h"
#include "shell/helpers/ValueRange.h"
#include "tests/datastore/StoreTestSupport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {
using Browser = CDataFileRecordLookoverDlg;
using Edit = CDataFileRecordLookoverEditDlg;
using Export = CDataFileExportDlg;
constexpr UINT ID_LOOKOVER = 33057, ID_FILE_EXPORT = 32897;
const std::string kCorpus = std::string(PELAGOR_TEST_DATA) + "/earlier_builds";
const std::wstring kProject = L"\\Application Data\\Day2\\Day2.plp";
const std::wstring kSog = L"\\Application Data\\Day2\\Data\\Day2.sog";

// Each record of Day2.sog as the earlier build read it: its name in a list -> (height, antenna height).
std::multimap<std::string, std::pair<double, double>> RecordsThen()
{
    std::multimap<std::string, std::pair<double, double>> records;
    std::ifstream in(kCorpus + "/manifest.txt", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');)
            f.push_back(x);
        // A line's or surface's vertices are listed as "<name>_<n>", counted from 1.
        if (f.size() > 11 && f[0] == "sog" && f[1] == "Day2.sog")
            records.emplace(f[3] == "0" ? f[4] : f[4] + "_" + std::to_string(std::stoi(f[8]) + 1),
                            std::pair{std::stod(f[11]), std::stod(f[6])});
    }
    return records;
}

class EarlierBuildJourney : public RecordScreensTest {
protected:
    void OpenCorpusProject()
    {
        std::filesystem::copy(kCorpus + "/Application Data", Host(L"\\Application Data"),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& d) {
            EXPECT_TRUE(static_cast<CFileDlg&>(d).Tree().ExpandToPath(kProject));
            D().Click(IDOK);
        });
        // The project's own words, as the earlier build wrote them, then OK.
        D().OnNextDialog(CDataFileProjectDlg::kTemplate, [&](CDialog& d) {
            EXPECT_EQ(D().Text(CDataFileProjectDlg::kRemark, &d), L"Day two, 第二天");
            D().Click(IDOK, &d);
        });
        ChooseCommand(D(), Frame(), ID_MAIN_PROJECT, ID_OPEN_PROJECT);
        ASSERT_EQ(Frame().m_project.strName, L"Day2");
        ASSERT_EQ(Frame().m_dataFile.FilePath(), kSog);
    }
};
}  // namespace

TEST_F(EarlierBuildJourney, OpenedRenamedExportedWithEveryAntennaHeightInBothLanguages)
{
    const std::multimap<std::string, std::pair<double, double>> then = RecordsThen();
    ASSERT_EQ(then.size(), 13u);
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        SCOPED_TRACE(lang == LANG_ID_CHINESE ? "Chinese" : "English");
        StartIn(lang);
        OpenCorpusProject();
        const std::string before = ReadDeviceFile(kSog);
        EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 6) << "every record of the earlier build is read";
        EXPECT_EQ(Frame().m_params.m_RecordPar.AntPar.dHgt, -0.25) << "the antenna height it was set to";

        // The first point renamed in the record browser.
        D().OnNextDialog(Browser::kTemplate, [&](CDialog& b) {
            D().OnNextDialog(Edit::kTemplate, [&](CDialog& e) {
                D().SelectCombo(Edit::kAction, Edit::kModify, &e);
                D().SetEditText(Edit::kName, L"P1a", &e);
                D().Click(IDOK, &e);
            });
            D().DoubleTapListRow(Browser::kList, 0, &b);
            D().Click(IDOK, &b);
        });
        ChooseCommand(D(), Frame(), ID_MAIN_TOOL, ID_LOOKOVER);
        // Only the renamed record's line changed, in its place.
        std::string expected = before;
        expected.replace(expected.find("1,[POINT],0,P1,"), 15, "1,[POINT],0,P1a,");
        EXPECT_EQ(ReadDeviceFile(kSog), expected);

        // The data file exported as a list of names and ground heights.
        ASSERT_TRUE(std::filesystem::create_directories(Host(L"\\Export")) ||
                    std::filesystem::is_directory(Host(L"\\Export")));
        D().OnNextDialog(Export::kTemplate, [&](CDialog& d) {
            D().SelectCombo(Export::kFormat, 6, &d);  // CSV(Name,E,N,h,Code)
            D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
                EXPECT_TRUE(dynamic_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Export"));
                D().SetEditText(CFileDlg::kName, L"day2", &f);
                D().Click(IDOK, &f);
            });
            D().Boxes().Answer(IDOK);
            D().Click(Export::kExport, &d);
            D().Click(IDOK, &d);
        });
        ChooseCommand(D(), Frame(), ID_MAIN_PROJECT, ID_FILE_EXPORT);
        // GDAL reads every record, each ground height its height less its antenna's.
        int status = 0;
        const std::string csv = RunPeer("ogrinfo -ro -al -oo HEADERS=NO CSV:" + Host(L"\\Export\\day2.CSV"), &status);
        ASSERT_EQ(status, 0) << csv;
        std::multimap<std::string, double> exported;
        const std::regex feature(R"(field_1 \([A-Za-z]+\) = ([^\n]*)\n(?:[^\n]*\n){2}\s*field_4 \([A-Za-z]+\) = (-?[0-9.]+))");
        for (auto it = std::sregex_iterator(csv.begin(), csv.end(), feature); it != std::sregex_iterator(); ++it) {
            // The list is GBK, as the program writes it.
            exported.emplace(WideToUtf8(MbToWide((*it)[1].str())), std::stod((*it)[2]));
        }
        ASSERT_EQ(exported.size(), then.size()) << csv;
        for (const auto& [name, values] : then) {
            const std::string now = name == "P1" ? "P1a" : name;
            const auto [from, to] = exported.equal_range(now);
            bool found = false;
            for (auto it = from; it != to; ++it)
                found = found || std::fabs(it->second - (values.first - values.second)) < 0.0006;
            EXPECT_TRUE(found) << name << " h " << values.first << " antenna " << values.second;
        }
        std::filesystem::remove_all(Host(L"\\Export"));
    }
}

// The earlier build stored the pond (element 5) with an antenna height of
// 1000000 m. The edit dialog shows it, a rename in the list or in the tree
// saves with the height as it stands, and a height the surveyor types is still
// held to the range.
TEST_F(EarlierBuildJourney, AnAntennaHeightOutOfRangeLeftAsShownBlocksNoRename)
{
    StartIn(LANG_ID_ENGLISH);
    OpenCorpusProject();
    const std::string before = ReadDeviceFile(kSog);
    const std::string pond = WideToMb(L"池塘");
    // The pond's four lines with the name `name`, the rest of the file as it was.
    const auto renamed = [&](const std::wstring& name) {
        std::string expected = before;
        for (int vertex = 0; vertex < 4; ++vertex) {
            const std::string line = "5,[SURFACE]," + std::to_string(vertex) + ",";
            expected.replace(expected.find(line + pond + ","), line.size() + pond.size(), line + WideToMb(name));
        }
        return expected;
    };
    ASSERT_NE(before.find(",1000000.000,pond,"), std::string::npos);
    constexpr int kPondRow = 8;  // after the three points and the fence's five vertices

    D().OnNextDialog(Browser::kTemplate, [&](CDialog& d) {
        auto& b = static_cast<Browser&>(d);
        ASSERT_EQ(b.List().GetItemText(kPondRow, Browser::kColName), L"池塘");
        // A height typed out of range is refused, and nothing changes.
        D().OnNextDialog(Edit::kTemplate, [&](CDialog& e) {
            EXPECT_EQ(D().Text(Edit::kAntHeight, &e), L"1000000.000");
            D().SelectCombo(Edit::kAction, Edit::kModify, &e);
            D().SetEditText(Edit::kAntHeight, L"1000001", &e);
            const size_t boxes = Boxes().size();
            D().Boxes().Answer(IDOK);
            D().Click(IDOK, &e);
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_EQ(Boxes().back().text, RangeWarning(Quantity::kAntennaHeight));
            EXPECT_TRUE(D().HasFocus(Edit::kAntHeight, &e));
            D().Click(IDCANCEL, &e);
        });
        D().DoubleTapListRow(Browser::kList, kPondRow, &b);
        EXPECT_FALSE(b.Modified());
        // The name alone changed: the dialog closes, the height stays as shown.
        const size_t boxes = Boxes().size();
        D().OnNextDialog(Edit::kTemplate, [&](CDialog& e) {
            D().SelectCombo(Edit::kAction, Edit::kModify, &e);
            D().SetEditText(Edit::kName, L"池塘2", &e);
            D().Click(IDOK, &e);
        });
        D().DoubleTapListRow(Browser::kList, kPondRow, &b);
        EXPECT_EQ(Boxes().size(), boxes);
        EXPECT_TRUE(b.Modified());
        EXPECT_EQ(b.List().GetItemText(kPondRow, Browser::kColAntHeight), L"1000000.000");
        D().Click(IDOK, &b);
    });
    ChooseCommand(D(), Frame(), ID_MAIN_TOOL, ID_LOOKOVER);
    EXPECT_EQ(ReadDeviceFile(kSog), renamed(L"池塘2"));

    // The same in the tree, where a Modify is the whole element's.
    D().OnNextDialog(Browser::kTemplate, [&](CDialog& d) {
        auto& b = static_cast<Browser&>(d);
        D().SelectCombo(Browser::kView, 1, &b);
        HTREEITEM item = b.Tree().GetRootItem();
        for (int i = 0; i < 4 && item; ++i)
            item = b.Tree().GetNextSiblingItem(item);
        ASSERT_EQ(b.Tree().GetItemText(item), L"5# 池塘2");
        D().OnNextDialog(Edit::kTemplate, [&](CDialog& e) {
            EXPECT_EQ(D().Text(Edit::kAntHeight, &e), L"1000000.000m");
            D().SelectCombo(Edit::kAction, Edit::kModify, &e);
            D().SetEditText(Edit::kName, L"池塘3", &e);
            D().Click(IDOK, &e);
        });
        D().SelectTreeItem(Browser::kTree, item, &b);
        RECT r{};
        b.Tree().GetItemRect(item, &r, TRUE);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        b.Tree().ClientToScreen(&p);
        D().DoubleTapAt(p);
        EXPECT_EQ(b.Tree().GetItemText(item), L"5# 池塘3");
        D().Click(IDOK, &b);
    });
    ChooseCommand(D(), Frame(), ID_MAIN_TOOL, ID_LOOKOVER);
    EXPECT_EQ(ReadDeviceFile(kSog), renamed(L"池塘3"));
    EXPECT_EQ(Frame().m_dataFile.FindFeatureById(5)->attributes.antennaHeight, 1000000.0);
}
