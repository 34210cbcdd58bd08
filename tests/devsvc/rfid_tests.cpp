// RFID through its public header: the switch, reader discovery and creation,
// reader information, tag types and scans over the simulated readers, tag reads
// and writes with retries and block locks, trigger listeners on the reader's
// window thread, answers that do not add up, and each failure as its exception.
#include "DeviceFixture.h"

#include <OrvelVantrik/Rfid.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

namespace R = OrvelVantrik::RFID;
using devtest::Thrown;

namespace {

// The tag SetUp puts in the field; tests remove it and look up its stored bytes by this UID. Its
// text form is lower case with leading zeros kept, so these six bytes read 0xe00401500aff.
const std::vector<uint8_t> kUid = {0xE0, 0x04, 0x01, 0x50, 0x0A, 0xFF};

// Turns each trigger code into decimal text in a Recorder it does not own. Several listeners may
// share one recorder, so the order of its entries shows the order in which they were called.
struct Listener : R::TriggerEventListener {
    Recorder* rec;
    explicit Listener(Recorder* r) : rec(r) {}
    void TriggerEventCallback(uint32_t const& t) override { rec->Add(std::to_wstring(t)); }
};

// Gives n consecutive byte values starting at first. The fixture's tag is filled with Bytes(32,
// 0x10), so the byte at offset k holds 0x10 + k and any slice of the tag can be written as another
// call: block 1 is Bytes(4, 0x14).
std::vector<uint8_t> Bytes(size_t n, uint8_t first)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}

// Starts with the switch on, readers 1 and 2 present and one 32-byte tag in the field of the
// first. Tests that need the switch off, no reader or an empty field build on DeviceTest instead.
class RfidTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(OvtSim::SetRfidEnabled(true));
        ASSERT_TRUE(OvtSim::SetRfidReader(1, true));
        ASSERT_TRUE(OvtSim::SetRfidReader(2, true));
        // 8 blocks of 4 bytes.
        ASSERT_TRUE(OvtSim::PutTagInField(1, kUid, 8, 4, Bytes(32, 0x10)));
    }
    // CreateReaderInstance hands back a raw pointer the caller must delete, so it is wrapped at
    // once. Exceptions pass through to the test, and a result that is not kept closes the reader
    // at the end of the statement.
    std::unique_ptr<R::ReaderBase> Open(const std::wstring& name = L"RFD1:")
    {
        return std::unique_ptr<R::ReaderBase>(R::CreateReaderInstance(name));
    }
    // The one tag a scan finds.
    R::TagBase& OnlyTag(R::ReaderBase& reader)
    {
        // A failed EXPECT does not stop the function, so at() is what keeps an empty result from
        // being indexed. The reference points into reader.Tags: callers keep the reader alive and
        // do not scan again while they use it.
        EXPECT_EQ(reader.ScanForTags(), 1u);
        return reader.Tags.at(0);
    }
};

}  // namespace

TEST_F(DeviceTest, RfidSwitchedOff)
{
    // A reader is present, so what follows is refused because of the switch alone.
    ASSERT_TRUE(OvtSim::SetRfidReader(1, true));
    EXPECT_FALSE(R::IsRfidEnabled());
    // With the switch off, listing gives an empty result, while the same call with the switch on
    // and no readers throws.
    EXPECT_TRUE(R::EnumerateSupportedReaders().empty());
    // The delete matters only if a reader is returned by mistake: it then does not leak, and the
    // missing exception fails the comparison.
    EXPECT_EQ(Thrown<std::runtime_error>([] { delete R::CreateReaderInstance(L"RFD1:"); }), "Not Supported");
    std::vector<uint8_t> uid = kUid;
    // Building a tag directly meets the switch too, without a reader having been opened first.
    EXPECT_EQ(Thrown<std::runtime_error>([&] { R::TagBase(1, 1, uid); }), "Not Supported");
}

