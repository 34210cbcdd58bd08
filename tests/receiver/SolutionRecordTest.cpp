/*
 * Checks the solution record, from its status texts to its fill from decoded messages. Fixture
 * bytes pass through CBinDecoder, and FillSolutionFromDecoder then copies the decoded values into
 * a record that may already hold older ones. Other tests pin down copying and comparing the
 * satellite list, and the bounds of the record array.
 */
#include "receiver/SolutionFill.h"
#include "tests/receiver/TestBytes.h"

#include <gtest/gtest.h>

namespace {

TEST(SolutionRecord, StatusTexts)
{
    // Types 4 to 6 share one text, and 9, which has none, comes back as its digits.
    const std::pair<int, const wchar_t*> cases[] = {{0, L"None"}, {1, L"2D"}, {2, L"3D"}, {3, L"Dif 2D"},
                                                    {4, L"Dif 3D"}, {5, L"Dif 3D"}, {6, L"Dif 3D"}, {9, L"9"}};
    for (auto [type, text] : cases) EXPECT_EQ(SolutionStatusText(type), text) << type;
    const StringLookup chinese = [](uint32_t id) { return L"#" + std::to_wstring(id); };
    // The lookup is asked for type 5, with id 199, while type 2 keeps its built-in text even when
    // a lookup is given.
    EXPECT_EQ(SolutionStatusText(5, chinese), L"#199");
    EXPECT_EQ(SolutionStatusText(2, chinese), L"3D");
    EXPECT_EQ(SatStatusTexts(1 | 8 | 64), (std::vector<std::wstring>{L"Code lock.", L"Frame sync.", L"Phase lock."}));
}

TEST(SolutionRecord, SatelliteChannelsCopyDeeplyAndUnwrittenOnesAreEmpty)
{
    SolutionRecord a, b;
    EXPECT_EQ(a.satellites[23].prn, 0);  // reading makes nothing
    EXPECT_TRUE(a == b);
    b.satellites[5] = SatInfoRecord{};  // written, but with what an empty channel holds
    EXPECT_TRUE(a == b);
    a.satellites[3].prn = 12;
    a.satellites[3].snr = 41.5;
    EXPECT_FALSE(a == b);
    SolutionRecord c = a;
    c.satellites[3].prn = 13;  // the copy has its own channels
    EXPECT_EQ(a.satellites[3].prn, 12);
    EXPECT_EQ(c.satellites[3].snr, 41.5);
    b = c;
    EXPECT_TRUE(b == c);
    SolutionRecord moved = std::move(c);
    EXPECT_EQ(moved.satellites[3].prn, 13);
    EXPECT_EQ(b.satellites.size(), 24u);
}

TEST(SolutionRecord, FillFromDecodedBlocks)
{
    CBinDecoder d;
    SolutionRecord r;
    r.satellites[0].prn = 31;  // from an earlier fill
    // Preset so that the check after the fill can show these values were left alone.
    r.blockA = {1, 2, 3, 4};
    const ByteVec m2 = ReadFixture("msg2.bin");
    for (int i = 0; i < 4; ++i) d.Parse(m2.data(), m2.size());
    const ByteVec m1 = ReadFixture("msg1.bin");
    d.Parse(m1.data(), m1.size());
    FillSolutionFromDecoder(r, d);
    EXPECT_EQ(r.valid, 1);
    // PDOP is the root of the squared sum: 1.44 + 2.56 = 4, root 2.
    EXPECT_NEAR(r.pdop, 2.0, 1e-12);  // HDOP 1.2, VDOP 1.6
    EXPECT_EQ(r.satsTracked, 13);
    EXPECT_EQ(r.satsUsed, 5);
    EXPECT_EQ(r.solutionType, 4);
    EXPECT_EQ(r.statusText, L"Dif 3D");
    EXPECT_EQ(r.utcHour, 11);
    EXPECT_DOUBLE_EQ(r.utcSecond, 42.5);
    EXPECT_EQ(r.localDay, 7);
    EXPECT_DOUBLE_EQ(r.latitude, 30.5);
    EXPECT_EQ(r.gpsWeek, 2300);
    EXPECT_EQ(r.diffAge, 7);
    EXPECT_EQ(r.satellites[0].prn, 31);  // no channel block yet: list kept
    EXPECT_EQ(r.blockA, (std::array<int32_t, 4>{1, 2, 3, 4}));

    const ByteVec m99 = ReadFixture("msg99.bin");
    for (int i = 0; i < 6; ++i) d.Parse(m99.data(), m99.size());
    FillSolutionFromDecoder(r, d);
    // With the channel block decoded, the fill replaces the 31 kept until now.
    EXPECT_EQ(r.satellites[0].prn, 5);
    EXPECT_FALSE(d.Received(kMsgChannels));

    SolutionRecord copy = r;
    copy.statusText = L"changed";
    EXPECT_EQ(r.statusText, L"Dif 3D");
}

TEST(SolutionRecord, ArrayRemoveAndSet)
{
    SolutionRecordArray a;
    for (int i = 0; i < 4; ++i) {
        SolutionRecord r;
        r.gpsWeek = i;
        a.Add(r);
    }
    // Arguments are start and count: 0, 1, 2, 3 becomes 0, 3.
    a.RemoveAt(1, 2);
    ASSERT_EQ(a.GetSize(), 2u);
    EXPECT_EQ(a.GetAt(1).gpsWeek, 3);
    // A count running past the end is not cut down to fit; the whole call has no effect.
    a.RemoveAt(1, 5);  // beyond the end: nothing
    EXPECT_EQ(a.GetSize(), 2u);
    EXPECT_THROW(a.SetAt(2, SolutionRecord{}), std::out_of_range);
}

}  // namespace
