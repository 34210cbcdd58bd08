#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "datastore/DataFileStore.h"
#include "datastore/FileLines.h"
#include "datastore/SogLine.h"
#include "platform/base/IoFaults.h"
#include "platform/base/TextRows.h"
#include "tests/datastore/StoreTestSupport.h"
#include "tests/Waiting.h"

namespace {
const std::wstring kSog = L"\\Job\\Data\\Job.sog";
const std::wstring kBak = L"\\Job\\Backup\\Job.bak";

class SogFile : public DeviceRootFixture {
protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        CreateDirectoryW(L"\\Job");
        CreateDirectoryW(L"\\Job\\Data");
        CreateDirectoryW(L"\\Job\\Backup");
        settings.nRecordForm = 1;
        settings.nSmoothTimes = 3;
        store = std::make_unique<CDataFileStore>(&settings);
        store->SetFilePath(kSog);
        store->SetBackupPath(kBak);
    }
    // Measures one vertex of the current feature from the given epochs.
    bool Store(std::initializer_list<SolutionRecord> epochs, bool append = true) {
        for (SolutionRecord e : epochs) {
            SetPointIndex(e, static_cast<int32_t>(append ? store->CurrentFeature()->vertices.size()
                                                         : store->CurrentFeature()->vertices.size() - 1));
            EXPECT_TRUE(store->epochBuffer.AddEpoch(e, false));
        }
        return store->AppendCurrentFeature(append);
    }
    void NewFeature(const wchar_t* name, int form, std::vector<std::wstring> props = {}) {
        FeatureAttributes a;
        a.name = name;
        a.form = form;
        a.remark = L"rk";
        a.antennaHeight = 1.8;
        a.extProperties = std::move(props);
        ASSERT_TRUE(store->CreateFeature(a, nullptr));
    }
    RecordPar settings;
    std::unique_ptr<CDataFileStore> store;
};

std::string Mb(const std::wstring& w) { return WideToMb(w); }
}  // namespace

TEST(SogLine, LayoutOfAPoint) {
    FeatureAttributes a;
    a.id = 7;
    a.name = L"P1";
    a.antennaHeight = 1.8;
    SolutionRecord r = Fix(30.123456789012, -117.5, 12.3456);
    EXPECT_EQ(FormatSogLine(a, 0, r),
              L"7,[POINT],0,P1,30.1234567890,-117.5000000000,12.346,1.800,,9,3D,2,1.80,1.00,1.50,0,0.2500,"
              L"2026-12-12 09:05:7.25,2448,525925,\r\n");

    a.form = kFormSurface;
    a.name = L"a,b\r\nc";  // would shift every later field
    a.extProperties = {L"x", L"y,z"};
    std::wstring line = FormatSogLine(a, 3, r);
    EXPECT_EQ(line.substr(0, 22), L"7,[SURFACE],3,a b  c,3");
    EXPECT_EQ(line.substr(line.size() - 9), L",x,y z,\r\n");

    SogLineData back;
    ASSERT_TRUE(ParseSogLine(line.substr(0, line.size() - 2), back));
    EXPECT_EQ(back.attributes.extProperties, (std::vector<std::wstring>{L"x", L"y z"}));
    EXPECT_EQ(back.form, kFormSurface);
    EXPECT_EQ(PointIndexOf(back.record), 3);
}

// A whole file's rewrite makes its lines as bytes (SogLineWriter), never as wide
// text: every line must be byte for byte what the writer of a single record
// gives, encoded as the file is, for every number the C library's "%.Nf" rounds
// (exact halves, signs of zero, numbers too large for the quick way, NaN) and
// every text (GBK and UTF-8, blanked commas and line breaks, a NUL, control
// characters, a character GBK lacks), and with the file's own line end.
TEST(SogLine, BytesMadeStraightAreTheRecordWritersLine) {
    const double halves[] = {0x1p-11, 3 * 0x1p-11, -0x1p-11, 0.125, 0.375, -0.625, 2.5, 3.5, 0.5, 1.5, 0.005,
                             0.015, 1.0005, 2.675, 1e-12, -1e-12, 0.0, -0.0, 0.00005, -0.00005, 9e5, 4.5e5 + 0x1p-30,
                             1e15, -1e15, 4503599627370495.5, 1e22, 1e300, -1e300, 5e-324, 1e-310,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::max(), 30.123456789012, -117.5, 12.3456};
    const std::wstring texts[] = {L"", L"P1", L"点名", L"a,b\r\nc", std::wstring(L"x\0y", 3), L"\x01\x1f\x7f tab\t",
                                  L"😀", L"线路,1", L"Ä"};
    std::vector<std::pair<FeatureAttributes, StoredVertex>> cases;
    auto add = [&](const FeatureAttributes& a, const StoredVertex& v) { cases.emplace_back(a, v); };
    FeatureAttributes a;
    a.id = 7;
    a.name = L"P1";
    for (double x : halves) {
        StoredVertex v = Fix(x, x, x);
        v.pdop = v.hdop = v.vdop = x;
        v.residualSigma = static_cast<float>(x);
        v.localSecond = x;
        v.gpsSeconds = x;
        a.antennaHeight = x;
        add(a, v);
    }
    for (int32_t n : {0, 5, 9, 10, 99, 100, -1, -9, -10, INT32_MIN, INT32_MAX}) {
        StoredVertex v = Fix(30, 117, 10);
        v.localMonth = v.localDay = v.localHour = v.localMinute = v.localYear = n;
        v.satsUsed = v.solutionType = v.diffAge = v.gpsWeek = n;
        a.id = n;
        add(a, v);
    }
    for (size_t k = 0; k < std::size(texts); ++k) {
        FeatureAttributes t;
        t.id = static_cast<int32_t>(k);
        t.form = static_cast<int32_t>(k % 4);  // every section word, "UNKNOW" too
        t.name = texts[k];
        t.remark = texts[(k + 1) % std::size(texts)];
        t.extProperties = {texts[(k + 2) % std::size(texts)], texts[(k + 3) % std::size(texts)]};
        StoredVertex v = Fix(30, 117, 10);
        v.SetStatus(texts[(k + 4) % std::size(texts)]);
        add(t, v);
    }
    // Numbers as the receiver gives them, and any bit pattern at all.
    std::mt19937_64 random(70);
    auto any = [&] {
        double x;
        const uint64_t bits = random();
        std::memcpy(&x, &bits, sizeof x);
        return x;
    };
    auto near = [&](double scale) { return std::uniform_real_distribution<double>(-scale, scale)(random); };
    for (int k = 0; k < 4000; ++k) {
        StoredVertex v = Fix(near(90), near(180), near(9000));
        v.pdop = near(100), v.hdop = k % 2 ? any() : near(10), v.vdop = any();
        v.localSecond = near(60), v.gpsSeconds = k % 3 ? near(604800) : any();
        v.residualSigma = static_cast<float>(k % 2 ? near(5) : any());
        a.antennaHeight = k % 5 ? near(3) : any();
        a.id = k;
        add(a, v);
    }

    for (const TextForm& form : {TextForm{false, "\r\n"}, TextForm{true, "\r\n"}, TextForm{false, "\n"},
                                 TextForm{true, "\r"}}) {
        SogLineWriter writer(form);
        std::string made, expected;
        for (const auto& [attributes, vertex] : cases) {
            const size_t at = made.size();
            writer.Append(made, attributes, 3, vertex);
            const std::string one = form.Encode(FormatSogLine(attributes, 3, vertex));
            ASSERT_EQ(made.substr(at), one) << "utf8 " << form.utf8 << ", lat " << vertex.latitude;
            expected += one;
        }
        EXPECT_EQ(made, expected);
    }
}

