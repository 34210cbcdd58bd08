// An orderly exit while a caster floods the program with corrections that the
// module port cannot pass on: the exit's steps run without waiting on either
// peer, the data file keeps every record stored before, and no port thread is
// left behind. A regression that waits on the full line on the UI thread hangs
// the flood loop here (and ctest's time-out says so).
#include "ModulePtyTest.h"

#include "platform/base/Text.h"
#include "platform/core/Clock.h"
#include "platform/core/MessageQueue.h"
#include "receiver/SerialPort.h"
#include "receiver/SerialPortMap.h"
#include "shell/app/AppIds.h"
#include "shell/app/MainFrame.h"
#include "tests/link/LinkTestSupport.h"

#include <fcntl.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
class FloodExitTest : public ModulePtyTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The module port on a pty whose other end nobody reads: the line fills and stays full.
        OpenModulePty();
        StartOnModulePty();
    }
    void TearDown() override
    {
        AppTest::TearDown();
        CloseModulePty();
    }
    static void Second() { SecondBeside(std::chrono::milliseconds(100)); }
};
}  // namespace

TEST_F(FloodExitTest, AnOrderlyExitUnderACastersFloodWaitsOnNoPeerAndKeepsEveryRecord)
{
    // A caster that accepts the request and then sends corrections far faster
    // than the module port's line passes them on, reading nothing.
    std::atomic<bool> stop{false};
    std::atomic<size_t> flooded{0};
    ScriptedCaster caster([&](int client, const std::string&) {
        Send(client, "ICY 200 OK\r\n");
        const std::string burst(16384, '\x66');
        while (!stop) {
            pollfd p{client, POLLOUT, 0};
            if (poll(&p, 1, 10) <= 0)
                continue;
            const ssize_t n = ::send(client, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN)
                break;
            if (n > 0)
                flooded += static_cast<size_t>(n);
            // 160 kB a second: fourteen times what the module's line passes, and
            // still less than the program decodes on a loaded machine, so that its
            // loop ever runs dry of the caster's bytes (as a real caster's stream lets it).
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    struct EndFlood {
        std::atomic<bool>& flag;
        ~EndFlood() { flag = true; }
    } endFlood{stop};
    ParameterSet& params = Frame().m_params;
    params.m_PublicPar.GPSCOM.nCOM = kGpsCom;
    params.m_PublicPar.GPRSCOM = {kModuleCom, 115200};
    UseLocalCaster(params.m_RealtimePar, caster.port);
    CSerialPort& module = Frame().Link().ModulePort();
    // Until the flood has filled the module's line and the link's queue: a
    // forward that waited for the line would stall this loop for good.
    // A line that passed the bytes on would keep the queue short.
    const bool filled = SecondsBesideUntil([&] { return module.QueuedBytes() >= 16384; }, std::chrono::milliseconds(100));
    ASSERT_TRUE(filled) << flooded.load() << " bytes flooded, " << module.QueuedBytes() << " queued, module "
                        << module.IsOpen() << ", link " << Frame().Link().IsOpen();
    ASSERT_TRUE(Frame().Link().IsOpen());

    // Records stored and written to the data file during the flood.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(StorePointRecord(Frame(), L"F" + std::to_wstring(i), 3000000 + i, 500000 + i));
        ASSERT_TRUE(Frame().m_dataFile.Save());
        Second();
    }
    const std::wstring dataFile = L"\\" + Frame().m_dataFile.FilePath();
    const std::string committed = ReadDeviceFile(dataFile);

    // Exit, answered OK: every step runs now; the only time the exit takes on
    // the clock is its own pause before the quit message.
    boxes_->Answer(IDOK);
    const DWORD before = GetTickCount();
    const auto realStart = std::chrono::steady_clock::now();
    Frame().SendMessage(WM_COMMAND, ID_MAIN_EXIT, 0);
    EXPECT_EQ(GetTickCount() - before, 100u) << "the exit waited on the clock";
    EXPECT_FALSE(Frame().Link().IsOpen());
    EXPECT_FALSE(module.IsOpen());
    EXPECT_FALSE(Frame().m_gpsPort.IsOpen());
    EXPECT_EQ(TakeQuitCode(), std::optional<int>(18));
    // The program ends as main() ends it: the frame and every port go, and
    // every port's threads are joined, none left on the full line.
    Stop();
    const double exitMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - realStart).count();
    RecordProperty("exit_real_ms", static_cast<int>(exitMs));
    std::printf("exit under a flood of %zu bytes: %.0f ms real time\n", flooded.load(), exitMs);
    EXPECT_EQ(CSerialPort::RunningThreads(), 0);

    // The data file is as the last write left it, every record in it.
    const std::string stored = ReadDeviceFile(dataFile);
    EXPECT_EQ(stored, committed);
    for (const char* name : {",F1,", ",F2,", ",F3,"})
        EXPECT_NE(stored.find(std::string("[POINT],0") + name), std::string::npos) << name << " in " << WideToMb(dataFile) << ":\n" << stored;
}
