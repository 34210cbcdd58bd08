/*
 * Turns one dataset into a shapefile set held in memory, then puts that set on disk.
 * BuildShapefileSet writes the headers, walks the features once and appends a geometry record, an
 * index entry and a table row for each, so the three buffers stay in step. The lengths in the .shp
 * and .shx headers are filled in last, when the sizes are known. WriteShapefileSet takes the
 * finished bytes, writes temporary files, moves an existing set aside and renames the new one into
 * place, undoing the moves when a rename fails.
 */
#include "gis/ShapefileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gis/ByteOrder.h"
#include "gis/Cp936Cut.h"
#include "gis/EsriPrj.h"
#include "gis/FeatureClass.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"

namespace pelagor::gis {

namespace {

int ShapeTypeOf(int geometryCode) {
    switch (geometryCode) {
        case kGeoPoint: return kShapePoint;
        case kGeoPolyline: return kShapePolyline;
        case kGeoPolygon: return kShapePolygon;
        case kGeoPointList: return kShapeMultiPoint;
        default: return -1;
    }
}

// The .shp and .shx both start with these 100 bytes: nine 32-bit integers, then eight doubles. The
// first seven integers are big-endian and everything after them is little-endian, so the mix of
// Put calls belongs to the format.
void PutHeader(std::vector<uint8_t>& out, int shapeType, const GeoBox& box) {
    PutBE32(out, 9994);
    for (int i = 0; i < 5; ++i) PutBE32(out, 0);
    PutBE32(out, 50);  // patched once the length is known
    PutLE32(out, 1000);
    PutLE32(out, static_cast<uint32_t>(shapeType));
    PutLEDouble(out, box.x);
    PutLEDouble(out, box.y);
    PutLEDouble(out, box.x + box.width);
    PutLEDouble(out, box.y + box.height);
    // The Z and M ranges stay zero because only X and Y are written.
    for (int i = 0; i < 4; ++i) PutLEDouble(out, 0.0);
}

void PutBox(std::vector<uint8_t>& out, const GeoBox& b) {
    PutLEDouble(out, b.x);
    PutLEDouble(out, b.y);
    PutLEDouble(out, b.x + b.width);
    PutLEDouble(out, b.y + b.height);
}

// Shoelace sum: positive for a counter-clockwise ring with Y pointing up, negative for a clockwise
// one. The unit square (0,0) (1,0) (1,1) (0,1) gives +1. The last term closes the ring; if the
// last point already repeats the first, that term is zero, so both forms give the same area.
double SignedArea(const std::vector<GeoXY>& ring) {
    double sum = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    if (!ring.empty()) sum += ring.back().x * ring.front().y - ring.front().x * ring.back().y;
    return sum / 2;
}

// Even-odd test: counts the edges crossed by a ray from p towards larger X, and an odd count means
// inside. j trails i by one and starts at the last point, so the closing edge is included.
bool PointInRing(const GeoXY& p, const std::vector<GeoXY>& ring) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const GeoXY& a = ring[i];
        const GeoXY& b = ring[j];
        // The first test holds only when the edge's ends lie on different sides of p.y, so the
        // division never sees b.y - a.y equal to zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// Outer rings clockwise, holes counter-clockwise, in the written X, Y.
std::vector<std::vector<GeoXY>> OrientRings(const CGeoMultiPart& poly) {
    std::vector<std::vector<GeoXY>> rings;
    // The points are copied, so reversing a ring below leaves the dataset's own geometry
    // unchanged.
    for (int i = 0; i < poly.GetPartCount(); ++i) rings.push_back(poly.GetPart(i)->Points());
    for (size_t i = 0; i < rings.size(); ++i) {
        // A ring of fewer than three points encloses nothing. It keeps its order and is not tested
        // as a container either, but it is still written as a part.
        if (rings[i].size() < 3) continue;
        bool hole = false;
        for (size_t j = 0; j < rings.size() && !hole; ++j)
            if (j != i && rings[j].size() >= 3 && PointInRing(rings[i][0], rings[j])) hole = true;
        const double area = SignedArea(rings[i]);
        // Positive area means counter-clockwise, which is wrong for an outer ring; negative means
        // clockwise, which is wrong for a hole. A ring of zero area has no direction and stays as
        // it is.
        if ((hole && area < 0) || (!hole && area > 0)) std::reverse(rings[i].begin(), rings[i].end());
    }
    return rings;
}

void PutParts(std::vector<uint8_t>& rec, int shapeType, const GeoBox& box,
              const std::vector<std::vector<GeoXY>>& parts) {
    PutLE32(rec, static_cast<uint32_t>(shapeType));
    PutBox(rec, box);
    uint32_t total = 0;
    for (const auto& p : parts) total += static_cast<uint32_t>(p.size());
    PutLE32(rec, static_cast<uint32_t>(parts.size()));
    PutLE32(rec, total);
    // The table of parts holds the index of the first point of each part in the joint point list.
    // Parts of 5 and 4 points give a total of 9 and starts 0 and 5.
    uint32_t start = 0;
    for (const auto& p : parts) {
        PutLE32(rec, start);
        start += static_cast<uint32_t>(p.size());
    }
    for (const auto& p : parts)
        for (const auto& xy : p) {
            PutLEDouble(rec, xy.x);
            PutLEDouble(rec, xy.y);
        }
}

// The record content of one feature, without its header; false when the
// feature has no geometry of the dataset's kind.
bool RecordContent(const CGeoFeature& f, int geometryCode, std::vector<uint8_t>& rec) {
    rec.clear();
    const CGeoGeometry* g = f.GetGeometry();
    const GeoBox& box = f.Box();
    switch (geometryCode) {
        case kGeoPoint:
            PutLE32(rec, kShapePoint);
            PutLEDouble(rec, box.x);
            PutLEDouble(rec, box.y);
            return true;
        case kGeoPointList: {
            auto* list = dynamic_cast<const CGeoPointList*>(g);
            if (!list) return false;
            PutLE32(rec, kShapeMultiPoint);
            PutBox(rec, box);
            PutLE32(rec, static_cast<uint32_t>(list->GetCount()));
            for (const auto& xy : list->Points()) {
                PutLEDouble(rec, xy.x);
                PutLEDouble(rec, xy.y);
            }
            return true;
        }
        case kGeoPolyline:
        case kGeoPolygon: {
            auto* multi = dynamic_cast<const CGeoMultiPart*>(g);
            // Polylines and polygons share CGeoMultiPart, so the cast alone cannot tell them apart
            // and the type has to match as well.
            if (!multi || multi->GetType() != geometryCode) return false;
            std::vector<std::vector<GeoXY>> parts;
            if (geometryCode == kGeoPolygon) {
                parts = OrientRings(*multi);
            } else {
                for (int i = 0; i < multi->GetPartCount(); ++i) parts.push_back(multi->GetPart(i)->Points());
            }
            PutParts(rec, geometryCode == kGeoPolygon ? kShapePolygon : kShapePolyline, box, parts);
            return true;
        }
        default: return false;
    }
}

char DbfTypeLetter(int type) {
    switch (type) {
        case kFieldInt: return 'N';
        case kFieldFloat: return 'F';
        case kFieldLogical: return 'L';
        case kFieldDate: return 'D';
        default: return 'C';
    }
}

// The descriptor stores the width in one byte, hence the limit of 255. The record length, the
// descriptor and the field text must all use this clamped width; taking GetWidth directly in one
// of them would shift the columns of every row.
int DbfWidth(const CFieldDef& def) { return def.GetWidth() < 1 ? 1 : (def.GetWidth() > 255 ? 255 : def.GetWidth()); }

// 42 in a width of 5 becomes three blanks and "42"; 123456 in the same width becomes five blanks,
// because its first five digits would read as a different number.
std::string RightAligned(const std::string& text, int width) {
    if (static_cast<int>(text.size()) > width) return std::string(width, ' ');  // never a cut number
    return std::string(width - text.size(), ' ') + text;
}

}  // namespace

// The result must be exactly width bytes long, since dBASE rows have no separators and a reader
// finds a field by its offset alone.
std::string DbfFieldText(int fieldType, int width, CFieldValue* value) {
    const bool empty = !value || value->IsEmpty();
    char buf[400];
    switch (fieldType) {
        case kFieldInt: {
            if (empty) return std::string(width, ' ');
            // A double stored in an integer field is rounded to the nearest whole number, halves
            // away from zero: 2.5 is written as 3.
            const int32_t v = value->GetValueType() == CFieldValue::kDouble
                                  ? static_cast<int32_t>(std::llround(value->GetDouble()))
                                  : value->GetInt();
            std::snprintf(buf, sizeof buf, "%d", v);
            return RightAligned(buf, width);
        }
        case kFieldFloat: {
            if (empty) return std::string(width, ' ');
            const double v =
                value->GetValueType() == CFieldValue::kInt ? double(value->GetInt()) : value->GetDouble();
            if (!std::isfinite(v)) return std::string(width, ' ');
            // The largest double prints 309 digits before the point, so with sign, point and four
            // decimals it still fits in buf. 2.5 in a width of 8 gives two blanks and "2.5000".
            std::snprintf(buf, sizeof buf, "%.4f", v);
            return RightAligned(buf, width);
        }
        case kFieldLogical: {
            std::string s(width, ' ');
            if (!empty) s[0] = value->GetInt() ? 'T' : 'F';
            return s;
        }
        default: {
            std::string text = empty ? std::string() : Cp936Cut(value->ToText(), static_cast<size_t>(width));
            // A NUL would end the text early in other readers.
            for (char& c : text)
                if (c == '\0') c = ' ';
            // Cp936Cut has to return no more than width bytes here: the subtraction is unsigned
            // and would wrap to a huge count.
            return text + std::string(width - text.size(), ' ');
        }
    }
}

bool BuildShapefileSet(CFeatureClass& dataset, const GeoBox& layerExtent, const DbfDate& date,
                       ShapefileSetBytes& out) {
    out = ShapefileSetBytes{};
    const int geometryCode = dataset.GetShapeType();
    const int shapeType = ShapeTypeOf(geometryCode);
    CFieldTable& table = *dataset.GetFieldTable();

    // Starts at 1 for the deletion flag that precedes the fields in a row.
    uint32_t recordLength = 1;
    for (int i = 0; i < table.GetCount(); ++i) recordLength += DbfWidth(*table.GetAt(i));
    // 32 bytes of file header, 32 for each field and one terminator byte: three fields give 129.
    // Both lengths are stored in 16 bits, so larger ones are refused before anything is put into
    // out.
    const uint32_t headerLength = 32u * table.GetCount() + 33u;
    if (recordLength > 0xFFFF || headerLength > 0xFFFF) return false;

    PutHeader(out.shp, shapeType, layerExtent);
    PutHeader(out.shx, shapeType, layerExtent);

    // dBASE header, descriptors and terminator.
    auto& dbf = out.dbf;
    dbf.push_back(3);
    dbf.push_back(static_cast<uint8_t>(date.year - 1900));
    dbf.push_back(static_cast<uint8_t>(date.month));
    dbf.push_back(static_cast<uint8_t>(date.day));
    PutLE32(dbf, static_cast<uint32_t>(dataset.GetFeatureCount()));
    PutLE16(dbf, static_cast<uint16_t>(headerLength));
    PutLE16(dbf, static_cast<uint16_t>(recordLength));
    // Twelve bytes are written so far; twenty zeros fill the header up to 32.
    dbf.resize(dbf.size() + 20, 0);
    for (int i = 0; i < table.GetCount(); ++i) {
        const CFieldDef& def = *table.GetAt(i);
        uint8_t d[32] = {};
        // The name slot has 11 bytes. Cutting at 10 leaves a zero from the cleared descriptor as
        // its terminator.
        const std::string name = Cp936Cut(def.GetName(), 10);
        std::memcpy(d, name.data(), name.size());
        d[11] = static_cast<uint8_t>(DbfTypeLetter(def.GetType()));
        d[16] = static_cast<uint8_t>(DbfWidth(def));
        // The decimal count must agree with the "%.4f" in DbfFieldText.
        d[17] = def.GetType() == kFieldFloat ? 4 : 0;
        dbf.insert(dbf.end(), d, d + 32);
    }
    dbf.push_back(0x0D);

    std::vector<uint8_t> rec;
    // Shapefile offsets and lengths count 16-bit words, so the first record starts at word 50,
    // just after the 100-byte header.
    uint32_t offsetWords = 50;
    for (const auto& [id, f] : dataset.Features()) {
        if (!RecordContent(*f, geometryCode, rec)) {
            rec.clear();
            PutLE32(rec, kShapeNull);  // no geometry: a null shape keeps the rows paired
        }
        const uint32_t contentWords = static_cast<uint32_t>(rec.size() / 2);
        PutBE32(out.shp, static_cast<uint32_t>(id));
        PutBE32(out.shp, contentWords);
        out.shp.insert(out.shp.end(), rec.begin(), rec.end());
        PutBE32(out.shx, offsetWords);
        PutBE32(out.shx, contentWords);
        // The 4 is the record's own 8-byte header, which the content length leaves out. A point
        // has 20 bytes of content, or 10 words, so a second record after it starts at word 64.
        offsetWords += 4 + contentWords;

        // A blank in the deletion flag marks the row as live.
        dbf.push_back(' ');
        for (int i = 0; i < table.GetCount(); ++i) {
            const CFieldDef& def = *table.GetAt(i);
            const std::string text = DbfFieldText(def.GetType(), DbfWidth(def), f->GetValue(i));
            dbf.insert(dbf.end(), text.begin(), text.end());
        }
    }
    // Byte 24 is where PutHeader left the placeholder length; the real one covers the whole file,
    // header included, in 16-bit words.
    SetBE32At(out.shp, 24, static_cast<uint32_t>(out.shp.size() / 2));
    SetBE32At(out.shx, 24, static_cast<uint32_t>(out.shx.size() / 2));

    if (dataset.HasGeographicCS() || dataset.HasProjectedCS()) {
        std::wstring wkt;
        out.prj = WideToMb(WriteEsriPrj(dataset, wkt));
        out.hasPrj = true;
    }
    return true;
}

std::wstring ShapefileSibling(const std::wstring& shpPath, const wchar_t* ext) {
    const size_t dot = shpPath.find_last_of(L'.');
    const size_t slash = shpPath.find_last_of(L"\\/");
    // A dot before the last slash belongs to a folder name. For "maps.v2/roads" the extension is
    // appended, giving "maps.v2/roads.dbf", while "maps/roads.shp" has its extension replaced.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return shpPath + L"." + ext;
    return shpPath.substr(0, dot + 1) + ext;
}

namespace {

// data points into the caller's ShapefileSetBytes, which must stay alive and unchanged until the
// file is written.
struct PendingFile {
    std::wstring finalPath;
    std::wstring tempPath;
    const void* data;
    size_t size;
    const wchar_t* createFailure;  // box text when the file cannot be created, or null
};

enum class TempResult { kOk, kCreateFailed, kWriteFailed };

TempResult WriteTemp(const PendingFile& f) {
    CFile file;
    if (!file.Open(f.tempPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return TempResult::kCreateFailed;
    const auto* p = static_cast<const uint8_t*>(f.data);
    size_t left = f.size;
    while (left > 0) {
        // Write takes a UINT count, so a larger buffer goes out in pieces of at most 1 GiB. An
        // empty buffer skips the loop and leaves an empty file.
        const UINT chunk = left > (1u << 30) ? (1u << 30) : static_cast<UINT>(left);
        if (!file.Write(p, chunk)) return TempResult::kWriteFailed;
        p += chunk;
        left -= chunk;
    }
    return file.Flush() ? TempResult::kOk : TempResult::kWriteFailed;
}

}  // namespace

int WriteShapefileSet(const std::wstring& shpPath, const ShapefileSetBytes& bytes) {
    std::vector<PendingFile> files = {
        {shpPath, L"", bytes.shp.data(), bytes.shp.size(), L"\u51E0\u4F55\u6587\u4EF6\u521B\u5EFA\u5931\u8D25!"},
        {ShapefileSibling(shpPath, L"dbf"), L"", bytes.dbf.data(), bytes.dbf.size(),
         L"\u5C5E\u6027\u6587\u4EF6\u521B\u5EFA\u5931\u8D25!"},
        {ShapefileSibling(shpPath, L"shx"), L"", bytes.shx.data(), bytes.shx.size(),
         L"\u7D22\u5F15\u6587\u4EF6\u521B\u5EFA\u5931\u8D25!"},
    };
    if (bytes.hasPrj) files.push_back({ShapefileSibling(shpPath, L"prj"), L"", bytes.prj.data(), bytes.prj.size(), nullptr});
    for (auto& f : files) f.tempPath = f.finalPath + L".tmp~";

    auto removeTemps = [&](size_t upTo) {
        for (size_t i = 0; i < upTo && i < files.size(); ++i) CFile::Remove(files[i].tempPath);
    };
    for (size_t i = 0; i < files.size(); ++i) {
        const TempResult r = WriteTemp(files[i]);
        if (r != TempResult::kOk) {
            // i + 1 includes the file that has just failed, as it may already exist in part.
            removeTemps(i + 1);
            // The device's own boxes for a file that cannot be created; other
            // failures are reported by the caller.
            if (r == TempResult::kCreateFailed && files[i].createFailure)
                MessageBoxW(0, files[i].createFailure, L"Warning", MB_OK | MB_ICONWARNING);
            return 0;
        }
    }
    // The old set steps aside first, so a failed rename can put it back whole.
    std::vector<size_t> movedAside, renamedIn;
    // The new files must go first, since they occupy the names the old ones return to. The
    // temporaries not yet renamed are cleared last.
    auto restore = [&] {
        for (size_t i : renamedIn) CFile::Remove(files[i].finalPath);
        for (size_t i : movedAside) CFile::Rename(files[i].finalPath + L".old~", files[i].finalPath);
        removeTemps(files.size());
    };
    // Files absent from the old set are skipped and not listed in movedAside, so restore does not
    // look for a copy of them.
    for (size_t i = 0; i < files.size(); ++i) {
        if (GetFileAttributesW(files[i].finalPath) == INVALID_FILE_ATTRIBUTES) continue;
        // Clears a copy left by an interrupted run, so that the name is free for the rename.
        CFile::Remove(files[i].finalPath + L".old~");
        if (!CFile::Rename(files[i].finalPath, files[i].finalPath + L".old~")) {
            restore();
            return 0;
        }
        movedAside.push_back(i);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!CFile::Rename(files[i].tempPath, files[i].finalPath)) {
            restore();
            return 0;
        }
        renamedIn.push_back(i);
    }
    // The old copies are dropped only now that every new file has its final name; until this point
    // restore still needs them.
    for (size_t i : movedAside) CFile::Remove(files[i].finalPath + L".old~");
    // A .prj left from an earlier set would describe data it no longer holds.
    const std::wstring prjPath = ShapefileSibling(shpPath, L"prj");
    if (!bytes.hasPrj && GetFileAttributesW(prjPath) != INVALID_FILE_ATTRIBUTES) CFile::Remove(prjPath);
    return 1;
}

}  // namespace pelagor::gis
