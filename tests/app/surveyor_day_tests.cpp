// A surveyor's day with the real program as a process, headless on a fresh
// device, the built-in receiver simulator walking, driven through --drive as a
// person drives it (taps, keys, typing; every dialog and message box the real
// one): a project with its coordinate system, corrections from an NTRIP caster
// (RTKLIB's str2str), a point, a line and a surface with their properties
// recorded by the store key as the simulator walks, the orderly
// exit; then a restart that finds it all there.
#include "AppTestEnv.h"

#include "datascreens/DataFileNew.h"
#include "datascreens/export/DataFileExportDlg.h"
#include "shell/filedlg/FileDlg.h"
#include "mapview/screens/GraphDXFDlg.h"
#include "mapview/screens/GraphImageSetDlg.h"
#include "platform/gdi/Png.h"
#include "platform/gdi/Surface.h"
#include "tools/ToolCorLibDlg.h"
#include "tools/calib/ControlLibDlgs.h"
#include "tools/calib/ToolControlLib.h"
#include "geodesy/DmsAngle.h"
#include "geodesy/GeoConstants.h"
#include "tests/geodesy/PeerRun.h"
#include "tools/nav/NavView.h"
#include "datascreens/ProjectDlg.h"
#include "datascreens/record/RecordCorDlg.h"
#include "datascreens/record/RecordCreateDlg.h"
#include "datascreens/record/RecordTexts.h"
#include "geodesy/screens/ConfigCorSysDlg.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "shell/app/AppIds.h"
#include "shell/app/DriveCommand.h"
#include "tests/app/ProgramProcess.h"
#include "tests/corrscreens/ScreensTestEnv.h"

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <cmath>
#include <iterator>
#include <array>
#include <map>
#include <chrono>
#include <random>
#include <regex>
#include <thread>
#include <sstream>

