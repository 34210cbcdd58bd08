// The export dialog behind File Export: every variant written through the
// file dialog from a data file of the project, then read by GDAL and audited
// by ezdxf; and the refusals.
#include "RecordScreensTestEnv.h"

#include "datascreens/export/DataFileExportDlg.h"
#include "geodesy/CoordSysParams.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/IoFaults.h"
#include "shell/filedlg/FileDlg.h"
#include "tests/datastore/StoreTestSupport.h"

#include <cmath>
#include <regex>

namespace {
using Export = CDataFileExportDlg;
constexpr UINT ID_FILE_EXPORT = 32897;

// The export dialog and the file dialog it raises each take over the program until they close, so
// a test queues what will happen inside a dialog first and then issues the command or click that
// opens it. What has to outlive the dialog is copied into locals by the scripts.
class ExportTest : public RecordScreensTest {
protected:
    // File Export from the frame; `script` runs in the dialog, which is then left with "Exit".
    void RunExport(std::function<void(Export&)> script)
    {
        // An ASSERT that fails inside the script returns from the script alone, so the click on
        // IDOK still closes the dialog and the test can go on. For the same reason a script must
        // leave the dialog open.
        D().OnNextDialog(Export::kTemplate, [&, script](CDialog& d) {
            script(static_cast<Export&>(d));
            D().Click(IDOK, &d);
        });
        ChooseCommand(D(), Frame(), ID_MAIN_PROJECT, ID_FILE_EXPORT);
    }
    // Chooses variant `index`, names the target in the file dialog and exports.
    void ExportAs(Export& d, int index, const std::wstring& folder, const std::wstring& name)
    {
        // The click on Export comes last, because it raises both the file dialog and the message
        // box, and their answers must be waiting by then. TearDown fails on a dialog script that
        // was never used, so this helper fits only exports that get as far as the file dialog.
        D().SelectCombo(Export::kFormat, index, &d);
        D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
            // The folder must exist before the export, or the tree cannot expand to it. The name
            // is typed without an extension; the chosen variant adds its own, so "a" becomes a.Dat
            // and "g" becomes g.CSV.
            EXPECT_TRUE(dynamic_cast<CFileDlg&>(f).Tree().ExpandToPath(folder));
            D().SetEditText(CFileDlg::kName, name, &f);
            D().Click(IDOK, &f);
        });
        D().Boxes().Answer(IDOK);
        D().Click(Export::kExport, &d);
    }
    std::string HostOf(const std::wstring& devicePath) const { return Host(devicePath); }
    // The number after "<field> (<type>) = " in ogrinfo's first feature.
    static double FieldNumber(const std::string& info, const std::string& field)
    {
        // The search stops at the first match, hence the first feature. With field_2, a line
        // "field_2 (Real) = 12.5" gives 12.5; the space required after the name keeps field_2 from
        // matching field_20. A missing field gives NaN, which makes every EXPECT_NEAR on it fail.
        std::smatch m;
        const std::regex re(field + R"( \([A-Za-z0-9]+\) = (-?[0-9.]+))");
        if (!std::regex_search(info, m, re))
            return std::nan("");
        return std::stod(m[1]);
    }
};
}  // namespace