// A copy of the store beside the data file ends every line as the data file
// does: a file of LF line ends got CR LF inside each block of the copy and LF
// only at a block's end.
TEST_F(SogFile, ACopyBesideEndsEveryLineAsTheFileDoes) {
    FeatureAttributes a;
    a.form = kFormLine;
    std::string expected = std::string(kUtf8ByteOrderMark);
    const TextForm form{true, "\n"};
    std::string file = expected;
    for (int line = 0; line < 30; ++line) {
        a.id = line + 1;
        a.name = L"线" + std::to_wstring(line);
        for (int v = 0; v < 100; ++v) {
            SolutionRecord r = Fix(30 + v * 1e-5, 117 + line * 1e-4, 10);
            file += form.Encode(FormatSogLine(a, v, r));
        }
    }
    WriteBytes(kSog, file);
    CDataFileStore read(&settings);
    ASSERT_TRUE(read.Load(kSog, nullptr));
    const std::wstring copy = read.SaveCopyBeside();
    ASSERT_FALSE(copy.empty()) << read.LastWriteError();
    const std::string written = ReadBytes(copy);
    EXPECT_EQ(written.find('\r'), std::string::npos);
    EXPECT_TRUE(written == file) << "the copy holds the file's records as the file holds them";
}

TEST_F(SogFile, SmoothedPointWritesRawEpochsToBackupFirst) {
    NewFeature(L"P1", kFormPoint);
    ASSERT_TRUE(Store({Fix(30.0, 117.0, 10), Fix(30.0000003, 117.0000003, 11), Fix(30.0000006, 117.0000006, 12)}));
    std::string bak = ReadBytes(kBak), sog = ReadBytes(kSog);
    EXPECT_EQ(std::count(bak.begin(), bak.end(), '\n'), 3);
    EXPECT_EQ(std::count(sog.begin(), sog.end(), '\n'), 1);
    EXPECT_NE(sog.find(",30.0000003000,117.0000003000,11.000,"), std::string::npos) << sog;
    EXPECT_EQ(sog.substr(0, 14), "1,[POINT],0,P1");
    EXPECT_EQ(store->epochBuffer.GetSize(), 0);
}

TEST_F(SogFile, ScriptedSurveyReloadsExactly) {
    settings.nRecordForm = 0;  // one epoch per vertex
    NewFeature(L"控制点", kFormPoint, {L"木材", L"b"});
    ASSERT_TRUE(Store({Fix(31.5, 121.25, 4.5)}));
    NewFeature(L"Road", kFormLine);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Store({Fix(31.0 + i * 0.001, 121.0, 5.0 + i)}));
    NewFeature(L"Field", kFormSurface);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Store({Fix(32.0, 120.0 + i * 0.001, 1.0)}));

    CDataFileStore reread(&settings);
    ASSERT_TRUE(reread.Load(kSog, nullptr));
    ASSERT_EQ(reread.GetFeatureCount(), 3);
    const CFeature& p = *reread.GetFeature(0);
    EXPECT_EQ(p.attributes.name, L"控制点");
    EXPECT_EQ(p.attributes.extProperties, (std::vector<std::wstring>{L"木材", L"b"}));
    EXPECT_EQ(p.attributes.form, kFormPoint);
    EXPECT_DOUBLE_EQ(p.attributes.antennaHeight, 1.8);
    EXPECT_EQ(reread.GetFeature(1)->vertices.size(), 3u);
    EXPECT_EQ(reread.GetFeature(2)->vertices.size(), 4u);
    EXPECT_EQ(reread.GetFeature(2)->attributes.form, kFormSurface);
    const StoredVertex& v = reread.GetFeature(1)->vertices[2];
    EXPECT_EQ(PointIndexOf(v), 2);
    EXPECT_DOUBLE_EQ(v.latitude, 31.002);
    EXPECT_EQ(v.StatusWide(), L"3D");
    EXPECT_EQ(v.localYear, 2026);
    EXPECT_EQ(v.localDay, 12);
    EXPECT_EQ(v.localMinute, 5);
    EXPECT_DOUBLE_EQ(v.localSecond, 7.25);
    EXPECT_EQ(v.gpsWeek, 2448);
    EXPECT_EQ(reread.CurrentFeature(), nullptr);

    // A rewrite of what was read gives back the same bytes.
    std::string before = ReadBytes(kSog);
    ASSERT_TRUE(reread.Save());
    EXPECT_EQ(ReadBytes(kSog), before);
}