namespace {
constexpr UINT kVkStore = VK_F1 + 4;  // the handheld's store key
constexpr UINT kAntennaDialog = 170;
constexpr int kAntennaHeight = 1081;
constexpr int kCoordSysName = 1323;
constexpr UINT kCollectFinish = 551;
// Options page, real-time settings and their external-source dialog; the real-time status page.
constexpr int kRealtimeButton = 1074, kCorrectionSource = 1087, kExternalSourceButton = 1098;
constexpr int kConnection = 1090, kAddress = 1091, kMountPoint = 1092, kNetPort = 1093, kUser = 1097, kPassword = 1098;
constexpr int kLinkTarget = 1036, kOpenLink = 1099, kByteCount = 1034;
constexpr UINT kRealtimeDialog = 172, kExternalSourceDialog = 173;
// The options page's logging settings and their Max STD.
constexpr int kLoggingButton = 1073, kMaxStd = 1067;
constexpr UINT kLoggingDialog = 165;
constexpr UINT kCloseText = 190, kDataTransText = 477;
constexpr UINT kFileExport = 32897, kExportDone = 487;
constexpr UINT kNavTarget = 32831, kNavNext = 33034, kTargetText = 510;
constexpr UINT kZoomAll = 32874, kBackgroundFiles = 32979, kImageFiles = 32967;
constexpr int kFileTree = 1335, kFileType = 1336;
constexpr COLORREF kPhotoGreen = RGB(0x20, 0xa0, 0x40);
// The calibration's plane similarity from PROJ's Gauss-Kruger grid to the site's.
constexpr double kRotation = 0.00011, kScale = 1.0000125, kShiftNorth = 2.35, kShiftEast = -1.75;
// Where the simulated receiver stands when it does not walk, and a stakeout point
// of the library given by latitude and longitude (39 54 30 N, 116 23 55 E).
constexpr double kSimLat = 39.9075, kSimLon = 116.3972;
constexpr double kT3Lat = 39 + 54 / 60.0 + 30 / 3600.0, kT3Lon = 116 + 23 / 60.0 + 55 / 3600.0;

std::string Utf8(const std::wstring& text) { return EscapeDriveText(text); }
std::string Id(int id) { return std::to_string(id); }

std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SurveyorDayTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        device_ = root_ + "/device";
        std::filesystem::create_directories(device_);
    }
    // The program with the simulated receiver walking its circle, or standing at its start.
    void Launch(const std::string& name, const std::string& path = "walking")
    {
        program_.reset();
        program_ = std::make_unique<DrivenProgram>(device_, root_ + "/" + name + ".err",
                                                   std::vector<std::string>{"--sim-path", path});
        ASSERT_TRUE(program_->Started());
    }
    DrivenProgram& P() { return *program_; }
    // Runs each command; the first that is not answered "ok" fails the test.
    ::testing::AssertionResult Run(const std::vector<std::string>& commands)
    {
        for (const std::string& c : commands) {
            const std::string answer = P().Ask(c);
            if (answer != "ok" && answer.rfind("ok ", 0) != 0)
                return ::testing::AssertionFailure() << c << " -> " << answer << "\n" << P().Errors()
                                                     << "in front: " << P().Ask("top", 10) << " " << P().Ask("box", 10);
        }
        return ::testing::AssertionSuccess();
    }
    std::string Answer(const std::string& command)
    {
        std::string payload;
        EXPECT_TRUE(P().Ok(command, &payload));
        return payload;
    }
    // A section of the status line's main menu, then a command of the sub-menu bar's button.
    std::vector<std::string> Menu(UINT section, int subButton, UINT command)
    {
        return {"menu " + Id(section), "click " + Id(IDC_TOP_MENU), "menu " + Id(command), "click " + Id(subButton)};
    }
    // The receiver has a fix: satellites are counted in the status line.
    ::testing::AssertionResult WaitForFix() { return Run({"wait-top 60 frame", "wait-text 120 " + Id(IDC_TOP_SATS) + " 1"}); }
    // An element by the store key: the record dialog collects, the new element gets its
    // form (0 point, 1 line, 2 surface), name and property, then `settings` (the
    // line's or surface's), and the antenna height is confirmed.
    ::testing::AssertionResult Store(int form, const std::string& name, const std::string& property,
                                     const std::string& antenna, const std::vector<std::string>& settings = {})
    {
        return Run(StoreSteps(form, name, property, antenna, settings));
    }
    std::vector<std::string> StoreSteps(int form, const std::string& name, const std::string& property,
                                        const std::string& antenna, const std::vector<std::string>& settings = {})
    {
        using Rec = CDataFileRecordCorDlg;
        using Create = CDataFileRecordCreateDlg;
        std::vector<std::string> steps = {
            "key " + Id(kVkStore), "wait-top 60 dialog " + Id(Rec::kTemplate),
            "wait-text 120 " + Id(Rec::kState) + " " + Utf8(LoadStringW(kCollectFinish)), "click " + Id(IDOK),
            "wait-top 60 dialog " + Id(Create::kTemplate), "listrow " + Id(Create::kFormList) + " " + Id(form),
            "settext " + Id(Create::kName) + " " + name, "settext " + Id(Create::kProperty) + " " + property};
        steps.insert(steps.end(), settings.begin(), settings.end());
        steps.insert(steps.end(), {"click " + Id(IDOK), "wait-top 60 dialog " + Id(kAntennaDialog),
                                   "settext " + Id(kAntennaHeight) + " " + antenna, "click " + Id(IDOK),
                                   "wait-top 60 frame"});
        return steps;
    }
    // The main menu's exit, confirmed; the program then ends in order.
    ::testing::AssertionResult Exit()
    {
        if (auto r = Run({"menu " + Id(ID_MAIN_EXIT), "click " + Id(IDC_TOP_MENU), "wait-top 60 box"}); !r)
            return r;
        const std::string box = Answer("box");
        if (box.find(Utf8(LoadStringW(IDS_CONFIRM_EXIT))) == std::string::npos)
            return ::testing::AssertionFailure() << "not the exit question: " << box;
        if (auto r = P().Ok("click " + Id(IDOK)); !r)
            return r;
        const int code = P().WaitForExit(120);
        if (code != kExitCode)
            return ::testing::AssertionFailure() << "exit code " << code << "\n" << P().Errors();
        return ::testing::AssertionSuccess();
    }
    // The caster as a surveyor sets it: options page, real-time settings, external source.
    ::testing::AssertionResult SetCaster(int port)
    {
        return Run({"menu " + Id(ID_MAIN_SETUP), "click " + Id(IDC_TOP_MENU), "wait-enabled 60 " + Id(kRealtimeButton),
                    "click " + Id(kRealtimeButton), "wait-top 60 dialog " + Id(kRealtimeDialog),
                    "combo " + Id(kCorrectionSource) + " 1", "click " + Id(kExternalSourceButton),
                    "wait-top 60 dialog " + Id(kExternalSourceDialog), "combo " + Id(kConnection) + " 0",
                    "settext " + Id(kAddress) + " 127.0.0.1", "settext " + Id(kNetPort) + " " + Id(port),
                    "settext " + Id(kMountPoint) + " MNT", "settext " + Id(kUser) + " user",
                    "settext " + Id(kPassword) + " pwd",
                    "click " + Id(IDOK), "wait-top 60 dialog " + Id(kRealtimeDialog), "click " + Id(IDOK),
                    "wait-top 60 frame"});
    }
    // The logging settings' Max STD as a surveyor sets it for points taken without
    // corrections, whose residuals are metres: options page, logging settings.
    ::testing::AssertionResult SetMaxStd(const std::string& metres)
    {
        return Run({"menu " + Id(ID_MAIN_SETUP), "click " + Id(IDC_TOP_MENU), "wait-enabled 60 " + Id(kLoggingButton),
                    "click " + Id(kLoggingButton), "wait-top 60 dialog " + Id(kLoggingDialog),
                    "settext " + Id(kMaxStd) + " " + metres, "click " + Id(IDOK), "wait-top 60 frame"});
    }
    // The status menu's real-time page.
    ::testing::AssertionResult ShowRealtimePage()
    {
        return Run(Menu(ID_MAIN_STATUS, IDC_SUB_STATUS, ID_STATUS_EXTERNAL));
    }
    // File Export of the open data file in every variant, each named by its letter
    // (a, b, ...) in the device's top folder; each is reported done.
    ::testing::AssertionResult ExportAll()
    {
        using Export = CDataFileExportDlg;
        if (auto r = Run(Menu(ID_MAIN_PROJECT, IDC_SUB_PROJECT, kFileExport)); !r)
            return r;
        for (int i = 0; i < Export::kFormatCount; ++i) {
            if (auto r = Run({"wait-top 60 dialog " + Id(Export::kTemplate), "combo " + Id(Export::kFormat) + " " + Id(i),
                              "click " + Id(Export::kExport), "wait-top 60 dialog " + Id(CFileDlg::kTemplate),
                              "settext " + Id(CFileDlg::kName) + " " + std::string(1, char('a' + i)),
                              "click " + Id(IDOK), "wait-top 60 box"});
                !r)
                return r << " (variant " << i << ")";
            const std::string box = Answer("box");
            if (box.find(Utf8(LoadStringW(kExportDone))) == std::string::npos)
                return ::testing::AssertionFailure() << "variant " << i << ": " << box;
            if (auto r = P().Ok("click " + Id(IDOK)); !r)
                return r;
        }
        return Run({"wait-top 60 dialog " + Id(Export::kTemplate), "click " + Id(IDOK), "wait-top 60 frame"});
    }
    std::string Job(const std::string& file) const { return device_ + "/Application Data/Job1/" + file; }

    void CheckExports(const std::string& day);
    void StakeOut(double north, double east);
    void StakeOutToGeodeticTarget();
    ::testing::AssertionResult MapShowsStoredFeatures(const std::string& shot);
    void Calibrate();
    void WriteBackgrounds(double north, double east);
    void AddBackgrounds();
    ::testing::AssertionResult MapShowsBackgrounds(const std::string& shot);

    std::string device_;
    std::unique_ptr<DrivenProgram> program_;
};

