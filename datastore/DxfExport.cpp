/*
 * Turns the features of a data file store into DXF text, written as pairs of lines: a group code,
 * then its value. The whole drawing is gathered in one string between a fixed head and tail and
 * goes to disk in a single call at the end, so memory grows with the number of vertices. The
 * display filter plays no part: hidden features are written too.
 */
#include "datastore/DxfExport.h"

#include "datastore/TextHygiene.h"
#include "platform/base/Format.h"
#include "platform/base/SafeWrite.h"
#include "platform/base/Text.h"

namespace {
// $DWGCODEPAGE names the code page of the labels, so that readers on other
// systems decode Chinese names instead of guessing a Western code page.
constexpr const wchar_t* kHead =
    L"0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$DWGCODEPAGE\r\n3\r\nANSI_936\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n";
constexpr const wchar_t* kTail = L"  0\r\nENDSEC\r\n0\r\nEOF\r\n";

// A line break inside the name would shift every code and value pair after it, so the name passes
// through CleanFieldText first.
std::wstring Label(const StoredVertex& r, int code, const std::wstring& name) {
    return FormatW(L"0\r\nTEXT\r\n8\r\n0\r\n6\r\nCONTINUOUS\r\n%s40\r\n0.300000\r\n50\r\n0.000000\r\n1\r\n%s\r\n",
                   WriteDxfCoords(r, code).c_str(), CleanFieldText(name).c_str());
}
}  // namespace

std::wstring WriteDxfCoords(const StoredVertex& r, int code) {
    // Any code but 2 puts north first.
    if (code == 2) return FormatW(L"10\r\n%.3f\r\n20\r\n%.3f\r\n30\r\n%.3f\r\n", r.east, r.north, r.up);
    return FormatW(L"10\r\n%.3f\r\n20\r\n%.3f\r\n30\r\n%.3f\r\n", r.north, r.east, r.up);
}

int WriteDxfEntities(const CDataFileStore& store, const std::wstring& path, int code) {
    std::wstring text = kHead;
    for (int i = 0; i < store.GetFeatureCount(); ++i) {
        const CFeature* f = store.GetFeature(i);
        const int32_t form = f->attributes.form;
        if (form == kFormPoint) {
            if (f->vertices.empty()) continue;
            const StoredVertex& first = f->vertices.front();
            text += FormatW(L"0\r\nPOINT\r\n  8\r\n0\r\n  6\r\nCONTINUOUS\r\n%s", WriteDxfCoords(first, code).c_str());
            text += Label(first, code, f->attributes.name);
        } else if (form == kFormLine || form == kFormSurface) {
            const wchar_t* colour = form == kFormLine ? L"3" : L"4";
            const wchar_t* closed = form == kFormLine ? L"0" : L"1";
            // Group 66 announces VERTEX entities up to a SEQEND, so the SEQEND below is written
            // even for a feature without vertices. Group 70 = 1 closes a surface, whose first
            // vertex is therefore not repeated.
            text += FormatW(L"  0\r\nPOLYLINE\r\n  8\r\n0\r\n 62\r\n     %s\r\n 66\r\n     1\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n 30\r\n0.0\r\n 70\r\n     %s\r\n",
                            colour, closed);
            for (const auto& v : f->vertices)
                text += FormatW(L"  0\r\nVERTEX\r\n  8\r\n0\r\n 62\r\n     %s\r\n%s", colour, WriteDxfCoords(v, code).c_str());
            text += FormatW(L"  0\r\nSEQEND\r\n  8\r\n0\r\n 62\r\n     %s\r\n", colour);
            if (!f->vertices.empty()) text += Label(f->vertices.front(), code, f->attributes.name);
        }
    }
    text += kTail;
    return SafeWriteFile(path, WideToMb(text)) ? 1 : 0;
}