TEST_F(SogFile, ReplacedVertexReadsBackAsTheLaterValue) {
    NewFeature(L"L2", kFormLine);
    settings.nRecordForm = 0;
    ASSERT_TRUE(Store({Fix(1, 1, 1)}));
    ASSERT_TRUE(Store({Fix(2, 2, 2)}));
    ASSERT_TRUE(Store({Fix(3, 3, 3)}));
    ASSERT_TRUE(Store({Fix(4, 4, 4)}, false));  // re-measure the third corner
    settings.nRecordForm = 1;                   // smoothing on must not average the two
    settings.nSmoothTimes = 5;
    CDataFileStore reread(&settings);
    ASSERT_TRUE(reread.Load(kSog, nullptr));
    ASSERT_EQ(reread.GetFeature(0)->vertices.size(), 3u);
    EXPECT_DOUBLE_EQ(reread.GetFeature(0)->vertices[2].latitude, 4.0);
    EXPECT_EQ(PointIndexOf(reread.GetFeature(0)->vertices[2]), 2);
}

TEST_F(SogFile, LinesThatGiveNoVertexAreKeptAcrossARewrite) {
    auto line = [](int id, const wchar_t* date, int week = 2000) {
        FeatureAttributes a;
        a.id = id;
        a.name = L"P";
        SolutionRecord r = Fix(1, 2, 3);
        r.gpsWeek = week;
        std::wstring text = FormatSogLine(a, 0, r);
        size_t at = text.find(L"2026-12-12");
        return Mb(text.replace(at, 10, date));
    };
    std::string file = line(1, L"2008-01-01") + line(2, L"2007-12-31") + line(3, L"2222-12-31") + line(4, L"2223-01-01") +
                       "0123456789\r\n" + line(5, L"2010-01-01", 1485) + "\r\n" + line(6, L"2010-05-05");
    file.pop_back();
    file.pop_back();  // the last line is complete but has no line end
    WriteBytes(kSog, file);

    ASSERT_TRUE(store->Load(kSog, nullptr));
    std::vector<int> ids;
    for (int i = 0; i < store->GetFeatureCount(); ++i) ids.push_back(store->GetFeature(i)->attributes.id);
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 6}));
    EXPECT_EQ(store->UnparsedLines().size(), 4u);  // 2007, 2223, the short line, week 1485

    ASSERT_TRUE(store->Save());
    std::string saved = ReadBytes(kSog);
    EXPECT_NE(saved.find("0123456789\r\n"), std::string::npos);
    EXPECT_NE(saved.find("2007-12-31"), std::string::npos);
    CDataFileStore again(&settings);
    ASSERT_TRUE(again.Load(kSog, nullptr));
    EXPECT_EQ(again.GetFeatureCount(), 3);
    EXPECT_EQ(again.UnparsedLines(), store->UnparsedLines());
}

// Lines that gave no vertex go back byte for byte, bytes that are no GBK too;
// a file far larger than the rewrite's blocks comes back as itself.
TEST_F(SogFile, RewriteGivesBackEveryByteOfALargeFile) {
    FeatureAttributes a;
    a.form = kFormLine;
    std::wstring expected;
    for (int line = 0; line < 40; ++line) {
        a.name = L"线" + std::to_wstring(line);
        ASSERT_TRUE(store->CreateFeature(a, nullptr));
        for (int v = 0; v < 100; ++v) {
            SolutionRecord r = Fix(30 + v * 1e-5, 117 + line * 1e-4, 10);
            SetPointIndex(r, v);
            store->CurrentFeature()->vertices.push_back(r);
            expected += FormatSogLine(store->CurrentFeature()->attributes, v, r);
        }
    }
    ASSERT_TRUE(store->Save());
    const std::string written = ReadBytes(kSog);
    ASSERT_EQ(written, Mb(expected));  // well beyond one block of the rewrite

    const std::string damaged = "garbage \x81\xff\xfe not a record,\x80";
    WriteBytes(kSog, written + damaged + "\r\n" + written.substr(0, written.find('\n') + 1));
    CDataFileStore reread(&settings);
    ASSERT_TRUE(reread.Load(kSog, nullptr));
    EXPECT_EQ(reread.GetFeatureCount(), 40);
    ASSERT_EQ(reread.UnparsedLines().size(), 1u);
    // Nothing changed: the file comes back as it is, the line read again included.
    ASSERT_TRUE(reread.Save());
    EXPECT_EQ(ReadBytes(kSog), written + damaged + "\r\n" + written.substr(0, written.find('\n') + 1));
}

// A line far longer than any record (a damaged file, another program's) is kept
// by its place in the file, never held: a rewrite copies it from the old file
// byte for byte, CRs and NULs inside it too, and it is found again after that
// rewrite and after appends. A file that no longer holds it is not rewritten.
TEST_F(SogFile, ALineLongerThanAnyRecordIsCopiedBackByteForByte) {
    settings.nRecordForm = 0;
    FeatureAttributes a;
    a.name = L"P";
    a.id = 1;
    const std::string before = Mb(FormatSogLine(a, 0, Fix(1, 2, 3)));
    a.id = 2;
    const std::string after = Mb(FormatSogLine(a, 0, Fix(4, 5, 6)));
    std::string longLine;
    for (int i = 0; longLine.size() < 3 * TextFileLines::kMaxTextBytes; ++i)
        longLine += "1,[POINT],0,P\r" + std::string(1, static_cast<char>(i % 256 == '\n' ? 0 : i % 256)) + "\x81\xfe,";
    WriteBytes(kSog, before + longLine + "\r\n" + after);

    ASSERT_TRUE(store->Load(kSog, nullptr));
    ASSERT_EQ(store->GetFeatureCount(), 2);
    EXPECT_FALSE(store->NothingReadable());
    // (Compared whole, not printed: the line is 192 KB.)
    ASSERT_TRUE(store->UnparsedLineBytes() == std::vector<std::string>{longLine});
    ASSERT_TRUE(store->Save()) << WideToUtf8(store->LastWriteError());
    // Every line where it stood.
    const std::string saved = before + longLine + "\r\n" + after;
    ASSERT_TRUE(ReadBytes(kSog) == saved);

    // Appended to, then rewritten twice: the line is copied from where it lies now.
    store->SetCurrentFeature(store->GetFeature(1));
    ASSERT_TRUE(Store({Fix(7, 8, 9)}));
    const std::string appended = ReadBytes(kSog).substr(saved.size());
    ASSERT_FALSE(appended.empty());
    for (int rewrite = 0; rewrite < 2; ++rewrite) {
        ASSERT_TRUE(store->Save()) << WideToUtf8(store->LastWriteError());
        EXPECT_TRUE(ReadBytes(kSog) == saved + appended);
    }
    CDataFileStore reread(&settings);
    ASSERT_TRUE(reread.Load(kSog, nullptr));
    EXPECT_EQ(reread.GetFeature(1)->vertices.size(), 2u);
    EXPECT_TRUE(reread.UnparsedLineBytes() == std::vector<std::string>{longLine});

    // Changed under the store, the file is left as it is and the failure said.
    const std::string now = ReadBytes(kSog);
    const struct {
        const char* what;
        std::string bytes;
    } changed[] = {
        {"a byte of the line changed", std::string(now).replace(now.size() - 100, 1, "#")},
        {"the file cut short", now.substr(0, now.size() - 1000)},
    };
    for (const auto& c : changed) {
        WriteBytes(kSog, c.bytes);
        EXPECT_FALSE(store->Save()) << c.what;
        EXPECT_TRUE(store->LastSaveFoundFileChanged()) << c.what;
        EXPECT_NE(store->LastWriteError().find(kSog), std::wstring::npos) << c.what;
        EXPECT_TRUE(ReadBytes(kSog) == c.bytes) << c.what;
    }
}

