/*
 * Loads a shapefile set into a dataset created in the registry. CShapefileReader reads the .prj,
 * opens the .shp and .dbf, and passes them to ReadShapefileSet, which checks the .shp header,
 * settles the axis order from the projection, reads the .dbf schema, then walks the records. The
 * n-th record belongs to the n-th table row, so the row counter must advance even for records that
 * give no feature. Problems are reported through a notice callback, and a fatal one returns null.
 */
#include "gis/ShapefileReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gis/ByteOrder.h"
#include "gis/ByteSource.h"
#include "gis/EsriPrj.h"
#include "gis/FeatureClass.h"
#include "gis/ShapefileWriter.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Resources.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"

namespace pelagor::gis {

namespace {

// The reader's messages come from the program's string table, in its language; the
// built-in Chinese text serves where no table is loaded.
struct ReaderMessage {
    UINT id;
    const wchar_t* builtIn;
};
// ReadDbfSchema returns the address of one of these constants as its error, so they must keep
// static storage; null there means success.
constexpr ReaderMessage kBadFileCode{8179, L"\u6587\u4EF6\u4EE3\u7801\u51FA\u9519\uFF01"};
constexpr ReaderMessage kBadVersion{8180, L"\u9519\u8BEF:\u6587\u4EF6\u7248\u672C\u4E0D\u4E3A1000\uFF01"};
constexpr ReaderMessage kUnsupportedDbf{
    8181, L"\u76EE\u524D\u8F6F\u4EF6\u4E0D\u652F\u6301\u6B64\u6587\u4EF6\u7C7B\u578B\uFF01"};
constexpr ReaderMessage kBadDbfParams{
    8182, L"\u6570\u636E\u5E93\u53C2\u6570\u51FA\u9519\uFF01\u8BF7\u68C0\u67E5\u6570\u636E\u5E93\u6587\u4EF6"
          L"\u7684\u5B8C\u6574\u6027\uFF01"};
constexpr ReaderMessage kUnknownDbfData{
    8183, L"\u6570\u636E\u5E93\u6587\u4EF6\u4E2D\u5B58\u5728\u4E0D\u53EF\u8BC6\u522B\u6570\u636E\uFF01"};
constexpr ReaderMessage kBadPolygon{
    8184, L"\u9519\u8BEF:\u6587\u4EF6\u5B58\u50A8\u7684\u56FE\u5F62\u7684\u4FE1\u606F\u4E0D\u7B26\u5408"
          L"\u6807\u51C6,\u4E0D\u80FD\u8BFB\u53D6."};
constexpr ReaderMessage kUnknownProjection{8185, L"\u4E0D\u53EF\u8BC6\u522B\u5730\u56FE\u6295\u5F71\uFF01"};
constexpr ReaderMessage kWarningCaption{8178, L"\u8B66\u544A"};

// The text is looked up when it is needed, not when the constants are built.
std::wstring Say(const ReaderMessage& m) { return LoadStringOr(m.id, m.builtIn); }

// The header field is 16 bits wide and could claim up to 65535; this caps the row buffer well
// below that.
constexpr uint32_t kMaxRecordLength = 4000;
// A .prj is one line of text; anything larger is not one.
constexpr uint64_t kMaxPrjBytes = 1 << 20;

// Filled by ReadDbfSchema and used to locate rows. recordLength includes the deletion flag byte
// that starts each record, while dataWidth and the field offsets leave it out.
struct DbfLayout {
    uint64_t recordCount = 0;  // as the header says
    uint64_t recordsStart = 0;
    size_t recordLength = 0;
    size_t dataWidth = 0;  // sum of the field widths
    std::vector<CDbfRows::Field> fields;
};

// Point lists reach the default; the caller has already turned away code -1.
int FeatureShapeTypeOf(int geometryCode) {
    switch (geometryCode) {
        case kGeoPoint: return kShapePoint;
        case kGeoPolyline: return kShapePolyline;
        case kGeoPolygon: return kShapePolygon;
        default: return kShapeMultiPoint;
    }
}

// Reads the .dbf header and field descriptors into the dataset's table.
const ReaderMessage* ReadDbfSchema(ByteSource& dbf, CFieldTable& table, DbfLayout& layout, const LoadProgressSink& progress,
                             int& lastPercent, double total) {
    const uint64_t size = dbf.Size();
    uint8_t h[32];
    if (!dbf.ReadAt(0, h, sizeof h)) return &kBadDbfParams;
    // Version byte 3 marks a plain dBASE III table without a memo file, the one kind read here.
    if (h[0] != 3) return &kUnsupportedDbf;
    if (LoadLEInt(h + 4) < 0) return &kBadDbfParams;
    layout.recordCount = static_cast<uint32_t>(LoadLEInt(h + 4));
    const uint32_t headerLength = LoadLE16(h + 8);
    const uint32_t recordLength = LoadLE16(h + 10);
    // The minimum of 2 is the flag byte plus one byte of data. It also guarantees that later
    // divisions by the record length are not by zero.
    if (recordLength < 2 || recordLength > kMaxRecordLength) return &kBadDbfParams;

    uint64_t pos = 32;
    size_t widthSum = 0;
    uint8_t d[32];
    while (pos < size) {
        // The terminator is tested on a single byte first, as fewer than 32 bytes may follow it.
        if (!dbf.ReadAt(pos, d, 1) || d[0] == 0x0D) break;
        if (!dbf.ReadAt(pos, d, 32)) break;  // a torn descriptor ends the list like the end of file
        // A name that fills its space need not end in a zero byte, so the length is capped at 10.
        size_t nameLen = 0;
        while (nameLen < 10 && d[nameLen] != 0) ++nameLen;
        const std::string name(reinterpret_cast<const char*>(d), nameLen);
        const char letter = static_cast<char>(d[11]);
        const size_t width = d[16];
        const int decimals = d[17];
        int type;
        switch (letter) {
            case 'C': type = kFieldString; break;
            case 'D': type = kFieldDate; break;
            case 'F': type = kFieldFloat; break;
            case 'L': type = kFieldLogical; break;
            // A numeric field without decimals becomes an integer, and with decimals a float.
            case 'N': type = decimals == 0 ? kFieldInt : kFieldFloat; break;
            default: return &kUnknownDbfData;
        }
        // One byte of the record goes to the flag. With a record length of 11, widths 4 and 6 fit
        // exactly, while 4 and 7 are refused.
        if (width < 1 || widthSum + width > recordLength - 1) return &kBadDbfParams;
        layout.fields.push_back({type, widthSum, width});
        widthSum += width;
        table.AddField(name, name, type, static_cast<int>(width));
        pos += 32;
        if (progress) {
            // The 100 stands for the .shp header already read. lastPercent is shared with the
            // record loop, so reported percentages do not step back.
            const int p = static_cast<int>(std::lround((100.0 + double(pos)) * 100.0 / total));
            if (p > lastPercent) {
                lastPercent = p;
                progress(p, 0);
            }
        }
    }
    const uint64_t afterTerminator = pos + 1;
    // A header length that would fall inside the descriptors is overruled. With two fields the
    // terminator is at 96, so rows start at 97 even if the header says 90; a larger header length
    // is used as given.
    layout.recordsStart = headerLength >= afterTerminator ? headerLength : afterTerminator;
    layout.recordLength = recordLength;
    layout.dataWidth = widthSum;
    return nullptr;
}

// The record's row from the .dbf, kept for its values; a row the file lacks
// leaves the values empty.
void AttachRow(CGeoFeature& f, ByteSource& dbf, const DbfLayout& layout, uint64_t row, CDbfRows& rows,
               std::vector<char>& buf) {
    // With no fields there are no values to keep, so the feature goes without a row.
    if (layout.fields.empty()) return;
    // Rows count from 0: with records starting at 97 and a length of 11, row 2 starts at 119.
    const uint64_t start = layout.recordsStart + row * layout.recordLength;
    buf.resize(1 + layout.dataWidth);
    if (!dbf.ReadAt(start, buf.data(), buf.size())) return;
    // Skips the flag byte, since field offsets start at the first value. The flag is not
    // consulted, so a row marked deleted still supplies its values.
    f.SetRow(rows.Append(buf.data() + 1));
}

// Decides the axis order for the whole dataset: these two projections keep the file's x, y order,
// while others, and data with no projected system, have the two swapped.
bool IsStereographic(const CFeatureClass& ds) {
    if (!ds.HasProjectedCS()) return false;
    const std::wstring& name = ds.GetProjectedCS().projectionName;
    return CompareNoCase(name, L"Stereographic") == 0 || CompareNoCase(name, L"Double_Stereographic") == 0;
}

// Parts and points of a polyline or polygon record, checked against its bytes.
bool ReadParts(const uint8_t* c, size_t bytes, bool swap, CGeoMultiPart& geo) {
    // The fixed part is 44 bytes: type 4, box 32, and two counts of 4.
    if (bytes < 44) return false;
    const int32_t numParts = LoadLEInt(c + 36);
    const int32_t numPoints = LoadLEInt(c + 40);
    if (numParts < 1 || numPoints < 0) return false;
    // Computed in 64 bits so that large counts cannot wrap and pass. One part with five points
    // needs 44 + 4 + 80 = 128 bytes; extra bytes after that are allowed.
    if (44 + 4 * uint64_t(numParts) + 16 * uint64_t(numPoints) > bytes) return false;
    const uint8_t* starts = c + 44;
    const uint8_t* pts = starts + 4 * size_t(numParts);
    int32_t prev = 0;
    // Part starts must begin at 0, never fall and stay within the point count. Checking them all
    // before filling geo ensures that e - s below is not negative; equal starts give an empty
    // part.
    for (int32_t i = 0; i < numParts; ++i) {
        const int32_t s = LoadLEInt(starts + 4 * size_t(i));
        if ((i == 0 && s != 0) || s < prev || s > numPoints) return false;
        prev = s;
    }
    geo.SetPartCount(numParts);
    for (int32_t i = 0; i < numParts; ++i) {
        const int32_t s = LoadLEInt(starts + 4 * size_t(i));
        // A part ends where the next begins, and the last at the point count: starts 0 and 5 with
        // 9 points give parts of 5 and 4.
        const int32_t e = i + 1 < numParts ? LoadLEInt(starts + 4 * size_t(i + 1)) : numPoints;
        auto& out = geo.GetPart(i)->Points();
        out.resize(size_t(e - s));
        for (int32_t k = s; k < e; ++k) {
            const double fx = LoadLEDouble(pts + 16 * size_t(k));
            const double fy = LoadLEDouble(pts + 16 * size_t(k) + 8);
            out[size_t(k - s)] = swap ? GeoXY{fy, fx} : GeoXY{fx, fy};
        }
    }
    geo.SetPointCount(numPoints);
    return true;
}

// The box of a record's content (Xmin, Ymin, Xmax, Ymax at offset 4) in engine order.
GeoBox RecordBox(const uint8_t* c, bool swap) {
    // Reads up to byte 36, so callers must have checked the length first.
    const double xmin = LoadLEDouble(c + 4), ymin = LoadLEDouble(c + 12);
    const double xmax = LoadLEDouble(c + 20), ymax = LoadLEDouble(c + 28);
    // Swapping exchanges width and height too: corners (10, 20) and (13, 25) become origin (20,
    // 10) with size 5 by 3.
    return swap ? GeoBox{ymin, xmin, ymax - ymin, xmax - xmin} : GeoBox{xmin, ymin, xmax - xmin, ymax - ymin};
}

// kFeature adds the feature, kSkip passes over the record but still uses up its table row, and
// kFatal ends the load.
enum class RecordOutcome { kFeature, kSkip, kFatal };

RecordOutcome ParseRecord(const uint8_t* c, size_t bytes, int fileType, bool swap, CGeoFeature& f) {
    // The caller has refused records under 4 bytes, so the type can be read without a check.
    const int32_t recType = LoadLEInt(c);
    if (recType == kShapeNull) return RecordOutcome::kSkip;
    const int code = GeometryCodeForShapeType(fileType);
    // Must come before the general mismatch test below, which would otherwise turn this fatal case
    // into a skip. Null records have already left by now, so they are harmless in polygon files.
    if (code == kGeoPolygon && recType != fileType) return RecordOutcome::kFatal;
    if (recType != fileType) return RecordOutcome::kSkip;
    switch (code) {
        case kGeoPoint: {
            if (bytes < 20) return RecordOutcome::kSkip;
            const double fx = LoadLEDouble(c + 4), fy = LoadLEDouble(c + 12);
            const double x = swap ? fy : fx, y = swap ? fx : fy;
            f.SetPoint(x, y);
            f.SetBox(x, y, 0, 0);
            return RecordOutcome::kFeature;
        }
        case kGeoPointList: {
            if (bytes < 40) return RecordOutcome::kSkip;
            const int32_t n = LoadLEInt(c + 36);
            // The count is checked against the record's bytes before any points are allocated: 3
            // points need 40 + 48 = 88 bytes.
            if (n < 0 || 40 + 16 * uint64_t(n) > bytes) return RecordOutcome::kSkip;
            auto list = std::make_unique<CGeoPointList>();
            auto& pts = list->Points();
            pts.resize(size_t(n));
            for (int32_t k = 0; k < n; ++k) {
                const double fx = LoadLEDouble(c + 40 + 16 * size_t(k));
                const double fy = LoadLEDouble(c + 48 + 16 * size_t(k));
                pts[size_t(k)] = swap ? GeoXY{fy, fx} : GeoXY{fx, fy};
            }
            f.SetGeometry(std::move(list));
            const GeoBox b = RecordBox(c, swap);
            f.SetBox(b.x, b.y, b.width, b.height);
            return RecordOutcome::kFeature;
        }
        // Polylines and polygons share one layout and differ only in the class created.
        default: {
            std::unique_ptr<CGeoMultiPart> geo;
            if (code == kGeoPolygon) geo = std::make_unique<CGeoPolygon>();
            else geo = std::make_unique<CGeoPolyline>();
            // The feature gets its geometry only once all parts have passed; on failure the
            // half-built object is freed here.
            if (!ReadParts(c, bytes, swap, *geo)) return RecordOutcome::kSkip;
            f.SetGeometry(std::move(geo));
            const GeoBox b = RecordBox(c, swap);
            f.SetBox(b.x, b.y, b.width, b.height);
            return RecordOutcome::kFeature;
        }
    }
}

}  // namespace

// Z and M types map to the same codes as their flat forms, because the x and y values come first
// in the record and the parsers ignore what follows. Types not listed give -1, which callers treat
// as unsupported.
int GeometryCodeForShapeType(int shapeType) {
    switch (shapeType) {
        case 1:
        case 11: return kGeoPoint;
        case 3:
        case 13:
        case 23: return kGeoPolyline;
        case 5:
        case 15: return kGeoPolygon;
        case 8: return kGeoPointList;
        default: return -1;
    }
}

CFeatureClass* ReadShapefileSet(const ShapefileInput& in, CFeatureClassRegistry& registry, const std::string& name,
                                const ReaderNoticeSink& notice, const LoadProgressSink& progress) {
    // Wraps the buffers so that data in memory takes the same path as files.
    MemoryByteSource shp(in.shp, in.shpSize), dbf(in.dbf, in.dbfSize);
    return ReadShapefileSet(shp, dbf, in.prjText, registry, name, notice, progress);
}

CFeatureClass* ReadShapefileSet(ByteSource& shp, ByteSource& dbf, const std::wstring* prjText,
                                CFeatureClassRegistry& registry, const std::string& name,
                                const ReaderNoticeSink& notice, const LoadProgressSink& progress) {
    // Reports the message if there is a listener and yields the null that callers return directly.
    auto fail = [&](const ReaderMessage& message) -> CFeatureClass* {
        if (notice) notice(Say(message));
        return nullptr;
    };
    const uint64_t shpSize = shp.Size(), dbfSize = dbf.Size();
    // An empty file counts as 1, so total cannot be 0 when it is used as a divisor.
    const double total = double(shpSize ? shpSize : 1) + double(dbfSize ? dbfSize : 1);
    int lastPercent = 0;
    if (progress) progress(0, 0);

    uint8_t header[100];
    // The format mixes byte orders: the file code and record headers are big-endian, while
    // version, type and coordinates are little-endian.
    if (!shp.ReadAt(0, header, sizeof header) || LoadBEInt(header) != 9994) return fail(kBadFileCode);
    if (LoadLEInt(header + 28) != 1000) return fail(kBadVersion);
    const int fileType = LoadLEInt(header + 32);
    if (progress) progress(0, 0);

    const int code = GeometryCodeForShapeType(fileType);
    // An unsupported type ends quietly, with no notice, and before a dataset is created.
    if (code < 0) return nullptr;
    CFeatureClass* ds = registry.Create(registry.NextId(), code, name);
    if (!ds) return nullptr;

    // An unrecognised projection only gives a warning; loading goes on. A null prjText skips the
    // step.
    if (prjText && !ParseEsriPrj(*prjText, *ds) && notice) notice(Say(kUnknownProjection));
    // Has to follow the .prj step, since the projection name decides it, and precede the extent
    // and records, which must all use the same order.
    const bool swap = !IsStereographic(*ds);
    {
        const double xmin = LoadLEDouble(header + 36), ymin = LoadLEDouble(header + 44);
        const double xmax = LoadLEDouble(header + 52), ymax = LoadLEDouble(header + 60);
        if (swap) ds->SetExtent(ymin, xmin, ymax - ymin, xmax - xmin);
        else ds->SetExtent(xmin, ymin, xmax - xmin, ymax - ymin);
    }

    CFieldTable& table = *ds->GetFieldTable();
    DbfLayout layout;
    if (const ReaderMessage* err = ReadDbfSchema(dbf, table, layout, progress, lastPercent, total)) return fail(*err);
    auto rows = std::make_shared<CDbfRows>(layout.fields, layout.dataWidth);
    table.SetRows(rows);
    {
        // Room for the features and rows the files say they hold, as far as their sizes
        // allow: a point record is 28 bytes, any record at least 12.
        const uint64_t shpRecords = shpSize > 100 ? (shpSize - 100) / (code == kGeoPoint ? 28 : 12) : 0;
        const uint64_t dbfRecords =
            dbfSize > layout.recordsStart ? (dbfSize - layout.recordsStart) / layout.recordLength : 0;
        // Point records have a fixed size, so the .shp size alone gives the count: 380 bytes hold
        // (380 - 100) / 28 = 10. For other types the smallest of the three estimates is used, so
        // an inflated header count cannot cause a huge reservation.
        const uint64_t expected = code == kGeoPoint ? shpRecords
                                                    : std::min({layout.recordCount, dbfRecords, shpRecords});
        ds->Reserve(static_cast<size_t>(expected));
        if (!layout.fields.empty()) rows->Reserve(static_cast<size_t>(std::min(expected, dbfRecords)));
    }

    const int featureShape = FeatureShapeTypeOf(code);
    uint64_t pos = 100;
    uint64_t row = 0;
    int highestId = 0;
    std::vector<uint8_t> content;
    std::vector<char> rowBuf;
    uint8_t rh[8];
    while (pos + 8 <= shpSize && shp.ReadAt(pos, rh, 8)) {
        const int32_t recNum = LoadBEInt(rh);
        // The length counts 16-bit words and leaves out the 8-byte record header; a point record
        // of 10 words has 20 bytes of content.
        const int32_t contentWords = LoadBEInt(rh + 4);
        // At least 2 words are needed for the type field. The loop condition ensures pos + 8 <=
        // shpSize, so the unsigned subtraction cannot wrap.
        if (contentWords < 2 || 2 * uint64_t(contentWords) > shpSize - pos - 8) break;  // torn or lying record
        const size_t bytes = 2 * size_t(contentWords);
        content.resize(bytes);
        if (!shp.ReadAt(pos + 8, content.data(), bytes)) break;

        // Ids are at most the highest so far: a higher record number is free.
        const int id = recNum > highestId || (recNum > 0 && !ds->GetFeature(recNum)) ? recNum : highestId + 1;
        FeaturePtr f = ds->MakeFeature(id, featureShape, &table);
        const RecordOutcome outcome = ParseRecord(content.data(), bytes, fileType, swap, *f);
        if (outcome == RecordOutcome::kFatal) return fail(kBadPolygon);
        if (outcome == RecordOutcome::kFeature) {
            // The row must be attached before AddFeature, which takes the feature away from f.
            AttachRow(*f, dbf, layout, row, *rows, rowBuf);
            // Raised only for features that are kept, so the number of a skipped record stays
            // free.
            if (id > highestId) highestId = id;
            ds->AddFeature(std::move(f));
        }
        ++row;  // every record, even a skipped one, has its row
        pos += 8 + bytes;
        if (progress) {
            // The whole .dbf counts as done at this point. The test below reports a percentage
            // only when it rises and holds back 100 for the end of the load.
            const int p = static_cast<int>(std::lround((double(dbfSize) + double(pos)) * 100.0 / total));
            if (p > lastPercent && p < 100) {
                lastPercent = p;
                progress(p, p);
            }
        }
    }
    // Gives back spare room, as the reservations were estimates and skipped records leave gaps.
    rows->ShrinkToFit();
    ds->ShrinkToFit();
    if (progress) progress(100, 0);
    return ds;
}

CShapefileReader::CShapefileReader(const std::wstring& shpPath, CFeatureClassRegistry* registry)
    : registry_(registry), shpPath_(shpPath) {
    const size_t slash = shpPath.find_last_of(L'\\');
    const size_t begin = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = shpPath.find_last_of(L'.');
    // A dot before the last backslash belongs to a folder and is ignored: D:\maps.v2\road gives
    // road, as does D:\maps.v2\road.shp.
    title_ = shpPath.substr(begin, (dot == std::wstring::npos || dot < begin) ? std::wstring::npos : dot - begin);
}

// Checks the .prj, .shp and .dbf in that order and stops at the first that fails, with a message
// naming that file, before the registry is touched.
CFeatureClass* CShapefileReader::Import(const LoadProgressSink& progress) {
    if (!registry_) return nullptr;
    // Each box names the file it is about on a line of its own: a map may hold many sets.
    auto boxAbout = [](const std::wstring& text, const std::wstring& file) {
        MessageBoxW(0, text + L"\r\n" + file, Say(kWarningCaption), MB_OK | MB_ICONWARNING);
    };
    // Also passed to ReadShapefileSet as its notice sink, so messages from the parsing stage name
    // the .shp.
    auto box = [&](const std::wstring& text) { boxAbout(text, shpPath_); };
    std::string prjBytes;
    const std::wstring prjPath = ShapefileSibling(shpPath_, L"prj");
    // The .prj is required here, although ReadShapefileSet itself accepts null for its text.
    if (!ReadWholeFile(prjPath, prjBytes, kMaxPrjBytes)) {
        // The message and its caption follow the program's language.
        MessageBoxW(0,
                    LoadStringOr(8175, L"Import Error: the projection file is missing, so the data cannot be converted "
                                       L"between coordinate systems!") +
                        L"\r\n" + prjPath,
                    LoadStringOr(180, L"Error"), MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    DeviceFileByteSource shp(shpPath_);
    if (!shp.IsOpen()) {
        box(LoadStringOr(8176, L"Open File Failed!"));
        return nullptr;
    }
    const std::wstring dbfPath = ShapefileSibling(shpPath_, L"dbf");
    DeviceFileByteSource dbf(dbfPath);
    if (!dbf.IsOpen()) {
        boxAbout(LoadStringOr(8177, L"Open Property File Failed!"), dbfPath);
        return nullptr;
    }
    // A local variable, because the reader is given its address and it must last through the call.
    const std::wstring prjText = MbToWide(prjBytes);
    return ReadShapefileSet(shp, dbf, &prjText, *registry_, WideToMb(title_), box, progress);
}

// Creates a dataset without reading any file. It takes a shapefile type, not a geometry code, and
// returns null for an unsupported type or without a registry; the title is changed even then.
CFeatureClass* CShapefileReader::CreateDataset(const std::wstring& name, int shapeType) {
    title_ = name;
    const int code = GeometryCodeForShapeType(shapeType);
    if (code < 0 || !registry_) return nullptr;
    return registry_->Create(registry_->NextId(), code, WideToMb(name));
}

}  // namespace pelagor::gis
