// Shapefile export of a data file, checked by GDAL and shapelib reading what
// we wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "datastore/ShapefileExport.h"
#include "geodesy/Geodesy.h"
#include "gis/FeatureClass.h"
#include "gis/ShapefileReader.h"
#include "platform/base/IoFaults.h"
#include "platform/base/MessageBox.h"
#include "tests/datastore/StoreTestSupport.h"

namespace {

using Row = std::map<std::string, std::string>;

// GDAL's CSV: a header line, then one line per feature; quoted cells may hold commas.
std::vector<Row> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    // There must be one cell from the start, because characters are appended to cells.back().
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one, so "a""b" reads as a"b; the second is
            // skipped so that it does not close the cell.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else if (c == '\n') {
            // A line is stored only at its line feed, so text after the last one is dropped. A
            // line feed inside quotes never gets here and stays in its cell.
            lines.push_back(cells);
            cells.assign(1, "");
        } else if (c != '\r') {
            cells.back() += c;
        }
    }
    std::vector<Row> rows;
    for (size_t i = 1; i < lines.size(); ++i) {
        Row row;
        // A line shorter than the header simply lacks the later columns, so at() on one of them
        // throws and fails the test.
        for (size_t j = 0; j < lines[0].size() && j < lines[i].size(); ++j) row[lines[0][j]] = lines[i][j];
        rows.push_back(row);
    }
    if (!lines.empty()) {
        Row header;
        // The map sorts its keys as text. Starting at 1000 keeps column order, with "1002" before
        // "1010", where plain "10" would come before "2".
        for (size_t j = 0; j < lines[0].size(); ++j) header[std::to_string(1000 + j)] = lines[0][j];
        rows.insert(rows.begin(), header);  // rows[0]: the column names in order
    }
    return rows;
}

// Works only on rows[0] of ParseCsv, whose keys sort in column order; a feature's row would give
// its values sorted by column name.
std::vector<std::string> Columns(const Row& header) {
    std::vector<std::string> out;
    for (const auto& [key, name] : header) out.push_back(name);
    return out;
}

// Degrees of a packed "ddd.mmss" text with its seconds' decimals following.
double PackedDmsDegrees(const std::string& text) {
    // The sign is taken off first because zero degrees cannot carry it: "-0.15" means 15 minutes
    // west or south and must give -0.25, not +0.25.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string body = negative ? text.substr(1) : text;
    const size_t dot = body.find('.');
    const double deg = std::atof(body.substr(0, dot).c_str());
    const double min = std::atof(body.substr(dot + 1, 2).c_str());
    // The text needs a dot and at least two digits after it. For "30.072444" the degrees are 30,
    // the minutes "07" and the rest "2444", which becomes 24.44 seconds, about 30.123456 degrees
    // in all.
    const std::string sec = body.substr(dot + 3);
    const double s = std::atof((sec.substr(0, 2) + "." + sec.substr(2)).c_str());
    const double value = deg + min / 60 + s / 3600;
    return negative ? -value : value;
}

// Pulls the coordinates out of WKT such as "POINT (500000.5 3400000.123)" by blanking the other
// characters. A lower-case e is kept for exponents, so a word containing one would end the reading
// early; the upper-case geometry names do not.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> out;
    std::string cleaned = text;
    for (char& c : cleaned)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e')) c = ' ';
    std::istringstream in(cleaned);
    double v;
    while (in >> v) out.push_back(v);
    return out;
}

// Grid x is north here, so the false northing goes to szlTx and the false easting to szlTy. The
// labels in the projection test below show which projection each kind selects. Fields not set
// here, such as the datum shift, keep their defaults.
CoordSysParams MakeCoordSys(const wchar_t* datum, double a, double rf, int kind, double center, double falseNorth,
                            double falseEast, double scale, double originLat) {
    CoordSysParams cs;
    cs.szDatum = datum;
    cs.szdDa = a;
    cs.szdDf = rf;
    cs.nTouYin = kind;
    cs.szdCenter = center;
    cs.szlTx = falseNorth;
    cs.szlTy = falseEast;
    cs.szdTk = scale;
    cs.szdProjectLat = originLat;
    return cs;
}