TEST_F(SogFile, TornLastLineIsEndedBeforeTheNextAppend) {
    settings.nRecordForm = 0;
    NewFeature(L"P1", kFormPoint);
    ASSERT_TRUE(Store({Fix(1, 1, 1)}));
    std::string whole = ReadBytes(kSog);
    WriteBytes(kSog, whole + whole.substr(0, 25));  // a crash tore the next line
    NewFeature(L"P2", kFormPoint);
    ASSERT_TRUE(Store({Fix(2, 2, 2)}));

    CDataFileStore reread(&settings);
    ASSERT_TRUE(reread.Load(kSog, nullptr));
    ASSERT_EQ(reread.GetFeatureCount(), 2);
    EXPECT_EQ(reread.GetFeature(1)->attributes.name, L"P2");
    EXPECT_EQ(reread.UnparsedLines().size(), 1u);
}

// Text of which no line is a record is told apart from a fresh file of nothing
// or of blanks; a file with one whole record and a torn line is not.
TEST_F(SogFile, AFileWithoutOneReadableLineIsToldApartFromAFreshOne) {
    FeatureAttributes a;
    a.id = 1;
    a.name = L"P1";
    const std::string record = Mb(FormatSogLine(a, 0, Fix(1, 2, 3)));
    const std::string torn = record.substr(0, 40);
    const struct {
        const char* what;
        std::string bytes;
        bool nothingReadable;
        int features;
    } cases[] = {
        {"no bytes", "", false, 0},
        {"blank lines", "\r\n  \r\n\t\r\n", false, 0},
        {"a blank line longer than any record", std::string(70000, ' ') + "\r\n", false, 0},
        {"lines of text", "Name,North,East\r\nnot a record at all", true, 0},
        {"noise", std::string("\x81\xff\x00\x07\xfe\r\n", 7), true, 0},
        {"only a torn record", torn, true, 0},
        {"a record and a torn one", record + torn, false, 1},
        {"a record after a line of text", "Name,North,East\r\n" + record, false, 1},
    };
    for (const auto& c : cases) {
        WriteBytes(kSog, c.bytes);
        CDataFileStore reread(&settings);
        ASSERT_TRUE(reread.Load(kSog, nullptr)) << c.what;
        EXPECT_EQ(reread.NothingReadable(), c.nothingReadable) << c.what;
        EXPECT_EQ(reread.GetFeatureCount(), c.features) << c.what;
        EXPECT_EQ(ReadBytes(kSog), c.bytes) << c.what << ": reading changed the file";
    }
}

// What the surveyor records into such a file goes after its lines, which stay
// byte for byte and are still kept when the file is read again.
TEST_F(SogFile, RecordsAppendedToAFileWithoutOneReadableLineLeaveItsLines) {
    settings.nRecordForm = 0;
    const std::string text = "Name,North,East\r\nA,3000.5,500.25";  // the last line has no end
    WriteBytes(kSog, text);
    ASSERT_TRUE(store->Load(kSog, nullptr));
    ASSERT_TRUE(store->NothingReadable());
    NewFeature(L"P1", kFormPoint);
    ASSERT_TRUE(Store({Fix(1, 1, 1)}));
    const std::string written = ReadBytes(kSog);
    ASSERT_EQ(written.substr(0, text.size() + 2), text + "\r\n");

    CDataFileStore reread(&settings);
    ASSERT_TRUE(reread.Load(kSog, nullptr));
    EXPECT_FALSE(reread.NothingReadable());
    ASSERT_EQ(reread.GetFeatureCount(), 1);
    EXPECT_EQ(reread.GetFeature(0)->attributes.name, L"P1");
    EXPECT_EQ(reread.UnparsedLines(), (std::vector<std::wstring>{L"Name,North,East", L"A,3000.5,500.25"}));
    // A rewrite gives the lines back too.
    ASSERT_TRUE(reread.Save());
    EXPECT_NE(ReadBytes(kSog).find(text + "\r\n"), std::string::npos);
}

TEST_F(SogFile, FailureAtEveryByteOfARewriteLeavesOldOrNew) {
    settings.nRecordForm = 0;
    NewFeature(L"P1", kFormPoint);
    ASSERT_TRUE(Store({Fix(1, 1, 1)}));
    const std::string old = ReadBytes(kSog);
    NewFeature(L"P2", kFormLine);
    store->CurrentFeature()->PutVertex(Fix(2, 2, 2), true);
    store->CurrentFeature()->PutVertex(Fix(3, 3, 3), true);
    ASSERT_TRUE(store->Save());  // the bytes a successful rewrite gives
    const std::string fresh = ReadBytes(kSog);
    WriteBytes(kSog, old);
    for (uint64_t n = 0; n < fresh.size(); ++n) {
        bool ok;
        {
            IoFaultInjector fault;
            fault.FailAtByte(n);
            ok = store->Save();
        }
        std::string now = ReadBytes(kSog);
        ASSERT_TRUE(now == old || now == fresh) << "byte " << n;
        ASSERT_EQ(ok, now == fresh) << "byte " << n;
        ASSERT_FALSE(ok) << "byte " << n;
        EXPECT_FALSE(store->LastWriteError().empty());
    }
}