// The fields of the data file's first line whose text starts with `start`.
std::vector<std::string> RecordFields(const std::string& data, const std::string& start)
{
    std::istringstream lines(data);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind(start, 0) == 0) {
            std::vector<std::string> fields;
            std::istringstream parts(l);
            for (std::string f; std::getline(parts, f, ',');)
                fields.push_back(f);
            return fields;
        }
    return {};
}

double FieldNumber(const std::string& info, const std::string& field)
{
    std::smatch m;
    if (!std::regex_search(info, m, std::regex(field + R"( \([A-Za-z0-9]+\) = (-?[0-9.]+))")))
        return std::nan("");
    return std::stod(m[1]);
}

std::string FormatLonLat(const std::array<double, 3>& p)
{
    char line[128];
    std::snprintf(line, sizeof line, "%.10f %.10f %.4f 0\n", p[0], p[1], p[2]);
    return line;
}

// PROJ's grid for the site once calibrated: Gauss-Kruger on CGCS2000's
// ellipsoid, central meridian 117, moved by the calibration's similarity.
PeerResult SiteGridByProj(const std::string& lonLatLines, int decimals)
{
    return RunPeer("cct -d " + std::to_string(decimals) +
                       " +proj=pipeline +step +proj=tmerc +ellps=GRS80 +lon_0=117 +k=1 +x_0=500000" +
                       CctPlaneStep(kShiftNorth, kShiftEast, kRotation, kScale, 0, 0),
                   lonLatLines);
}

}  // namespace

void SurveyorDayTest::CheckExports(const std::string& day)
{
    const auto host = [&](const std::string& name) { return "'" + device_ + "/" + name + "'"; };
    // P1's latitude, longitude, height and antenna height as stored.
    const std::vector<std::string> p1 = RecordFields(day, "1,[POINT],0,P1,");
    ASSERT_GE(p1.size(), 8u) << day;
    const double lat = std::stod(p1[4]), lon = std::stod(p1[5]), height = std::stod(p1[6]), antenna = std::stod(p1[7]);
    // PROJ's grid values for them: Gauss-Kruger on CGCS2000's ellipsoid, central meridian 117.
    int status = -1;
    char command[256];
    std::snprintf(command, sizeof command,
                  "echo '%.10f %.10f %.3f 0' | cct -d 4 +proj=tmerc +ellps=GRS80 +lon_0=117 +k=1 +x_0=500000", lon, lat,
                  height);
    const std::string cct = RunCommand(command, &status);
    ASSERT_EQ(status, 0) << cct;
    double east = 0, north = 0;
    std::istringstream(cct) >> east >> north;

    // CSV (E, N, h, code, name): GDAL reads PROJ's grid values and the ground height.
    const std::string csv = RunCommand("ogrinfo -ro -al -oo HEADERS=NO CSV:" + host("g.CSV"), &status);
    ASSERT_EQ(status, 0) << csv;
    EXPECT_NEAR(FieldNumber(csv, "field_2"), east, 0.0006) << csv;
    EXPECT_NEAR(FieldNumber(csv, "field_3"), north, 0.0006) << csv;
    EXPECT_NEAR(FieldNumber(csv, "field_4"), height - antenna, 0.0006) << csv;

    // DXF: ezdxf finds nothing to fix and reads the three names.
    const std::string audit = RunCommand(
        "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1], encoding='gbk'); a=d.audit(); "
        "print('ERRORS', len(a.errors), 'FIXES', len(a.fixes)); "
        "print('LABELS', '|'.join(e.dxf.text for e in d.modelspace().query('TEXT')))\" " + host("e.Dxf"),
        &status);
    ASSERT_EQ(status, 0) << audit;
    EXPECT_NE(audit.find("ERRORS 0 FIXES 0"), std::string::npos) << audit;
    for (const char* name : {"P1", "L1", "S1"})
        EXPECT_NE(audit.find(name), std::string::npos) << name << "\n" << audit;

    // Shapefiles: one set per kind with the properties; the point where PROJ puts it.
    const std::string points = RunCommand("ogrinfo -ro -al " + host("k_Point.shp"), &status);
    ASSERT_EQ(status, 0) << points;
    EXPECT_NE(points.find("Feature Count: 1"), std::string::npos) << points;
    EXPECT_NE(points.find("= Oak tree"), std::string::npos) << points;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(points, m, std::regex(R"(POINT Z? ?\(([0-9.]+) ([0-9.]+))"))) << points;
    EXPECT_NEAR(std::stod(m[1]), east, 0.001);
    EXPECT_NEAR(std::stod(m[2]), north, 0.001);
    const std::string lines = RunCommand("ogrinfo -ro -al " + host("k_Line.shp"), &status);
    ASSERT_EQ(status, 0) << lines;
    EXPECT_NE(lines.find("LINESTRING"), std::string::npos) << lines;
    EXPECT_NE(lines.find("= Fence"), std::string::npos) << lines;
    const std::string surfaces = RunCommand("ogrinfo -ro -al " + host("k_Surface.shp"), &status);
    ASSERT_EQ(status, 0) << surfaces;
    EXPECT_NE(surfaces.find("POLYGON"), std::string::npos) << surfaces;
    EXPECT_NE(surfaces.find("= Pond"), std::string::npos) << surfaces;
    const std::string geographic = RunCommand("ogrinfo -ro -al " + host("l_Point.shp"), &status);
    ASSERT_EQ(status, 0) << geographic;
    ASSERT_TRUE(std::regex_search(geographic, m, std::regex(R"(POINT Z? ?\(([0-9.]+) ([0-9.]+))"))) << geographic;
    EXPECT_NEAR(std::stod(m[1]), lon, 1e-8);
    EXPECT_NEAR(std::stod(m[2]), lat, 1e-8);
    // Every other variant was written.
    for (const char* name : {"a.Dat", "d.Dat", "h.JSB", "i.dat", "m.csv", "n.csv"})
        EXPECT_TRUE(std::filesystem::exists(device_ + "/" + name)) << name;
}

