#include "gis/ShapefileReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gis/ByteOrder.h"
#include "gis/EsriPrj.h"
#include "gis/FeatureClass.h"
#include "gis/ShapefileWriter.h"
#include "platform/base/DeviceFs.h"
#include "platform/base/Format.h"
#include "platform/base/MessageBox.h"
#include "platform/base/StringUtil.h"
#include "platform/base/Text.h"

namespace pelagor::gis {

namespace {

const wchar_t kBadFileCode[] = L"\u6587\u4EF6\u4EE3\u7801\u51FA\u9519\uFF01";                   // 文件代码出错！
const wchar_t kBadVersion[] = L"\u9519\u8BEF:\u6587\u4EF6\u7248\u672C\u4E0D\u4E3A1000\uFF01";  // 错误:文件版本不为1000！
const wchar_t kUnsupportedDbf[] =
    L"\u76EE\u524D\u8F6F\u4EF6\u4E0D\u652F\u6301\u6B64\u6587\u4EF6\u7C7B\u578B\uFF01";  // 目前软件不支持此文件类型！
const wchar_t kBadDbfParams[] =
    L"\u6570\u636E\u5E93\u53C2\u6570\u51FA\u9519\uFF01\u8BF7\u68C0\u67E5\u6570\u636E\u5E93\u6587\u4EF6"
    L"\u7684\u5B8C\u6574\u6027\uFF01";  // 数据库参数出错！请检查数据库文件的完整性！
const wchar_t kUnknownDbfData[] =
    L"\u6570\u636E\u5E93\u6587\u4EF6\u4E2D\u5B58\u5728\u4E0D\u53EF\u8BC6\u522B\u6570\u636E\uFF01";  // 数据库文件中存在不可识别数据！
const wchar_t kBadPolygon[] =
    L"\u9519\u8BEF:\u6587\u4EF6\u5B58\u50A8\u7684\u56FE\u5F62\u7684\u4FE1\u606F\u4E0D\u7B26\u5408"
    L"\u6807\u51C6,\u4E0D\u80FD\u8BFB\u53D6.";  // 错误:文件存储的图形的信息不符合标准,不能读取.
const wchar_t kUnknownProjection[] = L"\u4E0D\u53EF\u8BC6\u522B\u5730\u56FE\u6295\u5F71\uFF01";  // 不可识别地图投影！

constexpr uint32_t kMaxRecordLength = 4000;

struct DbfLayout {
    size_t recordsStart = 0;
    size_t recordLength = 0;
    size_t dataWidth = 0;  // sum of the field widths
    struct Field {
        int type;
        size_t offset;  // within the record, after the deletion flag
        size_t width;
    };
    std::vector<Field> fields;
};

int FeatureShapeTypeOf(int geometryCode) {
    switch (geometryCode) {
        case kGeoPoint: return kShapePoint;
        case kGeoPolyline: return kShapePolyline;
        case kGeoPolygon: return kShapePolygon;
        default: return kShapeMultiPoint;
    }
}

// Reads the .dbf header and field descriptors into the dataset's table.
const wchar_t* ReadDbfSchema(const uint8_t* dbf, size_t size, CFieldTable& table, DbfLayout& layout,
                             const LoadProgressSink& progress, int& lastPercent, double total) {
    if (size < 32) return kBadDbfParams;
    if (dbf[0] != 3) return kUnsupportedDbf;
    if (LoadLEInt(dbf + 4) < 0) return kBadDbfParams;
    const uint32_t headerLength = LoadLE16(dbf + 8);
    const uint32_t recordLength = LoadLE16(dbf + 10);
    if (recordLength < 2 || recordLength > kMaxRecordLength) return kBadDbfParams;

    size_t pos = 32;
    size_t widthSum = 0;
    while (pos < size && dbf[pos] != 0x0D) {
        if (pos + 32 > size) break;  // a torn descriptor ends the list like the end of file
        const uint8_t* d = dbf + pos;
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
            case 'N': type = decimals == 0 ? kFieldInt : kFieldFloat; break;
            default: return kUnknownDbfData;
        }
        if (width < 1 || widthSum + width > recordLength - 1) return kBadDbfParams;
        layout.fields.push_back({type, widthSum, width});
        widthSum += width;
        table.AddField(name, name, type, static_cast<int>(width));
        pos += 32;
        if (progress) {
            const int p = static_cast<int>(std::lround((100.0 + pos) * 100.0 / total));
            if (p > lastPercent) {
                lastPercent = p;
                progress(p, 0);
            }
        }
    }
    const size_t afterTerminator = pos + 1;
    layout.recordsStart = headerLength >= afterTerminator ? headerLength : afterTerminator;
    layout.recordLength = recordLength;
    layout.dataWidth = widthSum;
    return nullptr;
}

// dBASE writes a numeric NULL as blanks, some writers as asterisks.
bool IsNullNumber(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '*') return false;
    return true;
}

