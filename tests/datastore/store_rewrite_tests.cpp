// The data file's rewrite writes only what it means to change, in its place,
// and only over the file it read; records with any antenna height the program
// ever took are records; a read being dropped stops within a block.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "StoreTestSupport.h"
#include "datastore/DataFileStore.h"
#include "datastore/FileLines.h"
#include "datastore/SogLine.h"

namespace {

const std::wstring kSog = L"\\Data\\Day2.sog";

std::string Row(int id, const std::wstring& name, double antenna = 1.5, int form = kFormPoint, int index = 0,
                double lat = 30.5)
{
    FeatureAttributes a;
    a.id = id;
    a.form = form;
    a.name = name;
    a.antennaHeight = antenna;
    return WideToMb(FormatSogLine(a, index, Fix(lat + id * 1e-5, 114.3, 25.0)));
}

// Records 1..n, as the record dialog appends them.
std::string Points(int from, int to)
{
    std::string text;
    for (int id = from; id <= to; ++id) text += Row(id, L"P" + std::to_wstring(id));
    return text;
}

class StoreRewriteTest : public DeviceRootFixture {};

TEST_F(StoreRewriteTest, EveryLineKeepsItsPlaceAndOnlyTheChangedFeaturesLinesChange)
{
    // A line no record between records 5 and 6, LF line ends among CRLF ones, a
    // torn last line: all stand where they stood after a modify and a delete.
    const std::string note = "written by another program, between 5 and 6";
    std::string lf = Row(8, L"P8");
    lf.replace(lf.size() - 2, 2, "\n");
    const std::string file = Points(1, 5) + note + "\r\n" + Points(6, 7) + lf + "9,[POINT],0,P9,30.5";
    WriteBytes(kSog, file);
    CDataFileStore store;
    ASSERT_TRUE(store.Load(kSog, nullptr));
    ASSERT_EQ(store.GetFeatureCount(), 8);
    CFeature* p3 = store.FindFeatureById(3);
    store.NoteChange(p3);
    p3->attributes.name = L"Q3";
    store.DeleteFeature(store.FindFeatureById(6));
    ASSERT_TRUE(store.Save()) << WideToUtf8(store.LastWriteError());
    std::string expected = file;
    expected.replace(expected.find(Row(3, L"P3")), Row(3, L"P3").size(), Row(3, L"Q3"));
    expected.erase(expected.find(Row(6, L"P6")), Row(6, L"P6").size());
    EXPECT_EQ(ReadBytes(kSog), expected);
    // Nothing changed: not a byte moves.
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadBytes(kSog), expected);
}

TEST_F(StoreRewriteTest, ARewriteNeverGoesOverWhatAnotherProgramWroteSinceTheRead)
{
    const std::string file = Points(1, 6);
    std::string renamed = file;
    renamed.replace(renamed.find(",P5,"), 4, ",Q5,");
    const struct {
        const char* what;
        std::string theirs;
    } changes[] = {
        {"a record appended after the open", file + Row(7, L"P7")},
        {"a point renamed in place, same size", renamed},
        {"cut short", file.substr(0, file.size() / 2)},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        WriteBytes(kSog, file);
        CDataFileStore store;
        ASSERT_TRUE(store.Load(kSog, nullptr));
        // The program's own appends are its own.
        FeatureAttributes a;
        a.name = L"N1";
        ASSERT_TRUE(store.CreateFeature(a, nullptr));
        store.epochBuffer.AddEpoch(Fix(30.6, 114.4, 20), false);
        ASSERT_TRUE(store.AppendCurrentFeature(true));
        const std::string ours = ReadBytes(kSog);
        WriteBytes(kSog, c.theirs + ours.substr(file.size()));
        store.NoteChange(store.FindFeatureById(2));
        store.FindFeatureById(2)->attributes.name = L"Q2";
        EXPECT_FALSE(store.Save());
        EXPECT_TRUE(store.LastSaveFoundFileChanged());
        EXPECT_NE(store.LastWriteError().find(kSog), std::wstring::npos) << "the file is named";
        EXPECT_EQ(ReadBytes(kSog), c.theirs + ours.substr(file.size())) << "theirs stays";
        // Ours is kept beside it, whole.
        const std::wstring copy = store.SaveCopyBeside();
        ASSERT_EQ(copy, L"\\Data\\Day2-edited.sog");
        CDataFileStore kept;
        ASSERT_TRUE(kept.Load(copy, nullptr));
        EXPECT_EQ(kept.GetFeatureCount(), 7);
        EXPECT_EQ(kept.FindFeatureById(2)->attributes.name, L"Q2");
        DeleteFileW(copy);
    }
}