// Navigation to two stakeout points of the coordinate library, placed 20 to 30 m
// from the point P1 (grid north, east): the target is named under the sub-menu bar,
// and the page's north and east differences and distance agree with each other
// and put the surveyor on the walk.
void SurveyorDayTest::StakeOut(double north, double east)
{
    struct Target {
        const char* name;
        double north, east;
    };
    const Target targets[] = {{"T1", north + 20, east + 10}, {"T2", north - 15, east + 25}};
    std::ofstream library(Job("Data/CorLib.dat"), std::ios::binary);
    for (const Target& t : targets)
        library << t.name << "," << std::fixed << std::setprecision(3) << t.north << "," << t.east << ",50,,0,4,\r\n";
    // A third one by latitude and longitude (dd.mmss), for the morning after.
    library << "T3,39.5430,116.2355,52.000,,1,4,\r\n";
    library.close();
    ASSERT_TRUE(Run({"menu " + Id(ID_MAIN_NAVIGATION), "click " + Id(IDC_TOP_MENU), "menu " + Id(kNavTarget),
                     "click " + Id(IDC_SUB_NAV), "wait-top 60 dialog " + Id(CToolCoordinateLibDlg::kTemplate),
                     "listrow " + Id(CToolCoordinateLibDlg::kList) + " 0", "click " + Id(IDOK), "wait-top 60 frame"}));
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        if (&t != &targets[0]) {
            ASSERT_TRUE(Run({"menu " + Id(kNavNext), "click " + Id(IDC_SUB_NAV)}));
        }
        ASSERT_TRUE(Run({"wait-text 60 " + Id(IDC_SUB_TARGET) + " " + Utf8(LoadStringW(kTargetText) + L": ") + t.name}));
        // The three fields of one fix: read again when a fix came between the reads.
        const auto number = [](const std::string& field) {
            const size_t colon = field.find(':');
            return colon == std::string::npos ? std::nan("") : std::atof(field.c_str() + colon + 1);
        };
        double dNorth = 0, dEast = 0, distance = 0;
        for (int attempt = 0; attempt < 20; ++attempt) {
            ASSERT_TRUE(Run({"wait-text 60 " + Id(CNavView::kFields[3]) + " m"}));
            const std::string first = Answer("text " + Id(CNavView::kFields[0]));
            const std::string e = Answer("text " + Id(CNavView::kFields[1]));
            const std::string d = Answer("text " + Id(CNavView::kFields[3]));
            if (Answer("text " + Id(CNavView::kFields[0])) != first || Answer("text " + Id(CNavView::kFields[1])) != e)
                continue;
            dNorth = number(first);
            dEast = number(e);
            distance = number(d);
            break;
        }
        // Plane distance, as the page defines it, of its own differences (3 decimals shown).
        EXPECT_NEAR(distance, std::hypot(dNorth, dEast), 0.002) << dNorth << " " << dEast << " " << distance;
        // Where that puts the surveyor: on the walk, near P1.
        EXPECT_LT(std::hypot(t.north - dNorth - north, t.east - dEast - east), 100.0) << dNorth << " " << dEast;
        EXPECT_GT(distance, 0.0);
    }
}

// The morning after, the receiver standing still: the target given by latitude
// and longitude is chosen in the picker, and the page's differences and
// distance are those of PROJ's grid for the target and for where the receiver
// stands, in the calibrated system (the similarity's PROJ steps), within what
// the receiver's scatter moves a fix.
void SurveyorDayTest::StakeOutToGeodeticTarget()
{
    ASSERT_TRUE(Run({"menu " + Id(ID_MAIN_NAVIGATION), "click " + Id(IDC_TOP_MENU), "menu " + Id(kNavTarget),
                     "click " + Id(IDC_SUB_NAV), "wait-top 60 dialog " + Id(CToolCoordinateLibDlg::kTemplate),
                     "listrow " + Id(CToolCoordinateLibDlg::kList) + " 2", "click " + Id(IDOK), "wait-top 60 frame",
                     "wait-text 60 " + Id(IDC_SUB_TARGET) + " " + Utf8(LoadStringW(kTargetText) + L": T3")}));
    std::string input;
    for (const auto& p : {std::array<double, 3>{kT3Lon, kT3Lat, 52.0}, std::array<double, 3>{kSimLon, kSimLat, 52.0}})
        input += FormatLonLat(p);
    const PeerResult grid = SiteGridByProj(input, 4);
    ASSERT_TRUE(grid.ok) << grid.error;
    ASSERT_EQ(grid.lines.size(), 2u);
    const std::vector<double> target = NumbersOf(grid.lines[0]), here = NumbersOf(grid.lines[1]);
    ASSERT_GE(target.size(), 2u);
    ASSERT_GE(here.size(), 2u);
    const double dNorth = target[1] - here[1], dEast = target[0] - here[0];
    const auto number = [](const std::string& field) {
        std::smatch m;
        return std::regex_search(field, m, std::regex(R"((-?[0-9]+\.[0-9]{3})m)")) ? std::stod(m[1]) : std::nan("");
    };
    ASSERT_TRUE(Run({"wait-text 60 " + Id(CNavView::kFields[3]) + " m"}));
    // The simulated receiver scatters its fixes by a metre or so about where it stands.
    EXPECT_NEAR(number(Answer("text " + Id(CNavView::kFields[0]))), dNorth, 5.0);
    EXPECT_NEAR(number(Answer("text " + Id(CNavView::kFields[1]))), dEast, 5.0);
    EXPECT_NEAR(number(Answer("text " + Id(CNavView::kFields[3]))), std::hypot(dNorth, dEast), 5.0);
}

