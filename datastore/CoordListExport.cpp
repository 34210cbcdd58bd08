/*
 * Writes the stored points, lines and surfaces as text lists in four layouts. The Export functions
 * differ in separator, header and order of fields; each hands WriteCoordList a lambda that builds
 * one line, and the lambda calls FormatExportRecord for the coordinate columns picked by code.
 * WriteCoordList walks the store, cleans the texts once per element and calls the lambda for a
 * point's first epoch or for each vertex. The result is 1 when the file was committed and 0 when
 * it could not be begun or committed.
 */
#include "datastore/CoordListExport.h"

#include <functional>

#include "datastore/TextHygiene.h"
#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"
#include "shell/helpers/DmsText.h"

namespace {
using LineMaker = std::function<std::wstring(const std::wstring& name, const std::wstring& remark,
                                             const std::wstring& attributes, const StoredVertex& r, int vertex)>;

// Shared loop of the four writers: points give one line from their first
// epoch, lines and surfaces one line per vertex numbered from 1.
int WriteCoordList(const CDataFileStore& store, const std::wstring& path, const std::wstring& head,
                   const std::wstring& forbidden, bool terminateEveryAttribute, const LineMaker& makeLine) {
    // Written in blocks through the safe rewrite, never built whole.
    constexpr size_t kBlockChars = 128 * 1024;
    SafeFileWriter writer;
    if (!writer.Begin(path)) return 0;
    std::wstring text = head;
    for (int i = 0; i < store.GetFeatureCount(); ++i) {
        const CFeature* f = store.GetFeature(i);
        const int32_t form = f->attributes.form;
        if (form != kFormPoint && form != kFormLine && form != kFormSurface) continue;
        std::wstring attributes;
        const auto& props = f->attributes.extProperties;
        for (size_t k = 0; k < props.size(); ++k) {
            attributes += CleanFieldText(props[k], forbidden);
            // Three values give "a,b,c", or "a,b,c," when each one has to be closed by a comma.
            if (terminateEveryAttribute || k + 1 < props.size()) attributes += L',';
        }
        const std::wstring name = CleanFieldText(f->attributes.name.Wide(), forbidden);
        const std::wstring remark = CleanFieldText(f->attributes.remark.Wide(), forbidden);
        if (form == kFormPoint) {
            // Vertex number 0 tells the line maker that this is a point, so its name gets no
            // suffix. A point without epochs gives no line.
            if (!f->vertices.empty()) text += makeLine(name, remark, attributes, f->vertices.front(), 0);
        } else {
            for (size_t v = 0; v < f->vertices.size(); ++v)
                text += makeLine(name, remark, attributes, f->vertices[v], static_cast<int>(v + 1));
        }
        // Checked between elements, so one with many vertices can exceed the block size. Each
        // block ends at a whole line, and the conversion never splits a character.
        if (text.size() >= kBlockChars) {
            writer.Write(WideToMb(text));
            text.clear();
        }
    }
    // Writes what is left below one block, or the head alone when the store has nothing to list.
    writer.Write(WideToMb(text));
    return writer.Commit() ? 1 : 0;
}
}  // namespace

// The code sets the columns and their order; latitude and longitude go with height, north and east
// with up.
std::wstring FormatExportRecord(const StoredVertex& r, int code, const std::wstring& separator) {
    const wchar_t* s = separator.c_str();
    switch (code) {
        case kExportXYH:
            return FormatW(L"%.3f%s%.3f%s%.3f", r.north, s, r.east, s, r.up);
        case kExportYXH:
            return FormatW(L"%.3f%s%.3f%s%.3f", r.east, s, r.north, s, r.up);
        case kExportLatLonH:
            return FormatW(L"%s%s%s%s%.3f", FormatDms(r.latitude, 0, 8).c_str(), s, FormatDms(r.longitude, 0, 8).c_str(),
                           s, r.height);
        case kExportLonLatH:
            return FormatW(L"%s%s%s%s%.3f", FormatDms(r.longitude, 0, 8).c_str(), s, FormatDms(r.latitude, 0, 8).c_str(),
                           s, r.height);
        case kExportLatLonHXYH:
            return FormatW(L"%s%s%s%s%.3f%s%.3f%s%.3f%s%.3f", FormatDms(r.latitude, 0, 8).c_str(), s,
                           FormatDms(r.longitude, 0, 8).c_str(), s, r.height, s, r.north, s, r.east, s, r.up);
        case kExportDmsColumns:
            // The comma given to FormatDmsCompact is fixed and does not follow the separator.
            return FormatW(L"%s%s%s%s%.2f%s%.4f%s%.4f%s%.4f", FormatDmsCompact(r.longitude, L',', 5).c_str(), s,
                           FormatDmsCompact(r.latitude, L',', 5).c_str(), s, r.height, s, r.north, s, r.east, s, r.up);
        default:
            // An unknown code leaves the coordinates empty, but the line is still written, as in
            // "P1,,remark,".
            return {};
    }
}

