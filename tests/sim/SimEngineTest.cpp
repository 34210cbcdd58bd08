#include "receiver/BinDecoder.h"
#include "sim/BinEncoder.h"
#include "sim/ReceiverSim.h"
#include "sim/SimEngine.h"
#include "tests/link/LinkPeers.h"
#include "tests/receiver/TestBytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The encoder writes the block tables on its own; these fixtures were written
// byte by byte from the same tables by a separate script.
TEST(BinEncoder, MatchesHandWrittenFixtures)
{
    sim::PositionFields p;
    p.diffAge = 7;
    p.satsUsed = 9;
    p.week = 2300;
    p.secondsOfWeek = 302400.5;
    p.latitude = 30.5;
    p.longitude = 114.25;
    p.height = 25.5f;
    p.residualSigma = 0.75f;
    p.navMode = 4;
    EXPECT_EQ(sim::EncodePosition(p), ReadFixture("msg1.bin"));

    sim::DopFields d;
    d.trackedMask = 0xB60000FF;
    d.usedMask = 0xF1;
    d.hdop = 1.2;
    d.vdop = 1.6;
    EXPECT_EQ(sim::EncodeDop(d), ReadFixture("msg2.bin"));

    std::array<sim::ChannelFields, 12> ch{};
    ch[0] = {5, 79, 45, 200, 10.0 * std::log10(617 * 4096 * 0.0125)};
    ch[1] = {12, 15, 200, 358, 0.0};
    EXPECT_EQ(sim::EncodeChannels(2300, 302400.5, ch), ReadFixture("msg99.bin"));
}

// Feeds engine output through the program's decoder.
struct Harness {
    sim::SimEngine engine;
    CBinDecoder decoder;
    double now = 0.0;
    int tenth = 0;  // time in whole tenths, so epochs land exactly
    std::vector<int32_t> ids;
    explicit Harness(sim::ModelConfig c = {}) : engine(c) {}

    void Command(const std::string& line) { engine.OnMainInput(reinterpret_cast<const uint8_t*>(line.data()), line.size(), now); }
    std::string Module(const std::string& line)
    {
        engine.OnSecondInput(reinterpret_cast<const uint8_t*>(line.data()), line.size(), now);
        const sim::Bytes out = engine.TakeSecondOutput();
        return std::string(out.begin(), out.end());
    }
    void RunTo(double t)
    {
        ids.clear();
        for (; tenth < int(std::lround(t * 10)); ++tenth) {
            now = tenth / 10.0;
            engine.AdvanceTo(now);
            const sim::Bytes out = engine.TakeMainOutput();
            decoder.Parse(out.data(), out.size());
            ids.insert(ids.end(), decoder.DecodedIds().begin(), decoder.DecodedIds().end());
        }
        now = tenth / 10.0;
    }
    int Count(int32_t id) const { return int(std::count(ids.begin(), ids.end(), id)); }
};