TEST_F(SogFile, FailureAtEveryByteOfAnAppendLosesAtMostThatRecord) {
    settings.nRecordForm = 0;
    NewFeature(L"P1", kFormPoint);
    ASSERT_TRUE(Store({Fix(1, 1, 1)}));
    const std::string old = ReadBytes(kSog);
    const size_t lineLength = old.size();
    for (uint64_t n = 0; n < lineLength; ++n) {
        WriteBytes(kSog, old);
        NewFeature(L"P2", kFormPoint);
        bool ok;
        {
            IoFaultInjector fault;
            fault.OnlyPathsContaining("Job.sog");
            fault.FailAtByte(n);
            ok = Store({Fix(2, 2, 2)});
        }
        EXPECT_FALSE(ok) << "byte " << n;
        ASSERT_EQ(ReadBytes(kSog), old) << "byte " << n;  // no half record left behind
        store->DeleteFeature(store->GetFeature(store->GetFeatureCount() - 1));
    }
    // The card has room again: the next record follows the old one cleanly.
    NewFeature(L"P3", kFormPoint);
    ASSERT_TRUE(Store({Fix(3, 3, 3)}));
    CDataFileStore reread(&settings);
    ASSERT_TRUE(reread.Load(kSog, nullptr));
    ASSERT_EQ(reread.GetFeatureCount(), 2);
    EXPECT_EQ(reread.GetFeature(1)->attributes.name, L"P3");
    EXPECT_TRUE(reread.UnparsedLines().empty());
}

// A real card filling up: a small tmpfs mounted in a private mount namespace,
// so nothing outside this test sees it.
TEST_F(SogFile, FullCardKeepsEveryAcknowledgedRecordAndNoHalfOne) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root; the fault-injector case covers a full card";
    enum : int { kPass = 0, kLostRecord = 1, kHalfRecord = 2, kNeverFull = 3, kNoRecovery = 4, kCannotMount = 77 };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string card = host_ + "/Job";
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", card.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(kCannotMount);
        mkdir((card + "/Data").c_str(), 0777);
        mkdir((card + "/Backup").c_str(), 0777);
        settings.nRecordForm = 0;
        CDataFileStore recorder(&settings);
        recorder.SetFilePath(kSog);
        recorder.SetBackupPath(kBak);
        std::set<int> acknowledged, held;
        int failures = 0;
        for (int i = 0; i < 4000 && failures < 30; ++i) {
            FeatureAttributes a;
            a.name = L"P" + std::to_wstring(i);
            a.extProperties.assign(3, std::wstring(37 + i % 11, L'x'));  // lines of varying length
            recorder.CreateFeature(a, nullptr);
            recorder.epochBuffer.AddEpoch(Fix(30 + i * 1e-6, 120, 5), false);
            if (recorder.AppendCurrentFeature(true))
                acknowledged.insert(recorder.CurrentFeature()->attributes.id);
            else
                ++failures, held.insert(recorder.CurrentFeature()->attributes.id);
        }
        if (failures == 0) _exit(kNeverFull);
        auto check = [&acknowledged]() {
            CDataFileStore reread;
            if (!reread.Load(kSog, nullptr)) return kLostRecord;
            if (!reread.UnparsedLines().empty()) return kHalfRecord;
            std::set<int> stored;
            for (int k = 0; k < reread.GetFeatureCount(); ++k) stored.insert(reread.GetFeature(k)->attributes.id);
            return stored == acknowledged ? kPass : kLostRecord;
        };
        if (int r = check(); r != kPass) _exit(r);
        // Room again (the backup copy is removed): recording goes on cleanly, and
        // the records the full card refused go first, in their order.
        unlink((card + "/Backup/Job.bak").c_str());
        FeatureAttributes a;
        a.name = L"after";
        recorder.CreateFeature(a, nullptr);
        recorder.epochBuffer.AddEpoch(Fix(31, 121, 5), false);
        if (!recorder.AppendCurrentFeature(true) || recorder.HeldVertexCount() != 0) _exit(kNoRecovery);
        acknowledged.insert(recorder.CurrentFeature()->attributes.id);
        acknowledged.insert(held.begin(), held.end());
        _exit(check());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "no private mount namespace here";
    const char* const what[] = {"", "the records on disk are not exactly the acknowledged ones", "half a record is in the file",
                                "the card never filled up", "no record could be stored once there was room"};
    EXPECT_EQ(WEXITSTATUS(status), kPass) << (WEXITSTATUS(status) < 5 ? what[WEXITSTATUS(status)] : "?");
}

namespace {
// How many rows of the file stand for each vertex of a feature: its point
// indices, each as often as a row of it is in the file.
std::multiset<int32_t> RowsOf(const std::string& bytes, int32_t id)
{
    std::multiset<int32_t> rows;
    std::istringstream in(bytes);
    std::string row;
    while (std::getline(in, row)) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        SogLineData data;
        if (ParseSogLine(MbToWide(row), data) && data.id == id) rows.insert(PointIndexOf(data.record));
    }
    return rows;
}
}  // namespace

