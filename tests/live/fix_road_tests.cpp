// The fix road: the simulated receiver through a real serial port into the
// road, the grid checked against PROJ's cct and the "$NAV," sentences read by
// a loopback client; then encoded blocks on the manual clock for the clock
// setting, the static observation file and the sentence's bytes.
#include "platform/base/Format.h"
#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/Window.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/SerialPort.h"
#include "receiver/SerialPortMap.h"
#include "receiver/link/ServerSocket.h"
#include "shell/live/LocalTime.h"
#include "shell/live/NavSentence.h"
#include "sim/BinEncoder.h"
#include "sim/ReceiverSim.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/live/LiveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// The frame's stand-in for UM_GPSDATA.
class GpsWindow : public Window {
public:
    explicit GpsWindow(CFixRoad& road) : road_(road)
    {
        // The serial port hands its blocks to a window handle, so the window has to exist before
        // SetNotify is called with it.
        EXPECT_TRUE(CreateWindowObject(L"Frame", L"", 0, 0, RECT{0, 0, 10, 10}, 0, 0));
    }
    // Destroying the window here, while the object is still a GpsWindow, lets messages sent during
    // destruction reach the override below with road_ still valid.
    ~GpsWindow() override { DestroyWindow(GetSafeHwnd()); }
    // The block travels inside the message: w is the address of its bytes and l their count. The
    // road reads them during this call, on the thread that pumps messages, so tests may read the
    // road's results between pumps without a lock.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg != UM_GPSDATA)
            return Window::WindowProc(msg, w, l);
        road_.OnGpsData(reinterpret_cast<const uint8_t*>(w), static_cast<size_t>(l));
        return 0;
    }

private:
    // Not owned. The road is declared before the window in the test, so it is destroyed after it.
    CFixRoad& road_;
};

// Takes the half-open range from..to. With from = 1 and to = the index of '*', both the '$' and
// the '*' stay out of the sum, as in NMEA checksums.
unsigned XorOfBytes(const std::string& s, size_t from, size_t to)
{
    unsigned sum = 0;
    // The cast to unsigned char matters for status text in GBK: a byte such as 0xB2 in a signed
    // char would be sign-extended and could set bits above the low eight.
    for (size_t i = from; i < to; ++i)
        sum ^= static_cast<unsigned char>(s[i]);
    return sum;
}