TEST(SimEngine, SendsPositionAndDopFromPowerUpAndObeysBinCommands)
{
    sim::ModelConfig c;
    c.acquireSeconds = 0;
    Harness h(c);
    h.RunTo(10.0);
    EXPECT_EQ(h.Count(kMsgPosition), 10);
    EXPECT_EQ(h.Count(kMsgDop), 10);
    EXPECT_EQ(h.Count(kMsgChannels), 0);

    h.Command("$JBIN,1,2\r\n$JBIN,99,.2\r\n$JBIN,96,1\r\n$JBIN,95,1\r\n$JBIN,94,1\r\n$JBIN,93,1\r\n");
    h.RunTo(20.0);
    EXPECT_EQ(h.Count(kMsgPosition), 20);
    EXPECT_EQ(h.Count(kMsgChannels), 2);
    EXPECT_EQ(h.Count(kMsgRawObservation), 10);
    EXPECT_EQ(h.Count(kMsgEphemeris), 10);
    EXPECT_EQ(h.Count(kMsgIonoUtc), 10);
    EXPECT_EQ(h.Count(kMsgSbasEphemeris), 10);
    EXPECT_TRUE(h.decoder.Raw93().kept);
    EXPECT_TRUE(h.decoder.Raw94().kept);
    EXPECT_TRUE(h.decoder.Raw96().block.kept);
    EXPECT_EQ(h.decoder.Raw96().week, h.engine.LastEpoch().week);

    h.Command("$JOFF\r\n");
    h.RunTo(25.0);
    EXPECT_TRUE(h.ids.empty());
    h.Command("$JI\r\n");
    h.RunTo(25.5);
    EXPECT_EQ(h.ids, std::vector<int32_t>{kMsgJiReply});
    EXPECT_EQ(h.decoder.JiFields()[0], sim::SimEngine::kSerialNumber);

    // $JRESET goes back to what was saved: the power-up set until $JSAVE.
    h.Command("$JBIN,2,5\r\n$JSAVE\r\n$JOFF\r\n$JRESET\r\n");
    h.RunTo(27.0);
    EXPECT_EQ(h.Count(kMsgDop), 7);  // 25.6 s to 26.8 s at 5 Hz
    EXPECT_EQ(h.Count(kMsgPosition), 0);
}

TEST(SimEngine, FixChangesWithAcquisitionMaskOutageAndCorrections)
{
    sim::ModelConfig c;
    c.acquireSeconds = 4;
    c.outages = {{30.0, 5.0}};
    Harness h(c);
    std::vector<int> modes;
    for (double t : {1.0, 3.0, 5.0}) {
        h.RunTo(t);
        modes.push_back(h.engine.LastEpoch().navMode);
    }
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(h.engine.LastEpoch().satsUsed, h.decoder.Position().satCount);

    // SBAS differential while selected and in view.
    h.Command("$JDIFF,WAAS\r\n");
    h.RunTo(8.0);
    EXPECT_EQ(h.decoder.Position().navMode, 4);
    EXPECT_GE(h.decoder.Position().diffAge, 1);

    // Corrections from the second port: differential with their age, then not.
    h.Command("$JDIFF,OTHER\r\n");
    h.RunTo(10.0);
    EXPECT_EQ(h.decoder.Position().navMode, 2);
    Rtcm2Writer rtcm;
    rtcm.Type3(-217687443, 485468839, 405874712);
    h.Module(rtcm.bytes);
    h.RunTo(13.0);
    EXPECT_EQ(h.decoder.Position().navMode, 4);
    EXPECT_EQ(h.decoder.Position().diffAge, 2);
    EXPECT_EQ(h.engine.CorrectionBytes(), rtcm.bytes.size());

    // A higher mask leaves fewer satellites, a mask at the zenith none.
    const int usedAtFive = h.engine.LastEpoch().satsUsed;
    h.Command("$JMASK,45\r\n");
    h.RunTo(16.0);
    EXPECT_LT(h.engine.LastEpoch().satsUsed, usedAtFive);
    EXPECT_EQ(h.engine.LastEpoch().satsTracked, h.decoder.Dop().satsTracked);
    h.Command("$JMASK,90\r\n");
    h.RunTo(20.0);
    EXPECT_EQ(h.engine.LastEpoch().satsUsed, 0);
    EXPECT_EQ(h.decoder.Position().navMode, 0);
    h.Command("$JMASK,5\r\n");
    h.RunTo(29.0);
    EXPECT_EQ(h.engine.LastEpoch().navMode, 4);
    h.RunTo(33.0);
    EXPECT_EQ(h.engine.LastEpoch().navMode, 0);  // sky blocked
    EXPECT_EQ(h.decoder.Position().latitude, 0.0);
    h.RunTo(80.0);
    EXPECT_EQ(h.engine.LastEpoch().navMode, 2);  // corrections older than 60 s
}

