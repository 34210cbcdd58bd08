/*
 * Feeds damaged shapefile sets to the reader and checks what survives. ValidSet writes a good set
 * in memory with the project's own writer, a case then changes a few bytes at known offsets, and
 * Read imports the result and copies out ids, values and notices. Damage to a file header refuses
 * the whole set, while damage to one record costs that record or ends the reading there. Shapes
 * and table rows must stay paired throughout, which is why ids and values are compared together.
 */
#include <gtest/gtest.h>

#include <functional>

#include "gis/ByteOrder.h"
#include "gis/FeatureClass.h"
#include "gis/ShapefileReader.h"
#include "gis/ShapefileWriter.h"

using namespace pelagor::gis;

namespace {

// These are the reader's notices in full. They are compared as whole strings, so a changed wording
// in the reader has to be changed here as well.
const std::wstring kBadFileCode = L"\u6587\u4EF6\u4EE3\u7801\u51FA\u9519\uFF01";
const std::wstring kBadVersion = L"\u9519\u8BEF:\u6587\u4EF6\u7248\u672C\u4E0D\u4E3A1000\uFF01";
const std::wstring kUnsupportedDbf = L"\u76EE\u524D\u8F6F\u4EF6\u4E0D\u652F\u6301\u6B64\u6587\u4EF6\u7C7B\u578B\uFF01";
const std::wstring kBadDbf = L"\u6570\u636E\u5E93\u53C2\u6570\u51FA\u9519\uFF01\u8BF7\u68C0\u67E5\u6570\u636E\u5E93"
                             L"\u6587\u4EF6\u7684\u5B8C\u6574\u6027\uFF01";
const std::wstring kUnknownDbf = L"\u6570\u636E\u5E93\u6587\u4EF6\u4E2D\u5B58\u5728\u4E0D\u53EF\u8BC6\u522B\u6570"
                                 L"\u636E\uFF01";
const std::wstring kBadPolygon = L"\u9519\u8BEF:\u6587\u4EF6\u5B58\u50A8\u7684\u56FE\u5F62\u7684\u4FE1\u606F\u4E0D"
                                 L"\u7B26\u5408\u6807\u51C6,\u4E0D\u80FD\u8BFB\u53D6.";

// A valid set made by our writer: three two-point lines (or rings), ids 1..3,
// one integer field "V" of width 5 holding 10, 20, 30.
ShapefileSetBytes ValidSet(int geometryCode = kGeoPolyline) {
    CFeatureClassRegistry reg;
    CFeatureClass* ds = reg.Create(1, geometryCode, "x");
    ds->GetFieldTable()->AddField("V", "V", kFieldInt, 5);
    const int shape = geometryCode == kGeoPolygon ? kShapePolygon : kShapePolyline;
    for (int id = 1; id <= 3; ++id) {
        auto f = std::make_unique<CGeoFeature>(id, shape, ds->GetFieldTable());
        std::unique_ptr<CGeoMultiPart> g;
        if (geometryCode == kGeoPolygon) g = std::make_unique<CGeoPolygon>();
        else g = std::make_unique<CGeoPolyline>();
        g->SetPartCount(1);
        // The ring repeats its first vertex, so it has four points where a line has two. That
        // makes polygon records longer than line records, and the line offsets below do not fit
        // them beyond the first record's start.
        if (geometryCode == kGeoPolygon) g->GetPart(0)->Points() = {{0, 0}, {0, 1.0 * id}, {1, 0}, {0, 0}};
        else g->GetPart(0)->Points() = {{0, 0}, {1.0 * id, 2.0 * id}};
        // The part was filled directly, which leaves the stored total behind; it has to be right
        // before the set is built from this geometry.
        g->RecountPoints();
        f->SetGeometry(std::move(g));
        f->ComputeBox();
        f->GetValue(0)->SetInt(10 * id);
        ds->AddFeature(std::move(f));
    }
    ShapefileSetBytes b;
    BuildShapefileSet(*ds, {0, 0, 3, 6}, {2026, 1, 1}, b);
    return b;
}

// Byte offsets in the line set: every record is 8 + 2*(22 + 2 + 16) = 88 bytes.
constexpr size_t kRec0 = 100, kRecBytes = 88;
// Offsets from the start of a record. The 8 is the record header; the content then holds a 4-byte
// shape type and a 32-byte box, which puts the part count at 36, the point count at 40 and the
// first part start at 44.
constexpr size_t kParts = 8 + 36, kPoints = 8 + 40, kStarts = 8 + 44;

// Writes the low byte first, as the shape fields and the .dbf header need; 999 becomes E7 03 00
// 00. Record numbers and content lengths are big-endian and go through SetBE32At instead. There is
// no bounds check, so four bytes must exist at the offset.
void SetLE(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// ids and values run in step, one entry each per feature. The -1 is unambiguous because the valid
// set holds only positive numbers.
struct Outcome {
    bool dataset = false;
    std::vector<int> ids;
    std::vector<int> values;  // field V per feature, -1 when empty
    std::vector<std::wstring> notices;
};

// The registry lives only as long as this call, so everything a test wants to compare is copied
// into the outcome before returning.
Outcome Read(const ShapefileSetBytes& b) {
    CFeatureClassRegistry reg;
    Outcome o;
    ShapefileInput in;
    in.shp = b.shp.data();
    in.shpSize = b.shp.size();
    in.dbf = b.dbf.data();
    in.dbfSize = b.dbf.size();
    CFeatureClass* ds = ReadShapefileSet(in, reg, "x", [&](const std::wstring& t) { o.notices.push_back(t); },
                                         nullptr);
    o.dataset = ds != nullptr;
    if (!ds) return o;
    for (const auto& [id, f] : ds->Features()) {
        o.ids.push_back(id);
        const CFieldValue* v = f->GetValue(0);
        // The pointer is tested first because a table without fields gives a feature no value 0 at
        // all, as in the torn descriptor case.
        o.values.push_back(v && !v->IsEmpty() ? v->GetInt() : -1);
    }
    return o;
}

}  // namespace

// Two kinds of record damage behave differently. A content length that cannot be right ends the
// reading, since the next record can no longer be found: damage in record 2 leaves only id 1. A
// bad count, part start or shape type inside a record of plausible length skips just that record
// and its row, so ids 2 and 3 still carry 20 and 30. Repeated or zero record numbers do not
// disturb the ids, which still come out as 1, 2, 3.
TEST(GisHostileShapefiles, MainFileDamageIsContained) {
    struct Case {
        const char* what;
        std::function<void(ShapefileSetBytes&)> damage;
        bool dataset;
        std::vector<int> ids, values;
        std::wstring notice;
    } cases[] = {
        {"intact", [](auto&) {}, true, {1, 2, 3}, {10, 20, 30}, L""},
        {"shorter than a header", [](auto& b) { b.shp.resize(99); }, false, {}, {}, kBadFileCode},
        {"wrong file code", [](auto& b) { b.shp[3] ^= 1; }, false, {}, {}, kBadFileCode},
        {"wrong version", [](auto& b) { SetLE(b.shp, 28, 999); }, false, {}, {}, kBadVersion},
        {"unsupported shape type", [](auto& b) { SetLE(b.shp, 32, 31); }, false, {}, {}, L""},
        {"content length beyond the file",
         [](auto& b) { SetBE32At(b.shp, kRec0 + kRecBytes + 4, 0x7FFFFFFF); }, true, {1}, {10}, L""},
        {"content length too small", [](auto& b) { SetBE32At(b.shp, kRec0 + 4, 1); }, true, {}, {}, L""},
        {"torn last record", [](auto& b) { b.shp.resize(b.shp.size() - 5); }, true, {1, 2}, {10, 20}, L""},
        // Records that fail their checks are skipped and their rows consumed.
        {"huge part count", [](auto& b) { SetLE(b.shp, kRec0 + kParts, 0x7FFFFFFF); }, true, {2, 3}, {20, 30}, L""},
        {"huge point count", [](auto& b) { SetLE(b.shp, kRec0 + kPoints, 0x10000000); }, true, {2, 3}, {20, 30},
         L""},
        {"negative point count", [](auto& b) { SetLE(b.shp, kRec0 + kPoints, 0xFFFFFFFF); }, true, {2, 3},
         {20, 30}, L""},
        {"first part start not 0", [](auto& b) { SetLE(b.shp, kRec0 + kStarts, 1); }, true, {2, 3}, {20, 30}, L""},
        {"null shape", [](auto& b) { SetLE(b.shp, kRec0 + 8, 0); }, true, {2, 3}, {20, 30}, L""},
        {"record of another kind", [](auto& b) { SetLE(b.shp, kRec0 + kRecBytes + 8, 8); }, true, {1, 3}, {10, 30},
         L""},
        {"repeated record numbers", [](auto& b) { SetBE32At(b.shp, kRec0 + kRecBytes, 1); }, true, {1, 2, 3},
         {10, 20, 30}, L""},
        {"record number 0", [](auto& b) { SetBE32At(b.shp, kRec0, 0); }, true, {1, 2, 3}, {10, 20, 30}, L""},
    };
    for (auto& c : cases) {
        // A fresh set for each case keeps one case's damage out of the next.
        ShapefileSetBytes b = ValidSet();
        c.damage(b);
        const Outcome o = Read(b);
        EXPECT_EQ(o.dataset, c.dataset) << c.what;
        EXPECT_EQ(o.ids, c.ids) << c.what;
        EXPECT_EQ(o.values, c.values) << c.what;
        // An empty notice demands silence, even where no dataset comes back, as for the
        // unsupported shape type. Otherwise exactly one notice is allowed, so a repeated message
        // fails too.
        if (c.notice.empty()) EXPECT_TRUE(o.notices.empty()) << c.what;
        else EXPECT_EQ(o.notices, std::vector<std::wstring>{c.notice}) << c.what;
    }
}

TEST(GisHostileShapefiles, PolygonFileWithAForeignRecordStopsWithTheMessage) {
    ShapefileSetBytes b = ValidSet(kGeoPolygon);
    EXPECT_EQ(Read(b).ids, (std::vector<int>{1, 2, 3}));
    // Header 8, fixed part 44, one part start 4 and four points of 16 bytes make 120, so the type
    // of record 2 lies at 100 + 120 + 8 = 228. A line file skips a foreign record, but a polygon
    // file gives up the whole dataset, including record 1, which was already readable.
    const size_t polygonRecordBytes = 8 + 44 + 4 + 16 * 4;
    SetLE(b.shp, kRec0 + polygonRecordBytes + 8, 3);  // record 2 claims to be a PolyLine
    const Outcome o = Read(b);
    EXPECT_FALSE(o.dataset);
    EXPECT_EQ(o.notices, std::vector<std::wstring>{kBadPolygon});
}

// The table header is 32 bytes, followed by one 32-byte descriptor and an end byte, so rows start
// at 65. A row is 6 bytes: the deletion flag and a field of width 5. Width 6 therefore needs 7
// bytes and is refused. Cutting 6 bytes loses row 3; cutting 7 also tears row 2, which then reads
// as empty rather than as a shortened number. With record length 4000 the first row still starts
// at 65 and gives 10, while the second would start far past the end.
TEST(GisHostileShapefiles, DbaseDamage) {
    struct Case {
        const char* what;
        std::function<void(ShapefileSetBytes&)> damage;
        bool dataset;
        std::vector<int> values;
        std::wstring notice;
    } cases[] = {
        {"dBASE with memo (0x83)", [](auto& b) { b.dbf[0] = 0x83; }, false, {}, kUnsupportedDbf},
        {"shorter than its header", [](auto& b) { b.dbf.resize(20); }, false, {}, kBadDbf},
        {"negative record count", [](auto& b) { SetLE(b.dbf, 4, 0x80000000); }, false, {}, kBadDbf},
        {"record length 1", [](auto& b) { b.dbf[10] = 1; b.dbf[11] = 0; }, false, {}, kBadDbf},
        {"record length 4001", [](auto& b) { b.dbf[10] = 0xA1; b.dbf[11] = 0x0F; }, false, {}, kBadDbf},
        {"record length 4000: rows past the end are empty", [](auto& b) { b.dbf[10] = 0xA0; b.dbf[11] = 0x0F; },
         true, {10, -1, -1}, L""},
        {"field width 0", [](auto& b) { b.dbf[32 + 16] = 0; }, false, {}, kBadDbf},
        {"widths beyond the record", [](auto& b) { b.dbf[32 + 16] = 6; }, false, {}, kBadDbf},
        {"unknown field type", [](auto& b) { b.dbf[32 + 11] = 'B'; }, false, {}, kUnknownDbf},
        {"last row missing", [](auto& b) { b.dbf.resize(b.dbf.size() - 6); }, true, {10, 20, -1}, L""},
        {"last two rows torn", [](auto& b) { b.dbf.resize(b.dbf.size() - 7); }, true, {10, -1, -1}, L""},
        {"torn descriptor: no fields", [](auto& b) { b.dbf.resize(50); }, true, {-1, -1, -1}, L""},
        {"header length honoured", [](auto& b) {
             // Four filler bytes go between the end of the descriptors and the first row, and the
             // header length rises from 65 to 69. The rows are found only if the reader starts
             // from that length instead of counting descriptors.
             b.dbf.insert(b.dbf.begin() + 65, {'x', 'y', 'z', 'w'});
             b.dbf[8] = 65 + 4;
         }, true, {10, 20, 30}, L""},
    };
    for (auto& c : cases) {
        ShapefileSetBytes b = ValidSet();
        c.damage(b);
        const Outcome o = Read(b);
        EXPECT_EQ(o.dataset, c.dataset) << c.what;
        if (c.dataset) {
            EXPECT_EQ(o.values, c.values) << c.what;
        }
        if (c.notice.empty()) EXPECT_TRUE(o.notices.empty()) << c.what;
        else EXPECT_EQ(o.notices, std::vector<std::wstring>{c.notice}) << c.what;
    }
}

TEST(GisHostileShapefiles, FieldNamesWithoutTerminatorKeepTenBytes) {
    ShapefileSetBytes b = ValidSet();
    // Fills all 11 bytes of the name, A to K, leaving no zero byte. The last byte is the
    // terminator's place, so K is dropped and ten letters remain.
    for (int i = 0; i < 11; ++i) b.dbf[32 + i] = 'A' + i;
    CFeatureClassRegistry reg;
    ShapefileInput in{b.shp.data(), b.shp.size(), b.dbf.data(), b.dbf.size(), nullptr};
    CFeatureClass* ds = ReadShapefileSet(in, reg, "x", nullptr, nullptr);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->GetFieldTable()->GetAt(0)->GetName(), "ABCDEFGHIJ");
}