TEST(FixRoad, SimulatedReceiverReachesTheGridAndThePositionClients)
{
    // Nothing in this test advances a manual clock, so the waits below need the real one.
    PlatformClock::UseRealClock();
    sim::SimOptions options;
    // No acquisition delay and no noise: the position checks below allow only 1e-8 degrees, about
    // a millimetre of latitude, which noise would exceed.
    options.model.acquireSeconds = 0.0;
    options.model.noiseMetres = 0.0;
    options.model.latitude = 39.9075;
    options.model.longitude = 116.3972;
    options.model.height = 52.0;
    options.timeScale = 4.0;
    sim::ReceiverSim receiver(options);
    std::string error;
    ASSERT_TRUE(receiver.Start(&error)) << error;
    // Port number 1 is only a key into this map. The entry must be in place before gps.Open(1,
    // ...) looks for the simulator's line.
    SerialPortMap::Set(1, receiver.MainPortPath());

    ParameterSet settings;
    settings.m_UnitPar.strZone = L"8";
    // The antenna height is taken off the shown height only: the text check below expects
    // live.height - 1.5, while live.height itself stays at the simulator's 52 m.
    settings.m_RecordPar.AntPar.dHgt = 1.5;
    const CoordSysParams cs = GaussKruger117();
    CGeodesy geodesy;
    geodesy.Load(cs);
    CNmeaOutput nmea;
    SolutionRecord live;
    RecordingFixHost host(geodesy);
    CServerSocket server;
    // Port 0 lets the system pick a free port, and GetSockName then reads back the number that the
    // client connects to.
    ASSERT_EQ(server.Listen(0), 1);
    std::wstring address;
    UINT port = 0;
    ASSERT_TRUE(server.GetSockName(address, port));
    host.sendNav = [&](const std::string& bytes) { server.SendToAll(bytes.data(), static_cast<int>(bytes.size())); };
    LoopbackReader client(port);
    ASSERT_TRUE(client.connected);
    // Waits for the server to count the client. A sentence sent before that would miss it, and the
    // comparison of received lines with host.nav would fail.
    ASSERT_TRUE(PumpUntil([&] { return server.ClientCount() == 1; }));

    CFixRoad road(host, settings, geodesy, cs, nmea, live);
    GpsWindow frame(road);
    CSerialPort gps;
    // The notification target is set before Open so that the first block read already has a window
    // to go to.
    gps.SetNotify(frame.GetSafeHwnd(), UM_GPSDATA);
    ASSERT_TRUE(gps.Open(1, 57600));
    // DOP is taken from every fourth block, so wait for a 3D fix with its counts.
    ASSERT_TRUE(PumpUntil([&] { return road.Fixes() >= 6 && live.satsUsed >= 4; })) << road.Fixes();
    // The port closed and opened again while the receiver streams, as "Connect
    // to GPS" does: the reader stops and starts and the UI thread carries on.
    for (int cycle = 0; cycle < 3; ++cycle) {
        gps.Close();
        EXPECT_FALSE(gps.IsOpen());
        // The base is taken anew in each cycle. Without it the fixes of earlier cycles would
        // satisfy the wait at once, and a reader that failed to restart would go unnoticed.
        const int fixes = road.Fixes();
        ASSERT_TRUE(gps.Open(1, 57600));
        ASSERT_TRUE(PumpUntil([&] { return road.Fixes() >= fixes + 2; })) << "cycle " << cycle;
    }
    // The port closes before the simulator stops, so the end of the line is not met by an open
    // port.
    gps.Close();
    receiver.Stop();

    EXPECT_EQ(live.valid, 1);
    EXPECT_NEAR(live.latitude, options.model.latitude, 1e-8);
    EXPECT_NEAR(live.longitude, options.model.longitude, 1e-8);
    EXPECT_NEAR(live.height, options.model.height, 0.01);

    // PROJ's transverse Mercator on the simulator's truth (cct prints east, north).
    char command[256];
    // cct takes longitude before latitude, and the trailing 0 is the time coordinate. The point
    // lies 0.6028 degrees west of the 117 degree meridian, roughly 51.5 km, so the easting comes
    // out near 448 km with the false easting of 500000.
    std::snprintf(command, sizeof command,
                  "echo '%.9f %.9f %.3f 0' | cct -d 4 +proj=tmerc +lon_0=117 +k=1 +x_0=500000 +ellps=WGS84",
                  options.model.longitude, options.model.latitude, options.model.height);
    // Starts as a failure value, so the check below passes only if the command reported success.
    int status = -1;
    const std::string out = RunCommand(command, &status);
    ASSERT_EQ(status, 0) << out;
    double east = 0, north = 0;
    std::istringstream(out) >> east >> north;
    // Output that cannot be parsed leaves north at or near 0. The true value is about 4.42 million
    // metres, so this stops the test before the comparisons use a meaningless reference.
    ASSERT_GT(north, 4000000.0) << out;
    EXPECT_NEAR(live.north, north, 0.001);
    EXPECT_NEAR(live.east, east, 0.001);
    // Both the local grid and the plain projection must agree with PROJ, so the coordinate system
    // used here must add no shift between the two.
    EXPECT_NEAR(live.projNorth, north, 0.001);
    EXPECT_NEAR(live.projEast, east, 0.001);
    EXPECT_EQ(road.Texts().north, FormatW(L"%.3fm", live.north));
    EXPECT_EQ(road.Texts().height, FormatW(L"%.3fm", live.height - 1.5));

    // Every fix went to the position client as one checked "$NAV," line.
    ASSERT_TRUE(PumpUntil([&] { return CrLfLines(client.Poll()).size() >= host.nav.size(); }));
    // Uses the bytes that Poll has already gathered in the client. host.nav.size() was read anew
    // on each pass of the wait, so a sentence added while pumping was counted too.
    const std::vector<std::string> lines = CrLfLines(client.bytes);
    ASSERT_EQ(lines.size(), host.nav.size());
    for (const std::string& line : lines) {
        ASSERT_EQ(line.rfind("$NAV,", 0), 0u) << line;
        const size_t star = line.find('*');
        // Exactly two characters may follow the star. If there is no star, find returns npos, npos
        // + 3 wraps round to 2, and the check still fails because the line has at least the five
        // characters of its prefix.
        ASSERT_EQ(star + 3, line.size()) << line;
        unsigned sent = 0;
        std::sscanf(line.c_str() + star + 1, "%2X", &sent);
        EXPECT_EQ(sent, XorOfBytes(line, 1, star)) << line;
    }
    double n = 0, e = 0, h = 0, sigma = 0;
    int used = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char statusText[32] = {};
    // Twelve conversions must succeed. The status is read up to the next comma and limited to 31
    // characters, which leaves room for the terminator in the 32-byte buffer.
    ASSERT_EQ(std::sscanf(lines.back().c_str(), "$NAV,%lf,%lf,%lf,%d,%lf,%31[^,],%d-%d-%d,%d:%d:%d*", &n, &e, &h,
                          &used, &sigma, statusText, &year, &month, &day, &hour, &minute, &second),
              12)
        << lines.back();
    // Wider than the 0.001 allowed for the live record, because printing three decimals can add
    // another 0.0005 of rounding.
    EXPECT_NEAR(n, north, 0.0015);
    EXPECT_NEAR(e, east, 0.0015);
    EXPECT_EQ(used, live.satsUsed);
    EXPECT_EQ(std::string(statusText), WideToMb(live.statusText.Wide()));
    // Local time: UTC of the fix plus eight hours.
    EXPECT_EQ(hour, (live.utcHour + 8) % 24);
    // The local second is cut to a whole number, not rounded, so the same cut is applied before
    // comparing.
    EXPECT_EQ(second, static_cast<int>(live.localSecond));
    // Every fix: record dialog, automatic recording, then the followers (3D: the map too).
    ASSERT_GE(host.calls.size(), 3u);
    // Only the last three calls are compared, because the first fixes may have come before DOP
    // gave enough satellites for the map. The size check above keeps end() - 3 inside the vector.
    EXPECT_EQ(std::vector<std::string>(host.calls.end() - 3, host.calls.end()),
              (std::vector<std::string>{"record-dialog", "auto-record", "distribute+map"}));
}