// The program writes its GGA uploads for the caster on the module's port, and
// passes a caster's replies on to it: text, not corrections, however the reads
// cut it. Only correction data makes the fix differential: RTCM 2 right after
// the text, RTCM 3 whose binary holds a '$' and printable bytes.
TEST(SimEngine, TextOnTheSecondPortIsNoCorrection)
{
    sim::ModelConfig c;
    c.acquireSeconds = 0;
    Harness h(c);
    h.Command("$JDIFF,OTHER\r\n");
    const std::string gga = "$GPGGA,081502.00,3954.45000,N,11623.83200,E,1,09,1.6,52.30,M,0.00,M,0,*6C\r\n";
    const std::string texts[] = {
        gga, "ICY 200 OK\r\n", "SOURCETABLE 200 OK\r\nSTR;RTCM23;Beijing;RTCM 2.3;1(1),3(10);0;GPS;;CHN;39.90;116.40;"
             "1;0;str2str;none;B;N;0;\r\nENDSOURCETABLE\r\n",
        "HTTP/1.1 401 Unauthorized\r\n", "CONNECT\r\nVARNO,CSQ\r\n"};
    EXPECT_EQ(h.Module("VARNO,OPEN,ON,ON\r\n"), "VARNO,OPEN,OK\r\nCONNECT\r\n");
    for (int s = 1; s <= 12; ++s) {
        const std::string& text = texts[s % std::size(texts)];
        const size_t cut = size_t(s) * 7 % text.size();
        h.Module(text.substr(0, cut));
        h.Module(text.substr(cut));
        h.RunTo(s * 10.0);
        ASSERT_EQ(h.decoder.Position().navMode, 2) << "after " << text;
    }
    EXPECT_EQ(h.engine.CorrectionBytes(), 0u);
    Rtcm2Writer rtcm;
    rtcm.Type3(-217687443, 485468839, 405874712);
    h.Module(gga + rtcm.bytes);
    h.RunTo(125.0);
    EXPECT_EQ(h.decoder.Position().navMode, 4);
    EXPECT_EQ(h.engine.CorrectionBytes(), rtcm.bytes.size());
    h.RunTo(200.0);
    EXPECT_EQ(h.decoder.Position().navMode, 2);
    h.Module(std::string("\xD3\x00\x13$GP\x3E\xD0\x00\x03\x8A\x0E\xDE\xEF", 14));
    h.RunTo(203.0);
    EXPECT_EQ(h.decoder.Position().navMode, 4);
}

TEST(SimEngine, ModuleRepliesOnTheSecondPort)
{
    Harness h;
    const std::pair<const char*, const char*> cases[] = {
        {"VARNO,CSQ\r\n", "VARNO,CSQ,23\r\n"},
        {"VARNO,OPEN,ON,ON\r\n", "VARNO,OPEN,OK\r\nCONNECT\r\n"},
        {"VARNO,STATUS\r\n", "VARNO,STATUS,0\r\n"},
        {"VARNO,CLOSE,\r\n", "VARNO,CLOSE,OK\r\n"},
        {"VARNO,IPSET,10.0.0.5,2105,ABCDEFGHIJKLMNOPQR,ST\r\n", "VARNO,IPSET,OK\r\n"},
        {"VARNO,USER,alice:s3cret\r\n", "VARNO,USER,OK\r\n"},
        {"VARNO,APN,CMNET,u,p,\r\n", "VARNO,APN,OK\r\n"},
        {"VARNO,MODENTRIP\r\n", "VARNO,MODENTRIP,OK\r\n"},
        {"VARNO,DEBUG,ON\r\n", "VARNO,DEBUG,ON,OK\r\n"},
        {"VARNO,SAVECONFIG,\r\n", "VARNO,SAVECONFIG,OK\r\n"},
        {"VARNO,RESET,ON\r\n", "VARNO,RESET,OK\r\nGPRS Sender Ver 2.1\r\n"},
        {"VARNO,IPSET,10.0.0.5,notaport,x\r\n", "ERROR: 3\r\n"},
        {"VARNO,FROB\r\n", "ERROR: 3\r\n"},
    };
    for (auto [command, reply] : cases) EXPECT_EQ(h.Module(command), reply) << command;
    // The settings read back as the module keeps them (fields after "ALL,").
    const std::string all = h.Module("VARNO,READALL\r\n");
    EXPECT_EQ(all, std::string("VARNO,ALL,V2.1,") + sim::SimEngine::kSerialNumber +
                       ",0,0,MODEGPRS,MODENTRIP,10.0.0.5,2105,ABCDEFGHIJKLMNOPQRST,alice:s3cret,OFF,,CMNET,u,p\r\n");
    EXPECT_EQ(h.engine.CorrectionBytes(), 0u);  // command text is not correction data
}

