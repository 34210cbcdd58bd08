// The simulated receiver on its pty, read through the serial port, decoded and
// filled into a solution record on this (UI) thread.
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Window.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/ReceiverCommands.h"
#include "receiver/ReceiverPortCommands.h"
#include "receiver/SerialPort.h"
#include "receiver/SerialPortMap.h"
#include "receiver/SolutionFill.h"
#include "sim/ReceiverSim.h"
#include "tests/PumpUntil.h"
#include "tests/link/LinkPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Ms = std::chrono::milliseconds;

// Decodes each data message as the window receives it, so the test can read the decoder and the
// record between pumps. The counters count messages that listed such a block, not blocks: two
// positions in one message add one, while a reply split over two messages can add two.
class FixWindow : public Window {
public:
    FixWindow() { CreateWindowObject(L"FixWindow", L"", WS_OVERLAPPED, 0, RECT{}, 0, 0); }
    // Destroyed here, while the members still exist and WindowProc is still this class's own.
    ~FixWindow() override { DestroyWindow(GetSafeHwnd()); }
    CBinDecoder decoder;
    SolutionRecord record;
    int fixes = 0;
    int replies = 0;
    int channelBlocks = 0;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override
    {
        if (msg != UM_GPSDATA) return Window::WindowProc(msg, w, l);
        // The message carries the address of the bytes in w and their count in l.
        if (decoder.Parse(reinterpret_cast<const uint8_t*>(w), size_t(l))) {
            if (decoder.WasDecoded(kMsgPosition)) {
                FillSolutionFromDecoder(record, decoder);
                ++fixes;
            }
            if (decoder.WasDecoded(kMsgJiReply)) ++replies;
            if (decoder.WasDecoded(kMsgChannels)) ++channelBlocks;
        }
        return 0;
    }
};

TEST(EndToEnd, SimulatorThroughSerialPortToSolutionRecord)
{
    // InitReceiver waits on the platform clock, and nothing here advances a manual one, so its
    // pauses would not end.
    PlatformClock::UseRealClock();
    sim::SimOptions options;
    options.model.acquireSeconds = 0.0;
    options.model.noiseMetres = 0.0;
    options.model.path = sim::PathKind::kWalking;
    options.timeScale = 10.0;
    sim::ReceiverSim receiver(options);
    std::string error;
    ASSERT_TRUE(receiver.Start(&error)) << error;
    // The Opens below go by these port numbers, so the map must be filled first.
    SerialPortMap::Set(1, receiver.MainPortPath());
    SerialPortMap::Set(2, receiver.SecondPortPath());

    // Declared before the port and so destroyed after it: the handle given to SetNotify stays
    // valid as long as the port exists.
    FixWindow frame;
    CSerialPort gps;
    // Set before Open, so that the window is known when the first bytes arrive.
    gps.SetNotify(frame.GetSafeHwnd(), UM_GPSDATA);
    ASSERT_TRUE(gps.Open(1, 57600));

    // Power-up configuration: positions and DOP without being asked.
    ASSERT_TRUE(PumpUntil([&] { return frame.fixes >= 4; }));
    EXPECT_EQ(frame.record.valid, 1);
    EXPECT_GE(frame.record.satsUsed, 4);
    EXPECT_EQ(frame.record.solutionType, 2);
    EXPECT_EQ(frame.record.statusText, L"3D");
    EXPECT_GT(frame.record.hdop, 0.3);

    // Initialisation through the port, as the main frame sends it.
    CReceiverPortCommands commandPort(gps);
    CReceiverCommander commander(commandPort);
    ReceiverCommandSettings settings;
    settings.realtimeType = 1;
    commander.InitReceiver(settings);
    ASSERT_TRUE(gps.Write(L"$JI\r\n"));
    ASSERT_TRUE(PumpUntil([&] { return frame.replies > 0 && frame.channelBlocks >= 6; }));
    EXPECT_EQ(frame.decoder.JiFields()[0], sim::SimEngine::kSerialNumber);
    const auto log = receiver.CommandLog();
    ASSERT_GE(log.size(), 10u);
    EXPECT_EQ(log.front(), "$JOFF");
    // Realtime type 1 asks for OTHER in the third command, where type 0 asks for WAAS.
    EXPECT_EQ(log[2], "$JDIFF,OTHER");

    // Corrections on the second port make the fix differential.
    CSerialPort module;
    ASSERT_TRUE(module.Open(2, 9600));
    Rtcm2Writer rtcm;
    rtcm.Type3(-217687443, 485468839, 405874712);
    ASSERT_TRUE(module.WriteRaw(reinterpret_cast<const uint8_t*>(rtcm.bytes.data()), rtcm.bytes.size()));
    // The record changes only when a position block is decoded, so the corrections show with a
    // later fix, not as soon as they are written.
    ASSERT_TRUE(PumpUntil([&] { return frame.record.solutionType == 4; }));
    EXPECT_EQ(frame.record.statusText, L"Dif 3D");
    EXPECT_LE(frame.record.diffAge, 60);

    // What the record holds is what the simulator sent last.
    gps.Write(L"$JOFF\r\n");
    // Once the simulator has taken it, it sends nothing more: the record catches up with its last epoch.
    EXPECT_TRUE(PumpUntil([&] {
        // InitReceiver already sent one $JOFF, so a count of 1 would hold before this one is
        // taken. The time alone would not do either: it can match between two epochs while the
        // simulator is still sending.
        const auto commands = receiver.CommandLog();
        return std::count(commands.begin(), commands.end(), "$JOFF") >= 2 &&
               frame.record.gpsSeconds == receiver.LastEpoch().secondsOfWeek;
    }));
    gps.Close();
    module.Close();
    receiver.Stop();
    // Read after Stop, so that no further epoch replaces it before the comparison.
    const sim::Epoch sent = receiver.LastEpoch();
    EXPECT_DOUBLE_EQ(frame.record.latitude, sent.latitude);
    EXPECT_DOUBLE_EQ(frame.record.longitude, sent.longitude);
    // The height passes through a float on its way, unlike latitude and longitude: 25.1 would
    // arrive as about 25.1000004, so the sent value is narrowed in the same way.
    EXPECT_DOUBLE_EQ(frame.record.height, double(float(sent.height)));
    EXPECT_EQ(frame.record.gpsWeek, sent.week);
    EXPECT_DOUBLE_EQ(frame.record.gpsSeconds, sent.secondsOfWeek);
    EXPECT_EQ(frame.record.satellites[0].prn, sent.channels[0].prn);
    // The map belongs to the whole process; entries left in it would lead later tests to this
    // simulator's ports.
    SerialPortMap::ClearAll();
}

}  // namespace
