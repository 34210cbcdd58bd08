/*
 * Checks the conversion between a feature class's coordinate system and ESRI projection text, in
 * both directions. The round-trip tests write one feature class to text and parse that text into a
 * second one, so a value they compare has passed through both functions. Literal texts then cover
 * forms the writer does not produce, refused input and torn input. The feature classes come from a
 * registry local to the test, and no files are touched.
 */
#include <gtest/gtest.h>

#include "gis/EsriPrj.h"
#include "gis/FeatureClass.h"

using namespace pelagor::gis;

namespace {

// The spheroid's second number, the semi-minor axis, stays 0.0: the text carries just the
// semi-major axis and the inverse flattening, and the parser works the axis out from those.
GeographicCSDef Wgs84() {
    GeographicCSDef g;
    g.name = L"GCS_WGS_1984";
    g.datumName = L"D_WGS_1984";
    g.spheroid = {L"WGS_1984", 6378137.0, 0.0, 298.257223563};
    g.primeMeridian = {L"Greenwich", 0.0};
    g.angularUnit = {L"Degree", 0.0174532925199433};
    return g;
}

}  // namespace

TEST(GisEsriPrj, NumbersLoseTrailingZeros) {
    EXPECT_EQ(FormatPrjNumber(6378137.0), L"6378137");
    EXPECT_EQ(FormatPrjNumber(0.0), L"0");
    // 0.9996 has no exact binary form, so printing 18 decimals shows the nearest double, ending in
    // 44. Such digits stay; just the zeros after the last other digit go.
    EXPECT_EQ(FormatPrjNumber(0.9996), L"0.999600000000000044");
    EXPECT_EQ(FormatPrjNumber(-500000.5), L"-500000.5");
}

TEST(GisEsriPrj, GeographicTextAndRoundTrip) {
    CFeatureClassRegistry reg;
    CFeatureClass* ds = reg.Create(1, kGeoPoint, "p");
    ds->SetGeographicCS(Wgs84());
    std::wstring text;
    WriteEsriPrj(*ds, text);
    // "%.18f" digits, as Python's '%.18f' % 298.257223563 prints them.
    EXPECT_EQ(text,
              L"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563000025024]],"
              L"PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943299]]");

    // A second, empty feature class takes the text, so nothing found in it can be left over from
    // the first.
    CFeatureClass* back = reg.Create(2, kGeoPoint, "q");
    ASSERT_TRUE(ParseEsriPrj(text, *back));
    ASSERT_TRUE(back->HasGeographicCS());
    const GeographicCSDef& g = back->GetGeographicCS();
    EXPECT_EQ(g.name, L"GCS_WGS_1984");
    EXPECT_EQ(g.datumName, L"D_WGS_1984");
    EXPECT_EQ(g.spheroid.name, L"WGS_1984");
    EXPECT_EQ(g.spheroid.a, 6378137.0);
    EXPECT_DOUBLE_EQ(g.spheroid.inverseFlattening, 298.257223563);
    // This axis is not in the text. It follows from a * (1 - 1 / f): 6378137 * (1 - 1 /
    // 298.257223563) gives about 6356752.314245.
    EXPECT_NEAR(g.spheroid.b, 6356752.314245, 1e-6);
    EXPECT_EQ(g.primeMeridian.name, L"Greenwich");
    EXPECT_DOUBLE_EQ(g.angularUnit.value, 0.0174532925199433);
}