// Blocks of one second of a receiver at a fixed place.
struct EncodedEpoch {
    uint16_t week = 2400;
    // 345600 is 4 times 86400, so with week 2400 the epoch is the start of Thursday 8 January 2026
    // in GPS time.
    double seconds = 345600.0;
    uint8_t satsUsed = 8;
    double hdop = 0.6, vdop = 0.8;
    uint16_t navMode = 4;

    // The place is fixed, so the cases differ only in week, satellites and DOP. A test that needs
    // another place fills in its own PositionFields.
    sim::Bytes Position() const
    {
        sim::PositionFields p;
        p.satsUsed = satsUsed;
        p.week = week;
        p.secondsOfWeek = seconds;
        p.latitude = 39.9;
        p.longitude = 116.4;
        p.height = 50.0f;
        p.navMode = navMode;
        return sim::EncodePosition(p);
    }
    sim::Bytes Dop() const
    {
        sim::DopFields d;
        d.trackedMask = 0xFFF;
        // Sets one low bit for each satellite used: 8 gives 0xFF, 3 gives 0x7 and 0 gives an empty
        // mask. The tracked mask has twelve bits set, so the used satellites stay a subset of it
        // for counts up to 12.
        d.usedMask = (1u << satsUsed) - 1;
        d.hdop = hdop;
        d.vdop = vdop;
        return sim::EncodeDop(d);
    }
};