TEST_F(DeviceTest, RfidOnWithoutReaders)
{
    ASSERT_TRUE(OvtSim::SetRfidEnabled(true));
    EXPECT_TRUE(R::IsRfidEnabled());
    // Having no reader at all is an error for listing as well as for opening, with the same text.
    // Asking for an absent reader while others exist gives a different one, "Failed to find
    // driver."
    EXPECT_EQ(Thrown<std::runtime_error>([] { R::EnumerateSupportedReaders(); }), "Failed to initialize drivers.");
    EXPECT_EQ(Thrown<std::runtime_error>([] { delete R::CreateReaderInstance(L"RFD1:"); }),
              "Failed to initialize drivers.");
}

TEST_F(RfidTest, ReadersTagTypesAndScans)
{
    EXPECT_EQ(R::EnumerateSupportedReaders(), (std::vector<std::wstring>{L"RFD1:", L"RFD2:"}));
    EXPECT_EQ(Thrown<std::runtime_error>([&] { Open(L"RFD3:"); }), "Failed to find driver.");
    auto reader = Open();
    EXPECT_EQ(reader->GetReaderInfo(),
              (std::vector<std::wstring>{L"Manufacturer: Orvel Vantrik", L"Major version: 2", L"Minor version: 7"}));
    EXPECT_EQ(reader->EnumerateSupportedTagTypes(),
              (std::vector<std::wstring>{L"ISO-15693", L"ANSI-256", L"ICODE", L"TAGIT", L"PICOTAG", L"MICROCHIP",
                                         L"EPC CLASS 0", L"EPC CLASS 0 PLUS", L"EPC CLASS 1", L"EPC CLASS 1 119",
                                         L"ISO 18000", L"EM", L"BISTAR"}));
    // An empty field scans to no tag (the driver's empty answer once came from no buffer).
    ASSERT_TRUE(OvtSim::RemoveTagFromField(kUid));
    EXPECT_EQ(reader->ScanForTags(), 0u);
    EXPECT_TRUE(reader->Tags.empty());
    // A tag of every type the reader lists, and of codes it does not name.
    const std::vector<std::pair<uint8_t, std::wstring>> types = {
        {1, L"ISO-15693"}, {2, L"ANSI-256"},  {3, L"ICODE"},     {4, L"TAGIT"},   {5, L"PICOTAG"},
        {6, L"MICROCHIP"}, {7, L"EPC CLASS 0"}, {8, L"EPC CLASS 0 PLUS"}, {9, L"EPC CLASS 1"},
        {10, L"EPC CLASS 1 119"}, {12, L"ISO 18000"}, {13, L"EM"}, {14, L"BISTAR"},
        {0, L"Unknown"}, {11, L"Unknown"}, {15, L"Unknown"},
    };
    // Tags go in at most eight at a time because one scan returns no more than ten. The sixteen
    // entries make two rounds, 0 to 7 and 8 to 15, and each round takes its own tags out again so
    // that the next starts with an empty field.
    for (size_t first = 0; first < types.size(); first += 8) {
        std::map<std::wstring, std::wstring> want;  // uid text -> type name
        for (size_t i = first; i < std::min(types.size(), first + 8); i++) {
            // The index is the second UID byte, which keeps the tags apart and ties each one to
            // its type: entry 9 becomes 0x0a09 in the text built below.
            const std::vector<uint8_t> uid = {0x0A, static_cast<uint8_t>(i)};
            ASSERT_TRUE(OvtSim::PutTagInField(types[i].first, uid, 2, 8));
            wchar_t text[16];
            swprintf(text, 16, L"0x0a%02x", static_cast<unsigned>(i));
            want[text] = types[i].second;
        }
        // The count is checked apart from the maps, since a tag reported twice would collapse into
        // one key and go unseen. Comparing maps leaves the order of tags within a scan open.
        ASSERT_EQ(reader->ScanForTags(), want.size());
        std::map<std::wstring, std::wstring> got;
        for (auto& tag : reader->Tags)
            got[tag.UidHexString()] = tag.TypeName();
        EXPECT_EQ(got, want);
        for (size_t i = first; i < std::min(types.size(), first + 8); i++)
            ASSERT_TRUE(OvtSim::RemoveTagFromField({0x0A, static_cast<uint8_t>(i)}));
    }
    // At most ten tags come back from one scan.
    for (uint8_t i = 0; i < 12; i++)
        ASSERT_TRUE(OvtSim::PutTagInField(1, {0xB0, i}, 1, 4));
    // The field was empty before these twelve tags, so ten is the limit of the scan and not the
    // number present.
    EXPECT_EQ(reader->ScanForTags(), 10u);
    EXPECT_EQ(reader->Tags.size(), 10u);
}