class ShapefileExportTest : public DeviceRootFixture {
protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        // The exporter does not make the target folder itself, as the \missing case in the last
        // test shows.
        std::filesystem::create_directories(Host(L"\\out"));
        store.coordSys = MakeCoordSys(L"Beijing-54", 6378245.0, 298.3, 0, 117.0, 0.0, 500000.0, 1.0, 0.0);
    }

    // The new feature becomes the store's current one, so a test can go on changing it through
    // CurrentFeature(). The remark is "R-" plus the name, which is what the Code column is checked
    // against.
    CFeature* Add(const std::wstring& name, int form, const std::vector<SolutionRecord>& vertices,
                  std::vector<std::wstring> ext = {}) {
        FeatureAttributes a;
        a.name = name;
        a.remark = L"R-" + name;
        a.form = form;
        a.antennaHeight = 1.8;
        a.extProperties = std::move(ext);
        EXPECT_TRUE(store.CreateFeature(a, nullptr));
        for (const auto& v : vertices) store.CurrentFeature()->PutVertex(v, true);
        return store.CurrentFeature();
    }

    // Builds a complete .shp path for Host and then swaps its last three characters, so ext is
    // given without a dot.
    std::string HostSet(const std::wstring& base, const std::string& ext) const {
        const std::string shp = Host(base + L".shp");
        return shp.substr(0, shp.size() - 3) + ext;
    }

    // Returns the header at index 0 and the features from index 1. The extra argument replaces the
    // default, so a caller that passes its own must also choose the geometry columns.
    std::vector<Row> Csv(const std::wstring& base, const std::string& extra = "-lco GEOMETRY=AS_WKT") {
        int status = 0;
        const std::string out =
            RunPeer("ogr2ogr -f CSV /vsistdout/ '" + HostSet(base, "shp") + "' " + extra, &status);
        EXPECT_EQ(status, 0) << out;
        return ParseCsv(out);
    }

    CDataFileStore store;
};

SolutionRecord Vertex(double north, double east, double pdop = 1.8) {
    // The latitude and longitude stay the same whatever grid position is asked for, so tests can
    // expect fixed Latitude and Longitude texts. The two positions need not agree, since the
    // export is expected to write each as recorded.
    SolutionRecord r = Fix(30.5, 117.25, 40.125, north, east, 12.5);
    r.pdop = pdop;
    return r;
}