TEST(SimEngine, WalkingPathMovesAtWalkingSpeed)
{
    sim::ModelConfig c;
    c.acquireSeconds = 0;
    c.noiseMetres = 0;
    c.path = sim::PathKind::kWalking;
    sim::ReceiverModel model(c);
    const sim::Epoch a = model.At(100.0), b = model.At(110.0);
    const double north = (b.latitude - a.latitude) * 6378137.0 * M_PI / 180.0;
    const double east = (b.longitude - a.longitude) * 6378137.0 * std::cos(c.latitude * M_PI / 180.0) * M_PI / 180.0;
    const double chord = std::hypot(north, east);
    EXPECT_GT(chord, 13.0);  // 14 m of arc on a 40 m circle
    EXPECT_LT(chord, 14.01);
    EXPECT_NEAR(std::hypot(a.velNorth, a.velEast), 1.4, 1e-9);
}

// A newcomer's run records static data within the default limits (PDOP 5) at
// whatever hour it starts: the default place always sees a realistic sky.
TEST(ReceiverModel, DefaultSkyIsRealisticAtAnyHour)
{
    auto check = [](const sim::Epoch& e, const std::string& when) {
        ASSERT_EQ(e.navMode, 2) << when;
        EXPECT_GE(e.satsUsed, 8) << when;
        EXPECT_LE(e.satsUsed, 12) << when;
        const double pdop = std::hypot(e.hdop, e.vdop);
        EXPECT_GE(pdop, 1.2) << when;
        EXPECT_LE(pdop, 3.0) << when;
        for (const sim::Satellite& s : e.channels)
            if (s.used) {
                EXPECT_GE(s.elevation, 5.0) << when << " PRN " << int(s.prn);
            }
    };
    // Every hour of a few days of the year, from UTC times as the program starts on them.
    for (const char* day : {"2025-12-12", "2026-03-20", "2026-06-21", "2027-09-23", "2030-01-01"}) {
        for (int hour = 0; hour < 24; ++hour) {
            std::tm tm{};
            ASSERT_NE(strptime(day, "%Y-%m-%d", &tm), nullptr);
            tm.tm_hour = hour;
            tm.tm_min = 17 * hour % 60;
            sim::ModelConfig c;
            c.acquireSeconds = 0;
            sim::GpsTimeAt(double(timegm(&tm)), c.startWeek, c.startSecondsOfWeek);
            sim::ReceiverModel model(c);
            check(model.At(0.0), std::string(day) + " hour " + std::to_string(hour));
        }
    }
    // And through a whole day, every five seconds.
    sim::ModelConfig c;
    c.acquireSeconds = 0;
    sim::ReceiverModel model(c);
    for (int t = 0; t <= 86400; t += 5) {
        check(model.At(t), "second " + std::to_string(t));
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(SimEngine, GarbageOnEitherPortIsHarmless)
{
    Harness h;
    std::string junk(5000, '\xAA');
    junk += "$J\r\n$JBIN,abc,def\r\n$JBIN,1,-3\r\n$JMASK,999\r\n$JBAUD,12345\r\n";
    h.Command(junk);
    h.Module(std::string(3000, 'V') + "\r\nVARNO,\r\n");
    h.RunTo(3.0);
    EXPECT_EQ(h.Count(kMsgPosition), 3);
    EXPECT_EQ(h.engine.Model().ElevationMask(), 5);
    EXPECT_EQ(h.engine.MainBaud(), 57600);
}

}  // namespace