// The data file read again while vertices wait for the card (the record
// browser reads it after a refused rewrite; another program appended to it
// meanwhile): the vertices held are in the features read, still counted as not
// in the file, and each reaches the file once, whatever writes it: the next
// store, a rewrite of the changed line, or the copy beside at the exit.
TEST_F(SogFile, VerticesHeldWhileTheFileIsReadAgainReachItOnce) {
    enum Then { kNextStore, kRewrite, kKeptBeside };
    const std::string other = Mb(L"9,[POINT],0,Other,30.0000000000,120.0000000000,5.000,1.800,,9,3D,2,1.80,1.00,1.50,"
                                 L"0,0.2500,2026-12-12 09:05:7.25,2448,525925,\r\n");
    for (const bool background : {false, true})
        for (const bool otherProgram : {false, true})
            for (const Then then : {kNextStore, kRewrite, kKeptBeside}) {
                SCOPED_TRACE(testing::Message() << (background ? "read on a worker" : "read here")
                                                << (otherProgram ? ", another program appended" : "") << ", then "
                                                << then);
                std::filesystem::remove(Host(kSog));
                store = std::make_unique<CDataFileStore>(&settings);
                store->SetFilePath(kSog);
                store->SetBackupPath(kBak);
                NewFeature(L"L1", kFormLine);
                const int32_t id = store->CurrentFeature()->attributes.id;
                for (int i = 0; i < 3; ++i) ASSERT_TRUE(Store({Fix(30 + i * 1e-5, 120, 5)}));
                {
                    IoFaultInjector full;
                    full.FailAtByte(0);
                    full.OnlyPathsContaining("Job.sog");
                    for (int i = 3; i < 5; ++i) EXPECT_FALSE(Store({Fix(30 + i * 1e-5, 120, 5)}));
                }
                ASSERT_EQ(store->HeldVertexCount(), 2u);
                if (otherProgram) std::ofstream(Host(kSog), std::ios::binary | std::ios::app) << other;
                if (background) {
                    ASSERT_TRUE(store->StartLoad(kSog, nullptr, nullptr));
                    ASSERT_TRUE(store->FinishLoad());
                } else {
                    ASSERT_TRUE(store->Load(kSog, nullptr));
                }
                CFeature* line = store->FindFeatureById(id);
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line->vertices.size(), 5u) << "the vertices held are in what was read";
                EXPECT_EQ(store->VerticesInFile(*line), 3) << "and not counted as in the file";
                EXPECT_EQ(store->HeldVertexCount(), 2u);
                std::multiset<int32_t> expected{0, 1, 2, 3, 4};
                switch (then) {
                case kNextStore:
                    store->SetCurrentFeature(line);
                    ASSERT_TRUE(Store({Fix(30.1, 120, 5)}));
                    expected.insert(5);
                    break;
                case kRewrite:
                    store->NoteChange(line);
                    line->attributes.remark = L"changed";
                    ASSERT_TRUE(store->Save()) << store->LastWriteError();
                    break;
                case kKeptBeside: {
                    const std::wstring beside = store->KeepHeldBeside();
                    ASSERT_FALSE(beside.empty()) << store->LastWriteError();
                    EXPECT_EQ(RowsOf(ReadBytes(beside), id), (std::multiset<int32_t>{3, 4}));
                    expected = {0, 1, 2};
                    break;
                }
                }
                EXPECT_EQ(store->HeldVertexCount(), 0u);
                const std::string bytes = ReadBytes(kSog);
                EXPECT_EQ(RowsOf(bytes, id), expected) << bytes;
                EXPECT_EQ(RowsOf(bytes, 9).size(), otherProgram ? 1u : 0u) << "the other program's row stays";
                if (then != kKeptBeside) {
                    EXPECT_EQ(store->VerticesInFile(*line), static_cast<int32_t>(expected.size()));
                }
                for (const auto& entry : std::filesystem::directory_iterator(Host(L"\\Job\\Data")))
                    if (entry.path().filename() != "Job.sog") {
                        std::filesystem::remove(entry.path());
                    }
            }
}

// Automatic line recording onto a real card: a small ext2 file system of 1 KB
// blocks, mounted in a private mount namespace, that fills while the line is
// recorded (the data file's last block takes part of a line before the card
// refuses), then gets room again as another file goes, then the line ends and
// the program leaves; the program is killed at moments in between. The file
// always holds the line from its first vertex, each vertex once and whole, and
// at least as many as the status line last counted; after an orderly end, all
// of them.
TEST_F(SogFile, AnAutomaticLineOnARealCardKilledAtAnyMomentKeepsWhatWasCounted) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root; the fault-injector cases cover a full card";
    enum : int32_t { kFilling = 1, kFreed = 2, kEnded = 3, kLeft = 4 };
    struct Note {
        int32_t phase = 0, ok = 0, inFile = 0, held = 0, recorded = 0;
    };
    const struct Moment {
        const char* name;
        std::function<bool(const Note&)> kill;
    } moments[] = {
        {"the 10th vertex", [](const Note& n) { return n.recorded == 10; }},
        {"the first refusal", [](const Note& n) { return !n.ok; }},
        {"three held", [](const Note& n) { return n.held == 3; }},
        {"the first store with room again", [](const Note& n) { return n.phase == kFreed; }},
        {"the line's end", [](const Note& n) { return n.phase == kEnded; }},
        {"never: the program leaves", [](const Note&) { return false; }},
    };
    enum : int { kPass = 0, kNeverFull = 3, kCannotMount = 77 };
    const std::string image = host_ + "/card.img";
    const std::string data = Host(L"\\Job\\Data");
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        std::filesystem::remove(Host(kSog));
        const std::string make = "rm -f '" + image + "' && truncate -s 160K '" + image +
                                 "' && mkfs.ext2 -q -b 1024 -m 0 -F '" + image + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        int notes[2];
        ASSERT_EQ(pipe(notes), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(notes[0]);
            if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                std::system(("mount -o loop '" + image + "' '" + data + "' 2>/dev/null").c_str()) != 0)
                _exit(kCannotMount);
            // Another file on the card, which goes to give it room again.
            const std::string filler = data + "/photo.jpg";
            std::ofstream(filler, std::ios::binary) << std::string(40 * 1024, 'x');
            settings.nRecordForm = 0;
            CDataFileStore recorder(&settings);
            recorder.SetFilePath(kSog);
            recorder.SetBackupPath(kBak);
            FeatureAttributes a;
            a.name = L"L1";
            a.form = kFormLine;
            recorder.CreateFeature(a, nullptr);
            const CFeature* line = recorder.CurrentFeature();
            int32_t recorded = 0;
            auto say = [&](int32_t phase, bool ok) {
                Note n{phase, ok, recorder.VerticesInFile(*line),
                       static_cast<int32_t>(recorder.HeldVertexCount()), recorded};
                if (write(notes[1], &n, sizeof n) != sizeof n) _exit(2);
            };
            auto store = [&](int32_t phase) {
                SolutionRecord r = Fix(30 + recorded * 1e-6, 120, 5);
                SetPointIndex(r, recorded++);
                recorder.epochBuffer.AddEpoch(r, false);
                const bool ok = recorder.AppendCurrentFeature(true);
                say(phase, ok);
                return ok;
            };
            int refused = 0;
            while (recorded < 20000 && refused < 3)
                if (!store(kFilling)) ++refused;
            if (refused < 3) _exit(kNeverFull);
            unlink(filler.c_str());
            for (int i = 0; i < 3; ++i) store(kFreed);
            // F5: the line's end writes what is held; then the program leaves.
            say(kEnded, recorder.WriteHeldVertices());
            recorder.EndCurrentFeature();
            say(kLeft, recorder.HeldVertexCount() == 0);
            _exit(kPass);
        }
        close(notes[1]);
        Note last, n;
        int32_t counted = 0;
        bool killed = false;
        while (read(notes[0], &n, sizeof n) == sizeof n) {
            last = n;
            if (n.phase < kEnded) counted = n.inFile;
            if (moment.kill(n)) {
                kill(child, SIGKILL);
                killed = true;
                break;
            }
        }
        close(notes[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "no loop mount here";
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == kPass)) << "child status " << status;
        // The card as the killed program left it, read by e2fsprogs once its mount is gone.
        const std::string dumped = Host(L"\\Job\\Card.sog");
        std::filesystem::remove(dumped);
        const std::string dump = "debugfs -R 'dump /Job.sog " + dumped + "' '" + image + "' >/dev/null 2>&1";
        ASSERT_TRUE(WaitUntil([&] {
            return std::system(("losetup -j '" + image + "' | grep -q .").c_str()) != 0;
        })) << "the card's loop device stays";
        ASSERT_EQ(std::system(dump.c_str()), 0) << dump;
        const std::string bytes = ReadBytes(L"\\Job\\Card.sog");
        const std::multiset<int32_t> rows = RowsOf(bytes, 1);
        std::multiset<int32_t> first;
        for (int32_t i = 0; i < static_cast<int32_t>(rows.size()); ++i) first.insert(i);
        EXPECT_EQ(rows, first) << "the line from its first vertex, each once";
        EXPECT_GE(static_cast<int32_t>(rows.size()), counted) << "the status line counted " << counted;
        // No half line is read as a vertex; only the last line may be torn by the kill.
        CDataFileStore reread;
        ASSERT_TRUE(reread.Load(L"\\Job\\Card.sog", nullptr));
        EXPECT_LE(reread.UnparsedLineCount(), killed ? 1u : 0u);
        if (!killed) {
            EXPECT_EQ(last.phase, kLeft);
            EXPECT_TRUE(last.ok) << "nothing held at the exit";
            EXPECT_EQ(static_cast<int32_t>(rows.size()), last.recorded) << "every vertex recorded is in the file";
        }
    }
}

