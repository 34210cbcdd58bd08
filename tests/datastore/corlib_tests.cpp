#include <gtest/gtest.h>

#include <cmath>

#include "datastore/CorLib.h"
#include "datastore/FileLines.h"
#include "tests/datastore/StoreTestSupport.h"

namespace {
class CorLibTest : public DeviceRootFixture {
protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        CreateDirectoryW(L"\\P");
        CreateDirectoryW(L"\\P\\Data");
        CreateDirectoryW(L"\\P\\Config");
    }
    const std::wstring data = L"\\P\\Data", config = L"\\P\\Config", lib = L"\\P\\Data\\CorLib.dat";
};
}  // namespace

TEST_F(CorLibTest, LineFormatAndLoadRules) {
    CorLibPoint p;
    p.strName = L"P1";
    p.strNorthOrLat = L"100.5";
    p.strEastOrLon = L"200.25";
    p.strHeight = L"12.3";
    p.strCode = L"TREE";
    p.nSource = kSourceInput;
    EXPECT_EQ(FormatCorLibLine(p), L"P1,100.5,200.25,12.3,TREE,0,2,\r\n");

    WriteBytes(lib, "P1,100.5,200.25,12.3,TREE,0,2,\r\na,b\r\nP2,1,2,3\r\n" + WideToMb(L"点3,4,5,6,,1,1,") +
                        "\r\nP5,1,2,3,c,x,0,\r\nP4,7,8,9,c,0,4,");  // the last line is complete without its line end
    CCorLib corlib(data, config);
    ASSERT_TRUE(corlib.Load());
    ASSERT_EQ(corlib.m_AllPoints.size(), 3u);
    EXPECT_EQ(corlib.m_AllPoints[1].strName, L"点3");
    EXPECT_EQ(corlib.m_AllPoints[1].strCode, L"");
    EXPECT_EQ(corlib.m_AllPoints[1].nCoordKind, 1);
    EXPECT_EQ(corlib.m_AllPoints[2].nSource, kSourceStakeout);
    // Lines that are no whole point are kept, not lost, and not taken as points.
    EXPECT_EQ(corlib.UnparsedLines(), (std::vector<std::wstring>{L"a,b", L"P2,1,2,3", L"P5,1,2,3,c,x,0,"}));
}

// Every prefix of a library line, ended as the next append ends a torn line or
// left as the last line, is a point only when whole, also after a rewrite.
TEST_F(CorLibTest, EveryCutOfALineIsNeverTakenForAPoint) {
    const std::wstring line = L"控制7,3456.789,1234.567,99.999,C1,0,1,";
    for (size_t cut = 1; cut <= line.size(); ++cut) {
        const std::string prefix = WideToMb(line.substr(0, cut));
        for (bool last : {false, true}) {
            WriteBytes(lib, "A,1,2,3,,0,0,\r\n" + prefix + (last ? "" : "\r\nB,4,5,6,,0,0,\r\n"));
            for (int pass = 0; pass < 2; ++pass) {
                CCorLib corlib(data, config);
                ASSERT_TRUE(corlib.Load());
                std::vector<std::wstring> names;
                for (const auto& p : corlib.m_AllPoints) names.push_back(p.strName);
                std::vector<std::wstring> expected{L"A"};
                if (cut == line.size()) expected.push_back(L"控制7");
                if (!last) expected.push_back(L"B");
                ASSERT_EQ(names, expected) << "cut " << cut << " last " << last << " pass " << pass;
                if (cut == line.size()) {
                    EXPECT_EQ(corlib.m_AllPoints[1].strHeight, L"99.999");
                }
                corlib.ModifyPoint(corlib.m_AllPoints[0]);  // an edit, so that SaveAll rewrites
                ASSERT_TRUE(corlib.SaveAll());
            }
        }
    }
}