TEST_F(ExportTest, EveryVariantIsWrittenAndReadBackByThePeers)
{
    StartIn(LANG_ID_CHINESE);  // the Chinese list holds all fourteen variants
    // The titles are added before the export so that the point shapefile can be checked for 颜色 as
    // well as for P1's value 红色.
    for (const wchar_t* title : {L"颜色", L"材料"}) {
        auto t = std::make_unique<PropertyTemplate>();
        t->strTitle = title;
        Frame().m_project.templates.Add(std::move(t));
    }
    // A Gauss-Kruger zone on the WGS-84 ellipsoid, central meridian 114, as PROJ can state it.
    CoordSysParams cs = DefaultCoordSysParams();
    // The fields not set here keep their defaults, and these have to agree with the scale of 1,
    // the false easting of 500000 and the zero latitude of origin given to cct below, or the
    // comparison fails.
    cs.szdDa = 6378137.0;
    cs.szdDf = 298.257223563;
    cs.szdCenter = 114.0;
    Frame().ApplyCoordSys(cs);
    LoadElements(SampleElements());
    ASSERT_TRUE(CreateDirectoryW(L"\\Export"));
    // The letter tells the variant when the files are read back: index 0 writes a, index 6 writes
    // g, and index 13 writes n. A format added to the list needs a further letter here, or its
    // name is empty.
    const std::wstring names[Export::kFormatCount] = {L"a", L"b", L"c", L"d", L"e", L"f", L"g",
                                                      L"h", L"i", L"j", L"k", L"l", L"m", L"n"};
    std::wstring dmsLabel;
    RunExport([&](Export& d) {
        EXPECT_EQ(D().Get<CComboBox>(Export::kFormat, &d)->GetCount(), Export::kFormatCount);
        // The label is copied now because the combo is gone once RunExport returns; the columns it
        // names are compared with the written file later.
        dmsLabel = D().Get<CComboBox>(Export::kFormat, &d)->GetLBText(Export::kFormatCount - 1);
        EXPECT_EQ(D().Text(Export::kFile, &d), Frame().m_project.strDataFolder + L"\\PLProject.sog");
        for (int i = 0; i < Export::kFormatCount; ++i) {
            SCOPED_TRACE(i);
            // Counting the boxes shows that an export raised exactly one, so a warning shown
            // before the closing message would be noticed too.
            const size_t before = Boxes().size();
            ExportAs(d, i, L"\\Export", names[i]);
            ASSERT_EQ(Boxes().size(), before + 1);
            EXPECT_EQ(Boxes().back().text, LoadStringW(487));
        }
    });
    double n = 0, e = 0, u = 0;
    Frame().WgsToLocal(30.5, 114.3, 25.0, n, e, u);
    // 1.5 is P1's antenna height. The grid lists hold the ground height, so u, converted from the
    // recorded 25.0, is reduced by it.
    const double h = u - 1.5;
    {
        int status = 0;
        // cct checks the projection independently of the program. It takes longitude before
        // latitude and prints easting before northing, the reverse of WgsToLocal's order, which is
        // why cctEast is read first.
        const std::string cct = RunPeer("echo '114.3 30.5 25 0' | cct -d 4 +proj=tmerc +ellps=WGS84 +lon_0=114 "
                                        "+lat_0=0 +k=1 +x_0=500000 +y_0=0",
                                        &status);
        ASSERT_EQ(status, 0) << cct;
        double cctEast = 0, cctNorth = 0, cctH = 0;
        ASSERT_EQ(std::sscanf(cct.c_str(), "%lf %lf %lf", &cctEast, &cctNorth, &cctH), 3) << cct;
        EXPECT_NEAR(n, cctNorth, 0.001);
        EXPECT_NEAR(e, cctEast, 0.001);
        EXPECT_NEAR(u, cctH, 0.001);
    }

    // The lists: names, grid and geodetic values as recorded.
    const std::string dat = ReadDeviceFile(L"\\Export\\a.Dat");
    char expected[128];
    // This list has north before east, while the CSV variant checked below has east first. The
    // closing comma makes sure that the height ends after three decimals.
    std::snprintf(expected, sizeof expected, "P1,%.3f,%.3f,%.3f,", n, e, h);
    EXPECT_NE(dat.find(expected), std::string::npos) << dat;
    // Angles are packed as degrees, then minutes and seconds after the point: 114.3 degrees is
    // 114°18'00" and is written 114.18, and 30.5 degrees is written 30.30. The height stays 25.000
    // here, with no antenna height taken off.
    EXPECT_NE(ReadDeviceFile(L"\\Export\\d.Dat").find("P1,114.180000000000,30.300000000000,25.000,"), std::string::npos);
    EXPECT_NE(ReadDeviceFile(L"\\Export\\h.JSB").find("P1@114.180000000000@30.300000000000@25.000@"), std::string::npos);
    EXPECT_NE(ReadDeviceFile(L"\\Export\\i.dat").find(WideToMb(L"路线")), std::string::npos);
    const std::string dms = ReadDeviceFile(L"\\Export\\n.csv");
    // Searching backwards from position 0 can match only at the start, so this tests that the file
    // begins with the two header lines.
    EXPECT_EQ(dms.rfind("PLProject\r\n" + WideToMb(L"点名,经度(度)"), 0), 0u) << dms.substr(0, 80);
    // Its label in the list names the columns in the same order: longitude (L) before latitude (B).
    EXPECT_EQ(dmsLabel.rfind(L"CSV(Name,Ld,Lm,Ls,Bd,Bm,Bs,", 0), 0u) << WideToMb(dmsLabel);

    int status = 0;
    // CSV (name, E, N, h, code): GDAL reads the grid values of the point.
    const std::string csv = RunPeer("ogrinfo -ro -al -oo HEADERS=NO CSV:" + HostOf(L"\\Export\\g.CSV"), &status);
    ASSERT_EQ(status, 0) << csv;
    EXPECT_NEAR(FieldNumber(csv, "field_2"), e, 0.0006) << csv;
    EXPECT_NEAR(FieldNumber(csv, "field_3"), n, 0.0006) << csv;
    EXPECT_NEAR(FieldNumber(csv, "field_4"), h, 0.0006) << csv;
    const std::string csv5 = RunPeer("ogrinfo -ro -al -oo HEADERS=NO CSV:" + HostOf(L"\\Export\\m.csv"), &status);
    ASSERT_EQ(status, 0) << csv5;
    EXPECT_NE(csv5.find("field_1 (String) = P1"), std::string::npos) << csv5;

    // DXF: ezdxf finds nothing to fix and reads the names.
    const std::string audit = RunPeer(
        "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1], encoding='gbk'); a=d.audit(); "
        "print('ERRORS', len(a.errors), 'FIXES', len(a.fixes)); "
        "print('LABELS', '|'.join(e.dxf.text for e in d.modelspace().query('TEXT')))\" " +
            HostOf(L"\\Export\\e.Dxf"),
        &status);
    ASSERT_EQ(status, 0) << audit;
    EXPECT_NE(audit.find("ERRORS 0 FIXES 0"), std::string::npos) << audit;
    EXPECT_NE(audit.find("P1"), std::string::npos) << audit;
    // ezdxf has already decoded the GBK text, so the names compare with plain literals, unlike the
    // raw file bytes above, which need WideToMb.
    EXPECT_NE(audit.find("路线"), std::string::npos) << audit;
    EXPECT_NE(audit.find("地块"), std::string::npos) << audit;

    // Shapefiles: one set per kind, names and Chinese attributes as recorded.
    const std::string points = RunPeer("ogrinfo -ro -al '" + HostOf(L"\\Export\\k_Point.shp") + "'", &status);
    ASSERT_EQ(status, 0) << points;
    EXPECT_NE(points.find("Feature Count: 1"), std::string::npos) << points;
    EXPECT_NE(points.find("= P1"), std::string::npos) << points;
    EXPECT_NE(points.find("= 红色"), std::string::npos) << points;
    EXPECT_NE(points.find("颜色"), std::string::npos) << points;
    std::smatch m;
    // The pattern accepts exactly two numbers, easting then northing, so a point carrying a height
    // in its geometry would not match.
    ASSERT_TRUE(std::regex_search(points, m, std::regex(R"(POINT \(([0-9.]+) ([0-9.]+)\))"))) << points;
    EXPECT_NEAR(std::stod(m[1]), e, 0.001);
    EXPECT_NEAR(std::stod(m[2]), n, 0.001);
    const std::string lines = RunPeer("ogrinfo -ro -al '" + HostOf(L"\\Export\\k_Line.shp") + "'", &status);
    ASSERT_EQ(status, 0) << lines;
    EXPECT_NE(lines.find("LINESTRING"), std::string::npos) << lines;
    EXPECT_NE(lines.find("= 路线"), std::string::npos) << lines;
    EXPECT_NE(lines.find("= 沥青"), std::string::npos) << lines;
    const std::string surfaces = RunPeer("ogrinfo -ro -al '" + HostOf(L"\\Export\\k_Surface.shp") + "'", &status);
    ASSERT_EQ(status, 0) << surfaces;
    EXPECT_NE(surfaces.find("POLYGON"), std::string::npos) << surfaces;
    const std::string geographic = RunPeer("ogrinfo -ro -al '" + HostOf(L"\\Export\\l_Point.shp") + "'", &status);
    ASSERT_EQ(status, 0) << geographic;
    // The geographic shapefile holds decimal degrees, 114.3 and 30.5, not the packed form of
    // d.Dat.
    EXPECT_NE(geographic.find("POINT (114.3 30.5)"), std::string::npos) << geographic;
    EXPECT_NE(geographic.find("GEOGCRS[\"WGS 84\""), std::string::npos) << geographic;
    // The program's open data file was not touched.
    EXPECT_EQ(Frame().m_dataFile.GetFeatureCount(), 3);
}

