// The correction road: RTCM 2 frames (checked by gpsd's gpsdecode) through
// the decoder into the base monitor, caster and module replies matched as
// lines, and a whole NTRIP session against RTKLIB's str2str caster with the
// simulated receiver taking the corrections.
#include "platform/base/DeviceFs.h"
#include "platform/core/Clock.h"
#include "platform/core/Window.h"
#include "receiver/ReceiverCommands.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/SerialPortMap.h"
#include "receiver/link/DataLink.h"
#include "receiver/link/ServerSocket.h"
#include "shell/live/CorrectionRoad.h"
#include "sim/ReceiverSim.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/live/LiveTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Stores what the correction road asks of its host, so that a test can compare it with the bytes
// it delivered.
class RecordingCorrectionHost : public ICorrectionRoadHost {
public:
    void CorrectionMessageComplete() override { ++completes; }
    void ForwardToReceiver(const uint8_t* bytes, size_t count) override
    {
        // Appending keeps the order across calls, so the result can be compared with the whole
        // input even if it is forwarded in pieces.
        forwarded.append(reinterpret_cast<const char*>(bytes), count);
    }
    void SetStreamAccepted(bool accepted) override { streamAccepted = accepted ? 1 : 0; }
    void UploadGGA() override { ++uploads; }
    void WriteReceiver(const std::wstring& command) override { receiver.push_back(command); }

    int completes = 0;
    std::string forwarded;
    // -1 means the road has said nothing about the stream, as distinct from 0, a stream turned
    // down.
    int streamAccepted = -1;
    int uploads = 0;
    std::vector<std::wstring> receiver;
};

// Gives each test its own temporary device root and a correction road wired to a recording host.
// Deliver stands in for the link and hands bytes straight to the road.
class CorrectionRoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/pelagor-live-XXXXXX";
        root_ = mkdtemp(pattern);
        ASSERT_TRUE(SetDeviceRoot(root_));
        // Type 1 is the setting under which an accepted stream also sends the switching commands
        // to the receiver; with 0 the replies test expects none.
        settings.m_RealtimePar.nRealtimeType = 1;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void Deliver(const std::string& bytes)
    {
        road.OnLinkData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }

    std::string root_;
    ParameterSet settings;
    int statusChanges = 0;
    CLinkStatusBoard board{[this] { ++statusChanges; }};
    CRtcm2Decoder rtcm;
    CBaseMonitor monitor;
    SolutionRecord live;
    RecordingCorrectionHost host;
    // Declared last because it is built on references to the members above: they are constructed
    // before it and destroyed after it.
    CCorrectionRoad road{host, settings, board, rtcm, monitor, live};
};

// The station of gpsd's own RTCM 2 sample, in centimetres.
constexpr int64_t kBaseCm[3] = {-217634512, 497612288, 356241923};