void FillValues(CGeoFeature& f, const uint8_t* dbf, size_t dbfSize, const DbfLayout& layout, size_t row) {
    const size_t start = layout.recordsStart + row * layout.recordLength;
    if (start > dbfSize || dbfSize - start < 1 + layout.dataWidth) return;  // missing row: empty values
    const char* rec = reinterpret_cast<const char*>(dbf + start + 1);
    std::string text;
    for (size_t i = 0; i < layout.fields.size(); ++i) {
        const auto& fd = layout.fields[i];
        const char* p = rec + fd.offset;
        size_t n = strnlen(p, fd.width);
        CFieldValue* v = f.GetValue(static_cast<int>(i));
        if (!v) continue;
        switch (fd.type) {
            case kFieldInt:
                if (!IsNullNumber(p, n)) v->SetInt(AtoI(std::string(p, n).c_str()));
                break;
            case kFieldFloat:
                if (!IsNullNumber(p, n)) v->SetDouble(AtoF(std::string(p, n).c_str()));
                break;
            case kFieldLogical: {
                const char c = n ? p[0] : ' ';
                if (c == 'T' || c == 't' || c == 'Y' || c == 'y') v->SetInt(1);
                else if (c == 'F' || c == 'f' || c == 'N' || c == 'n') v->SetInt(0);
                break;
            }
            default:
                while (n > 0 && p[n - 1] == ' ') --n;  // dBASE pads text with blanks
                text.assign(p, n);
                v->SetText(text);
                break;
        }
    }
}

bool IsStereographic(const CFeatureClass& ds) {
    if (!ds.HasProjectedCS()) return false;
    const std::wstring& name = ds.GetProjectedCS().projectionName;
    return CompareNoCase(name, L"Stereographic") == 0 || CompareNoCase(name, L"Double_Stereographic") == 0;
}