TEST(GisHostileShapefiles, ProgressRisesToOneHundred) {
    ShapefileSetBytes b = ValidSet();
    CFeatureClassRegistry reg;
    ShapefileInput in{b.shp.data(), b.shp.size(), b.dbf.data(), b.dbf.size(), nullptr};
    std::vector<std::pair<int, int>> seen;
    ReadShapefileSet(in, reg, "x", nullptr, [&](int w, int l) { seen.emplace_back(w, l); });
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), (std::pair{0, 0}));
    EXPECT_EQ(seen.back(), (std::pair{100, 0}));
    // The loop starts at the third report and stops before the last, so the step after the opening
    // 0 and the closing 100 may repeat a value. All reports in between must rise strictly.
    for (size_t i = 2; i + 1 < seen.size(); ++i) EXPECT_GT(seen[i].first, seen[i - 1].first);
}

TEST(GisHostileShapefiles, AnUnreadablePrjIsReportedAndTheDataStillRead) {
    ShapefileSetBytes b = ValidSet();
    const std::wstring prj = L" GEOGCS[\"GCS_WGS_1984\"]";  // a leading blank is not accepted
    CFeatureClassRegistry reg;
    ShapefileInput in{b.shp.data(), b.shp.size(), b.dbf.data(), b.dbf.size(), &prj};
    std::vector<std::wstring> notices;
    CFeatureClass* ds = ReadShapefileSet(in, reg, "x", [&](const std::wstring& t) { notices.push_back(t); }, nullptr);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->GetFeatureCount(), 3);
    // A projection text that cannot be read must leave neither kind of coordinate system set, not
    // a half-filled one.
    EXPECT_FALSE(ds->HasGeographicCS() || ds->HasProjectedCS());
    EXPECT_EQ(notices, std::vector<std::wstring>{L"\u4E0D\u53EF\u8BC6\u522B\u5730\u56FE\u6295\u5F71\uFF01"});
}