TEST_F(RfidTest, ReadsAndWritesWholeTagsAndBlocks)
{
    auto reader = Open();
    R::TagBase& tag = OnlyTag(*reader);
    EXPECT_EQ(tag.UidHexString(), L"0xe00401500aff");
    EXPECT_EQ(tag.BlockCount(), 8u);
    EXPECT_EQ(tag.BlockSize(), 4u);
    EXPECT_EQ(tag.TagSize(), 32u);
    std::vector<uint8_t> all(100, 0);
    // Read stops at the end of the tag and returns the bytes it copied: 32 of the 100 asked for.
    EXPECT_EQ(tag.Read(all.data(), 100), 32u);  // the tag is smaller than the buffer
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + 32), Bytes(32, 0x10));
    std::vector<uint8_t> two(8);
    // Blocks 3 and 4 are bytes 12 to 19, and 0x10 + 12 is 0x1C, the first value expected.
    tag.ReadBlock(two.data(), 8, 3, 2);
    EXPECT_EQ(two, Bytes(8, 0x1C));

    // Ten bytes: blocks 0 and 1 whole, block 2 read, changed at its start and written back.
    std::vector<uint8_t> ten = Bytes(10, 0xA0);
    // The return value counts the caller's bytes, 10, although three blocks of 12 bytes are
    // touched. Bytes 10 and 11 must keep their old values, 0x1A and 0x1B, which is why block 2 has
    // to be read first.
    EXPECT_EQ(tag.Write(ten.data(), 10), 10u);
    std::vector<uint8_t> want = Bytes(32, 0x10);
    std::copy(ten.begin(), ten.end(), want.begin());
    // The simulator's own copy is compared, so a mistake shared by the library's Read and Write
    // cannot hide.
    EXPECT_EQ(OvtSim::TagData(kUid), want);
    std::vector<uint8_t> block = {1, 2, 3, 4};
    // Without a count one block is written. Block 7 is the last and starts at byte 7 * 4 = 28.
    tag.WriteBlock(block.data(), 4, 7);
    std::copy(block.begin(), block.end(), want.begin() + 28);
    EXPECT_EQ(OvtSim::TagData(kUid), want);
}