TEST_F(ExportTest, RefusalsAndFailuresAreSaid)
{
    // SetUp has already started the program in English, which the literal messages and the list of
    // eight formats below rely on.
    LoadElements(SampleElements());
    WriteDeviceFile(kRecordDataFolder + L"\\Empty.sog", "");
    ASSERT_TRUE(CreateDirectoryW(L"\\Export"));
    const struct {
        const char* what;
        std::function<void(Export&)> prepare;
        std::wstring message;
    } cases[] = {
        {"no file", [&](Export& d) { D().SetEditText(Export::kFile, L"", &d); }, LoadStringW(376)},
        {"missing file", [&](Export& d) { D().SetEditText(Export::kFile, L"\\Nowhere\\x.sog", &d); }, LoadStringW(376)},
        {"a folder", [&](Export& d) { D().SetEditText(Export::kFile, kRecordDataFolder, &d); }, LoadStringW(376)},
    };
    RunExport([&](Export& d) {
        EXPECT_EQ(D().Get<CComboBox>(Export::kFormat, &d)->GetCount(), 8) << "the English list";
        // Each case spoils the file name, so the good one is saved first and put back afterwards.
        // No file dialog script is queued: if one opened, TearDown would report it as unexpected.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const std::wstring file = D().Text(Export::kFile, &d);
            c.prepare(d);
            D().Boxes().Answer(IDOK);
            D().Click(Export::kExport, &d);  // no file dialog opens
            ASSERT_FALSE(Boxes().empty());
            EXPECT_EQ(Boxes().back().text, c.message);
            EXPECT_EQ(Boxes().back().caption, L"Warning");
            D().SetEditText(Export::kFile, file, &d);
            D().SelectCombo(Export::kFormat, 0, &d);
        }
        // An empty data file.
        D().SetEditText(Export::kFile, kRecordDataFolder + L"\\Empty.sog", &d);
        // An empty data file is refused only after the target has been chosen, so the file dialog
        // does appear here, and no target file may be left behind.
        ExportAs(d, 0, L"\\Export", L"empty");
        EXPECT_EQ(Boxes().back().text, L"The Data File is Empty, Can't Export!");
        EXPECT_EQ(GetFileAttributesW(L"\\Export\\empty.Dat"), INVALID_FILE_ATTRIBUTES);
        // A target that cannot be written: a warning naming it, not "finished".
        D().SetEditText(Export::kFile, kRecordDataFolder + L"\\PLProject.sog", &d);
        {
            // The block confines the fault to this one export; the writes further down have to
            // succeed.
            IoFaultInjector fault;
            fault.FailOpenForWrite();
            ExportAs(d, 6, L"\\Export", L"full");
        }
        EXPECT_EQ(Boxes().back().caption, L"Warning");
        EXPECT_NE(Boxes().back().text.find(L"full.CSV"), std::wstring::npos) << Boxes().back().text;
        EXPECT_EQ(GetFileAttributesW(L"\\Export\\full.CSV"), INVALID_FILE_ATTRIBUTES);
        // A data file picked with "Open" joins the list and is the one exported.
        WriteDeviceFile(L"\\Other.sog", SogText({SampleElements()[0]}));
        // The path leads to the file itself and no name is typed, so the selection in the tree has
        // to supply it.
        D().OnNextDialog(CFileDlg::kTemplate, [&](CDialog& f) {
            EXPECT_TRUE(dynamic_cast<CFileDlg&>(f).Tree().ExpandToPath(L"\\Other.sog"));
            D().Pump();
            D().Click(IDOK, &f);
        });
        D().Click(Export::kOpen, &d);
        EXPECT_EQ(D().Text(Export::kFile, &d), L"\\Other.sog");
        ExportAs(d, 0, L"\\Export", L"other");
        EXPECT_EQ(Boxes().back().text, L"Data Export Finished!");
    });
    const std::string other = ReadDeviceFile(L"\\Export\\other.Dat");
    // The picked file holds one element with one vertex, so a single line shows that it was
    // exported and not the project's file of three elements.
    EXPECT_EQ(std::count(other.begin(), other.end(), '\n'), 1) << other;
}