// The map section zoomed to everything shows each stored feature in its own
// colour, none of which the backgrounds use: the point's square and name (blue),
// the line (green) and the surface's fill.
::testing::AssertionResult SurveyorDayTest::MapShowsStoredFeatures(const std::string& shot)
{
    if (auto r = Run({"menu " + Id(ID_MAIN_MAP), "click " + Id(IDC_TOP_MENU), "menu " + Id(kZoomAll),
                      "click " + Id(IDC_SUB_MAP), "screenshot " + shot});
        !r)
        return r;
    Surface s;
    if (!ReadPng(shot, s))
        return ::testing::AssertionFailure() << "no screenshot " << shot;
    int point = 0, line = 0, fill = 0;
    for (int y = 145; y < std::min(585, s.Height()); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const COLORREF c = ColorFromPixel(s.At(x, y));
            point += c == RGB(0, 0, 255);
            line += c == RGB(0, 255, 0);
            fill += c == RGB(51, 185, 255);
        }
    if (point >= 20 && line >= 20 && fill >= 50)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "point pixels " << point << ", line pixels " << line << ", surface pixels "
                                         << fill << "; picture " << shot;
}

// Four control points around the walk whose known grid is PROJ's projection
// of their WGS-84 positions (Gauss-Kruger 117E) moved by a known plane
// similarity, heights 10 m below: typed into the pair dialog, then the Cal.
// menu's plane and height fit, its report saved and the fit installed. The fit
// recovers the similarity's rotation and scale, and its residuals vanish.
void SurveyorDayTest::Calibrate()
{
    const std::array<double, 3> wgs[] = {
        {116.3960, 39.9065, 50.0}, {116.3990, 39.9066, 52.0}, {116.3991, 39.9090, 55.0}, {116.3961, 39.9089, 48.0}};
    std::string input;
    for (const auto& p : wgs)
        input += FormatLonLat(p);
    const PeerResult grid = SiteGridByProj(input, 6);
    ASSERT_TRUE(grid.ok) << grid.error;
    ASSERT_EQ(grid.lines.size(), 4u);
    using Page = CToolControlLib;
    using PairDlg = CToolControlLibAddDlg;
    ASSERT_TRUE(Run(Menu(ID_MAIN_TOOL, IDC_SUB_TOOL, ID_TOOL_LOCALIZATION)));
    for (size_t i = 0; i < 4; ++i) {
        const std::vector<double> known = NumbersOf(grid.lines[i]);
        ASSERT_GE(known.size(), 3u);
        char text[8][64];
        std::snprintf(text[0], 64, "K%zu", i + 1);
        std::snprintf(text[1], 64, "%.4f", known[1]);
        std::snprintf(text[2], 64, "%.4f", known[0]);
        std::snprintf(text[3], 64, "%.4f", wgs[i][2] - 10.0);
        std::snprintf(text[4], 64, "MK%zu", i + 1);
        std::snprintf(text[5], 64, "%.10f", ConvertDmsAngle(wgs[i][1] * geo::kDegToRad, 0));
        std::snprintf(text[6], 64, "%.10f", ConvertDmsAngle(wgs[i][0] * geo::kDegToRad, 0));
        std::snprintf(text[7], 64, "%.4f", wgs[i][2]);
        const int ids[] = {PairDlg::kKnownName, PairDlg::kKnownNorth, PairDlg::kKnownEast, PairDlg::kKnownHeight,
                           PairDlg::kMeasuredName, PairDlg::kLatitude, PairDlg::kLongitude, PairDlg::kMeasuredHeight};
        std::vector<std::string> steps = {"wait-enabled 60 " + Id(Page::kAdd), "click " + Id(Page::kAdd),
                                          "wait-top 60 dialog " + Id(PairDlg::kTemplate)};
        for (int f = 0; f < 8; ++f)
            steps.push_back("settext " + Id(ids[f]) + " " + text[f]);
        steps.insert(steps.end(), {"combo " + Id(PairDlg::kType) + " 3", "click " + Id(IDOK), "wait-top 60 frame"});
        ASSERT_TRUE(Run(steps));
    }
    ASSERT_TRUE(Run({"menu " + Id(Page::kCalPlaneAndHeight), "click " + Id(Page::kCal),
                     "wait-top 60 dialog " + Id(CToolControlLibReportDlg::kTemplate),
                     "click " + Id(CToolControlLibReportDlg::kSave), "wait-top 60 dialog " + Id(CFileDlg::kTemplate),
                     "settext " + Id(CFileDlg::kName) + " calibration", "click " + Id(IDOK),
                     "wait-top 60 dialog " + Id(CToolControlLibReportDlg::kTemplate), "click " + Id(IDOK)}));
    // The question to install the fit, answered yes.
    ASSERT_TRUE(Run({"wait-top 60 box", "click " + Id(IDOK), "wait-top 60 frame"}));

    // The report's residual lines: horizontal and vertical, each near zero.
    const std::string report = ReadHost(device_ + "/calibration.txt");
    int rows = 0;
    std::istringstream lines(report);
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("#", 0) != 0)  // "#01,K1,<horizontal>:0.0000m,<vertical>:0.0000m"
            continue;
        const size_t h = l.find(':'), v = l.find(':', h + 1);
        ASSERT_NE(v, std::string::npos) << l;
        EXPECT_LT(std::fabs(std::atof(l.c_str() + h + 1)), 0.002) << l;
        EXPECT_LT(std::fabs(std::atof(l.c_str() + v + 1)), 0.002) << l;
        ++rows;
    }
    EXPECT_EQ(rows, 4) << report;
    // The installed fit in the project's system: the similarity's rotation and scale
    // (as far as known coordinates typed to 0.1 mm over 250 m tell them).
    const std::string par = ReadHost(Job("Job1.par"));
    const auto value = [&](const std::string& key) {
        const size_t at = par.find("[" + key + "]");
        return at == std::string::npos ? std::nan("") : std::atof(par.c_str() + at + key.size() + 2);
    };
    EXPECT_EQ(value("nDifang"), 1) << par;
    EXPECT_NEAR(value("szdCa1"), kRotation, 1e-6) << par;
    EXPECT_NEAR(value("szdCk1"), kScale, 1e-6) << par;
}