TEST_F(RfidTest, RetriesAndBlockLocks)
{
    auto reader = Open();
    R::TagBase& tag = OnlyTag(*reader);
    std::vector<uint8_t> buf(4);
    // Two failures are retried; a third is the tag's absence.
    ASSERT_TRUE(OvtSim::SetDriverFault(L"RFD", 0x81002017, OvtSim::DriverFault::Fail, 2));
    // With two failures set the third try succeeds, and the caller sees nothing but the data.
    // Three failures, as below, use up the tries.
    tag.ReadBlock(buf.data(), 4, 1);
    EXPECT_EQ(buf, Bytes(4, 0x14));
    ASSERT_TRUE(OvtSim::SetDriverFault(L"RFD", 0x81002017, OvtSim::DriverFault::Fail, 3));
    EXPECT_EQ(Thrown<R::RfidTagNotAvailableException>([&] { tag.ReadBlock(buf.data(), 4, 1); }),
              "Read Failed. The tag is not available.");
    ASSERT_TRUE(OvtSim::SetDriverFault(L"RFD", 0x81002017, OvtSim::DriverFault::Short, 3));
    // A short answer counts as a failed try like a refusal does, so three of them end the
    // whole-tag read.
    EXPECT_EQ(Thrown<std::runtime_error>([&] { tag.Read(buf.data(), 4); }), "Read Failed.");
    ASSERT_TRUE(OvtSim::SetDriverFault(L"RFD", 0x8100201F, OvtSim::DriverFault::Fail, 2));
    std::vector<uint8_t> data = {9, 9, 9, 9};
    // The block is stored only on the third try; the simulator's copy is checked below because the
    // call returns nothing to compare.
    tag.WriteBlock(data.data(), 4, 0);
    const auto stored = OvtSim::TagData(kUid);
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 4), data);
    ASSERT_TRUE(OvtSim::SetDriverFault(L"RFD", 0x8100201F, OvtSim::DriverFault::Fail, 3));
    EXPECT_EQ(Thrown<R::RfidTagNotAvailableException>([&] { tag.WriteBlock(data.data(), 4, 0); }),
              "Write failed. Tag is not available.");
    ASSERT_TRUE(OvtSim::SetDriverFault(L"RFD", 0x8100201F, OvtSim::DriverFault::Fail, 3));
    // The same three failures that WriteBlock reports as an absent tag come out of Write with its
    // own general text, so callers cannot expect one exception from both.
    EXPECT_EQ(Thrown<std::runtime_error>([&] { tag.Write(data.data(), 4); }), "Write Failed.");

    // A locked block refuses writes and says so; blocks before it were written.
    tag.LockBlock(2);
    EXPECT_EQ(Thrown<R::RfidTagLockedException>([&] { tag.WriteBlock(data.data(), 4, 2); }),
              "Write failed. The tag is locked.");
    // Twelve bytes cover blocks 0 to 2, and only block 2 is locked, so the write fails at its last
    // block.
    std::vector<uint8_t> twelve(12, 0x55);
    EXPECT_EQ(Thrown<std::runtime_error>([&] { tag.Write(twelve.data(), 12); }), "Tag is locked.");
    // Byte 4 opens block 1 and has the new value; byte 8 opens block 2 and still holds 0x10 + 8 =
    // 0x18. A write that throws may therefore have changed part of the tag, and nothing is rolled
    // back.
    EXPECT_EQ(OvtSim::TagData(kUid)[4], 0x55);
    EXPECT_EQ(OvtSim::TagData(kUid)[8], 0x18);
    // One failure is enough here: unlike reads and writes, locking is not tried again.
    ASSERT_TRUE(OvtSim::SetDriverFault(L"RFD", 0x81002027, OvtSim::DriverFault::Fail, 1));
    EXPECT_EQ(Thrown<std::runtime_error>([&] { tag.LockBlock(5, 2); }), "Lock Failed. Reader error.");
    // Block 7 was not locked by any call above, so its refusal comes from locking the whole tag.
    tag.Lock();
    EXPECT_EQ(Thrown<R::RfidTagLockedException>([&] { tag.WriteBlock(data.data(), 4, 7); }),
              "Write failed. The tag is locked.");
    // The library offers no way back from a lock, so anything that needs to write must come before
    // this point.
    EXPECT_EQ(Thrown<std::runtime_error>([&] { tag.Unlock(); }), "Not Supported");
}