TEST_F(ExportTest, FolderScanListsDataFilesOnly)
{
    // The extension counts in either case but must end the name, dot included: c.Sog.txt, x.og and
    // abcd are left out, and so is xsog below, which has the letters without the dot.
    for (const wchar_t* name : {L"A.sog", L"b.SOG", L"c.Sog.txt", L"x.og", L"abcd"})
        WriteDeviceFile(L"\\Scan\\" + std::wstring(name), "");
    WriteDeviceFile(L"\\Scan\\Sub\\z.sog", "");
    WriteDeviceFile(L"\\Scan\\xsog", "");  // four characters
    // The dialog is never shown; the scan works on the constructed object alone. Files come back
    // as bare names, subfolders as full paths, and z.sog inside Sub is not listed.
    Export dlg(Frame().m_project, {}, &Frame());
    dlg.ScanFolder(L"\\Scan");
    EXPECT_EQ(dlg.DataFileNames(), (std::vector<std::wstring>{L"A.sog", L"b.SOG"}));
    EXPECT_EQ(dlg.SubFolders(), (std::vector<std::wstring>{L"\\Scan\\Sub"}));
}

TEST_F(ExportTest, ScreensInBothLanguages)
{
    for (const LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        // The program is started anew for each language, replacing the English start made by
        // SetUp.
        StartIn(lang);
        const std::string suffix = lang == LANG_ID_CHINESE ? "_zh.png" : "_en.png";
        RunExport([&](Export& d) {
            D().Pump();
            EXPECT_TRUE(MatchesGolden("record_export" + suffix, RECT{0, 143, 477, 587}));
            // The CSV variant chosen: its label names the columns in the order they are written.
            D().SelectCombo(Export::kFormat, 6, &d);
            // Index 6 is a CSV variant in the Chinese list and in the shorter English one, so one
            // index serves both languages.
            EXPECT_TRUE(MatchesGolden("record_export_csv" + suffix, RECT{0, 143, 477, 587}));
        });
    }
}
