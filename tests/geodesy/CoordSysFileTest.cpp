// Coordinate-system files: byte-exact writing, reading by key, and the
// edge cases of absent groups and append mode.
#include <gtest/gtest.h>

#include "geodesy/CoordSysFile.h"
#include "platform/base/DeviceFs.h"
#include "tests/geodesy/TempDevice.h"

namespace {

class CoordSysFileTest : public testing::Test {
protected:
    // AppendModeNeedsAnExistingFile depends on this running before each test: \missing.log must
    // not be there when it starts.
    void SetUp() override { UseFreshDeviceRoot(); }
};

// The record that full.par holds as text. One test writes it and compares bytes with full.par,
// another reads full.par and compares with it, so a value changed here must be changed in the test
// data too. Fields not set here keep the values of DefaultCoordSysParams.
CoordSysParams FullFixtureValues() {
    CoordSysParams p = DefaultCoordSysParams();
    p.CorSysName = L"武汉城建";
    p.szDatum = L"Xian-80";
    p.szdDa = 6378140.0;
    p.szdDf = 298.257;
    p.nTouYin = 2;
    p.szdCenter = 114.5;
    p.szlTx = -3000000.125;
    p.szlTy = 38500000;
    p.szdTk = 0.99995;
    p.szdTlon = 114;
    p.szdTHigh = 35.5;
    p.szdProjectLat = 30.25;
    p.nSevenPar = 1;
    // This value and szdWx below use all ten decimals the file carries, so a writer or reader that
    // loses the last digit is noticed.
    p.szddx = -12.3456789012;
    p.szddy = 115.2;
    p.szddz = 45.3;
    p.szdWx = 0.0000012345;
    p.szdWy = -0.0000025;
    p.szdWz = 0.0000031;
    p.szddK = 0.0000042;
    p.nDifang = 1;
    p.szdCx1 = 12.3;
    p.szdCy1 = -7.8;
    p.szdCa1 = 0.0002;
    p.szdCk1 = 1.000015;
    p.PlaneOrgx = 3300000;
    p.PlaneOrgy = 500000;
    p.VerParUsed = 1;
    p.VerParVerMode = 2;
    p.VerParVerAdd = 1.25;
    p.VerParVerEastSlope = -0.000012;
    p.VerParVerNorthSlope = 0.000034;
    p.VerParVerOrgx = 3310000;
    p.VerParVerOrgy = 510000;
    p.nNiheMode = 1;
    p.szdNiheA0 = 12.5;
    p.szdNiheA1 = 0.00021;
    p.szdNiheA2 = -0.00033;
    p.szdNiheA3 = 0.000000004;
    p.szdNiheA4 = -0.000000002;
    p.szdNiheA5 = 0.000000006;
    p.szdNiheX0 = 3301000.5;
    p.szdNiheY0 = 501500.25;
    p.UseNum = 1;
    p.szdCorrectX = 0.012;
    p.szdCorrectY = -0.034;
    p.szdCorrectH = 0.056;
    return p;
}

// Compares two records by writing both and comparing the bytes, so a difference below the tenth
// decimal, such as 1e-12 against 0, does not count. A failed ASSERT leaves only this helper; the
// calling test goes on.
void ExpectSameRecord(const CoordSysParams& a, const CoordSysParams& b) {
    CCoordSysFile fa, fb;
    fa.Params() = a;
    fb.Params() = b;
    ASSERT_EQ(fa.Write(L"\\cmp_a.par", 1), 1);
    ASSERT_EQ(fb.Write(L"\\cmp_b.par", 1), 1);
    EXPECT_EQ(DeviceFileBytes(L"\\cmp_a.par"), DeviceFileBytes(L"\\cmp_b.par"));
}

TEST_F(CoordSysFileTest, WritesTheFixturesByteForByte) {
    CCoordSysFile file;
    ASSERT_EQ(file.Write(L"\\default.par", 1), 1);
    EXPECT_EQ(DeviceFileBytes(L"\\default.par"), TestDataBytes("default.par"));

    // The object that has just written the defaults is used again, so the second file must depend
    // on the current record alone.
    file.Params() = FullFixtureValues();
    ASSERT_EQ(file.Write(L"\\full.par", 1), 1);
    EXPECT_EQ(DeviceFileBytes(L"\\full.par"), TestDataBytes("full.par"));
}

TEST_F(CoordSysFileTest, ReadsEveryKeyAndRoundTripsTheTenDecimals) {
    PutDeviceFile(L"\\in.par", TestDataBytes("full.par"));
    CCoordSysFile file;
    ASSERT_EQ(file.Read(L"\\in.par"), 1);
    const CoordSysParams& p = file.Params();
    EXPECT_EQ(p.CorSysName, L"武汉城建");
    EXPECT_EQ(p.nTouYin, 2);
    EXPECT_EQ(p.VerParVerMode, 2);
    // The two slopes differ in size and sign, so a reader that mixed up their keys would fail
    // here. These checks are exact: the text must parse to the same double as the literal, which
    // the comparison through written text could not show.
    EXPECT_EQ(p.VerParVerNorthSlope, 0.000034);
    EXPECT_EQ(p.VerParVerEastSlope, -0.000012);
    EXPECT_EQ(p.szdWx, 0.0000012345);
    EXPECT_EQ(p.szdNiheA3, 0.000000004);
    ExpectSameRecord(p, FullFixtureValues());
    ASSERT_EQ(file.Write(L"\\out.par", 1), 1);
    EXPECT_EQ(DeviceFileBytes(L"\\out.par"), TestDataBytes("full.par"));
}

TEST_F(CoordSysFileTest, DefaultsReadOverOtherValuesGiveTheDefaults) {
    PutDeviceFile(L"\\d.par", TestDataBytes("default.par"));
    CCoordSysFile file;
    // Starts from values that differ from the defaults, so a key the reader skipped would leave
    // its old value behind and show in the comparison.
    file.Params() = FullFixtureValues();
    ASSERT_EQ(file.Read(L"\\d.par"), 1);
    ExpectSameRecord(file.Params(), DefaultCoordSysParams());
}

// A file that does not hold a whole system is refused, and the record kept: the
// engine would otherwise compute with the defaults of whatever is missing.
TEST_F(CoordSysFileTest, DamagedFilesAreRefusedAndTheRecordKept) {
    const std::string good = TestDataBytes("default.par");
    // Each from text must occur in default.par exactly as spelled, ten decimals included. If it
    // did not, find would give npos and replace would throw std::out_of_range.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    std::string utf16;
    // Puts a zero byte after each byte, which is how little-endian UTF-16 stores ASCII text; no
    // byte order mark is added.
    for (char c : good) utf16 += std::string{c, '\0'};
    // Some rows would pass a lenient reader. The cut, ten characters from the start of its key,
    // leaves "[szdDf]298", which is still a number; a parser that stops at the letter O would take
    // 63782 as the axis; and 1e999 overflows a double. The garbage row states its length of 16
    // because the literal contains zero bytes.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"cut inside a line", good.substr(0, good.find("[szdDf]") + 10)},
        {"without its last group", good.substr(0, good.find("[Adjust Par]"))},
        {"UTF-16", utf16},
        {"a letter in a number", replaced("[szdDa]6378245.0000000000", "[szdDa]63782O5.0000000000")},
        {"a number that is not finite", replaced("[szdTk]1.0000000000", "[szdTk]1e999")},
        {"a flattening of 0", replaced("[szdDf]298.3000000000", "[szdDf]0")},
        {"a scale of 0", replaced("[szdTk]1.0000000000", "[szdTk]0.0")},
        // Finite, but what no real system has: each would put every position at NaN or far away.
        {"a central meridian of 1e308", replaced("[szdCenter]0.0000000000", "[szdCenter]1e308")},
        {"a false northing of 1e308", replaced("[szlTx]0.0000000000", "[szlTx]1e308")},
        {"a seven-parameter shift of 1e308", replaced("[szddx]0.0000000000", "[szddx]1e308")},
        {"a scale difference of 1", replaced("[szddK]0.0000000000", "[szddK]1")},
        {"a slope of 2", replaced("[VerParVerNorthSlope]0.0000000000", "[VerParVerNorthSlope]2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutDeviceFile(L"\\bad.par", c.bytes);
        CCoordSysFile file;
        // Filled with values unlike those in the damaged files, so a reader that stored some keys
        // before it refused would be caught by the comparison below.
        file.Params() = FullFixtureValues();
        EXPECT_EQ(file.Read(L"\\bad.par"), 0);
        EXPECT_FALSE(file.LastError().empty());
        ExpectSameRecord(file.Params(), FullFixtureValues());
        // The same bytes must also be refused when they are passed directly, without a file.
        EXPECT_FALSE(file.ReadBytes(c.bytes));
    }
    // Blanks around a value, an exponent, a negative zero and a denormal are values in range.
    std::string odd = replaced("[szdCenter]0.0000000000", "[szdCenter] 1.17e2 ");
    // 19 is the length of the text being replaced: 7 characters of key and 12 of number.
    odd.replace(odd.find("[szddy]0.0000000000"), 19, "[szddy]-0");
    // 4.9e-324 rounds to the smallest positive double. Some conversion functions report a range
    // error for such values, and the reader must not take that for a number out of range.
    odd.replace(odd.find("[szddz]0.0000000000"), 19, "[szddz]4.9e-324");
    PutDeviceFile(L"\\odd.par", odd);
    CCoordSysFile file;
    ASSERT_EQ(file.Read(L"\\odd.par"), 1);
    EXPECT_EQ(file.Params().szdCenter, 117);
}

TEST_F(CoordSysFileTest, TinyRotationsAreWrittenAsZero) {
    CCoordSysFile file;
    file.Params().szdWz = 1e-12;
    ASSERT_EQ(file.Write(L"\\tiny.par", 1), 1);
    EXPECT_NE(DeviceFileBytes(L"\\tiny.par").find("[szdWz]0.0000000000\r\n"), std::string::npos);
    // Any value but 0 will do: it proves that the 0 checked below came from the file.
    file.Params().szdWz = 5;
    ASSERT_EQ(file.Read(L"\\tiny.par"), 1);
    EXPECT_EQ(file.Params().szdWz, 0);
}

TEST_F(CoordSysFileTest, AppendModeNeedsAnExistingFile) {
    CCoordSysFile file;
    // Mode 0 appends and mode 1 writes a file of its own. Appending must fail without creating the
    // file, which the attribute check confirms.
    EXPECT_EQ(file.Write(L"\\missing.log", 0), 0);
    EXPECT_EQ(GetFileAttributesW(L"\\missing.log"), INVALID_FILE_ATTRIBUTES);

    PutDeviceFile(L"\\project.log", "[2026-01-02 03:04:05]:Set Convert Coordinate System Parameter:\r\n");
    ASSERT_EQ(file.Write(L"\\project.log", 0), 1);
    // The earlier log line stays untouched and the record follows it directly. The object still
    // holds its initial values, so the added part equals default.par.
    EXPECT_EQ(DeviceFileBytes(L"\\project.log"),
              "[2026-01-02 03:04:05]:Set Convert Coordinate System Parameter:\r\n" + TestDataBytes("default.par"));
}

TEST_F(CoordSysFileTest, UnreadableFilesLeaveTheRecord) {
    CCoordSysFile file;
    file.Params() = FullFixtureValues();
    // An empty path and a folder that does not exist follow the same rule as a damaged file:
    // return 0 and leave the record alone.
    EXPECT_EQ(file.Read(L""), 0);
    EXPECT_EQ(file.Read(L"\\nowhere\\x.par"), 0);
    ExpectSameRecord(file.Params(), FullFixtureValues());
}

TEST_F(CoordSysFileTest, CurrentFileLivesInTheProgramFolder) {
    CCoordSysFile file;
    // The expected file name has exactly this spelling, so a change to it in either place breaks
    // the test.
    EXPECT_EQ(file.CurrentPath(), ProgramFolder() + L"\\PublicCordinateSystem");
    file.Params().CorSysName = L"Site A";
    ASSERT_EQ(file.WriteCurrent(), 1);
    // A second object does the reading, so the name can only have come through the file.
    CCoordSysFile other;
    ASSERT_EQ(other.ReadCurrent(), 1);
    EXPECT_EQ(other.Copy().CorSysName, L"Site A");
}

}  // namespace