// Antenna heights below the mark were taken where they were typed: the rows are
// records, and a rewrite gives them back as they were.
TEST_F(StoreRewriteTest, NegativeAntennaHeightsAreRecords)
{
    std::string file = Row(1, L"P1", -0.3);
    for (int i = 0; i < 5; ++i) file += Row(2, L"L1", -0.05, kFormLine, i, 30.5 + i * 1e-4);
    file += Row(3, L"P3", 1e6);
    WriteBytes(kSog, file);
    CDataFileStore store;
    ASSERT_TRUE(store.Load(kSog, nullptr));
    EXPECT_EQ(store.UnparsedLineCount(), 0u);
    ASSERT_EQ(store.GetFeatureCount(), 3);
    EXPECT_EQ(store.FindFeatureById(1)->attributes.antennaHeight, -0.3);
    EXPECT_EQ(store.FindFeatureById(2)->vertices.size(), 5u);
    EXPECT_EQ(store.FindFeatureById(2)->attributes.antennaHeight, -0.05);
    EXPECT_EQ(store.FindFeatureById(3)->attributes.antennaHeight, 1e6);
}

// A read that is dropped stops within a block: what it read is never taken in.
TEST_F(StoreRewriteTest, ADroppedReadStopsWithinABlock)
{
    std::string file;
    while (file.size() < (3u << 20)) file += Points(1, 2000);
    WriteBytes(kSog, file);
    std::mutex m;
    std::condition_variable changed;
    bool reading = false, stopSeen = false;
    CDataFileStore::s_onBackgroundBlock = [&](const CDataFileStore& read) {
        std::unique_lock lock(m);
        if (!reading) {
            reading = true;
            changed.notify_all();
            // Held until the read is dropped (or a generous bound passes).
            for (int i = 0; i < 3000 && !read.StopRequested(); ++i) {
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                lock.lock();
            }
            stopSeen = read.StopRequested();
        }
    };
    bool installed = false;
    {
        CDataFileStore store;
        ASSERT_TRUE(store.StartLoad(kSog, nullptr, [&](bool) { installed = true; }));
        {
            std::unique_lock lock(m);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return reading; }));
        }
        store.CancelLoad();
        EXPECT_FALSE(store.LoadPending());
        EXPECT_EQ(store.GetFeatureCount(), 0);
    }
    CDataFileStore::s_onBackgroundBlock = nullptr;
    EXPECT_TRUE(stopSeen) << "the read was told to stop while it read";
    EXPECT_FALSE(installed);
    EXPECT_EQ(ReadBytes(kSog), file);
}

TEST_F(StoreRewriteTest, AStoreThatCouldNotReadItsFileWritesNothingToIt)
{
    WriteBytes(kSog, Points(1, 3));
    CDataFileStore store;
    store.RefuseWrites(kSog, L"Input/output error");
    FeatureAttributes a;
    ASSERT_TRUE(store.CreateFeature(a, nullptr));
    store.epochBuffer.AddEpoch(Fix(30.6, 114.4, 20), false);
    EXPECT_FALSE(store.AppendCurrentFeature(true));
    EXPECT_NE(store.LastWriteError().find(kSog), std::wstring::npos);
    EXPECT_NE(store.LastWriteError().find(L"Input/output error"), std::wstring::npos);
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(ReadBytes(kSog), Points(1, 3));
}

}  // namespace
