/*
 * Reference station positions are followed from RTCM 2 bytes to the base log and its warning. The
 * decoder tests write streams with Rtcm2Writer, feed them byte by byte, and look at the position
 * and the count of finished messages, for whole, cut and damaged input. newPosition stays set
 * until the caller clears it, so a test that expects no second report must reset it first. The
 * monitor test passes coordinates straight to CheckBase, and each of its calls depends on the base
 * left by the call before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/DeviceFs.h"
#include "platform/base/MessageBox.h"
#include "receiver/link/BaseMonitor.h"
#include "tests/link/LinkTestSupport.h"

namespace {
// InputByte returns how many messages the byte completed, so the sum is the number of messages the
// decoder recognised in the whole stream.
int Feed(CRtcm2Decoder& d, const std::string& bytes) {
    int messages = 0;
    for (char c : bytes) messages += d.InputByte(static_cast<uint8_t>(c));
    return messages;
}

// A stream that a receiver would see: a few type 1 fillers, then the position.
std::string Station(int64_t x, int64_t y, int64_t z) {
    Rtcm2Writer w;
    for (int i = 0; i < 3; ++i) w.Message(1, 42, 100 + i, {0x123456, 0x654321, 0x0F0F0F, 0xF0F0F0, 0x111111});
    w.Type3(x, y, z);
    return w.bytes;
}
}  // namespace

TEST(Rtcm2Decoder, StationPositionMatchesGpsdecode) {
    const int64_t x = -217634512, y = 497612288, z = 356241923;  // centimetres, somewhere in China
    const std::string stream = Station(x, y, z);
    CRtcm2Decoder d;
    // Three fillers and one position make four messages, less the one lost to synchronisation.
    EXPECT_EQ(Feed(d, stream), 3);  // the first message is spent on finding the word boundaries
    ASSERT_TRUE(d.newPosition);
    EXPECT_DOUBLE_EQ(d.x, x * 0.01);
    EXPECT_DOUBLE_EQ(d.y, y * 0.01);
    EXPECT_DOUBLE_EQ(d.z, z * 0.01);
    EXPECT_EQ(d.StationId(), 42);
    EXPECT_EQ(d.MessageType(), 3);

    // An independent decoder reads the same bytes, so a mistake shared by Rtcm2Writer and
    // CRtcm2Decoder would show.
    const std::string path = std::filesystem::temp_directory_path() / "pelagor-rtcm2.bin";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before gpsdecode opens it.
    std::ofstream(path, std::ios::binary) << stream;
    int status = 0;
    std::string json = RunCommand("gpsdecode -j < " + path, &status);
    ASSERT_EQ(status, 0) << json;
    EXPECT_NE(json.find("\"type\":3"), std::string::npos) << json;
    EXPECT_NE(json.find("\"x\":-2176345.12"), std::string::npos) << json;
    EXPECT_NE(json.find("\"y\":4976122.88"), std::string::npos) << json;
    EXPECT_NE(json.find("\"z\":3562419.23"), std::string::npos) << json;
}

TEST(Rtcm2Decoder, IgnoresForeignBytesAndResynchronises) {
    CRtcm2Decoder d;
    // RTCM 2 data bytes carry 01 in their top two bits. These two have 10 and 11, so they must not
    // move the decoder out of state 0.
    EXPECT_EQ(d.InputByte(0x80), 0);
    EXPECT_EQ(d.InputByte(0xC0), 0);
    EXPECT_EQ(d.State(), 0);

    std::string first = Station(100, 200, 300);
    std::string cut = first.substr(0, first.size() - 7);  // cut inside the position message
    Rtcm2Writer later;
    for (int i = 0; i < 4; ++i) later.Message(1, 42, 100 + i, {1, 2, 3});
    later.Type3(400, 500, 600);
    // The nine foreign bytes also have 01 on top and pass as data. With seven bytes cut and nine
    // added, the later stream starts two bytes off the five-byte word grid, so the decoder has to
    // find the boundaries again.
    Feed(d, cut + "\x5A\x41garbage" + later.bytes);
    ASSERT_TRUE(d.newPosition);
    // 400 cm is the later station; 1.0 here would mean the cut message had been accepted.
    EXPECT_DOUBLE_EQ(d.x, 4.0);
    EXPECT_DOUBLE_EQ(d.z, 6.0);
}

TEST(Rtcm2Decoder, PositionWithAFailedWordIsDropped) {
    Rtcm2Writer w;
    for (int i = 0; i < 3; ++i) w.Message(1, 42, 100 + i, {1, 2, 3});
    w.Type3(100, 200, 300);
    const size_t good = w.bytes.size();
    w.Type3(999, 999, 999);
    w.Message(1, 42, 7, {1, 2, 3});
    std::string stream = w.bytes;
    // Two header words of five bytes come before X, and the 1 picks the second byte of that word.
    // Flipping the lowest bit leaves the top bits at 01, so the byte is still taken as data and
    // the word fails on parity.
    stream[good + 2 * 5 + 1] ^= 0x01;  // one data bit of the second position's X word

    CRtcm2Decoder d;
    int messages = 0;
    for (size_t i = 0; i < stream.size(); ++i) {
        messages += d.InputByte(static_cast<uint8_t>(stream[i]));
        // The good position must be reported by its own last byte. Clearing the flag here lets the
        // check after the loop catch a report from the damaged message.
        if (i + 1 == good) {
            ASSERT_TRUE(d.newPosition);
            d.newPosition = false;
        }
    }
    EXPECT_FALSE(d.newPosition);  // never reported as a base at the earth's centre
    EXPECT_DOUBLE_EQ(d.x, 1.0);   // the earlier position stays
    EXPECT_GT(d.ParityErrors(), 0u);
    EXPECT_EQ(messages, 5);  // all but the first (synchronisation); the damaged one counts as received
}

class BaseMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name into this buffer, so it must be a writable array.
        char pattern[] = "/tmp/pelagor-link-XXXXXX";
        host_ = mkdtemp(pattern);
        ASSERT_TRUE(SetDeviceRoot(host_));
    }
    void TearDown() override { std::filesystem::remove_all(host_); }
    std::string Log() {
        std::ifstream in(*ResolveHostPath(CBaseMonitor::LogPath()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string host_;
};

TEST_F(BaseMonitorTest, LogsFirstBaseAndChangesAndWarnsOnce) {
    CBaseMonitor monitor;
    double x = -2176345.12, y = 4976122.88, z = 3562419.23;
    monitor.CheckBase(x, y, z, 2026, 12, 12, 8, 30, 1.5);
    std::string log = Log();
    EXPECT_EQ(log.substr(0, 44), "2026-12-12 08:30:1.50 Get Base Coordinate\r\nX");
    EXPECT_NE(log.find("XYZ:-2176345.1200m,4976122.8800m,3562419.2300m\r\n"), std::string::npos) << log;
    double lat, lon, h;
    ASSERT_TRUE(monitor.GetBLH(lat, lon, h));
    // X is negative and Y positive, so the longitude lies in the second quadrant: 180 - 66.4 =
    // 113.6 degrees. An arctangent of Y/X alone would give -66.4.
    EXPECT_NEAR(lon, 113.6, 0.1);

    // A shift of 0.05 mm counts as the same base, even with a new time.
    monitor.CheckBase(x + 0.00005, y, z, 2026, 12, 12, 8, 30, 2.5);
    EXPECT_EQ(Log(), log);  // the same base writes nothing

    ScriptedMessageBoxes boxes;
    // The answer is queued before the call that raises the box.
    boxes.Answer(IDOK);
    // Offsets of 0.3 and 0.4 m give sqrt(0.09 + 0.16) = 0.5 m, which the log prints with four
    // decimals and the box with three.
    monitor.CheckBase(x + 0.3, y + 0.4, z, 2026, 12, 12, 8, 31, 0.0);
    EXPECT_NE(Log().find("Base Coordinate Changed--Distance to Last Base:0.5000m"), std::string::npos);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Warning");
    EXPECT_NE(boxes.Boxes()[0].text.find(L"0.500m,"), std::wstring::npos);

    // The moved base is the base now: the same position again is quiet.
    monitor.CheckBase(x + 0.3, y + 0.4, z, 2026, 12, 12, 8, 32, 0.0);
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    monitor.SetVirtualReference(true);  // VRS bases move: logged, not warned
    // Going back to the first position is again a 0.5 m move, the same distance that raised the
    // box above.
    monitor.CheckBase(x, y, z, 2026, 12, 12, 8, 33, 0.0);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}
