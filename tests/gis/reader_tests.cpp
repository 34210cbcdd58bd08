/*
 * Runs the shapefile reader on fixture sets copied into a device root and checks the geometry,
 * attributes, coordinate systems and messages that come out. The engine keeps north in X and east
 * in Y while the files hold east first, so expected coordinates are swapped, except for
 * stereographic systems. Features are looked up by record number, counted from 1, and fields by
 * index, counted from 0. Further tests damage the copies, read back the map's own export, or open
 * a layer through the map. Tests that switch the interface language set it back to Chinese at the
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DeviceRoot.h"
#include "gis/ByteOrder.h"
#include "gis/GisMap.h"
#include "gis/ShapefileReader.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "resources/BuiltInResources.h"

using namespace pelagor::gis;

namespace {

// Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty vector
// rather than an error.
std::vector<uint8_t> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Fixture(const std::string& name) { return std::string(PELAGOR_TEST_DATA) + "/gis/fixtures/" + name; }

// Reads a fixture set through the file layer, as the map opens a layer.
class GisFixtureReadTest : public gis_test::DeviceRootTest {
protected:
    // Copies the four files of a set into \bg and imports them from there. The resulting feature
    // class stays in registry_, so one test can open several sets and keep the earlier pointers. A
    // refused import gives null, which callers check before going on.
    CFeatureClass* Open(const std::string& name) {
        CreateDirectoryW(L"\\bg");
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
            const auto bytes = Slurp(Fixture(name + ext));
            // The stream is a temporary that closes at the end of this statement, so the bytes are
            // on disk before the reader opens the file.
            std::ofstream(root_ + "/bg/" + name + ext, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        CShapefileReader reader(L"\\bg\\" + Utf8ToWide(name) + L".shp", &registry_);
        return reader.Import(nullptr);
    }

    static std::string Text(CGeoFeature* f, int field) { return f->GetValue(field)->ToText(); }

    CFeatureClassRegistry registry_;
    ScriptedMessageBoxes boxes_;  // any box fails the test
};

// Compares one part point by point, with north first. Exact comparison works because expected
// values such as 30.5 and 116.5 have exact binary forms. A failed ASSERT here ends just this
// helper, and the calling test carries on.
void ExpectPart(const CGeoMultiPart& g, int part, std::vector<GeoXY> expected) {
    const CGeoPointList* p = g.GetPart(part);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Points().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p->Points()[i].x, expected[i].x) << "part " << part << " point " << i;
        EXPECT_EQ(p->Points()[i].y, expected[i].y) << "part " << part << " point " << i;
    }
}

}  // namespace

TEST_F(GisFixtureReadTest, PointsLandWithLatitudeAsXAndKeepTheirAttributes) {
    CFeatureClass* ds = Open("points");
    ASSERT_NE(ds, nullptr);
    // The name is the file's base name, without folder and extension.
    EXPECT_EQ(ds->GetName(), "points");
    EXPECT_TRUE(ds->HasGeographicCS());
    EXPECT_EQ(ds->GetGeographicCS().name, L"GCS_WGS_1984");
    ASSERT_EQ(ds->GetFeatureCount(), 3);
    CFieldTable* t = ds->GetFieldTable();
    ASSERT_EQ(t->GetCount(), 4);
    // Labels read one field straight from the kept row; it must be the text the
    // record's values give once made.
    for (const auto& [id, f] : ds->Features()) {
        std::vector<std::string> direct;
        // The four texts are collected before the first GetValue call, since that call makes the
        // record's values. In a single loop, field 1 would be read after the values exist, and the
        // direct path from the row would no longer be tested.
        for (int i = 0; i < 4; ++i) direct.push_back(f->GetValueText(i));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(direct[size_t(i)], f->GetValue(i)->ToText()) << id << " " << i;
        // Index 4 is one past the last of the four fields and gives an empty text, not a failure.
        EXPECT_EQ(f->GetValueText(4), "");
    }
    EXPECT_EQ(t->GetAt(1)->GetName(), "NAME");
    EXPECT_EQ(t->GetAt(0)->GetType(), kFieldInt);
    EXPECT_EQ(t->GetAt(2)->GetType(), kFieldFloat);  // N with decimals
    EXPECT_EQ(t->GetAt(1)->GetType(), kFieldString);

    CGeoFeature* a = ds->GetFeature(1);
    // The cast gives null for another kind of geometry, so the assertion below checks the type as
    // well as the presence.
    auto* p = dynamic_cast<CGeoPoint*>(a->GetGeometry());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetX(), 31.5);  // north: the file's Y
    EXPECT_EQ(p->GetY(), 117.25);
    EXPECT_EQ(a->Box().x, 31.5);
    EXPECT_EQ(Text(a, 1), "alpha");
    EXPECT_EQ(a->GetValue(2)->GetDouble(), 12.5);
    EXPECT_EQ(a->GetValue(3)->GetInt(), 3);
    CGeoFeature* b = ds->GetFeature(2);
    EXPECT_EQ(Text(b, 1), "\xB1\xB1\xBE\xA9");  // GBK text as GDAL wrote it
    EXPECT_EQ(b->GetValue(2)->GetDouble(), -0.25);
    // A stored 0 has the integer type, which tells it apart from the missing values of the third
    // record.
    EXPECT_EQ(b->GetValue(3)->GetValueType(), CFieldValue::kInt);  // a real zero
    CGeoFeature* c = ds->GetFeature(3);
    EXPECT_TRUE(c->GetValue(2)->IsEmpty());  // NULL ("****" from GDAL) stays no value
    EXPECT_TRUE(c->GetValue(3)->IsEmpty());
    EXPECT_EQ(Text(c, 1), "");

    double x, y, w, h;
    ds->GetExtent(x, y, w, h);  // header box, swapped
    // x and y are the lowest corner, w and h the size. North runs from 0 to 40.75, and east from
    // -73.125 to 117.25, which makes h 190.375.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -73.125);
    EXPECT_EQ(w, 40.75);
    EXPECT_EQ(h, 117.25 + 73.125);
}

TEST_F(GisFixtureReadTest, ZAndMeasuredKindsReadRecordByRecord) {
    for (const char* name : {"pointsz", "pointszm"}) {
        CFeatureClass* ds = Open(name);
        ASSERT_NE(ds, nullptr) << name;
        ASSERT_EQ(ds->GetFeatureCount(), 2) << name;
        // The second record is the telling one: records with Z or M values are longer than plain
        // points, so a reader that skipped the first by the plain length would start the second in
        // the wrong place.
        auto* p = dynamic_cast<CGeoPoint*>(ds->GetFeature(2)->GetGeometry());
        EXPECT_EQ(p->GetX(), 32);
        EXPECT_EQ(p->GetY(), 118);
        EXPECT_EQ(Text(ds->GetFeature(2), 1), std::string(name) == "pointsz" ? "z2" : "m2");
    }
    // PolyLineZ with M blocks: the second record must not be read from the first one's M values.
    CFeatureClass* lines = Open("lineszm");
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->GetFeatureCount(), 2);
    auto* second = dynamic_cast<CGeoPolyline*>(lines->GetFeature(2)->GetGeometry());
    ASSERT_NE(second, nullptr);
    ExpectPart(*second, 0, {{30, 116}, {30.5, 116.5}});
    EXPECT_EQ(Text(lines->GetFeature(2), 1), "zm2");

    CFeatureClass* polys = Open("polygonsz");
    ASSERT_NE(polys, nullptr);
    ASSERT_EQ(polys->GetFeatureCount(), 1);
    auto* ring = dynamic_cast<CGeoPolygon*>(polys->GetFeature(1)->GetGeometry());
    ASSERT_NE(ring, nullptr);
    // Four points are the least a closed ring can have: three corners and the first one repeated.
    EXPECT_EQ(ring->GetPart(0)->GetCount(), 4);
}

TEST_F(GisFixtureReadTest, LinesPolygonsAndMultipoints) {
    CFeatureClass* lines = Open("lines");
    ASSERT_NE(lines, nullptr);
    auto* river = dynamic_cast<CGeoPolyline*>(lines->GetFeature(2)->GetGeometry());
    ASSERT_NE(river, nullptr);
    ASSERT_EQ(river->GetPartCount(), 2);
    // The total runs over both parts, 2 + 3 points.
    EXPECT_EQ(river->GetPointCount(), 5);
    ExpectPart(*river, 0, {{30, 116}, {30.5, 116.5}});
    ExpectPart(*river, 1, {{30, 117}, {30.5, 117.5}, {30, 118}});
    EXPECT_EQ(lines->GetFeature(2)->Box().x, 30);
    // Width is measured along X, which is north here: from 30 to 30.5 over both parts. The box
    // spans the whole feature, not one part.
    EXPECT_EQ(lines->GetFeature(2)->Box().width, 0.5);

    CFeatureClass* polys = Open("polygons");
    ASSERT_NE(polys, nullptr);
    EXPECT_TRUE(polys->HasProjectedCS());
    EXPECT_EQ(polys->GetProjectedCS().projectionName, L"Transverse_Mercator");
    auto* field = dynamic_cast<CGeoPolygon*>(polys->GetFeature(1)->GetGeometry());
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->GetPartCount(), 2);  // outer ring and hole
    EXPECT_EQ(field->GetPart(1)->GetCount(), 5);
    EXPECT_EQ(field->GetPart(0)->Points()[0].x, 3500000);  // northing first
    EXPECT_EQ(field->GetPart(0)->Points()[0].y, 500000);

    CFeatureClass* multi = Open("multipoints");
    ASSERT_NE(multi, nullptr);
    // A multipoint record becomes a single point list, without the parts that lines and polygons
    // have.
    auto* list = dynamic_cast<CGeoPointList*>(multi->GetFeature(1)->GetGeometry());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->Points()[2].x, 32);
    EXPECT_EQ(list->Points()[2].y, 118);
}

TEST_F(GisFixtureReadTest, NullShapesConsumeTheirRow) {
    CFeatureClass* ds = Open("nullgeom");
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(ds->GetFeatureCount(), 2);
    EXPECT_EQ(Text(ds->GetFeature(1), 1), "first");
    // The null shape gets no feature, but its number stays used. If the third shape moved up to 2,
    // it would be paired with the attribute row that belongs to the null shape.
    EXPECT_EQ(ds->GetFeature(2), nullptr);
    EXPECT_EQ(Text(ds->GetFeature(3), 1), "third");
}

// The refusal speaks the program's language: Chinese with the built-in set, English with the English library.
TEST_F(GisFixtureReadTest, MissingPrjIsRefusedWithTheExplanationInTheProgramsLanguage) {
    CreateDirectoryW(L"\\bg");
    // The index file is left out along with the projection file, yet the one box expected below is
    // about the projection.
    for (const char* ext : {".shp", ".dbf"}) {
        const auto bytes = Slurp(Fixture(std::string("points") + ext));
        std::ofstream(root_ + "/bg/p" + ext, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    RegisterBuiltInResources();
    const struct {
        LANGID lang;
        const wchar_t *caption, *part;
    } cases[] = {{LANG_ID_CHINESE, L"\u9519\u8BEF", L"\u5750\u6807\u6587\u4EF6\u4E0D\u5B58\u5728"},
                 {LANG_ID_ENGLISH, L"Error", L"the projection file is missing"}};
    // The English texts come from a library named after the module with .0409.mui added. It has to
    // be in place before the resources are restarted in English.
    const std::filesystem::path library = *ResolveHostPath(ModulePath() + L".0409.mui");
    std::filesystem::create_directories(library.parent_path());
    std::filesystem::copy_file(PELAGOR_ENGLISH_LIBRARY, library);
    for (const auto& c : cases) {
        ASSERT_TRUE(SetUserDefaultUILanguage(c.lang));
        // The language is set first and the resources restarted after it, so that they are loaded
        // for the new choice. The assertion that follows stops the test if the switch did not take
        // effect.
        RestartResourcesForTest();
        ASSERT_EQ(ActiveResourceLanguage(), c.lang);
        ScriptedMessageBoxes boxes;
        // The answer is queued before the import, because the reader shows its box during the call
        // and the script has to reply at once.
        boxes.Answer(IDOK);
        CShapefileReader reader(L"\\bg\\p.shp", &registry_);
        EXPECT_EQ(reader.Import(nullptr), nullptr);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].caption, c.caption);
        EXPECT_NE(boxes.Boxes()[0].text.find(c.part), std::wstring::npos);
        // A refused import must not leave a half-filled feature class behind, so the shared
        // registry is still empty after both passes.
        EXPECT_EQ(registry_.GetCount(), 0);
    }
    // Language and resources outlive this test, so later tests in the same process get the Chinese
    // set back.
    SetUserDefaultUILanguage(LANG_ID_CHINESE);
    RestartResourcesForTest();
}

// Every message of the reader, in each language: its text and its caption are the
// program's, whatever was damaged.
TEST_F(GisFixtureReadTest, EveryReaderMessageSpeaksTheProgramsLanguage) {
    struct Files {
        std::vector<uint8_t> shp, dbf, prj;
    };
    const struct {
        const char* what;
        const char* fixture;
        // Alters one thing in an otherwise good set, so that a single check of the reader
        // responds. Flipping the lowest bit of shp[3] turns the file code 9994 into 9995. Clearing
        // shp[28] turns version 1000 into 768. The dBASE record length becomes 1, room for the
        // deletion flag alone. 32 + 11 is the type letter of the first field, 100 + 8 the shape
        // type of the first record, where 3 means a line in a polygon file.
        void (*damage)(Files&);
        // The string resource expected for this damage. The number is looked up in the active
        // language, so one table serves both.
        UINT message;
    } cases[] = {
        {"file code", "points", [](Files& f) { f.shp[3] ^= 1; }, 8179},
        {"version", "points", [](Files& f) { f.shp[28] = 0; }, 8180},
        {"dbf version", "points", [](Files& f) { f.dbf[0] = 0x83; }, 8181},
        {"record length", "points", [](Files& f) { f.dbf[10] = 1, f.dbf[11] = 0; }, 8182},
        {"field type", "points", [](Files& f) { f.dbf[32 + 11] = 'B'; }, 8183},
        {"polygon record", "polygons", [](Files& f) { f.shp[100 + 8] = 3; }, 8184},
        {"projection", "points", [](Files& f) { f.prj.assign({'x', 'y'}); }, 8185},
    };
    RegisterBuiltInResources();
    const std::filesystem::path library = *ResolveHostPath(ModulePath() + L".0409.mui");
    std::filesystem::create_directories(library.parent_path());
    std::filesystem::copy_file(PELAGOR_ENGLISH_LIBRARY, library);
    CreateDirectoryW(L"\\bad");
    for (LANGID lang : {LANG_ID_CHINESE, LANG_ID_ENGLISH}) {
        ASSERT_TRUE(SetUserDefaultUILanguage(lang));
        RestartResourcesForTest();
        ASSERT_EQ(ActiveResourceLanguage(), lang);
        const std::wstring caption = LoadStringW(8178);
        // The caption is checked against literals here, because the comparison further down uses
        // the loaded string and would not notice a wrong language by itself.
        EXPECT_EQ(caption, lang == LANG_ID_ENGLISH ? L"Warning" : L"\u8B66\u544A");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (lang == LANG_ID_ENGLISH ? " in English" : " in Chinese"));
            // The files are read afresh for each case, so the damage of one case does not carry
            // over into the next.
            Files f{Slurp(Fixture(std::string(c.fixture) + ".shp")), Slurp(Fixture(std::string(c.fixture) + ".dbf")),
                    Slurp(Fixture(std::string(c.fixture) + ".prj"))};
            c.damage(f);
            for (const auto& [ext, bytes] : {std::pair{".shp", &f.shp}, {".dbf", &f.dbf}, {".prj", &f.prj}})
                std::ofstream(root_ + "/bad/s" + ext, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
            ScriptedMessageBoxes boxes;
            boxes.Answer(IDOK);
            // A registry of its own keeps the cases apart, as some damaged sets might leave a
            // feature class behind and others not.
            CFeatureClassRegistry registry;
            CShapefileReader(L"\\bad\\s.shp", &registry).Import(nullptr);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            const std::wstring text = LoadStringW(c.message);
            // An identifier without a string would load as empty, and the comparison below would
            // then say nothing about the message.
            ASSERT_FALSE(text.empty());
            // The box shows the message, a line break and the path just as it was given to the
            // reader.
            EXPECT_EQ(boxes.Boxes()[0].text, text + L"\r\n\\bad\\s.shp");
            EXPECT_EQ(boxes.Boxes()[0].caption, caption);
            if (lang == LANG_ID_ENGLISH) {
                // Any character from 0x80 up would betray a Chinese piece left in the English
                // text. The path is plain ASCII, so it does not disturb the check.
                for (wchar_t ch : boxes.Boxes()[0].text + boxes.Boxes()[0].caption) EXPECT_LT(ch, 0x80);
            }
        }
    }
    SetUserDefaultUILanguage(LANG_ID_CHINESE);
    RestartResourcesForTest();
}

TEST_F(GisFixtureReadTest, OwnExportReadsBackNorthEast) {
    CGisMap map;
    CreateDirectoryW(L"\\out");
    CFeatureClass* ds = map.CreateLayer(L"\\out\\e.shp", kShapePoint);
    auto info = std::make_unique<CLayerInfo>(1, ds->GetName());
    info->SetFeatureClass(ds);
    // The export addresses a layer by its place in this list, so the layer has to be added before
    // it can be exported as index 0.
    map.GetLayerList()->Add(std::make_unique<CMapLayer>(std::move(info)));
    ds->GetFieldTable()->AddField("ID", "ID", kFieldInt, 20);
    ProjectedCSDef p;
    p.name = L"Local";
    p.geographic.name = L"GCS_WGS_1984";
    // The projection name decides the axis order on reading: with this one the reader swaps the
    // file's X and Y, with the stereographic name used further down it does not.
    p.projectionName = L"Transverse_Mercator";
    ds->SetProjectedCS(p);
    map.AddPointFeatures(CGeoPoint(500123.5, 3456789.25), {L"1"});  // the export fills X with east
    ASSERT_EQ(map.ExportLayerToShapefile(L"\\out\\e.shp", 0), 1);
    CShapefileReader reader(L"\\out\\e.shp", &registry_);
    CFeatureClass* back = reader.Import(nullptr);
    ASSERT_NE(back, nullptr);
    auto* pt = dynamic_cast<CGeoPoint*>(back->GetFeature(1)->GetGeometry());
    EXPECT_EQ(pt->GetX(), 3456789.25);  // north
    EXPECT_EQ(pt->GetY(), 500123.5);    // east

    // A stereographic set keeps its axes: its file X is already the engine's X.
    p.projectionName = L"Double_Stereographic";
    ds->SetProjectedCS(p);
    // The layer still holds the same point and the same file is written again. Just the projection
    // name has changed, so the different result on reading comes from that name.
    ASSERT_EQ(map.ExportLayerToShapefile(L"\\out\\e.shp", 0), 1);
    CShapefileReader again(L"\\out\\e.shp", &registry_);
    CFeatureClass* stere = again.Import(nullptr);
    ASSERT_NE(stere, nullptr);
    pt = dynamic_cast<CGeoPoint*>(stere->GetFeature(1)->GetGeometry());
    EXPECT_EQ(pt->GetX(), 500123.5);
}

TEST_F(GisFixtureReadTest, OpeningALayerProjectsGeographicDataWithLatitudeAsX) {
    Open("points");  // copies the set into \bg
    CGisMap map;
    // The central meridian goes in as radians: 117 degrees is about 2.042.
    map.SetDisplayProjectionParams(117 * 0.01745329251994278, 0, 0, 500000, 1, 0);
    std::vector<int> progress;
    map.OpenShapefileLayer(L"\\bg\\points.shp", [&](int w, int) { progress.push_back(w); });
    ASSERT_EQ(map.GetLayerList()->GetCount(), 1);
    EXPECT_EQ(progress.back(), 100);
    CMapLayer* layer = map.GetLayerList()->GetCurrent();
    std::wstring shown;
    layer->GetName(shown);
    // The layer in the list shows the full path, whereas the feature class read from it carries
    // the base name.
    EXPECT_EQ(shown, L"\\bg\\points.shp");
    CFeatureClass* ds = layer->GetLayerInfo()->GetFeatureClass();
    auto* p = dynamic_cast<CGeoPoint*>(ds->GetFeature(1)->GetGeometry());
    // Latitude goes in first and the northing comes out first. Using the map's own projection
    // allows an exact comparison.
    const ProjectedXY expected = map.GetDisplayCoordSys().Project(31.5, 117.25);
    EXPECT_EQ(p->GetX(), expected.first);  // a northing near 3.48e6 m
    EXPECT_EQ(p->GetY(), expected.second);
    // A check that does not lean on the projection code: 31.5 degrees at roughly 110.7 km each is
    // about 3486 km. With the axes mixed up the value would be far off.
    EXPECT_NEAR(p->GetX(), 3486000, 2000);

    // A failed import adds no layer and keeps the selection and the view.
    map.SetView(0, 0, 1, RECT{0, 0, 100, 100});
    // The missing file brings up a box, which the fixture's script would otherwise count as a
    // failure.
    boxes_.Answer(IDOK);
    map.OpenShapefileLayer(L"\\bg\\missing.shp", nullptr);
    EXPECT_EQ(map.GetLayerList()->GetCount(), 1);
    EXPECT_EQ(map.GetScale(), 1.0);
}
