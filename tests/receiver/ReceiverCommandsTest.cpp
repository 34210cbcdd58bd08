/*
 * Checks the text commands sent to the receiver: their wording, order and timing.
 * CReceiverCommander writes to a recording port whose clock moves only when a pause or the test
 * moves it, so a log entry such as "200 $JMASK,15" fixes both content and moment. The baud search
 * and the watchdog are driven by one call each per simulated second, with a CBinDecoder holding
 * what has been heard. The last tests cover the GGA sentence built from a solution record,
 * including its checksum over the encoded bytes.
 */
#include "receiver/ReceiverCommands.h"
#include "receiver/SolutionRecord.h"

#include "platform/base/Text.h"
#include "tests/receiver_road/GbkPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Records every write with the time it happened on a hand-driven clock.
class RecordingPort : public IReceiverCommandPort {
public:
    bool open = true;
    uint64_t nowMs = 0;
    std::vector<std::wstring> log;

    bool IsOpen() const override { return open; }
    // A refused write leaves no entry, so an empty log proves that no command went out.
    bool Write(const std::wstring& text) override
    {
        if (!open) return false;
        log.push_back(std::to_wstring(nowMs) + L" " + text);
        return true;
    }
    // Unlike Write, this logs the change even when the port is closed.
    bool SetBaud(uint32_t rate) override
    {
        log.push_back(std::to_wstring(nowMs) + L" baud " + std::to_wstring(rate));
        return open;
    }
    // Waiting costs no real time; the pause shows up only as a later time stamp on the entries
    // that follow.
    void Pause(uint32_t ms) override { nowMs += ms; }
};

ReceiverCommandSettings Settings(int type, int sbasMode = 0, std::wstring p1 = L"", std::wstring p2 = L"")
{
    ReceiverCommandSettings s;
    s.realtimeType = type;
    s.sbasMode = sbasMode;
    s.sbasPrn1 = p1;
    s.sbasPrn2 = p2;
    s.elevationMask = 15;
    return s;
}

TEST(ReceiverCommands, InitialisationByRealtimeType)
{
    // Shared by all types. The commands fall at 0, 200 and 400 ms because there is one pause after
    // $JOFF and another before this block.
    const std::vector<std::wstring> tail = {L"400 $JBIN,1,2\r\n", L"400 $JBIN,2,1\r\n", L"400 $JBIN,99,.2\r\n",
                                            L"400 $JBIN,95,1\r\n", L"400 $JBIN,96,1\r\n", L"400 $JSAVE\r\n"};
    // Only the $JDIFF part depends on the type: 0 selects WAAS, 1 selects OTHER, 2 stops at NONE,
    // and 7 sends no $JDIFF at all.
    struct Case {
        int type;
        std::vector<std::wstring> head;
    } cases[] = {
        {0, {L"0 $JOFF\r\n", L"200 $JDIFF,NONE\r\n", L"200 $JDIFF,WAAS\r\n"}},
        {1, {L"0 $JOFF\r\n", L"200 $JDIFF,NONE\r\n", L"200 $JDIFF,OTHER\r\n"}},
        {2, {L"0 $JOFF\r\n", L"200 $JDIFF,NONE\r\n"}},
        {7, {L"0 $JOFF\r\n"}},
    };
    for (const Case& c : cases) {
        RecordingPort port;
        CReceiverCommander(port).InitReceiver(Settings(c.type));
        std::vector<std::wstring> expected = c.head;
        expected.insert(expected.end(), {L"200 $JWAASPRN,,,AUTO\r\n", L"200 $JMASK,15\r\n", L"200 $JBAUD,9600,OTHER\r\n"});
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(port.log, expected) << "type " << c.type;
    }
    RecordingPort closed;
    closed.open = false;
    CReceiverCommander(closed).InitReceiver(Settings(0));
    EXPECT_TRUE(closed.log.empty());
}

