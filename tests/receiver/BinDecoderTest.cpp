/*
 * Checks the receiver's byte-stream decoder against fixture blocks and hand-built streams, and the
 * byte queue with it. A test feeds chunks to Parse, which reports whether anything was listed,
 * then reads DecodedIds for the blocks of that call and the accessors for their values. The
 * decoder keeps unfinished bytes and arrival counts between calls, so the order of chunks within a
 * test matters and unrelated cases start with a new decoder. The table of streams covers garbage,
 * bad sums and splits; the single tests cover the thinning of frequent blocks, text replies and
 * backlog.
 */
#include "receiver/BinDecoder.h"
#include "tests/receiver/TestBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// The list covers only the latest Parse: a split block yields an empty list for its first part and
// its id for the second.
std::vector<int32_t> ParseAll(CBinDecoder& d, const ByteVec& bytes)
{
    d.Parse(bytes.data(), bytes.size());
    return d.DecodedIds();
}

TEST(BinDecoder, PositionFixtureDecodesEveryField)
{
    CBinDecoder d;
    const ByteVec m1 = ReadFixture("msg1.bin");
    // 64 is 8 bytes of header, 52 of data and 4 of checksum and line end; the slices and offsets
    // used further down rest on this layout.
    ASSERT_EQ(m1.size(), 64u);
    ASSERT_TRUE(d.Parse(m1.data(), m1.size()));
    EXPECT_TRUE(d.WasDecoded(kMsgPosition));
    EXPECT_FALSE(d.WasDecoded(0));
    const PositionMessage& p = d.Position();
    EXPECT_EQ(p.diffAge, 7);
    EXPECT_EQ(p.satCount, 9);
    EXPECT_EQ(p.week, 2300);
    EXPECT_DOUBLE_EQ(p.secondsOfWeek, 302400.5);
    EXPECT_DOUBLE_EQ(p.latitude, 30.5);
    EXPECT_DOUBLE_EQ(p.longitude, 114.25);
    EXPECT_DOUBLE_EQ(p.height, 25.5);
    EXPECT_FLOAT_EQ(p.residualSigma, 0.75f);
    EXPECT_EQ(p.navMode, 4);
    // GPS 2024-02-07 12:00:00.5 is UTC 11:59:42.5 (18 leap seconds).
    EXPECT_EQ(p.utc.year, 2024);
    EXPECT_EQ(p.utc.month, 2);
    EXPECT_EQ(p.utc.day, 7);
    EXPECT_EQ(p.utc.hour, 11);
    EXPECT_EQ(p.utc.minute, 59);
    EXPECT_DOUBLE_EQ(p.utc.second, 42.5);
    EXPECT_EQ(d.LastBlockLength(), 64u);
    EXPECT_TRUE(d.Received(kMsgPosition));
    EXPECT_EQ(d.Age(kMsgPosition), 0);
}

TEST(BinDecoder, DopIsTakenOnTheFirstArrivalThenOnEveryFourth)
{
    CBinDecoder d;
    const ByteVec m2 = ReadFixture("msg2.bin");
    EXPECT_EQ(ParseAll(d, m2), std::vector<int32_t>{kMsgDop});
    EXPECT_EQ(d.Dop().satsTracked, 13);
    EXPECT_EQ(d.Dop().satsUsed, 5);
    EXPECT_NEAR(d.Dop().hdop, 1.2, 1e-12);
    EXPECT_NEAR(d.Dop().vdop, 1.6, 1e-12);
    // Blocks with other counts: the three after a decoded one are passed over.
    ByteVec other(m2.begin() + 8, m2.end() - 4);
    other[4] = 0xFF;  // eight satellites used
    const ByteVec m2other = Block(kMsgDop, other);
    // Blocks passed over are still listed by id, only the values stay old: arrivals 2 to 4 leave
    // satsUsed at 5, and the fifth brings 8.
    for (int arrival = 2; arrival <= 4; ++arrival) {
        EXPECT_EQ(ParseAll(d, m2other), std::vector<int32_t>{kMsgDop});
        EXPECT_EQ(d.Dop().satsUsed, 5) << "arrival " << arrival;
    }
    ParseAll(d, m2other);
    EXPECT_EQ(d.Dop().satsUsed, 8);

    // A 14-byte DOP block carries no vertical DOP.
    CBinDecoder shortDop;
    // Bytes 8 to 21 are the first 14 of the 16 data bytes. The new decoder matters too: in the old
    // one this block could be passed over instead of stored.
    const ByteVec m2short = Block(kMsgDop, ByteVec(m2.begin() + 8, m2.begin() + 22));
    ParseAll(shortDop, m2short);
    EXPECT_NEAR(shortDop.Dop().hdop, 1.2, 1e-12);
    EXPECT_EQ(shortDop.Dop().vdop, 88.0);
}