// A line whose numbers no point can have (as the add dialog takes them for the
// point's kind) is no point, in ASCII and in GBK alike: it is counted and kept.
TEST_F(CorLibTest, NumbersNoPointCanHaveAreNoPoint) {
    const struct {
        std::string line;
        bool point;
    } lines[] = {
        {"P1,3380000,500000,12,,0,2,", true},
        {"P2,1e308,500000,12,,0,2,", false},
        {"P3,3380000,nan,12,,0,2,", false},
        {"P4,3380000,500000,inf,,0,2,", false},
        {"P5,3380000,500000,2e5,,0,2,", false},          // a height of 200 km
        {"P6,-2267000,5009000,3221000,,2,0,", true},     // a geocentric Z is a coordinate
        {"P7,-2267000,5009000,2e8,,2,0,", false},
        {"P8,95.0000,114.0000,12,,1,2,", false},         // beyond a pole
        {"P9,-0,4.9e-324,,,0,2,", true},                 // a negative zero, a denormal, no height
        {WideToMb(L"点10,1e999,500000,12,,0,2,"), false},
        {WideToMb(L"点11,3380000,500000,12,,0,2,"), true},
        // Plain digits are read straight from the bytes; the results must be the typed reading's.
        {"P12,+3380000.,.5,-.5,,0,2,", true},
        {"P13,90.00000000000000001,114,12,,1,2,", true},  // the nearest double is 90
        {"P14,90.000001,114,12,,1,2,", false},
        {"P15,1" + std::string(70, '0') + ",500000,12,,0,2,", false},
    };
    std::string bytes;
    for (const auto& l : lines) bytes += l.line + "\r\n";
    WriteBytes(lib, bytes);
    CCorLib corlib(data, config);
    ASSERT_TRUE(corlib.Load());
    std::vector<std::wstring> points, kept;
    for (const auto& l : lines) (l.point ? points : kept).push_back(MbToWide(l.line.substr(0, l.line.find(','))));
    std::vector<std::wstring> names;
    for (const CorLibPoint& p : corlib.m_AllPoints) names.push_back(p.strName);
    EXPECT_EQ(names, points);
    EXPECT_EQ(corlib.OutOfRangeLines(), kept.size());
    EXPECT_EQ(corlib.FirstOutOfRangeLine(), 2u);
    std::vector<std::string> keptBytes;
    for (const auto& l : lines)
        if (!l.point) keptBytes.push_back(l.line);
    EXPECT_EQ(corlib.UnparsedLineBytes(), keptBytes);
    // Imported the same way, such a line is skipped and counted.
    WriteBytes(L"\\P\\in.txt", "Q1,3380000,500000,12,a\r\nQ2,1e308,500000,12,b\r\n");
    corlib.nImportFormat = 1;
    ASSERT_TRUE(corlib.ImportTextFile(L"\\P\\in.txt", kSourceInput));
    EXPECT_EQ(corlib.SkippedImportLines(), 1);
    EXPECT_EQ(corlib.m_AllPoints.back().strName, L"Q1");
}

TEST_F(CorLibTest, DisplayFilterAndRewriteOnlyAfterAnEdit) {
    WriteBytes(lib, "S,1,2,3,,0,0,\r\nC,4,5,6,,0,1,\r\ngarbage\r\n");
    {
        CCorLib corlib(data, config);
        corlib.bControl = 0;
        ASSERT_TRUE(corlib.SaveDisplayFilter());
    }
    CCorLib corlib(data, config);
    EXPECT_EQ(corlib.bControl, 0);
    ASSERT_TRUE(corlib.Load());
    EXPECT_EQ(corlib.m_AllPoints.size(), 2u);
    EXPECT_EQ(corlib.m_ShownPoints.size(), 1u);
    corlib.bControl = 1;
    corlib.ApplyDisplayFilter();
    EXPECT_EQ(corlib.m_ShownPoints.size(), 2u);
    EXPECT_EQ(corlib.m_ShownPoints[1].nShownIndex, 1);

    const std::string before = ReadBytes(lib);
    ASSERT_TRUE(corlib.SaveAll());
    EXPECT_EQ(ReadBytes(lib), before);  // nothing changed, nothing written

    CorLibPoint s;
    ASSERT_TRUE(corlib.GetPoint(0, s));
    s.bDeleted = 1;
    corlib.ModifyPoint(s);
    ASSERT_TRUE(corlib.SaveAll());
    EXPECT_EQ(ReadBytes(lib), "C,4,5,6,,0,1,\r\ngarbage\r\n");
    EXPECT_FALSE(corlib.AppendPoint(s));  // a deleted point is never written
}