int ExportCoordListDat(const CDataFileStore& store, const std::wstring& path, int code) {
    return WriteCoordList(store, path, L"", L"", false, [code](auto& name, auto& remark, auto& attributes, auto& r, int v) {
        std::wstring c = FormatExportRecord(r, code, L",");
        // Point P1 at north 10, east 20, up 5 with remark R gives "P1,10.000,20.000,5.000,R,"
        // under kExportXYH. The second vertex of line L starts with "L_2", and its line ends with
        // the remark.
        if (v == 0) return FormatW(L"%s,%s,%s,%s\r\n", name.c_str(), c.c_str(), remark.c_str(), attributes.c_str());
        return FormatW(L"%s_%d,%s,%s\r\n", name.c_str(), v, c.c_str(), remark.c_str());
    });
}

// The header goes out as given, so it has to bring its own line end. Vertex lines carry the
// attributes here, unlike in ExportCoordListDat.
int ExportCoordListCsv(const CDataFileStore& store, const std::wstring& path, int code, const std::wstring& header) {
    return WriteCoordList(store, path, header, L"", false, [code](auto& name, auto& remark, auto& attributes, auto& r, int v) {
        std::wstring c = FormatExportRecord(r, code, L",");
        if (v == 0) return FormatW(L"%s,%s,%s,%s\r\n", name.c_str(), c.c_str(), remark.c_str(), attributes.c_str());
        return FormatW(L"%s_%d,%s,%s,%s\r\n", name.c_str(), v, c.c_str(), remark.c_str(), attributes.c_str());
    });
}

// The @ separates the fields here, so it is passed as forbidden in the texts. The remark is not
// written.
int ExportCoordListJsb(const CDataFileStore& store, const std::wstring& path, int code) {
    // Seconds are zero-padded so that the time field reads the same by
    // position (hhmmss.ss) and as a number.
    return WriteCoordList(store, path, L"", L"@", true, [code](auto& name, auto&, auto& attributes, auto& vertex, int v) {
        std::wstring c = FormatExportRecord(vertex, code, L"@");
        const SolutionRecord r = vertex.ToRecord();  // the UTC time of day, from the GPS time
        // The width of five includes the decimal point: 7:05 and 3.5 seconds give 070503.50.
        if (v == 0)
            return FormatW(L"%s@%s@%02d%02d%05.2f@%s\r\n", name.c_str(), c.c_str(), r.utcHour, r.utcMinute, r.utcSecond,
                           attributes.c_str());
        return FormatW(L"%s_%d@%s@%02d%02d%05.2f@%s\r\n", name.c_str(), v, c.c_str(), r.utcHour, r.utcMinute,
                       r.utcSecond, attributes.c_str());
    });
}

// Differs from ExportCoordListDat in placing the remark ahead of the coordinates.
int ExportCoordListDat2(const CDataFileStore& store, const std::wstring& path, int code) {
    return WriteCoordList(store, path, L"", L"", false, [code](auto& name, auto& remark, auto& attributes, auto& r, int v) {
        std::wstring c = FormatExportRecord(r, code, L",");
        if (v == 0) return FormatW(L"%s,%s,%s,%s\r\n", name.c_str(), remark.c_str(), c.c_str(), attributes.c_str());
        return FormatW(L"%s_%d,%s,%s\r\n", name.c_str(), v, remark.c_str(), c.c_str());
    });
}