TEST(ReceiverCommands, SbasCommandForms)
{
    // Mode 0 ignores both PRNs. In mode 1 a single PRN moves to the first place whichever field
    // held it, and the comma after it stays. Mode 2 yields no command.
    struct Case {
        int mode;
        const wchar_t *p1, *p2, *expected;
    } cases[] = {
        {0, L"129", L"138", L"$JWAASPRN,,,AUTO\r\n"},
        {1, L"129", L"", L"$JWAASPRN,129,\r\n"},
        {1, L"", L"138", L"$JWAASPRN,138,\r\n"},
        {1, L"129", L"138", L"$JWAASPRN,129,138\r\n"},
        {1, L"", L"", L"$JWAASPRN,,\r\n"},
        {2, L"129", L"138", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SbasCommand(Settings(0, c.mode, c.p1, c.p2)), c.expected) << c.mode << c.p1 << c.p2;
}

TEST(ReceiverCommands, DifferentialSourceOpensOrClosesTheLinkBetweenCommands)
{
    // The callback writes into the port's log, so its place among the commands is checked too. For
    // type 1 the link opens only after $JBAUD has gone out; for 0 and 2 it closes right after the
    // $JDIFF commands.
    struct Case {
        int type;
        std::vector<std::wstring> expected;
    } cases[] = {
        {1, {L"0 $JDIFF,NONE\r\n", L"0 $JDIFF,OTHER\r\n", L"0 $JBAUD,9600,OTHER\r\n", L"link open",
             L"0 $JWAASPRN,129,\r\n", L"0 $JSAVE\r\n"}},
        {0, {L"0 $JDIFF,NONE\r\n", L"0 $JDIFF,WAAS\r\n", L"link close", L"0 $JWAASPRN,129,\r\n", L"0 $JSAVE\r\n"}},
        {2, {L"0 $JDIFF,NONE\r\n", L"link close", L"0 $JWAASPRN,129,\r\n", L"0 $JSAVE\r\n"}},
    };
    for (const Case& c : cases) {
        RecordingPort port;
        CReceiverCommander(port).ApplyDiffSource(Settings(c.type, 1, L"129"),
                                                 [&](bool open) { port.log.push_back(open ? L"link open" : L"link close"); });
        EXPECT_EQ(port.log, c.expected) << "type " << c.type;
    }
}

TEST(ReceiverCommands, MaskSbasAndOmnistar)
{
    RecordingPort port;
    CReceiverCommander cmd(port);
    cmd.SendSbasAndMask(Settings(0, 1, L"", L"138"));
    EXPECT_EQ(port.log, (std::vector<std::wstring>{L"0 $JMASK,15\r\n", L"0 $JSAVE\r\n", L"0 $JWAASPRN,138,\r\n"}));
    port.log.clear();
    // Mode 2 gives an empty string from SbasCommand, yet the AUTO form is expected here: this call
    // does not follow the configured mode.
    cmd.ActivateOmnistar(Settings(0, 2));
    EXPECT_EQ(port.log, (std::vector<std::wstring>{L"0 $JDIFF,NONE\r\n", L"0 $JWAASPRN,,,AUTO\r\n", L"0 $JDIFF,WAAS\r\n",
                                                   L"0 $JSAVE\r\n"}));
}

// One program second: the baud search, then the watchdog, as the main timer runs them.
void RunSeconds(RecordingPort& port, CReceiverCommander& cmd, CBinDecoder& decoder, int seconds)
{
    for (int i = 0; i < seconds; ++i) {
        // Moves to the next whole second, so pauses inside a tick do not add up: after 42100 the
        // next tick is at 43000.
        port.nowMs = (port.nowMs / 1000 + 1) * 1000;
        cmd.BaudSearchTick();
        cmd.WatchdogTick(decoder);
    }
}

TEST(ReceiverCommands, BaudSearchAfterSilenceThenWatchdogRecovers)
{
    RecordingPort port;
    CReceiverCommander cmd(port);
    CBinDecoder decoder;
    decoder.Parse(reinterpret_cast<const uint8_t*>("$>JI,PLG20461\r\n"), 15);  // identified: no "$JI"
    RunSeconds(port, cmd, decoder, 29);
    EXPECT_TRUE(port.log.empty());
    RunSeconds(port, cmd, decoder, 1);  // the watchdog's 30th call
    EXPECT_EQ(port.log, (std::vector<std::wstring>{L"30000 $JBIN,1,2\r\n", L"30000 $JBIN,2,1\r\n", L"30000 $JBIN,99,.2\r\n",
                                                   L"30000 $JBIN,94,1\r\n", L"30000 $JBIN,95,1\r\n",
                                                   L"30000 $JBIN,96,1\r\n"}));
    port.log.clear();
    // Seconds 31 to 44. For each candidate the port changes its own rate first and then sends
    // $JBAUD,57600, so a receiver listening at that rate can read the order to move. The last
    // candidate and the return to 57600 share one tick.
    RunSeconds(port, cmd, decoder, 14);
    // Silent for 32 s: the search starts, one candidate every 3 s, ending at 57600.
    EXPECT_EQ(port.log, (std::vector<std::wstring>{
                            L"33000 baud 9600", L"33000 $JBAUD,57600\r\n", L"36000 baud 19200", L"36000 $JBAUD,57600\r\n",
                            L"39000 baud 38400", L"39000 $JBAUD,57600\r\n", L"42000 baud 115200", L"42000 $JBAUD,57600\r\n",
                            L"42000 baud 57600", L"42100 $JOFF\r\n", L"42100 $JSAVE\r\n"}));
    EXPECT_FALSE(cmd.BaudSearchActive());
    port.log.clear();
    // The receiver was told $JOFF: the watchdog asks for positions again within 30 s.
    RunSeconds(port, cmd, decoder, 16);
    // Stops here on an empty log, since front() on an empty vector is undefined. The 16 seconds
    // end at 60, the watchdog's 60th call.
    ASSERT_FALSE(port.log.empty());
    EXPECT_EQ(port.log.front(), L"60000 $JBIN,1,2\r\n");
}

TEST(ReceiverCommands, DecodedDataKeepsTheBaudSearchIdle)
{
    RecordingPort port;
    CReceiverCommander cmd(port);
    // 120 ticks are far more than the silence that starts a search in the test above; the note
    // before each tick holds it off.
    for (int s = 0; s < 120; ++s) {
        cmd.NoteDecoded();
        cmd.BaudSearchTick();
    }
    EXPECT_FALSE(cmd.BaudSearchActive());
    EXPECT_TRUE(port.log.empty());
}

TEST(ReceiverCommands, WatchdogAsksForIdentificationUntilAnswered)
{
    RecordingPort port;
    CReceiverCommander cmd(port);
    CBinDecoder decoder;
    // The port's clock stays at 0 throughout, so the watchdog must count its calls rather than
    // read the time.
    for (int s = 0; s < 30; ++s) cmd.WatchdogTick(decoder);
    EXPECT_NE(std::find(port.log.begin(), port.log.end(), L"0 $JI\r\n"), port.log.end());
    EXPECT_EQ(decoder.Age(kMsgJiReply), 0);
    EXPECT_EQ(decoder.Age(kMsgPosition), 0);
    port.open = false;
    cmd.WatchdogTick(decoder);
    EXPECT_EQ(decoder.Age(kMsgPosition), 0);  // a closed port ages nothing
}

// Latitude and longitude are signed decimal degrees: 48 + 7.038 / 60 is printed as 4807.03800, and
// -0.5 as 0030.00000,S.
SolutionRecord Fix(int h, int m, double s, double lat, double lon, int type, int used, double hdop, double height)
{
    SolutionRecord r;
    r.utcHour = h;
    r.utcMinute = m;
    r.utcSecond = s;
    r.latitude = lat;
    r.longitude = lon;
    r.solutionType = type;
    r.satsUsed = used;
    r.hdop = hdop;
    r.pdop = 9.9;  // never printed
    r.height = height;
    return r;
}

TEST(ReceiverCommands, UploadGgaSentences)
{
    // Checksums computed separately (Python) from the sentence bodies.
    struct Case {
        // Rounding has to carry. 23:59:59.996 becomes 000000.00, not 235960.00, and 9.99999999
        // degrees, which is 9 degrees 59.9999994 minutes, becomes 1000.00000. Solution types 4, 6
        // and 1 print as quality 2, 4 and 1, and an empty station prints as 0.
        SolutionRecord r;
        const wchar_t* station;
        const wchar_t* expected;
    } cases[] = {
        {Fix(12, 35, 19.0, 48.0 + 7.038 / 60.0, 11.0 + 31.0 / 60.0, 4, 8, 0.94, 545.4), L"",
         L"$GPGGA,123519.00,4807.03800,N,01131.00000,E,2,08,0.9,545.40,M,0.00,M,0,*61"},
        {Fix(23, 59, 59.996, -0.5, 0.0, 6, 4, 1.5, -3.25), L"0001",
         L"$GPGGA,000000.00,0030.00000,S,00000.00000,W,4,04,1.5,-3.25,M,0.00,M,0,0001*4D"},
        {Fix(0, 59, 59.999, 9.99999999, 119.99999999, 1, 12, 0.8, 10.0), L"",
         L"$GPGGA,010000.00,1000.00000,N,12000.00000,E,1,12,0.8,10.00,M,0.00,M,0,*55"},
        {Fix(1, 2, 3.0, 30.0, 114.0, 2, 3, 1.0, 1.0), L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildUploadGGA(c.r, c.station), c.expected);
}

TEST(ReceiverCommands, UploadGgaChecksumIsOverTheCodePage936BytesSent)
{
    // Record keys as the monitor upload sends them: Chinese names and remarks
    // go out two bytes a character, and the checksum covers those bytes.
    const SolutionRecord fix = Fix(8, 40, 5.0, 39.9075, 116.3972, 4, 9, 1.0, 50.0);
    std::vector<std::wstring> sentences;
    for (const wchar_t* station : {L"PT&点&", L"LINE&道路1&沥青", L"SURFACE&地块&界桩·东", L"PT&P1&"}) {
        sentences.push_back(BuildUploadGGA(fix, station));
        // An empty sentence would give an empty body, and bodies[i].size() - 1 further down would
        // then wrap around.
        ASSERT_FALSE(sentences.back().empty()) << station;
    }
    std::vector<std::wstring> bodies;
    for (const std::wstring& s : sentences)
        bodies.push_back(s.substr(0, s.rfind(L'*') + 1));
    // The bodies keep both the dollar sign and the star, because the helper's exclusive-or runs
    // between those two.
    const std::vector<std::string> wire = gbk_peer::Encode(bodies);
    // Guards the loop below, which indexes wire by sentence number.
    ASSERT_EQ(wire.size(), sentences.size()) << "python3 did not answer";
    for (size_t i = 0; i < sentences.size(); ++i) {
        // What the link sends is Python's code page 936, and the checksum its exclusive-or.
        EXPECT_EQ(WideToMb(bodies[i]), wire[i]) << i;
        char expected[8];
        std::snprintf(expected, sizeof expected, "*%02X", gbk_peer::XorBetweenDollarAndStar(wire[i]));
        // The last character of the body is the star, so this cuts out the star and the checksum
        // digits.
        EXPECT_EQ(WideToMb(sentences[i].substr(bodies[i].size() - 1)), expected) << i;
    }
}

}  // namespace
