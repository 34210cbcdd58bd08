// The initialisation sequence on a real port with the platform's manual clock:
// each command leaves at its tick, the pauses between them are the clock's.
#include "platform/core/Clock.h"
#include "platform/core/Handles.h"
#include "platform/core/Sync.h"
#include "platform/core/Threads.h"
#include "receiver/ReceiverPortCommands.h"
#include "receiver/SerialPortMap.h"
#include "tests/receiver/PtyPair.h"
#include "tests/Waiting.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace {

struct Job {
    CReceiverCommander* commander;
    ReceiverCommandSettings settings;
};

// Reads the lines the port wrote so far and tags them with the tick.
void Drain(const PtyPair& pty, DWORD t0, int waitMs, std::string& pending, std::vector<std::string>& log)
{
    pollfd p = {pty.Master(), POLLIN, 0};
    while (poll(&p, 1, waitMs) == 1) {
        char buf[512];
        const ssize_t n = read(pty.Master(), buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, size_t(n));
        waitMs = 0;
    }
    for (size_t end; (end = pending.find("\r\n")) != std::string::npos; pending.erase(0, end + 2))
        log.push_back(std::to_string(GetTickCount() - t0) + " " + pending.substr(0, end));
}

TEST(CommandTiming, InitialisationPausesOnThePlatformClock)
{
    PlatformClock::UseManualClock(1765540800000);
    PtyPair pty;
    ASSERT_FALSE(pty.Path().empty());
    SerialPortMap::Set(5, pty.Path());
    CSerialPort port;
    ASSERT_TRUE(port.Open(5, 57600));
    CReceiverPortCommands commandPort(port);
    CReceiverCommander commander(commandPort);
    Job job{&commander, {}};
    job.settings.realtimeType = 0;
    job.settings.elevationMask = 10;

    const DWORD t0 = GetTickCount();
    const HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* j = static_cast<Job*>(p);
            j->commander->InitReceiver(j->settings);
            return 0;
        },
        &job, 0, nullptr);
    ASSERT_NE(thread, 0u);
    std::string pending;
    std::vector<std::string> log;
    // "$JOFF" leaves at once, before the clock moves: awaited however long the thread takes to start.
    ReadUntil(pty.Master(), pending, [](const std::string& heard) { return heard.find("\r\n") != std::string::npos; });
    Drain(pty, t0, 0, pending, log);
    for (int step = 0; step < 10; ++step) {
        AdvanceClock(50);
        Drain(pty, t0, 0, pending, log);
    }
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    port.Close();
    SerialPortMap::ClearAll();
    EXPECT_EQ(log, (std::vector<std::string>{"0 $JOFF", "200 $JDIFF,NONE", "200 $JDIFF,WAAS", "200 $JWAASPRN,,,AUTO",
                                             "200 $JMASK,10", "200 $JBAUD,9600,OTHER", "400 $JBIN,1,2", "400 $JBIN,2,1",
                                             "400 $JBIN,99,.2", "400 $JBIN,95,1", "400 $JBIN,96,1", "400 $JSAVE"}));
}

}  // namespace