// The file read again while a line is being recorded (the record browser reads
// it after a refused rewrite): the line goes on where it stood, its next vertex
// after those stored, also a line whose every vertex so far the card refused.
TEST_F(SogFile, ALineBeingRecordedGoesOnAfterTheFileIsReadAgain) {
    for (const bool cardFull : {false, true}) {
        SCOPED_TRACE(cardFull ? "every vertex held" : "every vertex in the file");
        std::filesystem::remove(Host(kSog));
        store = std::make_unique<CDataFileStore>(&settings);
        store->SetFilePath(kSog);
        store->SetBackupPath(kBak);
        NewFeature(L"P0", kFormPoint);
        ASSERT_TRUE(Store({Fix(29, 120, 5)}));
        NewFeature(L"L1", kFormLine);
        const int32_t id = store->CurrentFeature()->attributes.id;
        {
            std::unique_ptr<IoFaultInjector> full;
            if (cardFull) {
                full = std::make_unique<IoFaultInjector>();
                full->FailAtByte(0);
                full->OnlyPathsContaining("Job.sog");
            }
            for (int i = 0; i < 2; ++i) EXPECT_EQ(Store({Fix(30 + i * 1e-5, 120, 5)}), !cardFull);
        }
        ASSERT_TRUE(store->ReadAgain(nullptr)) << store->LastReadError();
        const CFeature* line = store->CurrentFeature();
        ASSERT_NE(line, nullptr) << "the line being recorded ended";
        EXPECT_EQ(line->attributes.id, id);
        EXPECT_EQ(line->vertices.size(), 2u);
        ASSERT_TRUE(Store({Fix(30.1, 120, 5)}));
        EXPECT_EQ(RowsOf(ReadBytes(kSog), id), (std::multiset<int32_t>{0, 1, 2}));
        EXPECT_EQ(store->GetFeatureCount(), 2);
    }
}

TEST_F(SogFile, SyncFailureAfterACompleteAppendIsAWarningWithTheRecordStored) {
    settings.nRecordForm = 0;
    NewFeature(L"P1", kFormPoint);
    {
        IoFaultInjector fault;
        fault.FailFsync(EIO);
        ASSERT_TRUE(Store({Fix(1, 1, 1)}));
    }
    EXPECT_NE(store->LastWriteWarning().find(L"Job.sog"), std::wstring::npos);
    const std::string sog = ReadBytes(kSog);
    EXPECT_EQ(std::count(sog.begin(), sog.end(), '\n'), 1);
    NewFeature(L"P2", kFormPoint);
    ASSERT_TRUE(Store({Fix(2, 2, 2)}));
    EXPECT_TRUE(store->LastWriteWarning().empty()) << "a clean write clears the warning";
}

