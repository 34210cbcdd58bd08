// Files earlier builds wrote: tests/data/earlier_builds holds one project as the
// program wrote it before its data store was laid out anew and its entries
// checked against a range table (scripts/earlier-corpus/make made it from that
// commit, with every field at the edges taken then), and what that program read
// back from it. Today's readers read the same, field by field; a first save
// changes no byte it does not mean to.
#include "StoredFiles.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "datastore/CorLib.h"
#include "datastore/DataFileStore.h"
#include "datastore/Project.h"
#include "datastore/PropertyTemplate.h"
#include "mapview/engine/BackgroundSetFile.h"
#include "mapview/view/GraphPar.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"
#include "shell/settings/ParameterKeys.h"
#include "shell/settings/ParameterSet.h"

namespace {

// Checks a stored project in both directions: what is read from it and what is written back.
// ReadToday turns what the readers give into tab-separated lines, and the first test compares
// these with the manifest by position, so the order of reading matters as much as the values. The
// second test notes the bytes of the files, loads and saves them, and compares again. Both work on
// a copy the fixture puts into a fresh device root, so a save does not touch the corpus itself.
const std::string kCorpus = std::string(PELAGOR_TEST_DATA) + "/earlier_builds";
const std::wstring kFolder = L"\\Application Data\\Day2";
const std::wstring kData = kFolder + L"\\Data";
const std::wstring kConfig = kFolder + L"\\Config";

std::string U(const std::wstring& text) { return WideToUtf8(text); }
// Seventeen significant digits are enough to tell any two doubles apart, so equal text means equal
// values and a last-bit difference in a reader shows up. 0.1 comes out as 0.10000000000000001.
std::string G(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// What today's readers make of the corpus, in the manifest's own lines.
std::vector<std::string> ReadToday()
{
    std::vector<std::string> lines;
    // Day2 comes before Day1 because the manifest is compared row by row; another order here would
    // shift every row that follows.
    for (const wchar_t* name : {L"Day2.sog", L"Day1.sog"}) {
        CDataFileStore store;
        EXPECT_TRUE(store.Load(kData + L"\\" + name, nullptr));
        EXPECT_EQ(store.UnparsedLineCount(), 0u) << "every line of the program's own is a record";
        for (int i = 0; i < store.GetFeatureCount(); ++i) {
            const CFeature* f = store.GetFeature(i);
            const FeatureAttributes& a = f->attributes;
            std::string ext;
            // Each value is followed by a unit separator, so {a, b} gives a, 1F, b, 1F. An empty
            // list and a list of one empty value stay distinct, and the tab remains free to part
            // the columns.
            for (const std::wstring& v : a.extProperties) ext += U(v) + "\x1f";
            // One line per vertex, with the attributes of the feature repeated on each. A feature
            // without vertices leaves no line at all.
            for (const StoredVertex& r : f->vertices) {
                std::ostringstream out;
                out << "sog\t" << U(name) << "\t" << a.id << "\t" << a.form << "\t" << U(a.name.Wide()) << "\t"
                    << U(a.remark) << "\t" << G(a.antennaHeight) << "\t" << ext << "\t" << PointIndexOf(r) << "\t"
                    << G(r.latitude) << "\t" << G(r.longitude) << "\t" << G(r.height) << "\t" << r.satsUsed << "\t"
                    << U(r.StatusWide()) << "\t" << r.solutionType << "\t" << G(r.pdop) << "\t" << G(r.hdop) << "\t"
                    << G(r.vdop) << "\t" << r.diffAge << "\t" << G(r.residualSigma) << "\t" << r.localYear << "-"
                    << int{r.localMonth} << "-" << int{r.localDay} << " " << int{r.localHour} << ":"
                    << int{r.localMinute} << ":"
                    << G(r.localSecond) << "\t" << r.gpsWeek << "\t" << G(r.gpsSeconds);
                lines.push_back(out.str());
            }
        }
    }
    CCorLib library(kData, kConfig);
    EXPECT_TRUE(library.Load());
    for (size_t i = 0; i < library.m_AllPoints.size(); ++i) {
        const CorLibPoint q = library.m_AllPoints[i];
        lines.push_back("corlib\t" + U(q.strName) + "\t" + U(q.strNorthOrLat) + "\t" + U(q.strEastOrLon) + "\t" +
                        U(q.strHeight) + "\t" + U(q.strCode) + "\t" + std::to_string(q.nCoordKind) + "\t" +
                        std::to_string(q.nSource));
    }
    ParameterSet read;
    // The defaults go in before the file is read, so a parameter the file does not set still has a
    // defined value to list.
    SetDefaultParameters(read);
    EXPECT_TRUE(LoadParameters(read, kConfig));
    ForEachParameter(read, [&](const wchar_t* key, const auto& v, ParameterUse use, ParameterRange) {
        // Only parameters that are both read and written are listed; one with any other use must
        // not appear in the manifest either.
        if (use != ParameterUse::ReadWrite)
            return;
        using T = std::decay_t<decltype(v)>;
        // The branch is chosen at compile time because std::to_string takes no wide string.
        // Doubles go through G, since std::to_string would cut them to six decimals.
        if constexpr (std::is_same_v<T, std::wstring>)
            lines.push_back("param\t" + U(key) + "\t" + U(v));
        else if constexpr (std::is_same_v<T, double>)
            lines.push_back("param\t" + U(key) + "\t" + G(v));
        else
            lines.push_back("param\t" + U(key) + "\t" + std::to_string(v));
    });
    GraphPar graph;
    graph.SetFilePath(kConfig + L"\\GraphPar");
    EXPECT_TRUE(graph.Load());
    lines.push_back("graph\t" + G(graph.GetStartCor().dCoorx) + "\t" + G(graph.GetStartCor().dCoory) + "\t" +
                    G(graph.GetStartCor().dCoorh) + "\t" + G(graph.GetScale()) + "\t" +
                    std::to_string(graph.GetRotateUse()) + "\t" + G(graph.GetRotateAngle()));
    PropertyTemplateList templates;
    EXPECT_TRUE(templates.Load(kConfig + L"\\PropertyConfig.pm"));
    for (int i = 0; i < templates.GetCount(); ++i) {
        std::string line = "template\t" + U(templates.GetAt(i)->strTitle);
        for (const std::wstring& o : templates.GetAt(i)->Options())
            line += "\t" + U(o);
        lines.push_back(line);
    }
    // The pair ties the word that opens a manifest line to its file, as both lists are read by the
    // same function and would otherwise look alike.
    for (const auto& [kind, file] : {std::pair{"background", L"\\BackGroundFileConfig.pcg"}, {"image", L"\\xPictureConfig.pcg"}}) {
        BackgroundFileList list;
        EXPECT_TRUE(ReadBackgroundSetFile(list, kConfig + file));
        for (const BackgroundFileItem& item : list.items)
            lines.push_back(std::string(kind) + "\t" + std::to_string(item.enabled) + "\t" + U(item.path));
    }
    CProject project;
    EXPECT_TRUE(project.LoadInfo(kFolder + L"\\Day2.plp"));
    const ProjectInfo& i = project.info;
    lines.push_back("project\t" + U(i.strFullPathName) + "\t" + std::to_string(i.nYear) + "-" + std::to_string(i.nMonth) +
                    "-" + std::to_string(i.nDay) + " " + std::to_string(i.nHour) + ":" + std::to_string(i.nMinute) + ":" +
                    G(i.dSecond) + "\t" + U(i.strOperate) + "\t" + U(i.strRemark) + "\t" + U(i.strDataFileName));
    return lines;
}

// Lays a writable copy of the corpus into the device root of each test; the manifest is read from
// the corpus itself.
class EarlierBuilds : public StoredFilesTest {
protected:
    void SetUp() override
    {
        // The base class has to run first: it makes the folder host_ names and sets it as device
        // root. The copy then merges into the folders already made there.
        StoredFilesTest::SetUp();
        std::filesystem::copy(kCorpus, host_, std::filesystem::copy_options::recursive |
                                                  std::filesystem::copy_options::overwrite_existing);
    }
    // The expected lines in file order, without empty lines and those that begin with '#'. A
    // manifest that cannot be opened gives an empty list, which the size check in the test
    // catches.
    std::vector<std::string> Manifest() const
    {
        std::ifstream in(kCorpus + "/manifest.txt", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                lines.push_back(line);
        return lines;
    }
};

TEST_F(EarlierBuilds, TodaysReadersReadTheSameFieldByField)
{
    const std::vector<std::string> then = Manifest();
    ASSERT_GT(then.size(), 20u);
    const std::vector<std::string> now = ReadToday();
    // Runs to the end of the longer list, so a row missing on either side is reported as
    // "(nothing)" instead of being passed over.
    for (size_t i = 0; i < then.size() || i < now.size(); ++i)
        EXPECT_EQ(i < now.size() ? now[i] : "(nothing)", i < then.size() ? then[i] : "(nothing)") << "row " << i;
}

// Saved once with nothing changed, every file is what the earlier build wrote;
// with one thing changed, only the rows of that thing differ.
TEST_F(EarlierBuilds, AFirstSaveChangesNoByteItDoesNotMeanTo)
{
    ScriptedMessageBoxes boxes;
    const std::wstring sog = kData + L"\\Day2.sog", day1 = kData + L"\\Day1.sog", library = kData + L"\\CorLib.dat";
    std::map<std::wstring, std::string> before;
    for (const std::wstring& f : {sog, day1, library, kConfig + L"\\PublicPar", kConfig + L"\\GraphPar",
                                  kConfig + L"CorLibFilter", kConfig + L"\\PropertyConfig.pm",
                                  kConfig + L"\\BackGroundFileConfig.pcg", kConfig + L"\\xPictureConfig.pcg",
                                  kFolder + L"\\Day2.plp"})
        before[f] = Bytes(f);

    {  // the line "围栏" renamed: its rows alone change, each in its place
        CDataFileStore store;
        ASSERT_TRUE(store.Load(sog, nullptr));
        CFeature* fence = store.FindFeatureById(4);
        ASSERT_NE(fence, nullptr);
        store.NoteChange(fence);
        fence->attributes.name = L"围栏2";
        ASSERT_TRUE(store.Save()) << U(store.LastWriteError());
        std::string expected;
        std::istringstream rows(before[sog]);
        // getline splits at the line feed and leaves the carriage return in the row, so adding
        // "\n" restores each CRLF exactly. The expected text is built from the old bytes, not from
        // the writer under test.
        for (std::string row; std::getline(rows, row);) {
            if (row.rfind("4,[LINE],", 0) == 0)
                row.replace(row.find(WideToMb(L",围栏,")), WideToMb(L",围栏,").size(), WideToMb(L",围栏2,"));
            expected += row + "\n";
        }
        EXPECT_EQ(Bytes(sog), expected);
        CDataFileStore untouched;
        ASSERT_TRUE(untouched.Load(day1, nullptr));
        ASSERT_TRUE(untouched.Save());
        EXPECT_EQ(Bytes(day1), before[day1]);
    }
    {  // one point's code changed: its row alone
        CCorLib lib(kData, kConfig);
        ASSERT_TRUE(lib.Load());
        CorLibPoint p = lib.m_AllPoints[0];
        // ModifyPoint gets a copy of the point, and nIndex says which entry it stands for: 0, the
        // same entry it was copied from. The first row of the file is therefore the one expected
        // to change.
        p.nIndex = 0;
        p.strCode = L"X";
        lib.ModifyPoint(p);
        ASSERT_TRUE(lib.SaveAll());
        std::string expected = before[library];
        std::string fresh = WideToMb(FormatCorLibLine(p));
        // Drops the two bytes of the line end that the formatter adds. The replacement below stops
        // short of the first CRLF, so the old line end stays and is not doubled.
        fresh.resize(fresh.size() - 2);
        expected.replace(0, expected.find("\r\n"), fresh);
        EXPECT_EQ(Bytes(library), expected);
        ASSERT_TRUE(lib.SaveDisplayFilter());
    }
    // From here on nothing is changed between load and save, so each file must come back with the
    // bytes noted at the start.
    ParameterSet parameters;
    SetDefaultParameters(parameters);
    ASSERT_TRUE(LoadParameters(parameters, kConfig));
    ASSERT_TRUE(SaveParameters(parameters, kConfig));
    GraphPar graph;
    graph.SetFilePath(kConfig + L"\\GraphPar");
    ASSERT_TRUE(graph.Load());
    ASSERT_TRUE(graph.Save());
    PropertyTemplateList templates;
    ASSERT_TRUE(templates.Load(kConfig + L"\\PropertyConfig.pm"));
    ASSERT_TRUE(templates.Save(kConfig + L"\\PropertyConfig.pm"));
    for (const wchar_t* file : {L"\\BackGroundFileConfig.pcg", L"\\xPictureConfig.pcg"}) {
        BackgroundFileList list;
        ASSERT_TRUE(ReadBackgroundSetFile(list, kConfig + file));
        ASSERT_TRUE(WriteBackgroundSetFile(list, kConfig + file));
    }
    CProject project;
    ASSERT_TRUE(project.LoadInfo(kFolder + L"\\Day2.plp"));
    ASSERT_TRUE(project.SaveInfo(kFolder + L"\\Day2.plp"));
    for (const auto& [file, bytes] : before) {
        // These two were changed on purpose and have been compared with their own expected text
        // above.
        if (file != sog && file != library) {
            EXPECT_EQ(Bytes(file), bytes) << U(file);
        }
    }
    // None of the loads and saves may have put up a message box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
