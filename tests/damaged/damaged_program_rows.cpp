// Files the program reads as it starts and opens its project, and as the map view
// loads its backgrounds: each damaged in each form, then the program started on them.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geodesy/CoordSysFile.h"
#include "platform/base/Format.h"
#include "platform/base/Resources.h"
#include "platform/base/Text.h"
#include "shell/app/MainFrame.h"
#include "tests/damaged/DamagedFiles.h"
#include "tests/damaged/DataFileVerdict.h"
#include "tests/damaged/ProgramInChild.h"

namespace {

const std::wstring kConfig = kProjectFolder + L"\\Config";
const std::wstring kDrawing = L"\\Maps\\plan.dxf";
const std::wstring kTiles = L"\\Maps\\set.gcp";
const std::wstring kShapes = L"\\Maps\\field";

const std::string kSoundDrawing =
    "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n8\r\n0\r\n10\r\n500000\r\n20\r\n3000000\r\n11\r\n500050\r\n21\r\n"
    "3000040\r\n0\r\nPOINT\r\n8\r\n0\r\n10\r\n500010\r\n20\r\n3000010\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
std::string TestData(const std::string& relative)
{
    std::ifstream in(std::string(PELAGOR_TEST_DATA) + "/" + relative, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const std::wstring kDataFile = kProjectFolder + L"\\Data\\PLProject.sog";

const std::string kSoundTiles = "0\r\n3000100,500000\r\n2000,1500,0.1,0.1\r\n256,256\r\n2\r\n6,8,0.1,0.1\r\n3,4,0.2,0.2\r\n";

// The program laid out once: its default project, a program-wide system that differs
// from the project's, a drawing and a tile set in the project's lists.
void LayOut()
{
    StartProgram();
    StopProgram();
    CCoordSysFile kept;
    kept.Params().CorSysName = L"Kept";
    kept.Params().szdCenter = 111;
    kept.WriteCurrent();
    CCoordSysFile project;
    project.Params().CorSysName = L"Project";
    project.Params().szdCenter = 117;
    project.Write(kProjectFolder + L"\\PLProject.par", 1);
    PutDeviceBytes(kDataFile, SoundDataFile());
    PutDeviceBytes(kDrawing, kSoundDrawing);
    PutDeviceBytes(kTiles, kSoundTiles);
    for (const char* part : {".shp", ".shx", ".dbf", ".prj"})
        PutDeviceBytes(kShapes + Utf8ToWide(part), TestData(std::string("gis/fixtures/points") + part));
    PutDeviceBytes(kConfig + L"\\BackGroundFileConfig.pcg", "1,\\Maps\\plan.dxf,\r\n1,\\Maps\\field.shp,\r\n");
    PutDeviceBytes(kProjectFolder + L"\\Data\\PLProject.cot", TestData("geodesy/library.cot"));
    PutDeviceBytes(kConfig + L"\\xPictureConfig.pcg", "1,\\Maps\\set.gcp,\r\n");
    PutDeviceBytes(kConfig + L"\\PropertyConfig.pm", "[PROPERTY   TITLE]Material\r\n[PROPERTY CONTENT]Wood\r\n");
    PutDeviceBytes(kProjectFolder + L"\\ConfigPelagorProperty.txt", "Oak\r\nPine\r\n");
}

std::string NotSaid(const std::wstring& part)
{
    for (const std::wstring& text : Said())
        if (text.find(part) != std::wstring::npos) return "said what it should not: \"" + WideToUtf8(text) + "\"\n";
    return {};
}

// What a start on a damaged file of each kind must say.
struct Kind {
    const char* name;
    std::wstring file;
    // The file's own form of huge counts ("" when it has none).
    std::string (*hugeCounts)();
    // Checked after the start on the damaged file, in the form named.
    std::string (*check)(Damage how);
    bool showMap = true;
};

std::string ParCheck(Damage how)
{
    const std::wstring par = L"PLProject.par";
    // A stretched version text still leaves a whole system; 1e308 values are no system's.
    const bool whole = how == Damage::LongLines;
    if (whole)
        return NotSaid(par) + (Program().m_coordSys.CorSysName == L"Project"
                                   ? ""
                                   : "the project's system is not in force: " + WideToUtf8(Program().m_coordSys.CorSysName) + "\n");
    return ExpectSaidAbout(par, TailOf(8400)) +
           (Program().m_coordSys.CorSysName == L"Kept" ? "" : "the system in force was not kept\n") +
           (Program().m_coordSys.szdCenter == 111 ? "" : "the kept system's central meridian changed\n");
}

std::string SettingsListCheck(const std::wstring& name, Damage how)
{
    return how == Damage::Huge ? ExpectSaidAbout(name, TooLargeTail()) : NotSaid(name);
}

std::string DrawingCheck(Damage how)
{
    // Every way of damaging it is said, naming the file.
    std::string verdict = ExpectSaid(L"plan.dxf");
    if (how == Damage::HugeCounts) verdict += ExpectSaid(L"LWPOLYLINE 1");
    return verdict;
}

const Kind kKinds[] = {
    {"project_coordinate_system", kProjectFolder + L"\\PLProject.par",
     [] {
         std::string par = DeviceBytes(kProjectFolder + L"\\PLProject.par");
         for (size_t at = par.find("0000000000\r\n"); at != std::string::npos; at = par.find("0000000000\r\n", at + 1)) {
             const size_t start = par.rfind(']', at) + 1;
             par.replace(start, at + 10 - start, "1e308");
             at = start;
         }
         return par;
     },
     ParCheck},
    {"data_file", kDataFile, nullptr, [](Damage how) { return DataFileOpenedVerdict(how, L"PLProject\\Data\\PLProject.sog"); },
     false},
    {"templates", kConfig + L"\\PropertyConfig.pm", nullptr,
     [](Damage how) { return SettingsListCheck(L"PropertyConfig.pm", how); }, false},
    {"option_list", kProjectFolder + L"\\ConfigPelagorProperty.txt", nullptr,
     [](Damage how) { return SettingsListCheck(L"ConfigPelagorProperty.txt", how); }, false},
    {"background_set", kConfig + L"\\BackGroundFileConfig.pcg",
     [] {
         std::string many;
         for (int i = 0; i < 24000; ++i) many += "1,\\Maps\\plan.dxf,\r\n";
         return many;
     },
     [](Damage how) { return SettingsListCheck(L"BackGroundFileConfig.pcg", how); }},
    {"image_list", kConfig + L"\\xPictureConfig.pcg",
     [] {
         std::string many;
         for (int i = 0; i < 24000; ++i) many += "1,\\Maps\\set.gcp,\r\n";
         return many;
     },
     [](Damage how) { return SettingsListCheck(L"xPictureConfig.pcg", how); }},
    {"drawing", kDrawing,
     [] {
         return std::string("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLWPOLYLINE\r\n90\r\n2147483647\r\n10\r\n0\r\n20\r\n0\r\n"
                            "0\r\nENDSEC\r\n0\r\nEOF\r\n");
     },
     DrawingCheck},
    {"tile_set", kTiles,
     [] {
         return std::string("0\r\n3000100,500000\r\n2147483647,2147483647,0.1,0.1\r\n1,1\r\n1\r\n"
                            "2147483647,2147483647,0.1,0.1\r\n");
     },
     [](Damage) { return NotSaid(L"set.gcp"); }},
    {"shapefile", kShapes + L".shp",
     [] {
         // A header claiming a file of 4 GB.
         std::string shp = TestData("gis/fixtures/points.shp");
         for (int i = 24; i < 28; ++i) shp[i] = '\x7f';
         return shp;
     },
     // A length claimed beyond the file is read as far as the file goes; every other
     // form is no shapefile, said naming the set.
     [](Damage how) { return how == Damage::HugeCounts ? NotSaid(L"field") : ExpectSaid(L"\\Maps\\field.shp"); }},
    {"control_library", kProjectFolder + L"\\Data\\PLProject.cot", nullptr,
     [](Damage how) { return how == Damage::Huge ? ExpectSaidAbout(L"PLProject.cot", TooLargeTail(64)) : NotSaid(L".cot"); },
     false},
    {"navigation_settings", L"\\Application Data\\PelagorNavPar", nullptr, [](Damage) { return NotSaid(L"NavPar"); }, false},
    {"last_project_record", L"\\Application Data\\PelagorSystem", nullptr,
     [](Damage) { return NotSaid(L"PelagorSystem"); }, false},
    {"map_view_settings", kConfig + L"\\GraphPar", nullptr, [](Damage) { return NotSaid(L"GraphPar"); }, false},
    {"parameter_set", kConfig + L"\\PublicPar", nullptr, [](Damage) { return NotSaid(L"PublicPar"); }, false},
};

std::vector<DamagedRow> Rows()
{
    std::vector<DamagedRow> rows;
    for (const Kind& k : kKinds) {
        DamagedKind kind;
        kind.kind = k.name;
        kind.file = k.file;
        if (k.hugeCounts) kind.hugeCounts = k.hugeCounts;
        kind.prepare = LayOut;
        kind.read = [check = k.check, showMap = k.showMap](Damage how) {
            StartProgram();
            if (showMap) ShowMap();
            return check(how);
        };
        kind.finish = StopProgram;
        // What any start writes: the project's log line, the last project, the device's
        // registry and locale; a map that loads its backgrounds moves one pixel and saves it.
        kind.mayChange = {kProjectFolder + L"\\PLProject.log", L"\\Application Data\\PelagorSystem",
                          L"\\Windows\\Registry.dat", L"\\Windows\\Locale.dat"};
        if (k.showMap) kind.mayChange.push_back(kConfig + L"\\GraphPar");
        for (DamagedRow& row : RowsOf(kind)) rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

INSTANTIATE_DAMAGED_ROWS(Program, Rows());
