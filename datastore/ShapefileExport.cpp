/*
 * Exports a survey store's features as up to three shapefile sets: points, lines and surfaces. One
 * field list serves all three, twenty fixed fields followed by one for each attribute template,
 * and each feature's values are produced as texts in that same order. The shapes are first
 * collected in a map held in memory, with one layer per kind, and then each layer that received a
 * shape is written with a code page file beside it. The export code chooses between WGS84
 * longitude and latitude and the project's own projected coordinates, for the positions and the
 * coordinate system alike.
 */
#include "datastore/ShapefileExport.h"

#include <algorithm>
#include <cwctype>
#include <memory>

#include "gis/Cp936Cut.h"
#include "gis/FeatureClass.h"
#include "gis/FeatureRenderer.h"
#include "gis/GisMap.h"
#include "gis/ShapefileWriter.h"
#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"
#include "shell/helpers/DmsText.h"

using namespace pelagor::gis;

namespace {

constexpr int kNumberWidth = 20;
constexpr int kTextWidth = 100;
constexpr int kMinTextWidth = 10;
// Longest dBASE record (deletion flag included) the device's reader accepts.
constexpr int kMaxRecordBytes = 4000;
// Radians in one degree, pi / 180.
constexpr double kDegree = 0.0174532925199433;

struct KindSpec {
    const char* datasetName;
    int shapeType;
    const wchar_t* suffix;
};
// The order matters: a row's index is the number KindOf returns, the index of its layer in the map
// and its place in the counts.
constexpr KindSpec kKinds[] = {
    {"POINT", kShapePoint, L"_Point.shp"},
    {"LINE", kShapePolyline, L"_Line.shp"},
    {"POLYGON", kShapePolygon, L"_Surface.shp"},
};

// Character by character, folding only single-byte ASCII letters: a trail
// byte of a double-byte character is never a letter.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        // A lead byte and its trail byte are compared exactly, as a pair. The trail byte may have
        // the value of a letter: B0 61 and B0 41 are two different characters, and folding 61 to
        // 41 would make them equal.
        if (ca >= 0x81 && ca <= 0xFE && i + 1 < a.size()) {
            if (ca != cb || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        const auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
        if (fold(ca) != fold(cb)) return false;
    }
    return true;
}

bool NameTaken(const std::vector<ShapefileExportField>& fields, const std::string& name) {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const ShapefileExportField& f) { return SameNameIgnoringCase(f.name, name); });
}

std::string UniqueName(const std::vector<ShapefileExportField>& fields, const std::string& wanted) {
    std::string name = Cp936Cut(wanted, CFieldDef::kMaxNameBytes);
    if (!name.empty() && !NameTaken(fields, name)) return name;
    // The suffix's length comes off the room for the name first, so the result stays within the
    // limit. A template titled "name" meets the fixed field "Name" and becomes "name_1"; an empty
    // title becomes "_1". The loop ends because the list holds finitely many names.
    for (int n = 1;; ++n) {
        const std::string suffix = "_" + std::to_string(n);
        const std::string candidate = Cp936Cut(name, CFieldDef::kMaxNameBytes - suffix.size()) + suffix;
        if (!NameTaken(fields, candidate)) return candidate;
    }
}

GeographicCSDef Wgs84Geographic() {
    GeographicCSDef g;
    g.name = L"WGS84";
    g.angularUnit = {L"Degree", kDegree};
    g.primeMeridian = {L"Greenwich", 0.0};
    g.datumName = L"WGS84";
    // Major axis, minor axis and inverse flattening, in that order: 6378137 m and 298.257223563
    // give a minor axis of about 6356752.314 m.
    g.spheroid = {L"WGS84", 6378137.0, SemiMinorAxis(6378137.0, 298.257223563), 298.257223563};
    return g;
}

// The stereographic kinds put the projection's east-growing axis on the
// grid north; their files carry that axis as X.
bool NorthIsFileX(const CoordSysParams& cs) { return cs.nTouYin == 3 || cs.nTouYin == 4; }

// Kinds 3 and 4 are also the ones NorthIsFileX swaps; a further stereographic kind has to be added
// in both places.
std::wstring ProjectionName(int kind) {
    switch (kind) {
        case 3: return L"Stereographic";
        case 4: return L"Double_Stereographic";
        default: return L"Transverse_Mercator";
    }
}

ProjectedCSDef ProjectedFor(const CoordSysParams& cs) {
    // A quote would end the name early in the .prj text.
    std::wstring datum = cs.szDatum;
    std::replace(datum.begin(), datum.end(), L'"', L'\'');
    ProjectedCSDef p;
    p.name = L"Project";
    p.geographic.name = datum;
    p.geographic.datumName = datum;
    p.geographic.angularUnit = {L"Degree", kDegree};
    p.geographic.primeMeridian = {L"Greenwich", 0.0};
    p.geographic.spheroid = {datum, cs.szdDa, SemiMinorAxis(cs.szdDa, cs.szdDf), cs.szdDf};
    p.projectionName = ProjectionName(cs.nTouYin);
    // The false offsets trade places under the same test that FilePosition's caller uses for the
    // vertices. Swapping only one of them would shift the shapes against their coordinate system.
    const bool swapped = NorthIsFileX(cs);
    p.parameters = {
        {L"False_Easting", swapped ? cs.szlTx : cs.szlTy},
        {L"False_Northing", swapped ? cs.szlTy : cs.szlTx},
        {L"Central_Meridian", cs.szdCenter},
        {L"Scale_Factor", cs.szdTk},
        {L"Latitude_Of_Origin", OriginLatitudeInUse(cs)},
    };
    p.linearUnit = {L"Meter", 1.0};
    return p;
}