// Calls the road directly, without port, window or message, so a block is fully handled when Feed
// returns.
void Feed(CFixRoad& road, const sim::Bytes& bytes) { road.OnGpsData(bytes.data(), bytes.size()); }

class EncodedFixRoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformClock::UseManualClock(1765497600000LL);  // 2025-12-12 00:00 UTC
        // The zone is given in minutes, so 8 * 60 is UTC+8. It matches strZone below, which lets
        // GetLocalTime be compared with the local fields of a fix.
        PlatformClock::UseFixedTimeZone(8 * 60);
        PlatformClock::SetLocalTimeOffsetMs(0);
        settings.m_UnitPar.strZone = L"8";
        geodesy.Load(cs);
    }
    void TearDown() override
    {
        // Clock, zone and offset are shared by the whole process. The 101st fix changes the
        // offset, so it is cleared here too, or later tests would start with a shifted clock.
        PlatformClock::SetLocalTimeOffsetMs(0);
        PlatformClock::UseHostTimeZone();
        PlatformClock::UseRealClock();
    }
    // Four DOP blocks, since the decoder takes every fourth.
    void PrimeDop(const EncodedEpoch& e)
    {
        // Feeding exactly four blocks gets one DOP decoded and brings the decoder back to the same
        // point of its cycle for the next call.
        for (int i = 0; i < 4; ++i)
            Feed(road, e.Dop());
    }

    // The road is built from the members above it, so it must stay the last one. It exists before
    // SetUp runs, and cases change settings later still, so it has to read them at each use.
    ParameterSet settings;
    CoordSysParams cs = GaussKruger117();
    CGeodesy geodesy;
    CNmeaOutput nmea;
    SolutionRecord live;
    RecordingFixHost host{geodesy};
    CFixRoad road{host, settings, geodesy, cs, nmea, live};
};

// Only position blocks are fed, so the clock setting must not depend on DOP having arrived.
TEST_F(EncodedFixRoadTest, PlatformClockFollowsTheFixOnThe101stFixOnly)
{
    struct Case {
        uint16_t week;
        bool sets;
    };
    // Week 2400 is January 2026; week 1460 is the first days of 2008.
    for (const Case c : {Case{2400, true}, Case{1460, false}}) {
        SCOPED_TRACE(c.week);
        PlatformClock::SetLocalTimeOffsetMs(0);
        // The count of fixes belongs to the road, so each case needs a new one. The fixture's road
        // would carry the count of the first case into the second.
        CFixRoad fresh(host, settings, geodesy, cs, nmea, live);
        EncodedEpoch e;
        e.week = c.week;
        for (int i = 0; i < 100; ++i)
            Feed(fresh, e.Position());
        // A hundred fixes must leave the offset alone; the next one is the first that may change
        // it.
        EXPECT_EQ(PlatformClock::LocalTimeOffsetMs(), 0);
        Feed(fresh, e.Position());
        SYSTEMTIME now{};
        GetLocalTime(&now);
        if (c.sets) {
            EXPECT_NE(PlatformClock::LocalTimeOffsetMs(), 0);
            EXPECT_EQ(now.wYear, live.localYear);
            EXPECT_EQ(now.wMonth, live.localMonth);
            EXPECT_EQ(now.wDay, live.localDay);
            EXPECT_EQ(now.wHour, live.localHour);
            EXPECT_EQ(now.wMinute, live.localMinute);
        } else {
            EXPECT_EQ(PlatformClock::LocalTimeOffsetMs(), 0);
            // With the 2008 date refused, local time still shows the manual clock's own year.
            EXPECT_EQ(now.wYear, 2025);
        }
    }
}

