/*
 * Checks the shapefile export on two levels. The byte tests build a set in memory and look into
 * its headers, index, records and dBASE texts. The device tests export layers through the map and
 * have the GDAL and shapelib programs read the files, or make the writing fail and check that the
 * old set survives. There a test makes a layer, gives it fields and mostly a coordinate system,
 * adds features and exports it by its index in the layer list. Points are handed over with east in
 * X, as the files store it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "DeviceRoot.h"
#include "PeerRun.h"
#include "gis/ByteOrder.h"
#include "gis/GisMap.h"
#include "gis/ShapefileWriter.h"
#include "platform/base/IoFaults.h"
#include "platform/base/MessageBox.h"
#include "platform/core/Clock.h"

using namespace pelagor::gis;
using gis_test::RunPeer;

namespace {

// Creates the feature class, wraps it in a layer and puts that at the end of the map's list. The
// info number starts at 1, while the export takes the list index, which starts at 0. The caller
// adds fields and coordinate system through the returned pointer afterwards.
CFeatureClass* NewLayer(CGisMap& map, const std::wstring& path, int shapeType) {
    CFeatureClass* ds = map.CreateLayer(path, shapeType);
    auto info = std::make_unique<CLayerInfo>(map.GetLayerList()->GetCount() + 1, ds->GetName());
    info->SetFeatureClass(ds);
    map.GetLayerList()->Add(std::make_unique<CMapLayer>(std::move(info)));
    return ds;
}

// The unnamed namespace keeps this helper local to the file, so one of the same name elsewhere
// does not clash with it.
GeographicCSDef Wgs84() {
    GeographicCSDef g;
    g.name = L"GCS_WGS_1984";
    g.datumName = L"D_WGS_1984";
    g.spheroid = {L"WGS_1984", 6378137.0, 0.0, 298.257223563};
    g.primeMeridian = {L"Greenwich", 0.0};
    g.angularUnit = {L"Degree", 0.0174532925199433};
    return g;
}

// Splits program output into lines and drops a carriage return at the end, so "a\r\nb" gives "a"
// and "b". A final line break adds no empty entry, but an empty line in the middle is kept, so row
// numbers stay right.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a break runs to the end of the text; start then passes the size and
        // the loop ends.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

class GisShapefileWriterTest : public gis_test::DeviceRootTest {};

}  // namespace

TEST(GisShapefileWriterBytes, EmptyDatasetAndNoFields) {
    CFeatureClassRegistry reg;
    CFeatureClass* ds = reg.Create(1, kGeoPoint, "p");
    ShapefileSetBytes b;
    // The braces are the extent as x, y, width, height and the file date as year, month, day.
    ASSERT_TRUE(BuildShapefileSet(*ds, {1, 2, 3, 4}, {2010, 6, 30}, b));
    ASSERT_EQ(b.shp.size(), 100u);
    ASSERT_EQ(b.shx.size(), 100u);
    // The main header gives the file length in 16-bit words, big-endian: 100 bytes are 50 words.
    EXPECT_EQ(LoadBEInt(&b.shp[24]), 50);
    EXPECT_EQ(LoadBEInt(&b.shx[24]), 50);
    EXPECT_EQ(LoadLEDouble(&b.shp[52]), 4.0);  // Xmax = x + width
    // 32 header bytes and the terminator 0x0D make 33, so no end-of-file byte follows.
    ASSERT_EQ(b.dbf.size(), 33u);
    EXPECT_EQ(b.dbf[1], 110);  // year - 1900
    EXPECT_EQ(LoadLE16(&b.dbf[8]), 33);
    // With no fields a record is just its deletion flag, one byte.
    EXPECT_EQ(LoadLE16(&b.dbf[10]), 1);
    EXPECT_EQ(b.dbf[32], 0x0D);
    // No coordinate system was set, so there is nothing to put into a .prj.
    EXPECT_FALSE(b.hasPrj);

    auto f = std::make_unique<CGeoFeature>(1, kShapePoint, ds->GetFieldTable());
    f->SetGeometry(std::make_unique<CGeoPoint>(1, 2));
    f->SetBox(1, 2, 0, 0);
    ds->AddFeature(std::move(f));
    // Builds into the same structure again: the sizes below hold only if the earlier contents are
    // replaced, not extended.
    ASSERT_TRUE(BuildShapefileSet(*ds, {1, 2, 0, 0}, {2010, 6, 30}, b));
    EXPECT_EQ(b.dbf.size(), 34u);
    // The one record follows the 33 header bytes directly, and a space marks it as not deleted.
    EXPECT_EQ(b.dbf[33], ' ');
}

TEST(GisShapefileWriterBytes, RecordNumbersAreIdsAndLengthsMatchTheIndex) {
    CFeatureClassRegistry reg;
    CFeatureClass* ds = reg.Create(1, kGeoPolyline, "l");
    // The features are added out of order on purpose: 12, 3, 7 must be written as 3, 7, 12.
    for (int id : {12, 3, 7}) {
        auto f = std::make_unique<CGeoFeature>(id, kShapePolyline, ds->GetFieldTable());
        auto g = std::make_unique<CGeoPolyline>();
        g->SetPartCount(2);
        for (int k = 0; k < 3; ++k) g->GetPart(0)->AddPointXY(k, id);
        for (int k = 0; k < 4; ++k) g->GetPart(1)->AddPointXY(id, k);
        // The points went straight into the parts, so the geometry's total, 3 + 4 = 7, is counted
        // again before the feature takes it over.
        g->RecountPoints();
        f->SetGeometry(std::move(g));
        f->ComputeBox();
        ds->AddFeature(std::move(f));
    }
    ShapefileSetBytes b;
    ASSERT_TRUE(BuildShapefileSet(*ds, {0, 0, 1, 1}, {2026, 1, 1}, b));
    // pos counts bytes in the .shp, while expectedOffset counts the 16-bit words the index uses.
    // Both start right after the 100-byte header.
    size_t pos = 100;
    int expectedOffset = 50;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(LoadBEInt(&b.shp[pos]), (std::vector<int>{3, 7, 12})[i]);
        EXPECT_EQ(LoadBEInt(&b.shp[pos + 4]), 82);  // 22 + 2*2 + 8*7
        EXPECT_EQ(LoadBEInt(&b.shx[100 + 8 * i]), expectedOffset);
        EXPECT_EQ(LoadBEInt(&b.shx[104 + 8 * i]), 82);
        // Skips the 8-byte record header, 44 bytes of shape type, box and two counts, and the
        // first entry of the part table.
        EXPECT_EQ(LoadLEInt(&b.shp[pos + 8 + 44 + 4]), 3);  // second part starts after 3 points
        // 82 words of content and 4 of record header make 86, the same 172 bytes that pos moves on
        // by.
        expectedOffset += 86;
        pos += 8 + 164;
    }
    EXPECT_EQ(LoadBEInt(&b.shp[24]), static_cast<int>(b.shp.size() / 2));
    // An index entry is 8 bytes, or 4 words, so three of them give 50 + 12 = 62.
    EXPECT_EQ(LoadBEInt(&b.shx[24]), 50 + 4 * 3);
}

TEST(GisShapefileWriterBytes, DbaseFieldTexts) {
    // Each value is set through its own type, except the empty one, which stays as constructed to
    // stand for "no value".
    CFieldValue i7, i0, f125, f0, big, text, gbk, empty;
    i7.SetInt(7);
    i0.SetInt(0);
    f125.SetDouble(12.5);
    f0.SetDouble(0.0);
    big.SetDouble(123456789.0);
    text.SetText("abc");
    gbk.SetText("ab\xB5\xE3\xB5\xE3");  // two GBK characters after "ab"
    struct Case {
        int type, width;
        CFieldValue* v;
        // Expected texts fill the field width exactly: numbers stand to the right, with four
        // decimals for floats, and strings to the left. 12.5 becomes 7 characters behind 5 blanks.
        // 123456789.0000 needs 14 characters and has just 8. The second GBK character would take
        // bytes 5 and 6 of a 5-byte field, so it is dropped whole and a blank fills the place.
        const char* text;
    } cases[] = {
        {kFieldInt, 5, &i7, "    7"},
        {kFieldInt, 5, &i0, "    0"},          // zero is a number, not NULL
        {kFieldInt, 5, &empty, "     "},       // no value: blanks, read as NULL
        {kFieldInt, 5, nullptr, "     "},
        {kFieldFloat, 12, &f125, "     12.5000"},
        {kFieldFloat, 12, &f0, "      0.0000"},
        {kFieldFloat, 8, &big, "        "},    // does not fit: NULL, never cut digits
        {kFieldString, 5, &text, "abc  "},
        {kFieldString, 5, &gbk, "ab\xB5\xE3 "}, // the second character would be halved
        {kFieldString, 3, &empty, "   "},
    };
    for (const auto& c : cases) EXPECT_EQ(DbfFieldText(c.type, c.width, c.v), c.text) << c.text;
}

TEST(GisShapefileWriterBytes, RingsAreWrittenOuterClockwiseHolesCounterClockwise) {
    CFeatureClassRegistry reg;
    CFeatureClass* ds = reg.Create(1, kGeoPolygon, "a");
    auto f = std::make_unique<CGeoFeature>(1, kShapePolygon, ds->GetFieldTable());
    auto g = std::make_unique<CGeoPolygon>();
    g->SetPartCount(2);
    // Outer counter-clockwise and hole clockwise: both the wrong way round.
    g->GetPart(0)->Points() = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    // Both rings are closed by repeating their first point. Reversing the order keeps them closed,
    // which the check on point 4 confirms.
    g->GetPart(1)->Points() = {{2, 2}, {2, 8}, {8, 8}, {8, 2}, {2, 2}};
    g->RecountPoints();
    f->SetGeometry(std::move(g));
    f->ComputeBox();
    ds->AddFeature(std::move(f));
    ShapefileSetBytes b;
    ASSERT_TRUE(BuildShapefileSet(*ds, {0, 0, 10, 10}, {2026, 1, 1}, b));
    // The points begin after the file header (100), the record header (8), the fixed part of the
    // shape (44) and two part entries of 4 bytes.
    const uint8_t* pts = &b.shp[100 + 8 + 44 + 8];
    // Reads point k as two little-endian doubles, X and then Y, 16 bytes apart from the next. The
    // points of both rings lie in one run: 0 to 4 are the outer ring, 5 to 9 the hole.
    auto pt = [&](int k) { return std::pair{LoadLEDouble(pts + 16 * k), LoadLEDouble(pts + 16 * k + 8)}; };
    EXPECT_EQ(pt(1), (std::pair{0.0, 10.0}));  // outer reversed: (0,0) (0,10) (10,10) ...
    EXPECT_EQ(pt(4), (std::pair{0.0, 0.0}));   // still closed
    // Point 6 is the hole's second one. It was (2,8) as given and becomes (8,2) when the ring is
    // turned round.
    EXPECT_EQ(pt(6), (std::pair{8.0, 2.0}));   // hole reversed
}

TEST_F(GisShapefileWriterTest, GdalAndShapelibReadTheExportedSets) {
    CreateDirectoryW(L"\\out");
    CGisMap map;
    const std::wstring pointPath = L"\\out\\Job_Point.shp";
    CFeatureClass* pts = NewLayer(map, pointPath, kShapePoint);
    pts->GetFieldTable()->AddField("ID", "ID", kFieldInt, 20);
    pts->GetFieldTable()->AddField("Name", "Name", kFieldString, 100);
    pts->GetFieldTable()->AddField("Height", "Height", kFieldFloat, 20);
    pts->SetGeographicCS(Wgs84());
    // File X is the longitude (written as the engine holds it on this path).
    ASSERT_TRUE(map.AddPointFeatures(CGeoPoint(117.25, 31.5), {L"1", L"\u63A7\u5236\u70B9", L"12.5"}));
    // The texts go to the fields by position and are converted to the field's type. The zeros in
    // ID and Height test that a number 0 is not exported as a missing value.
    ASSERT_TRUE(map.AddPointFeatures(CGeoPoint(-73.125, 40.75), {L"0", L"zero", L"0"}));

    const std::wstring polyPath = L"\\out\\Job_Surface.shp";
    CFeatureClass* polys = NewLayer(map, polyPath, kShapePolygon);
    polys->GetFieldTable()->AddField("Name", "Name", kFieldString, 100);
    ProjectedCSDef utm;
    utm.name = L"WGS_1984_UTM_Zone_50N";
    utm.geographic = Wgs84();
    utm.projectionName = L"Transverse_Mercator";
    utm.parameters = {{L"False_Easting", 500000}, {L"False_Northing", 0}, {L"Central_Meridian", 117},
                      {L"Scale_Factor", 0.9996}, {L"Latitude_Of_Origin", 0}};
    utm.linearUnit = {L"Meter", 1};
    polys->SetProjectedCS(utm);
    // Three corners are given without repeating the first one. The ring must be closed in the
    // file, where ogrinfo shows four points.
    ASSERT_TRUE(map.AddPolygonFeatures({{500000, 3500000}, {501000, 3500000}, {501000, 3501000}}, {L"tri"}));
    {  // A square with a hole, both rings given the wrong way round.
        // Assembled by hand, since the call above takes a single point list and so gives one ring.
        // This way the box, the attribute and the layer's extent have to be set here as well.
        auto f = std::make_unique<CGeoFeature>(2, kShapePolygon, polys->GetFieldTable());
        auto g = std::make_unique<CGeoPolygon>();
        g->SetPartCount(2);
        g->GetPart(0)->Points() = {{502000, 3500000}, {503000, 3500000}, {503000, 3501000}, {502000, 3501000},
                                   {502000, 3500000}};
        g->GetPart(1)->Points() = {{502200, 3500200}, {502200, 3500800}, {502800, 3500800}, {502800, 3500200},
                                   {502200, 3500200}};
        g->RecountPoints();
        f->SetGeometry(std::move(g));
        f->ComputeBox();
        f->GetValue(0)->SetText("holed");
        polys->AddFeature(std::move(f));
        // The feature was added directly to the feature class, so the extent is worked out again
        // to take in the new square before the export.
        polys->RecomputeExtent();
    }

    ScriptedMessageBoxes boxes;
    // The indexes 0 and 1 follow the order of the two NewLayer calls. The result 1 means success;
    // failed exports further down give 0.
    ASSERT_EQ(map.ExportLayerToShapefile(pointPath, 0), 1);
    ASSERT_EQ(map.ExportLayerToShapefile(polyPath, 1), 1);
    EXPECT_TRUE(boxes.Boxes().empty());

    // The programs run outside the device's file layer and need host paths.
    const std::string pointHost = Host(pointPath), polyHost = Host(polyPath);
    int code = 0;
    // Writes the layer as CSV to standard output. The encoding option makes GDAL read the dBASE
    // text as GBK, so the Chinese name comes out in UTF-8.
    const auto csv = Lines(RunPeer("ogr2ogr -f CSV /vsistdout/ '" + pointHost +
                                       "' -oo ENCODING=CP936 -lco GEOMETRY=AS_WKT",
                                   &code));
    ASSERT_EQ(code, 0);
    // The heading and two rows must be there before they are indexed.
    ASSERT_GE(csv.size(), 3u);
    EXPECT_EQ(csv[0], "WKT,ID,Name,Height");
    EXPECT_EQ(csv[1], "\"POINT (117.25 31.5)\",1,\xE6\x8E\xA7\xE5\x88\xB6\xE7\x82\xB9,12.5000");  // UTF-8 from GDAL
    EXPECT_EQ(csv[2], "\"POINT (-73.125 40.75)\",0,zero,0.0000");  // zeros are values, not NULL

    // Cuts off the last three characters, "shp", and puts "prj" in their place to name the
    // companion file.
    const std::string srs = RunPeer("gdalsrsinfo -o proj4 '" + polyHost.substr(0, polyHost.size() - 3) + "prj'");
    EXPECT_NE(srs.find("+proj=utm +zone=50"), std::string::npos) << srs;
    const std::string geo = RunPeer("gdalsrsinfo -o proj4 '" + pointHost.substr(0, pointHost.size() - 3) + "prj'");
    EXPECT_NE(geo.find("+proj=longlat +datum=WGS84"), std::string::npos) << geo;

    for (const std::string& host : {pointHost, polyHost}) {
        const std::string dump = RunPeer("shpdump -validate '" + host + "'", &code);
        EXPECT_EQ(code, 0);
        // Shapelib checks the ring directions independently of our own byte test. The polygon
        // layer was given rings turned the wrong way, so this count depends on the export having
        // reversed them.
        EXPECT_NE(dump.find("0 object has invalid ring orderings"), std::string::npos) << dump;
    }
    const std::string poly = RunPeer("ogrinfo -ro -al '" + polyHost + "'");
    // Given counter-clockwise, written clockwise as the format wants an outer ring.
    EXPECT_NE(poly.find("POLYGON ((500000 3500000,501000 3501000,501000 3500000,500000 3500000))"), std::string::npos)
        << poly;
    // One polygon with its hole, not two overlapping polygons.
    EXPECT_NE(poly.find("POLYGON ((502000 3500000,502000 3501000,503000 3501000,503000 3500000,502000 3500000),"
                        "(502200 3500200,502800 3500200,502800 3500800,502200 3500800,502200 3500200))"),
              std::string::npos)
        << poly;
    const std::string dbf = RunPeer("dbfdump '" + pointHost.substr(0, pointHost.size() - 3) + "dbf'", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(dbf.find("zero"), std::string::npos) << dbf;
}

TEST_F(GisShapefileWriterTest, FailuresLeaveNoPartialSetBehind) {
    CreateDirectoryW(L"\\out");
    CGisMap map;
    CFeatureClass* ds = NewLayer(map, L"\\out\\a.shp", kShapePoint);
    ds->GetFieldTable()->AddField("ID", "ID", kFieldInt, 20);
    ds->SetGeographicCS(Wgs84());
    map.AddPointFeatures(CGeoPoint(1, 2), {L"5"});
    {  // Written on the device's date, whatever the host's.
        ScriptedMessageBoxes boxes;
        // Setting the device's time moves the clock's offset, so the present one is kept in order
        // to restore it.
        const int64_t hostOffset = PlatformClock::LocalTimeOffsetMs();
        SYSTEMTIME day{};
        day.wYear = 2010;
        day.wMonth = 6;
        day.wDay = 30;
        day.wHour = 12;
        ASSERT_TRUE(SetLocalTime(&day));
        const int written = map.ExportLayerToShapefile(L"\\out\\a.shp", 0);
        // The offset is put back before the result is asserted, so a failed export does not leave
        // later tests on the changed date.
        PlatformClock::SetLocalTimeOffsetMs(hostOffset);
        ASSERT_EQ(written, 1);
    }
    std::string before;
    ASSERT_TRUE(ReadWholeFile(L"\\out\\a.dbf", before));
    // Bytes 1 to 3 of the .dbf are the date: 2010 - 1900 = 110, then month and day.
    EXPECT_EQ(static_cast<uint8_t>(before[1]), 110);
    EXPECT_EQ(static_cast<uint8_t>(before[2]), 6);
    EXPECT_EQ(static_cast<uint8_t>(before[3]), 30);
    // The layer now differs from the files on disk. Any .dbf written from here on would have a
    // second record, so finding the old bytes again proves that the old file was kept.
    map.AddPointFeatures(CGeoPoint(3, 4), {L"6"});

    {  // The disk fills while the .dbf is written: the old set stays whole.
        ScriptedMessageBoxes boxes;
        IoFaultInjector faults;
        faults.OnlyPathsContaining("a.dbf");
        // With one field the header takes 32 + 32 + 1 = 65 bytes, so byte 40 lies inside the
        // field's description and the file breaks off early.
        faults.FailAtByte(40);
        EXPECT_EQ(map.ExportLayerToShapefile(L"\\out\\a.shp", 0), 0);
        EXPECT_TRUE(boxes.Boxes().empty());  // the caller shows its Warning
    }
    std::string after;
    ASSERT_TRUE(ReadWholeFile(L"\\out\\a.dbf", after));
    EXPECT_EQ(after, before);
    {  // A failing .prj fails the set as well.
        ScriptedMessageBoxes boxes;
        IoFaultInjector faults;
        faults.OnlyPathsContaining("a.prj");
        // The very first write to the projection file fails.
        faults.FailWriteCall(1);
        EXPECT_EQ(map.ExportLayerToShapefile(L"\\out\\a.shp", 0), 0);
    }
    {  // A rename that fails half way puts the old set back.
        ScriptedMessageBoxes boxes;
        IoFaultInjector faults;
        // New files are first written under a .tmp~ name and then renamed. Failing the rename of
        // the index alone stops the change-over part way through the set.
        faults.OnlyPathsContaining("a.shx.tmp~");
        faults.FailRename();
        EXPECT_EQ(map.ExportLayerToShapefile(L"\\out\\a.shp", 0), 0);
    }
    // Compared once more after the failed .prj and the failed rename, as the latter may already
    // have moved other files.
    ASSERT_TRUE(ReadWholeFile(L"\\out\\a.dbf", after));
    EXPECT_EQ(after, before);
    std::vector<std::string> names;
    for (const auto& e : FindFiles(L"\\out")) names.push_back(WideToUtf8(e.name));
    // Four names and nothing else: no temporary or backup file stays behind after three failed
    // exports.
    EXPECT_EQ(names, (std::vector<std::string>{"a.dbf", "a.prj", "a.shp", "a.shx"}));

    {  // A folder that does not exist: the device's box for the main file.
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        // The path decides where the files go and the index which layer is written, so the layer
        // made for \out\a.shp can be sent to another folder.
        EXPECT_EQ(map.ExportLayerToShapefile(L"\\missing\\b.shp", 0), 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, L"\u51E0\u4F55\u6587\u4EF6\u521B\u5EFA\u5931\u8D25!");
    }
}

// Projects known places with our own formulas, exports them, and lets GDAL turn them back into
// degrees using the exported .prj. The places come back just when both the projection and the
// parameters written to the file are right.
TEST_F(GisShapefileWriterTest, GdalTransformsOurPointsBackToWhereWeProjectedThem) {
    constexpr double kDeg = 0.01745329251994278;
    struct Case {
        const wchar_t* projection;
        int type;
        double lat0, lon0, k0, falseEasting, falseNorthing;
    } cases[] = {
        {L"Transverse_Mercator", 1, 0, 117, 0.9996, 500000, 0},
        {L"Stereographic", 3, 22.5, 114, 0.9999, 80000, 120000},
        {L"Double_Stereographic", 4, 52.15616055555555, 5.38763888888889, 0.9999079, 155000, 463000},
    };
    const double places[][2] = {{0.3, 0.2}, {-0.4, 0.9}, {0.8, -1.1}};  // offsets from each origin, degrees
    CreateDirectoryW(L"\\t");
    for (const auto& c : cases) {
        CMapCoordSys cs;
        cs.SetType(c.type);
        // First result: northing for type 1; the east-like value for 3 and 4.
        const bool eastFirst = c.type >= 3;
        // The angles go in as radians, longitude first, and the two offsets follow the order of
        // the results. Type 1 gets 0 and then 500000, type 3 gets 80000 and then 120000.
        cs.SetParams(c.lon0 * kDeg, c.lat0 * kDeg, eastFirst ? c.falseEasting : c.falseNorthing,
                     eastFirst ? c.falseNorthing : c.falseEasting, c.k0, 0);
        CGisMap map;
        const std::wstring path = L"\\t\\p.shp";
        CFeatureClass* ds = NewLayer(map, path, kShapePoint);
        ds->GetFieldTable()->AddField("ID", "ID", kFieldInt, 20);
        ProjectedCSDef p;
        p.name = L"Local";
        p.geographic = Wgs84();
        p.projectionName = c.projection;
        // The same values again for the .prj, but here the angles stay in degrees.
        p.parameters = {{L"False_Easting", c.falseEasting}, {L"False_Northing", c.falseNorthing},
                        {L"Central_Meridian", c.lon0}, {L"Scale_Factor", c.k0}, {L"Latitude_Of_Origin", c.lat0}};
        p.linearUnit = {L"Meter", 1};
        ds->SetProjectedCS(p);
        for (const auto& d : places) {
            // The comparison counts as 1 or 0, so just type 1 is moved 5 degrees north of its
            // origin on the equator. Its first place lies at 0 + 5 + 0.3 = 5.3 degrees.
            const ProjectedXY r = cs.Project(c.lat0 + 5 * (c.type == 1) + d[0], c.lon0 + d[1]);
            // Sorts the two results into east and north, whichever came first, since the file
            // needs east in X for all three projections.
            const double east = eastFirst ? r.first : r.second, north = eastFirst ? r.second : r.first;
            map.AddPointFeatures(CGeoPoint(east, north), {L"1"});  // the file's X is east
        }
        ASSERT_EQ(map.ExportLayerToShapefile(path, 0), 1);
        int code = 0;
        // GDAL transforms to WGS 84 and writes X and Y, here longitude and latitude, as the first
        // two columns. The semicolon matches the sscanf pattern below.
        const auto rows = Lines(RunPeer("ogr2ogr -f CSV /vsistdout/ '" + Host(path) +
                                            "' -t_srs EPSG:4326 -lco GEOMETRY=AS_XY -lco SEPARATOR=SEMICOLON",
                                        &code));
        ASSERT_EQ(code, 0);
        // One heading and three points; the heading is why the loop reads row i + 1.
        ASSERT_GE(rows.size(), 4u);
        for (int i = 0; i < 3; ++i) {
            double lon = NAN, lat = NAN;
            ASSERT_EQ(std::sscanf(rows[i + 1].c_str(), "%lf;%lf", &lon, &lat), 2) << rows[i + 1];
            // 1e-8 degrees of latitude is about 1 mm on the ground.
            EXPECT_NEAR(lat, c.lat0 + 5 * (c.type == 1) + places[i][0], 1e-8) << WideToUtf8(c.projection);
            EXPECT_NEAR(lon, c.lon0 + places[i][1], 1e-8) << WideToUtf8(c.projection);
        }
    }
}