TEST_F(RfidTest, TagFailuresAsExceptions)
{
    auto reader = Open();
    R::TagBase& tag = OnlyTag(*reader);
    using IA = std::invalid_argument;
    using RE = std::runtime_error;
    std::vector<uint8_t> buf(64);
    // Each row breaks one rule, except where the order of checks is the point. The 64 bytes are
    // ample for most rows, so the size check cannot answer first. For the 8 blocks of 4 bytes,
    // start 6 with count 3 ends at 9, past the last block; two blocks need 8 bytes and get 7;
    // three need 12 and get 11.
    const struct {
        std::function<void()> call;
        std::string text;
    } invalid[] = {
        {[&] { tag.ReadBlock(nullptr, 4, 0); }, "Invalid buffer specified."},
        {[&] { tag.Write(nullptr, 4); }, "Invalid buffer specified."},
        {[&] { tag.ReadBlock(buf.data(), 64, 8, 0); }, "Invalid index specified."},  // before the count
        {[&] { tag.ReadBlock(buf.data(), 64, 0, 0); }, "Invalid number of blocks to read specified."},
        {[&] { tag.ReadBlock(buf.data(), 64, 0, 9); }, "Invalid number of blocks to read specified."},
        {[&] { tag.ReadBlock(buf.data(), 64, 6, 3); }, "Invalid block range specified."},
        {[&] { tag.ReadBlock(buf.data(), 7, 0, 2); }, "Buffer too small. 8 bytes required."},
        {[&] { tag.WriteBlock(buf.data(), 64, 0, 0); }, "Invalid number of blocks to write specified."},
        {[&] { tag.WriteBlock(buf.data(), 11, 1, 3); }, "Insufficient data supplied. 12 bytes required."},
        {[&] { tag.LockBlock(0, 0); }, "Invalid number of blocks to lock specified."},
        {[&] { tag.LockBlock(8); }, "Invalid index specified."},
    };
    // The tag is still in the field here. The block checks depend on its layout, and once it is
    // gone the same calls fail with "Error querying tag information." instead.
    for (const auto& c : invalid)
        EXPECT_EQ(Thrown<IA>(c.call), c.text);
    EXPECT_EQ(Thrown<RE>([&] { tag.Read(nullptr, 4); }), "Zero length read buffer.");
    EXPECT_EQ(Thrown<RE>([&] { tag.Read(buf.data(), 0); }), "Zero length read buffer.");
    // One byte more than the tag holds is refused outright, where Read would have shortened the
    // request.
    EXPECT_EQ(Thrown<RE>([&] { tag.Write(buf.data(), 33); }), "Too much data.");

    // The tag leaves the field.
    ASSERT_TRUE(OvtSim::RemoveTagFromField(kUid));
    // The calls above already needed the layout, yet it is not answered from memory now: the tag
    // must be in the field when it is asked.
    EXPECT_EQ(Thrown<R::RfidTagNotAvailableException>([&] { tag.BlockCount(); }),
              "Query failed. The tag is not available.");
    EXPECT_EQ(Thrown<R::RfidTagNotAvailableException>([&] { tag.BlockSize(); }),
              "Query failed. The tag is not available.");
    // Only the two direct queries are checked for the absent-tag exception. The calls that need
    // the layout on their way to something else replace it with a text of their own.
    EXPECT_EQ(Thrown<RE>([&] { tag.TagSize(); }), "Block Info Failed.");
    EXPECT_EQ(Thrown<RE>([&] { tag.Read(buf.data(), 4); }), "Block Info Failed.");
    EXPECT_EQ(Thrown<RE>([&] { tag.Write(buf.data(), 4); }), "Block Info Failed.");
    EXPECT_EQ(Thrown<RE>([&] { tag.ReadBlock(buf.data(), 4, 0); }), "Error querying tag information.");
    EXPECT_EQ(Thrown<RE>([&] { tag.LockBlock(0); }), "Error querying tag information.");
    // A layout answer of the wrong size is no answer.
    ASSERT_TRUE(OvtSim::PutTagInField(1, kUid, 8, 4));
    ASSERT_TRUE(OvtSim::SetDriverFault(L"RFD", 0x81002013, OvtSim::DriverFault::Long, 1));
    // The tag is back in the field, so only the oversized answer can cause this failure.
    EXPECT_EQ(Thrown<R::RfidTagNotAvailableException>([&] { tag.BlockCount(); }),
              "Query failed. The tag is not available.");
    // A tag of a reader that is gone fails like a tag that is gone.
    R::TagBase kept = tag;
    // This destroys reader->Tags and leaves the reference tag dangling. From here on only the
    // copy, kept, may be used.
    reader.reset();
    EXPECT_EQ(Thrown<R::RfidTagNotAvailableException>([&] { kept.BlockCount(); }),
              "Query failed. The tag is not available.");
    EXPECT_EQ(Thrown<RE>([&] { kept.Read(buf.data(), 4); }), "Block Info Failed.");
}