// Each case sends the same four raw blocks and changes one condition of the gate. The blocks that
// reach the file and the elapsed times reported to the host show what passed.
TEST_F(EncodedFixRoadTest, StaticObservationFileTakesRawBlocksWithinItsGate)
{
    struct Case {
        const char* name;
        bool staticOn;
        uint8_t satsUsed;
        double maxPdop;
        uint16_t obsWeek;
        std::vector<int> blocks;
        size_t elapsed;
    };
    // PDOP here is sqrt(0.6² + 0.8²) = 1.0.
    const Case cases[] = {
        {"recording, PDOP equal to the limit", true, 8, 1.0, 2400, {95, 96, 93, 94}, 1},
        {"three satellites", true, 3, 1.0, 2400, {}, 0},
        {"PDOP above the limit", true, 8, 0.9, 2400, {}, 0},
        {"static recording off", false, 8, 1.0, 2400, {}, 0},
        {"observation week 1400", true, 8, 1.0, 1400, {95, 93, 94}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One host and one road serve all the cases, so the lists are emptied here, while the
        // header count runs on for the check after the loop.
        host.staticBlocks.clear();
        host.elapsed.clear();
        host.staticOn = c.staticOn;
        // The limit is inclusive: a PDOP of 1.0 passes a limit of 1.0 and fails one of 0.9.
        settings.m_RecordPar.dMaxPDOP = c.maxPdop;
        EncodedEpoch e;
        e.satsUsed = c.satsUsed;
        PrimeDop(e);
        Feed(road, e.Position());
        // Drops whatever the position alone brought to the file, so that only the batch below is
        // compared. The elapsed list is not cleared here and covers both feeds.
        host.staticBlocks.clear();
        // Five blocks go in with a single call, so the road must split them itself. The
        // observations are sent last, yet their block, 96, is expected second, so the file does
        // not follow the order of arrival. With observation week 1400 only 96 is missing.
        sim::Bytes batch = e.Position();
        for (const sim::Bytes& b :
             {sim::EncodeSbasEphemeris(120, {}), sim::EncodeIonoUtc({}), sim::EncodeEphemeris(5, {}),
              sim::EncodeRawObservations(c.obsWeek, 345601.0, {})})
            batch.insert(batch.end(), b.begin(), b.end());
        Feed(road, batch);
        EXPECT_EQ(host.staticBlocks, c.blocks);
        ASSERT_EQ(host.elapsed.size(), c.elapsed);
        if (c.elapsed) {
            EXPECT_EQ(host.elapsed[0], 345601u);
        }
    }
    // Neither value is reset between cases. The first case writes the one header and sets the
    // start to its observation time, 345601, one second after the position's epoch; the last case
    // also writes blocks but must add no header.
    EXPECT_EQ(host.headers, 1);
    EXPECT_EQ(road.StaticStart(), 345601.0);
}

TEST_F(EncodedFixRoadTest, FixWithThreeSatellitesSkipsTheMapViewButReachesTheOthers)
{
    EncodedEpoch e;
    e.satsUsed = 3;
    PrimeDop(e);
    Feed(road, e.Position());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"record-dialog", "auto-record", "distribute"}));
    // Four DOP blocks and one position block were fed, and each is reported to the host.
    EXPECT_EQ(host.dataArrived, 5);
    // A fix with no satellite used leaves the shown texts as they were.
    const std::wstring before = road.Texts().latitude;
    EncodedEpoch none;
    none.satsUsed = 0;
    PrimeDop(none);
    // The latitude differs from the 39.9 shown before, so the two checks below can tell the
    // solution record, which takes the new value, from the texts, which keep the old one.
    sim::PositionFields moved;
    moved.latitude = 10.0;
    Feed(road, sim::EncodePosition(moved));
    EXPECT_EQ(live.latitude, 10.0);
    EXPECT_EQ(road.Texts().latitude, before);
}