// The same bytes go to gpsdecode and to the road, so the test's own writer is checked by an
// independent decoder before the road's result is judged.
TEST_F(CorrectionRoadTest, RtcmFramesReachTheBaseMonitorAndRestartTheWatchdog)
{
    Rtcm2Writer writer;
    writer.Type3(kBaseCm[0], kBaseCm[1], kBaseCm[2]);
    writer.Type3(kBaseCm[0], kBaseCm[1], kBaseCm[2]);
    writer.Type3(kBaseCm[0], kBaseCm[1], kBaseCm[2]);
    writer.Type3(kBaseCm[0], kBaseCm[1], kBaseCm[2]);

    // gpsd reads the same bytes as three type 3 messages at that station.
    const std::string path = root_ + "/frames.rtcm2";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // gpsdecode opens it.
    std::ofstream(path, std::ios::binary) << writer.bytes;
    int status = -1;
    const std::string json = RunCommand("gpsdecode -j < " + path, &status);
    ASSERT_EQ(status, 0) << json;
    // The writer takes centimetres and gpsd prints metres: -217634512 becomes -2176345.12.
    EXPECT_NE(json.find("\"x\":-2176345.12"), std::string::npos) << json;
    EXPECT_NE(json.find("\"z\":3562419.23"), std::string::npos) << json;

    live.localYear = 2026, live.localMonth = 12, live.localDay = 12;
    settings.m_RealtimePar.nExtSourceConnectMode = 1;  // external port: forwarded, never read as text
    Deliver(writer.bytes);
    // The first message only synchronises the decoder; the other three complete.
    EXPECT_EQ(host.completes, 3);
    EXPECT_EQ(statusChanges, 3);
    EXPECT_EQ(board.Current().keyword, L"DATA TRANS");
    // Forwarding does not depend on decoding: the bytes of the first message, which completed
    // nothing, are passed on as well.
    EXPECT_EQ(host.forwarded, writer.bytes);
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(monitor.GetXYZ(x, y, z));
    EXPECT_NEAR(x, -2176345.12, 1e-6);
    EXPECT_NEAR(y, 4976122.88, 1e-6);
    EXPECT_NEAR(z, 3562419.23, 1e-6);
    // By now the position has reached the monitor, and the decoder's flag is expected to be down
    // again.
    EXPECT_FALSE(rtcm.newPosition);
}