// A red DXF line across the walk, a fenced field (made by GDAL) east of it, an
// aerial photo of 64 x 64 one-metre pixels (made by ImageMagick) north-west.
void SurveyorDayTest::WriteBackgrounds(double north, double east)
{
    const std::string maps = device_ + "/Maps";
    std::filesystem::create_directories(maps + "/photo/0");
    const long n = std::lround(north), e = std::lround(east);
    std::ofstream(maps + "/plan.dxf", std::ios::binary)
        << "0\nSECTION\n2\nENTITIES\n0\nLINE\n62\n1\n10\n" << e - 50 << "\n20\n" << n - 50 << "\n11\n" << e + 150
        << "\n21\n" << n + 50 << "\n0\nENDSEC\n0\nEOF\n";
    std::ofstream(maps + "/field.csv") << "WKT,OWNER\n\"POLYGON((" << e + 80 << " " << n - 40 << "," << e + 140 << " "
                                       << n - 40 << "," << e + 140 << " " << n - 10 << "," << e + 80 << " " << n - 10
                                       << "," << e + 80 << " " << n - 40 << "))\",Li Wei\n";
    int status = -1;
    const std::string ogr = RunCommand("ogr2ogr -f 'ESRI Shapefile' '" + maps + "/field.shp' '" + maps +
                                           "/field.csv' -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -a_srs EPSG:4548",
                                       &status);
    ASSERT_EQ(status, 0) << ogr;
    std::filesystem::remove(maps + "/field.csv");
    const std::string convert =
        RunCommand("/usr/bin/convert -size 64x64 xc:'#20a040' -quality 95 '" + maps + "/photo/0/0x0.jpg'", &status);
    ASSERT_EQ(status, 0) << convert;
    // Top-left corner, then one level of one tile.
    std::ofstream(maps + "/photo/photo.gcp", std::ios::binary)
        << "0\n" << n + 50 << "," << e - 50 << "\n64,64,1,1\n64,64\n1\n1,1,1,1\n";
}

// The layer menu's background files (the plan and the field through the file
// dialog, the field with the shapefile filter) and image files (the photo).
void SurveyorDayTest::AddBackgrounds()
{
    using Files = CGraphDXFDlg;
    using Image = CGraphImageSetDlg;
    const std::string tree = "tree " + Id(kFileTree) + " ";
    ASSERT_TRUE(Run(Menu(ID_MAIN_MAP, IDC_SUB_LAYER, kBackgroundFiles)));
    ASSERT_TRUE(Run({"wait-top 60 dialog " + Id(Files::kTemplate), "click " + Id(Files::kAdd),
                     "wait-top 60 dialog " + Id(CFileDlg::kTemplate), tree + "Maps", tree + "plan.dxf", "click " + Id(IDOK),
                     "wait-top 60 dialog " + Id(Files::kTemplate), "click " + Id(Files::kAdd),
                     "wait-top 60 dialog " + Id(CFileDlg::kTemplate), "combo " + Id(kFileType) + " 1", tree + "Maps",
                     tree + "field.shp", "click " + Id(IDOK), "wait-top 60 dialog " + Id(Files::kTemplate),
                     "click " + Id(IDOK), "wait-top 60 frame"}));
    ASSERT_TRUE(Run({"menu " + Id(kImageFiles), "click " + Id(IDC_SUB_LAYER), "wait-top 60 dialog " + Id(Image::kTemplate),
                     "click " + Id(Image::kChooseFile), "wait-top 60 dialog " + Id(CFileDlg::kTemplate), tree + "Maps",
                     tree + "photo", tree + "photo.gcp", "click " + Id(IDOK), "wait-top 60 dialog " + Id(Image::kTemplate)}));
    EXPECT_EQ(Answer("text " + Id(Image::kPixelSize)), "64x64");
    ASSERT_TRUE(Run({"click " + Id(IDOK), "wait-top 60 frame"}));
}

