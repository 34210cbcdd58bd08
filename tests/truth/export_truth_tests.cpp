// Exports of a stored point read by independent means: the ".JSB" time is the
// UTC of the GPS time the data file keeps (plain arithmetic with the 18 leap
// seconds of the day), and GDAL finds the ".CSV" columns where the format's
// label in the export list says they are.
#include "TruthTestEnv.h"

#include "datascreens/export/DataFileExportDlg.h"
#include "platform/base/DeviceFs.h"
#include "platform/ui/ComboBox.h"
#include "shell/filedlg/FileDlg.h"

#include <cmath>
#include <ctime>
#include <regex>

namespace {
using Export = CDataFileExportDlg;
constexpr UINT kFileExport = 32897;
constexpr int kCsvVariant = 6, kJsbVariant = 7;

class ExportTruthTest : public TruthTest {
protected:
    // The variant chosen in the export dialog, the target named in the file dialog.
    void ExportAs(CDialog& d, int variant, const std::wstring& name)
    {
        D().SelectCombo(Export::kFormat, variant, &d);
        D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
            EXPECT_TRUE(static_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Export"));
            D().SetEditText(CFileDlg::kName, name, &f);
            D().Click(IDOK, &f);
        });
        D().Boxes().Answer(IDOK);  // "Data Export Finished!"
        D().Click(Export::kExport, &d);
    }
    // ogrinfo's value of a field of the first feature, as text.
    static std::string Field(const std::string& info, int field)
    {
        std::smatch m;
        const std::regex re("field_" + std::to_string(field) + R"( \([A-Za-z0-9]+\) = ([^\n]*))");
        return std::regex_search(info, m, re) ? m[1].str() : std::string("(none)");
    }
};
}  // namespace

TEST_P(ExportTruthTest, JsbTimeIsUtcAndCsvColumnsAreWhereTheLabelSays)
{
    StoreElement(kFormPoint, L"P1", 7, 0, 0, [this](CDialog& c) {
        TypeIntoCombo(CDataFileRecordCreateDlg::kProperty, L"Oak", c);
    });
    const std::vector<SogVertex> stored = ReadSogVertices(ReadDeviceFile(Frame().m_dataFile.FilePath()));
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_TRUE(CreateDirectoryW(L"\\Export"));

    std::wstring csvLabel;
    D().OnNextDialog(Export::kTemplate, [&](CDialog& d) {
        csvLabel = D().Get<CComboBox>(Export::kFormat, &d)->GetLBText(kCsvVariant);
       
        ExportAs(d, kCsvVariant, L"points");
        ExportAs(d, kJsbVariant, L"points");
        D().Click(IDOK, &d);
    });
    SubMenu(ID_MAIN_PROJECT, IDC_SUB_PROJECT, kFileExport);

    // JSB: name@longitude@latitude@H@hhmmss.ss@ with the time in UTC.
    const std::string jsb = ReadDeviceFile(L"\\Export\\points.JSB");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(jsb, m, std::regex(R"(^P1@[^@]*@[^@]*@[^@]*@([0-9]{2})([0-9]{2})([0-9.]+)@)"))) << jsb;
    // GPS time began 1980-01-06 00:00:00 UTC (Unix 315964800); GPS ran 18 s ahead of UTC then.
    const double gps = 315964800.0 + stored[0].week * 604800.0 + stored[0].seconds;
    const time_t whole = static_cast<time_t>(std::floor(gps - 18));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    EXPECT_EQ(std::stoi(m[1]), utc.tm_hour) << jsb;
    EXPECT_EQ(std::stoi(m[2]), utc.tm_min) << jsb;
    EXPECT_NEAR(std::stod(m[3]), utc.tm_sec + (gps - std::floor(gps)), 0.005) << jsb;

    // CSV: every column the label names holds that value (further columns are the extended properties).
    const std::string label = WideToMb(csvLabel);
    ASSERT_TRUE(std::regex_search(label, m, std::regex(R"(^CSV\((.*)\)$)"))) << label;
    std::vector<std::string> columns;
    std::istringstream names(m[1].str());
    for (std::string c; std::getline(names, c, ',');)
        columns.push_back(c);
    ASSERT_EQ(columns.size(), 5u) << label;
    const auto grid = GridByProj(stored);
    ASSERT_EQ(grid.size(), 1u);
    const double antenna = Frame().m_params.m_RecordPar.AntPar.dHgt;
    int status = 0;
    const std::string csv = RunTool("ogrinfo -ro -al -oo HEADERS=NO CSV:" + Host(L"\\Export\\points.CSV"), status);
    ASSERT_EQ(status, 0) << csv;
    for (size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(label + " column " + columns[i]);
        const std::string value = Field(csv, static_cast<int>(i + 1));
        if (columns[i] == "E")
            EXPECT_NEAR(std::stod(value), grid[0].second, 0.0006);
        else if (columns[i] == "N")
            EXPECT_NEAR(std::stod(value), grid[0].first, 0.0006);
        else if (columns[i] == "h")
            EXPECT_NEAR(std::stod(value), stored[0].height - antenna, 0.0006);
        else if (columns[i] == "Name" || columns[i] == WideToMb(L"点名"))
            EXPECT_EQ(value, "P1");
        else if (columns[i] == "Code" || columns[i] == WideToMb(L"编码"))
            EXPECT_EQ(value, "Oak");
        else
            ADD_FAILURE() << "a column the test does not know";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ExportTruthTest, ::testing::Values(LANG_ID_CHINESE, LANG_ID_ENGLISH));