// Lines that are no point (bytes that are no GBK text, a line longer than any
// point, a last line without its end) survive a rewrite byte for byte.
TEST_F(CorLibTest, LinesThatAreNoPointGoBackByteForByte) {
    const std::string notGbk = "\x80\xff,\x81";
    const std::string endless(70000, 'Z');
    WriteBytes(lib, "S,1,2,3,,0,0,\r\n" + notGbk + "\r\n" + endless + "\r\nC,4,5,6,,0,1,\r\ntail\xfe");
    CCorLib corlib(data, config);
    ASSERT_TRUE(corlib.Load());
    ASSERT_EQ(corlib.m_AllPoints.size(), 2u);
    EXPECT_EQ(corlib.UnparsedLines().size(), 3u);
    CorLibPoint moved = corlib.m_AllPoints[0];
    moved.nIndex = 0;
    moved.strNorthOrLat = L"1.5";
    corlib.ModifyPoint(moved);
    ASSERT_TRUE(corlib.SaveAll());
    // Each line where it stood; only the point changed is written anew.
    EXPECT_EQ(ReadBytes(lib), "S,1.5,2,3,,0,0,\r\n" + notGbk + "\r\n" + endless + "\r\nC,4,5,6,,0,1,\r\ntail\xfe");
}

// The lists keep every point compactly and give it back as it went in: texts
// of any character (Chinese, beyond the basic plane, a field longer than a
// line usually is), each list's own copy of a point, and lines that gave no
// point written back byte for byte, bytes that are no GBK included.
TEST_F(CorLibTest, PointsAndLinesComeBackAsTheyWent) {
    const std::string damaged = "no point \x81\xff here";
    WriteBytes(lib, "A,1,2,3,,0,0,\r\n" + WideToMb(L"点名,30.1,120.2,5,界桩,1,3,") + "\r\n" + damaged + "\r\n");
    CCorLib corlib(data, config);
    ASSERT_TRUE(corlib.Load());
    ASSERT_EQ(corlib.m_AllPoints.size(), 2u);
    EXPECT_EQ(corlib.m_AllPoints[1].strName, L"点名");
    EXPECT_EQ(corlib.m_AllPoints[1].strCode, L"界桩");
    EXPECT_EQ(corlib.m_LoadedShownPoints.size(), 2u);

    CorLibPoint odd;
    odd.strName = std::wstring(L"\U0001F600x") + wchar_t(0xD800) + L"名";  // not every character is GBK
    odd.strNorthOrLat = std::wstring(70000, L'9');                       // longer than 65,535
    odd.strEastOrLon = L"";
    odd.strHeight = L"-0.5";
    odd.strCode = L"c";
    odd.nCoordKind = -7;
    odd.nSource = kSourceCalculate;
    corlib.AddPoint(odd);
    const CorLibPoint back = corlib.m_AllPoints.back();
    EXPECT_EQ(back.strName, odd.strName);
    EXPECT_EQ(back.strNorthOrLat, odd.strNorthOrLat);
    EXPECT_EQ(back.strHeight, L"-0.5");
    EXPECT_EQ(back.nCoordKind, -7);
    EXPECT_EQ(back.nIndex, 2);
    EXPECT_EQ(back.nShownIndex, -1);
    EXPECT_EQ(corlib.m_ShownPoints.back().nShownIndex, 2);
    EXPECT_EQ(corlib.m_LoadedShownPoints.size(), 3u);
    EXPECT_EQ(corlib.m_AllPoints.NameAt(2), odd.strName);

    // A list copied away keeps its points when the library's lists change.
    const CorLibPointList before = corlib.m_ShownPoints;
    CorLibPoint edited = corlib.m_ShownPoints[0];
    edited.strName = L"B";
    edited.bDeleted = 1;
    corlib.ModifyPoint(edited);
    EXPECT_EQ(corlib.m_AllPoints[0].strName, L"B");
    EXPECT_EQ(corlib.m_AllPoints[0].bDeleted, 1);
    EXPECT_EQ(corlib.m_ShownPoints[0].strName, L"B");
    EXPECT_EQ(before[0].strName, L"A");
    EXPECT_EQ(corlib.m_LoadedShownPoints[0].strName, L"A");  // the listed copy is the screen's to update
    std::vector<std::wstring> names;
    for (const CorLibPoint& p : before) names.push_back(p.strName);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"点名", odd.strName}));

    corlib.RemoveAll();
    EXPECT_TRUE(corlib.m_AllPoints.empty());
    EXPECT_EQ(before.size(), 3u);
    EXPECT_EQ(before[2].strNorthOrLat, odd.strNorthOrLat);

    CCorLib again(data, config);
    ASSERT_TRUE(again.Load());
    again.ModifyPoint(again.m_AllPoints[0]);
    ASSERT_TRUE(again.SaveAll());
    EXPECT_EQ(ReadBytes(lib), "A,1,2,3,,0,0,\r\n" + WideToMb(L"点名,30.1,120.2,5,界桩,1,3,") + "\r\n" + damaged + "\r\n");
}

