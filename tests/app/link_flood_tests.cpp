// A caster that sends corrections as fast as TCP allows, for as long as the
// test lasts, with the receiver's module port read, unread or gone. The window
// keeps its turns: the main timer ticks and the status line is painted while
// the flood goes on. What the window's thread takes of the stream at a time is
// one socket read, the decoding is the correction worker's, and what waits for
// the worker or for the module port stays within its bound, the rest dropped
// and counted. Exit then ends the program. The program runs on the real clock:
// a stream that never stops leaves the manual clock no quiet moment to move.
// How long the window went without answering is measured by app_start_bench
// (--flood), not here.
#include "ModulePtyTest.h"

#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "platform/core/Threads.h"
#include "platform/core/Timers.h"
#include "receiver/ReceiverMessages.h"
#include "receiver/SerialPort.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "shell/app/TopView.h"
#include "shell/live/CorrectionWorker.h"
#include "tests/link/LinkTestSupport.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
// The module port's bound on corrections waiting for its line.
constexpr size_t kForwardBound = 24 * 1024;

enum class Module { Read, Unread, Gone };

class LinkFloodTest : public ModulePtyTest, public ::testing::WithParamInterface<Module> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        PlatformClock::UseRealClock();
        OpenModulePty();
        StartOnModulePty();
    }
    void TearDown() override
    {
        SetMessageObserver(nullptr);
        AppTest::TearDown();
        stopDrain_ = true;
        if (drain_.joinable())
            drain_.join();
        CloseModulePty();
    }
    // Handles messages until done() or the tests' limit of real time; the bound is
    // the test's own clock, since the timers are what a starved loop never runs.
    static bool RunUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + kWaitLimit;
        RunModalLoop([&] { return done() || std::chrono::steady_clock::now() > end; });
        return done();
    }
    void DrainModule()
    {
        drain_ = std::thread([this] {
            char buffer[65536];
            while (!stopDrain_) {
                pollfd p{master_, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0)
                    continue;
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0)
                    drained_ += static_cast<size_t>(n);
            }
        });
    }

    std::thread drain_;
    std::atomic<bool> stopDrain_{false};
    std::atomic<size_t> drained_{0};
};

std::string CorrectionBlock()
{
    Rtcm2Writer writer;
    for (int i = 0; i < 200; ++i)
        writer.Message(1, 42, i % 6000, {0x123456, 0x654321, 0x0F0F0F});
    return writer.bytes;
}
}  // namespace

TEST_P(LinkFloodTest, TheWindowKeepsItsTurnsAndTheQueuesTheirBounds)
{
    const Module module = GetParam();
    std::atomic<bool> stop{false};
    std::atomic<size_t> flooded{0};
    const std::string block = CorrectionBlock();
    ScriptedCaster caster([&](int client, const std::string&) {
        Send(client, "ICY 200 OK\r\n");
        while (!stop) {
            const ssize_t n = ::send(client, block.data(), block.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            flooded += static_cast<size_t>(n);
        }
    });
    struct EndFlood {
        std::atomic<bool>& flag;
        ~EndFlood() { flag = true; }
    } endFlood{stop};
    if (module == Module::Read)
        DrainModule();

    CMainFrame& frame = Frame();
    const HWND frameWindow = frame.GetSafeHwnd();
    const HWND statusLine = frame.TopView()->GetSafeHwnd();
    CSerialPort& modulePort = frame.Link().ModulePort();
    int ticks = 0, paints = 0;
    size_t largestDelivery = 0, mostForwardQueued = 0;
    SetMessageObserver([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (hwnd == frameWindow && msg == WM_TIMER && wParam == 999)
            ++ticks;
        if (hwnd == statusLine && msg == WM_PAINT)
            ++paints;
        if (hwnd == frameWindow && msg == UM_CORRDATA)
            largestDelivery = std::max(largestDelivery, static_cast<size_t>(lParam));
        mostForwardQueued = std::max(mostForwardQueued, modulePort.QueuedBytes());
    });
    const uintptr_t wake = SetTimer(0, 0, 100);
    ParameterSet& params = frame.m_params;
    params.m_PublicPar.GPSCOM.nCOM = kGpsCom;
    params.m_PublicPar.GPRSCOM = {kModuleCom, 115200};
    UseLocalCaster(params.m_RealtimePar, caster.port);

    const auto decoded = [&] {
        const CCorrectionWorker* worker = frame.Live().CorrectionWorker();
        return worker ? worker->DecodedBytes() : 0;
    };
    ASSERT_TRUE(RunUntil([&] { return decoded() > (1u << 20); }))
        << flooded.load() << " bytes flooded, " << decoded() << " decoded, link " << frame.Link().IsOpen();
    if (module == Module::Gone) {
        close(master_);  // the module's line hangs up under the open port
        master_ = -1;
    }

    // The flood goes on through three ticks of the main timer and a paint of the status line.
    const int ticksBefore = ticks;
    const int paintsBefore = paints;
    const size_t floodedBefore = flooded;
    frame.TopView()->Invalidate(FALSE);
    EXPECT_TRUE(RunUntil([&] { return ticks >= ticksBefore + 3 && paints > paintsBefore; }))
        << ticks - ticksBefore << " ticks and " << paints - paintsBefore << " paints while "
        << flooded - floodedBefore << " bytes came";
    EXPECT_GT(flooded.load(), floodedBefore) << "the caster stopped";

    const CCorrectionWorker& worker = *frame.Live().CorrectionWorker();
    EXPECT_NE(worker.ThreadId(), GetCurrentThreadId());
    EXPECT_LE(largestDelivery, static_cast<size_t>(CClientSocket::kReceiveChunk));
    EXPECT_LE(worker.MostQueuedBytes(), CCorrectionWorker::kMaxQueuedBytes);
    EXPECT_LE(mostForwardQueued, kForwardBound);
    switch (module) {
    case Module::Read:
        EXPECT_TRUE(RunUntil([&] { return drained_ > 0; })) << "no correction reached the module";
        break;
    case Module::Unread:
    case Module::Gone:
        // Corrections the receiver cannot take are dropped and counted.
        EXPECT_TRUE(RunUntil([&] { return frame.Link().DroppedForwardBytes() > 0; }));
        break;
    }

    // Exit, answered OK, while the caster still sends: the quit message comes.
    boxes_->Answer(IDOK);
    ::PostMessageW(frameWindow, WM_COMMAND, ID_MAIN_EXIT, 0);
    bool quit = false;
    const auto end = std::chrono::steady_clock::now() + kWaitLimit;
    while (!quit && std::chrono::steady_clock::now() < end)
        quit = !RunModalLoop([&] { return std::chrono::steady_clock::now() > end; });
    EXPECT_TRUE(quit);
    EXPECT_EQ(TakeQuitCode(), std::optional<int>(18));
    EXPECT_FALSE(frame.Link().IsOpen());
    KillTimer(0, wake);
}

INSTANTIATE_TEST_SUITE_P(ModulePort, LinkFloodTest, ::testing::Values(Module::Read, Module::Unread, Module::Gone),
                         [](const ::testing::TestParamInfo<Module>& info) {
                             return info.param == Module::Read ? "Read" : info.param == Module::Unread ? "Unread" : "Gone";
                         });