// Parts and points of a polyline or polygon record, checked against its bytes.
bool ReadParts(const uint8_t* c, size_t bytes, bool swap, CGeoMultiPart& geo) {
    if (bytes < 44) return false;
    const int32_t numParts = LoadLEInt(c + 36);
    const int32_t numPoints = LoadLEInt(c + 40);
    if (numParts < 1 || numPoints < 0) return false;
    if (44 + 4 * uint64_t(numParts) + 16 * uint64_t(numPoints) > bytes) return false;
    const uint8_t* starts = c + 44;
    const uint8_t* pts = starts + 4 * size_t(numParts);
    int32_t prev = 0;
    for (int32_t i = 0; i < numParts; ++i) {
        const int32_t s = LoadLEInt(starts + 4 * size_t(i));
        if ((i == 0 && s != 0) || s < prev || s > numPoints) return false;
        prev = s;
    }
    geo.SetPartCount(numParts);
    for (int32_t i = 0; i < numParts; ++i) {
        const int32_t s = LoadLEInt(starts + 4 * size_t(i));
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
    const double xmin = LoadLEDouble(c + 4), ymin = LoadLEDouble(c + 12);
    const double xmax = LoadLEDouble(c + 20), ymax = LoadLEDouble(c + 28);
    return swap ? GeoBox{ymin, xmin, ymax - ymin, xmax - xmin} : GeoBox{xmin, ymin, xmax - xmin, ymax - ymin};
}

enum class RecordOutcome { kFeature, kSkip, kFatal };

RecordOutcome ParseRecord(const uint8_t* c, size_t bytes, int fileType, bool swap, CGeoFeature& f) {
    const int32_t recType = LoadLEInt(c);
    if (recType == kShapeNull) return RecordOutcome::kSkip;
    const int code = GeometryCodeForShapeType(fileType);
    if (code == kGeoPolygon && recType != fileType) return RecordOutcome::kFatal;
    if (recType != fileType) return RecordOutcome::kSkip;
    switch (code) {
        case kGeoPoint: {
            if (bytes < 20) return RecordOutcome::kSkip;
            const double fx = LoadLEDouble(c + 4), fy = LoadLEDouble(c + 12);
            const double x = swap ? fy : fx, y = swap ? fx : fy;
            f.SetGeometry(std::make_unique<CGeoPoint>(x, y));
            f.SetBox(x, y, 0, 0);
            return RecordOutcome::kFeature;
        }
        case kGeoPointList: {
            if (bytes < 40) return RecordOutcome::kSkip;
            const int32_t n = LoadLEInt(c + 36);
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
        default: {
            std::unique_ptr<CGeoMultiPart> geo;
            if (code == kGeoPolygon) geo = std::make_unique<CGeoPolygon>();
            else geo = std::make_unique<CGeoPolyline>();
            if (!ReadParts(c, bytes, swap, *geo)) return RecordOutcome::kSkip;
            f.SetGeometry(std::move(geo));
            const GeoBox b = RecordBox(c, swap);
            f.SetBox(b.x, b.y, b.width, b.height);
            return RecordOutcome::kFeature;
        }
    }
}

}  // namespace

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
    auto fail = [&](const wchar_t* text) -> CFeatureClass* {
        if (notice) notice(text);
        return nullptr;
    };
    const double total = double(in.shpSize ? in.shpSize : 1) + double(in.dbfSize ? in.dbfSize : 1);
    int lastPercent = 0;
    if (progress) progress(0, 0);

    const uint8_t* shp = in.shp;
    if (in.shpSize < 100 || LoadBEInt(shp) != 9994) return fail(kBadFileCode);
    if (LoadLEInt(shp + 28) != 1000) return fail(kBadVersion);
    const int fileType = LoadLEInt(shp + 32);
    if (progress) progress(0, 0);

    const int code = GeometryCodeForShapeType(fileType);
    if (code < 0) return nullptr;
    CFeatureClass* ds = registry.Create(registry.NextId(), code, name);
    if (!ds) return nullptr;

    if (in.prjText && !ParseEsriPrj(*in.prjText, *ds) && notice) notice(kUnknownProjection);
    const bool swap = !IsStereographic(*ds);
    {
        const double xmin = LoadLEDouble(shp + 36), ymin = LoadLEDouble(shp + 44);
        const double xmax = LoadLEDouble(shp + 52), ymax = LoadLEDouble(shp + 60);
        if (swap) ds->SetExtent(ymin, xmin, ymax - ymin, xmax - xmin);
        else ds->SetExtent(xmin, ymin, xmax - xmin, ymax - ymin);
    }

    CFieldTable& table = *ds->GetFieldTable();
    DbfLayout layout;
    if (const wchar_t* err = ReadDbfSchema(in.dbf, in.dbfSize, table, layout, progress, lastPercent, total))
        return fail(err);

    const int featureShape = FeatureShapeTypeOf(code);
    size_t pos = 100;
    size_t row = 0;
    int highestId = 0;
    while (pos + 8 <= in.shpSize) {
        const int32_t recNum = LoadBEInt(shp + pos);
        const int32_t contentWords = LoadBEInt(shp + pos + 4);
        if (contentWords < 2 || 2 * uint64_t(contentWords) > in.shpSize - pos - 8) break;  // torn or lying record
        const size_t bytes = 2 * size_t(contentWords);
        const uint8_t* content = shp + pos + 8;

        const int id = (recNum > 0 && !ds->GetFeature(recNum)) ? recNum : highestId + 1;
        auto f = std::make_unique<CGeoFeature>(id, featureShape, &table);
        const RecordOutcome outcome = ParseRecord(content, bytes, fileType, swap, *f);
        if (outcome == RecordOutcome::kFatal) return fail(kBadPolygon);
        if (outcome == RecordOutcome::kFeature) {
            FillValues(*f, in.dbf, in.dbfSize, layout, row);
            if (id > highestId) highestId = id;
            ds->AddFeature(std::move(f));
        }
        ++row;  // every record, even a skipped one, has its row
        pos += 8 + bytes;
        if (progress) {
            const int p = static_cast<int>(std::lround((double(in.dbfSize) + double(pos)) * 100.0 / total));
            if (p > lastPercent && p < 100) {
                lastPercent = p;
                progress(p, p);
            }
        }
    }
    if (progress) progress(100, 0);
    return ds;
}

