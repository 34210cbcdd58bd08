// The control-point library file: its line format, reading whatever the
// line ends, and the faults of cutting and converting fixed-size pieces.
#include <gtest/gtest.h>

#include "geodesy/ControlLib.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Text.h"
#include "tests/geodesy/TempDevice.h"

namespace {

// Every test starts with a device root of its own, so a file written by one test cannot be loaded
// by another. Paths such as \lib.cot are taken inside that root.
class ControlLibFileTest : public testing::Test {
protected:
    void SetUp() override { UseFreshDeviceRoot(); }
};

// A complete pair with both uses switched on. Its residuals have four decimals, so writing must
// round them to three: 0.0123 becomes 0.012 and -0.0456 becomes -0.046.
ControlPointPair EdgeCasePair() {
    ControlPointPair p;
    p.KnownName = L"P1";
    p.KnownNorth = L"3000.5";
    p.KnownEast = L"500.25";
    p.KnownHeight = L"10";
    p.MeasuredLatitude = L"30.1530";
    p.MeasuredLongitude = L"114.3015";
    p.MeasuredHeight = L"20.5";
    p.HorizontalResidual = 0.0123;
    p.VerticalResidual = -0.0456;
    p.UseMode = 3;
    p.MeasuredName = L"G1";
    return p;
}

TEST_F(ControlLibFileTest, LineFormat) {
    // Twelve fields, each followed by a comma, which leaves an empty thirteenth before the line
    // end. The reader relies on it to take up a stray CR.
    EXPECT_EQ(CControlLib::PairLine(EdgeCasePair()), L"P1,3000.5,500.25,10,30.1530,114.3015,20.5,0.012,-0.046,Y,Y,G1,\r\n");
    CControlLib empty;
    // Even an empty library writes its correction point, as a line whose first field starts with
    // the tag.
    EXPECT_EQ(empty.FileBytes(), "[CORRECT],,,,,,,0.000,0.000,N,N,,\r\n");

    // Mode 1 sets the first flag, 2 the second and 3 both. Mode 7 gives N,N, so the modes are
    // compared as whole values; a test of single bits would give Y,Y.
    struct {
        int mode;
        const wchar_t* flags;
    } uses[] = {{3, L",Y,Y,"}, {1, L",Y,N,"}, {2, L",N,Y,"}, {0, L",N,N,"}, {7, L",N,N,"}};
    for (auto& u : uses) {
        ControlPointPair p = EdgeCasePair();
        p.UseMode = u.mode;
        EXPECT_NE(CControlLib::PairLine(p).find(u.flags), std::wstring::npos) << u.mode;
    }
}

TEST_F(ControlLibFileTest, FixtureLoadsAndWritesBackIdentically) {
    PutDeviceFile(L"\\lib.cot", TestDataBytes("library.cot"));
    CControlLib lib;
    // The two blanks after the name are part of the test: the path is trimmed before the file is
    // opened.
    ASSERT_EQ(lib.Load(L"\\lib.cot  "), 1);
    // The tagged line is not counted here; it goes to m_correctPoint.
    ASSERT_EQ(lib.m_pairs.size(), 4u);
    EXPECT_EQ(lib.m_pairs[1].KnownName, L"控制点二");
    EXPECT_EQ(lib.m_pairs[1].MeasuredName, L"测站2");
    EXPECT_EQ(lib.m_pairs[1].UseMode, 1);
    EXPECT_EQ(lib.m_pairs[2].UseMode, 2);
    EXPECT_EQ(lib.m_pairs[2].HorizontalResidual, 1.25);
    EXPECT_EQ(lib.m_pairs[3].UseMode, 0);
    EXPECT_EQ(lib.m_correctPoint.KnownName, L"C1");
    EXPECT_EQ(lib.m_correctPoint.UseMode, 3);
    // The CR of a CR LF line falls into the empty last field, never into a name.
    EXPECT_EQ(lib.m_pairs[0].MeasuredName, L"G1");

    // Mode 1 replaces the file. Comparing bytes also covers the encoding of the Chinese names, the
    // rounding of the residuals and the line ends.
    ASSERT_EQ(lib.WriteFile(L"\\again.cot", 1), 1);
    EXPECT_EQ(DeviceFileBytes(L"\\again.cot"), TestDataBytes("library.cot"));

    // Loading again without clearing appends.
    ASSERT_EQ(lib.Load(L"\\lib.cot"), 1);
    EXPECT_EQ(lib.m_pairs.size(), 8u);
}

TEST_F(ControlLibFileTest, AnyLineEndReadsTheSamePairs) {
    const std::string lines[] = {"A,1,2,3,30.1,114.2,5,0,0,Y,Y,GA,", "B,4,5,6,30.2,114.3,6,0,0,y,Y,GB,",
                                 "C,7,8,9,30.3,114.4,7,0,0,N,N,GC,"};
    for (const char* end : {"\n", "\r\n", "\r"}) {
        // PrintToString escapes control characters, so a failure shows which line end was in use.
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        std::string bytes;
        for (auto& l : lines) bytes += l + end;
        bytes += "D,1,1,1,1,1,1,0,0,Y,Y,GD,";   // no line end: not read
        PutDeviceFile(L"\\ends.cot", bytes);
        CControlLib lib;
        // An unfinished last line is left out without making the load fail.
        ASSERT_EQ(lib.Load(L"\\ends.cot"), 1);
        ASSERT_EQ(lib.m_pairs.size(), 3u);
        EXPECT_EQ(lib.m_pairs[0].UseMode, 3);
        EXPECT_EQ(lib.m_pairs[1].UseMode, 2);   // lower-case y is no
        EXPECT_EQ(lib.m_pairs[2].KnownEast, L"8");
        EXPECT_EQ(lib.m_pairs[2].MeasuredName, L"GC");
    }
}

TEST_F(ControlLibFileTest, ShortAndCorrectionLines) {
    PutDeviceFile(L"\\short.cot",
                  "X,1,2,3,4,5,6,0,0,Y,Y\r\n"        // eleven fields: dropped
                  "abc\r\n"                          // too short to look at
                  "[CORRECT]\r\n"                    // empty correction point
                  "Q,1,2,3,4,5,6,0,0,Y,N,GQ,\r\n");
    CControlLib lib;
    // Old values are put in first, so that the bare tag line can be seen to clear them.
    lib.m_correctPoint.KnownName = L"old";
    lib.m_correctPoint.UseMode = 3;
    ASSERT_EQ(lib.Load(L"\\short.cot"), 1);
    // Of the four lines only Q gives a pair: one is a field short, one is too short, and one
    // belongs to the correction point.
    ASSERT_EQ(lib.m_pairs.size(), 1u);
    EXPECT_EQ(lib.m_pairs[0].KnownName, L"Q");
    EXPECT_EQ(lib.m_correctPoint.KnownName, L"");
    EXPECT_EQ(lib.m_correctPoint.UseMode, 0);

    ControlPointPair partial;
    // A short line returns 0 but still fills the fields it has, here name, north and east. A
    // caller must check the result before using the pair.
    EXPECT_EQ(CControlLib::ParseLine(L"N1,10,20", partial), 0);
    EXPECT_EQ(partial.KnownEast, L"20");
    EXPECT_EQ(partial.KnownHeight, L"");

    EXPECT_EQ(lib.Load(L"   "), 0);
    EXPECT_EQ(lib.Load(L"\\missing.cot"), 0);
    // Neither failed load touched the pairs already held.
    EXPECT_EQ(lib.m_pairs.size(), 1u);
}

TEST_F(ControlLibFileTest, ChineseNameAcrossTheOldBlockBoundaryStaysWhole) {
    // The old reader converted 100,000-byte blocks one at a time; put the
    // lead byte of a GBK character at the 100,000th byte.
    std::string bytes;
    // The line has 33 bytes. The loop stops after 3029 of them, at 99,957 bytes, because one more
    // would reach 99,990.
    const std::string filler = "F,1,2,3,30.1,114.2,5,0,0,Y,Y,G,\r\n";
    while (bytes.size() + filler.size() < 99990) bytes += filler;
    std::string name = WideToMb(L"测");
    // Fills up to 99,999 bytes, with 42 letters here, so that the next byte written is the
    // 100,000th. These letters become the start of the last pair's name.
    std::string prefix(99999 - bytes.size(), 'n');
    bytes += prefix + name + ",1,2,3,30.1,114.2,5,0,0,Y,Y,G,\r\n";
    // Checks the setup itself: if the filler changed so that the character no longer began at this
    // offset, the test would prove nothing.
    ASSERT_EQ(static_cast<unsigned char>(bytes[99999]), static_cast<unsigned char>(name[0]));
    PutDeviceFile(L"\\big.cot", bytes);
    CControlLib lib;
    ASSERT_EQ(lib.Load(L"\\big.cot"), 1);
    ASSERT_FALSE(lib.m_pairs.empty());
    EXPECT_EQ(lib.m_pairs.back().KnownName, MbToWide(prefix) + L"测");
}

TEST_F(ControlLibFileTest, SeparatorsAndLongLinesCannotShiftFields) {
    CControlLib lib;
    ControlPointPair p = EdgeCasePair();
    // A comma would start a new field and a line end a new line. Each such character is written as
    // one blank, so ", " and CR LF both come back as two blanks.
    p.KnownName = L"North, gate\r\nside";
    p.MeasuredName = std::wstring(1500, L'名');   // 3000 bytes in GBK
    lib.AddPoint(p);
    lib.AddPoint(EdgeCasePair());
    ASSERT_EQ(lib.WriteFile(L"\\long.cot", 1), 1);
    CControlLib back;
    ASSERT_EQ(back.Load(L"\\long.cot"), 1);
    ASSERT_EQ(back.m_pairs.size(), 2u);
    EXPECT_EQ(back.m_pairs[0].KnownName, L"North  gate  side");
    EXPECT_EQ(back.m_pairs[0].MeasuredName, p.MeasuredName);
    // The pair after the long line must start at its own first field, with nothing left over from
    // the line before.
    EXPECT_EQ(back.m_pairs[1].KnownName, L"P1");
}

TEST_F(ControlLibFileTest, AppendAndReplaceModes) {
    CControlLib lib;
    lib.AddPoint(EdgeCasePair());
    PutDeviceFile(L"\\ops.log", "[2026-01-01 00:00:00]:Control Coordinate Library Calculate:\r\n");
    // Mode 0 appends, so the log's heading stays in front of the library's lines; mode 1 further
    // down replaces both.
    ASSERT_EQ(lib.WriteFile(L"\\ops.log", 0), 1);
    EXPECT_EQ(DeviceFileBytes(L"\\ops.log"),
              "[2026-01-01 00:00:00]:Control Coordinate Library Calculate:\r\n" + lib.FileBytes());
    ASSERT_EQ(lib.WriteFile(L"\\fresh.log", 0), 1);   // a missing file is created
    EXPECT_EQ(DeviceFileBytes(L"\\fresh.log"), lib.FileBytes());
    ASSERT_EQ(lib.WriteFile(L"\\ops.log", 1), 1);
    EXPECT_EQ(DeviceFileBytes(L"\\ops.log"), lib.FileBytes());

    // Created only now, for the one write that should show a box. The answer has to be queued
    // before the call that asks.
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(lib.WriteFile(L"\\no such folder\\x.cot", 1), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
}

TEST_F(ControlLibFileTest, ClearKeepsThePathAndEmptiesTheRest) {
    CControlLib lib;
    lib.m_path = L"\\p.cot";
    lib.AddPoint(EdgeCasePair());
    lib.m_correctPoint = EdgeCasePair();
    // Each block that Clear must reset gets a non-zero mark first; otherwise the zero sum below
    // would hold without any clearing.
    lib.m_result.seven.used = lib.m_result.plane.used = lib.m_result.correct.used = 1;
    lib.m_result.fit.mode = 1;
    // Set to 0 so that Clear can be seen to raise it: emptying the library counts as a change to
    // be saved.
    lib.m_changed = 0;
    lib.Clear();
    EXPECT_TRUE(lib.m_pairs.empty());
    EXPECT_EQ(lib.m_path, L"\\p.cot");
    EXPECT_EQ(lib.m_correctPoint.KnownName, L"");
    EXPECT_EQ(lib.m_correctPoint.UseMode, 0);
    EXPECT_EQ(lib.m_result.seven.used + lib.m_result.plane.used + lib.m_result.correct.used + lib.m_result.fit.mode, 0);
    EXPECT_EQ(lib.m_changed, 1);
}

}  // namespace

// Load appends whatever the file holds (the project's opening clears first);
// Import adds only the pairs not held yet: the same names at the same place,
// however the numbers are written, are one pair.
TEST_F(ControlLibFileTest, ImportAddsOnlyThePairsNotHeld) {
    const std::string held = WideToMb(CControlLib::PairLine(EdgeCasePair()));
    PutDeviceFile(L"\\held.cot", held);
    CControlLib loaded;
    ASSERT_EQ(loaded.Load(L"\\held.cot"), 1);
    ASSERT_EQ(loaded.Load(L"\\held.cot"), 1);
    EXPECT_EQ(loaded.m_pairs.size(), 2u);

    // Names are compared as text, and places by value where the text is a number: 5.0025e2 equals
    // 500.25, but "10 m" is not the number 10. Residuals and use flags play no part.
    const struct {
        const char* line;
        bool added;
    } cases[] = {
        {"P1,3000.5,500.25,10,30.1530,114.3015,20.5,0.012,-0.046,Y,Y,G1,", false},
        {"P1,3000.500,5.0025e2,10.0,30.15300,114.3015,20.50,0,0,N,N,G1,", false},   // other residuals and use
        {"P1,3000.5,500.25,10,30.1530,114.3015,20.5,0.012,-0.046,Y,Y,G2,", true},   // another measured name
        {"p1,3000.5,500.25,10,30.1530,114.3015,20.5,0.012,-0.046,Y,Y,G1,", true},   // names as written
        {"P1,3000.6,500.25,10,30.1530,114.3015,20.5,0.012,-0.046,Y,Y,G1,", true},   // another place
        {"P1,3000.5,500.25,,30.1530,114.3015,20.5,0.012,-0.046,Y,Y,G1,", true},     // no height is not 10
        {"P1,3000.5,500.25,10 m,30.1530,114.3015,20.5,0.012,-0.046,Y,Y,G1,", true}, // text, not the number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The line is written twice, so Import must also compare each new pair with those it has
        // just added from the same file.
        PutDeviceFile(L"\\other.cot", std::string(c.line) + "\r\n" + c.line + "\r\n");
        CControlLib lib;
        ASSERT_EQ(lib.Load(L"\\held.cot"), 1);
        ASSERT_EQ(lib.Import(L"\\other.cot"), 1);
        // A line twice in the file is one pair too.
        EXPECT_EQ(lib.m_pairs.size(), c.added ? 2u : 1u);
        // A match leaves the held pair's residuals and flags alone, although the second row brings
        // zeros and N,N.
        EXPECT_EQ(WideToMb(CControlLib::PairLine(lib.m_pairs[0])), held) << "the held pair stays as it was";
        // A second import adds nothing, because by now a row that counted as new is held too.
        ASSERT_EQ(lib.Import(L"\\other.cot"), 1);
        EXPECT_EQ(lib.m_pairs.size(), c.added ? 2u : 1u);
    }
    CControlLib lib;
    EXPECT_EQ(lib.Import(L"\\no such.cot"), 0);
    EXPECT_TRUE(lib.m_pairs.empty());
}
