/*
 * Checks the files written from stored features (coordinate lists, DXF, the store's own record
 * file) and the static observation file with its header and point tags. The export tests share a
 * fixture that fills one store with a point, a line, a surface and a feature without epochs, then
 * compare exact text or let ezdxf and GDAL read the result. Those peer tests need python3 with
 * ezdxf and ogrinfo on the machine. The static file tests use no store: they check bytes at fixed
 * offsets first, then how Open, Append and WriteHeader behave in sequence when writing is refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "datastore/CoordListExport.h"
#include "datastore/DxfExport.h"
#include "datastore/StaticDataFile.h"
#include "platform/base/IoFaults.h"
#include "tests/datastore/StoreTestSupport.h"

namespace {
// PutVertex goes to the feature CreateFeature made last, so each feature gets its vertices before
// the next is created. The expected texts list the features in this order.
class Exports : public DeviceRootFixture {
protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        FeatureAttributes p;
        p.name = L"P1";
        p.remark = L"TREE";
        p.form = kFormPoint;
        p.extProperties = {L"a", L"b"};
        store.CreateFeature(p, nullptr);
        // The geodetic height 12.5 and the plane height 10.25 differ on purpose of the checks: a
        // layout that takes the wrong one shows it. The UTC hour set below likewise differs from
        // the one Fix gives.
        SolutionRecord first = Fix(30.5, 117.25, 12.5, 3400000.1234, 500000.5, 10.25);
        first.utcHour = 3;
        first.utcMinute = 5;
        first.utcSecond = 7.25;
        store.CurrentFeature()->PutVertex(first, true);
        store.CurrentFeature()->PutVertex(Fix(1, 1, 1, 1, 1, 1), true);  // only the first epoch counts
        FeatureAttributes l;
        l.name = L"路1";
        l.remark = L"R";
        l.form = kFormLine;
        // One attribute on the line shows which layouts repeat it on vertex lines: the Dat list
        // ends them after the remark, the CSV list does not.
        l.extProperties = {L"a"};
        store.CreateFeature(l, nullptr);
        for (int i = 0; i < 2; ++i) store.CurrentFeature()->PutVertex(Fix(30, 117, 1, 100.0 + i, 200.0 + i, 3.0), true);
        FeatureAttributes s;
        s.name = L"S";
        s.form = kFormSurface;
        store.CreateFeature(s, nullptr);
        // Three corners, with the first not repeated at the end, so the closed outline in the DXF
        // has to come from its flag and not from the vertices.
        for (auto [n, e] : {std::pair{0.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}})
            store.CurrentFeature()->PutVertex(Fix(30, 117, 1, n, e, 0), true);
        FeatureAttributes empty;
        empty.name = L"E";
        store.CreateFeature(empty, nullptr);  // a point without epochs writes nothing
    }
    std::string Text(const std::wstring& path) { return ReadBytes(path); }
    std::string FirstLine(const std::wstring& path) {
        std::string t = ReadBytes(path);
        // Without a line end, find gives npos and adding 2 wraps to 1, so a single character comes
        // back and the comparison fails.
        return t.substr(0, t.find("\r\n") + 2);
    }
    CDataFileStore store;
};
}  // namespace

TEST_F(Exports, CoordinateListLayouts) {
    // Code 1 puts north before east. Coordinates are rounded to three decimals, 3400000.1234 to
    // 3400000.123, and vertices of lines and surfaces get the feature name with _1, _2 and so on.
    ASSERT_EQ(ExportCoordListDat(store, L"\\out.Dat", 1), 1);
    EXPECT_EQ(Text(L"\\out.Dat"),
              "P1,3400000.123,500000.500,10.250,TREE,a,b\r\n" + WideToMb(L"路1") + "_1,100.000,200.000,3.000,R\r\n" +
                  WideToMb(L"路1") + "_2,101.000,201.000,3.000,R\r\n"
                  "S_1,0.000,0.000,0.000,\r\nS_2,0.000,10.000,0.000,\r\nS_3,10.000,10.000,0.000,\r\n");

    // Code 2 puts east before north; the last argument is text written ahead of the first record.
    ASSERT_EQ(ExportCoordListCsv(store, L"\\out.CSV", 2, L"head\r\n"), 1);
    std::string csv = Text(L"\\out.CSV");
    // 49 is the 6 bytes of the heading plus the 43 bytes of the first record, line ends included.
    EXPECT_EQ(csv.substr(0, 49), "head\r\nP1,500000.500,3400000.123,10.250,TREE,a,b\r\n");
    EXPECT_NE(csv.find("_2,201.000,101.000,3.000,R,a\r\n"), std::string::npos);  // vertex lines keep attributes

    // This layout moves the remark from behind the coordinates to directly after the name.
    ASSERT_EQ(ExportCoordListDat2(store, L"\\out.dat", 1), 1);
    EXPECT_EQ(FirstLine(L"\\out.dat"), "P1,TREE,3400000.123,500000.500,10.250,a,b\r\n");

    // Seconds are zero-padded: 03:05:07.25 is 030507.25.
    ASSERT_EQ(ExportCoordListJsb(store, L"\\out.JSB", 4), 1);
    // Longitude comes first, and angles are packed as degrees.minutes: 117.25 degrees is 117
    // degrees 15 minutes, written 117.15, and 30.5 becomes 30.30. The height is the geodetic 12.5.
    EXPECT_EQ(FirstLine(L"\\out.JSB"), "P1@117.150000000000@30.300000000000@12.500@030507.25@a,b,\r\n");

    ASSERT_EQ(ExportCoordListCsv(store, L"\\dms.csv", 6, L""), 1);
    std::string first = FirstLine(L"\\dms.csv");
    // With the name in front that makes 14 columns, hence 13 commas.
    EXPECT_EQ(std::count(first.begin(), first.end(), ','), 13);  // 3 + 3 angle columns, H, x, y, h, code, 2 attributes
}

TEST_F(Exports, FailedExportLeavesNoPartialFile) {
    WriteBytes(L"\\keep.Dat", "previous");
    {
        IoFaultInjector fault;
        // Byte 20 falls inside the first record of the list, which is 43 bytes long, so the write
        // breaks off in mid-line. The injector lives only in this block, and the checks below run
        // without it.
        fault.FailAtByte(20);
        EXPECT_EQ(ExportCoordListDat(store, L"\\keep.Dat", 1), 0);
        EXPECT_EQ(WriteDxfEntities(store, L"\\keep.dxf", 1), 0);
    }
    // A file that was there keeps its old content; one that was not there must not appear.
    EXPECT_EQ(Text(L"\\keep.Dat"), "previous");
    EXPECT_FALSE(Exists(L"\\keep.dxf"));
}

TEST_F(Exports, DxfEntities) {
    ASSERT_EQ(WriteDxfEntities(store, L"\\out.dxf", 2), 1);
    std::string dxf = Text(L"\\out.dxf");
    // The header section names code page 936, which tells readers how to decode Chinese labels
    // such as the line's name.
    EXPECT_EQ(dxf.substr(0, 76),
              "0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$DWGCODEPAGE\r\n3\r\nANSI_936\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n");
    // Code 2 puts the east coordinate in group 10.
    EXPECT_NE(dxf.find("0\r\nPOINT\r\n  8\r\n0\r\n  6\r\nCONTINUOUS\r\n10\r\n500000.500\r\n20\r\n3400000.123\r\n"),
              std::string::npos);
    EXPECT_NE(dxf.find(" 70\r\n     1\r\n"), std::string::npos);  // the surface is closed
    EXPECT_EQ(dxf.substr(dxf.size() - 21), "  0\r\nENDSEC\r\n0\r\nEOF\r\n");

    // A store without features still exports successfully, as a complete DXF whose ENTITIES
    // section is empty.
    CDataFileStore empty;
    ASSERT_EQ(WriteDxfEntities(empty, L"\\empty.dxf", 1), 1);
    EXPECT_EQ(Text(L"\\empty.dxf"),
              "0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$DWGCODEPAGE\r\n3\r\nANSI_936\r\n0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\n"
              "ENTITIES\r\n  0\r\nENDSEC\r\n0\r\nEOF\r\n");
}

TEST_F(Exports, DxfPassesEzdxfAuditAndGdalReadsThePoints) {
    ASSERT_EQ(WriteDxfEntities(store, L"\\peer.dxf", 1), 1);
    // Other programs know nothing of device paths, so they get the resolved host path.
    const std::string path = Host(L"\\peer.dxf");
    int status = 0;
    // An exception in the script, such as an unreadable file, gives a nonzero status. The audit
    // must find nothing to report and nothing to repair.
    std::string audit = RunPeer(
        "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1], encoding='gbk'); a=d.audit(); "
        "print('ERRORS', len(a.errors), 'FIXES', len(a.fixes)); "
        "print('LABELS', '|'.join(e.dxf.text for e in d.modelspace().query('TEXT')))\" " + path,
        &status);
    ASSERT_EQ(status, 0) << audit;
    EXPECT_NE(audit.find("ERRORS 0 FIXES 0"), std::string::npos) << audit;
    // One label per feature, not per vertex, in the order of creation; the Chinese name also
    // proves that the text was written as GBK.
    EXPECT_NE(audit.find("LABELS P1|路1|S"), std::string::npos) << audit;

    std::string gdal = RunPeer("DXF_ENCODING=CP936 ogrinfo -ro -al " + path, &status);
    ASSERT_EQ(status, 0) << gdal;
    // Code 1 puts north in X, so the seven-digit value comes first here, the reverse of the code 2
    // file checked in DxfEntities.
    EXPECT_NE(gdal.find("POINT Z (3400000.123 500000.5 10.25)"), std::string::npos) << gdal;
    EXPECT_NE(gdal.find("LINESTRING Z (100 200 3,101 201 3)"), std::string::npos) << gdal;
}

TEST_F(Exports, GdalReadsRecordFileAndListsAsCsv) {
    ASSERT_EQ(ExportCoordListDat(store, L"\\peer.Dat", 1), 1);
    int status = 0;
    // The CSV: prefix picks the driver whatever the file's extension, and HEADERS=NO makes the
    // first line data, with columns named field_1 onwards.
    std::string dat = RunPeer("ogrinfo -ro -al -oo HEADERS=NO CSV:" + Host(L"\\peer.Dat"), &status);
    ASSERT_EQ(status, 0) << dat;
    EXPECT_NE(dat.find("field_2 (String) = 3400000.123"), std::string::npos) << dat;
    EXPECT_NE(dat.find("field_5 (String) = TREE"), std::string::npos) << dat;
    EXPECT_NE(dat.find("field_7 (String) = b"), std::string::npos) << dat;

    RecordPar single;
    store.SetFilePath(L"\\peer.sog");
    store.SetBackupPath(L"\\peer.bak");
    ASSERT_TRUE(store.Save());
    std::string sog = RunPeer("ogrinfo -ro -al -oo HEADERS=NO CSV:" + Host(L"\\peer.sog"), &status);
    ASSERT_EQ(status, 0) << sog;
    EXPECT_NE(sog.find("field_2 (String) = [POINT]"), std::string::npos) << sog;
    // The record file keeps latitude in decimal degrees, not in the packed form of the JSB list.
    EXPECT_NE(sog.find("field_5 (String) = 30.5000000000"), std::string::npos) << sog;
    // This is the local time, 9 hours and not the UTC 3, and its seconds are not zero-padded.
    EXPECT_NE(sog.find("field_18 (String) = 2026-12-12 09:05:7.25"), std::string::npos) << sog;
    EXPECT_NE(sog.find("field_20 (String) = 525925"), std::string::npos) << sog;
}

TEST(StaticDataFile, HeaderAndPointTagBytes) {
    StaticHeaderInfo info;
    info.serial = L"ABCD1234567890X";  // 15 characters: the last 11 are written
    info.latitude = 30.0;
    info.longitude = 120.0;
    info.height = 12.5;
    info.antennaHeight = 1.8;
    info.year = 2026;
    info.month = 12;
    info.day = 12;
    info.hour = 8;
    info.minute = 7;
    info.seconds = 7.4;
    std::vector<uint8_t> h = CStaticDataFile::BuildHeader(info);
    ASSERT_EQ(h.size(), 512u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 50), "QLM-GPS COLLECTED DATA\nS/N:1234567890XCRS\nVer 85.0");
    // The OR is zero only when all three bytes are.
    EXPECT_EQ(h[50] | h[51] | h[52], 0);
    EXPECT_EQ(h[58], 12);
    EXPECT_EQ(h[59], 12);
    // Two-byte values are stored low byte first: 2026 is 0xEA, 0x07.
    EXPECT_EQ(h[60] | (h[61] << 8), 2026);
    double lat;
    // Offset 80 of a byte vector need not be aligned for a double, so the value is copied out
    // rather than read through a cast pointer.
    std::memcpy(&lat, &h[80], 8);
    // Latitude is stored in radians. The comparison is exact, so the factor must be this very
    // constant; pi / 180 in full double precision differs from it in the last digits.
    EXPECT_EQ(lat, 30.0 * 0.01745329251994278);
    // The antenna height is in millimetres: 1.8 m gives 1800.
    EXPECT_EQ(h[105] | (h[106] << 8), 1800);
    // Unpadded seconds leave the time one character short of its eight bytes, and a NUL fills the
    // rest. The explicit length keeps that NUL in the expected string.
    EXPECT_EQ(std::string(h.begin() + 107, h.begin() + 115), std::string("08:07:7\0", 8));
    EXPECT_EQ(h[123], 0x11);

    info.seconds = 59.6;  // never an impossible ":60"
    h = CStaticDataFile::BuildHeader(info);
    EXPECT_EQ(std::string(h.begin() + 107, h.begin() + 115), "08:07:59");
    // Minus 500 millimetres wrapped into 16 bits would read as 65036.
    info.antennaHeight = -0.5;
    h = CStaticDataFile::BuildHeader(info);
    EXPECT_EQ(h[105] | (h[106] << 8), 0);  // clamped, not wrapped

    // Of the 20 letters the tag holds the first 16, A to P.
    std::vector<uint8_t> tag = CStaticDataFile::BuildPointTag(L"ABCDEFGHIJKLMNOPQRST", 1.8, 10);
    ASSERT_EQ(tag.size(), 42u);
    EXPECT_EQ(std::string(tag.begin(), tag.begin() + 4), "$BIN");
    EXPECT_EQ(tag[4], 100);
    EXPECT_EQ(tag[6], 30);
    EXPECT_EQ(tag[8] | (tag[9] << 8), 1800);
    EXPECT_EQ(std::string(tag.begin() + 10, tag.begin() + 26), "ABCDEFGHIJKLMNOP");
    // The checksum is the plain sum of bytes 8 to 37, which are 30 bytes, the number held in byte
    // 6. With 8 bytes before them, 2 of checksum and the CR LF, the tag is 42 bytes long.
    unsigned sum = 0;
    for (int i = 8; i < 38; ++i) sum += tag[i];
    EXPECT_EQ(tag[38] | (tag[39] << 8), sum & 0xFFFF);
    EXPECT_EQ(tag[40], '\r');
    EXPECT_EQ(tag[41], '\n');
}

TEST_F(DeviceRootFixture, StaticFileNeverCreatedByAppend) {
    CStaticDataFile file;
    const std::wstring path = L"\\Application Data\\Job.vrn";
    file.Open(path);
    EXPECT_FALSE(file.HasHeader());
    // Append refuses while the file does not exist; WriteHeader is what creates it, and the tag
    // then follows the 512 header bytes.
    EXPECT_EQ(file.Append("x", 1), 0);
    EXPECT_FALSE(Exists(path));
    StaticHeaderInfo info;
    ASSERT_EQ(file.WriteHeader(info), 1);
    ASSERT_EQ(file.AppendPointTag(L"P", 1.0, 5), 1);
    EXPECT_EQ(ReadBytes(path).size(), 512u + 42u);
    CStaticDataFile reopened;
    reopened.Open(path);
    EXPECT_TRUE(reopened.HasHeader());
    // One byte less than a header. Opening again on the same object must also drop the earlier
    // finding that there was one.
    WriteBytes(path, std::string(511, 'x'));
    reopened.Open(path);
    EXPECT_FALSE(reopened.HasHeader());
}

// The header goes before whatever the file holds, in one safe rewrite: a point
// tag that came first (the record dialog sees the first fix before the frame
// writes the header) and observations kept while a read-only folder refused the
// header stay behind it; a header already there is never replaced; a refused or
// failed write says why and leaves the file as it was.
TEST_F(DeviceRootFixture, StaticHeaderKeepsWhatTheFileHolds) {
    const std::wstring path = L"\\Data\\Job.vrn";
    StaticHeaderInfo info;
    info.serial = L"12345678901";
    info.latitude = 30.5;
    const std::vector<uint8_t> headerBytes = CStaticDataFile::BuildHeader(info);
    const std::string header(headerBytes.begin(), headerBytes.end());
    const std::vector<uint8_t> tagBytes = CStaticDataFile::BuildPointTag(L"2448_200000", 1.5, 10);
    const std::string tag(tagBytes.begin(), tagBytes.end());
    const std::string observations(600, 'o');
    StaticHeaderInfo other = info;
    other.serial = L"99999999999";
    const std::vector<uint8_t> otherBytes = CStaticDataFile::BuildHeader(other);
    // A different serial number makes it visible if this header were replaced by the one from
    // info.
    const std::string theirs = std::string(otherBytes.begin(), otherBytes.end()) + observations;
    // Declared outside the cases because the fault must stay active after refuse returns, until
    // the loop resets it.
    std::unique_ptr<IoFaultInjector> faults;
    const struct {
        // refuse runs after Open and just before WriteHeader; after is the content once that first
        // attempt is over. written means that WriteHeader reports success, which includes finding
        // a header already there and leaving it alone.
        const char* what;
        std::string before;  // the file when the header is due
        std::function<void()> refuse;
        bool written;
        std::string after;
    } cases[] = {
        {"empty file", "", [] {}, true, header},
        {"a point tag first", tag, [] {}, true, header + tag},
        {"observations kept without a header", observations, [] {}, true, header + observations},
        {"a header another program put there", theirs, [] {}, true, theirs},
        {"read-only file", tag, [&] { SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY); }, false, tag},
        {"read-only folder", tag, [&] { SetFileAttributesW(L"\\Data", FILE_ATTRIBUTE_READONLY); }, false, tag},
        {"card full half-way through the header", tag,
         [&] {
             // Byte 300 lies within the 512-byte header, so the rewrite fails before it reaches
             // the old content.
             faults = std::make_unique<IoFaultInjector>();
             faults->FailAtByte(300);
         },
         false, tag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.before);
        CStaticDataFile file;
        file.Open(path);
        // The 600 bytes of observations are longer than a header and still do not count as one:
        // length alone does not decide.
        EXPECT_EQ(file.HasHeader(), c.before == theirs);
        c.refuse();
        EXPECT_EQ(file.WriteHeader(info), c.written ? 1 : 0);
        // Whatever refused the write is lifted here for every case, so that the file can be read
        // back, the retry below can succeed and the next case can write its starting content.
        faults.reset();
        SetFileAttributesW(L"\\Data", FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(ReadBytes(path), c.after);
        EXPECT_EQ(file.HasHeader(), c.written);
        if (!c.written) {
            EXPECT_NE(file.LastError().find(L"Job.vrn"), std::wstring::npos);
            // The next fix tries again, and then the header comes first.
            ASSERT_EQ(file.Append(observations.data(), observations.size()), 1);
            CStaticDataFile reopened;
            reopened.Open(path);
            EXPECT_FALSE(reopened.HasHeader()) << "observations without a header are no header";
            EXPECT_EQ(file.WriteHeader(info), 1);
            EXPECT_EQ(ReadBytes(path), header + c.after + observations);
        }
    }
}

// The header tells the time and place of the first fix the file holds. While a
// refused header is tried again with every later fix, the observations that
// went in meanwhile began at the first one: the header written at last is the
// one that fix made, not the fix that found the folder writable again. Another
// file opened starts afresh.
TEST_F(DeviceRootFixture, StaticHeaderWrittenLateTellsTheFirstFix) {
    const std::wstring path = L"\\Data\\Late.vrn";
    StaticHeaderInfo first;
    first.serial = L"12345678901";
    first.latitude = 30.5;
    first.longitude = 114.25;
    first.year = 2026, first.month = 12, first.day = 14, first.hour = 10, first.minute = 0, first.seconds = 3;
    StaticHeaderInfo later = first;
    later.latitude = 30.6;
    later.hour = 11, later.minute = 7, later.seconds = 41;
    const std::vector<uint8_t> firstBytes = CStaticDataFile::BuildHeader(first);
    const std::vector<uint8_t> laterBytes = CStaticDataFile::BuildHeader(later);
    const std::string observations(600, 'o');

    // The empty file must exist before the folder becomes read-only, since Append will not create
    // it later.
    WriteBytes(path, "");
    CStaticDataFile file;
    file.Open(path);
    SetFileAttributesW(L"\\Data", FILE_ATTRIBUTE_READONLY);
    // The refused header is remembered by the object; the later call below succeeds but writes
    // this one.
    EXPECT_EQ(file.WriteHeader(first), 0);
    SetFileAttributesW(L"\\Data", FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(file.Append(observations.data(), observations.size()), 1);
    EXPECT_EQ(file.WriteHeader(later), 1);
    EXPECT_EQ(ReadBytes(path), std::string(firstBytes.begin(), firstBytes.end()) + observations);

    const std::wstring next = L"\\Data\\Next.vrn";
    WriteBytes(next, "");
    SetFileAttributesW(L"\\Data", FILE_ATTRIBUTE_READONLY);
    // A refusal on another path leaves a header waiting again. Opening the next file must discard
    // it, so that file gets the header passed to its own WriteHeader call.
    file.Open(path + L"x");
    EXPECT_EQ(file.WriteHeader(first), 0);
    SetFileAttributesW(L"\\Data", FILE_ATTRIBUTE_NORMAL);
    file.Open(next);
    EXPECT_EQ(file.WriteHeader(later), 1);
    EXPECT_EQ(ReadBytes(next), std::string(laterBytes.begin(), laterBytes.end()));
}