CShapefileReader::CShapefileReader(const std::wstring& shpPath, CFeatureClassRegistry* registry)
    : registry_(registry), shpPath_(shpPath) {
    const size_t slash = shpPath.find_last_of(L'\\');
    const size_t begin = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = shpPath.find_last_of(L'.');
    title_ = shpPath.substr(begin, (dot == std::wstring::npos || dot < begin) ? std::wstring::npos : dot - begin);
}

CFeatureClass* CShapefileReader::Import(const LoadProgressSink& progress) {
    if (!registry_) return nullptr;
    auto box = [](const std::wstring& text) { MessageBoxW(0, text, L"Warning", MB_OK | MB_ICONWARNING); };
    std::string prjBytes, shpBytes, dbfBytes;
    if (!ReadWholeFile(ShapefileSibling(shpPath_, L"prj"), prjBytes)) {
        MessageBoxW(0,
                    L"\u5BFC\u5165\u9519\u8BEF\uFF0C\u5750\u6807\u6587\u4EF6\u4E0D\u5B58\u5728,\u6587\u4EF6\u6570"
                    L"\u636E\u5C06\u65E0\u6CD5\u8FDB\u884C\u5750\u6807\u7CFB\u8F6C\u6362\uFF01",
                    L"\u9519\u8BEF", MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    if (!ReadWholeFile(shpPath_, shpBytes)) {
        box(L"\u6253\u5F00\u6587\u4EF6\u5931\u8D25!");  // 打开文件失败!
        return nullptr;
    }
    if (!ReadWholeFile(ShapefileSibling(shpPath_, L"dbf"), dbfBytes)) {
        box(L"\u6253\u5F00\u5C5E\u6027\u6587\u4EF6\u5931\u8D25!");  // 打开属性文件失败!
        return nullptr;
    }
    const std::wstring prjText = MbToWide(prjBytes);
    ShapefileInput in;
    in.shp = reinterpret_cast<const uint8_t*>(shpBytes.data());
    in.shpSize = shpBytes.size();
    in.dbf = reinterpret_cast<const uint8_t*>(dbfBytes.data());
    in.dbfSize = dbfBytes.size();
    in.prjText = &prjText;
    return ReadShapefileSet(in, *registry_, WideToMb(title_), box, progress);
}

CFeatureClass* CShapefileReader::CreateDataset(const std::wstring& name, int shapeType) {
    title_ = name;
    const int code = GeometryCodeForShapeType(shapeType);
    if (code < 0 || !registry_) return nullptr;
    return registry_->Create(registry_->NextId(), code, WideToMb(name));
}

}  // namespace pelagor::gis