TEST(GisEsriPrj, ProjectedRoundTripWithAndWithoutParameters) {
    CFeatureClassRegistry reg;
    CFeatureClass* ds = reg.Create(1, kGeoPoint, "p");
    ProjectedCSDef p;
    p.name = L"Beijing_1954_GK";
    p.geographic = Wgs84();
    // Spheroid and prime meridian differ from the shared definition, so a parser that fell back on
    // WGS 84 values would be noticed.
    p.geographic.spheroid = {L"Krasovsky_1940", 6378245.0, 0.0, 298.3};
    p.geographic.primeMeridian = {L"Greenwich", 2.33722917};
    p.projectionName = L"Transverse_Mercator";
    p.parameters = {{L"False_Easting", 500000}, {L"False_Northing", 0}, {L"Central_Meridian", 117},
                    {L"Scale_Factor", 1}, {L"Latitude_Of_Origin", 0}};
    p.linearUnit = {L"Meter", 1};
    ds->SetProjectedCS(p);
    std::wstring text;
    WriteEsriPrj(*ds, text);

    CFeatureClass* back = reg.Create(2, kGeoPoint, "q");
    ASSERT_TRUE(ParseEsriPrj(text, *back));
    ASSERT_TRUE(back->HasProjectedCS());
    const ProjectedCSDef& q = back->GetProjectedCS();
    EXPECT_EQ(q.name, p.name);
    EXPECT_EQ(q.geographic.name, L"GCS_WGS_1984");
    EXPECT_EQ(q.geographic.spheroid.name, L"Krasovsky_1940");
    EXPECT_DOUBLE_EQ(q.geographic.primeMeridian.value, 2.33722917);
    EXPECT_EQ(q.projectionName, L"Transverse_Mercator");
    // The count is asserted before indexing. The order counts too: Central_Meridian was given
    // third and must come back third.
    ASSERT_EQ(q.parameters.size(), 5u);
    EXPECT_EQ(q.parameters[2].name, L"Central_Meridian");
    EXPECT_EQ(q.parameters[2].value, 117);
    EXPECT_EQ(q.linearUnit.name, L"Meter");

    p.parameters.clear();
    ds->SetProjectedCS(p);
    WriteEsriPrj(*ds, text);
    // Without parameters the UNIT has to follow PROJECTION directly, with no empty PARAMETER and
    // no second comma between them.
    EXPECT_NE(text.find(L"PROJECTION[\"Transverse_Mercator\"],UNIT[\"Meter\",1]]"), std::wstring::npos);
    ASSERT_TRUE(ParseEsriPrj(text, *back));
    // The target still held five parameters from the first parse, so an empty list shows that
    // parsing replaces the old definition instead of adding to it.
    EXPECT_TRUE(back->GetProjectedCS().parameters.empty());
    EXPECT_EQ(back->GetProjectedCS().linearUnit.value, 1);
}

TEST(GisEsriPrj, ParserAcceptsGdalTextOlderFormsAndRefusesOthers) {
    CFeatureClassRegistry reg;
    CFeatureClass* ds = reg.Create(1, kGeoPoint, "p");
    // As GDAL writes it (decimal points on whole numbers).
    ASSERT_TRUE(ParseEsriPrj(L"PROJCS[\"WGS_1984_UTM_Zone_50N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                             L"SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                             L"UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
                             L"PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"Scale_Factor\",0.9996],"
                             L"UNIT[\"Meter\",1.0]]",
                             *ds));
    EXPECT_EQ(ds->GetProjectedCS().parameters.size(), 2u);
    EXPECT_DOUBLE_EQ(ds->GetProjectedCS().parameters[1].value, 0.9996);

    // The device's older form: a prime meridian defined by the central meridian.
    ASSERT_TRUE(ParseEsriPrj(L"GEOGCS[\"Beijing54\",DATUM[\"Beijing54\",SPHEROID[\"Beijing54\",6378245,298.3]],"
                             L"PRIMEM[\"Define\",117],UNIT[\"Degree\",0.017453292519943295]]",
                             *ds));
    // The odd name and its value are kept as read; 117 stays a plain number of degrees in the
    // prime meridian.
    EXPECT_EQ(ds->GetGeographicCS().primeMeridian.name, L"Define");
    EXPECT_EQ(ds->GetGeographicCS().primeMeridian.value, 117);

    // A sphere: inverse flattening 0 gives b = a, not infinity.
    ASSERT_TRUE(ParseEsriPrj(L"GEOGCS[\"S\",DATUM[\"S\",SPHEROID[\"S\",6371000,0]],PRIMEM[\"G\",0],UNIT[\"D\",1]]", *ds));
    EXPECT_EQ(ds->GetGeographicCS().spheroid.b, 6371000);

    // The refusals need a target without a coordinate system, and the first feature class already
    // has one.
    CFeatureClass* other = reg.Create(2, kGeoPoint, "q");
    // The keyword must stand at the very first character. The cases are a leading space, a byte
    // order mark, another kind of system, no text, and a keyword cut short.
    for (const wchar_t* bad : {L" GEOGCS[\"x\"]", L"\xFEFFGEOGCS[\"x\"]", L"LOCAL_CS[\"x\"]", L"", L"GEOG"}) {
        EXPECT_FALSE(ParseEsriPrj(bad, *other)) << bad;
        EXPECT_FALSE(other->HasGeographicCS() || other->HasProjectedCS());
    }
    // Truncated texts parse to what is there and never run past the end.
    for (const wchar_t* torn : {L"GEOGCS[\"x", L"PROJCS[\"a\",GEOGCS[\"b\",DATUM[\"c\",SPHEROID[\"d\",1", L"PROJCS[",
                                L"PROJCS[\"a\",PARAMETER[\"p\""}) {
        // Just the acceptance is checked here, not the values, because a torn text fills in no
        // more than the part before the cut.
        EXPECT_TRUE(ParseEsriPrj(torn, *other)) << torn;
    }
}