TEST_F(RfidTest, AnswersThatDoNotAddUp)
{
    auto reader = Open();
    const std::string scan = "Failed to scan for tags";
    // Each row sets up one wrong answer, makes the call that meets it and gives the text expected;
    // what names the row when it fails.
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {"more tags than asked for", [] { OvtSim::SetValue("rfid", "LieScanCount", L"1"); },
         [&] { reader->ScanForTags(); }, scan},
        {"a UID longer than its field", [] { OvtSim::SetValue("rfid", "LieUidLength", L"1"); },
         [&] { reader->ScanForTags(); }, scan},
        {"a scan cut short", [] { OvtSim::SetDriverFault(L"RFD", 0x8100200F, OvtSim::DriverFault::Short, 1); },
         [&] { reader->ScanForTags(); }, scan},
        {"a scan claiming more bytes", [] { OvtSim::SetDriverFault(L"RFD", 0x8100200F, OvtSim::DriverFault::Long, 1); },
         [&] { reader->ScanForTags(); }, scan},
        {"a scan refused", [] { OvtSim::SetDriverFault(L"RFD", 0x8100200F, OvtSim::DriverFault::Fail, 1); },
         [&] { reader->ScanForTags(); }, scan},
        {"no tag types", [] { OvtSim::SetValue("rfid", "LieTypeCount", L"1"); },
         [&] { reader->EnumerateSupportedTagTypes(); }, "Failed to enumerate tags."},
        {"tag types cut short", [] { OvtSim::SetDriverFault(L"RFD", 0x8100200B, OvtSim::DriverFault::Short, 1); },
         [&] { reader->EnumerateSupportedTagTypes(); }, "Failed to enumerate tags."},
    };
    for (const auto& c : cases) {
        c.arrange();
        EXPECT_EQ(Thrown<std::runtime_error>(c.call), c.text) << c.what;
        // The faults run out after one use, but these values stay until they are cleared. Left on,
        // LieScanCount would make the later scan rows fail for the wrong reason.
        for (const char* lie : {"LieScanCount", "LieUidLength", "LieTypeCount"})
            ASSERT_TRUE(OvtSim::SetValue("rfid", lie, L"0"));
    }
    // A tag was in the field throughout, yet no failed scan left a partial result behind.
    EXPECT_TRUE(reader->Tags.empty());
    // Reader information of the wrong size or refused is simply not there.
    ASSERT_TRUE(OvtSim::SetDriverFault(L"RFD", 0x81002007, OvtSim::DriverFault::Short, 1));
    EXPECT_TRUE(reader->GetReaderInfo().empty());
    ASSERT_TRUE(OvtSim::SetDriverFault(L"RFD", 0x81002007, OvtSim::DriverFault::Fail, 1));
    EXPECT_TRUE(reader->GetReaderInfo().empty());
    // The reader is still usable after all these failures, without being opened again.
    EXPECT_EQ(reader->ScanForTags(), 1u);
    // A reader whose record cannot be read is not found.
    ASSERT_TRUE(OvtSim::SetDriverFault(L"RFD", 0x81002023, OvtSim::DriverFault::Short, -1));
    // Both readers from SetUp are present, but with neither record readable the result is the same
    // error as having none.
    EXPECT_EQ(Thrown<std::runtime_error>([] { R::EnumerateSupportedReaders(); }), "Failed to initialize drivers.");
}