TEST(BinDecoder, ChannelsAreTakenOnTheFirstArrivalThenOnEverySixth)
{
    CBinDecoder d;
    const ByteVec m99 = ReadFixture("msg99.bin");
    // Empty channels first: five more blocks are passed over, the sixth is taken.
    const ByteVec empty = Block(kMsgChannels, ByteVec(m99.size() - 12, 0));
    // All-zero data still makes a sound block, and as the first arrival it is stored; prn 0 then
    // shows that the fixture blocks after it have not been taken yet.
    EXPECT_EQ(ParseAll(d, empty), std::vector<int32_t>{kMsgChannels});
    for (int i = 0; i < 5; ++i) ParseAll(d, m99);
    EXPECT_EQ(d.Channels()[0].prn, 0);
    EXPECT_EQ(ParseAll(d, m99), std::vector<int32_t>{kMsgChannels});
    const SatInfoRecord& a = d.Channels()[0];
    EXPECT_EQ(a.prn, 5);
    EXPECT_EQ(a.status, 79);
    EXPECT_EQ(a.elevation, 45);
    EXPECT_EQ(a.azimuth, 200);
    // 617 * 4096 * 0.0125 is 31590.4, which gives about 45.0.
    EXPECT_NEAR(a.snr, 10.0 * std::log10(617 * 4096 * 0.0125), 1e-9);
    const SatInfoRecord& b = d.Channels()[1];
    EXPECT_EQ(b.prn, 12);
    EXPECT_EQ(b.elevation, 200);  // the byte taken as unsigned
    EXPECT_EQ(b.azimuth, 358);
    EXPECT_EQ(b.snr, 0.0);
    EXPECT_EQ(d.Channels()[2].prn, 0);
}

struct StreamCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<ByteVec> chunks;
    // One list for each chunk, in the same order; empty where the chunk completes nothing.
    std::vector<std::vector<int32_t>> idsPerChunk;
};

class DecoderStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DecoderStreams, ListsExactlyTheSoundBlocks)
{
    const StreamCase& c = GetParam();
    CBinDecoder d;
    ASSERT_EQ(c.chunks.size(), c.idsPerChunk.size());
    for (size_t i = 0; i < c.chunks.size(); ++i) {
        const bool any = d.Parse(c.chunks[i].data(), c.chunks[i].size());
        EXPECT_EQ(d.DecodedIds(), c.idsPerChunk[i]) << "chunk " << i;
        // Parse must return true exactly when it listed some id.
        EXPECT_EQ(any, !c.idsPerChunk[i].empty());
    }
    // Whatever came before, the position in the stream is the fixture's.
    if (d.Received(kMsgPosition)) {
        EXPECT_DOUBLE_EQ(d.Position().latitude, 30.5);
        EXPECT_EQ(d.Position().week, 2300);
    }
}

ByteVec M1() { return ReadFixture("msg1.bin"); }
ByteVec M2() { return ReadFixture("msg2.bin"); }
ByteVec M99() { return ReadFixture("msg99.bin"); }
ByteVec Slice(const ByteVec& v, size_t from, size_t to) { return ByteVec(v.begin() + from, v.begin() + to); }
ByteVec BadSum(ByteVec b)
{
    // Byte 20 is byte 12 of the data, where the latitude begins, so header and length stay sound
    // and the block fails by its sum alone.
    b[20] ^= 0x01;  // a data byte: the sum no longer matches
    return b;
}
// Builds a sound block with another latitude. Once spoilt by BadSum it still carries that value,
// so a decoder that took it would show -12 where 30.5 or 0 is expected.
ByteVec WithLatitude(double lat)
{
    ByteVec b = M1();
    ByteVec data(b.begin() + 8, b.begin() + 60);
    std::memcpy(data.data() + 12, &lat, 8);
    return Block(1, data);
}

// The ids are 1, 2 and 99 for the fixtures' blocks and 100 for a $>JI reply. A sound block with
// the unknown id 7 is stepped over whole, so the $BIN inside its data starts no block. After an
// unsound length the search must resume early enough to find the block behind it. A block cut at
// byte 62 has its sum complete but is listed only once its line end has come.
const StreamCase kStreams[] = {
    {"Clean", {M1()}, {{1}}},
    {"GarbageBefore", {Cat({Text("xx$B$BI\x01$>J $\xff\xfe"), M1()})}, {{1}}},
    {"BadChecksumThenGood", {Cat({BadSum(WithLatitude(-12.0)), M1()})}, {{1}}},
    {"BadChecksumAlone", {BadSum(M1())}, {{}}},
    {"LengthBeyondLargestBlock", {Cat({Text("$BIN\x01\x00\xff\xff"), M1()})}, {{1}}},
    {"UnknownIdWithUnsoundLength", {Cat({Text("$BIN\x07\x00\x10\x00"), M1()})}, {{1}}},
    {"UnknownIdSoundBlockSkippedWhole", {Cat({Block(7, Text("$BIN not a block")), M2()})}, {{2}}},
    {"KnownIdTooShort", {Cat({Block(1, ByteVec(10, 1)), M2()})}, {{2}}},
    {"SplitInHeader", {Slice(M1(), 0, 3), Slice(M1(), 3, 64)}, {{}, {1}}},
    {"SplitInData", {Slice(M1(), 0, 30), Slice(M1(), 30, 64)}, {{}, {1}}},
    {"SplitBeforeLineEnd", {Slice(M1(), 0, 62), Slice(M1(), 62, 64)}, {{}, {1}}},
    {"SeveralBlocksPerRead", {Cat({M1(), M2(), M99()})}, {{1, 2, 99}}},
    {"SecondBlockSplit", {Cat({M1(), Slice(M2(), 0, 9)}), Slice(M2(), 9, 28)}, {{1}, {2}}},
    {"JiEndedByTheNextBlock", {Cat({Text("$>JI,ABCD"), M1()})}, {{100, 1}}},
    {"JiLinesBetweenBlocks", {Cat({M1(), Text("$>JI,PLG20461,1,3\r\n"), M2(), Text("$>JI,X\n")})}, {{1, 100, 2, 100}}},
};