TEST_F(ShapefileExportTest, EachKindGoesToItsOwnSetThatGdalAndShapelibRead) {
    SolutionRecord first = Vertex(3400000.123, 500000.5, 2.5);
    first.satsUsed = 0;  // zeros are values, not NULL
    first.diffAge = 0;
    // A point has one position, so the second vertex must show up neither in the geometry nor in
    // the attributes.
    Add(L"P1", kFormPoint, {first, Vertex(1, 1)});
    // Each kind also gets a feature with too few vertices: a point with none, a line with one, a
    // surface with two. They must be left out without a box and without making the export return
    // failure.
    Add(L"NoVertex", kFormPoint, {});
    Add(L"L1", kFormLine, {Vertex(100, 200, 3.25), Vertex(110, 210), Vertex(130, 205)});
    Add(L"L0", kFormLine, {Vertex(100, 200)});
    // Counter-clockwise in (east, north); the file wants the outer ring clockwise.
    Add(L"S1", kFormSurface, {Vertex(0, 0, 4.5), Vertex(0, 10), Vertex(10, 10), Vertex(10, 0)});
    Add(L"S0", kFormSurface, {Vertex(0, 0), Vertex(5, 5)});

    ScriptedMessageBoxes boxes;  // any box fails the test
    ASSERT_EQ(ExportShapefile(store, L"\\out\\job.shp", kExportXYH), 1);

    const std::vector<std::string> fixedColumns = {"WKT",       "ID",      "Name",      "x",     "y",
                                                   "h",         "Latitude", "Longitude", "Height", "Ant.Height",
                                                   "Code",      "Satellite", "State",    "PDOP",  "HDOP",
                                                   "VDOP",      "Dif.",    "STD",       "DateTime", "Week",
                                                   "Second"};
    struct Case {
        const wchar_t* base;
        const char* name;
        const char* wkt;
        const char* pdop;
        const char* geometryName;
    };
    // The geometry is written east first. S1 goes in as (0,0), (10,0), (10,10), (0,10) and must
    // come out as (0,0), (0,10), (10,10), (10,0) and (0,0) again: reversed, closed and still
    // starting at the first vertex. Its PDOP of 4.5 also comes from that vertex.
    const Case cases[] = {
        {L"\\out\\job_Point", "P1", "POINT (500000.5 3400000.123)", "2.5000", "Point"},
        {L"\\out\\job_Line", "L1", "LINESTRING (200 100,210 110,205 130)", "3.2500", "Line String"},
        {L"\\out\\job_Surface", "S1", "POLYGON ((0 0,0 10,10 10,10 0,0 0))", "4.5000", "Polygon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* ext : {"shp", "shx", "dbf", "prj", "cpg"}) EXPECT_TRUE(std::filesystem::exists(HostSet(c.base, ext))) << ext;
        EXPECT_EQ(ReadBytes(std::wstring(c.base) + L".cpg"), "936");

        const std::vector<Row> rows = Csv(c.base);
        ASSERT_EQ(rows.size(), 2u);  // header and the one feature of this kind
        // The order counts as well as the names: GDAL's WKT column comes first, then the 20 fixed
        // fields.
        EXPECT_EQ(Columns(rows[0]), fixedColumns);
        const Row& r = rows[1];
        EXPECT_EQ(r.at("WKT"), c.wkt);
        EXPECT_EQ(r.at("Name"), c.name);
        EXPECT_EQ(r.at("Code"), std::string("R-") + c.name);
        EXPECT_EQ(r.at("PDOP"), c.pdop);  // the first vertex's record
        EXPECT_EQ(r.at("Ant.Height"), "1.8000");
        // Packed degrees, minutes and seconds: 30.5 degrees is 30 degrees 30 minutes, so 30.30,
        // and 117.25 becomes 117.15.
        EXPECT_EQ(r.at("Latitude"), "30.300000000000");
        EXPECT_EQ(r.at("Longitude"), "117.150000000000");
        EXPECT_EQ(r.at("DateTime"), "2026-12-12 09:05:7.25");
        EXPECT_EQ(r.at("Week"), "2448");
        EXPECT_EQ(r.at("Second"), "525925.0000");
        EXPECT_EQ(r.at("State"), "3D");

        int status = 0;
        const std::string info = RunPeer("ogrinfo -ro -al -so '" + HostSet(c.base, "shp") + "'", &status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_NE(info.find(std::string("Geometry: ") + c.geometryName), std::string::npos) << info;
        EXPECT_NE(info.find("Feature Count: 1"), std::string::npos) << info;
        EXPECT_NE(info.find("ID: Real (20.0)"), std::string::npos) << info;
        EXPECT_NE(info.find("PDOP: Real (20.4)"), std::string::npos) << info;
        EXPECT_NE(info.find("Name: String (100.0)"), std::string::npos) << info;

        const std::string dump = RunPeer("shpdump -validate '" + HostSet(c.base, "shp") + "'", &status);
        EXPECT_EQ(status, 0) << dump;
        // The newline in front keeps a count such as 10 from matching.
        EXPECT_NE(dump.find("\n0 object has invalid ring orderings"), std::string::npos) << dump;
        const std::string dbf = RunPeer("dbfdump '" + HostSet(c.base, "dbf") + "'", &status);
        EXPECT_EQ(status, 0) << dbf;
        EXPECT_NE(dbf.find(std::string("R-") + c.name), std::string::npos) << dbf;
    }

    // Only P1's first vertex was given zero satellites and zero age, so these are checked outside
    // the loop. Column x holds north and y holds east, the opposite of the order in the geometry.
    const std::vector<Row> point = Csv(L"\\out\\job_Point");
    EXPECT_EQ(point[1].at("Satellite"), "0");
    EXPECT_EQ(point[1].at("Dif."), "0");
    EXPECT_EQ(point[1].at("x"), "3400000.1230");
    EXPECT_EQ(point[1].at("y"), "500000.5000");
}

// Each case projects a known latitude and longitude with our code, exports the grid position and
// lets GDAL bring it back using only the .prj. A wrong parameter there, or a different formula,
// shows up as a shifted position.
TEST_F(ShapefileExportTest, GdalPlacesGridPointsWhereOurProjectionDoes) {
    struct Case {
        const char* label;
        int kind;
        const wchar_t* datum;
        double a, rf, center, falseNorth, falseEast, scale, originLat;
        const char* proj;
    };
    const Case cases[] = {
        {"Gauss-Kruger", 0, L"Beijing-54", 6378245.0, 298.3, 117, 0, 500000, 1.0, 0, "+proj=tmerc"},
        // Switched from a transverse Mercator that kept its origin latitude: the grid and the .prj are the equator's.
        {"Gauss-Kruger holding an origin latitude", 0, L"Beijing-54", 6378245.0, 298.3, 117, 0, 500000, 1.0, 40,
         "+proj=tmerc"},
        {"UTM south", 1, L"WGS84", 6378137.0, 298.257223563, -69, 10000000, 500000, 0.9996, 0, "+proj=utm"},
        {"transverse Mercator", 2, L"Xian-80", 6378140.0, 298.257, 114.5, -3000000, 38500000, 1.0, 20,
         "+proj=tmerc"},
        {"stereographic", 3, L"Local", 6378137.0, 298.257223563, 25.0, 30000, 60000, 0.9999, 46, "+proj=stere"},
        {"double stereographic", 4, L"Local", 6377397.155, 299.1528128, 5.387638889, 155000, 463000, 0.9999079,
         52.15616055555555, "+proj=sterea"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CDataFileStore one;
        one.coordSys =
            MakeCoordSys(c.datum, c.a, c.rf, c.kind, c.center, c.falseNorth, c.falseEast, c.scale, c.originLat);
        CGeodesy geodesy;
        geodesy.Load(one.coordSys);
        // The point lies off the central meridian and the origin latitude, so that errors in scale
        // or projection type cannot cancel to zero. The UTM case has a false northing of 10000000,
        // which belongs to the southern hemisphere, hence its latitude of -33.25.
        const double lat = c.originLat + (c.kind == 1 ? -33.25 : 0.75), lon = c.center + 1.125;
        SolutionRecord r = Fix(lat, lon, 10);
        geodesy.BlhToGrid(c.kind, lat, lon, r.north, r.east);
        FeatureAttributes a;
        a.name = L"P";
        ASSERT_TRUE(one.CreateFeature(a, nullptr));
        one.CurrentFeature()->PutVertex(r, true);
        ASSERT_EQ(ExportShapefile(one, L"\\out\\grid.shp", kExportXYH), 1);

        const std::string prj = HostSet(L"\\out\\grid_Point", "prj");
        int status = 0;
        const std::string srs = RunPeer("gdalsrsinfo -o proj4 '" + prj + "'", &status);
        EXPECT_EQ(status, 0) << srs;
        EXPECT_NE(srs.find(c.proj), std::string::npos) << srs;
        // The proj4 text names a prime meridian only when it is not Greenwich.
        EXPECT_EQ(srs.find("+pm="), std::string::npos) << srs;  // Greenwich
        if (c.kind == 0) {
            // The space after the zero keeps a value such as 0.5 from matching. The case that
            // holds an origin latitude of 40 depends on this check.
            EXPECT_NE(srs.find("+lat_0=0 "), std::string::npos) << srs;
        }

        // GDAL takes the file back to longitude/latitude on the same ellipsoid.
        char target[160];
        // Only the ellipsoid is named, not a datum, so GDAL has no datum shift to apply and the
        // comparison tests the projection alone.
        std::snprintf(target, sizeof target, "+proj=longlat +a=%.4f +rf=%.10f +no_defs", c.a, c.rf);
        const std::vector<Row> rows =
            Csv(L"\\out\\grid_Point", std::string("-t_srs '") + target + "' -lco GEOMETRY=AS_XY");
        ASSERT_EQ(rows.size(), 2u);
        // These are GDAL's geometry columns; the export's own x and y are separate keys because
        // the map tells case apart. A tolerance of 1e-8 degree is about a millimetre on the
        // ground.
        EXPECT_NEAR(std::atof(rows[1].at("X").c_str()), lon, 1e-8);
        EXPECT_NEAR(std::atof(rows[1].at("Y").c_str()), lat, 1e-8);
    }
}

TEST_F(ShapefileExportTest, LatLonGeometryIsTheRecordedPositionInWgs84) {
    // A local system with a datum shift: the geometry must not go through it.
    store.coordSys.nSevenPar = 1;
    store.coordSys.szddx = -120.0;
    store.coordSys.szddy = 85.0;
    store.coordSys.szddz = 40.0;
    store.coordSys.szddK = 3e-6;
    // The set covers south and west, and a longitude between 0 and -1 degree, where the packed
    // text carries its sign on a zero.
    const double positions[][2] = {{30.123456789, 117.987654321}, {-33.5, -70.6543210987}, {0.000001, -0.25}};
    Add(L"P", kFormPoint, {Fix(positions[0][0], positions[0][1], 5, 123, 456, 7)});
    Add(L"Q", kFormPoint, {Fix(positions[1][0], positions[1][1], 5, 1, 2, 3)});
    Add(L"L", kFormLine, {Fix(positions[2][0], positions[2][1], 5), Fix(positions[0][0], positions[0][1], 5)});
    ASSERT_EQ(ExportShapefile(store, L"\\out\\geo.shp", kExportLatLonH), 1);

    for (const wchar_t* base : {L"\\out\\geo_Point", L"\\out\\geo_Line"}) {
        const std::vector<Row> rows = Csv(base);
        ASSERT_GE(rows.size(), 2u);
        for (size_t i = 1; i < rows.size(); ++i) {
            const std::vector<double> xy = Numbers(rows[i].at("WKT"));
            ASSERT_GE(xy.size(), 2u);
            // X is longitude and Y latitude; the first vertex carries the attributes.
            EXPECT_NEAR(xy[0], PackedDmsDegrees(rows[i].at("Longitude")), 1e-11);
            // The packed text has eight decimals of a second, so rounding it costs up to about
            // 1.4e-12 degree; 1e-11 leaves room for that and little else.
            EXPECT_NEAR(xy[1], PackedDmsDegrees(rows[i].at("Latitude")), 1e-11);
        }
        const std::string srs = RunPeer("gdalsrsinfo -o proj4 '" + HostSet(base, "prj") + "'");
        EXPECT_NE(srs.find("+proj=longlat"), std::string::npos) << srs;
        EXPECT_NE(srs.find("WGS84"), std::string::npos) << srs;
        EXPECT_EQ(srs.find("+pm="), std::string::npos) << srs;
    }
    const std::vector<Row> points = Csv(L"\\out\\geo_Point");
    ASSERT_EQ(points.size(), 3u);
    // Exact comparison works because the file stores binary doubles and GDAL prints enough digits
    // for these values to read back unchanged.
    EXPECT_EQ(Numbers(points[1].at("WKT")), (std::vector<double>{117.987654321, 30.123456789}));
    EXPECT_EQ(Numbers(points[2].at("WKT")), (std::vector<double>{-70.6543210987, -33.5}));
    EXPECT_EQ(Csv(L"\\out\\geo_Line")[1].at("WKT"), "LINESTRING (-0.25 0.000001,117.987654321 30.123456789)");
}

TEST_F(ShapefileExportTest, ChineseTextAndTemplateColumnsReadBackThroughTheCodePage) {
    struct Column {
        const wchar_t* title;
        const char* expectedName;  // UTF-8, as GDAL gives it after the .cpg
    };
    // A name may take 10 bytes, and a Chinese character takes two. LongTitleAXYZ is cut to
    // LongTitleA, which is taken, so it is shortened to 8 bytes to make room for _1. The
    // lower-case name becomes name_2 because name_1 equals Name_1 when case is ignored. The title
    // that ends in a Chinese character would need 11 bytes, so it loses that whole character and
    // keeps 9. An empty title gets only the suffix.
    const Column columns[] = {
        {L"备注", "备注"},
        {L"Name", "Name_1"},  // taken by a fixed column, ignoring case
        {L"name", "name_2"},
        {L"LongTitleABCDEF", "LongTitleA"},
        {L"LongTitleAXYZ", "LongTitl_1"},  // same after the cut
        {L"植被类型说明文字", "植被类型说"},  // cut at 10 bytes
        {L"植被类型说明", "植被类型_1"},
        {L"ABCDEFGHI植", "ABCDEFGHI"},  // never half a character
        {L"", "_1"},
    };
    std::vector<std::wstring> values;
    for (const Column& c : columns) {
        auto t = std::make_unique<PropertyTemplate>();
        t->strTitle = c.title;
        store.templates.Add(std::move(t));
        // Each value contains its own title, so a value landing in the wrong column is noticed.
        values.push_back(std::wstring(L"值") + c.title);
    }
    // The feature now has one value fewer than there are templates; the missing one must be
    // written as empty, not shift or drop a column.
    values.pop_back();  // the last property was never filled in
    Add(L"路1", kFormPoint, {Vertex(3400000, 500000)}, values);
    store.CurrentFeature()->attributes.remark = L"松树";
    store.CurrentFeature()->vertices[0].SetStatus(L"固定解");
    ASSERT_EQ(ExportShapefile(store, L"\\out\\cn.shp", kExportXYH), 1);

    const std::vector<Row> rows = Csv(L"\\out\\cn_Point");
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::string> names = Columns(rows[0]);
    // 21 is GDAL's WKT column plus the 20 fixed fields, so template columns start at index 21.
    ASSERT_EQ(names.size(), 21u + std::size(columns));
    const Row& r = rows[1];
    for (size_t i = 0; i < std::size(columns); ++i) {
        SCOPED_TRACE(columns[i].expectedName);
        EXPECT_EQ(names[21 + i], columns[i].expectedName);
        const std::string expected = i + 1 < std::size(columns) ? WideToUtf8(values[i]) : "";
        EXPECT_EQ(r.at(columns[i].expectedName), expected);
    }
    EXPECT_EQ(r.at("Name"), "路1");
    EXPECT_EQ(r.at("Code"), "松树");
    EXPECT_EQ(r.at("State"), "固定解");
}

TEST_F(ShapefileExportTest, ManyTemplatesShrinkTheirColumnsToFitTheReader) {
    struct Case {
        int templates;
        int width;
    };
    // The fixed part of a record takes 881 bytes, which leaves 3119 of 4000 for the templates.
    // With 31 of them that is just over 100 each, so the cap of 100 applies; 32 get 97 and 50 get
    // 62. With 400 the share would be 7, but the width stops at 10.
    for (const Case c : {Case{0, 0}, Case{31, 100}, Case{32, 97}, Case{50, 62}, Case{400, 10}}) {
        PropertyTemplateList list;
        for (int i = 0; i < c.templates; ++i) {
            auto t = std::make_unique<PropertyTemplate>();
            t->strTitle = L"T" + std::to_wstring(i);
            list.Add(std::move(t));
        }
        const std::vector<ShapefileExportField> fields = ShapefileExportFields(list);
        ASSERT_EQ(fields.size(), 20u + c.templates);
        // Starts at 1 for the deletion flag in front of each dBASE record.
        int record = 1;
        for (const auto& f : fields) record += f.width;
        for (size_t i = 20; i < fields.size(); ++i) EXPECT_EQ(fields[i].width, c.width) << c.templates;
        // At the minimum width the total may pass the limit: 400 columns of 10 make 4881 bytes.
        if (c.width > 10) {
            EXPECT_LE(record, 4000) << c.templates;
        }
    }

    for (int i = 0; i < 32; ++i) {
        auto t = std::make_unique<PropertyTemplate>();
        t->strTitle = L"T" + std::to_wstring(i);
        store.templates.Add(std::move(t));
    }
    // At 120 characters the value is longer than its column of 97, so the export has to cut it.
    Add(L"P", kFormPoint, {Vertex(1, 2)}, {std::wstring(120, L'v')});
    ASSERT_EQ(ExportShapefile(store, L"\\out\\wide.shp", kExportXYH), 1);
    const std::string dbf = ReadBytes(L"\\out\\wide_Point.dbf");
    ASSERT_GT(dbf.size(), 12u);
    // Bytes 10 and 11 of a dBASE header hold the record length, low byte first; here it must be
    // 3985.
    EXPECT_EQ(static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8, 881 + 32 * 97);
    int status = 0;
    const std::string info = RunPeer("ogrinfo -ro -al '" + HostSet(L"\\out\\wide_Point", "shp") + "'", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("T31: String (97.0)"), std::string::npos) << info;
    EXPECT_NE(info.find("T0 (String) = " + std::string(97, 'v') + "\n"), std::string::npos) << info;
}

// A round trip through our own reader: whichever axis order the projection kind uses in the file,
// north must come back as x and east as y.
TEST_F(ShapefileExportTest, OurReaderPutsGridNorthOnTheEngineX) {
    // Stereographic files carry north as X already; the others are swapped on reading.
    for (int kind : {0, 1, 3, 4}) {
        SCOPED_TRACE(kind);
        CDataFileStore one;
        one.coordSys = MakeCoordSys(L"Local", 6378137.0, 298.257223563, kind, 117.0, 1000.0, 500000.0, 1.0, 30.0);
        FeatureAttributes a;
        a.form = kFormLine;
        ASSERT_TRUE(one.CreateFeature(a, nullptr));
        one.CurrentFeature()->PutVertex(Vertex(3300000.25, 480000.5), true);
        one.CurrentFeature()->PutVertex(Vertex(3300100.75, 480200.0), true);
        ASSERT_EQ(ExportShapefile(one, L"\\out\\back.shp", kExportXYH), 1);

        // Declared before the reader that is given its address, so it is destroyed after it.
        pelagor::gis::CFeatureClassRegistry registry;
        pelagor::gis::CShapefileReader reader(L"\\out\\back_Line.shp", &registry);
        ScriptedMessageBoxes boxes;
        pelagor::gis::CFeatureClass* ds = reader.Import([](int, int) {});
        ASSERT_NE(ds, nullptr);
        ASSERT_EQ(ds->GetFeatureCount(), 1);
        EXPECT_TRUE(ds->HasProjectedCS());
        const auto* line = dynamic_cast<const pelagor::gis::CGeoPolyline*>(ds->First()->GetGeometry());
        ASSERT_NE(line, nullptr);
        const auto& pts = line->GetPart(0)->Points();
        ASSERT_EQ(pts.size(), 2u);
        // Exact equality holds because the doubles are stored in binary and at most swapped, never
        // recomputed.
        EXPECT_EQ(pts[0].x, 3300000.25);
        EXPECT_EQ(pts[0].y, 480000.5);
        EXPECT_EQ(pts[1].x, 3300100.75);
        EXPECT_EQ(pts[1].y, 480200.0);
        EXPECT_EQ(ds->GetFieldTable()->GetCount(), 20);
    }
}

TEST_F(ShapefileExportTest, SetNamesComeFromTheChosenFile) {
    struct Case {
        const wchar_t* path;
        const wchar_t* base;
    };
    // Only a .shp ending is removed, in either case, and only when a name stands before it: a bare
    // ".shp", another extension or a path too short to hold one stays as it is.
    for (const Case& c : {Case{L"D:\\out.shp", L"D:\\out"}, Case{L"\\Data\\job.SHP", L"\\Data\\job"},
                          Case{L"\\a", L"\\a"}, Case{L".shp", L".shp"}, Case{L"\\out\\plain", L"\\out\\plain"},
                          Case{L"\\out\\x.dat", L"\\out\\x.dat"}})
        EXPECT_EQ(ShapefileExportBase(c.path), c.base);

    Add(L"P", kFormPoint, {Vertex(1, 2)});
    Add(L"L", kFormLine, {Vertex(1, 2)});  // one vertex: no line set
    ASSERT_EQ(ExportShapefile(store, L"\\out\\only.shp", kExportXYH), 1);
    for (const char* ext : {"shp", "shx", "dbf", "prj", "cpg"})
        EXPECT_TRUE(Exists(std::wstring(L"\\out\\only_Point.") + MbToWide(ext))) << ext;
    // Counts everything in the folder, so the five files of the point set also prove that no line
    // file was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host(L"\\out")), {}), 5);
}

TEST_F(ShapefileExportTest, AFailedSetIsReportedAndLeavesNothingPartial) {
    Add(L"P", kFormPoint, {Vertex(1, 2)});
    Add(L"L", kFormLine, {Vertex(1, 2), Vertex(3, 4)});
    {
        // Each injector lives in its own block, so its fault ends before the next export starts.
        IoFaultInjector fault;
        fault.OnlyPathsContaining("_Line");
        // Byte 50 lies within the 100-byte header of a .shp, so for that file the write breaks off
        // before any shape is stored.
        fault.FailAtByte(50);
        EXPECT_EQ(ExportShapefile(store, L"\\out\\f.shp", kExportXYH), 0);
    }
    EXPECT_TRUE(Exists(L"\\out\\f_Point.shp"));  // the other set is still written whole
    EXPECT_EQ(ReadBytes(L"\\out\\f_Point.cpg"), "936");
    // Looks at every name in the folder, so leftovers of the failed set are found whatever their
    // extension.
    for (const auto& entry : std::filesystem::directory_iterator(Host(L"\\out")))
        EXPECT_EQ(entry.path().filename().string().find("f_Line"), std::string::npos) << entry.path();
    {
        IoFaultInjector fault;
        fault.OnlyPathsContaining(".cpg");
        // Failing to open even the small .cpg file must make the whole export return 0.
        fault.FailOpenForWrite();
        EXPECT_EQ(ExportShapefile(store, L"\\out\\g.shp", kExportXYH), 0);
    }
    EXPECT_FALSE(Exists(L"\\out\\g_Point.cpg"));
    {
        ScriptedMessageBoxes boxes;
        // The store holds a point and a line, so two sets are tried and each needs its own answer;
        // the first failure does not stop the second set.
        boxes.Answer(IDOK).Answer(IDOK);
        EXPECT_EQ(ExportShapefile(store, L"\\missing\\h.shp", kExportXYH), 0);
        ASSERT_EQ(boxes.Boxes().size(), 2u);  // the writer's own "cannot create" box, once per set
    }
    EXPECT_FALSE(Exists(L"\\missing"));
}

}  // namespace