GeoXY FilePosition(const StoredVertex& r, int code, bool northIsX) {
    // X is the horizontal axis, so longitude comes first. The axis swap concerns projected
    // coordinates only and is not looked at here.
    if (code == kExportLatLonH) return {r.longitude, r.latitude};
    return northIsX ? GeoXY{r.north, r.east} : GeoXY{r.east, r.north};
}

// The order must follow ShapefileExportFields, since values carry no field names. A line or
// surface gets the measurements of its first vertex, so the feature must have at least one; KindOf
// has checked that before the call.
std::vector<std::wstring> ValueTexts(const CFeature& feature, const PropertyTemplateList& templates) {
    const FeatureAttributes& a = feature.attributes;
    const StoredVertex& r = feature.vertices.front();
    // The fields x and y take north and east in every case, even where the geometry itself has
    // east as its X.
    std::vector<std::wstring> v = {
        FormatW(L"%d", a.id),
        a.name.Wide(),
        FormatW(L"%.3f", r.north),
        FormatW(L"%.3f", r.east),
        FormatW(L"%.3f", r.up),
        FormatDms(r.latitude, 0, 8),
        FormatDms(r.longitude, 0, 8),
        FormatW(L"%.3f", r.height),
        FormatW(L"%.3f", a.antennaHeight),
        a.remark,
        FormatW(L"%d", r.satsUsed),
        r.StatusWide(),
        FormatW(L"%.3f", r.pdop),
        FormatW(L"%.3f", r.hdop),
        FormatW(L"%.3f", r.vdop),
        FormatW(L"%d", r.diffAge),
        FormatW(L"%.3f", static_cast<double>(r.residualSigma)),
        FormatW(L"%d-%02d-%02d %02d:%02d:%.2f", r.localYear, r.localMonth, r.localDay, r.localHour, r.localMinute,
                r.localSecond),
        FormatW(L"%d", r.gpsWeek),
        FormatW(L"%.2f", r.gpsSeconds),
    };
    // Runs over the templates, not over the stored properties, so the number of values equals the
    // number of fields: a feature with too few properties is filled up with empty texts, and
    // surplus ones are left out.
    for (int i = 0; i < templates.GetCount(); ++i)
        v.push_back(static_cast<size_t>(i) < a.extProperties.size() ? a.extProperties[i] : std::wstring());
    return v;
}

// Which dataset (0 point, 1 line, 2 surface) takes the feature, or -1.
int KindOf(const CFeature& f) {
    // A feature with too few vertices for its form, such as a surface with two, gets -1 and is
    // left out of the export.
    const size_t n = f.vertices.size();
    switch (f.attributes.form) {
        case kFormPoint: return n >= 1 ? 0 : -1;
        case kFormLine: return n >= 2 ? 1 : -1;
        case kFormSurface: return n >= 3 ? 2 : -1;
        default: return -1;
    }
}

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // The sizes are compared first because std::equal takes its length from the first text alone
    // and would run past the end of a shorter second one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(x) == std::towlower(y);
           });
}

}  // namespace

// A field added, removed or moved here needs the same change in ValueTexts, or the values after it
// land in the wrong columns.
std::vector<ShapefileExportField> ShapefileExportFields(const PropertyTemplateList& templates) {
    std::vector<ShapefileExportField> fields = {
        {"ID", kFieldInt, kNumberWidth},          {"Name", kFieldString, kTextWidth},
        {"x", kFieldFloat, kNumberWidth},         {"y", kFieldFloat, kNumberWidth},
        {"h", kFieldFloat, kNumberWidth},         {"Latitude", kFieldString, kTextWidth},
        {"Longitude", kFieldString, kTextWidth},  {"Height", kFieldFloat, kNumberWidth},
        {"Ant.Height", kFieldFloat, kNumberWidth}, {"Code", kFieldString, kTextWidth},
        {"Satellite", kFieldInt, kNumberWidth},   {"State", kFieldString, kTextWidth},
        {"PDOP", kFieldFloat, kNumberWidth},      {"HDOP", kFieldFloat, kNumberWidth},
        {"VDOP", kFieldFloat, kNumberWidth},      {"Dif.", kFieldInt, kNumberWidth},
        {"STD", kFieldFloat, kNumberWidth},       {"DateTime", kFieldString, kTextWidth},
        {"Week", kFieldInt, kNumberWidth},        {"Second", kFieldFloat, kNumberWidth},
    };
    const int count = templates.GetCount();
    int fixedBytes = 1;  // deletion flag
    for (const auto& f : fields) fixedBytes += f.width;
    int width = kTextWidth;
    // The fixed fields take 881 bytes: six of 100, fourteen of 20 and the deletion flag. With 31
    // templates the record has 3981 bytes and full width still fits; with 32 it would have 4081,
    // so each gets 3119 / 32 = 97 bytes and the record comes to 3985.
    if (count > 0 && fixedBytes + count * kTextWidth > kMaxRecordBytes)
        width = std::max(kMinTextWidth, (kMaxRecordBytes - fixedBytes) / count);
    for (int i = 0; i < count; ++i) {
        const PropertyTemplate* t = templates.GetAt(i);
        // The name is checked against the list as it has grown so far, so two templates with the
        // same title also get different names.
        fields.push_back({UniqueName(fields, WideToMb(t ? t->strTitle : std::wstring())), kFieldString, width});
    }
    return fields;
}