TEST_F(CorLibTest, ImportFormatsAndAngleNotations) {
    struct Case {
        int notation;
        const wchar_t* text;
        double degrees;
    } angles[] = {{0, L"30.3000", 30.5},  {0, L"-30.3000", -30.5},   {1, L"30:30:00", 30.5}, {1, L"-30:30:00", -30.5},
                  {2, L"30.5", 30.5},     {3, L"1800", 0.5},         {4, L"30d30m0", 30.5},  {4, L"-30d30m0", -30.5},
                  {4, L"30d30", 30.5},    {0, L"120.15303030", 120.0 + 15.0 / 60 + 30.3030 / 3600}};
    for (const auto& c : angles)
        EXPECT_NEAR(CCorLib::ParseImportAngle(c.text, c.notation), c.degrees, 1e-9) << WideToMb(c.text);

    // A place beyond a pole or beyond a full turn of longitude is no place: skipped like text.
    WriteBytes(L"\\in.txt",
               "Name,Lat,Lon,H,Code\r\nA,30.3000,120.1530,10,X\r\nB,-30.3000,1.0,2\r\nP9;1;2;3\r\n"
               "D,90.0001,0,1\r\nE,10111111111111111111,1,1\r\nF,-90.0000,359.5900,1\r\nG,0,-360.0100,1\r\n"
               "H,1e400,0,1\r\nC,30,oops,1");
    CCorLib corlib(data, config);
    corlib.nImportFormat = 5;
    ASSERT_TRUE(corlib.ImportTextFile(L"\\in.txt", kSourceControl));
    ASSERT_EQ(corlib.m_AllPoints.size(), 3u);
    EXPECT_EQ(corlib.m_AllPoints[2].strName, L"F");
    // the header, "P9;1;2;3", D, E, G, H and the last line's "oops"
    EXPECT_EQ(corlib.SkippedImportLines(), 7);
    EXPECT_EQ(corlib.m_AllPoints[0].nCoordKind, kCorLibGeodetic);
    EXPECT_EQ(corlib.m_AllPoints[0].strNorthOrLat, L"30.300000000000");
    EXPECT_EQ(corlib.m_AllPoints[1].strNorthOrLat.substr(0, 1), L"-");
    EXPECT_EQ(corlib.m_AllPoints[0].nSource, kSourceControl);

    WriteBytes(L"\\plane.txt", "Q1 TREE 10.5 20.25 3\nQ2 ROCK 1 2 3");  // last line without line end is read
    CCorLib plane(data, config);
    plane.nImportFormat = 4;  // Name,Code,E,N,H
    plane.nImportSeparator = 1;
    ASSERT_TRUE(plane.ImportTextFile(L"\\plane.txt", kSourceInput));
    ASSERT_EQ(plane.m_AllPoints.size(), 2u);
    EXPECT_EQ(plane.m_AllPoints[0].strNorthOrLat, L"20.25");
    EXPECT_EQ(plane.m_AllPoints[0].strEastOrLon, L"10.5");
    EXPECT_EQ(plane.m_AllPoints[0].strCode, L"TREE");
}