// Every prefix of a record line, ended as the next append ends a torn line, or
// left as the file's last line: a record only when every field of it is whole,
// and a rewrite never turns the rest into records.
TEST_F(SogFile, EveryCutOfARecordLineIsNeverTakenForAWrongRecord) {
    FeatureAttributes a;
    a.id = 1;
    a.name = L"A";
    const std::string first = Mb(FormatSogLine(a, 0, Fix(1, 2, 3)));
    FeatureAttributes b;
    b.id = 2;
    b.form = kFormLine;
    b.name = L"测站B";
    b.remark = L"r";
    b.antennaHeight = 1.5;
    b.extProperties = {L"p1", L"木"};
    SolutionRecord rb = Fix(31.25, 121.5, 99.999);
    rb.gpsSeconds = 345678;
    const std::wstring lineB = FormatSogLine(b, 4, rb);
    const std::wstring bodyB = lineB.substr(0, lineB.size() - 2);
    const std::string third = Mb(FormatSogLine(a, 1, Fix(1, 2, 4)));
    settings.nRecordForm = 0;

    for (size_t cut = 1; cut <= bodyB.size(); ++cut) {
        const std::wstring prefix = bodyB.substr(0, cut);
        const bool whole = prefix.back() == L',' && std::count(prefix.begin(), prefix.end(), L',') >= 20;
        for (bool last : {false, true}) {
            WriteBytes(kSog, first + Mb(prefix) + (last ? "" : "\r\n" + third));
            for (int pass = 0; pass < 2; ++pass) {  // as read, then after a rewrite of what was read
                CDataFileStore reread(&settings);
                ASSERT_TRUE(reread.Load(kSog, nullptr));
                const CFeature* got = reread.FindFeatureById(2);
                ASSERT_EQ(got != nullptr, whole) << "cut " << cut << " last " << last << " pass " << pass;
                ASSERT_EQ(reread.FindFeatureById(1)->vertices.size(), last ? 1u : 2u);
                if (got) {
                    const StoredVertex& v = got->vertices.at(0);
                    EXPECT_EQ(got->attributes.name, L"测站B");
                    EXPECT_DOUBLE_EQ(v.height, 99.999);
                    EXPECT_DOUBLE_EQ(v.gpsSeconds, 345678);
                    EXPECT_EQ(PointIndexOf(v), 4);
                    EXPECT_EQ(got->attributes.extProperties.size(),
                              std::count(prefix.begin(), prefix.end(), L',') - 20u);
                }
                ASSERT_TRUE(reread.Save());
            }
        }
    }
}

TEST_F(SogFile, LinesWithAShiftedOrDamagedFieldAreKeptButNotRead) {
    FeatureAttributes a;
    a.id = 3;
    a.name = L"N";
    const std::wstring good = FormatSogLine(a, 0, Fix(1, 2, 3));
    auto replaced = [&good](const wchar_t* from, const wchar_t* to) {
        std::wstring line = good;
        line.replace(line.find(from), std::wcslen(from), to);
        return line;
    };
    const std::wstring bad[] = {
        replaced(L",N,", L",N,x,"),                 // a comma in the name shifts every later field
        replaced(L"1.0000000000", L"1.00000000x0"),  // latitude
        replaced(L",9,3D,", L",9.5,3D,"),           // an integer field
        replaced(L"2026-12-12 09:05:7.25", L"2026-12-12 09:05"),
        replaced(L",2448,", L",,"),
        good.substr(0, 30) + good,  // a torn line glued to the next by an old writer
        replaced(L",N,", (L",N" + std::wstring(70000, L'N') + L",").c_str()),  // longer than any record written
        // A damaged section word is no record: read as a point, a line would become points at the next rewrite.
        [&good] {
            std::wstring line = good;
            return line.replace(line.find(L"[POINT]"), 7, std::wstring(L"[LI\0NE]", 7));
        }(),
        replaced(L"[POINT]", L"[LINE]x"),
        replaced(L"[POINT]", L"UNKNOW"),
        // A month, day, hour or minute no clock gives, beyond what a vertex holds of it.
        replaced(L"2026-12-12 09:05:", L"2026-300-12 09:05:"),
        replaced(L"2026-12-12 09:05:", L"2026-12--129 09:05:"),
        replaced(L"2026-12-12 09:05:", L"2026-12-12 128:05:"),
        replaced(L"2026-12-12 09:05:", L"2026-12-12 09:4294967:"),
    };
    for (const auto& line : bad) {
        WriteBytes(kSog, Mb(good + line));
        CDataFileStore reread(&settings);
        ASSERT_TRUE(reread.Load(kSog, nullptr));
        ASSERT_EQ(reread.GetFeatureCount(), 1) << Mb(line);
        EXPECT_EQ(reread.GetFeature(0)->vertices.size(), 1u) << Mb(line);
        ASSERT_EQ(reread.UnparsedLines().size(), 1u) << Mb(line);
        EXPECT_EQ(reread.UnparsedLines()[0] + L"\r\n", line);
    }
}

TEST_F(SogFile, RecorderKilledMidAppendLosesAtMostTheRecordBeingWritten) {
    settings.nRecordForm = 0;
    int kills = 0;
    for (int round = 0; round < 15; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CDataFileStore recorder(&settings);
            recorder.SetFilePath(kSog);
            recorder.SetBackupPath(kBak);
            recorder.Load(kSog, nullptr);  // as the program does: new ids follow the stored ones
            FeatureAttributes a;
            a.name = L"K";
            a.extProperties.assign(50, std::wstring(40, L'x'));  // long lines widen the window
            recorder.CreateFeature(a, nullptr);
            for (int i = 0;; ++i) {
                SolutionRecord r = Fix(10 + i * 1e-6, 20, 3);
                SetPointIndex(r, i);
                recorder.epochBuffer.AddEpoch(r, false);
                recorder.AppendCurrentFeature(true);
            }
        }
        // Let the recorder get going (the file grows), then kill it at a varying moment.
        const auto before = Exists(kSog) ? std::filesystem::file_size(Host(kSog)) : 0;
        WaitUntil([&] { return Exists(kSog) && std::filesystem::file_size(Host(kSog)) > before; }, kWaitLimit,
                  std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        ++kills;
    }
    CDataFileStore reread(&settings);
    ASSERT_TRUE(reread.Load(kSog, nullptr));
    // Every line is whole except at most one torn tail per kill.
    EXPECT_LE(reread.UnparsedLines().size(), static_cast<size_t>(kills));
    ASSERT_GT(reread.GetFeatureCount(), 0);
    std::string text = ReadBytes(kSog);
    size_t lines = std::count(text.begin(), text.end(), '\n');
    size_t vertices = 0;
    for (int i = 0; i < reread.GetFeatureCount(); ++i) vertices += reread.GetFeature(i)->vertices.size();
    EXPECT_GE(vertices + reread.UnparsedLines().size(), lines);
}
