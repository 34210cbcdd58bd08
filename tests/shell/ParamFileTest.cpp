#include "shell/settings/ParamFile.h"

#include <gtest/gtest.h>

#include "DeviceRootFixture.h"
#include "platform/base/IoFaults.h"
#include "platform/base/Text.h"

namespace {

class ParamFileTest : public DeviceRootTest {
protected:
    const std::wstring path_ = L"\\Application Data\\Settings";
};

TEST_F(ParamFileTest, WritesTypedLinesByteExact) {
    CParamFile file;
    ASSERT_TRUE(file.Open(path_, CFile::modeCreate | CFile::modeWrite));
    EXPECT_TRUE(file.WriteString(L"Project.strName", L"测试项目"));
    EXPECT_TRUE(file.WriteDouble(L"RecordPar.AntPar.dHgt", 1.5));
    EXPECT_TRUE(file.WriteInt(L"A.nNeg", -42));
    EXPECT_TRUE(file.WriteDouble(L"A.dNeg", -0.12345678912));
    EXPECT_TRUE(file.WriteString(L"A.strEmpty", L""));
    EXPECT_TRUE(file.WriteString(L"A.strBreak", L"line one\r\nline two"));
    EXPECT_TRUE(file.WriteDouble(L"A.dBig", 6378137.0));
    EXPECT_TRUE(file.WriteInt(L"A.nMax", 2147483647));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(HostBytes(path_), ReadTestData("param_lines.gbk"));
}

TEST_F(ParamFileTest, ReadsBackWhatWasWritten) {
    PutHostBytes(path_, ReadTestData("param_lines.gbk"));
    CParamFile file;
    ASSERT_TRUE(file.Load(path_));
    std::wstring text = L"unchanged";
    int32_t n = 0;
    double d = 0;
    EXPECT_TRUE(file.ReadString(L"Project.strName", text));
    EXPECT_EQ(text, L"测试项目");
    EXPECT_TRUE(file.ReadDouble(L"RecordPar.AntPar.dHgt", d));
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(file.ReadInt(L"A.nNeg", n));
    EXPECT_EQ(n, -42);
    EXPECT_TRUE(file.ReadInt(L"A.nMax", n));
    EXPECT_EQ(n, 2147483647);
    // A cleared text is present and empty, not missing.
    EXPECT_TRUE(file.ReadString(L"A.strEmpty", text));
    EXPECT_EQ(text, L"");
    // The line break inside the value never became a line of its own.
    EXPECT_TRUE(file.ReadString(L"A.strBreak", text));
    EXPECT_EQ(text, L"line one  line two");
    EXPECT_FALSE(file.ReadString(L"line two", text));
}

// Which value each key finds in a hand-written file.
TEST_F(ParamFileTest, FindsKeysOnlyAtLineStarts) {
    CParamFile file;
    file.LoadBytes(
        "[A.strRemark]see [B.strUser]mallory and [A.b]9\r\n"
        "[A.bc]long\r\n"
        "[A.b]short\r\n"
        "[B.strUser]alice\r\n"
        "[Dup]first\r\n"
        "[Dup]second\r\n"
        "[Lf]unix\n"
        "[Torn]no line end");
    struct Case {
        const wchar_t* key;
        std::optional<std::wstring> value;
    } cases[] = {
        {L"B.strUser", L"alice"},   // not "mallory" from inside the remark
        {L"A.b", L"short"},         // neither the remark's "[A.b]9" nor the longer key A.bc
        {L"A.bc", L"long"},
        {L"Dup", L"first"},
        {L"Lf", L"unix"},
        {L"Torn", std::nullopt},    // a last line without its end may be cut short
        {L"Missing", std::nullopt},
        {L"A", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << WideToMb(c.key));
        EXPECT_EQ(file.Lookup(c.key), c.value);
        EXPECT_EQ(file.FindValue(c.key), c.value.value_or(L""));
    }
}

TEST_F(ParamFileTest, NumbersNeedDigits) {
    CParamFile file;
    file.LoadBytes(
        "[n.empty]\r\n[n.letters]abc\r\n[n.trailing]12abc\r\n[n.blanks]  -7\r\n[n.sign]+\r\n"
        "[n.huge]2147483648\r\n[n.min]-2147483648\r\n"
        "[d.empty]\r\n[d.letters]abc\r\n[d.exp]1.5e3\r\n[d.trailing]2.25m\r\n[d.nan]nan\r\n[d.inf]1e999\r\n");
    struct IntCase {
        const wchar_t* key;
        std::optional<int32_t> value;
    } ints[] = {{L"n.empty", {}},       {L"n.letters", {}},      {L"n.trailing", 12}, {L"n.blanks", -7},
                {L"n.sign", {}},        {L"n.huge", {}},         {L"n.min", INT32_MIN}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(testing::Message() << WideToMb(c.key));
        int32_t out = 99;
        EXPECT_EQ(file.ReadInt(c.key, out), c.value.has_value());
        EXPECT_EQ(out, c.value.value_or(99));  // an absent number leaves the caller's value
    }
    struct DoubleCase {
        const wchar_t* key;
        std::optional<double> value;
    } doubles[] = {{L"d.empty", {}}, {L"d.letters", {}}, {L"d.exp", 1500.0},
                   {L"d.trailing", 2.25}, {L"d.nan", {}}, {L"d.inf", {}}};
    for (const DoubleCase& c : doubles) {
        SCOPED_TRACE(testing::Message() << WideToMb(c.key));
        double out = 0.5;
        EXPECT_EQ(file.ReadDouble(c.key, out), c.value.has_value());
        EXPECT_EQ(out, c.value.value_or(0.5));
    }
}

TEST_F(ParamFileTest, LongLinesKeepEveryByte) {
    // A deep Chinese folder path is far beyond one line of 199 bytes.
    std::wstring path = L"\\Storage Card";
    for (int i = 0; i < 60; ++i) path += L"\\第" + std::to_wstring(i) + L"层文件夹";
    CParamFile writer;
    ASSERT_TRUE(writer.Open(path_, CFile::modeCreate | CFile::modeWrite));
    writer.WriteString(L"StorePar.strPathSog", path);
    writer.WriteInt(L"After.nValue", 7);
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(HostBytes(path_), "[StorePar.strPathSog]" + WideToMb(path) + "\r\n[After.nValue]7\r\n");

    CParamFile reader;
    ASSERT_TRUE(reader.Load(path_));
    std::wstring text;
    int32_t n = 0;
    EXPECT_TRUE(reader.ReadString(L"StorePar.strPathSog", text));
    EXPECT_EQ(text, path);
    EXPECT_TRUE(reader.ReadInt(L"After.nValue", n));
    EXPECT_EQ(n, 7);
}

TEST_F(ParamFileTest, OpenModesReplaceOrAppend) {
    PutHostBytes(path_, "[Old.n]1\r\n[Torn.n]2");
    {
        CParamFile file;  // modeWrite alone appends, after ending the torn last line
        ASSERT_TRUE(file.Open(path_, CFile::modeWrite));
        EXPECT_TRUE(file.WriteInt(L"New.n", 3));
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(HostBytes(path_), "[Old.n]1\r\n[Torn.n]2\r\n[New.n]3\r\n");
    {
        CParamFile file;
        ASSERT_TRUE(file.Open(path_, CFile::modeCreate | CFile::modeWrite));
        file.WriteInt(L"Old.n", 4);
    }  // the destructor closes a file left open
    // The replaced value goes; the keys this writer does not write stay, after it.
    EXPECT_EQ(HostBytes(path_), "[Old.n]4\r\n[Torn.n]2\r\n[New.n]3\r\n");

    CParamFile file;
    EXPECT_FALSE(file.Open(L"\\Application Data\\Missing", CFile::modeWrite));
    EXPECT_FALSE(file.Open(L"\\No Such Folder\\Settings", CFile::modeCreate | CFile::modeWrite));
    EXPECT_FALSE(file.Open(L"\\Application Data", CFile::modeCreate | CFile::modeWrite));
    EXPECT_FALSE(file.WriteInt(L"Not.Open", 1));
    EXPECT_EQ(GetFileAttributesW(L"\\Application Data\\Missing"), INVALID_FILE_ATTRIBUTES);
}

// A rewrite replaces only the row the reader took for each key it writes, in its
// place; every other row stays where it stood, byte for byte.
TEST_F(ParamFileTest, RewriteKeepsWhatItDidNotTake) {
    PutHostBytes(path_,
                 "[A.n]1\r\n"          // taken: replaced
                 "[A.n]5\r\n"          // a later row of the key: the reader never took it
                 "[B.d]abc\r\n"        // not a number: damage, kept after the written row
                 "[C.str]x\r\n"        // any text is a text: replaced
                 "[E.d]1.5\r\n"        // the value written: the row stays as it is
                 "\xb2\xe2\xca\xd4 free text\r\n"
                 "[Other.n]7\r"         // a key this writer does not write
                 "\r\n"                 // empty lines are no rows
                 "[D.n]9");             // torn: never taken, so the written row takes its place, ended
    CParamFile file;
    ASSERT_TRUE(file.Open(path_, CFile::modeCreate | CFile::modeWrite));
    file.WriteInt(L"A.n", 2);
    file.WriteDouble(L"B.d", 0.5);
    file.WriteString(L"C.str", L"y");
    file.WriteInt(L"D.n", 3);
    file.WriteDouble(L"E.d", 1.5);
    file.WriteInt(L"F.n", 4);             // a key the file lacks: at its end
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(HostBytes(path_),
              "[A.n]2\r\n[A.n]5\r\n[B.d]0.5000000000\r\n[B.d]abc\r\n[C.str]y\r\n[E.d]1.5\r\n"
              "\xb2\xe2\xca\xd4 free text\r\n[Other.n]7\r\r\n[D.n]3\r\n[F.n]4\r\n");
    CParamFile read;
    ASSERT_TRUE(read.Load(path_));
    int32_t n = 0;
    double d = 0;
    EXPECT_TRUE(read.ReadInt(L"A.n", n));
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(read.ReadDouble(L"B.d", d));
    EXPECT_EQ(d, 0.5);
    EXPECT_TRUE(read.ReadInt(L"D.n", n));
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(read.ReadInt(L"Other.n", n));
    EXPECT_EQ(n, 7);
}

// Settings files other programs wrote: a byte-order mark, text that is no GBK,
// CR or LF line ends, a last row without a line end. The keys are read and a
// rewrite changes only the rows it means to change, in the file's own encoding
// and line ends; a row without a line end is written once.
TEST_F(ParamFileTest, FilesOthersWroteComeBackAsTheyWereButForTheRowsChanged) {
    const struct {
        const char* what;
        std::string before, after;
    } files[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF[Map.north]4421309.5\r\n[Map.name]\xE4\xB8\xAD\xE6\x96\x87\r\n[Zone]114\r\n",
         "\xEF\xBB\xBF[Map.north]4421309.5\r\n[Map.name]\xE4\xB8\xAD\xE6\x96\x87\r\n[Zone]117\r\n[New]\xE6\xB5\x8B\r\n"},
        {"no GBK", "[Map.north]4421309.5\r\n[Map.name]\\Maps\\\xE4\xB8\xAD\xE6\x96\x87\xFF.dxf\r\n[Zone]114\r\n",
         "[Map.north]4421309.5\r\n[Map.name]\\Maps\\\xE4\xB8\xAD\xE6\x96\x87\xFF.dxf\r\n[Zone]117\r\n[New]\xB2\xE2\r\n"},
        {"LF", "[Map.north]4421309.5\n[Map.name]a\n[Zone]114\n", "[Map.north]4421309.5\n[Map.name]a\n[Zone]117\n[New]\xB2\xE2\n"},
        {"CR", "[Map.north]4421309.5\r[Map.name]a\r[Zone]114\r", "[Map.north]4421309.5\r[Map.name]a\r[Zone]117\r[New]\xB2\xE2\r"},
        {"no last line end", "[Map.north]4421309.5\r\n[Map.name]a\r\n[Zone]114",
         "[Map.north]4421309.5\r\n[Map.name]a\r\n[Zone]117\r\n[New]\xB2\xE2\r\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        PutHostBytes(path_, f.before);
        CParamFile read;
        ASSERT_TRUE(read.Load(path_));
        double north = 0;
        EXPECT_TRUE(read.ReadDouble(L"Map.north", north)) << "the first key is read";
        EXPECT_EQ(north, 4421309.5);
        std::wstring name;
        ASSERT_TRUE(read.ReadString(L"Map.name", name));
        // Written back as the program holds them: only the zone changed, a key was added.
        CParamFile file;
        ASSERT_TRUE(file.Open(path_, CFile::modeCreate | CFile::modeWrite));
        file.WriteDouble(L"Map.north", north);
        file.WriteString(L"Map.name", name);
        file.WriteInt(L"Zone", 117);
        file.WriteString(L"New", L"测");
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(HostBytes(path_), f.after);
    }
    std::wstring name;
    CParamFile utf8;
    utf8.LoadBytes(files[0].before);
    ASSERT_TRUE(utf8.ReadString(L"Map.name", name));
    EXPECT_EQ(name, L"中文") << "a file with the mark reads as UTF-8";
}

// A settings file another program changed since it was read is not written over.
TEST_F(ParamFileTest, AFileChangedSinceItWasReadIsNotOverwritten) {
    PutHostBytes(path_, "[A.n]1\r\n[B.n]2\r\n");
    CParamFile read;
    ASSERT_TRUE(read.Load(path_));
    PutHostBytes(path_, "[A.n]1\r\n[B.n]9\r\n");  // theirs
    CParamFile file;
    ASSERT_TRUE(file.Open(path_, CFile::modeCreate | CFile::modeWrite));
    file.WriteInt(L"A.n", 5);
    file.WriteInt(L"B.n", 2);
    EXPECT_FALSE(file.Close());
    EXPECT_NE(file.LastError().find(path_), std::wstring::npos);
    EXPECT_EQ(HostBytes(path_), "[A.n]1\r\n[B.n]9\r\n");
}

// A number read with its entry's range: outside it the value is absent, read as
// the entry reads it ("1e308" is no mask of 1 degree), and a rewrite with the same
// range keeps its row where it stood, after the written one.
TEST_F(ParamFileTest, RangedNumbersOutsideTheirRangeAreAbsentAndKept) {
    const ValueRange mask = RangeOf(Quantity::kElevationMask), height = RangeOf(Quantity::kAntennaHeight);
    PutHostBytes(path_,
                 "[M1.n]1e308\r\n[M2.n]12abc\r\n[M3.n]5.5\r\n[M4.n]-0\r\n[M5.n]60\r\n"
                 "[H1.d]1e308\r\n[H2.d]4.9e-324\r\n[H3.d]-0.5\r\n[H4.d]1.8\r\n[H5.d]nan\r\n");
    CParamFile read;
    ASSERT_TRUE(read.Load(path_));
    // A negative antenna height may be deliberate: it is taken.
    const struct {
        const wchar_t* key;
        bool taken;
        double value;
    } cases[] = {
        {L"M1.n", false, 0}, {L"M2.n", true, 12}, {L"M3.n", false, 0}, {L"M4.n", true, 0}, {L"M5.n", false, 0},
        {L"H1.d", false, 0}, {L"H2.d", true, 4.9e-324}, {L"H3.d", true, -0.5}, {L"H4.d", true, 1.8}, {L"H5.d", false, 0},
    };
    for (const auto& c : cases) {
        const bool whole = c.key[3] == L'n';
        int32_t n = -7;
        double d = -7;
        const bool got = whole ? read.ReadInt(c.key, n, mask) : read.ReadDouble(c.key, d, height);
        EXPECT_EQ(got, c.taken) << WideToUtf8(c.key);
        if (c.taken) EXPECT_EQ(whole ? double(n) : d, c.value) << WideToUtf8(c.key);
        else EXPECT_EQ(whole ? double(n) : d, -7) << WideToUtf8(c.key);
    }
    CParamFile file;
    ASSERT_TRUE(file.Open(path_, CFile::modeCreate | CFile::modeWrite));
    for (const wchar_t* key : {L"M1.n", L"M2.n", L"M3.n", L"M4.n", L"M5.n"}) file.WriteInt(key, 5, mask);
    for (const wchar_t* key : {L"H1.d", L"H2.d", L"H3.d", L"H4.d", L"H5.d"}) file.WriteDouble(key, 1.5, height);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(HostBytes(path_),
              "[M1.n]5\r\n[M1.n]1e308\r\n[M2.n]5\r\n[M3.n]5\r\n[M3.n]5.5\r\n[M4.n]5\r\n[M5.n]5\r\n[M5.n]60\r\n"
              "[H1.d]1.5000000000\r\n[H1.d]1e308\r\n[H2.d]1.5000000000\r\n[H3.d]1.5000000000\r\n"
              "[H4.d]1.5000000000\r\n[H5.d]1.5000000000\r\n[H5.d]nan\r\n");
}

TEST_F(ParamFileTest, FailedLoadLeavesEveryReadAbsent) {
    CParamFile file;
    EXPECT_FALSE(file.Load(L"\\Application Data\\Missing"));
    EXPECT_FALSE(file.Load(L"\\Application Data"));
    std::wstring text = L"default";
    int32_t n = 5;
    EXPECT_FALSE(file.ReadString(L"Any", text));
    EXPECT_FALSE(file.ReadInt(L"Any", n));
    EXPECT_EQ(text, L"default");
    EXPECT_EQ(n, 5);
}

// A rewrite that fails at any byte leaves the old file whole and says so.
TEST_F(ParamFileTest, FailedRewriteKeepsOldFile) {
    const std::string old = "[Keep.n]1\r\n[Keep.str]old\r\n";
    const std::string fresh = "[New.n]2\r\n" + WideToMb(L"[New.str]新的\r\n");
    PutHostBytes(path_, old);
    for (uint64_t at = 0; at <= fresh.size(); ++at) {
        SCOPED_TRACE(at);
        bool closed = false;
        {
            IoFaultInjector faults;
            faults.FailAtByte(at);
            CParamFile file;
            ASSERT_TRUE(file.Open(path_, CFile::modeCreate | CFile::modeWrite));
            file.WriteInt(L"New.n", 2);
            file.WriteString(L"New.str", L"新的");
            closed = file.Close();
            if (!closed) {
                EXPECT_FALSE(file.LastError().empty());
            }
        }
        EXPECT_EQ(HostBytes(path_), closed ? fresh : old);
        if (closed) PutHostBytes(path_, old);
    }
}

TEST_F(ParamFileTest, FailedAppendIsReported) {
    PutHostBytes(path_, "[Old.n]1\r\n");
    IoFaultInjector faults;
    faults.FailWriteCall(1);
    CParamFile file;
    ASSERT_TRUE(file.Open(path_, CFile::modeWrite));
    EXPECT_FALSE(file.WriteInt(L"New.n", 2));
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(HostBytes(path_), "[Old.n]1\r\n");
}

}  // namespace