TEST(NavSentence, BytesOnTheWireWithTheirChecksum)
{
    SolutionRecord r;
    r.north = 4419283.123;
    r.east = 500123.456;
    r.up = 52.5;
    r.satsUsed = 8;
    // 0.25 is exact in binary, so the printed 0.250 does not depend on float rounding.
    r.residualSigma = 0.25f;
    r.localYear = 2026;
    r.localMonth = 12;
    r.localDay = 12;
    r.localHour = 8;
    r.localMinute = 30;
    r.localSecond = 59.9;  // whole seconds, never rounded up to 60
    // Expected bytes written down from Python's GBK codec.
    struct Case {
        std::wstring status;
        std::string bytes;
    };
    // The records differ only in the status text, so the differing checksums show that it is
    // summed as encoded bytes. The second literal is split before "3D" because a hex escape would
    // otherwise swallow the 3 and the D as further digits.
    const Case cases[] = {
        {L"Dif 3D", "$NAV,4419283.123,500123.456,52.500,8,0.250,Dif 3D,2026-12-12,08:30:59*7A\r\n"},
        {L"\u5dee\u52063D",
         "$NAV,4419283.123,500123.456,52.500,8,0.250,\xb2\xee\xb7\xd6" "3D,2026-12-12,08:30:59*2C\r\n"},
    };
    for (const Case& c : cases) {
        r.statusText = c.status;
        EXPECT_EQ(BuildNavSentence(r), c.bytes);
    }
}

// The zone text is hours, a point, then minutes and seconds: "5.4530" is 5 h 45 min 30 s, so 23:00
// on 28 February 2024 becomes 04:45:30 on the 29th. "-5.30" takes 02:00 on 1 March 2026 back to
// 20:30 on 28 February. Empty text means no shift.
TEST(LocalTime, ZoneShiftCarriesAcrossDaysMonthsAndYears)
{
    struct Case {
        const wchar_t* zone;
        int y, mo, d, h, mi;
        double s;
        int ly, lmo, ld, lh, lmi;
        double ls;
    };
    const Case cases[] = {
        {L"8", 2026, 12, 31, 20, 15, 7.75, 2027, 1, 1, 4, 15, 7},
        {L"-5.30", 2026, 3, 1, 2, 0, 0.0, 2026, 2, 28, 20, 30, 0},
        {L"5.4530", 2024, 2, 28, 23, 0, 0.0, 2024, 2, 29, 4, 45, 30},
        {L"", 2026, 6, 15, 12, 0, 59.99, 2026, 6, 15, 12, 0, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.zone, c.zone + wcslen(c.zone)));
        SolutionRecord r;
        r.utcYear = c.y, r.utcMonth = c.mo, r.utcDay = c.d, r.utcHour = c.h, r.utcMinute = c.mi, r.utcSecond = c.s;
        AdjustDateTime(r, c.zone);
        EXPECT_EQ(r.localYear, c.ly);
        EXPECT_EQ(r.localMonth, c.lmo);
        EXPECT_EQ(r.localDay, c.ld);
        EXPECT_EQ(r.localHour, c.lh);
        EXPECT_EQ(r.localMinute, c.lmi);
        // An exact comparison works because the fraction is dropped: 7.75 becomes 7 and 59.99
        // becomes 59, with no carry into the minute.
        EXPECT_EQ(r.localSecond, c.ls);
    }
    // No date from the receiver yet: the local fields are left alone.
    SolutionRecord r;
    // The date fields of this record are still unset. Had the shift been applied, 3 + 8 would have
    // put 11 here instead of 7.
    r.localHour = 7;
    r.utcHour = 3;
    AdjustDateTime(r, L"8");
    EXPECT_EQ(r.localHour, 7);
}

} // namespace