// Each case gets its own settings, board, decoder, host and road, so text left pending by one
// cannot complete a line in the next. Only the fixture's monitor and live record are shared.
TEST_F(CorrectionRoadTest, RepliesAreMatchedAsLinesByMode)
{
    struct Case {
        const char* name;
        int mode;
        int realtimeType;
        // Each string is one OnLinkData call, so a reply can be split at any character.
        std::vector<std::string> deliveries;
        int uploads;
        size_t receiverCommands;
        int streamAccepted;
        int32_t code;  // of the shown status, 113 when nothing matched
        size_t pending;
    };
    // In the zero byte case the length of 15 is given explicitly, since a string built from the
    // bare literal would end at the zero; the road keeps just the two characters before it. The
    // two long cases fix the limit for text without a line end: 200 characters stay pending, one
    // more and all of them are dropped. A CR alone is enough to end a line.
    const Case cases[] = {
        {"caster reply split after five characters", 0, 1, {"ICY 2", "00 OK\r\n"}, 1, 3, 1, kLinkLogging, 0},
        {"module CONNECT without external corrections", 2, 0, {"CONNECT\r\n"}, 1, 0, 1, kLinkConnected, 0},
        {"refused password", 0, 1, {"HTTP/1.1 401 Unauthorized\r\n"}, 0, 0, 0, kLinkUnauthorized, 0},
        {"external port never reads text", 1, 1, {"ICY 200 OK\r\n"}, 0, 0, -1, kLinkDisconnected, 0},
        {"text after a zero byte is cut off", 0, 1, {std::string("xx\0ICY 200 OK\r\n", 15)}, 0, 0, -1,
         kLinkDisconnected, 2},
        {"200 characters without a line end stay", 2, 1, {std::string(200, 'a')}, 0, 0, -1, kLinkDisconnected, 200},
        {"201 characters are dropped", 2, 1, {std::string(201, 'a')}, 0, 0, -1, kLinkDisconnected, 0},
        {"a line cut at CR alone", 2, 1, {"CONNECT\r"}, 1, 3, 1, kLinkConnected, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterSet s;
        s.m_RealtimePar.nExtSourceConnectMode = c.mode;
        s.m_RealtimePar.nRealtimeType = c.realtimeType;
        CLinkStatusBoard b;
        CRtcm2Decoder d;
        RecordingCorrectionHost h;
        CCorrectionRoad r(h, s, b, d, monitor, live);
        size_t total = 0;
        for (const std::string& piece : c.deliveries) {
            r.OnLinkData(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
            total += piece.size();
        }
        EXPECT_EQ(h.uploads, c.uploads);
        EXPECT_EQ(h.streamAccepted, c.streamAccepted);
        EXPECT_EQ(b.Current().code, c.code);
        EXPECT_EQ(r.PendingText().size(), c.pending);
        // Mode 2 forwards nothing in these cases. The others pass on every byte, reply text
        // included: the split caster reply counts 5 + 7 = 12.
        EXPECT_EQ(h.forwarded.size(), c.mode == 2 ? 0u : total);
        ASSERT_EQ(h.receiver.size(), c.receiverCommands);
        if (c.receiverCommands) {
            // The order matters as well as the content: the correction source, then the baud rate,
            // then the save.
            EXPECT_EQ(h.receiver, (std::vector<std::wstring>{L"$JDIFF,OTHER\r\n", L"$JBAUD,9600,OTHER\r\n",
                                                             L"$JSAVE\r\n"}));
        }
    }
}

// The frame's stand-in for the correction session: UM_GPSDATA to the fix
// road, UM_CORRDATA to the correction road, both over the real link.
class SessionFrame : public Window, public ICorrectionRoadHost {
public:
    // The window must exist before SetNotify is given its handle. EXPECT is used because the
    // ASSERT macros return from the function and cannot be used in a constructor.
    SessionFrame() { EXPECT_TRUE(CreateWindowObject(L"Frame", L"", 0, 0, RECT{0, 0, 10, 10}, 0, 0)); }
    ~SessionFrame() override { DestroyWindow(GetSafeHwnd()); }
    // Both messages carry the address of the bytes in w and their count in l. Until the matching
    // road pointer is set, a message goes to the base class instead.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(w);
        if (msg == UM_GPSDATA && fixRoad) {
            fixRoad->OnGpsData(bytes, static_cast<size_t>(l));
            return 0;
        }
        if (msg == UM_CORRDATA && correctionRoad) {
            correctionRoad->OnLinkData(bytes, static_cast<size_t>(l));
            return 0;
        }
        return Window::WindowProc(msg, w, l);
    }
    void CorrectionMessageComplete() override { ++completes; }
    void ForwardToReceiver(const uint8_t* bytes, size_t count) override { link->ForwardToReceiver(bytes, count); }
    void SetStreamAccepted(bool accepted) override { link->Socket().bStreamAccepted = accepted ? 1 : 0; }
    void UploadGGA() override
    {
        const std::wstring gga = BuildUploadGGA(*solution, L"");
        // Counts only uploads that were really sent: an empty sentence, a closed link or a failed
        // send leaves the number alone.
        if (!gga.empty() && link->IsOpen() && link->SendString(gga + L"\r\n"))
            ++uploads;
    }
    void WriteReceiver(const std::wstring& command) override { gps->Write(command); }

    // None of these are owned. The roads need hosts before they can be built, so the frame is
    // created first and the test fills in the pointers before it pumps messages.
    CFixRoad* fixRoad = nullptr;
    CCorrectionRoad* correctionRoad = nullptr;
    CDataLink* link = nullptr;
    CSerialPort* gps = nullptr;
    const SolutionRecord* solution = nullptr;
    int completes = 0;
    int uploads = 0;
};

// Corrections travel from the feed socket through str2str to the data link, arrive at the frame as
// UM_CORRDATA, and the road decodes them and forwards them to the simulated receiver. The
// receiver's fixes come back over the other port as UM_GPSDATA and update the live record, where
// the change from type 2 to type 4 shows that the loop is closed.
TEST_F(CorrectionRoadTest, NtripSessionWithStr2strMakesTheFixDifferential)
{
    PlatformClock::UseRealClock();
    sim::SimOptions options;
    // No acquisition delay and no noise. With SBAS off as well, a differential fix has to come
    // from the corrections fed in below.
    options.model.acquireSeconds = 0.0;
    options.model.noiseMetres = 0.0;
    options.model.sbasAvailable = false;
    options.timeScale = 4.0;
    sim::ReceiverSim receiver(options);
    std::string error;
    ASSERT_TRUE(receiver.Start(&error)) << error;
    // Port 1 is what gps opens below, and port 5 is the one named in GPRSCOM.
    SerialPortMap::Set(1, receiver.MainPortPath());
    SerialPortMap::Set(5, receiver.SecondPortPath());

    // str2str: a feed port for the corrections and a caster port for the program.
    const std::vector<int> ports = FreeLoopbackPorts(2);
    const int feedPort = ports[0], casterPort = ports[1];
    // exec makes the shell become str2str, so the pid from fork is str2str's own and the SIGTERM
    // below reaches it directly.
    const std::string command = "exec str2str -in tcpsvr://:" + std::to_string(feedPort) +
                                " -out ntripc://user:pwd@:" + std::to_string(casterPort) + "/RTCM2 > /dev/null 2>&1";
    const pid_t caster = fork();
    ASSERT_GE(caster, 0);
    if (caster == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        // Reached only if the shell could not be started. _exit skips the exit handlers and stream
        // flushing that the child inherited from the test process.
        _exit(127);
    }
    // A failing ASSERT returns early from the test, so the clean-up sits in a destructor. waitpid
    // collects the ended process, which would otherwise remain as a zombie.
    struct Reap {
        pid_t pid;
        ~Reap()
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } reap{caster};
    ASSERT_TRUE(WaitForListener(feedPort)) << "str2str did not start (is rtklib installed?)";
    std::unique_ptr<LoopbackReader> feed;
    WaitUntil([&] {
        // Every try takes a new reader, because each one connects just once, in its constructor.
        feed = std::make_unique<LoopbackReader>(feedPort);
        return feed->connected;
    }, kWaitLimit, std::chrono::milliseconds(50));
    ASSERT_TRUE(feed->connected) << "str2str did not start (is rtklib installed?)";
    // str2str opens its caster port a moment after its feed port.
    ASSERT_TRUE(WaitForListener(casterPort)) << "str2str's caster did not start";

    settings.m_PublicPar.GPRSCOM = {5, 115200};
    RealtimePar& rt = settings.m_RealtimePar;
    rt.nExtSourceConnectMode = 0;
    rt.strNetIP = L"127.0.0.1";
    rt.nNetPort = static_cast<int32_t>(casterPort);
    rt.strNetMountpoint = L"RTCM2";
    rt.strNetUser = L"user";
    rt.strNetPassword = L"pwd";

    CGeodesy geodesy;
    const CoordSysParams cs = GaussKruger117();
    geodesy.Load(cs);
    CNmeaOutput nmea;
    RecordingFixHost fixHost(geodesy);
    fixHost.baseKnown = false;
    CFixRoad fixRoad(fixHost, settings, geodesy, cs, nmea, live);
    SessionFrame frame;
    CSerialPort gps;
    CDataLink link(&settings, &gps);
    frame.fixRoad = &fixRoad;
    frame.link = &link;
    frame.gps = &gps;
    frame.solution = &live;
    // A second road with the frame as its host. It shares the settings, board, decoder, monitor
    // and live record with the fixture's road, which gets no data in this test.
    CCorrectionRoad session(frame, settings, board, rtcm, monitor, live);
    frame.correctionRoad = &session;
    // Set before the port is opened, so the first bytes already have a window to go to.
    gps.SetNotify(frame.GetSafeHwnd(), UM_GPSDATA);
    ASSERT_TRUE(gps.Open(1, 57600));
    // The fixes arrive as window messages, so live changes only while messages are being pumped.
    ASSERT_TRUE(PumpUntil([&] { return live.satsUsed >= 4; }));
    EXPECT_EQ(live.solutionType, 2) << "3D, no corrections yet";

    link.SetNotify(frame.GetSafeHwnd(), UM_CORRDATA);
    ASSERT_TRUE(link.Open());
    ASSERT_TRUE(PumpUntil([&] { return board.Current().code == kLinkLogging; })) << session.PendingText().size();
    EXPECT_EQ(link.Socket().bStreamAccepted, 1);
    // Accepting the stream leads to a single position upload.
    EXPECT_EQ(frame.uploads, 1);

    // Corrections with the station's position, once a second through the caster.
    Rtcm2Writer writer;
    // Three messages per burst: the first may be used up in synchronising the decoder, which still
    // leaves the two completions awaited below.
    for (int i = 0; i < 3; ++i)
        writer.Type3(kBaseCm[0], kBaseCm[1], kBaseCm[2]);
    // The receiver's fix and the road's own decoding of the station each come in their time: both are awaited.
    double base[3];
    // The tests run left to right and GetXYZ writes into base, so base is filled only once the fix
    // is already differential.
    const auto corrected = [&] {
        return live.solutionType == 4 && monitor.GetXYZ(base[0], base[1], base[2]) && frame.completes >= 2 &&
               board.Current().keyword == L"DATA TRANS";
    };
    bool differential = false;
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    // Sends the burst again about every second until everything has arrived or the time limit is
    // reached. PumpUntil returns as soon as the condition holds, so success is not held up by the
    // full second.
    while (!differential && std::chrono::steady_clock::now() < end) {
        feed->Send(writer.bytes);
        differential = PumpUntil(corrected, std::chrono::seconds(1));
    }
    ASSERT_TRUE(differential) << "completes " << frame.completes << ", type " << live.solutionType;
    ASSERT_TRUE(monitor.GetXYZ(base[0], base[1], base[2]));
    EXPECT_NEAR(base[0], -2176345.12, 1e-6);
    EXPECT_GE(frame.completes, 2);
    EXPECT_EQ(board.Current().keyword, L"DATA TRANS");
    // The receiver was switched to external corrections by the road.
    bool diffOther = false;
    for (const std::string& c : receiver.CommandLog())
        diffOther = diffOther || c.find("$JDIFF,OTHER") != std::string::npos;
    EXPECT_TRUE(diffOther);

    // "Dis.:" of the next fix: the distance to the station, with the fix's
    // earth-centred position from PROJ.
    fixHost.baseKnown = true;
    std::copy(base, base + 3, fixHost.base);
    // Read after the station is set, so the fix waited for is one worked out with the station
    // known.
    const int fixes = fixRoad.Fixes();
    ASSERT_TRUE(PumpUntil([&] { return fixRoad.Fixes() > fixes; }));
    // Everything is shut down before live is read, so the position given to cct and the distance
    // text belong to the same fix.
    link.Close(false);
    gps.Close();
    receiver.Stop();
    char cart[256];
    // cct expects longitude before latitude, then height and time, and prints earth-centred
    // metres, here with four decimals.
    std::snprintf(cart, sizeof cart, "echo '%.9f %.9f %.4f 0' | cct -d 4 +proj=cart +ellps=WGS84", live.longitude,
                  live.latitude, live.height);
    int status = -1;
    const std::string out = RunCommand(cart, &status);
    ASSERT_EQ(status, 0) << out;
    double x = 0, y = 0, z = 0;
    std::istringstream(out) >> x >> y >> z;
    const double distance = std::sqrt((x - base[0]) * (x - base[0]) + (y - base[1]) * (y - base[1]) +
                                      (z - base[2]) * (z - base[2]));
    ASSERT_GT(distance, 1000.0) << out;
    double shown = 0;
    ASSERT_EQ(std::swscanf(fixRoad.Texts().baseDistance.c_str(), L"%lfm", &shown), 1);
    // The tolerance has to cover rounding on both sides: in the displayed text and in cct's
    // coordinates, which are given to 0.0001 m.
    EXPECT_NEAR(shown, distance, 0.0011);
}

} // namespace