// "Site.SHP" gives "Site", while "Site.v12" stays whole. A path that is only ".shp" is kept too,
// as nothing would be left for a name.
std::wstring ShapefileExportBase(const std::wstring& path) {
    // Only a ".shp" ending is dropped: cutting any other four characters
    // would eat into the name the surveyor typed.
    if (path.size() >= 5 && SameTextIgnoringCase(path.substr(path.size() - 4), L".shp"))
        return path.substr(0, path.size() - 4);
    return path;
}

// Returns 1 when each kind that has shapes was written, and also when there was nothing to export;
// 0 when a layer could not be made or one of the sets failed.
int ExportShapefile(const CDataFileStore& store, const std::wstring& path, int code) {
    auto map = std::make_unique<CGisMap>();
    const std::vector<ShapefileExportField> fields = ShapefileExportFields(store.templates);

    GeographicCSDef geographic;
    ProjectedCSDef projected;
    if (code == kExportLatLonH)
        geographic = Wgs84Geographic();
    else
        projected = ProjectedFor(store.coordSys);

    // All three layers are made, even for kinds that stay empty, so that a layer's index equals
    // its kind.
    for (const KindSpec& kind : kKinds) {
        CFeatureClass* ds = map->CreateLayer(MbToWide(kind.datasetName), kind.shapeType);
        if (!ds) return 0;
        if (code == kExportLatLonH)
            ds->SetGeographicCS(geographic);
        else
            ds->SetProjectedCS(projected);
        for (const auto& f : fields) ds->GetFieldTable()->AddField(f.name, f.name, f.type, f.width);
        auto info = std::make_unique<CLayerInfo>(ds->GetId(), ds->GetName());
        info->SetFeatureClass(ds);
        auto layer = std::make_unique<CMapLayer>(std::move(info));
        // The renderer keeps to the layer's address, so the layer has to exist first; moving the
        // owning pointer into the list below does not change that address.
        layer->SetRenderer(std::make_unique<CFeatureRenderer>(layer.get()));
        map->GetLayerList()->Add(std::move(layer));
    }

    const bool northIsX = NorthIsFileX(store.coordSys);
    int counts[3] = {0, 0, 0};
    std::vector<GeoXY> points;
    for (int i = 0; i < store.GetFeatureCount(); ++i) {
        const CFeature* f = store.GetFeature(i);
        if (!f) continue;
        const int kind = KindOf(*f);
        if (kind < 0) continue;
        const std::vector<std::wstring> values = ValueTexts(*f, store.templates);
        // The Add calls below name no layer, so the one for this kind has to be made current
        // first.
        map->GetLayerList()->SetCurrent(kind);
        bool added = false;
        if (kind == 0) {
            const GeoXY p = FilePosition(f->vertices.front(), code, northIsX);
            added = map->AddPointFeatures(CGeoPoint(p.x, p.y), values);
        } else {
            // The buffer is shared by all features; without this the vertices of the previous one
            // would lead the new shape.
            points.clear();
            for (const StoredVertex& r : f->vertices) points.push_back(FilePosition(r, code, northIsX));
            added = kind == 1 ? map->AddLineFeatures(points, values) : map->AddPolygonFeatures(points, values);
        }
        // Only shapes the map accepted count, so a kind whose shapes were all refused is treated
        // as empty.
        if (added) ++counts[kind];
    }

    const std::wstring base = ShapefileExportBase(path);
    int result = 1;
    for (int kind = 0; kind < 3; ++kind) {
        // A kind without shapes writes no files and does not count as a failure.
        if (counts[kind] == 0) continue;
        // Base "Site" gives "Site_Line.shp" for lines. The "cpg" sibling, which tells readers that
        // the table's texts are in code page 936, is written only once the set itself has
        // succeeded.
        const std::wstring name = base + kKinds[kind].suffix;
        // A set that fails stays out; the others are still written.
        if (map->ExportLayerToShapefile(name, kind) == 0 || !SafeWriteFile(ShapefileSibling(name, L"cpg"), "936"))
            result = 0;
    }
    return result;
}