INSTANTIATE_TEST_SUITE_P(Table, DecoderStreams, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BinDecoder, BadChecksumSetsNoFlagAndKeepsFollowingBytes)
{
    CBinDecoder d;
    const ByteVec bad = BadSum(WithLatitude(-12.0));
    ParseAll(d, bad);
    EXPECT_FALSE(d.Received(kMsgPosition));
    // A good block sets the age to 0, so a 9 that survives shows that the bad one did not touch
    // it.
    d.SetAge(kMsgPosition, 9);
    ParseAll(d, bad);
    EXPECT_EQ(d.Age(kMsgPosition), 9);
    EXPECT_EQ(d.Position().latitude, 0.0);
}

TEST(BinDecoder, JiReplySplitBeforeItsEndIsDecodedPartlyThenWhole)
{
    CBinDecoder d;
    // An unfinished reply is listed with the fields it has so far, and its bytes stay queued, so
    // the next chunk completes it from its start: PLG2 and 0461 join to PLG20461.
    EXPECT_EQ(ParseAll(d, Text("$>JI,PLG2")), std::vector<int32_t>{100});
    EXPECT_EQ(d.JiFields()[0], "PLG2");
    EXPECT_EQ(ParseAll(d, Text("0461,1,3,a,b,c,d,e,f\r\n")), std::vector<int32_t>{100});
    const auto& f = d.JiFields();
    EXPECT_EQ(f[0], "PLG20461");
    EXPECT_EQ(f[1], "1");
    EXPECT_EQ(f[6], "d");  // seven fields kept, "e" and "f" dropped
    EXPECT_EQ(d.PendingBytes(), 2u);  // the CR LF, skipped with the next chunk
    EXPECT_EQ(ParseAll(d, M1()), std::vector<int32_t>{1});
}

TEST(BinDecoder, UnterminatedJiReplyDoesNotStallTheStream)
{
    CBinDecoder d;
    const ByteVec stream = Cat({Text("$>JI,"), ByteVec(400, 'A'), M1()});
    const auto ids = ParseAll(d, stream);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), 100);
    EXPECT_EQ(ids.back(), 1);
    // The prefix takes offsets 0 to 4, so offsets 5 to 199 leave 195 letters.
    EXPECT_EQ(d.JiFields()[0].size(), 195u);  // scanned to offset 199
}

TEST(BinDecoder, GarbageLeavesNoBacklog)
{
    CBinDecoder d;
    ByteVec garbage;
    // Only $, B, C and D occur, so a header can begin but never be completed.
    for (int i = 0; i < 4096; ++i) garbage.push_back(uint8_t(i % 7 == 0 ? '$' : 'B' + i % 3));
    for (int i = 0; i < 200; ++i) {
        d.Parse(garbage.data(), garbage.size());
        // Less than one 8-byte block header may wait between calls; even a few bytes kept from
        // each call would add up over the 200 rounds.
        ASSERT_LT(d.PendingBytes(), 8u);
    }
    EXPECT_EQ(ParseAll(d, M1()), std::vector<int32_t>{1});
}

TEST(ByteFifo, PeekRemoveAndReadClamp)
{
    CByteFifo f;
    const uint8_t data[] = {1, 2, 3, 4, 5};
    f.Append(data, 5);
    uint8_t b = 0;
    EXPECT_TRUE(f.Peek(4, b));
    EXPECT_EQ(b, 5);
    // Five bytes have offsets 0 to 4, so an offset equal to the size already fails.
    EXPECT_FALSE(f.Peek(5, b));
    EXPECT_EQ(f.Remove(2), 2u);
    uint8_t out[8] = {};
    EXPECT_EQ(f.Read(out, 8), 3u);  // clamped to the size
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[2], 5);
    EXPECT_EQ(f.Size(), 0u);
    f.Append(data, 5);
    EXPECT_EQ(f.Remove(f.Capacity() + 1), 0u);  // beyond the capacity: nothing
    EXPECT_EQ(f.Size(), 5u);
}

}  // namespace