// The map section, zoomed to everything, until its screenshot shows the plan's
// red line, the photo's green and the field's fill (they load a moment after
// the map is shown). The field's fill is the largest patch of a colour that is
// not grey (the bare map, its labels and scale).
::testing::AssertionResult SurveyorDayTest::MapShowsBackgrounds(const std::string& shot)
{
    if (auto r = Run({"menu " + Id(ID_MAIN_MAP), "click " + Id(IDC_TOP_MENU)}); !r)
        return r;
    std::string seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        // The map starts reading its backgrounds a moment after it shows: zoom to all
        // until the picture holds them. The reading window leaves a tap under way
        // alone, so every tap opens its menu.
        if (auto r = Run({"menu " + Id(kZoomAll), "click " + Id(IDC_SUB_MAP)}); !r)
            return r;
        if (auto r = Run({"screenshot " + shot}); !r)
            return r;
        Surface s;
        if (!ReadPng(shot, s))
            return ::testing::AssertionFailure() << "no screenshot " << shot;
        std::map<COLORREF, int> colours;
        int red = 0, green = 0;
        for (int y = 145; y < std::min(585, s.Height()); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                const COLORREF c = ColorFromPixel(s.At(x, y));
                const bool nearGreen = std::abs(GetRValue(c) - GetRValue(kPhotoGreen)) <= 12 &&
                                       std::abs(GetGValue(c) - GetGValue(kPhotoGreen)) <= 12 &&
                                       std::abs(GetBValue(c) - GetBValue(kPhotoGreen)) <= 12;
                red += c == RGB(255, 0, 0);
                green += nearGreen;
                const bool grey = GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
                if (!nearGreen && !grey && c != RGB(255, 0, 0))
                    ++colours[c];
            }
        int fill = 0;
        for (const auto& [c, n] : colours)
            fill = std::max(fill, n);
        seen = "red " + std::to_string(red) + ", green " + std::to_string(green) + ", largest other " + std::to_string(fill);
        if (red >= 50 && green >= 500 && fill >= 500)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the map does not show the backgrounds (" << seen << "); last picture " << shot;
}

TEST_F(SurveyorDayTest, OneDayOfTheProgramThenARestartFindsItAllThere)
{
    Launch("day");
    // A fresh device whose receiver port opens: the fix comes and nothing was asked.
    ASSERT_TRUE(WaitForFix());
    EXPECT_EQ(Answer("top"), "frame Pelagor");

    // Morning: a project and its coordinate system.
    ASSERT_TRUE(Run(Menu(ID_MAIN_PROJECT, IDC_SUB_PROJECT, ID_NEW_PROJECT)));
    ASSERT_TRUE(Run({"wait-top 60 dialog " + Id(CDataFileProjectDlg::kTemplate),
                     "settext " + Id(CDataFileProjectDlg::kProject) + " Job1",
                     "settext " + Id(CDataFileProjectDlg::kOperator) + " Li",
                     "settext " + Id(CDataFileProjectDlg::kRemark) + " Day one", "click " + Id(IDOK),
                     "wait-top 60 dialog " + Id(CConfigCorSysDlg::kTemplate),
                     "settext " + Id(kCoordSysName) + " Site117", "click " + Id(IDOK), "wait-top 60 frame"}));
    EXPECT_NE(ReadHost(Job("Job1.par")).find("[CorSysName]Site117"), std::string::npos);
    EXPECT_EQ(Answer("text " + Id(CDataFileNew::kCurrentFile)), Utf8(L"\\Application Data\\Job1\\Data\\Job1.sog"));

    // The caster's corrections: the link opens on the settings, the real-time page
    // shows it open, and RTCM messages the caster relays show in the status line.
    Str2StrCaster caster;
    ASSERT_TRUE(caster.Ready()) << "str2str did not start";
    ASSERT_TRUE(SetCaster(caster.casterPort));
    ASSERT_TRUE(ShowRealtimePage());
    EXPECT_EQ(Answer("text " + Id(kLinkTarget)), "127.0.0.1:" + Id(caster.casterPort));
    ASSERT_TRUE(Run({"wait-text 120 " + Id(kOpenLink) + " " + Utf8(LoadStringW(kCloseText))}));
    Rtcm2Writer frames;
    frames.Type3(-217687443, 485468839, 405874712);
    for (int i = 0; i < 3; ++i)
        frames.Message(9, 42, 1000 + i, {0x123456, 0x234567, 0x345678, 0x456789, 0x56789A});
    // The caster relays only to clients it has taken in: fed until the program reports the data.
    const std::string dataShown = "wait-text 2 " + Id(IDC_TOP_LINK) + " " + Utf8(LoadStringW(kDataTransText));
    bool corrected = false;
    for (int i = 0; i < 120 && !corrected; ++i) {
        caster.Feed(frames.bytes);
        corrected = P().Ask(dataShown) == "ok";
    }
    EXPECT_TRUE(corrected) << "the status line shows " << Answer("text " + Id(IDC_TOP_LINK));
    EXPECT_NE(Answer("text " + Id(kByteCount)), "0") << "the page counts the caster's bytes";

    // The first point, with its property, by the store key.
    ASSERT_TRUE(WaitForFix());
    ASSERT_TRUE(Store(0, "P1", "Oak tree", "1.750"));
    const std::string sog = ReadHost(Job("Data/Job1.sog"));
    EXPECT_EQ(sog.rfind("1,[POINT],0,P1,", 0), 0u) << sog;
    EXPECT_NE(sog.find(",1.750,Oak tree,"), std::string::npos) << sog;


    // A fence line of three vertices taken by time as the simulator walks: the
    // status line counts them and empties when the line is complete.
    using Create = CDataFileRecordCreateDlg;
    const std::string byTime = "combo " + Id(Create::kElementMode) + " 1";
    ASSERT_TRUE(Store(1, "L1", "Fence", "1.600", {"combo " + Id(Create::kNumber) + " 2", byTime}));
    ASSERT_TRUE(Run({"wait-exact 300 " + Id(IDC_TOP_COUNT)}));
    // A pond's surface without a limit, ended by the store key after four vertices.
    ASSERT_TRUE(Store(2, "S1", "Pond", "1.600", {"combo " + Id(Create::kNumber) + " 0", byTime}));
    ASSERT_TRUE(Run({"wait-exact 300 " + Id(IDC_TOP_COUNT) + " 4", "key " + Id(kVkStore), "wait-top 60 box"}));
    EXPECT_NE(Answer("box").find(Utf8(LoadStringW(record_text::kStopAutoRecording))), std::string::npos);
    ASSERT_TRUE(Run({"click " + Id(IDOK), "wait-exact 60 " + Id(IDC_TOP_COUNT), "wait-top 60 frame"}));
    const std::string day = ReadHost(Job("Data/Job1.sog"));
    std::istringstream lines(day);
    int lineVertices = 0, surfaceVertices = 0;
    for (std::string l; std::getline(lines, l);) {
        lineVertices += l.find(",[LINE],") != std::string::npos && l.find(",L1,") != std::string::npos &&
                        l.find(",1.600,Fence,") != std::string::npos;
        surfaceVertices += l.find(",[SURFACE],") != std::string::npos && l.find(",S1,") != std::string::npos &&
                           l.find(",1.600,Pond,") != std::string::npos;
    }
    EXPECT_EQ(lineVertices, 3) << day;
    EXPECT_GE(surfaceVertices, 4) << day;

    // Evening: the day's data in every export variant, read back by the peers.
    ASSERT_TRUE(ExportAll());
    CheckExports(day);

    // Two points staked out from the navigation page.
    const std::vector<std::string> p1 = RecordFields(ReadHost(device_ + "/a.Dat"), "P1,");
    ASSERT_GE(p1.size(), 3u);
    StakeOut(std::stod(p1[1]), std::stod(p1[2]));

    // Four control points typed on the calibration page; the plane and height fit is installed.
    Calibrate();
    const std::string system = ReadHost(Job("Job1.par"));

    // The data over a DXF plan, a shapefile and an aerial photo of the site, placed
    // about P1 in the calibrated grid (PROJ's), added on the screens.
    const std::vector<std::string> stored = RecordFields(day, "1,[POINT],0,P1,");
    ASSERT_GE(stored.size(), 7u);
    const PeerResult site = SiteGridByProj(FormatLonLat({std::stod(stored[5]), std::stod(stored[4]), 0}), 4);
    ASSERT_TRUE(site.ok && site.lines.size() == 1) << site.error;
    const std::vector<double> p1Site = NumbersOf(site.lines[0]);
    ASSERT_GE(p1Site.size(), 2u);
    WriteBackgrounds(p1Site[1], p1Site[0]);
    AddBackgrounds();
    EXPECT_TRUE(MapShowsBackgrounds(root_ + "/map.png"));

    ASSERT_TRUE(Exit());

    // The next morning: the same project, its data file and its point; the receiver stands still.
    Launch("restart", "static");
    ASSERT_TRUE(WaitForFix());
    ASSERT_TRUE(Run(Menu(ID_MAIN_PROJECT, IDC_SUB_PROJECT, ID_DATA_FILE)));
    EXPECT_EQ(Answer("text " + Id(CDataFileNew::kCurrentFile)), Utf8(L"\\Application Data\\Job1\\Data\\Job1.sog"));
    EXPECT_EQ(ReadHost(Job("Data/Job1.sog")), day);
    // The calibrated system is kept.
    EXPECT_EQ(ReadHost(Job("Job1.par")), system);
    // The backgrounds are kept, and everything stored is on the map over them.
    EXPECT_TRUE(MapShowsBackgrounds(root_ + "/map-restart.png"));
    EXPECT_TRUE(MapShowsStoredFeatures(root_ + "/features-restart.png"));
    // The caster is kept.
    ASSERT_TRUE(ShowRealtimePage());
    EXPECT_EQ(Answer("text " + Id(kLinkTarget)), "127.0.0.1:" + Id(caster.casterPort));
    // Staking out in the calibrated system to a point given by latitude and longitude.
    StakeOutToGeodeticTarget();
    ASSERT_TRUE(Exit());
}