TEST_F(RfidTest, TriggerListenersHearTheReader)
{
    auto reader = Open();
    Recorder rec;
    Listener a(&rec), b(&rec);
    EXPECT_EQ(Thrown<std::runtime_error>([&] { reader->RegisterTriggerListener(nullptr); }), "Invalid parameter");
    // The text depends on the list: this one when it is empty, "Receiver not registered." below
    // when others are in it but not this listener.
    EXPECT_EQ(Thrown<std::runtime_error>([&] { reader->DeregisterTriggerListener(&a); }), "None registered");
    reader->RegisterTriggerListener(&a);
    reader->RegisterTriggerListener(&b);
    // The refused second registration must not add an entry, or a would be told twice and the four
    // events below would be six.
    EXPECT_EQ(Thrown<std::runtime_error>([&] { reader->RegisterTriggerListener(&a); }), "Listener already registered.");
    ASSERT_TRUE(OvtSim::PressTrigger(true));
    ASSERT_TRUE(OvtSim::PressTrigger(false));
    // Two changes of the trigger told to two listeners make four entries. They arrive from another
    // thread, so the test has to wait before it reads them.
    ASSERT_TRUE(rec.WaitFor(4));
    // Both listeners hear the press, 15000, before either hears the release, 15001.
    EXPECT_EQ(rec.Events(), (std::vector<std::wstring>{L"15000", L"15000", L"15001", L"15001"}));
    // Callbacks run on a thread other than the one that registered, so whatever a listener shares
    // with its owner needs locking.
    EXPECT_NE(rec.threads[0], std::this_thread::get_id());
    reader->DeregisterTriggerListener(&a);
    EXPECT_EQ(Thrown<std::runtime_error>([&] { reader->DeregisterTriggerListener(&a); }), "Receiver not registered.");
    reader->DeregisterTriggerListener(&b);  // the last: the driver stops telling the reader
    // Nobody is registered, so this press must be lost and not kept for the next listener: only
    // the release after it makes the fifth entry.
    ASSERT_TRUE(OvtSim::PressTrigger(true));
    reader->RegisterTriggerListener(&b);
    ASSERT_TRUE(OvtSim::PressTrigger(false));
    ASSERT_TRUE(rec.WaitFor(5));
    EXPECT_EQ(rec.Events().back(), L"15001");
    EXPECT_EQ(rec.Events().size(), 5u);
    // The reader was declared first and would otherwise be destroyed last, after the listener and
    // recorder its window thread still calls. It has to go while they exist.
    reader.reset();  // with a listener registered and the window running
}

// Presses made by other programs are watched for while a listener hears the
// reader: its listeners and the reader gone, the library's threads are what they
// were before.
TEST_F(RfidTest, TheDeviceWatchEndsWithTheLastListener)
{
    // The reader is closed again at once. The count is taken after it, so threads that stay for
    // good belong to the baseline and are not mistaken for leftovers.
    Open();  // the library's own threads, there for good from its first use
    const int before = devtest::Threads();
    // The second round shows that the watch can start again after it has ended, and that it ends
    // then too.
    for (int round = 0; round < 2; round++) {
        auto reader = Open();
        Recorder rec;
        Listener a(&rec), b(&rec);
        reader->RegisterTriggerListener(&a);
        reader->RegisterTriggerListener(&b);
        ASSERT_TRUE(OvtSim::PressTrigger(true));
        ASSERT_TRUE(rec.WaitFor(2));
        reader->DeregisterTriggerListener(&a);
        reader->DeregisterTriggerListener(&b);
        reader.reset();
        EXPECT_TRUE(devtest::ThreadsBackTo(before)) << devtest::Threads() << " threads, " << before << " before";
    }
}

// The program ends, a trigger listener registered, while another program keeps
// pressing the trigger: clean under ThreadSanitizer and AddressSanitizer.
TEST_F(RfidTest, ExitWhileAnotherProgramPressesTheTrigger)
{
    // The shell expression gives down for odd i and up for even i, so successive commands
    // alternate the trigger. The objects are static because the listener must still be registered
    // when the program ends, and the recorder is used after the lambda returns.
    devtest::ExpectCleanExitWhileChanging(std::string(OVTDEVICE) + " --root " + root_, root_,
                                          "trigger $( [ $((i % 2)) = 1 ] && echo down || echo up )", [this] {
                                              static auto reader = Open();
                                              static Recorder rec;
                                              static Listener l(&rec);
                                              reader->RegisterTriggerListener(&l);
                                              return &rec;
                                          });
}

TEST_F(RfidTest, RefusedTriggerCaptureCanBeTriedAgain)
{
    auto reader = Open();
    Recorder rec;
    Listener a(&rec);
    ASSERT_TRUE(OvtSim::SetValue("rfid", "RefuseWindows", L"1"));
    // The listener must not stay in the list when the window is refused, or the second attempt
    // below would be taken for a duplicate.
    EXPECT_EQ(Thrown<std::runtime_error>([&] { reader->RegisterTriggerListener(&a); }),
              "Failed to enable trigger capturing.");
    ASSERT_TRUE(OvtSim::SetValue("rfid", "RefuseWindows", L"0"));
    reader->RegisterTriggerListener(&a);  // not "already registered", and it hears
    ASSERT_TRUE(OvtSim::PressTrigger(true));
    ASSERT_TRUE(rec.WaitFor(1));
    EXPECT_EQ(rec.Events(), std::vector<std::wstring>{L"15000"});
}