TEST(CorLibTarget, KindsBecomeTargets) {
    CorLibPoint geo;
    geo.nCoordKind = kCorLibGeodetic;
    geo.strNorthOrLat = L"30.300000000000";
    geo.strEastOrLon = L"-120.150000000000";
    geo.strHeight = L"12.5";
    StakeTarget t = CorLibPointToTarget(geo);
    EXPECT_NEAR(t.latitude, 30.5, 1e-9);
    EXPECT_NEAR(t.longitude, -120.25, 1e-9);
    EXPECT_EQ(t.north, 0.0);

    // Geocentric XYZ of 30 N 120 E at 100 m on WGS-84 (cs2cs/CartConvert agree on these).
    CorLibPoint xyz;
    xyz.nCoordKind = kCorLibXYZ;
    const double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
    const double lat = 30 * M_PI / 180, lon = 120 * M_PI / 180, h = 100;
    const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    xyz.strNorthOrLat = std::to_wstring((n + h) * std::cos(lat) * std::cos(lon));
    xyz.strEastOrLon = std::to_wstring((n + h) * std::cos(lat) * std::sin(lon));
    xyz.strHeight = std::to_wstring((n * (1 - e2) + h) * std::sin(lat));
    t = CorLibPointToTarget(xyz);
    EXPECT_EQ(t.nCoordKind, kCorLibGeodetic);
    EXPECT_NEAR(t.latitude, 30.0, 1e-7);
    EXPECT_NEAR(t.longitude, 120.0, 1e-7);
    EXPECT_NEAR(t.ellHeight, 100.0, 1e-3);
}

// A line far longer than any point is kept by its place in the library, never
// held: a rewrite copies it back byte for byte, CRs and NULs inside it too, and a
// library that no longer holds it is not rewritten.
TEST_F(CorLibTest, ALineLongerThanAnyPointIsCopiedBackByteForByte) {
    std::string longLine;
    for (int i = 0; longLine.size() < 3 * TextFileLines::kMaxTextBytes; ++i)
        longLine += "P9,1,2,3,c,0,1,\r" + std::string(1, static_cast<char>(i % 256 == '\n' ? 0 : i % 256));
    const std::string p1 = "P1,100.5,200.25,12.3,TREE,0,2,\r\n", p2 = "P2,1,2,3,c,0,1,\r\n";
    WriteBytes(lib, p1 + longLine + "\r\n" + p2);
    CCorLib corlib(data, config);
    ASSERT_TRUE(corlib.Load());
    EXPECT_EQ(corlib.m_AllPoints.size(), 2u);
    ASSERT_TRUE(corlib.UnparsedLineBytes() == std::vector<std::string>{longLine});
    for (int rewrite = 0; rewrite < 2; ++rewrite) {
        corlib.MarkModified();
        ASSERT_TRUE(corlib.SaveAll());
        EXPECT_TRUE(ReadBytes(lib) == p1 + longLine + "\r\n" + p2) << "every line where it stood";
    }
    const std::string changed = std::string(ReadBytes(lib)).replace(p1.size() + 500, 1, "#");
    WriteBytes(lib, changed);
    corlib.MarkModified();
    EXPECT_FALSE(corlib.SaveAll());
    EXPECT_TRUE(corlib.LastSaveFoundFileChanged());
    EXPECT_TRUE(ReadBytes(lib) == changed);
}