// The program killed (a pulled battery) at a random moment of storing a point:
// after each restart the data file holds every point it had reported stored and
// at most the one in flight, each line whole, and storing goes on. No caster
// here: the receiver has no corrections, and the surveyor allows its residuals.
TEST_F(SurveyorDayTest, KilledWhileStoringLosesAtMostThePointInFlight)
{
    const std::string sog = device_ + "/Application Data/PLProject/Data/PLProject.sog";
    std::mt19937 random(7);
    std::vector<std::string> stored;
    for (int round = 0; round < 3; ++round) {
        Launch("kill" + Id(round));
        ASSERT_TRUE(WaitForFix());
        if (round == 0) {
            ASSERT_TRUE(SetMaxStd("5"));
        }
        // What the last kill left opens, and it holds all that was reported stored.
        const std::string before = ReadHost(sog);
        ASSERT_TRUE(before.empty() || (before.size() >= 2 && before.compare(before.size() - 2, 2, "\r\n") == 0))
            << "a line cut short:\n" << before;
        for (const std::string& name : stored)
            EXPECT_NE(before.find("," + name + ","), std::string::npos) << name << " lost:\n" << before;
        const std::string name = "K" + Id(round) + "a";
        ASSERT_TRUE(Store(0, name, "kept", "1.500"));
        stored.push_back(name);

        // The next point: killed between its last tap and a little after the write.
        std::vector<std::string> steps = StoreSteps(0, "K" + Id(round) + "b", "in flight", "1.500");
        steps.pop_back();  // "wait-top 60 frame"
        const std::string last = steps.back();
        steps.pop_back();  // the antenna dialog's OK, which writes the point
        ASSERT_TRUE(Run(steps));
        ASSERT_TRUE(P().Send(last));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        P().Kill();
    }
    Launch("after");
    ASSERT_TRUE(WaitForFix());
    const std::string after = ReadHost(sog);
    ASSERT_TRUE(after.size() >= 2 && after.compare(after.size() - 2, 2, "\r\n") == 0) << after;
    for (const std::string& name : stored)
        EXPECT_NE(after.find("," + name + ","), std::string::npos) << name << " lost:\n" << after;
    ASSERT_TRUE(Store(0, "K9", "after", "1.500")) << "storing goes on after the kills";
    EXPECT_NE(ReadHost(sog).find(",K9,"), std::string::npos);
    ASSERT_TRUE(Exit());
}