// A tag is only what a tag can hold: the tool refuses other sizes and text that is
// no number, saying which, and makes nothing (it once allocated whatever was typed).
TEST_F(DeviceTest, RfidTagsOfSizesNoTagHasAreRefused)
{
    // Built on DeviceTest, so the field starts empty and the count at the end covers only tags
    // made here.
    ASSERT_TRUE(OvtSim::SetRfidEnabled(true));
    ASSERT_TRUE(OvtSim::SetRfidReader(1, true));
    // The largest tag accepted, 256 blocks of 32 bytes. The calls below go one past a limit each:
    // 257 blocks, 33 bytes, no blocks, and a UID of 29 bytes where 28 is the most.
    EXPECT_TRUE(OvtSim::PutTagInField(1, {0xA1}, 256, 32));
    EXPECT_FALSE(OvtSim::PutTagInField(1, {0xA2}, 257, 4));
    EXPECT_FALSE(OvtSim::PutTagInField(1, {0xA3}, 8, 33));
    EXPECT_FALSE(OvtSim::PutTagInField(1, {0xA4}, 0, 4));
    EXPECT_FALSE(OvtSim::PutTagInField(1, std::vector<uint8_t>(29, 0xA5), 8, 4));

    const std::string tool = std::string(OVTDEVICE) + " --root " + root_;
    // An empty says means the tool must print nothing on its error output. Where two values are
    // wrong the first is reported, as with BLOCKS in the second row. ABC is refused for its odd
    // number of digits, and 58 digits are 29 bytes, the same UID limit as above.
    struct Case {
        std::string args;
        int status;
        std::string says;  // what the tool says on its error output
    } cases[] = {
        {"tag 1 B1 8 4", 0, ""},
        {"tag 1 B2 4000000000 4000000000", 2, "BLOCKS must be a number from 1 to 256"},
        {"tag 1 B3 8 1000000", 2, "SIZE must be a number from 1 to 32"},
        {"tag 1 B4 eight 4", 2, "BLOCKS must be a number from 1 to 256, not \"eight\""},
        {"tag 1 B5 8 4x", 2, "SIZE must be a number"},
        {"tag 1 B6 -8 4", 2, "BLOCKS must be a number"},
        {"tag x B7 8 4", 2, "TYPE must be a number from 0 to 255"},
        {"tag 300 B8 8 4", 2, "TYPE must be a number from 0 to 255"},
        {"tag 1 XYZ 8 4", 2, "UIDHEX must be 2 to 56 hex digits"},
        {"tag 1 ABC 8 4", 2, "UIDHEX must be 2 to 56 hex digits"},
        {"tag 1 " + std::string(58, 'C') + " 8 4", 2, "UIDHEX must be 2 to 56 hex digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string out = root_ + ".out";
        // The result of system() is a wait status, so the exit code can be taken from it only once
        // WIFEXITED says the tool ended by itself and not by a signal.
        const int status = std::system((tool + " " + c.args + " 2>" + out).c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::ifstream in(out);
        // The parentheses around the first iterator keep this from being parsed as the declaration
        // of a function.
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c.says.empty())
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
        std::remove(out.c_str());
    }
    // Only the tags that fit are in the field.
    std::unique_ptr<R::ReaderBase> reader(R::CreateReaderInstance(L"RFD1:"));
    // These are A1 from the direct calls and B1 from the tool.
    EXPECT_EQ(reader->ScanForTags(), 2u);
    // A size no tag has, written into the device's state by hand, is no tag.
    ASSERT_TRUE(OvtSim::SetValue("rfid", "Tag.c1", L"1 4000000000 4000000000"));
    // The bad entry is skipped and does not fail the scan, so the two good tags are still found.
    EXPECT_EQ(reader->ScanForTags(), 2u);
}
