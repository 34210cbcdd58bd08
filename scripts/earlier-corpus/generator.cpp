// Writes the files of one project as the program wrote them at the commit named
// in scripts/earlier-corpus/make (built against that commit's sources, never
// against today's), with every field at the edges that program took, and a
// manifest of what that program read back from them. Run by
// scripts/earlier-corpus/make; the output is tests/data/earlier_builds.
//
//   earlier_corpus_generator OUTPUT_FOLDER
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "datastore/CorLib.h"
#include "datastore/DataFileStore.h"
#include "datastore/Project.h"
#include "datastore/PropertyTemplate.h"
#include "mapview/engine/BackgroundSetFile.h"
#include "mapview/view/GraphPar.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "shell/settings/ParameterKeys.h"
#include "shell/settings/ParameterSet.h"

namespace {

// Device paths start with a backslash and have no drive; SetDeviceRoot in main places them below
// the output folder. The project file becomes \Application Data\Day2\Day2.plp.
const std::wstring kFolder = L"\\Application Data\\Day2";
const std::wstring kProject = kFolder + L"\\Day2.plp";

std::string U(const std::wstring& text) { return WideToUtf8(text); }
// Seventeen significant digits identify a double exactly, so a changed last bit shows in the
// manifest. The price is that 0.05 prints as 0.050000000000000003, while 99.5 stays 99.5.
std::string G(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A fix as the receiver gives it, at the edges the program took then.
SolutionRecord Fix(double lat, double lon, double h, int week, double seconds, int year)
{
    // Callers choose only the position, the GPS time and the local year. The local date is not
    // derived from the GPS week: it stays at 31 December 23:59:59.99, which would carry into the
    // next year if the seconds were rounded to whole ones.
    SolutionRecord r;
    r.latitude = lat;
    r.longitude = lon;
    r.height = h;
    r.satsUsed = 12;
    r.solutionType = 4;
    r.statusText = L"Fixed";
    r.pdop = 1.25;
    r.hdop = 0.75;
    r.vdop = 1.05;
    r.diffAge = 1;
    r.residualSigma = 0.0125f;
    r.localYear = year;
    r.localMonth = 12;
    r.localDay = 31;
    r.localHour = 23;
    r.localMinute = 59;
    r.localSecond = 59.99;
    r.gpsWeek = week;
    r.gpsSeconds = seconds;
    r.valid = 1;
    return r;
}

// One feature to be written, with its vertices. Elements() fills it by position in braces, so the
// order of the fields matters.
struct Element {
    int form;
    std::wstring name, remark;
    double antenna;
    std::vector<std::wstring> ext;
    std::vector<SolutionRecord> vertices;
};

// Builds six features with 13 vertices in all: three points, a line of five vertices, a surface of
// four and a last point. Both data files are written from this list. The line must stay fourth,
// because main later looks it up by id 4.
std::vector<Element> Elements()
{
    std::vector<Element> e;
    // Heights below the mark, on it and far above it were all taken where they were typed.
    e.push_back({kFormPoint, L"P1", L"界桩", 1.5, {L"红色", L""}, {Fix(30.5, 114.3, 25.0, 2234, 200000, 2022)}});
    // Latitude and longitude lie 1e-10 degrees inside their negative limits, so rounding to fewer
    // decimals would land on -90 and -180. Remark and property list are empty, and the antenna
    // height is negative.
    e.push_back({kFormPoint, L"P2", L"", -0.3, {}, {Fix(-89.9999999999, -179.9999999999, -430.5, 1486, 0, 2008)}});
    // The opposite corner: positive limits, a great height, and 604799, the last second of a GPS
    // week (7 * 86400 - 1). The lines below replace the ordinary quality values and move the local
    // time to the first instant of the year.
    SolutionRecord edge = Fix(89.9999999999, 179.9999999999, 8848.86, 3000, 604799, 2222);
    edge.satsUsed = 0;
    edge.solutionType = 0;
    edge.statusText = L"";
    edge.pdop = 99.99;
    edge.hdop = 0;
    edge.vdop = 0;
    edge.diffAge = 999;
    edge.residualSigma = 0.0f;
    edge.localMonth = 1;
    edge.localDay = 1;
    edge.localHour = 0;
    edge.localMinute = 0;
    edge.localSecond = 0;
    // The name is 60 characters but 180 bytes in UTF-8, which tells limits counted in characters
    // from limits counted in bytes. The remark ends in a blank, so trimming would show.
    e.push_back({kFormPoint, std::wstring(60, L'长'), L"备注 with blanks ", 0.0, {L"a", L"b", L"c"}, {edge}});
    Element line{kFormLine, L"围栏", L"fence", -0.05, {L"木"}, {}};
    // Each vertex moves on by 1e-5 degrees of latitude, 2e-5 of longitude, one unit of height and
    // one second. The last, i = 4, is at 30.50004, 114.30008, height 24, second 200104.
    for (int i = 0; i < 5; ++i) line.vertices.push_back(Fix(30.5 + i * 1e-5, 114.3 + i * 2e-5, 20.0 + i, 2234, 200100 + i, 2022));
    e.push_back(line);
    Element surface{kFormSurface, L"池塘", L"pond", 1000000.0, {}, {}};
    // Bit 0 of i picks the latitude and bit 1 the longitude: i = 1 gives 30.5101, 114.31 and i = 2
    // gives 30.51, 114.3101. The corners therefore come in grid order, not around the outline.
    for (int i = 0; i < 4; ++i) surface.vertices.push_back(Fix(30.51 + (i & 1) * 1e-4, 114.31 + (i >> 1) * 1e-4, 18.5, 2234, 200200 + i, 2022));
    e.push_back(surface);
    std::vector<std::wstring> many;
    for (int i = 0; i < 40; ++i) many.push_back(L"值" + std::to_wstring(i));
    // Forty properties test a long list, and the position is zero in all three coordinates, which
    // must still count as a real vertex. The remark repeats the antenna height as text.
    e.push_back({kFormPoint, L"P3", L"100.5 m", 100.5, many, {Fix(0, 0, 0, 2234, 1, 2022)}});
    return e;
}

// The data file as the record dialog wrote it: one line appended per vertex.
void WriteDataFile(const std::wstring& sog, const std::wstring& bak, const std::vector<Element>& elements)
{
    // The store is given a pointer to these settings, so they are declared first and outlive it.
    RecordPar settings;
    settings.nRecordForm = 0;
    CDataFileStore store(&settings);
    store.SetFilePath(sog);
    store.SetBackupPath(bak);
    for (const Element& e : elements) {
        FeatureAttributes a;
        a.form = e.form;
        a.name = e.name;
        a.remark = e.remark;
        a.antennaHeight = e.antenna;
        a.extProperties = e.ext;
        // A feature is opened once, gets one append per vertex and is then closed; the next one
        // starts only after that.
        store.CreateFeature(a, nullptr);
        for (const SolutionRecord& v : e.vertices) {
            // Emptied before each vertex, so that the buffer holds just the one epoch when the
            // append is made.
            store.epochBuffer.Clear();
            store.epochBuffer.AddEpoch(v, false);
            store.AppendCurrentFeature(true);
        }
        store.EndCurrentFeature();
    }
}

// Reads the file into a fresh store, so the rows show what is on disk and not what the writer had
// in memory. There is one row per vertex with the feature's columns repeated; a feature without
// vertices would leave no row.
void Manifest(std::ofstream& out, const std::wstring& sog)
{
    CDataFileStore store;
    store.Load(sog, nullptr);
    for (int i = 0; i < store.GetFeatureCount(); ++i) {
        const CFeature* f = store.GetFeature(i);
        const FeatureAttributes& a = f->attributes;
        std::string ext;
        // A separator follows every property, the last one too, so an empty value still shows:
        // P1's two properties give two separators, a feature with none gives an empty column.
        for (const std::wstring& v : a.extProperties) ext += U(v) + "\x1f";
        for (const SolutionRecord& r : f->vertices) {
            // Columns are split by tabs and texts go in unescaped, so the sample texts must hold
            // no tab, line end or 0x1f character. Whoever reads the manifest depends on this
            // column order.
            out << "sog\t" << U(DeviceFileName(sog)) << "\t" << a.id << "\t" << a.form << "\t" << U(a.name) << "\t"
                << U(a.remark) << "\t" << G(a.antennaHeight) << "\t" << ext << "\t" << PointIndexOf(r) << "\t"
                << G(r.latitude) << "\t" << G(r.longitude) << "\t" << G(r.height) << "\t" << r.satsUsed << "\t"
                << U(r.statusText.Wide()) << "\t" << r.solutionType << "\t" << G(r.pdop) << "\t" << G(r.hdop) << "\t"
                << G(r.vdop) << "\t" << r.diffAge << "\t" << G(r.residualSigma) << "\t" << r.localYear << "-"
                << r.localMonth << "-" << r.localDay << " " << r.localHour << ":" << r.localMinute << ":"
                << G(r.localSecond) << "\t" << r.gpsWeek << "\t" << G(r.gpsSeconds) << "\n";
        }
    }
}

// Visitor for ForEachParameter, with one overload per value type. Parameters whose use is not
// ReadWrite are left out of the manifest.
struct ParamDump {
    std::ofstream& out;
    void operator()(const wchar_t* key, const int32_t& v, ParameterUse use)
    {
        if (use == ParameterUse::ReadWrite) out << "param\t" << U(key) << "\t" << v << "\n";
    }
    void operator()(const wchar_t* key, const double& v, ParameterUse use)
    {
        if (use == ParameterUse::ReadWrite) out << "param\t" << U(key) << "\t" << G(v) << "\n";
    }
    void operator()(const wchar_t* key, const std::wstring& v, ParameterUse use)
    {
        if (use == ParameterUse::ReadWrite) out << "param\t" << U(key) << "\t" << U(v) << "\n";
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // The root must be set before the first device path is used. Exit code 2 means a bad call or
    // root, 1 a project that could not be made.
    if (argc != 2 || !SetDeviceRoot(argv[1])) {
        std::fprintf(stderr, "usage: earlier_corpus_generator OUTPUT_FOLDER\n");
        return 2;
    }
    CreateDirectoryW(L"\\Application Data");
    CProject project;
    ProjectInfo info;
    info.strFullPathName = kProject;
    info.nYear = 2022;
    info.nMonth = 12;
    info.nDay = 31;
    info.nHour = 23;
    info.nMinute = 59;
    info.dSecond = 59;
    info.strOperate = L"测量员";
    info.strRemark = L"Day two, 第二天";
    if (!project.Create(info)) {
        std::fprintf(stderr, "the project could not be made\n");
        return 1;
    }
    // The data file's name is set only after Create, so the project file is saved again to carry
    // it.
    project.info.strDataFileName = L"Day2.sog";
    project.SaveInfo(kProject);

    const std::vector<Element> elements = Elements();
    const std::wstring sog = project.strDataFolder + L"\\Day2.sog";
    WriteDataFile(sog, project.strBackupFolder + L"\\Day2.bak", elements);
    // A data file the record browser rewrote after a deletion.
    const std::wstring day1 = project.strDataFolder + L"\\Day1.sog";
    // Starts with the same content as Day2.sog, so the two files differ only by the edit that
    // follows.
    WriteDataFile(day1, project.strBackupFolder + L"\\Day1.bak", elements);
    {
        CDataFileStore store;
        store.Load(day1, nullptr);
        CFeature* line = store.FindFeatureById(4);
        // Removes the fence's third vertex (i = 2, height 22) and leaves four, so the file has a
        // gap in the middle of a feature.
        line->vertices.erase(line->vertices.begin() + 2);
        store.Save();
    }

    // The coordinate library: copies the record dialog appended, then points typed in.
    {
        CCorLib copies(project.strDataFolder, project.strConfigFolder);
        CorLibPoint plane;
        plane.strName = L"P1";
        plane.strCode = L"界桩";
        plane.strNorthOrLat = L"3378153.481";
        plane.strEastOrLon = L"38524681.002";
        plane.strHeight = L"26.501";
        copies.AppendPoint(plane);
        // Copied from the plane point, so name and code are the same: the library holds two points
        // called P1 that differ in kind and coordinates.
        CorLibPoint geodetic = plane;
        geodetic.nCoordKind = kCorLibGeodetic;
        geodetic.strNorthOrLat = L"30:30:00.00000000";
        // A hundred-millionth of a second short of -180 degrees; printing fewer decimals would
        // carry through seconds and minutes to the full degree.
        geodetic.strEastOrLon = L"-179:59:59.99999999";
        geodetic.strHeight = L"-430.500";
        copies.AppendPoint(geodetic);
        CCorLib typed(project.strDataFolder, project.strConfigFolder);
        // Loaded after both appends, so that the copied points are in this list when it is saved.
        typed.Load();
        CorLibPoint xyz;
        xyz.nCoordKind = kCorLibXYZ;
        xyz.nSource = kSourceInput;
        xyz.strName = L"基站";
        xyz.strNorthOrLat = L"-2267756.125";
        xyz.strEastOrLon = L"5009158.5";
        xyz.strHeight = L"3221295.75";
        typed.AddPoint(xyz);
        // Keeps the plane coordinates but has neither code nor height, so that an empty height can
        // be told from a zero one.
        CorLibPoint blank = plane;
        blank.nSource = kSourceStakeout;
        blank.strName = L"S1";
        blank.strCode = L"";
        blank.strHeight = L"";
        typed.AddPoint(blank);
        typed.MarkModified();
        typed.SaveAll();
        typed.SaveDisplayFilter();
    }

    // The settings, from the program's defaults, with values at the edges the entries took then.
    ParameterSet p;
    // Defaults come first, since they would overwrite the edge values set below.
    SetDefaultParameters(p);
    p.m_RecordPar.AntPar.dHgt = -0.25;
    p.m_RecordPar.dMaxPDOP = 99.5;
    p.m_RecordPar.dMaxStandardDeviationOfResiduals = 0.05;
    p.m_RecordPar.strName = L"界桩12";
    p.m_RecordPar.strRemark = L"备注";
    p.m_PublicPar.GPSPar.nMarkAngle = 59;
    p.m_PublicPar.strProjectPath = kProject;
    p.m_RealtimePar.nNetPort = 65535;
    p.m_RealtimePar.strNetMountpoint = L"RTCM3_中国";
    p.m_RealtimePar.strNetPassword = L"";
    p.m_ElementFilterPar.nRecentNum = -5;
    SaveParameters(p, project.strConfigFolder);

    GraphPar graph;
    graph.SetFilePath(project.strConfigFolder + L"\\GraphPar");
    graph.SetStartCor(3378153.481, 38524681.002, 26.5);
    graph.SetScale(0.125);
    graph.SetRotateUse(1);
    graph.SetRotateAngle(-45.5);
    graph.SetRotateCor(3378100, 38524600, 0);
    graph.Save();

    PropertyTemplateList templates;
    for (const wchar_t* title : {L"颜色", L"Material"}) {
        auto t = std::make_unique<PropertyTemplate>();
        t->strTitle = title;
        t->AddOption(L"红色");
        // The comma inside the option shows whether the stored form keeps it as part of one value.
        t->AddOption(L"blue, dark");
        templates.Add(std::move(t));
    }
    templates.Save(project.strConfigFolder + L"\\PropertyConfig.pm");
    PropertyTemplate options;
    options.AddOption(L"界桩");
    options.AddOption(L"fence post");
    options.ExportOptions(project.strConfigFolder + L"PelagorProperty.txt");

    BackgroundFileList backgrounds;
    // One entry is switched on and the next off, so both states are stored. Only the paths are
    // written; the maps themselves are not made here.
    backgrounds.items.push_back({1, L"\\Storage Card\\Maps\\中文.dxf"});
    backgrounds.items.push_back({0, L"\\Storage Card\\Maps\\roads.shp"});
    WriteBackgroundSetFile(backgrounds, project.strConfigFolder + L"\\BackGroundFileConfig.pcg");
    BackgroundFileList images;
    images.items.push_back({1, L"\\Storage Card\\Maps\\航拍.jpg"});
    WriteBackgroundSetFile(images, project.strConfigFolder + L"\\xPictureConfig.pcg");

    // What the program of then read back from them.
    std::ofstream out(std::string(argv[1]) + "/manifest.txt", std::ios::binary);
    out << "# What the program at the commit named in scripts/earlier-corpus/make read back from these files.\n";
    Manifest(out, sog);
    Manifest(out, day1);
    CCorLib library(project.strDataFolder, project.strConfigFolder);
    library.Load();
    for (size_t i = 0; i < library.m_AllPoints.size(); ++i) {
        const CorLibPoint q = library.m_AllPoints[i];
        out << "corlib\t" << U(q.strName) << "\t" << U(q.strNorthOrLat) << "\t" << U(q.strEastOrLon) << "\t"
            << U(q.strHeight) << "\t" << U(q.strCode) << "\t" << q.nCoordKind << "\t" << q.nSource << "\n";
    }
    ParameterSet read;
    // Defaults are set before loading, so a parameter that the load leaves untouched appears with
    // its default.
    SetDefaultParameters(read);
    LoadParameters(read, project.strConfigFolder);
    ForEachParameter(read, ParamDump{out});
    GraphPar graphRead;
    graphRead.SetFilePath(project.strConfigFolder + L"\\GraphPar");
    graphRead.Load();
    // The rotation centre set above is stored in the file but has no column here.
    out << "graph\t" << G(graphRead.GetStartCor().dCoorx) << "\t" << G(graphRead.GetStartCor().dCoory) << "\t"
        << G(graphRead.GetStartCor().dCoorh) << "\t" << G(graphRead.GetScale()) << "\t" << graphRead.GetRotateUse()
        << "\t" << G(graphRead.GetRotateAngle()) << "\n";
    PropertyTemplateList templatesRead;
    templatesRead.Load(project.strConfigFolder + L"\\PropertyConfig.pm");
    for (int i = 0; i < templatesRead.GetCount(); ++i) {
        out << "template\t" << U(templatesRead.GetAt(i)->strTitle);
        for (const std::wstring& o : templatesRead.GetAt(i)->Options()) out << "\t" << U(o);
        out << "\n";
    }
    // The first pair spells out its type and the second takes it over. The kind is narrow text for
    // the manifest, the file name wide text for the path.
    for (const auto& [kind, file] : {std::pair{"background", L"\\BackGroundFileConfig.pcg"}, {"image", L"\\xPictureConfig.pcg"}}) {
        BackgroundFileList list;
        ReadBackgroundSetFile(list, project.strConfigFolder + file);
        for (const BackgroundFileItem& item : list.items) out << kind << "\t" << item.enabled << "\t" << U(item.path) << "\n";
    }
    CProject projectRead;
    projectRead.LoadInfo(kProject);
    const ProjectInfo& i = projectRead.info;
    out << "project\t" << U(i.strFullPathName) << "\t" << i.nYear << "-" << i.nMonth << "-" << i.nDay << " " << i.nHour
        << ":" << i.nMinute << ":" << G(i.dSecond) << "\t" << U(i.strOperate) << "\t" << U(i.strRemark) << "\t"
        << U(i.strDataFileName) << "\n";
    return 0;
}
